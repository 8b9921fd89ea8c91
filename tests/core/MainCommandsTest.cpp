/*
 * Checks the system commands that RegisterSysControlCommands adds to the command tree, among them
 * run control, default setup, copy, help, the toolbar and undo. Commands arrive by three routes:
 * as text lines through exec, as presses or menu choices from a switcher, and as values set by
 * program code; the tests show where these routes differ. In place of real services, hooks write
 * lines into a shared log, which a test clears before the step it examines. Flags such as
 * segmented and limitTestRan steer what the hooks answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/MainCommands.h"
#include "program/ProgramState.h"
#include "support/SettingsFixture.h"

namespace zs {
namespace {

// Adds two settings of its own to the fixture's root, registers the commands and then installs
// logging hooks. A test may still set a hook later, as the toolbar tests do, because the commands
// look it up when they run.
class MainCommandsTest : public test::SettingsFixture {
protected:
    MainCommandsTest() {
        // An ordinary setting beside the system commands: it is stored in setups and can be
        // undone, so it shows those mechanisms at work while the commands stay out of them.
        flag = root().AddOnOffCommand("Test:Flag", false, nullptr, nullptr);
        // The acquisition's bad-segment finder, which the run state enables.
        finder = root().AddSideMenuCommand("Test:FindBadSegment", nullptr);
        RegisterSysControlCommands(state);
        TCoreHooks& h = state.Core.Hooks;
        h.BreakAcquisition = [this](bool restart) { Log(restart ? "break(restart)" : "break"); };
        h.StopAcquisitionAfterCount = [this] { Log("stop after count"); };
        h.IsSegmentedAcquisition = [this] { return segmented; };
        h.StopAfterSegmentedAcquisition = [this] { Log("stop after segments"); };
        h.RecalcScaleChangedSignals = [this] { Log("recalc scales"); };
        h.LimitTestHasRun = [this] { return limitTestRan; };
        h.IsLimitTestOn = [this] { return limitTestOn; };
        // Reads the run state at the moment of the call, so the state must already be changed when
        // this hook runs. The finder is disabled in Single and Run and enabled in Stop.
        h.ApplySegmentEnabling = [this] { finder->SetDisabled(GetRunControlState(state) != rcsStop); };
        h.FillMeasResultTable = [this] { Log("fill result table"); };
        h.StartAutoscale = [this](int, int) { Log("autoscale"); };
        h.RecallSetup = [this](int kind) { Log("recall " + std::to_string(kind)); };
        // A non-null why asks for silence and receives the reason of a failure; null means that
        // errors are shown to the user. The log line records which of the two was asked for.
        h.SaveSetupOfKind = [this](int kind, std::string* why) {
            Log("save " + std::to_string(kind) + (why ? " quietly" : " with errors"));
            if (!saveFails.empty() && why) *why = saveFails;
            return saveFails.empty();
        };
        h.SetEditMenuRadioActions = [this](int kind) { Log("edit menu " + std::to_string(kind)); };
        h.PostCopyMessage = [this](int kind, int item) {
            Log("copy " + std::to_string(kind) + " " + std::to_string(item));
        };
        h.SwitchHelpModeOn = [this] { Log("help mode"); };
        h.ShowHelpContext = [this](int c) { Log("help " + std::to_string(c)); };
        h.ShowAboutBox = [this] { Log("about"); };
        h.ShowInstrumentInfo = [this] { Log("info"); };
        h.AddNewMenu = [this](int menu, int sn, int side, int page) {
            Log("menu " + std::to_string(menu) + " " + std::to_string(sn) + " " + std::to_string(side) + " " +
                std::to_string(page));
        };
        // A fixed starting point, so that a pointer move can be compared as exact numbers.
        h.GetMousePointer = [](int& x, int& y) {
            x = 100;
            y = 50;
            return true;
        };
        h.SetMousePointer = [this](int x, int y) { Log("pointer " + std::to_string(x) + "," + std::to_string(y)); };
        state.Core.Hooks.ShowRunStateText = [this](bool force) { Log(force ? "run text(force)" : "run text"); };
        state.Core.Hooks.ClearDisplay = [this] {
            Log("clear display");
            // Checked inside the hook because the order counts: the restart of the pattern scan
            // must be requested before the display is cleared.
            EXPECT_TRUE(mc().PatternScanRestartRequested);
        };
    }

    void Log(const std::string& s) { log.push_back(s); }
    // Ignores order and repeats; tests that care about either compare the whole log.
    bool Logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
    TMainCommandsState& mc() { return state.Core.MainCommands; }
    uint64_t Buttons() const { return state.Core.MainCommands.RunStop->GetValueForProgram(); }
    // Acts as the user's click, unlike SetValueOfCheckBoxVarFromProgram. The checked argument is
    // the state the button would take, so false means pressing one that is already lit.
    void Press(TCheckSwApplHandler* h, int item, bool checked, TWhoChangeSwitcher by = wchswLeftBtn) {
        h->SetValueOfCheckBoxVarFromSwither(item, checked, by);
    }

    TOnOffAppleHandler* flag;
    TSideCommandAppleHandler* finder;
    std::vector<std::string> log;
    bool segmented = false;
    bool limitTestRan = false;
    bool limitTestOn = false;
    std::string saveFails;  // the reason the setup save hook fails with; it succeeds while empty
};

// The button group's value has one bit per button, at the position of its item number. Stop needs
// no mask here, because a stopped state reads as 0.
constexpr uint64_t kRun = 1u << rsbRun, kSingle = 1u << rsbSingle;

TEST_F(MainCommandsTest, TenSettingsOfTheirKindsNeverUndoneNorInSetups) {
    struct {
        const char* path;
        const char* info;
    } const expected[] = {
        {"*ClrDispl", "\tSys-control-type"},
        {"*RunControl", "\tSelector-type \t[Stop,Single,Run]"},
        {"SHADOW:RunStop", "\tGroup-on/off-type \t[c1,c2,C3]"},
        {"*Autoscale", "\tSys-control-type"},
        {"*DefSetup", "\tSys-control-type"},
        {"*Undo", "\tSys-control-type"},
        {"*Redo", "\tSys-control-type"},
        {"*Copy", "\tSys-control-type"},
        {"SHADOW:Help", "\tSys-control-type"},
        {"SHADOW:Toolbar",
         "\tGroup-on/off-type \t[Chs,TBAcq,Trg,Displ,Save,Mark,Meas,Math,Hist,Eye,Mask,AWG,PPG,TDR/TDT,Optics,Util]"},
    };
    for (const auto& e : expected) {
        TAppleHandler* h = root().FindHandlerOfFullMnemonic(e.path);
        ASSERT_NE(h, nullptr) << e.path;
        EXPECT_EQ(h->GetHndInfo(), e.info) << e.path;
        EXPECT_TRUE(h->UndoDisabled()) << e.path;
    }
    EXPECT_TRUE(mc().Toolbar->RightButtonEnable());
    EXPECT_EQ(exec("*Copy?"), "*COPY FullWindow");
    // Changed on purpose before the setup list is taken: neither the list nor the undo stack may
    // show it.
    exec("*RunControl Run");
    std::vector<std::string> setup;
    root().FillSetupStringList(setup);
    EXPECT_EQ(setup, (std::vector<std::string>{"Test:Flag OFF"}));
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(MainCommandsTest, RunControlSingleThenStop) {
    exec("*RunControl Single");
    EXPECT_EQ(Buttons(), kSingle);
    EXPECT_TRUE(finder->Disabled());
    EXPECT_TRUE(Logged("run text"));
    EXPECT_FALSE(Logged("break"));
    log.clear();
    exec("*RunControl Stop");
    // The acquisition is broken off first, without a restart, and the run text is refreshed last.
    // Starting Single above called no break.
    EXPECT_EQ(log, (std::vector<std::string>{"break", "stop after count", "run text"}));
    EXPECT_EQ(Buttons(), 0u);
    EXPECT_FALSE(finder->Disabled());
    log.clear();
    exec("*RunControl Stop");  // unchanged: nothing runs
    EXPECT_TRUE(log.empty());
    // Unlike the repeated command, this performs the action although the value has not changed.
    ApplySysControls(state);  // re-applied at the start of work
    EXPECT_TRUE(Logged("break"));
    EXPECT_EQ(Buttons(), 0u);
    exec("*RunControl Run");
    EXPECT_EQ(Buttons(), kRun);
    EXPECT_EQ(GetRunControlState(state), rcsRun);
    EXPECT_EQ(exec("*RunControl?"), "*RUNCONTROL RUN");
}

TEST_F(MainCommandsTest, ResultTableIsFilledWhenALimitTestRanAndIsOff) {
    // On a change of run state the table is filled only if a limit test has run and is now off.
    // The steps take the cases in turn: not run, run and off, run and on, then off again.
    exec("*RunControl Run");
    EXPECT_FALSE(Logged("fill result table"));
    limitTestRan = true;
    exec("*RunControl Stop");
    EXPECT_TRUE(Logged("fill result table"));
    log.clear();
    limitTestOn = true;
    exec("*RunControl Run");
    EXPECT_FALSE(Logged("fill result table"));
    limitTestOn = false;
    exec("*RunControl Single");
    EXPECT_TRUE(Logged("fill result table"));
}

TEST_F(MainCommandsTest, RunStopButtons) {
    Press(mc().RunStop, rsbRun, true);
    EXPECT_EQ(GetRunControlState(state), rcsRun);
    EXPECT_EQ(Buttons(), kRun);
    // Pressing the lit Run button leaves it lit.
    Press(mc().RunStop, rsbRun, false);
    EXPECT_EQ(Buttons(), kRun);
    EXPECT_EQ(GetRunControlState(state), rcsRun);
    Press(mc().RunStop, rsbSingle, true);
    EXPECT_EQ(GetRunControlState(state), rcsSingle);
    EXPECT_EQ(Buttons(), kSingle);
    Press(mc().RunStop, rsbSingle, false);
    EXPECT_EQ(Buttons(), kSingle);
    // Stop does not stay lit itself; it puts out the other two, so the group reads 0.
    Press(mc().RunStop, rsbStop, true);
    EXPECT_EQ(GetRunControlState(state), rcsStop);
    EXPECT_EQ(Buttons(), 0u);
    // From program code the buttons only show the state.
    mc().RunStop->SetValueOfCheckBoxVarFromProgram(rsbRun, true);
    EXPECT_EQ(GetRunControlState(state), rcsStop);
}

TEST_F(MainCommandsTest, StopDuringSegmentedAcquisitionWaitsForTheSegments) {
    exec("*RunControl Run");
    segmented = true;
    log.clear();
    Press(mc().RunStop, rsbStop, true);
    // The stop is only handed on: no break is logged, and the state stays Run because the hook
    // here merely writes to the log. The buttons go dark at once all the same.
    EXPECT_EQ(log, (std::vector<std::string>{"stop after segments"}));
    EXPECT_EQ(GetRunControlState(state), rcsRun);
    EXPECT_EQ(Buttons(), 0u);
    exec("*RunControl Stop");
    segmented = true;
    log.clear();
    Press(mc().RunStop, rsbStop, true);  // already stopped: nothing to wait for
    EXPECT_FALSE(Logged("stop after segments"));
}

TEST_F(MainCommandsTest, RemoteClientsCannotReachTheHiddenCommands) {
    // The tree does hold these paths, as the search by full mnemonic in the first test finds them;
    // it is the command line that refuses them, before any hook runs.
    EXPECT_EQ(exec("SHADOW:RunStop c1"), "ERROR");
    EXPECT_EQ(exec("SHADOW:Help 2"), "ERROR");
    EXPECT_EQ(exec("SHADOW:Toolbar Chs"), "ERROR");
    EXPECT_EQ(GetRunControlState(state), rcsStop);
    EXPECT_TRUE(log.empty());
}

TEST_F(MainCommandsTest, DefaultSetupByMenuItem) {
    // Recalls carry kind 0, 1 or 2, while SaveAsDef saves as kind 0. Nonsense comes right after
    // SaveAsDef, so its "recall 0" shows that an unknown word means the default and not the last
    // choice.
    const std::pair<const char*, const char*> cases[] = {
        {"*DefSetup", "recall 0"},
        {"*DefSetup Default", "recall 0"},
        {"*DefSetup Factory", "recall 1"},
        {"*DefSetup poweroff", "recall 2"},
        {"*DefSetup SaveAsDef", "save 0 quietly"},
        {"*DefSetup Nonsense", "recall 0"},
    };
    for (const auto& [line, expect] : cases) {
        log.clear();
        exec(line);
        EXPECT_EQ(log, (std::vector<std::string>{expect})) << line;
    }
    log.clear();
    // Item 3 is SaveAsDef. From the menu the hook gets a null why, whereas the text command passes
    // one.
    mc().DefSetup->ReportButtonOrMenuEventsFromSwitcher(3);  // from the menu: errors are shown
    EXPECT_EQ(log, (std::vector<std::string>{"save 0 with errors"}));
    log.clear();
    exec("*DefSetup?");  // a query never performs the command
    EXPECT_TRUE(log.empty());
    // A remote save that failed answers its reason instead of passing for done.
    saveFails = "Cannot write the setup file \"/d/x.set\": Read-only file system";
    try {
        exec("*DefSetup SaveAsDef");
        // Reached only if exec returned normally; the hook's reason must come out as an exception
        // instead.
        ADD_FAILURE() << "the failed save passed for done";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), saveFails);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"save 0 quietly"}));
}

TEST_F(MainCommandsTest, CopyPostsTheKindAndWhereItCameFrom) {
    // The second number in the copy line tells the origin. A text command gives the item it named,
    // or -1 if it named none; a switcher gives 100000 plus the item, so item 2 becomes 100002 and
    // the button itself, -1, becomes 99999.
    exec("*Copy ScopeScreen");
    EXPECT_EQ(log, (std::vector<std::string>{"edit menu 4", "copy 4 4"}));
    log.clear();
    exec("*Copy");  // the last chosen kind
    EXPECT_EQ(log, (std::vector<std::string>{"edit menu 4", "copy 4 -1"}));
    log.clear();
    mc().Copy->ReportButtonOrMenuEventsFromSwitcher(2);
    EXPECT_EQ(log, (std::vector<std::string>{"edit menu 2", "copy 2 100002"}));
    log.clear();
    // The button names no kind, so the last one chosen, 2, is used again.
    mc().Copy->ReportButtonOrMenuEventsFromSwitcher(-1);  // the button itself
    EXPECT_EQ(log, (std::vector<std::string>{"edit menu 2", "copy 2 99999"}));
}

TEST_F(MainCommandsTest, HelpByMenuItem) {
    // Item -1 stands for the button itself; the others are the items of its menu.
    const std::pair<int, const char*> cases[] = {{-1, "help mode"}, {0, "help -5555"}, {1, "about"}, {2, "info"}};
    for (const auto& [item, expect] : cases) {
        log.clear();
        mc().Help->ReportButtonOrMenuEventsFromSwitcher(item);
        EXPECT_EQ(log, (std::vector<std::string>{expect})) << item;
    }
}

TEST_F(MainCommandsTest, ToolbarOpensMenusAndMovesThePointerWithoutSideMenus) {
    // A left press opens the menu with side 0 and moves the pointer from 100 to 330 across,
    // leaving its height at 50. The right press below opens its menu with side 1 and does not move
    // the pointer.
    Press(mc().Toolbar, 3, true);
    EXPECT_EQ(log, (std::vector<std::string>{"menu 3 0 0 0", "pointer 330,50"}));
    log.clear();
    Press(mc().Toolbar, 5, true, wchswRightBtn);
    EXPECT_EQ(log, (std::vector<std::string>{"menu 5 0 1 0"}));
    log.clear();
    state.Core.Hooks.SideMenusShown = [] { return true; };  // the display's side menus on the left
    Press(mc().Toolbar, 1, true);
    EXPECT_EQ(log, (std::vector<std::string>{"menu 1 0 0 0"}));
    log.clear();
    // Set from program code, a button changes without opening its menu.
    mc().Toolbar->SetValueOfCheckBoxVarFromProgram(2, true);
    EXPECT_TRUE(log.empty());
}

// The toolbar shows AWG before PPG, the other way round from the menus' numbers (11 PPG, 12 AWG): each
// button opens the menu of its caption.
TEST_F(MainCommandsTest, TheToolbarsGeneratorButtonsOpenTheirOwnMenus) {
    // With side menus shown the pointer is not moved, which leaves one log line per press to
    // compare.
    state.Core.Hooks.SideMenusShown = [] { return true; };
    const struct {
        int Button;
        int Menu;
    } cases[] = {{10, SMMask}, {11, SMAWG}, {12, SMPPG}, {13, SMTDR}, {15, SMUtility}};
    // Buttons 11 and 12 are the crossed pair; 10, 13 and 15 show that the exchange does not spill
    // over to their neighbours.
    for (const auto& c : cases) {
        log.clear();
        Press(mc().Toolbar, c.Button, true);
        EXPECT_EQ(log, (std::vector<std::string>{"menu " + std::to_string(c.Menu) + " 0 0 0"}))
            << "button " << c.Button;
    }
}

// What each module clears is the program's list (tests/program/FanOutsTest.cpp).
TEST_F(MainCommandsTest, ClearDisplayRestartsThePatternScanAndKeepsTheRunState) {
    exec("*RunControl Run");
    log.clear();
    exec("*ClrDispl");
    // Comparing the whole log shows that the acquisition is not broken off and the run text is not
    // rewritten.
    EXPECT_EQ(log, std::vector<std::string>{"clear display"});
    EXPECT_EQ(GetRunControlState(state), rcsRun);
    // The request outlives the command: it is still set once the display has been cleared.
    EXPECT_TRUE(mc().PatternScanRestartRequested);
}

TEST_F(MainCommandsTest, AutoscaleAndEmptyHooks) {
    exec("*Autoscale");
    EXPECT_EQ(log, (std::vector<std::string>{"autoscale"}));
    // Without any service installed every command still runs.
    TProgramState bare;
    // This state has none of the fixture's hooks. Each command must then answer with an empty
    // string, even SaveAsDef, where an absent save hook does not count as a failed save.
    RegisterSysControlCommands(bare);
    for (const char* line : {"*ClrDispl", "*RunControl Run", "*RunControl Stop", "*Autoscale", "*DefSetup SaveAsDef",
                             "*Copy", "*Undo", "*Redo"})
        EXPECT_EQ(bare.Root().Exec(line), "") << line;
    // Exec refuses the hidden paths of these two, so they are driven through the switcher's calls.
    bare.Core.MainCommands.Toolbar->SetValueOfCheckBoxVarFromSwither(0, true, wchswLeftBtn);
    bare.Core.MainCommands.Help->ReportButtonOrMenuEventsFromSwitcher(1);
}

TEST_F(MainCommandsTest, UndoAndRedoAreDisabledWhileTheirSideIsEmpty) {
    EXPECT_TRUE(mc().Undo->Disabled());
    EXPECT_TRUE(mc().Redo->Disabled());
    // The one change here that is recorded. Undoing it moves it to the redo side, so the two
    // commands trade their disabled state, and *Redo trades it back; *Undo and *Redo themselves
    // leave no entry.
    exec("Test:Flag ON");
    EXPECT_FALSE(mc().Undo->Disabled());
    EXPECT_TRUE(mc().Redo->Disabled());
    exec("*Undo");
    EXPECT_FALSE(flag->GetValueForProgram());
    EXPECT_TRUE(mc().Undo->Disabled());
    EXPECT_FALSE(mc().Redo->Disabled());
    exec("*Redo");
    EXPECT_TRUE(flag->GetValueForProgram());
    EXPECT_FALSE(mc().Undo->Disabled());
    EXPECT_TRUE(mc().Redo->Disabled());
}

}  // namespace
}  // namespace zs
