// Button grids over real settings and a fake widget host: the choice on the press, the focus ring's walk
// round the selected button, checks toggling on every key repeat, the paint order and the faults.
#include <gtest/gtest.h>

#include "framework/FrameworkTier.h"
#include "framework/HandlerKinds.h"
#include "framework/controls/ButtonGrids.h"
#include "framework/controls/ControlFakes.h"
#include "support/BindingFaults.h"

namespace zs::test {
namespace {

class ButtonGridsTest : public ::testing::Test {
protected:
    // The menu panel supplies the prefix, so a grid given "Mode" binds to "Acq:Mode".
    ButtonGridsTest() { host.Chain = {MenuPanel("Acq"), Form()}; }
    // Items go in before the mnemonic because binding compares their number with that of the
    // setting and logs a fault when they differ. Without a mnemonic the grid stays unbound.
    template <class TGrid>
    void Setup(TGrid& g, std::vector<std::string> items, int columns, const std::string& mnemonic = {}) {
        g.SetClientSize(106, 29);
        g.SetItems(items);
        g.SetColumns(columns);
        g.SetByString(true);
        if (!mnemonic.empty()) g.SetMnemonics(mnemonic);
    }
    void Click(TApplButtonsGrid& g, int i) {
        g.PressButton(i, 0, 0);
        g.ReleaseButton(i);
    }

    TFrameworkState fw;
    TNoBindingFaults faults{fw.BindingLog};
    TFakeHost host;
};

TEST_F(ButtonGridsTest, RadioChoosesOnThePressAndFollowsTheSetting) {
    auto* h = fw.Root.AddRadioSwCommand("Acq:Mode", {.ItemMnemonics = "Sample,Average,Envelope"});
    TApplRadioBtnsGrid g(fw.Env, host);
    Setup(g, {"Sample", "Average", "Envelope"}, 3, "Mode");
    EXPECT_EQ(g.ItemIndex(), 0);
    g.PressButton(2, 0, 0);
    // The setting changes on the press, but the button takes its selected look only after the
    // release.
    EXPECT_EQ(h->GetValueForProgram(), 2);
    EXPECT_EQ(g.ButtonState(2), isUp);  // while pressed
    g.ReleaseButton(2);
    EXPECT_EQ(g.ButtonState(2), isExclusive);
    fw.Root.Exec("Acq:Mode Average", false);
    EXPECT_EQ(g.ItemIndex(), 1);
    // A disabled item is no choice; the grid shows the setting's value.
    h->SetDisableBtns(0b100);
    // In three columns over a width of 106, x = 90 falls on the third button. It is disabled, so
    // the grid answers as if no button were there.
    EXPECT_EQ(g.ButtonIndexAt(90, 15), -1);
    // The refused choice leaves the index equal to the setting's value instead of drifting away
    // from it.
    g.SetItemIndex(2);
    EXPECT_EQ(g.ItemIndex(), h->GetValueForProgram());
}

TEST_F(ButtonGridsTest, TheFocusRingMarksACandidateNotTheChoice) {
    fw.Root.AddRadioSwCommand("Acq:Mode", {.ItemMnemonics = "A,B,C"});
    TApplRadioBtnsGrid g(fw.Env, host);
    Setup(g, {"A", "B", "C"}, 3, "Mode");
    g.SetHasFocus(true);  // A is selected, so the ring goes to B
    EXPECT_EQ(g.FocusedButton(), 1);
    // Space acts on the way down, as the mouse does. Once B is the choice it can no longer hold
    // the ring, which goes on to the next enabled button.
    g.SpaceDown();  // B selected: the ring moves on to C
    g.SpaceUp();
    EXPECT_EQ(g.ItemIndex(), 1);
    EXPECT_EQ(g.FocusedButton(), 2);
    g.MoveFocusLeft();  // skips the selected B
    EXPECT_EQ(g.FocusedButton(), 0);
    // With B the only enabled button it takes the ring.
    TApplRadioBtnsGrid lone(fw.Env, host);
    Setup(lone, {"A", "B", "C"}, 3);
    // This grid has no setting, so the choice and the disabled mask are given directly. The mask
    // 0b101 disables A and C.
    lone.SetInitialItemIndex(1);
    lone.SetDisabledBtns(0b101);
    lone.SetHasFocus(true);
    EXPECT_EQ(lone.FocusedButton(), 1);
}

TEST_F(ButtonGridsTest, ChecksToggleOnEveryKeyRepeatAndTellWhoPressed) {
    auto* h = fw.Root.AddCheckSwCommand("Acq:Show", {.ItemMnemonics = "Ch1,Ch2,Ch3"});
    // The right button is allowed by the setting, and the grid picks that up when it binds.
    h->SetRightButtonEnable(true);
    TApplCheckBtnsGrid g(fw.Env, host);
    Setup(g, {"Ch1", "Ch2", "Ch3"}, 3, "Show");
    EXPECT_TRUE(g.RightButtonEnabled());
    // Bit n of the value belongs to button n, so Space on button 1 switches 0b010.
    g.SetFocusedButton(1);
    g.SpaceDown();
    EXPECT_EQ(h->GetValueForProgram(), 0b010u);
    EXPECT_EQ(h->WhoChangeSwitcher(), wchswKbdSpace);
    EXPECT_EQ(g.ButtonState(1), isDownAfterUp);
    g.SpaceDown();  // a repeat toggles again
    EXPECT_EQ(h->GetValueForProgram(), 0u);
    // The third press without a release in between: on, off, on. The release itself changes
    // nothing, so bit 1 stays set.
    g.SpaceDown();
    g.SpaceUp();
    EXPECT_EQ(g.DownedBtns(), 0b010u);
    EXPECT_EQ(g.ButtonState(1), isExclusive);
    // x = 90 is button 2. Its bit joins the one left by the keyboard, 0b010 and 0b100 making
    // 0b110, and the setting records which input made the change.
    g.MouseDown(mbRightA, {.Right = true}, 90, 15);
    g.MouseUp(mbRightA, {}, 90, 15);
    EXPECT_EQ(h->GetValueForProgram(), 0b110u);
    EXPECT_EQ(h->WhoChangeSwitcher(), wchswRightBtn);
    // A left press also moves the ring to the pressed button, here button 0 at x = 10.
    g.MouseDown(mbLeftA, {.Left = true}, 10, 15);
    EXPECT_EQ(h->WhoChangeSwitcher(), wchswLeftBtn);
    EXPECT_EQ(g.FocusedButton(), 0);
}

TEST_F(ButtonGridsTest, CommandButtonsAreHeldOnlyWhilePressed) {
    std::vector<std::string> run;
    auto* h = fw.Root.AddGridCommandsCommand(
        "Acq:Do", 0,
        [&](TAppleHandler* a) { run.push_back(static_cast<TGridCommandsHandler*>(a)->GetMnemonicOfChoicedCommand()); },
        "Clear,Run");
    TApplCommandBtnsGrid g(fw.Env, host);
    Setup(g, {"Clear", "Run"}, 2, "Do");
    // The command runs during the press, and the button looks selected only until the release,
    // which sets the index back to -1. No choice is left behind.
    g.PressButton(1, 0, 0);
    EXPECT_EQ(run, std::vector<std::string>{"Run"});
    EXPECT_EQ(g.ButtonState(1), isExclusive);
    g.ReleaseButton(1);
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(g.ButtonState(1), isUp);
    // Disabling through the setting reaches the grid's own mask without any call on the grid.
    h->SetDisableBtns(0b01);
    EXPECT_EQ(g.DisabledBtns(), 0b01u);
}

TEST_F(ButtonGridsTest, PassiveGridsReportThroughTheirEvent) {
    TApplPassiveBtnsGrid g(fw.Env, host);
    Setup(g, {"7", "8", "9"}, 3);
    std::vector<int> seen;
    // The index has to be read inside the callback, since it is back at -1 once the click is over.
    // The single entry below shows that the release sends no second report.
    g.SetOnUpdateMe([&](TAppl_Switcher& s) { seen.push_back(static_cast<TApplPassiveBtnsGrid&>(s).ItemIndex()); });
    Click(g, 2);
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(g.ItemIndex(), -1);
    // Without a setting this kind still paints its buttons as usable, unlike the check grid
    // further down.
    EXPECT_EQ(g.FaceOf(0, isUp).Stage, isUp);  // ignores being unbound
}

TEST_F(ButtonGridsTest, PaintOrderPutsSelectedPressedAndFocusedFacesOnTop) {
    fw.Root.AddRadioSwCommand("Acq:Mode", {.ItemMnemonics = "A,B,C,D"});
    TApplRadioBtnsGrid g(fw.Env, host);
    Setup(g, {"A", "B", "C", "D"}, 4, "Mode");
    g.SetDisabledBtns(0b1000);
    using F = TApplButtonsGrid::TFace;
    // Disabled faces come first, then the plain ones, then the selected one. With D disabled and A
    // selected that is D, B, C, A.
    EXPECT_EQ(g.PaintOrder(), (std::vector<F>{{3, isDisabled}, {1, isUp}, {2, isUp}, {0, isExclusive}}));
    g.SetHasFocus(true);  // ring on B
    // The button with the ring moves behind the selected one and appears twice, first as its face
    // and then as the ring over it.
    EXPECT_EQ(g.PaintOrder(), (std::vector<F>{{3, isDisabled}, {2, isUp}, {0, isExclusive}, {1, isUp}, {1, isFocus}}));
    g.SetHasFocus(false);
    g.PressButton(2, 0, 0);
    // A pressed button goes last of all, even after the selected one.
    EXPECT_EQ(g.PaintOrder().back(), (F{2, isDownAfterUp}));
}

TEST_F(ButtonGridsTest, FacesKnowTheirInnerSidesAndUnboundGridsPaintDisabled) {
    TApplCheckBtnsGrid g(fw.Env, host);
    Setup(g, {"A", "B###ICO,0,0,24,24,1,0,0,0,0,0", "C", "D"}, 2);
    // Two columns number the buttons row by row, so 0 is top left and 3 is bottom right. Their
    // inner sides are therefore exactly opposite, and these two faces cover all four sides.
    g.SetClientSize(105, 45);
    const TGridFace a = g.FaceOf(0, isUp), d = g.FaceOf(3, isExclusive);
    // The caller asked for isUp, but being unbound overrides the requested stage.
    EXPECT_EQ(a.Stage, isDisabled);  // unbound, not told to ignore it
    EXPECT_FALSE(a.Sides.InnerLeft);
    EXPECT_FALSE(a.Sides.InnerTop);
    EXPECT_TRUE(a.Sides.InnerRight);
    EXPECT_TRUE(a.Sides.InnerBottom);
    EXPECT_TRUE(d.Sides.InnerLeft);
    EXPECT_TRUE(d.Sides.InnerTop);
    EXPECT_FALSE(d.Sides.InnerRight);
    EXPECT_FALSE(d.Sides.InnerBottom);
    EXPECT_EQ(d.Frame, (TRectA{52, 22, 103, 43}));
    const TGridFace b = g.FaceOf(1, isUp);
    EXPECT_TRUE(b.ItemIcon);
    EXPECT_EQ(b.Icon.Resource, "ICO");
    EXPECT_EQ(b.Caption.Caption, "B");
    // It still reacts to presses (and says it has no setting).
    g.PressButton(2, 0, 0);
    // The press toggles bit 2 although there is no setting to take it; the missing setting is only
    // logged.
    EXPECT_EQ(g.DownedBtns(), 0b100u);
    faults.Expect("bound to no setting");
    // With the setting declared optional, the second press toggles bit 2 off again and no further
    // fault is expected.
    g.SetHandlerMayBeAbsent(true);
    g.PressButton(2, 0, 0);
    EXPECT_EQ(g.DownedBtns(), 0u);
    // No items: one empty face.
    TApplCheckBtnsGrid empty(fw.Env, host);
    EXPECT_EQ(empty.EmptyFace().Caption.Caption, "No");
    EXPECT_EQ(empty.EmptyFace().Stage, isDisabled);
}

TEST_F(ButtonGridsTest, CountsKindsAndDescriptionsAreChecked) {
    fw.Root.AddRadioSwCommand("Acq:Mode", {.ItemMnemonics = "A,B,C"});
    fw.Root.AddOnOffCommand("Acq:Flag", false, nullptr, nullptr);
    TApplRadioBtnsGrid g(fw.Env, host);
    Setup(g, {"A", "B"}, 2, "Mode");
    // The grid has two buttons and the setting three items, and the fault names the setting's
    // count.
    faults.Expect("has 3");
    // Under this host name the same mismatch is accepted. The name has to be in place before Setup
    // binds the grid.
    host.Name = "grdDiffBtnCnt";
    TApplRadioBtnsGrid allowed(fw.Env, host);
    Setup(allowed, {"A", "B"}, 2, "Mode");
    faults.Expect("", 0);
    TApplRadioBtnsGrid wrong(fw.Env, host);
    // A radio grid cannot work with an on/off setting, so the bind reports at least one fault.
    Setup(wrong, {"A"}, 1, "Flag");
    EXPECT_GE(faults.Take().size(), 1u);
    TApplPassiveBtnsGrid bad(fw.Env, host);
    // Three fields instead of eleven. The fault is logged as soon as the items are set, with no
    // binding involved, and the face is then made without an icon.
    bad.SetItems({"X###ICO,1,2"});
    faults.Expect("11 fields");
    EXPECT_FALSE(bad.FaceOf(0, isUp).ItemIcon);
}

TEST_F(ButtonGridsTest, RowHeightSetsTheControlHeight) {
    TApplPassiveBtnsGrid g(fw.Env, host);
    // Five buttons in two columns need three rows, the last one half filled, so a row height of 22
    // gives 3 * 22 + 5 = 71.
    Setup(g, {"1", "2", "3", "4", "5"}, 2);
    g.SetRowsHeight(22);
    EXPECT_EQ(g.Height(), 3 * 22 + 5);
    // A height below the minimum is raised to 19, and the control height follows the corrected
    // value: 3 * 19 + 5 = 62.
    g.SetRowsHeight(2);
    EXPECT_EQ(g.RowsHeight(), 19);
    EXPECT_EQ(g.Height(), 3 * 19 + 5);
}

}  // namespace
}  // namespace zs::test
