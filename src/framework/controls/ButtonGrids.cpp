/*
 * Holds the state of button grids and decides which faces are painted, in what order and how.
 * Mouse presses from the base class and the Space key both end in PressButton and ReleaseButton,
 * where each kind changes its own state and, if bound, passes the press to its setting. In the
 * other direction UpdateFromHandler pulls the disabled mask, and for radio and check grids the
 * value, from the setting. FItems and FParsedItems run in parallel, and button sets are 64-bit
 * masks tested with ButtonBit.
 */
#include "framework/controls/ButtonGrids.h"

#include <algorithm>

#include "common/TextUtil.h"
#include "framework/HandlerKinds.h"

namespace zs {

// ---------------------------------------------------------------------------------------------------
TApplButtonsGrid::TApplButtonsGrid(TSettingsEnv& env, IControlHost& host)
    : TAppleStyleControlAbstract(env, host, true) {}

TGridLayout TApplButtonsGrid::Layout() const {
    return TGridLayout::Compute(GetButtonsCount(), FColumns, FByString, FWidth, FHeight);
}

void TApplButtonsGrid::SetItems(const std::vector<std::string>& items) {
    FItems = items;
    FParsedItems.clear();
    for (const std::string& item : FItems) {
        // An item with a bad description is reported but still stored, which keeps the indexes of
        // both lists equal.
        FParsedItems.push_back(ParseGridItemCaption(item));
        if (!FParsedItems.back().Error.empty())
            ReportBindingFault("item \"" + item + "\": " + FParsedItems.back().Error);
    }
    if (FFocusedButton >= GetButtonsCount()) FFocusedButton = 0;
    FillIconsInfo();
    Repaint();
}

void TApplButtonsGrid::SetColumns(int columns) {
    FColumns = std::max(columns, 1);
    Repaint();
}

void TApplButtonsGrid::SetByString(bool v) {
    FByString = v;
    Repaint();
}

void TApplButtonsGrid::SetRowsHeight(int Value) {
    FHRows = Value > 2 ? Value : 19;
    // Three rows of 19 give 3 * 19 + 5 = 62. SetItems and SetColumns leave FHeight alone, so the
    // height reflects the row count at the time of this call.
    FHeight = TGridLayout::RowsFor(GetButtonsCount(), FColumns) * FHRows + 5;
    Repaint();
}

void TApplButtonsGrid::SetDisabledBtns(uint64_t mask) {
    if (mask == FDisabledBtns) return;
    FDisabledBtns = mask;
    Repaint();
}

int TApplButtonsGrid::ButtonIndexAt(int X, int Y) {
    const int i = Layout().ButtonAt(X, Y);
    return i >= 0 && (FDisabledBtns & ButtonBit(i)) ? -1 : i;
}

// A button can appear twice, since a later face covers an earlier one. In a focused radio grid of
// three enabled buttons with 1 selected, 0 carrying the ring and nothing pressed, the result is 2
// up, 1 exclusive, 0 up, 0 focus.
std::vector<TApplButtonsGrid::TFace> TApplButtonsGrid::PaintOrder() const {
    std::vector<TFace> faces;
    const int n = GetButtonsCount();
    // The focused button is painted last, over its neighbours, while the grid shows the focus.
    const int focused = HasFocus() && Enabled() && FFocusedButton >= 0 && FFocusedButton < n &&
                                !(FDisabledBtns & ButtonBit(FFocusedButton))
                            ? FFocusedButton
                            : -1;
    for (int i = 0; i < n; ++i)
        if (IsButtonDisabled(i)) faces.push_back({i, ButtonState(i) == isExclusive ? isDisabledExclusive : isDisabled});
    for (TImageState pass : {isUp, isExclusive})
        for (int i = 0; i < n; ++i)
            if (!IsButtonDisabled(i) && i != focused && ButtonState(i) == pass) faces.push_back({i, pass});
    // The pressed face is added here because the passes above paint only the up and exclusive
    // stages; a pressed check button that is set reports isDownAfterUp and matches neither. When
    // the pressed button is also the focused one, its own state is painted below instead.
    const int pressed = FMousePressedAtTheButton;
    if (pressed >= 0 && pressed < n && !IsButtonDisabled(pressed) && pressed != focused)
        faces.push_back({pressed, ButtonState(pressed) == isExclusive ? isDownAfterExclusive : isDownAfterUp});
    if (focused >= 0) {
        faces.push_back({focused, ButtonState(focused)});
        faces.push_back({focused, isFocus});
    }
    return faces;
}

TGridFace TApplButtonsGrid::FaceOf(int i, TImageState stage) const {
    const TGridLayout g = Layout();
    TGridFace f;
    f.Index = i;
    f.Frame = g.ButtonRect(i);
    // The focus stage is kept on an unbound grid, so its ring stays distinct from the disabled
    // face beneath it.
    f.Stage = (!MyHandler() && !FIgnoreOffHandler && stage != isFocus) ? isDisabled : stage;
    // A side counts as inner when another button lies beyond it; the top left button of a 2 by 2
    // grid has none to its left or above.
    f.Sides = {g.ColumnOf(i) > 0, g.RowOf(i) > 0, !g.IsLastInRow(i), !g.IsLastInColumn(i)};
    if (i < 0 || i >= GetButtonsCount()) return f;
    const TGridItemCaption& item = FParsedItems[static_cast<size_t>(i)];
    f.Caption = item.Face;
    // The item's own description wins over everything, a "PIC:" picture comes next, and the
    // control's strip serves only items with neither.
    if (item.HasIcon) {
        f.ItemIcon = true;
        f.Icon = item.Icon;
    } else if (f.Caption.Picture.empty() && HasIconStrip()) {
        f.StripZone = GetIconRect(i);
        f.StripIcon = !f.StripZone.IsEmpty();
        // The background does not depend on the icon: a button whose order entry is -1 can still
        // get one.
        f.StripIconBg = HasIconBackground(i);
        if (f.StripIconBg) f.StripBgZone = GetBackgroundIconRect();
    }
    return f;
}

TGridFace TApplButtonsGrid::EmptyFace() const {
    TGridFace f;
    f.Frame = {2, 2, FWidth - 2, FHeight - 2};
    f.Stage = isDisabled;
    f.Caption.Caption = "No";
    return f;
}

void TApplButtonsGrid::MoveFocusTo(int i) {
    // The layout searches answer a negative index when there is no target, and the ring then stays
    // where it is.
    if (i < 0 || i == FFocusedButton) return;
    FFocusedButton = i;
    Repaint();
}

void TApplButtonsGrid::SpaceDown() {
    // The index is remembered because the press itself can move the ring: a radio grid moves it
    // off the button just chosen, and SpaceUp must still release that button.
    FKeyDownedButton = FFocusedButton;
    // Raised only around the press, so that PressButton can tell the keyboard from the mouse.
    FLastChangeByKbd = true;
    PressButton(FFocusedButton, 0, 0);
    FLastChangeByKbd = false;
}

void TApplButtonsGrid::SpaceUp() {
    if (FKeyDownedButton < 0) return;
    const int b = FKeyDownedButton;
    FKeyDownedButton = -1;
    ReleaseButton(b);
}

// With nothing selectable above, the key falls back to the previous selectable button in reading
// order; MoveFocusDown falls back to the next one.
void TApplButtonsGrid::MoveFocusUp() {
    const int i = Layout().Above(FFocusedButton, [this](int b) { return IsButtonSelectable(b); });
    if (i < 0)
        MoveFocusLeft();
    else
        MoveFocusTo(i);
}

void TApplButtonsGrid::MoveFocusDown() {
    const int i = Layout().Below(FFocusedButton, [this](int b) { return IsButtonSelectable(b); });
    if (i < 0)
        MoveFocusRight();
    else
        MoveFocusTo(i);
}

void TApplButtonsGrid::MoveFocusLeft() {
    MoveFocusTo(Layout().ReadingOrderStep(FFocusedButton, false, [this](int b) { return IsButtonSelectable(b); }));
}

void TApplButtonsGrid::MoveFocusRight() {
    MoveFocusTo(Layout().ReadingOrderStep(FFocusedButton, true, [this](int b) { return IsButtonSelectable(b); }));
}

void TApplButtonsGrid::SetHasFocus(bool Value) {
    TAppleStyleControlAbstract::SetHasFocus(Value);
    if (Value && !IsButtonSelectable(FFocusedButton)) {
        // If no button is selectable, the ring index stays unchanged.
        for (int i = 0; i < GetButtonsCount(); ++i) {
            if (IsButtonSelectable(i)) {
                FFocusedButton = i;
                break;
            }
        }
    }
    Repaint();
}

void TApplButtonsGrid::SetStoreIconsInfo(bool v) {
    FStoreIconsInfo = v;
    FIconsInfo.clear();
    FillIconsInfo();
}

void TApplButtonsGrid::IconsChanged() {
    FillIconsInfo();
    Repaint();
}

// Rebuilds the list from the control's strip alone, ignoring icons from the items' own
// descriptions. It stays empty while storing is off, or without items or a strip.
void TApplButtonsGrid::FillIconsInfo() {
    FIconsInfo.clear();
    if (!FStoreIconsInfo || FItems.empty() || !HasIconStrip()) return;
    for (int i = 0; i < GetButtonsCount(); ++i) {
        TIconDescription d;
        d.Resource = Icons_Res();
        d.IconZone = GetIconRect(i);
        d.IconOn = !d.IconZone.IsEmpty();
        d.IconBgOn = HasIconBackground(i);
        d.BgZone = GetBackgroundIconRect();
        FIconsInfo.push_back(FormatIconDescription(d));
    }
}

// ---------------------------------------------------------------------------------------------------
void TApplActiveBtnsGrid::AfterRegistration() {
    auto* h = dynamic_cast<TGridHandler*>(MyHandler());
    if (!h) return;
    // A host with "DiffBtnCnt" in its name is exempt from the count check. A mismatch is reported
    // but does not stop the grid from working.
    if (!ContainsAscii(Host().HostName(), "DiffBtnCnt") && h->ReturnButtonsQuantity() != GetButtonsCount())
        ReportBindingFault("it has " + std::to_string(GetButtonsCount()) + " buttons but its setting \"" +
                           GetFullMnemonic() + "\" has " + std::to_string(h->ReturnButtonsQuantity()));
}

void TApplActiveBtnsGrid::ReportUnbound() {
    if (!FHandlerMayBeAbsent) ReportBindingFault("it is pressed but bound to no setting");
}

// ---------------------------------------------------------------------------------------------------
void TApplRadioBtnsGrid::AfterRegistration() {
    if (!dynamic_cast<TRadioSwApplHandler*>(MyHandler()))
        ReportBindingFault("its setting \"" + GetFullMnemonic() + "\" is not a one-of-n setting");
    TApplActiveBtnsGrid::AfterRegistration();
}

// While any button is held the selection is shown as up, so PaintOrder gives the held button the
// down-after-up face.
TImageState TApplRadioBtnsGrid::ButtonState(int i) const {
    return i == FItemIndex && FMousePressedAtTheButton < 0 ? isExclusive : isUp;
}

bool TApplRadioBtnsGrid::IsButtonSelectable(int i) const {
    if (!IsEnabledButton(i)) return false;
    if (i != FItemIndex) return true;
    // The selected button takes the ring only when it is the only enabled one.
    for (int j = 0; j < GetButtonsCount(); ++j)
        if (j != i && IsEnabledButton(j)) return false;
    return true;
}

// Takes the next enabled button after v, else the nearest one before it, else leaves the ring in
// place. It tests IsEnabledButton rather than IsButtonSelectable because callers may not have
// stored the new choice yet: with two buttons, 0 selected and the ring on 1, pressing 1 must move
// the ring to 0, which still counts as selected at that moment.
void TApplRadioBtnsGrid::MoveFocusOffSelected(int v) {
    if (v != FFocusedButton) return;
    for (int j = v + 1; j < GetButtonsCount(); ++j)
        if (IsEnabledButton(j)) return MoveFocusTo(j);
    for (int j = v - 1; j >= 0; --j)
        if (IsEnabledButton(j)) return MoveFocusTo(j);
}

void TApplRadioBtnsGrid::SetItemIndex(int v) {
    MoveFocusOffSelected(v);
    // An unchanged choice stops here, so the setting is not told again.
    if (v < 0 || v >= GetButtonsCount() || v == FItemIndex) return;
    FItemIndex = v;
    Repaint();
    if (auto* h = dynamic_cast<TRadioSwApplHandler*>(MyHandler())) {
        h->SwitchValueFromSwitcher(v);
        // A refused choice (a disabled item) shows the setting's value again.
        if (h->GetValueForProgram() != FItemIndex) SetInitialItemIndex(h->GetValueForProgram());
    } else if (!MyHandler()) {
        FireUpdateMe();
    }
}

// Because it does not call the setting, SetItemIndex and UpdateFromHandler can use it to show the
// setting's value without sending it back.
void TApplRadioBtnsGrid::SetInitialItemIndex(int v) {
    FItemIndex = v;
    MoveFocusOffSelected(v);
    Repaint();
}

void TApplRadioBtnsGrid::PressButton(int Index, int, int) {
    if (Index < 0 || Index >= GetButtonsCount()) return;
    if (!MyHandler()) ReportUnbound();
    MoveFocusOffSelected(Index);
    // Set before SetItemIndex, so repaints requested from there already see the button as held.
    FMousePressedAtTheButton = Index;
    SetItemIndex(Index);
    // This also notifies when the pressed button was already selected, a case in which
    // SetItemIndex returns early.
    FireUpdateMe();
}

void TApplRadioBtnsGrid::ReleaseButton(int) {
    FMousePressedAtTheButton = -1;
    Repaint();
}

void TApplRadioBtnsGrid::UpdateFromHandler() {
    auto* h = dynamic_cast<TRadioSwApplHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("its setting is not a one-of-n setting");
        return;
    }
    int value = 0;
    uint64_t disabled = 0;
    h->ReturnAllconditionsOfHandler(value, disabled);
    // The mask must be in place before SetInitialItemIndex, which uses it to find an enabled
    // button for the ring.
    FDisabledBtns = disabled;
    SetInitialItemIndex(value);
    TApplActiveBtnsGrid::UpdateFromHandler();
}

// ---------------------------------------------------------------------------------------------------
void TApplCheckBtnsGrid::AfterRegistration() {
    auto* h = dynamic_cast<TCheckSwApplHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("its setting \"" + GetFullMnemonic() + "\" is not a many-of-n setting");
        // The rest needs the many-of-n setting, so the count check is skipped as well.
        return;
    }
    TApplActiveBtnsGrid::AfterRegistration();
    SetRightButtonEnabled(h->RightButtonEnable());
}

TImageState TApplCheckBtnsGrid::ButtonState(int i) const {
    if (!(FDownedBtns & ButtonBit(i))) return isUp;
    return i == FMousePressedAtTheButton ? isDownAfterUp : isExclusive;
}

void TApplCheckBtnsGrid::SetDownedBtns(uint64_t mask) {
    if (mask == FDownedBtns) return;
    FDownedBtns = mask;
    Repaint();
}

void TApplCheckBtnsGrid::PressButton(int Index, int, int) {
    if (Index < 0 || Index >= GetButtonsCount()) return;
    FFocusedButton = Index;
    FMousePressedAtTheButton = Index;
    // The check flips at once and the setting is asked afterwards: with mask 0101, pressing button
    // 1 gives 0111, and if the setting refuses, its own 0101 is read back below.
    FDownedBtns ^= ButtonBit(Index);
    Repaint();
    auto* h = dynamic_cast<TCheckSwApplHandler*>(MyHandler());
    if (!h) {
        ReportUnbound();
        FireUpdateMe();
        return;
    }
    // The keyboard is tested first because RightPressed keeps its value after the release;
    // otherwise Space after a right click would be reported as a right-button change.
    const TWhoChangeSwitcher who = FLastChangeByKbd ? wchswKbdSpace : RightPressed() ? wchswRightBtn : wchswLeftBtn;
    h->SetValueOfCheckBoxVarFromSwither(Index, (FDownedBtns & ButtonBit(Index)) != 0, who);
    // A change the setting refused shows its checks again.
    SetDownedBtns(h->GetValueForProgram());
}

void TApplCheckBtnsGrid::ReleaseButton(int) {
    FMousePressedAtTheButton = -1;
    Repaint();
}

void TApplCheckBtnsGrid::UpdateFromHandler() {
    auto* h = dynamic_cast<TCheckSwApplHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("its setting is not a many-of-n setting");
        return;
    }
    uint64_t set = 0, disabled = 0;
    h->ReturnAllconditionsOfHandler(set, disabled);
    SetDownedBtns(set);
    SetDisabledBtns(disabled);
    TApplActiveBtnsGrid::UpdateFromHandler();
}

// ---------------------------------------------------------------------------------------------------
void TApplCommandBtnsGrid::AfterRegistration() {
    if (!dynamic_cast<TGridCommandsHandler*>(MyHandler()))
        ReportBindingFault("its setting \"" + GetFullMnemonic() + "\" is not a grid of commands");
    TApplActiveBtnsGrid::AfterRegistration();
}

// FItemIndex holds an index only between press and release, so a command button looks chosen just
// while it is held.
TImageState TApplCommandBtnsGrid::ButtonState(int i) const { return i == FItemIndex ? isExclusive : isUp; }

void TApplCommandBtnsGrid::PressButton(int Index, int, int) {
    if (Index < 0 || Index >= GetButtonsCount()) return;
    FMousePressedAtTheButton = Index;
    // The held state is stored before the command runs, so code reached from it already sees the
    // button as pressed.
    FItemIndex = Index;
    Repaint();
    if (auto* h = dynamic_cast<TGridCommandsHandler*>(MyHandler()))
        h->PressCommandButton(Index);
    else
        ReportUnbound();
}

void TApplCommandBtnsGrid::ReleaseButton(int) {
    FMousePressedAtTheButton = -1;
    FItemIndex = -1;
    Repaint();
}

void TApplCommandBtnsGrid::UpdateFromHandler() {
    auto* h = dynamic_cast<TGridCommandsHandler*>(MyHandler());
    if (!h) {
        ReportBindingFault("its setting is not a grid of commands");
        return;
    }
    // Commands have no value to show, so only the disabled mask is read.
    uint64_t disabled = 0;
    h->ReturnAllconditionsOfHandler(disabled);
    FDisabledBtns = disabled;
    Repaint();
    TApplActiveBtnsGrid::UpdateFromHandler();
}

// ---------------------------------------------------------------------------------------------------
TApplPassiveBtnsGrid::TApplPassiveBtnsGrid(TSettingsEnv& env, IControlHost& host) : TApplButtonsGrid(env, host) {
    // Keeps a grid without a setting from being painted as disabled.
    FIgnoreOffHandler = true;
}

TImageState TApplPassiveBtnsGrid::ButtonState(int i) const {
    return i == FItemIndex && FMousePressedAtTheButton < 0 ? isExclusive : isUp;
}

void TApplPassiveBtnsGrid::PressButton(int Index, int, int) {
    if (Index < 0 || Index >= GetButtonsCount()) return;
    FMousePressedAtTheButton = Index;
    FItemIndex = Index;
    // Whoever is notified can read the button from ItemIndex during this call; ReleaseButton sets
    // it back to -1.
    FireUpdateMe();
    Repaint();
}

void TApplPassiveBtnsGrid::ReleaseButton(int) {
    FMousePressedAtTheButton = -1;
    FItemIndex = -1;
    Repaint();
}

}  // namespace zs
