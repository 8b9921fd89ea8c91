#pragma once
// The side-menu frame of the main window: the base form of every side menu (a header with the menu's
// caption, a page selector, a help and a close button over one visible page), the registry of the
// side-menu forms and the two slots (left, right) in which the window shows them.
//
// How to add a side menu (a few lines; the frame does the rest):
//   1. A form class derived from TAppleSideMenuForm. Its constructor adds the pages in display order:
//          TApplMenuPanelWidget* setup = AddPage("Setup", "Util");   // caption, group mnemonic
//          auto* b = new TApplOnOffButtonWidget(st.Env(), setup);     // controls bind relative to the group
//      and it overrides ActiveSignalChanged, ChangeFewMnemonics or AfterSwitchPanel when it must rebind.
//      Controls whose setting other settings choose rebind in FollowSettings, which the frame runs after
//      every change of a setting, whatever road the change came by (framework/BindingFollowers.h).
//   2. Its factory registered once, before the menu is first opened (an installer of its module run at
//      start-up, or a test):
//          RegisterSideMenuForm(SMUtility, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
//              return new TUtil_SM_Apple(st, owner);
//          });
//   3. Pages a model leaves out: SetSideMenuDisabledPanels(st, SMUtility, bits) (program/SideMenuFrame.h).
// It is then opened by the main menu, the toolbar buttons, AddNewMenu (Core.Hooks.AddNewMenu) and the
// remote commands "Gui:SideMenu:Left:Menu Util" / "Gui:SideMenu:Right:Page 2"; OpenSideMenu (program/
// SideMenuFrame.h) opens it on a side from code. Forms are never reused: each opening makes a new one,
// which takes the current language's texts (its form name is its section) before its header is built.
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/SideMenuState.h"
#include "gui/framework/ScrollPanelWidgets.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TApplRadioBtnsGridWidget;
class TApplePassiveBtnWidget;

class TAppleSideMenuForm : public QWidget {
    Q_OBJECT
public:
    TAppleSideMenuForm(TProgramState& st, QWidget* owner);
    ~TAppleSideMenuForm() override;

    // A page: an enabled menu panel of the form with its caption, group mnemonic and order key (pages
    // are listed by order key, then in the order they were added; a repeated caption is listed once).
    TApplMenuPanelWidget* AddPage(const std::string& caption, const std::string& groupMnemonic, int order = 0);

    TSMKinds2 MenuName() const { return FMenuName; }
    TSideOfMenu SideOfMenu2() const { return FSideOfMenu2; }
    int ActivePanel() const { return FActivePanel; }  // 1-based (the page asked for while none is listed)
    int ActiveSignal() const { return FActiveSignal; }
    int HelpContext() const { return FHelpContext; }
    int PageCount() const { return static_cast<int>(FMenuPanels.size()); }
    // The listed pages in display order with their captions.
    const std::vector<TApplMenuPanelWidget*>& MenuPanels() const { return FMenuPanels; }
    TApplMenuPanelWidget* TopPanel() const { return FNewTopPanel; }
    QWidget* HotPanel() const { return FHotPanel; }
    int GetHotPanelHeight() const;

    // The frame's steps of an opening (called by the frame in this order).
    void Prepare(TSMKinds2 menu, TSideOfMenu side, int page, int signal);
    void BuildHotPanel(uint8_t disPanels);
    void ShowSideMenuWithHot(const QRect& rect);

    // Shows page np (1-based; 0 or beyond the count shows page 1).
    virtual void SetTopPanel(int np);
    void SetActiveSignal(int signal);
    // Rebinds the controls to the current state, unless the form is being destroyed.
    void UpdateMnemonics();
    // Prefixes the large-font labels of the value editors below `parent` with `prefix` and a blank.
    static void AddPrefixToKingSizeLabel(QWidget* parent, const std::string& prefix);

    // The close button asks the window to hide this side.
    std::function<void(TSideOfMenu side)> OnCloseRequested;
    // The help button opens the help at the form's context.
    std::function<void(int context)> OnHelpRequested;

protected:
    virtual void ActiveSignalChanged(int signal) { (void)signal; }
    virtual void ChangeFewMnemonics() {}
    // Runs after every change of a setting once the form is prepared: a form whose bindings other settings
    // choose compares what they choose now with what it bound, and rebinds what differs.
    virtual void FollowSettings() {}
    virtual void AfterSwitchPanel() {}
    virtual void ViewNewTopPanel(TApplMenuPanelWidget* topP);
    void resizeEvent(QResizeEvent* e) override;

    TProgramState& FState;

private:
    std::vector<TApplMenuPanelWidget*> FMenuPanels;
    QWidget* FHotPanel = nullptr;
    QLabel* FMenuCaption = nullptr;
    TApplePassiveBtnWidget* FHelpBtn = nullptr;
    TApplePassiveBtnWidget* FCloseBtn = nullptr;
    TApplRadioBtnsGridWidget* FSwitchPanels = nullptr;
    TApplMenuPanelWidget* FNewTopPanel = nullptr;
    TSMKinds2 FMenuName = SMNone;
    TSideOfMenu FSideOfMenu2 = somLeft;
    int FActivePanel = 1;
    int FActiveSignal = 0;
    int FHelpContext = 0;
    bool FTwoRows = false;
    bool FDestroying = false;
    uint64_t FFollower = 0;
};

using TSideMenuFormFactory = std::function<TAppleSideMenuForm*(TProgramState& st, QWidget* owner)>;
// The form's name of a side menu (index 0..16): its section in the language files ("Chan_SM_Apple").
const char* SideMenuFormName(int menu);
// Registers (or, with an empty factory, removes) the form of a side menu (index 0..16).
void RegisterSideMenuForm(int menu, TSideMenuFormFactory factory);
bool SideMenuFormRegistered(int menu);

// The two slots of the main window; installs the frame's hooks (TSideMenuFrameState::Hooks) and
// removes them when it goes.
class TSideMenuFrame : public QObject {
    Q_OBJECT
public:
    TSideMenuFrame(TProgramState& st, QWidget* window);
    ~TSideMenuFrame() override;

    TAppleSideMenuForm* Form(int side) const { return FForms[static_cast<size_t>(side)]; }
    // Places the forms in the window's side rectangles; a form whose side is not used is hidden.
    void Place(const QRect& left, const QRect& right, bool leftUsed, bool rightUsed);

    std::function<void(TSideOfMenu side)> OnCloseRequested;
    std::function<void(int context)> OnHelpRequested;

private:
    bool Create(int menu, int side, int page, int signal, uint8_t disPanels);
    void Free(int side);

    TProgramState& FState;
    QWidget* FWindow;
    std::array<QPointer<TAppleSideMenuForm>, 2> FForms{};
    std::array<QRect, 2> FRects{};
    std::array<bool, 2> FUsed{};
};

}  // namespace zs::gui
