#pragma once
// The side-menu frame's own state, without Qt: which menu is shown on each side, the menu last opened
// on each side, the page and signal each menu had when it was last closed on each side, the pages the
// model leaves out, and the "Gui:SideMenu:" settings. The window (src/gui/program/SideMenuFrame) makes
// and frees the forms through the hooks; what the frame does is in program/SideMenuFrame.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"

namespace zs {

class TRadioSwApplHandler;
class TIntEditApplHandler;

// The side menus by index: the toolbar's button numbers, the "Gui:SideMenu:...Menu" items and the
// main menu's tags all count in this order.
enum TSMKinds2 : int {
    SMUsil,   // channels
    SMTbAcq,  // timebase and acquisition
    SMTrig,
    SMDisp,
    SMSaRe,  // save and recall
    SMMark,
    SMMeas,
    SMMath,
    SMHist,
    SMEye,
    SMMask,
    SMPPG,
    SMAWG,
    SMTDR,
    SMOptic,
    SMUtility,
    SMAdjustment,
    SMNone,
    kSideMenuKindCount
};

enum TSideOfMenu : int { somLeft = 0, somRight = 1 };

struct TSideMenuKind {
    const char* SelectorItem;  // item of "Gui:SideMenu:...Menu"
    const char* Caption;       // the header caption (a fixed text, never translated)
    int HelpContext;           // 0: the help button opens nothing
};
const std::array<TSideMenuKind, kSideMenuKindCount>& SideMenuKinds();

// The hooks of TSideMenuFrameHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_SIDE_MENU_FRAME_HOOKS(X)                                                                            \
    /* Makes the form of `menu` on `side` with its first page, signal and the pages to leave out, and keeps */ \
    /* it in that side's slot (a menu not built yet gets the bare frame); false when no form was made. */      \
    X(CreateForm, bool(int menu, int side, int page, int signal, uint8_t disPanels))                           \
    X(FreeForm, void(int side))                                                                                \
    /* The page (1-based) and signal of the form shown on `side` (false: none shown). */                       \
    X(FormPageAndSignal, bool(int side, int& page, int& signal))                                               \
    X(SetFormPage, void(int side, int page)) /* SetTopPanel on that side's form */                             \
    X(SetFormSignal, void(int side, int signal)) /* SetActiveSignal on that side's form */                     \
    /* The main window shows the side menus and mirrors them onto its toolbar and main menu. */                \
    X(ViewSideMenus, void())                                                                                   \
    X(ReflectOntoMenus, void())
// clang-format on

// What the frame asks of the window; each is skipped (or answers the neutral value given) while empty.
struct TSideMenuFrameHooks {
    ZS_HOOK_GROUP(ZS_SIDE_MENU_FRAME_HOOKS)
};

struct TSideMenuFrameState {
    std::array<int, 2> Shown{SMNone, SMNone};  // the menu whose form is on each side
    std::array<int, 2> LastMenu{0, 0};         // the menu last opened on each side
    // Page (1-based) and signal of every menu on every side when it was last closed there.
    std::array<std::array<uint8_t, kSideMenuKindCount>, 2> LastPage{};
    std::array<std::array<uint8_t, kSideMenuKindCount>, 2> LastSignal{};
    // Pages each menu leaves out: bit k leaves out the (k+1)-th distinct page.
    std::array<uint8_t, kSideMenuKindCount> DisPanels{};
    // "Gui:SideMenu:Left:" and "Right:" Menu, Page and Signal, once registered.
    std::array<TRadioSwApplHandler*, 2> MenuSelector{};
    std::array<TIntEditApplHandler*, 2> PageEdit{};
    std::array<TIntEditApplHandler*, 2> SignalEdit{};
    bool Opening = false;  // a menu is being opened: the window's placement opens no other one meanwhile
    TSideMenuFrameHooks Hooks;

    TSideMenuFrameState() {
        for (auto& side : LastPage) side.fill(1);
        for (auto& side : LastSignal) side.fill(1);
    }
};

// 1 shifted left by the menu index for indexes up to 15, else 0.
uint32_t SideMenuBit(int menu);

// The toolbar's buttons ("SHADOW:Toolbar") stand in the menus' order but for AWG (button 11, menu 12) and PPG
// (button 12, menu 11). A number outside the toolbar's 0..15 answers SMNone, and a menu without a button -1.
int MenuOfToolbarButton(int button);
int ToolbarButtonOfMenu(int menu);
// The toolbar's bit of the button that opens the menu (0: none).
uint32_t ToolbarBitOfMenu(int menu);

}  // namespace zs
