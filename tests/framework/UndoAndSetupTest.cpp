// Undo and redo of settings, and the two-pass replay of setup lines.
#include "support/SettingsFixture.h"

#include "common/Assert.h"

namespace zs::test {
namespace {

// Drives settings through a fixture and checks what the undo ring and the setup replay leave in
// them. A change through SwitchValueFromSwitcher or a remote command opens an undo step, while
// ChangeValueFromProgram joins the step already there. Between OpenGroup and CloseGroup, changes
// made outside a client's command gather apart from the ring; CloseGroup(true) takes them back and
// CloseGroup(false) turns them into a single step. The setup tests feed text lines to
// ExecuteSetupsStringList and look at the values, the hooks and the restore flag afterwards.
class UndoTest : public SettingsFixture {
protected:
    UndoTest() {
        a = root().AddRadioSwCommand("A", {.ItemMnemonics = "X0,X1,X2,X3"});
        b = root().AddOnOffCommand("B", false, nullptr, nullptr);
        // The two callbacks mirror the buffer's state into flags, so the tests also check that the
        // notifications arrive, not just that the values are right.
        undo().OnUndoEmptyChanged = [this](bool e) { undoEmpty = e; };
        undo().OnRedoEmptyChanged = [this](bool e) { redoEmpty = e; };
    }
    TRadioSwApplHandler* a;
    TOnOffAppleHandler* b;
    // Both start true because a fresh buffer has nothing to undo or redo. They are initialised
    // before the constructor body hooks up the callbacks that overwrite them.
    bool undoEmpty = true, redoEmpty = true;
};

TEST_F(UndoTest, UndoAndRedoTwoActions) {
    a->SwitchValueFromSwitcher(2);
    b->SwitchValueFromSwitcher(true);
    EXPECT_FALSE(undoEmpty);
    // The first argument picks the direction: false undoes, true redoes. The newest step goes
    // first, so this call takes back B and the next one A.
    undo().ReplayUndoOrRedo(false, false);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_FALSE(b->GetValueForProgram());
    EXPECT_TRUE(undoEmpty);
    EXPECT_FALSE(redoEmpty);
    undo().ReplayUndoOrRedo(true, false);
    undo().ReplayUndoOrRedo(true, false);
    EXPECT_EQ(a->GetValueForProgram(), 2);
    EXPECT_TRUE(b->GetValueForProgram());
    EXPECT_TRUE(redoEmpty);
}

// A goes 0, 1, 2 and one undo brings it back to 1. Changing B then drops the redo to 2, leaving
// two steps to undo: B, then A from 1 to 0.
TEST_F(UndoTest, ActionAfterUndoDiscardsRedo) {
    a->SwitchValueFromSwitcher(1);
    a->SwitchValueFromSwitcher(2);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(redoEmpty);
    b->SwitchValueFromSwitcher(true);
    EXPECT_TRUE(redoEmpty);
    undo().ReplayUndoOrRedo(true, false);  // nothing to redo: no effect
    EXPECT_EQ(a->GetValueForProgram(), 1);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(b->GetValueForProgram());
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 0);
}

TEST_F(UndoTest, RingKeepsNinetyNineSteps) {
    // B starts false and i = 0 sends true, so each of the 150 calls really flips the value and has
    // something to record. The oldest steps fall out of the ring and 99 are left.
    for (int i = 0; i < 150; ++i) b->SwitchValueFromSwitcher(i % 2 == 0);
    int undone = 0;
    // The loop ends only if each replay uses up a step, so a replay that failed to move back would
    // hang here.
    while (!undo().UndoEmpty()) {
        undo().ReplayUndoOrRedo(false, false);
        ++undone;
    }
    EXPECT_EQ(undone, 99);
}

TEST_F(UndoTest, DisabledBufferRecordsNothing) {
    undo().SetEnabled(false);
    a->SwitchValueFromSwitcher(3);
    // With nothing recorded, the undo has no step to replay and A stays at 3.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 3);
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(UndoTest, EmptyStepDoesNotCorruptUndoOrRedo) {
    a->SwitchValueFromSwitcher(1);
    undo().StartPutting();  // an action that opened a step and changed nothing
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_FALSE(redoEmpty) << "the undone step must stay redoable";
    // Opening a step must not discard the redo by itself; only a recorded change may. The redo
    // below therefore still brings A from 0 to 1.
    undo().StartPutting();
    undo().ReplayUndoOrRedo(true, false);
    EXPECT_EQ(a->GetValueForProgram(), 1);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 0);
    undo().ReplayUndoOrRedo(true, false);
    EXPECT_EQ(a->GetValueForProgram(), 1);
}

TEST_F(UndoTest, EntriesSurviveReRegistrationOfTheSetting) {
    a->SwitchValueFromSwitcher(2);
    int paints = 0;
    int control = 0;
    // The address of a local stands in for the control's identity, and the callback counts
    // repaints. From the next registration on, the pointer a must not be used; the test goes on
    // with a2 alone.
    a->RegisterSwitcher([&](void*) { ++paints; }, &control);
    // The selector is registered again (new items): the old handler is freed.
    auto* a2 = root().AddRadioSwCommand("A", {.InitVal = 2, .UpdateHnd = true, .ItemMnemonics = "Y0,Y1,Y2,Y3"});
    EXPECT_EQ(root().GetHandlerOfCommand("A"), a2);
    EXPECT_EQ(a2->SwitcherCount(), 1u) << "bound controls move to the new handler";
    // Taken after the re-registration, so repaints caused by moving the control do not count
    // towards the later comparison.
    const int before = paints;
    undo().ReplayUndoOrRedo(false, false);  // replays "X0" on the new handler: not an item, ignored safely
    // The ignored replay left a2 at its initial 2, so this records a step from 2 to 3, and the
    // last undo has to return to 2.
    a2->SwitchValueFromSwitcher(3);
    EXPECT_GT(paints, before);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a2->GetValueForProgram(), 2);
}

TEST_F(UndoTest, MainCommandsAreNeverUndone) {
    int runs = 0;
    root().AddMainMenuCommand("*Do", "", -1, [&](TAppleHandler*) {
        ++runs;
        b->ChangeValueFromProgram(true);
    });
    a->SwitchValueFromSwitcher(1);
    exec("*Do");
    // The program change made by the main command joins the previous step.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(b->GetValueForProgram());
    EXPECT_EQ(a->GetValueForProgram(), 0);
    // Undo restores the values the command changed without running the command again, so the count
    // stays at 1.
    EXPECT_EQ(runs, 1);
}

// One string carries two commands split by ";:". Undoing once takes back B alone, which shows that
// the steps are opened per command and not per string.
TEST_F(UndoTest, RemoteCommandsEachOpenAStep) {
    exec("A X1;:B ON");
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 1);
    EXPECT_FALSE(b->GetValueForProgram());
}

TEST_F(UndoTest, AReplayThatRecordsAStateStaysOneStep) {
    // An object that, like the waveform database, records its state once more while it applies a value.
    std::string objText = "none";
    TApplComplexObjHandler* obj = nullptr;
    // The lambda captures obj by reference because the pointer is assigned only when the
    // registration returns. Its write branch needs obj set, so it may run only after that.
    obj = root().AddComplexObjectHandler("NOGPIB:Obj", [&](std::string& text, bool UndoSetup, bool write) {
        if (!write) {
            text = objText;
            return;
        }
        obj->UpdateUndo(UndoSetup);
        obj->UpdateUndo(false);
        // The text is stored last, so a read made while the undo entry is being recorded still
        // yields the old state.
        objText = text;
    });
    a->SwitchValueFromSwitcher(1);
    env().StartUndoStepProc();  // the recall's own step
    // These lines share the step opened just above. The ring then holds two steps: A from 0 to 1,
    // and the replay with A from 1 to 2 and B switched on.
    root().ExecuteSetupsStringList({"NOGPIB:Obj none", "A X2", "B ON"});
    ASSERT_EQ(a->GetValueForProgram(), 2);

    undo().ReplayUndoOrRedo(false, false);  // the whole replay at once
    EXPECT_EQ(a->GetValueForProgram(), 1);
    EXPECT_FALSE(b->GetValueForProgram());
    undo().ReplayUndoOrRedo(true, false);
    EXPECT_EQ(a->GetValueForProgram(), 2);
    EXPECT_TRUE(b->GetValueForProgram());
    undo().ReplayUndoOrRedo(false, false);
    undo().ReplayUndoOrRedo(false, false);  // and the step before it is still there
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_FALSE(b->GetValueForProgram());
    EXPECT_TRUE(undoEmpty);
}

// ---------------------------------------------------------------------------------------------------
// A window with a loop of its own (the keypad, a dialog) gathers its changes in a group; a client's
// command served meanwhile is not the window's.
class UndoGroupTest : public UndoTest {
protected:
    UndoGroupTest() {
        c = root().AddRadioSwCommand("C", {.ItemMnemonics = "Y0,Y1,Y2,Y3"});
        // Gives a client a way to call undo from inside a command, which is how a test can undo on
        // the client's behalf while a group is open.
        root().AddMainMenuCommand("*Back", "", -1, [this](TAppleHandler*) { undo().ReplayUndoOrRedo(false, false); });
    }
    TRadioSwApplHandler* c;
};

TEST_F(UndoGroupTest, TakeBackLeavesAClientsChangeAndItsOwnStep) {
    undo().OpenGroup();
    a->SwitchValueFromSwitcher(1);
    exec("B ON");
    a->SwitchValueFromSwitcher(2);
    c->SwitchValueFromSwitcher(3);
    // A was changed twice in the group, 0 to 1 and 1 to 2, and returns to 0, its value before the
    // first of them. The cancelled changes do not become redoable either.
    undo().CloseGroup(true);
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_EQ(c->GetValueForProgram(), 0);
    EXPECT_TRUE(b->GetValueForProgram()) << "Cancel takes back the window's changes only";
    EXPECT_TRUE(redoEmpty);
    // The client's change is a step of its own, and the only one.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(b->GetValueForProgram());
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_TRUE(undoEmpty);
}

// In the first half the window sets A to 1 and the client then sets 3, so cancelling must not
// write the old 0 over it. In the second half C goes 1, 2 (client), 3, and cancelling returns to
// 2, not to 0.
TEST_F(UndoGroupTest, ASettingAClientSetKeepsTheClientsValue) {
    undo().OpenGroup();
    a->SwitchValueFromSwitcher(1);
    exec("A X3");
    undo().CloseGroup(true);
    EXPECT_EQ(a->GetValueForProgram(), 3);

    // Changed by the window again after the client: taken back to the client's value.
    undo().OpenGroup();
    c->SwitchValueFromSwitcher(1);
    exec("C Y2");
    c->SwitchValueFromSwitcher(3);
    undo().CloseGroup(true);
    EXPECT_EQ(c->GetValueForProgram(), 2);
}

// The kept group lands in the ring when it closes, hence after B's step, although A was first
// changed before B. The first undo resets A and C and leaves B on; the second resets B.
TEST_F(UndoGroupTest, KeepMakesOneStepAfterTheClientsStep) {
    undo().OpenGroup();
    a->SwitchValueFromSwitcher(1);
    c->SwitchValueFromSwitcher(1);
    exec("B ON");
    a->SwitchValueFromSwitcher(2);
    undo().CloseGroup(false);
    // Program code after the window closed joins its step without giving a second value for "A".
    a->ChangeValueFromProgram(3);

    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_EQ(c->GetValueForProgram(), 0);
    EXPECT_TRUE(b->GetValueForProgram());
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_FALSE(b->GetValueForProgram());
    EXPECT_TRUE(undoEmpty);
    undo().ReplayUndoOrRedo(true, false);
    undo().ReplayUndoOrRedo(true, false);
    // Redo gives 3 and not 2: the later program change replaced the new value stored for A in that
    // step, while its old value stayed 0.
    EXPECT_EQ(a->GetValueForProgram(), 3);
    EXPECT_EQ(c->GetValueForProgram(), 1);
    EXPECT_TRUE(b->GetValueForProgram());
}

TEST_F(UndoGroupTest, AClientsUndoStepsThroughTheRingNotTheGroup) {
    a->SwitchValueFromSwitcher(1);
    undo().OpenGroup();
    b->SwitchValueFromSwitcher(true);
    // The ring holds only A's step from 0 to 1 at this point, since B's change sits in the open
    // group. The client's undo therefore resets A and leaves B on.
    exec("*Back");
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_TRUE(b->GetValueForProgram());
    undo().CloseGroup(true);
    EXPECT_FALSE(b->GetValueForProgram());
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_FALSE(redoEmpty) << "the client's undo is still redoable";
    undo().ReplayUndoOrRedo(true, false);
    EXPECT_EQ(a->GetValueForProgram(), 1);
}

TEST_F(UndoGroupTest, NestedGroups) {
    undo().OpenGroup();
    a->SwitchValueFromSwitcher(1);
    undo().OpenGroup();  // a keypad over a dialog, cancelled
    a->SwitchValueFromSwitcher(2);
    c->SwitchValueFromSwitcher(2);
    // Cancelling the inner group goes back to the state at its own opening: A to 1, set by the
    // outer group, and C to 0.
    undo().CloseGroup(true);
    EXPECT_EQ(a->GetValueForProgram(), 1);
    EXPECT_EQ(c->GetValueForProgram(), 0);
    undo().OpenGroup();  // and one taken
    c->SwitchValueFromSwitcher(3);
    a->SwitchValueFromSwitcher(3);
    undo().CloseGroup(false);
    EXPECT_TRUE(undoEmpty) << "the inner group joins the outer one";
    // Only closing the outermost group puts a step into the ring. It spans both levels, so one
    // undo takes A from 3 and C from 3 back to 0.
    undo().CloseGroup(false);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_EQ(c->GetValueForProgram(), 0);
    EXPECT_TRUE(undoEmpty);
}

// The command's own change to A comes after OpenGroup and so belongs to the group, even though a
// client started it. "B ON" is a separate client command and survives the cancel.
TEST_F(UndoGroupTest, AGroupOpenedByAClientsCommandHoldsThatCommandsChanges) {
    // Like "*Autoscale": a client's command opens a window that goes on after the command.
    root().AddMainMenuCommand("*Explore", "", -1, [this](TAppleHandler*) {
        undo().OpenGroup();
        a->ChangeValueFromProgram(2);
    });
    exec("*Explore");
    exec("B ON");
    c->ChangeValueFromProgram(1);  // the window's work between the client's lines
    undo().CloseGroup(true);
    EXPECT_EQ(a->GetValueForProgram(), 0);
    EXPECT_EQ(c->GetValueForProgram(), 0);
    EXPECT_TRUE(b->GetValueForProgram());
}

TEST_F(UndoGroupTest, ClearingTheBufferEmptiesAnOpenGroup) {
    undo().OpenGroup();
    a->SwitchValueFromSwitcher(2);
    undo().ClearUndoRedoObject();  // a new instrument: its settings were loaded anew
    // Closing is still valid after the clear, but the group no longer holds an old value for A, so
    // cancelling leaves it at 2.
    undo().CloseGroup(true);
    EXPECT_EQ(a->GetValueForProgram(), 2);
    EXPECT_TRUE(undoEmpty);
}

// ---------------------------------------------------------------------------------------------------
class SetupTest : public SettingsFixture {};

TEST_F(SetupTest, ReplaysEveryLineTwice) {
    int calls = 0;
    root().AddOnOffCommand("S:On", false, nullptr, [&](TAppleHandler*) { ++calls; });
    root().AddRadioSwCommand("S:Sel", {.AfterChange = [&](TAppleHandler*) { ++calls; }, .ItemMnemonics = "A,B"});
    int restoredHook = 0;
    // The hook runs while the replay is still in progress, with the restore flag set. Counting its
    // calls matters, because expectations inside a hook that never ran would pass unnoticed.
    env().AfterRestoreHook = [&] {
        ++restoredHook;
        EXPECT_EQ(env().RestoreFlag, 1);
        EXPECT_EQ(env().RestorePass, 1);
    };
    env().ReapplyAllSettings = true;
    root().ExecuteSetupsStringList({"S:On ON", "S:Sel B"});
    env().ReapplyAllSettings = false;
    // Two lines times two passes. The second pass sends values the settings already hold, and
    // their callbacks must run all the same.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(restoredHook, 1);
    EXPECT_EQ(env().RestoreFlag, 0);
}

TEST_F(SetupTest, FailingLineStopsTheReplay) {
    root().AddFlyListBoxHandler("S:Idx", "?", 0, nullptr, nullptr);
    auto* on = root().AddOnOffCommand("S:On", false, nullptr, nullptr);
    bool hook = false;
    env().AfterRestoreHook = [&] { hook = true; };
    try {
        root().ExecuteSetupsStringList({"S:On ON", "Header ON", "S:Idx nonsense", "S:On OFF"});
        // Leaves the test at once if the bad line raised no exception.
        FAIL();
    } catch (const EAssertionFailed& e) {
        // The reported position counts from zero: "S:On ON" is 0, "Header ON" is 1 and the bad
        // line is 2. The line after it is not reached, so S:On stays on.
        EXPECT_EQ(std::string(e.what()), "Punkt: 2; Command: S:Idx nonsense");
    }
    EXPECT_TRUE(on->GetValueForProgram()) << "lines before the failure were applied";
    EXPECT_FALSE(hook);
    // The flag has to be cleared on the exception path too, or the program would go on as if a
    // restore were still running.
    EXPECT_EQ(env().RestoreFlag, 0);
}

TEST_F(SetupTest, SaveAndRecallRoundTrip) {
    auto* sel = root().AddRadioSwCommand("Acq:Mode", {.ItemMnemonics = "Sample,Average"});
    auto* lvl = root().AddDoubleNewEditSwCommand("Trig:Level", {.Atom = 1e-4,
                                                                .FineStep = 1e-4,
                                                                .CoarseStep = 0.01,
                                                                .Max = 2,
                                                                .Min = -2,
                                                                .ResultDigits = 2,
                                                                .MegaMicro = ammBoth,
                                                                .Dimension = "V"});
    auto* grp = root().AddCheckSwCommand("Meas:Par", {.ItemMnemonics = "Rise,Fall,Width"});
    auto* txt = root().AddTextStringCommand("Label:Text", nullptr, nullptr);
    root().AddMainMenuCommand("*Clr", "", -1, [](TAppleHandler*) {});
    exec("Acq:Mode Average;:Trig:Level 0.1234;:Meas:Par Rise,Width");
    // Holds a semicolon, quotes and a trailing space, each of which could be lost or misread when
    // the text is saved as one line.
    txt->ChangeValueFromProgram("a;b \"quoted\" ");
    std::vector<std::string> lines;
    root().FillSetupStringList(lines);
    for (const auto& l : lines) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        EXPECT_NE(l.rfind("*", 0), 0u) << "main commands are never saved: " << l;
        EXPECT_NE(l.rfind("Header", 0), 0u) << l;
    }
    // Items are saved in upper case whatever case they were registered in, and the recall below
    // has to accept that form.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Acq:Mode AVERAGE"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Meas:Par RISE,WIDTH"), lines.end());

    // Moves the settings away from the saved state, so the checks after the recall cannot pass on
    // leftover values.
    exec("Acq:Mode Sample;:Trig:Level 0;:Meas:Par CLEARALL");
    txt->ChangeValueFromProgram("");
    root().ExecuteSetupsStringList(lines);
    EXPECT_EQ(sel->GetValueForProgram(), 1);
    EXPECT_DOUBLE_EQ(lvl->GetValueForProgram(), 0.1234) << "setup lines keep enough digits";
    // Each item of the group owns one bit in list order: Rise is bit 0, Fall bit 1 and Width bit
    // 2, so Rise with Width gives 101.
    EXPECT_EQ(grp->GetValueForProgram(), 0b101u);
    EXPECT_EQ(txt->GetValueForProgram(), "a;b \"quoted\" ") << "a \";\" in a text must not split the line";
}

TEST_F(SetupTest, OldUnquotedTextLinesReadAsBefore) {
    auto* txt = root().AddTextStringCommand("Label:Text", nullptr, nullptr);
    root().ExecuteSetupsStringList({"Label:Text My Label"});
    EXPECT_EQ(txt->GetValueForProgram(), "My Label");
    // A quote without its closing partner does not count as quoting and stays part of the text.
    root().ExecuteSetupsStringList({"Label:Text \"half open"});
    EXPECT_EQ(txt->GetValueForProgram(), "\"half open");
}

TEST_F(SetupTest, HeaderIsOnAtStartAndNeverSaved) {
    EXPECT_EQ(exec("Header?"), "HEADER ON");
    EXPECT_TRUE(root().HeaderHandler()->UndoDisabled());
    // The lookup ignores case: the lower-case name finds the same handler.
    EXPECT_EQ(env().HandlerResolver("header"), root().HeaderHandler());
}

}  // namespace
}  // namespace zs::test
