/*
 * Gives single buttons their pressed and released stages and carries user actions to the handler
 * of the bound setting. Space-key presses go through the same PressButton and ReleaseButton that
 * the subclasses override: a plain button acts on release through ButtonClicked, while an on/off
 * button switches and reports at the press. UpdateFromHandler works the other way and brings the
 * handler's state back into the stage. The command and on/off buttons look their handler up by
 * type at each use, since the binding may be absent or of another kind.
 */
#include "framework/controls/SingleButtons.h"

#include "common/Assert.h"
#include "framework/HandlerKinds.h"

namespace zs {

// ---------------------------------------------------------------------------------------------------
TCustomApplButton::TCustomApplButton(TSettingsEnv& env, IControlHost& host)
    : TAppleStyleControlAbstract(env, host, false) {}

TImageState TCustomApplButton::GetStage() const {
    // The disabled look is worked out on reading and FStage is left alone, so a plain button shows
    // its former stage again once enabled.
    if (Enabled()) return FStage;
    // An on/off button keeps its disabled-selected stage itself; it must not read as off.
    return FStage == isExclusive || FStage == isDisabledExclusive ? isDisabledExclusive : isDisabled;
}

int TCustomApplButton::ButtonIndexAt(int X, int Y) {
    // A frame of three pixels on each side does not count: at a width of 40, X hits from 3 to 36.
    return X >= 3 && X <= Width() - 4 && Y >= 3 && Y <= Height() - 4 ? 0 : -1;
}

void TCustomApplButton::SpaceDown() {
    // The flag lets repeated key-downs press only once, and SpaceUp uses it to ignore a release
    // that had no press.
    if (FSpaceKeyPressed) return;
    FSpaceKeyPressed = true;
    PressButton(0, 0, 0);
}

void TCustomApplButton::SpaceUp() {
    if (!FSpaceKeyPressed) return;
    FSpaceKeyPressed = false;
    ReleaseButton(0);
}

void TCustomApplButton::PressButton(int, int, int) {
    // Any stage other than isUp, a down stage included, leads to isDownAfterExclusive.
    FStage = FStage == isUp ? isDownAfterUp : isDownAfterExclusive;
    Repaint();
}

void TCustomApplButton::ReleaseButton(int) {
    // The stage is reset before ButtonClicked, so a stage set during the click is not overwritten
    // here.
    FStage = isUp;
    Repaint();
    ButtonClicked(-1);
}

void TCustomApplButton::SetHasFocus(bool Value) {
    TAppleStyleControlAbstract::SetHasFocus(Value);
    Repaint();
}

// ---------------------------------------------------------------------------------------------------
void TCustomApplOnOffButton::AfterRegistration() {
    if (!dynamic_cast<TOnOffAppleHandler*>(MyHandler()))
        ReportBindingFault("its setting \"" + GetFullMnemonic() + "\" is not an on/off setting");
}

void TCustomApplOnOffButton::SendOnOffToHandler() {
    // A passive button has no setting to write to, so its missing on/off handler is not a fault.
    if (FPassiveHandler) return;
    auto* h = dynamic_cast<TOnOffAppleHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("it is pressed but bound to no on/off setting");
        return;
    }
    h->SwitchValueFromSwitcher(FOn);
}

void TCustomApplOnOffButton::PressButton(int Index, int X, int Y) {
    TCustomApplButton::PressButton(Index, X, Y);
    // The value switches at the press, and ReleaseButton only settles the stage to match.
    // FireUpdateMe runs before the handler is given the new value.
    FOn = !FOn;
    FireUpdateMe();
    SendOnOffToHandler();
}

void TCustomApplOnOffButton::ReleaseButton(int) {
    // The base version is not called, so releasing an on/off button does not raise ButtonClicked.
    FStage = FOn ? isExclusive : isUp;
    Repaint();
}

// While the button is enabled the down stages are left as they are, so an update arriving during a
// press does not lift it; ReleaseButton then picks the final stage from FOn.
void TCustomApplOnOffButton::UpdateOnOffStage() {
    if (!Enabled())
        FStage = FOn ? isDisabledExclusive : isDisabled;
    else if (FOn && (FStage == isUp || FStage == isDisabled || FStage == isDisabledExclusive))
        FStage = isExclusive;
    else if (!FOn && (FStage == isDisabled || FStage == isExclusive || FStage == isDisabledExclusive))
        FStage = isUp;
    Repaint();
}

void TCustomApplOnOffButton::UpdateFromHandler() {
    TAppleStyleControlAbstract::UpdateFromHandler();
    if (FPassiveHandler) return;
    if (auto* h = dynamic_cast<TOnOffAppleHandler*>(MyHandler())) FOn = h->GetValueForProgram();
    UpdateOnOffStage();
}

void TCustomApplOnOffButton::SetisON(bool Value) {
    // Only a passive button takes its value from the program; otherwise the value belongs to the
    // handler and the call is ignored.
    if (!FPassiveHandler || Value == FOn) return;
    FOn = Value;
    UpdateOnOffStage();
    FireUpdateMe();
}

// ---------------------------------------------------------------------------------------------------
void TApplSourceOnOffBtn::PressButton(int Index, int X, int Y) {
    // Without FAllowUp a selected button cannot be switched off by pressing it.
    if (!FAllowUp && FStage == isExclusive) return;
    TCustomApplOnOffButton::PressButton(Index, X, Y);
}

void TApplSourceOnOffBtn::ReleaseButton(int Index) {
    // The ignored press left the stage at isExclusive, so its release is ignored too. A press that
    // switched the button on left a down stage and passes.
    if (!FAllowUp && FStage == isExclusive) return;
    TCustomApplOnOffButton::ReleaseButton(Index);
}

void TApplSourceOnOffBtn::UpdateFromHandler() {
    TCustomApplOnOffButton::UpdateFromHandler();
    UpdateColorsFromHandler();
}

// ---------------------------------------------------------------------------------------------------
void TAppleMainCommandBtn::AfterRegistration() {
    auto* h = dynamic_cast<TMainCommandAppleHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("its setting \"" + GetFullMnemonic() + "\" is not a main command");
        return;
    }
    int count = 0;
    h->GetAdditionalInfoOfHandler(count, FRadioMenu);
    FNActiveItems = count;
    // A menu already built is kept; SetMenuItems clears it first to have it rebuilt here.
    if (FMenuItems.empty() || FMenu.Built()) return;
    FMenu.Build(FMenuItems, FMenuItemSelect, FMenuDefaultItem);
    // The handler states how many items it expects, and separators do not count towards that
    // number.
    ZS_ASSERT(FMenu.ItemCount() == count, "Incorrent Number of Menu Items");
}

void TAppleMainCommandBtn::SetMenuItems(const std::vector<std::string>& lines) {
    if (TMainCommandMenu::CountItems(lines) > TMainCommandMenu::MaxItems) {
        // Refused before anything changes: the old lines and menu stay.
        TMainCommandMenu probe;
        // Build throws EMenuTooLong here, so the assignments below are not reached.
        probe.Build(lines, -1, -1);
    }
    FMenuItems = lines;
    FMenu.Clear();
    // Without a handler the lines just wait, and AfterRegistration builds the menu from them
    // later.
    if (MyHandler()) AfterRegistration();
}

void TAppleMainCommandBtn::SelectMenuItem(int n) {
    if (n == FMenuItemSelect || n < 0) return;
    // Must run before FMenuItemSelect is overwritten, because the old item loses its mark. A menu
    // not yet built gets its mark from Build.
    if (FMenu.Built()) FMenu.SetChecked(FMenuItemSelect, n, FRadioMenu);
    FMenuItemSelect = n;
}

void TAppleMainCommandBtn::MenuItemClick(const std::string& itemName) {
    const int n = TMainCommandMenu::ItemOfName(itemName);
    // The item count is 0 until the menu is built, so any name is dropped before then.
    if (n < 0 || n >= FMenu.ItemCount()) return;
    SelectMenuItem(n);
    if (auto* h = dynamic_cast<TMainCommandAppleHandler*>(MyHandler()))
        h->ReportButtonOrMenuEventsFromSwitcher(n);
    else
        ReportBindingFault("its menu was used but it is bound to no main command");
    FireUpdateMe();
}

void TAppleMainCommandBtn::ButtonClicked(int) {
    // Menu items report their number from 0 up; -1 stands for the button itself.
    if (auto* h = dynamic_cast<TMainCommandAppleHandler*>(MyHandler()))
        h->ReportButtonOrMenuEventsFromSwitcher(-1);
    else
        ReportBindingFault("it is pressed but bound to no main command");
}

void TAppleMainCommandBtn::UpdateFromHandler() {
    auto* h = dynamic_cast<TMainCommandAppleHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("its setting is not a main command");
        return;
    }
    // The button stays down for as long as the command executes, replacing the isUp that the
    // release had set.
    FStage = h->GetExecuting() ? isDownAfterUp : isUp;
    SelectMenuItem(h->RadioMenuChoicedItem());
    TCustomApplButton::UpdateFromHandler();
    Repaint();
}

// ---------------------------------------------------------------------------------------------------
void TAppleSideMenuCommandBtn::ButtonClicked(int) {
    if (auto* h = dynamic_cast<TSideCommandAppleHandler*>(MyHandler()))
        h->CommandBtnPressedFromSwither();
    else
        ReportBindingFault("it is pressed but bound to no side-menu command");
}

void TAppleSideMenuCommandBtn::UpdateFromHandler() {
    // With no fitting handler the stage stays as it was; the fault is reported on a press instead.
    if (auto* h = dynamic_cast<TSideCommandAppleHandler*>(MyHandler()))
        FStage = h->GetExecuting() ? isDownAfterUp : isUp;
    TCustomApplButton::UpdateFromHandler();
    Repaint();
}

// ---------------------------------------------------------------------------------------------------
TApplePassiveBtn::TApplePassiveBtn(TSettingsEnv& env, IControlHost& host) : TCustomApplButton(env, host) {
    SetMnemonics(kNoneHandler);
}

void TApplePassiveBtn::SetStage(TImageState s) {
    if (s == FStage) return;
    FStage = s;
    Repaint();
}

void TApplePassiveBtn::ButtonClicked(int) {
    FireUpdateMe();
    if (SetFormModalResult) SetFormModalResult(FModalResult);
}

// Unlike ButtonClicked, this runs OnClick and leaves FireUpdateMe out. DialogKey comes here
// directly, without the press and release stages.
void TApplePassiveBtn::Click() {
    if (SetFormModalResult) SetFormModalResult(FModalResult);
    if (OnClick) OnClick();
}

bool TApplePassiveBtn::DialogKey(bool enter, bool escape, bool modifiers, bool canFocus) {
    // A button with both flags answers either key; a false result means nothing was done.
    if (modifiers || !canFocus || !((enter && FDefault) || (escape && FCancel))) return false;
    Click();
    return true;
}

}  // namespace zs
