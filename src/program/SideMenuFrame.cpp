/*
 * Keeps at most one side-menu form on each of two sides and brings the selectors, the toolbar bits
 * and the window into line with it. AddNewMenu is the route for menu entries and remote clients:
 * it shows the side, lets OpenSideMenu free the old form and create the new one, then has the
 * window and toolbar follow. Forms are made and freed through hooks, while the state holds what
 * each side shows and the page and signal last used there. The selectors' change handlers act on
 * remote changes alone, so values the program writes back open nothing.
 */
#include "program/SideMenuFrame.h"

#include <stdexcept>

#include "common/DialogService.h"
#include "common/ScopedValue.h"
#include "core/MainCommands.h"
#include "display/DisplayServices.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"

namespace zs {

namespace {

TSideMenuFrameState& F(TProgramState& st) { return st.Core.SideMenus; }
const TSideMenuFrameState& F(const TProgramState& st) { return st.Core.SideMenus; }

bool ValidSide(int side) { return side == somLeft || side == somRight; }
// SMNone itself fails this test, so an empty side is never used as an index into the per-menu
// arrays.
bool ValidMenu(int menu) { return menu >= 0 && menu < SMNone; }

// Keeps the page and signal of the form shown on `side` for the next opening of its menu there.
void RememberShownForm(TProgramState& st, int side) {
    TSideMenuFrameState& f = F(st);
    const int menu = f.Shown[static_cast<size_t>(side)];
    if (!ValidMenu(menu)) return;
    int page = 0, signal = 0;
    // The hook's false, or a zero page or signal, leaves the earlier memory in place. Zero must
    // not be stored, because in a request it means "take the remembered one".
    if (f.Hooks.FormPageAndSignal && f.Hooks.FormPageAndSignal(side, page, signal)) {
        if (page > 0) f.LastPage[static_cast<size_t>(side)][static_cast<size_t>(menu)] = static_cast<uint8_t>(page);
        if (signal > 0)
            f.LastSignal[static_cast<size_t>(side)][static_cast<size_t>(menu)] = static_cast<uint8_t>(signal);
    }
}

// Breaks a loop: opening a menu writes the selector through ApplyStoredSideMenus, and without this
// test that write could open the menu again.
bool MenuFromRemote(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert() == wcvFromGPIBA; }

void OnMenuSelector(TProgramState& st, int side, TRadioSwApplHandler* h) {
    if (!MenuFromRemote(h)) return;
    const int menu = h->GetValueForProgram();
    // The generator, TDR/TDT, converter and adjustment menus are not opened from outside. The refusal
    // leaves the side as it was: the selector names again what the side shows, and the client is told.
    if (menu == SMAWG || menu == SMTDR || menu == SMOptic || menu == SMAdjustment) {
        ApplyStoredSideMenus(st);
        throw std::runtime_error(std::string("the ") + SideMenuKinds()[static_cast<size_t>(menu)].Caption +
                                 " side menu opens only at the window, not from a remote client");
    }
    if (menu == SMNone) {
        ShowSideMenuSide(st, side == somRight, false);
        return;
    }
    // The zero signal and page ask for those last used with this menu on this side.
    AddNewMenu(st, menu, 0, side, 0);
}

void OnPageEdit(TProgramState& st, int side, TIntEditApplHandler* h) {
    if (!MenuFromRemote(h)) return;
    // The value goes on to a form only when the side has one; otherwise it just stays in the
    // setting.
    if (ValidMenu(SideMenuShownOn(st, side)))
        CallHook(F(st).Hooks.SetFormPage, side, static_cast<int>(h->GetValueForProgram()));
}

void OnSignalEdit(TProgramState& st, int side, TIntEditApplHandler* h) {
    if (!MenuFromRemote(h)) return;
    if (ValidMenu(SideMenuShownOn(st, side)))
        CallHook(F(st).Hooks.SetFormSignal, side, static_cast<int>(h->GetValueForProgram()));
}

}  // namespace

int SideMenuShownOn(const TProgramState& st, int side) {
    return ValidSide(side) ? F(st).Shown[static_cast<size_t>(side)] : static_cast<int>(SMNone);
}

void OpenSideMenu(TProgramState& st, int menu, int side, int signal, int page) {
    if (!ValidSide(side)) return;
    TSideMenuFrameState& f = F(st);
    const auto s = static_cast<size_t>(side);
    // Freeing comes before the remembered values are read, because it stores those of the form
    // being closed. Reopening the same menu with page 0 while it stands on page 2 therefore comes
    // back on page 2.
    FreeSideMenuFormOfSide(st, side);
    if (menu != SMNone) f.LastMenu[s] = menu;
    if (!ValidMenu(menu)) {
        st.Env().DialogService().ShowMessage(FormatTextWithInt(SignalText(&st.Env(), "NoMenuPageWithIndex"), menu));
        return;
    }
    const auto m = static_cast<size_t>(menu);
    const int p = page != 0 ? page : f.LastPage[s][m];
    const int sg = signal != 0 ? signal : f.LastSignal[s][m];
    // The side counts as filled only when the hook reports a form made; otherwise it stays at
    // SMNone, where the freeing left it.
    if (f.Hooks.CreateForm && f.Hooks.CreateForm(menu, side, p, sg, f.DisPanels[m])) f.Shown[s] = menu;
    ApplyStoredSideMenus(st);
}

void FreeSideMenuFormOfSide(TProgramState& st, int side) {
    if (!ValidSide(side)) return;
    TSideMenuFrameState& f = F(st);
    if (!ValidMenu(f.Shown[static_cast<size_t>(side)])) return;
    // Must come before Shown is cleared and the form freed, since it needs both the menu's number
    // and the live form.
    RememberShownForm(st, side);
    // Cleared before the hook, so code that runs while the form goes away already finds the side
    // empty.
    f.Shown[static_cast<size_t>(side)] = SMNone;
    CallHook(f.Hooks.FreeForm, side);
}

void ApplyStoredSideMenus(TProgramState& st) {
    TSideMenuFrameState& f = F(st);
    for (int side = 0; side < 2; ++side) {
        TRadioSwApplHandler* h = f.MenuSelector[static_cast<size_t>(side)];
        if (!h) continue;
        const bool shown = IsSideMenuShownOn(st, side == somRight);
        h->ChangeValueFromProgram(shown ? f.LastMenu[static_cast<size_t>(side)] : static_cast<int>(SMNone));
    }
}

void SetSideMenuDisabledPanels(TProgramState& st, int menu, uint8_t bits) {
    // The bits are handed to CreateForm, so they count from the menu's next opening; a form
    // already open is not touched here.
    if (ValidMenu(menu)) F(st).DisPanels[static_cast<size_t>(menu)] = bits;
}

int ConvertToolbarButtonToMenuNames(TProgramState& st, int btn) {
    if (btn > SMAdjustment || btn < 0) {
        st.Env().DialogService().ShowMessage("btn = " + std::to_string(btn) +
                                             " in the function ConvertToolbarButtonToMenuNames");
        return SMNone;
    }
    return btn == SMAdjustment ? btn : MenuOfToolbarButton(btn);
}

void RegisterSideMenuCommands(TProgramState& st) {
    TRootTreeSpider& root = st.Root();
    TSideMenuFrameState& f = F(st);
    TProgramState* p = &st;
    std::string items;
    // The items must stand in the order of the menu numbers, because the selector's value is used
    // directly as a menu number and as an index into SideMenuKinds().
    for (const TSideMenuKind& k : SideMenuKinds()) items += (items.empty() ? "" : ",") + std::string(k.SelectorItem);
    for (int side = 0; side < 2; ++side) {
        const std::string g = std::string("Gui:SideMenu:") + (side == somLeft ? "Left:" : "Right:");
        const auto s = static_cast<size_t>(side);
        f.MenuSelector[s] = root.AddRadioSwCommand(
            g + "Menu",
            {.InitVal = 0,
             .AfterChange =
                 [p, side](TAppleHandler* h) { OnMenuSelector(*p, side, static_cast<TRadioSwApplHandler*>(h)); },
             .ItemMnemonics = items});
        f.PageEdit[s] = root.AddIntNewEditSwCommand(
            g + "Page",
            {.InitVal = 1,
             .AfterChange = [p, side](TAppleHandler* h) { OnPageEdit(*p, side, static_cast<TIntEditApplHandler*>(h)); },
             .FineStep = 1,
             .CoarseStep = 1,
             .Max = 10,
             .Mid = 1,
             .Min = 1});
        f.SignalEdit[s] = root.AddIntNewEditSwCommand(
            g + "Signal",
            {.InitVal = 1,
             .AfterChange = [p,
                             side](TAppleHandler* h) { OnSignalEdit(*p, side, static_cast<TIntEditApplHandler*>(h)); },
             .FineStep = 1,
             .CoarseStep = 1,
             .Max = 4,
             .Mid = 1,
             .Min = 1});
        f.MenuSelector[s]->SetUndoDisabled(true);
        f.PageEdit[s]->SetUndoDisabled(true);
        f.SignalEdit[s]->SetUndoDisabled(true);
    }
}

// For example, 320 gives menu 2, page 2, signal 0, and 103 gives menu 0, page 0, signal 3.
TSideMenuTag DecodeSideMenuTag(int tag) { return {tag / 100 - 1, tag % 10, tag % 100 / 10}; }

void OpenSideMenuOfTag(TProgramState& st, int tag) {
    const TSideMenuTag t = DecodeSideMenuTag(tag);
    const int side = GetSideMenuPlacement(st) == smpRight ? somRight : somLeft;
    AddNewMenu(st, t.Menu, t.Signal, side, t.Page);
}

void AddNewMenu(TProgramState& st, int menu, int signal, int side, int page) {
    if (!ValidSide(side)) return;
    TSideMenuFrameState& f = F(st);
    {
        // Held while the side is shown and filled: OpenMissingSideMenus returns at once under this
        // flag, so it cannot put a default menu on the side first. The scope ends before the hooks
        // below run.
        TFlagScope opening(f.Opening);
        ShowSideMenuSide(st, side == somRight, true);
        OpenSideMenu(st, menu, side, signal, page);
    }
    CallHook(f.Hooks.ViewSideMenus);
    ReflectTheVisibleSideMenuOntoToolbar(st);
    CallHook(f.Hooks.ReflectOntoMenus);
}

void CloseSideMenu(TProgramState& st, bool closeLeft, bool closeRight) {
    bool l = false, r = false;
    GetSideMenuSides(st, l, r);
    // With both sides shown and only closeLeft set, nl is false and nr true, so the right side
    // alone stays. Asking to close a side that is not shown changes nothing.
    const bool nl = l && !closeLeft, nr = r && !closeRight;
    if ((nl != l || nr != r) && !(nl && nr)) SetSideMenuSides(st, nl, nr);
}

uint32_t VisibleSideMenuToolbarBits(TProgramState& st) {
    bool l = false, r = false;
    GetSideMenuSides(st, l, r);
    uint32_t bits = 0;
    // The two sides are or-ed together, so the same menu shown on both gives one bit.
    if (l) bits |= ToolbarBitOfMenu(F(st).Shown[somLeft]);
    if (r) bits |= ToolbarBitOfMenu(F(st).Shown[somRight]);
    return bits;
}

void ReflectTheVisibleSideMenuOntoToolbar(TProgramState& st) {
    if (TCheckSwApplHandler* h = st.Core.MainCommands.Toolbar)
        h->ChangeValueFromProgram(VisibleSideMenuToolbarBits(st));
}

void OpenMissingSideMenus(TProgramState& st) {
    TSideMenuFrameState& f = F(st);
    // AddNewMenu may be filling the side right now; a default menu opened here would take its
    // place.
    if (f.Opening) return;
    TFlagScope opening(f.Opening);
    bool l = false, r = false;
    GetSideMenuSides(st, l, r);
    bool opened = false;
    if (l && !ValidMenu(f.Shown[somLeft])) {
        OpenSideMenu(st, SMUsil, somLeft, 0, 0);
        opened = true;
    }
    if (r && !ValidMenu(f.Shown[somRight])) {
        OpenSideMenu(st, SMTbAcq, somRight, 0, 0);
        opened = true;
    }
    // Toolbar and menus are brought up to date once, after both sides, and not at all when nothing
    // was opened.
    if (opened) {
        ReflectTheVisibleSideMenuOntoToolbar(st);
        CallHook(f.Hooks.ReflectOntoMenus);
    }
}

}  // namespace zs
