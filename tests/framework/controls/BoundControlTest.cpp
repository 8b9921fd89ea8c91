// Binding a control by mnemonic: the group prefix of the containers around it, rebinding on a change of
// group or mnemonic, the update protocol, and the faults that go to the binding-error log.
#include <gtest/gtest.h>

#include <memory>

#include "framework/FrameworkTier.h"
#include "framework/HandlerKinds.h"
#include "framework/controls/ControlFakes.h"
#include "support/BindingFaults.h"

namespace zs::test {
namespace {

// The chain lists the nearest container first, so the prefix grows leftwards as the walk goes
// outward: "Analog" and then the menu panel "Trig" give "Trig:Analog:". Menu panels, scroll panels
// and absolute groups stop the walk. A chain that runs out without such a stop gets "N/U:" in
// front, while a FloatComp name on the control or on a panel empties the prefix altogether.
TEST(GroupMnemonicPrefix, ChainOfContainers) {
    struct Case {
        const char* what;
        std::string name;
        std::vector<TMnemonicStep> chain;
        std::string prefix;
    } cases[] = {
        {"menu panel and mnemonic panel", "ctl", {MnemPanel("Analog"), MenuPanel("Trig"), Form()}, "Trig:Analog:"},
        {"absolute group ignores every panel further out",
         "ctl",
         {MnemPanel(":Shadow:PllTest"), MnemPanel("Outer"), MenuPanel("Trig"), Form()},
         "Shadow:PllTest:"},
        {"a star takes no colon", "ctl", {MnemPanel("*"), MenuPanel("Trig"), Form()}, "Trig:*"},
        {"a plain panel between two mnemonic panels adds nothing",
         "ctl",
         {MnemPanel("Analog"), PlainPanel(), MnemPanel("Trig"), Form()},
         "N/U:Trig:Analog:"},
        {"directly on a form", "ctl", {Form()}, "N/U:"},
        {"no parent at all", "ctl", {}, "N/U:"},
        {"FloatComp in its own name", "CalcValue_FloatComp", {Form()}, ""},
        {"FloatComp in a panel's name", "ctl", {PlainPanel("pnl_FloatComp"), Form()}, ""},
        {"a menu panel ends the chain", "ctl", {MenuPanel("Ch1"), MnemPanel("Outer"), Form()}, "Ch1:"},
        {"a scroll panel ends the chain and adds nothing", "ctl", {ScrollPanel(), MenuPanel("Trig"), Form()}, ""},
        {"an empty group adds nothing", "ctl", {MnemPanel(""), MenuPanel("Trig"), Form()}, "Trig:"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetGroupMnemonicPrefix(c.name, c.chain), c.prefix) << c.what;
}

class BoundControlTest : public ::testing::Test {
protected:
    // Registers three settings in the tree and places the host inside "Trig:Analog:". Chain[0] is
    // the mnemonic panel, and the group-change test overwrites its group by that index.
    BoundControlTest() {
        source = fw.Root.AddRadioSwCommand("Trig:Analog:Source", {.ItemMnemonics = "Ch1,Ch2,Ch3"});
        edgeSource = fw.Root.AddRadioSwCommand("Trig:Edge:Source", {.ItemMnemonics = "Ch1,Ch2"});
        abs = fw.Root.AddOnOffCommand("Instr:Trig:HoldoffMd", false, nullptr, nullptr);
        host.Chain = {MnemPanel("Analog"), MenuPanel("Trig"), Form()};
    }

    // The fault watcher below takes a reference to this object's log, so the tree must stay
    // declared above it: members are built in this order and destroyed in reverse.
    TFrameworkState fw;
    TNoBindingFaults faults{fw.BindingLog};
    TRadioSwApplHandler* source = nullptr;
    TRadioSwApplHandler* edgeSource = nullptr;
    TOnOffAppleHandler* abs = nullptr;
    TFakeHost host;
};

TEST_F(BoundControlTest, BindsByFullMnemonicAndShowsTheSettingAtOnce) {
    TFakeControl c(fw.Env, host);
    c.SetMnemonics("Source");
    EXPECT_EQ(c.GetFullMnemonic(), "Trig:Analog:Source");
    EXPECT_EQ(c.MyHandler(), source);
    // Binding itself counts as the first update, which is how the control shows the current value
    // without waiting for a change.
    EXPECT_EQ(c.Updates, 1);
    EXPECT_EQ(c.Registrations, 1);
    EXPECT_EQ(source->SwitcherCount(), 1u);

    // A change by any road reaches the control.
    fw.Root.Exec("Trig:Analog:Source Ch2");
    EXPECT_EQ(c.Updates, 2);
}

TEST_F(BoundControlTest, AbsoluteMnemonicBindsAnywhere) {
    // With only a form around it a relative mnemonic would get the prefix "N/U:". The leading
    // colon skips the prefix and is itself dropped from the full mnemonic.
    host.Chain = {Form()};
    TFakeControl c(fw.Env, host);
    c.SetMnemonics(":Instr:Trig:HoldoffMd");
    EXPECT_EQ(c.GetFullMnemonic(), "Instr:Trig:HoldoffMd");
    EXPECT_EQ(c.MyHandler(), abs);
}

TEST_F(BoundControlTest, GroupChangeRebindsEveryControlBelowAndNothingWhenUnchanged) {
    TFakeControl a(fw.Env, host), b(fw.Env, host);
    a.SetMnemonics("Source");
    b.SetMnemonics("Source");
    std::string group = "Analog";
    // The callback writes the new group into the chain before it asks the controls to look again.
    // In the other order they would build their full mnemonic from the old group and stay where
    // they were.
    TGroupMnemonicHolder panel([&] {
        host.Chain[0].Group = group;
        a.ReRegisterMeIfChangeMnemonic(false);
        b.ReRegisterMeIfChangeMnemonic(false);
    });
    panel.SetGroup("Analog");  // from empty: one rebind to the handler already bound
    EXPECT_EQ(a.Updates, 1) << "rebinding to the handler already bound updates nothing";
    // One registration for each of the two controls: the repeated bind must not file either of
    // them twice.
    EXPECT_EQ(source->SwitcherCount(), 2u);

    group = "Edge";
    panel.SetGroup("Edge");
    EXPECT_EQ(a.MyHandler(), edgeSource);
    EXPECT_EQ(b.MyHandler(), edgeSource);
    // Both controls must leave the old setting as they join the new one, otherwise changes to
    // "Analog" would still reach them.
    EXPECT_EQ(source->SwitcherCount(), 0u);
    EXPECT_EQ(edgeSource->SwitcherCount(), 2u);

    // The count is read here instead of being written out, so the check covers only what the
    // repeated SetGroup does.
    const int updates = a.Updates;
    panel.SetGroup("Edge");
    EXPECT_EQ(a.Updates, updates);

    // Designing a form rebinds nothing.
    group = "Analog";
    // The group variable already says "Analog", so if the callback did run, the controls would
    // move back to the first setting and the next check would fail.
    panel.SetGroup("Analog", true);
    EXPECT_EQ(a.MyHandler(), edgeSource);

    // A group under which no such setting exists leaves the controls unbound, with a fault each.
    group = "Nowhere";
    panel.SetGroup("Nowhere");
    EXPECT_EQ(a.MyHandler(), nullptr);
    EXPECT_EQ(edgeSource->SwitcherCount(), 0u);
    // Two faults, one from each control. The text carries the full mnemonic built from the chain
    // and the owner name that the host reports.
    faults.Expect("no setting \"Trig:Nowhere:Source\" (owner \"frmTest\")", 2);
}

TEST_F(BoundControlTest, NoneHandlerIsNeverBoundAndReportsNothing) {
    TFakeControl c(fw.Env, host);
    c.SetMnemonics("Source");
    // Switching to this mnemonic has to release the setting bound just before, not merely skip the
    // next lookup.
    c.SetMnemonics(TAppl_Switcher::kNoneHandler);
    EXPECT_EQ(c.MyHandler(), nullptr);
    EXPECT_EQ(source->SwitcherCount(), 0u);
    // Looking again with the same mnemonic must not bring the earlier binding back.
    c.ReRegisterMeIfChangeMnemonic(false);
    EXPECT_EQ(c.MyHandler(), nullptr);
}

TEST_F(BoundControlTest, FaultsNameTheControlAndLeaveItUsable) {
    TFakeControl c(fw.Env, host);
    c.SetCaption("Trigger");
    // With no mnemonic there is nothing to look up, so the fault identifies the control by its
    // kind, its host name and its caption. That is why the caption is set first.
    c.SetMnemonics("");
    faults.Expect("TFakeControl \"ctl\" (caption \"Trigger\"): no mnemonic");

    // Misspelt on purpose. The failed lookup leaves the control unbound and drawing in its default
    // colour, and the correct mnemonic below still binds it.
    c.SetMnemonics("Sourse");
    faults.Expect("no setting \"Trig:Analog:Sourse\"");
    EXPECT_EQ(c.MyHandler(), nullptr);
    EXPECT_EQ(c.MainColor(), TAppleStyleControlAbstract::kDefaultMainColor);

    c.SetMnemonics("Source");
    // Passing true for a handler that is already bound logs a fault, whereas the group-change test
    // passes false and gets none. Either way the control stays bound and registered once.
    c.ReRegisterMeIfChangeMnemonic(true);
    faults.Expect("registered again");
    EXPECT_EQ(c.MyHandler(), source);
    EXPECT_EQ(source->SwitcherCount(), 1u);
}

TEST_F(BoundControlTest, WithoutResolverBindingDoesNothing) {
    // The resolver has to go before SetMnemonics, because that call does the lookup.
    fw.Env.HandlerResolver = nullptr;
    TFakeControl c(fw.Env, host);
    c.SetMnemonics("Source");
    EXPECT_EQ(c.MyHandler(), nullptr);
    EXPECT_EQ(c.Updates, 0);
}

TEST_F(BoundControlTest, DestroyingAControlUnregistersIt) {
    {
        // The inner block ends the control's life while the setting lives on. A registration left
        // behind would make the Exec after the block call into a destroyed object.
        TFakeControl c(fw.Env, host);
        c.SetMnemonics("Source");
        EXPECT_EQ(source->SwitcherCount(), 1u);
    }
    EXPECT_EQ(source->SwitcherCount(), 0u);
    fw.Root.Exec("Trig:Analog:Source Ch3");  // calls nobody
}

TEST_F(BoundControlTest, AHandlerFiledAgainTakesItsControlsAlong) {
    TFakeControl c(fw.Env, host);
    c.SetMnemonics("Source");
    // A weak pointer watches the old handler without keeping it alive; a shared one would prevent
    // the very release that is checked below.
    std::weak_ptr<TAppleHandler> old = source->shared_from_this();
    // Filing under the same mnemonic with UpdateHnd set frees the first handler, so the fixture's
    // source pointer must not be used from here on.
    auto* replacement = fw.Root.AddRadioSwCommand("Trig:Analog:Source", {.UpdateHnd = true, .ItemMnemonics = "A,B"});
    EXPECT_TRUE(old.expired()) << "the old handler is freed";
    EXPECT_EQ(c.MyHandler(), replacement);
    EXPECT_EQ(c.Registrations, 2) << "the kind checks the new handler";
    fw.Root.Exec("Trig:Analog:Source B");
    EXPECT_EQ(replacement->SwitcherCount(), 1u);
    c.SetMnemonics(TAppl_Switcher::kNoneHandler);  // unregisters from the new one
    EXPECT_EQ(replacement->SwitcherCount(), 0u);
}

// This test stays outside the fixture because the tree has to be destroyed while the control still
// exists. The unique_ptr makes that possible, and the host is declared first so that it outlives
// the control.
TEST(BoundControlLifetime, ATreeFreedFirstLeavesTheControlUnbound) {
    TFakeHost host;
    host.Chain = {MenuPanel("Trig"), Form()};
    auto fw = std::make_unique<TFrameworkState>();
    fw->Root.AddOnOffCommand("Trig:Run", false, nullptr, nullptr);
    TFakeControl c(fw->Env, host);
    c.SetMnemonics("Run");
    ASSERT_NE(c.MyHandler(), nullptr);
    fw.reset();
    EXPECT_EQ(c.MyHandler(), nullptr);
}

// The control is shown only when the setting and the program both allow it, and enabling works the
// same way. Each half switches one side off while the other is on, so neither side can override
// the other.
TEST_F(BoundControlTest, VisibleAndEnabledFollowBothTheSettingAndTheProgram) {
    TFakeControl c(fw.Env, host);
    c.SetMnemonics("Source");
    source->SetInvisible(true);
    EXPECT_FALSE(host.Visible);
    EXPECT_FALSE(host.LabelVisible);
    c.SetSwitherVisible(true);
    EXPECT_FALSE(host.Visible) << "the setting still hides it";
    source->SetInvisible(false);
    EXPECT_TRUE(host.Visible);
    c.SetSwitherVisible(false);
    EXPECT_FALSE(host.Visible);
    // Puts the program's side back to visible, which the label checks at the end rely on.
    c.SetSwitherVisible(true);

    source->SetDisabled(true);
    EXPECT_FALSE(host.Enabled);
    c.SetSwitherEnabled(true);
    EXPECT_FALSE(host.Enabled);
    source->SetDisabled(false);
    EXPECT_TRUE(host.Enabled);
    c.SetSwitherEnabled(false);
    EXPECT_FALSE(host.Enabled);

    // Hides the label alone: the control stays visible, and the vertical label spacing changes
    // from 1 to -7 until the label returns.
    c.SetLabelInvisible(true);
    EXPECT_TRUE(host.Visible);
    EXPECT_FALSE(host.LabelVisible);
    EXPECT_EQ(c.LabelSpacingY(), -7);
    c.SetLabelInvisible(false);
    EXPECT_TRUE(host.LabelVisible);
    EXPECT_EQ(c.LabelSpacingY(), 1);
}

TEST_F(BoundControlTest, OnUpdateMeFiresAfterEveryUpdate) {
    TFakeControl c(fw.Env, host);
    int told = 0;
    // Set before binding so that it also catches the update made by the bind. That one and the
    // Exec below make the two calls expected.
    c.SetOnUpdateMe([&](TAppl_Switcher& s) {
        EXPECT_EQ(&s, &c);
        ++told;
    });
    c.SetMnemonics("Source");
    fw.Root.Exec("Trig:Analog:Source Ch2");
    EXPECT_EQ(told, 2);
}

TEST(ErrorToLog, KeepsTheNewestAndCountsEvery) {
    TErrorToLog log;
    // Adds five more than the log keeps, numbered from 0. Faults 0 to 4 drop off the front, so the
    // oldest one left is "fault 5", while the total still counts those that were dropped.
    for (size_t i = 0; i < TErrorToLog::kKeptEntries + 5; ++i) log.Add("fault " + std::to_string(i));
    EXPECT_EQ(log.TotalCount(), TErrorToLog::kKeptEntries + 5);
    ASSERT_EQ(log.Entries().size(), TErrorToLog::kKeptEntries);
    EXPECT_EQ(log.Entries().front(), "fault 5");
    EXPECT_EQ(log.Entries().back(), "fault " + std::to_string(TErrorToLog::kKeptEntries + 4));
}

}  // namespace
}  // namespace zs::test
