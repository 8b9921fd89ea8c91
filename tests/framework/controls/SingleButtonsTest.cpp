// Single buttons over real settings and a fake widget host: what a press and a release do per kind, the
// stages they leave, and the faults of a wrong or missing setting.
#include <gtest/gtest.h>

#include "common/Assert.h"
#include "framework/FrameworkTier.h"
#include "framework/HandlerKinds.h"
#include "framework/controls/ControlFakes.h"
#include "framework/controls/SingleButtons.h"
#include "support/BindingFaults.h"

namespace zs::test {
namespace {

// Runs the button kinds against settings in a real TFrameworkState, with a fake host in place of
// the widget. The host's Chain gives the parents of a button, so the mnemonic Invert binds to
// Ch1:Invert. PressButton and ReleaseButton then drive the button, which passes the change or
// command to its setting, and the setting updates the stage in return. Binding problems go to the
// log in fw, where faults.Expect looks for them after the step that causes them. Tests of
// top-level commands replace the chain before they make the button.
class SingleButtonsTest : public ::testing::Test {
protected:
    SingleButtonsTest() { host.Chain = {MenuPanel("Ch1"), Form()}; }
    void Click(TCustomApplButton& b) {
        b.PressButton(0, 10, 10);
        b.ReleaseButton(0);
    }

    TFrameworkState fw;
    // Refers to the log inside fw, so fw must be declared first; members are built in this order
    // and destroyed in reverse.
    TNoBindingFaults faults{fw.BindingLog};
    TFakeHost host;
    std::string exec(const std::string& s) { return fw.Root.Exec(s, false); }
};

TEST_F(SingleButtonsTest, OnOffChangesOnThePressAndRestsOnTheRelease) {
    auto* h = fw.Root.AddOnOffCommand("Ch1:Invert", false, nullptr, nullptr);
    TApplOnOffButton b(fw.Env, host);
    b.SetClientSize(103, 24);
    b.SetMnemonics("Invert");
    EXPECT_EQ(b.Stage(), isUp);
    b.PressButton(0, 10, 10);
    // The setting changes on the press. The release merely moves the picture from the pressed
    // stage to the resting one.
    EXPECT_TRUE(h->GetValueForProgram());
    EXPECT_EQ(b.Stage(), isDownAfterUp);
    b.ReleaseButton(0);
    EXPECT_EQ(b.Stage(), isExclusive);
    // A remote change shows at once; disabling gives the disabled-selected stage.
    exec("Ch1:Invert OFF");
    EXPECT_FALSE(b.isON());
    EXPECT_EQ(b.Stage(), isUp);
    exec("Ch1:Invert ON");
    h->SetDisabled(true);
    // Disabling keeps the value: the button is still on, shown by the disabled-selected stage, and
    // returns to isExclusive when enabled.
    EXPECT_EQ(b.GetStage(), isDisabledExclusive);
    EXPECT_EQ(b.Stage(), isDisabledExclusive);
    h->SetDisabled(false);
    EXPECT_EQ(b.Stage(), isExclusive);
}

TEST_F(SingleButtonsTest, HeldSpaceTogglesOnceAndTheReleaseOnlyRests) {
    auto* h = fw.Root.AddOnOffCommand("Ch1:Invert", false, nullptr, nullptr);
    TApplOnOffButton b(fw.Env, host);
    b.SetMnemonics("Invert");
    int updates = 0;
    b.SetOnUpdateMe([&](TAppl_Switcher&) { ++updates; });
    for (int i = 0; i < 5; ++i) b.SpaceDown();  // the key's auto-repeat
    EXPECT_TRUE(h->GetValueForProgram());
    // The count is what proves a single toggle: five toggles would also end at ON, but with more
    // updates.
    EXPECT_EQ(updates, 2);  // the press, and the setting's update of the control
    b.SpaceUp();
    EXPECT_TRUE(h->GetValueForProgram());
    EXPECT_EQ(b.Stage(), isExclusive);
    b.SpaceUp();  // a second key-up releases nothing
    EXPECT_EQ(b.Stage(), isExclusive);
}

TEST_F(SingleButtonsTest, HitTestLeavesAThreePixelFrame) {
    TApplOnOffButton b(fw.Env, host);
    b.SetClientSize(103, 24);
    // The frame leaves x = 3..99 and y = 3..20 of 103 x 24, so the first points outside are 2 and
    // 100 across, 2 and 21 down.
    const std::pair<int, int> in[] = {{3, 3}, {99, 20}, {50, 12}};
    const std::pair<int, int> out[] = {{2, 10}, {100, 10}, {50, 2}, {50, 21}};
    for (auto [x, y] : in) EXPECT_EQ(b.ButtonIndexAt(x, y), 0) << x << "," << y;
    for (auto [x, y] : out) EXPECT_EQ(b.ButtonIndexAt(x, y), -1) << x << "," << y;
}

TEST_F(SingleButtonsTest, ASourceThatIsOnStaysOnUnlessAllowUp) {
    // The source starts on. Clicking it again must not switch it off, as the button goes up just
    // when AllowUp is set.
    auto* h = fw.Root.AddSourceButtonCommand("Ch1:Display", true, nullptr, nullptr, 1);
    TApplSourceOnOffBtn b(fw.Env, host);
    b.SetMnemonics("Display");
    EXPECT_EQ(b.Stage(), isExclusive);
    Click(b);
    EXPECT_TRUE(h->GetValueForProgram());
    EXPECT_EQ(b.Stage(), isExclusive);
    b.SetAllowUp(true);
    Click(b);
    EXPECT_FALSE(h->GetValueForProgram());
    EXPECT_EQ(b.Stage(), isUp);
    // The colour box shows the setting's colours.
    EXPECT_EQ(b.SourceColor(), static_cast<int64_t>(h->MainColor()));
    EXPECT_EQ(b.ScreenColor(), static_cast<int64_t>(h->BGColor()));
}

TEST_F(SingleButtonsTest, PassiveOnOffTakesValuesFromTheProgramOnly) {
    TApplOnOffButton bound(fw.Env, host);
    // This button has no setting yet, but it is not marked passive either, and that mark is what
    // makes SetisON count.
    bound.SetisON(true);  // a bound button ignores it
    EXPECT_FALSE(bound.isON());
    TApplOnOffButton b(fw.Env, host);
    b.SetPassiveHandler(true);
    int updates = 0;
    b.SetOnUpdateMe([&](TAppl_Switcher&) { ++updates; });
    b.SetisON(true);
    b.SetisON(true);
    // The second call sets the value it already has and reports no update.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(b.Stage(), isExclusive);
    Click(b);  // passive: no setting, no fault
    EXPECT_FALSE(b.isON());
}

TEST_F(SingleButtonsTest, MainCommandMenuItemsAndTheButtonReachTheCommand) {
    std::vector<int> items;
    // Records which menu item each run of the command saw.
    auto* h = fw.Root.AddMainMenuCommand("*ClrDispl", "All,Ch1", 0, [&](TAppleHandler* a) {
        items.push_back(static_cast<TMainCommandAppleHandler*>(a)->LastMenuItem());
    });
    host.Chain = {Form()};
    TAppleMainCommandBtn b(fw.Env, host);
    // The separator takes an entry but no item number: the two items stand for All and Ch1, while
    // the entries are 0, 1 and 2.
    b.SetMenuItems({"Clear all", "~Delimiter", "Clear Ch1"});
    b.SetMnemonics(":*ClrDispl");
    ASSERT_TRUE(b.Menu().Built());
    EXPECT_EQ(b.Menu().ItemCount(), 2);
    EXPECT_TRUE(b.RadioMenu());
    EXPECT_EQ(b.GetMenuItemSelect(), 0);
    // Item1 is the second item, Clear Ch1, whose entry is 2 because the separator is entry 1. Its
    // check mark has to move there from entry 0.
    b.MenuItemClick("Item1");
    EXPECT_EQ(h->RadioMenuChoicedItem(), 1);
    EXPECT_EQ(b.GetMenuItemSelect(), 1);
    EXPECT_TRUE(b.Menu().Entries()[2].Checked);
    EXPECT_FALSE(b.Menu().Entries()[0].Checked);
    Click(b);
    // The button itself runs the command with -1, no item, and not with the item chosen last.
    EXPECT_EQ(items, (std::vector<int>{1, -1}));
    EXPECT_EQ(b.Stage(), isUp);
    // A remote choice moves the check mark.
    exec("*ClrDispl All");
    EXPECT_EQ(b.GetMenuItemSelect(), 0);
}

TEST_F(SingleButtonsTest, MainCommandMenuOfTheWrongLengthIsAProgrammingError) {
    fw.Root.AddMainMenuCommand("*ClrDispl", "All,Ch1,Ch2", 0, [](TAppleHandler*) {});
    host.Chain = {Form()};
    TAppleMainCommandBtn b(fw.Env, host);
    // The separator is not counted, so two items meet the three mnemonics of the command. The
    // counts are compared when the button is bound, so SetMnemonics throws and not SetMenuItems.
    b.SetMenuItems({"All", "~Delimiter", "Ch1"});
    try {
        b.SetMnemonics(":*ClrDispl");
        FAIL() << "a menu of two items was built for a command of three";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Incorrent Number of Menu Items");
    }
}

TEST_F(SingleButtonsTest, MoreThanElevenMenuLinesAreRefusedAndTheMenuStays) {
    fw.Root.AddMainMenuCommand("*Pick", "A,B", -1, [](TAppleHandler*) {});
    host.Chain = {Form()};
    TAppleMainCommandBtn b(fw.Env, host);
    b.SetMenuItems({"A", "B"});
    b.SetMnemonics(":*Pick");
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back("L" + std::to_string(i));
    // Eleven lines are the limit. The length is checked before anything is stored, so the refused
    // list leaves both the texts and the built menu as they were.
    EXPECT_THROW(b.SetMenuItems(twelve), EMenuTooLong);
    EXPECT_EQ(b.MenuItems(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(b.Menu().ItemCount(), 2);
}

TEST_F(SingleButtonsTest, SideMenuCommandRunsOnTheRelease) {
    int runs = 0;
    fw.Root.AddSideMenuCommand("Ch1:AutoScale", [&](TAppleHandler*) { ++runs; });
    TAppleSideMenuCommandBtn b(fw.Env, host);
    b.SetMnemonics("AutoScale");
    b.PressButton(0, 5, 5);
    // Nothing may run yet: a command that ran on the press as well would count 2 after the
    // release.
    EXPECT_EQ(runs, 0);
    b.ReleaseButton(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(b.Stage(), isUp);
}

TEST_F(SingleButtonsTest, WrongOrMissingSettingsAreBindingFaults) {
    fw.Root.AddRadioSwCommand("Ch1:Coupling", {.ItemMnemonics = "AC,DC"});
    TApplOnOffButton onOff(fw.Env, host);
    // The name is found, but it belongs to a radio setting, so the fault is about the kind and not
    // about a missing name.
    onOff.SetMnemonics("Coupling");
    faults.Expect("not an on/off setting");
    TAppleSideMenuCommandBtn side(fw.Env, host);
    // No such setting exists; the fault gives the full name, with the panel's Ch1 in front.
    side.SetMnemonics("Nothing");
    faults.Expect("Ch1:Nothing");
    // The click is a fault of its own, apart from the one logged at binding.
    Click(side);
    faults.Expect("bound to no side-menu command");
    Click(onOff);  // stays usable: toggles, the setting refuses it as not its kind
    faults.Expect("on/off setting");
}

TEST_F(SingleButtonsTest, PassiveButtonsCloseTheirFormAndAnswerTheirDialogKeys) {
    TApplePassiveBtn ok(fw.Env, host), cancel(fw.Env, host);
    EXPECT_EQ(ok.MyHandler(), nullptr);
    std::vector<int> results;
    int updates = 0, clicks = 0;
    // The form is reduced to a list of the results it receives, in order; ok sends 1 and cancel
    // sends 2.
    for (TApplePassiveBtn* b : {&ok, &cancel}) b->SetFormModalResult = [&](int r) { results.push_back(r); };
    ok.SetModalResult(1);
    ok.SetDefault(true);
    ok.SetOnUpdateMe([&](TAppl_Switcher&) { ++updates; });
    ok.OnClick = [&] { ++clicks; };
    cancel.SetModalResult(2);
    cancel.SetCancel(true);
    Click(ok);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(results, std::vector<int>{1});
    struct Case {
        bool enter, escape, modifiers, canFocus, okTakes, cancelTakes;
    };
    // Enter belongs to the default button and Escape to the cancel button. A modifier key, or a
    // button that cannot take the focus, makes both refuse the key.
    const Case cases[] = {{true, false, false, true, true, false},
                          {false, true, false, true, false, true},
                          {true, false, true, true, false, false},
                          {false, true, true, true, false, false},
                          {true, false, false, false, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ok.DialogKey(c.enter, c.escape, c.modifiers, c.canFocus), c.okTakes);
        EXPECT_EQ(cancel.DialogKey(c.enter, c.escape, c.modifiers, c.canFocus), c.cancelTakes);
    }
    // The first 1 is from the click, then come Enter's 1 and Escape's 2; the refused keys add
    // nothing. A dialog key closes the form without running OnClick, so clicks stays at 1.
    EXPECT_EQ(results, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(clicks, 1);
    // With no setting behind it, a passive button keeps the stage it is given.
    ok.SetStage(isExclusive);
    EXPECT_EQ(ok.Stage(), isExclusive);
}

}  // namespace
}  // namespace zs::test
