// The change discipline shared by every handler: callbacks, undo recording, repaints, origins, colours.
#include "support/SettingsFixture.h"

#include "common/Assert.h"

namespace zs::test {
namespace {

class AppleHandlerTest : public SettingsFixture {
protected:
    AppleHandlerTest() {
        h = root().AddOnOffCommand("Test:Flag", false, log.before(), log.after());
        h->RegisterSwitcher([this](void*) { ++repaints; }, &tag);
        // Registering a switcher paints it once, so the count has to start again from zero here.
        repaints = 0;
    }
    CallLog log;
    TOnOffAppleHandler* h;
    int repaints = 0;
    int tag = 0;
};

TEST_F(AppleHandlerTest, UnchangedValueFromControlDoesNothing) {
    const int age = undo().Age();
    h->SwitchValueFromSwitcher(false);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(undo().Age(), age);
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(AppleHandlerTest, ReapplyRunsAfterChangeAndUndoButNotBeforeOrRepaint) {
    // With this flag up, a control that sends the present value still reaches the after-change
    // callback and leaves an undo entry. The before-change callback and the repaint stay out.
    env().ReapplyAllSettings = true;
    h->SwitchValueFromSwitcher(false);
    env().ReapplyAllSettings = false;
    EXPECT_EQ(log.calls, (std::vector<std::string>{"after"}));
    EXPECT_EQ(repaints, 0);
    EXPECT_FALSE(undo().UndoEmpty());
}

TEST_F(AppleHandlerTest, ChangeRunsCallbacksInOrderWithOrigin) {
    bool seenNewValue = false;
    // Replaces the logging callback, which is why the log further down holds "before" alone. The
    // origin has to be read in here, because it is reset once the change has ended.
    h->SetAfterChange([&](TAppleHandler* x) {
        seenNewValue = static_cast<TOnOffAppleHandler*>(x)->GetValueForProgram();
        EXPECT_EQ(x->GetWhoChangedVariable(), wcvFromSwitcherA);
    });
    h->SwitchValueFromSwitcher(true);
    EXPECT_TRUE(seenNewValue) << "the value is stored before the after-change callback";
    EXPECT_EQ(log.calls, (std::vector<std::string>{"before"}));
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(h->GetWhoChangedVariableWithoutAssert(), wcvUnknownA) << "origin restored afterwards";
}

TEST_F(AppleHandlerTest, ProgramChangesInOneStepRecordOnlyTheOldestValue) {
    h->ChangeValueFromProgram(true);
    h->ChangeValueFromProgram(false);
    h->ChangeValueFromProgram(true);
    // Program changes join the current step: one entry holding the value before the step.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(h->GetValueForProgram());
}

TEST_F(AppleHandlerTest, EachControlChangeOpensItsOwnStep) {
    h->SwitchValueFromSwitcher(true);
    h->SwitchValueFromSwitcher(false);
    // The first undo takes back the second switch, so the flag is true again; the next one takes
    // back the first. The first argument picks the direction, with false for undo.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_TRUE(h->GetValueForProgram());
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(h->GetValueForProgram());
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(AppleHandlerTest, CallbackChangesJoinTheControlsStep) {
    auto* other = root().AddOnOffCommand("Test:Other", false, nullptr, nullptr);
    h->SetAfterChange([&](TAppleHandler*) {
        // The origin belongs to the handler being changed, so the other one still has none here.
        // Its change is recorded in the step the control opened, and one undo takes back both.
        EXPECT_EQ(other->GetWhoChangedVariableWithoutAssert(), wcvUnknownA);
        other->ChangeValueFromProgram(true);
    });
    h->SwitchValueFromSwitcher(true);
    ASSERT_TRUE(other->GetValueForProgram());
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(h->GetValueForProgram());
    EXPECT_FALSE(other->GetValueForProgram()) << "undone together with the control action";
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(AppleHandlerTest, UndoDisabledHandlerNeverTouchesUndo) {
    int hookCalls = 0;
    // Both hooks on the way to undo become counters, so that neither an opened step nor a recorded
    // entry can go unnoticed.
    env().StartUndoStepProc = [&] { ++hookCalls; };
    env().AddUndoCommandProc = [&](const std::string&, TAppleHandler*) { ++hookCalls; };
    h->SetUndoDisabled(true);
    h->SwitchValueFromSwitcher(true);
    h->ChangeValueFromProgram(false);
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(AppleHandlerTest, RecordingWithoutOriginIsAnAssertion) {
    try {
        // No change is running, so the handler has no origin, and an entry without one is refused.
        h->RecordUndoEntry("ON");
        FAIL() << "expected an assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()), "WhoChangedVariable = wcvUnknownA");
    }
}

TEST_F(AppleHandlerTest, RegisterSwitcherPaintsOnceAndRefusesDuplicates) {
    int paints = 0;
    int other = 0;
    h->RegisterSwitcher([&](void*) { ++paints; }, &other);
    EXPECT_EQ(paints, 1);
    // The tag's address identifies a switcher, not the number stored there.
    EXPECT_THROW(h->RegisterSwitcher([&](void*) {}, &other), EAssertionFailed);
    // An empty tag may be registered any number of times.
    h->RegisterSwitcher([&](void*) {}, nullptr);
    h->RegisterSwitcher([&](void*) {}, nullptr);
    h->UnRegisterSwitcher(&other);
    try {
        // The list still holds the fixture's switcher and the two without a tag, so this removal
        // reports a missing switcher and not an empty list.
        h->UnRegisterSwitcher(&other);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()), "ERROR!  This Switcher not Found in Handler");
    }
}

TEST_F(AppleHandlerTest, UnregisterFromEmptyList) {
    auto* x = root().AddOnOffCommand("Test:X", false, nullptr, nullptr);
    try {
        x->UnRegisterSwitcher(&tag);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()), "ERROR!  Switchers List Empty");
    }
}

TEST_F(AppleHandlerTest, ColorBits) {
    EXPECT_EQ(h->MainColor(), 0xFFFFFFu);
    EXPECT_EQ(h->BGColor(), 0u);
    // Without a resolver: a background bit gives 0x8000; only the background changes.
    h->SetColorBits(1ULL << 60);
    EXPECT_EQ(h->MainColor(), 0xFFFFFFu);
    EXPECT_EQ(h->BGColor(), 0x8000u);
    EXPECT_EQ(repaints, 1);
    env().SourceColorResolver = [](uint64_t bits) -> uint32_t { return bits == 2 ? 0x0000FF : 0x123456; };
    // These bits lack the background bit, so the background returns to 0 while the resolver
    // supplies the main colour, which makes the second repaint. Sending the same bits again
    // changes neither colour.
    h->SetColorBits(2);
    EXPECT_EQ(h->MainColor(), 0x0000FFu);
    EXPECT_EQ(h->BGColor(), 0u);
    h->SetColorBits(2);
    EXPECT_EQ(repaints, 2) << "no repaint when the colours stay";
}

TEST_F(AppleHandlerTest, SetDisabledWithCurrentStateDoesNothing) {
    int disableCalls = 0;
    h->SetAfterDisableChange([&](bool) { ++disableCalls; });
    h->SetDisabled(false);
    EXPECT_EQ(disableCalls, 0);
    EXPECT_EQ(repaints, 0);
    // From here on a change of the disabled state runs the change callbacks too, although the
    // value stays the same.
    h->SetCallChangeWhenChangeDisablity(true);
    h->SetDisabled(true);
    EXPECT_EQ(disableCalls, 1);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"before", "after"}));
    h->SetFullHide(false);
    EXPECT_FALSE(h->Disabled());
    EXPECT_FALSE(h->Invisible());
}

TEST_F(AppleHandlerTest, OriginRestoredWhenCallbackThrows) {
    h->SetAfterChange([](TAppleHandler*) { throw std::runtime_error("boom"); });
    std::string r;
    // The exception passes through ExecCommand to the caller, and the origin must still be put
    // back on the way out, or the handler would keep claiming that a change is running.
    EXPECT_THROW(h->ExecCommand("ON", false, r, false), std::runtime_error);
    EXPECT_EQ(h->GetWhoChangedVariableWithoutAssert(), wcvUnknownA);
}

}  // namespace
}  // namespace zs::test
