#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "common/NetGuard.h"
#include "core/MainCommands.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace zs {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// A program state on temporary user folders, started on the simulated instrument with a fake window.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() : data("XDG_DATA_HOME", (dir.Path() + "/data").c_str()) {
        state = std::make_unique<TProgramState>();
        state->Env().Dialogs = &dialogs;
        state->Core.Startup.Recorder = [this](const std::string& s) { steps.push_back(s); };
        state->Instrument.Selection.CommandLine = {"Demo"};
        state->Instrument.Selection.Lock.Folder = dir.Path();
        ui.IsShiftKeyDown = [this] { return shift; };
        ui.CreateMainWindow = [this] { steps.push_back("(window)"); };
        ui.RunMessageLoop = [this] {
            MainWindowShown(*state);  // the first show posts the start-up message
            CompleteStartup(*state);
        };
        state->Core.MainWindow.Hooks.PostStartupMessage = [this] { steps.push_back("(posted)"); };
    }
    std::vector<std::string> Without(const std::string& prefix) const {
        std::vector<std::string> r;
        for (const std::string& s : steps)
            if (s.rfind(prefix, 0) != 0) r.push_back(s);
        return r;
    }

    TempDir dir;
    ScopedEnv data;
    test::FakeDialogs dialogs;
    std::unique_ptr<TProgramState> state;
    TStartupUi ui;
    std::vector<std::string> steps;
    bool shift = false;
};

TEST_F(StartUpTest, StepsRunInTheirOrder) {
    ASSERT_EQ(RunStartupSequence(*state, ui), 0);
    const std::vector<std::string> expected{"ShiftHeldAtStart",
                                            "CreateUserDataFolders",
                                            "InitLanguages",
                                            "RegisterAllSettings",
                                            "InitApplication",
                                            "ShowSplash",
                                            "BuildInstrumentList",
                                            "SwitchToInstrument Demo",
                                            "StartRemoteServer",
                                            "SetHelpFileName",
                                            "splash: Start in Demo Mode...",
                                            "splash: Creating forms...",
                                            "CreateMainWindow",
                                            "(window)",
                                            "splash: Initialization Of All Vars And Handlers...",
                                            "LoadMaskStandards",
                                            "splash: All done.",
                                            "LoadBitRateList",
                                            "LoadPatternLengthList",
                                            "RunMessageLoop",
                                            "(posted)",
                                            "complete: tab order",
                                            "complete: window placement",
                                            "complete: version hint",
                                            "complete: language texts",
                                            "complete: StartAcquisitionTimer",
                                            "complete: factory setup",
                                            "complete: StartWorkWithCurrentUnit",
                                            "recall user default setup",
                                            "complete: RestoreMemoryZones",
                                            "complete: GUI ready",
                                            "complete: done",
                                            "ProgramTerminating"};
    EXPECT_EQ(Without("register ").size(), expected.size() + ReapplyOrder().size());
    std::vector<std::string> main = Without("register ");
    main.erase(std::remove_if(main.begin(), main.end(), [](const std::string& s) { return s.rfind("apply ", 0) == 0; }),
               main.end());
    EXPECT_EQ(main, expected);

    // Registration: every unit in its place, the save settings after the colour table.
    std::vector<std::string> reg;
    for (const std::string& s : steps)
        if (s.rfind("register ", 0) == 0) reg.push_back(s.substr(9));
    ASSERT_EQ(reg.size(), RegistrationOrder().size());
    EXPECT_EQ(reg.front(), "undo hooks");
    EXPECT_EQ(reg[5], "main commands");
    EXPECT_EQ(reg[11], "screen-element colours");
    EXPECT_EQ(reg[14], "Save:");
    EXPECT_EQ(reg[39], "INSTR:");
    EXPECT_EQ(reg.back(), "GetInfo");
    for (const char* m : {"*RunControl", "Save:Disk:FileFormat", "INSTR:Current:Get", "INSTR:USB:VendorId"})
        EXPECT_NE(state->Root().FindHandlerOfFullMnemonic(m), nullptr) << m;

    const TStartupState& s = state->Core.Startup;
    EXPECT_TRUE(s.FormsCreated && s.MainWindowStarted && s.ProgramTerminating);
    EXPECT_TRUE(fs::is_regular_file(s.HelpFileName)) << "the help it names is shipped: " << s.HelpFileName;
    EXPECT_TRUE(state->Instrument.UnitReadyFlag);
    EXPECT_EQ(GetRunControlState(*state), rcsRun);
    EXPECT_TRUE(MainTimerEnabled(*state, mtAcqProcess));
    EXPECT_TRUE(MainTimerEnabled(*state, mtAutoCal));
    EXPECT_EQ(state->Root().Exec("INSTR:GUIReady?"), "INSTR:GUIREADY ON");
    EXPECT_TRUE(state->Undo().UndoEmpty());
    ASSERT_GE(state->Core.Hints.Count(), 1u);
    EXPECT_EQ(state->Core.Hints.Text(0), kProgramVersionName);
    for (const std::string& slot : state->Core.Folders.Slots)
        if (slot.rfind(dir.Path(), 0) == 0) {
            EXPECT_TRUE(fs::is_directory(slot)) << slot;
        }
}

// Remote clients are served once the start-up has finished: while its completion lets pending events
// run, the instrument's model is not known yet.
TEST_F(StartUpTest, TheStartIsFinishedOnlyOnceTheInstrumentsModelIsKnown) {
    std::vector<bool> finishedWhilePending;
    state->Core.MainWindow.Hooks.ProcessPendingMessages = [this, &finishedWhilePending] {
        finishedWhilePending.push_back(state->Core.Startup.StartupFinished);
    };
    ASSERT_FALSE(state->Core.Startup.StartupFinished);
    ASSERT_EQ(RunStartupSequence(*state, ui), 0);
    ASSERT_FALSE(finishedWhilePending.empty());
    for (bool f : finishedWhilePending) EXPECT_FALSE(f);
    EXPECT_TRUE(state->Core.Startup.StartupFinished);
    EXPECT_NE(state->Core.Identity.ModelCode, 0) << "the demo's model is known when the start has finished";
}

TEST_F(StartUpTest, AFailedFirstSwitchEndsTheProgramWithoutAWindow) {
    state->Instrument.Selection.CommandLine = {"USB"};
    dialogs.answers = {2};  // "Exit" in the first start dialog
    EXPECT_EQ(RunStartupSequence(*state, ui), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "(window)"), 0);
    EXPECT_TRUE(state->Core.Startup.ProgramTerminating);
}

TEST_F(StartUpTest, TheStoredDefaultSetupIsRecalledUnlessShiftIsHeld) {
    ASSERT_EQ(RunStartupSequence(*state, ui), 0);
    state->Root().Exec("Save:Disk:FileFormat Verbose");
    ASSERT_TRUE(SaveSetupOfKind(*state, 0, true));
    // The factory setup is the state after registration, before any stored setup was applied.
    EXPECT_NE(std::find(state->Core.SaveRecall.FactorySetup.begin(), state->Core.SaveRecall.FactorySetup.end(),
                        "Save:Disk:FileFormat BINARY"),
              state->Core.SaveRecall.FactorySetup.end());

    for (bool held : {false, true}) {
        steps.clear();
        state = std::make_unique<TProgramState>();
        state->Env().Dialogs = &dialogs;
        state->Core.Startup.Recorder = [this](const std::string& s) { steps.push_back(s); };
        state->Instrument.Selection.CommandLine = {"Demo"};
        state->Core.MainWindow.Hooks.PostStartupMessage = [] {};
        shift = held;
        WriteWindowPlacement(*state, {10, 10, 800, 600, 0});
        ASSERT_EQ(RunStartupSequence(*state, ui), 0);
        state->Root().Exec("Header OFF");
        EXPECT_EQ(state->Root().Exec("Save:Disk:FileFormat?"), held ? "BINARY" : "VERBOSE");
        EXPECT_EQ(ReadWindowPlacement(*state, 0).has_value(), !held);
    }
}

// A kill during a save leaves ".<name>.tmp-XXXXXX" beside the file: the next start removes those of
// the program's own folders and nothing else: not a look-alike, not a file outside them or reached
// through a link, not a link, not one a save in progress still holds.
TEST_F(StartUpTest, TemporaryFilesOfAnInterruptedSaveGoAtTheNextStart) {
    const std::string root = dir.Path() + "/data/Korvane SW/TS_1k-2k/";
    const std::string setups = root + "Setup Files/", waveforms = root + "Waveforms/Waveform Files/";
    const std::string outside = dir.Path() + "/elsewhere/";
    const std::vector<std::string> left = {setups + ".a.set.tmp-Ab12Cd", waveforms + ".w.wfm.tmp-x9Y8z7",
                                           setups + "sub/.b.set.tmp-000000", root + "User Masks/.m.zcm.tmp-QWERTY"};
    const std::vector<std::string> kept = {
        setups + "a.set.tmp-Ab12Cd",   setups + ".a.set.tmp-Ab12C",  setups + ".a.set.tmp-Ab12Cd.bak",
        setups + ".tmp-Ab12Cd",        setups + ".a.set.tmp-Ab1-Cd", setups + "a.set",
        outside + ".o.set.tmp-Ab12Cd", root + ".r.ini.tmp-Ab12Cd",   setups + ".busy.set.tmp-Ab12Cd"};
    for (const std::string& f : left) TempDir::WriteFile(f, "half a save");
    for (const std::string& f : kept) TempDir::WriteFile(f, "keep");
    fs::create_directory_symlink(outside, setups + "linked");
    fs::create_symlink(outside + ".o.set.tmp-Ab12Cd", waveforms + ".l.wfm.tmp-Ab12Cd");
    // A save in progress in another copy of the program holds its temporary file locked.
    const int busy = ::open((setups + ".busy.set.tmp-Ab12Cd").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    ASSERT_EQ(RunStartupSequence(*state, ui), 0);
    ::close(busy);
    for (const std::string& f : left) EXPECT_FALSE(fs::exists(f)) << f;
    for (const std::string& f : kept) EXPECT_EQ(TempDir::ReadFile(f), "keep") << f;
    EXPECT_TRUE(fs::is_symlink(waveforms + ".l.wfm.tmp-Ab12Cd"));
    EXPECT_TRUE(fs::exists(setups + "linked/.o.set.tmp-Ab12Cd"));
}

// With a window, the list of commands goes where the save dialog puts it, offered under its name in the
// Others folder; a cancelled dialog writes nothing. Either way the program ends before any instrument
// or window.
TEST_F(StartUpTest, TheCommandListGoesWhereTheSaveDialogPutsItAndTheProgramEnds) {
    state->Instrument.Selection.CommandLine = {"Demo", "WriteListOfCommands"};
    const std::string chosen = dir.Path() + "/chosen/commands.txt";
    std::string offered;
    bool cancel = false;
    ui.ChooseCommandListFile = [&](std::string& path) {
        offered = path;
        path = chosen;
        return !cancel;
    };
    for (const bool c : {true, false}) {
        SCOPED_TRACE(c ? "cancelled" : "chosen");
        cancel = c;
        steps.clear();
        state = std::make_unique<TProgramState>();
        state->Env().Dialogs = &dialogs;
        state->Core.Startup.Recorder = [this](const std::string& s) { steps.push_back(s); };
        state->Instrument.Selection.CommandLine = {"Demo", "WriteListOfCommands"};
        state->Instrument.Selection.Lock.Folder = dir.Path();
        EXPECT_EQ(RunStartupSequence(*state, ui), 0);
        EXPECT_EQ(offered, state->Core.Folders[OthersFolder] + "List_of_TX5800_Commands.txt");
        EXPECT_EQ(steps.back(), "WriteListOfCommands");
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "(window)"), 0);
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(),
                                [](const std::string& s) { return s.rfind("SwitchToInstrument", 0) == 0; }),
                  0);
        EXPECT_FALSE(fs::exists(offered));
        EXPECT_EQ(fs::exists(chosen), !c);
        EXPECT_TRUE(dialogs.messages.empty());
    }
    std::string list = TempDir::ReadFile(chosen);
    EXPECT_EQ(list.rfind("Header\tOn/off-type\r\n", 0), 0u);
    EXPECT_NE(list.find("\r\nSave:Disk:LoadDataBase\tExecution-type\r\n"), std::string::npos);
    for (char& ch : list) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(list.find("NOGPIB:"), std::string::npos);
    EXPECT_EQ(list.find("SHADOW:"), std::string::npos);
}

TEST_F(StartUpTest, ProgramOptions) {
    TProgramOptions o;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({"Demo", "--non-interactive", "--remote-tcp", "5025", "-Embedding"}, o, error));
    EXPECT_TRUE(o.NonInteractive);
    EXPECT_EQ(o.RemoteTcpPort, 5025);
    EXPECT_EQ(o.Parameters, (std::vector<std::string>{"Demo", "-Embedding"}));
    ASSERT_TRUE(ParseProgramOptions({"--remote-tcp=7000", "-", "LAN_IP=127.0.0.2"}, o, error));
    EXPECT_EQ(o.RemoteTcpPort, 7000);
    EXPECT_EQ(o.Parameters.size(), 2u);
    EXPECT_FALSE(ParseProgramOptions({"--remote-tcp"}, o, error));
    EXPECT_FALSE(ParseProgramOptions({"--remote-tcp", "99999"}, o, error));
    EXPECT_NE(error.find("1 to 65535"), std::string::npos);

    // Words with a leading "-" are options: the program's own are taken, any other is refused and named,
    // so that a typo never starts the program on the stored instrument. "-" alone is the placeholder the
    // instrument choice skips, and "-Embedding" is matched in any letter case, as the COM start test does.
    struct TCase {
        std::vector<std::string> args;
        bool ok;
        std::string named;  // in the error
    };
    const TCase cases[] = {
        {{"--bogus"}, false, "\"--bogus\""},
        {{"Demo", "-x"}, false, "\"-x\""},
        {{"--non-interactive", "--Non-Interactive"}, false, "\"--Non-Interactive\""},
        {{"--help=me"}, false, "\"--help=me\""},
        {{"--access-codes-file", "/tmp/codes", "Demo"}, false, "--set-access-code KIND"},
        {{"-", "Demo"}, true, ""},
        {{"-embedding", "Demo"}, true, ""},
        {{"Demo", "--non-interactive", "extra", "words"}, true, ""},
    };
    for (const TCase& c : cases) {
        error.clear();
        EXPECT_EQ(ParseProgramOptions(c.args, o, error), c.ok) << c.args[0];
        if (!c.ok) {
            EXPECT_NE(error.find(c.named), std::string::npos) << error;
        }
    }
    ASSERT_TRUE(ParseProgramOptions({"-embedding", "Demo"}, o, error));
    EXPECT_EQ(o.Parameters, (std::vector<std::string>{"-embedding", "Demo"}));

    // --help, -h and --version end the parsing where they stand; what comes after them is not looked at.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"Demo", "-h", "--bogus"}, {"--version", "--remote-tcp"}}) {
        ASSERT_TRUE(ParseProgramOptions(args, o, error)) << args[0];
        const bool version = args.front() == "--version";
        EXPECT_EQ(o.ShowUsage, !version) << args[0];
        EXPECT_EQ(o.ShowVersion, !o.ShowUsage) << args[0];
    }
    ASSERT_TRUE(ParseProgramOptions({"Demo"}, o, error));
    EXPECT_FALSE(o.ShowUsage || o.ShowVersion);
    // The usage names every option the parser takes.
    for (const char* option : {"--non-interactive", "--remote-tcp PORT", "-Embedding", "--set-access-code",
                               "--access-codes-file PATH", "--help", "-h", "--version", "LAN_IP="})
        EXPECT_NE(ProgramUsageText().find(option), std::string::npos) << option;
}

// ---------------------------------------------------------------------------------------------------
class MainTickTest : public ::testing::Test {
protected:
    MainTickTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Hooks.AcqProcessStep = [this] {
            ++stepCalls;
            if (nested) MainAcquisitionTick(st);  // a step that pumps messages: the timer fires inside it
        };
        st.Core.Hooks.FinishAcquisitionOfEnabledChannels = [this] {
            ++finishCalls;
            if (dialogShowing) MainAcquisitionTick(st);  // a dialog it opened lets the timer fire
        };
        st.Core.Hooks.CurrentSamplingMode = [this] { return mode; };
    }
    test::FakeDialogs dialogs;
    TProgramState st;
    int stepCalls = 0, finishCalls = 0, mode = 0;
    bool nested = false, dialogShowing = false;
};

TEST_F(MainTickTest, SixStepsPerTickOneWhileTheLinkIsLost) {
    MainAcquisitionTick(st);
    EXPECT_EQ(stepCalls, 6);
    st.Core.Link.CommErrorFlag = true;
    MainAcquisitionTick(st);
    EXPECT_EQ(stepCalls, 7);
    st.Core.Link.CommErrorFlag = false;
    st.Core.MainWindow.AcquisitionSuspended = true;
    MainAcquisitionTick(st);
    EXPECT_EQ(stepCalls, 7);
    EXPECT_TRUE(MainTimerEnabled(st, mtAcqProcess));  // the tick enables its timer again
}

TEST_F(MainTickTest, NoNestedStep) {
    nested = true;
    MainAcquisitionTick(st);
    EXPECT_EQ(stepCalls, 6);  // the ticks inside the steps ran none
    EXPECT_FALSE(st.Core.MainWindow.AcqStepBusy);
    st.Core.Hooks.AcqProcessStep = [] { throw std::runtime_error("step failed"); };
    EXPECT_THROW(MainAcquisitionTick(st), std::runtime_error);
    EXPECT_FALSE(st.Core.MainWindow.AcqStepBusy);  // cleared on every exit
}

TEST_F(MainTickTest, RollModeFinishesTheChannelsEverySixthTickAndEveryTickOnALostLink) {
    mode = 2;
    st.Core.MainWindow.AcquisitionSuspended = true;  // the periodic finishing still runs
    for (int i = 0; i < 12; ++i) MainAcquisitionTick(st);
    EXPECT_EQ(finishCalls, 2);
    EXPECT_EQ(stepCalls, 0);
    st.Core.Link.CommErrorFlag = true;
    for (int i = 0; i < 3; ++i) MainAcquisitionTick(st);
    EXPECT_EQ(finishCalls, 5);
    mode = 0;
    for (int i = 0; i < 12; ++i) MainAcquisitionTick(st);
    EXPECT_EQ(finishCalls, 5);
}

TEST_F(MainTickTest, ProcessingDoesNotRunAgainWhileItsDialogShows) {
    mode = 2;
    st.Core.Link.CommErrorFlag = true;  // every tick finishes the channels
    dialogShowing = true;
    MainAcquisitionTick(st);
    EXPECT_EQ(finishCalls, 1);  // the tick inside its dialog did not start a second pass
    EXPECT_EQ(stepCalls, 1);    // the outer tick's own step; none ran inside the dialog
    EXPECT_FALSE(st.Core.MainWindow.AcqProcessingBusy);
}

TEST_F(MainTickTest, QuitRequestedAsksTheWindowToClose) {
    int closes = 0;
    st.Core.MainWindow.Hooks.RequestClose = [&] { ++closes; };
    MainAcquisitionTick(st);
    st.Instrument.QuitRequested = true;
    MainAcquisitionTick(st);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(stepCalls, 12);  // the tick goes on
}

TEST_F(MainTickTest, TimersAndTheFirstShow) {
    MainTimerFired(st, mtAutoCal);
    EXPECT_TRUE(st.Core.MainWindow.AutoCalCheckDue);
    EXPECT_FALSE(MainTimerEnabled(st, mtAutoCal));
    int posted = 0;
    st.Core.MainWindow.Hooks.PostStartupMessage = [&] { ++posted; };
    MainWindowShown(st);
    MainWindowShown(st);  // shown again after being hidden
    EXPECT_EQ(posted, 1);
    ShowHideStopped(st, true);
    EXPECT_TRUE(MainTimerEnabled(st, mtStopButton));
    MainTimerFired(st, mtStopButton);
    EXPECT_FALSE(MainTimerEnabled(st, mtStopButton));
}

TEST_F(MainTickTest, ClosingSequence) {
    TempDir dir;
    st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
    InstallModuleHooks(st);
    RegisterAllSettings(st);
    SetRunControlRun(st);
    // A lost link closes at once, storing nothing.
    st.Core.Link.CommErrorFlag = true;
    EXPECT_TRUE(MainWindowCloseQuery(st));
    EXPECT_FALSE(fs::exists(GetPowerOffSetupFileName(st)));
    st.Core.Link.CommErrorFlag = false;
    // Unsaved calibration changes: Cancel keeps the program running.
    bool changed = true;
    int stored = 0;
    st.Core.Hooks.CalibrationFlashChanged = [&] { return changed; };
    st.Core.Hooks.StoreChangedCalibrationFlash = [&] { ++stored; };
    dialogs.answers = {2};
    EXPECT_FALSE(MainWindowCloseQuery(st));
    EXPECT_FALSE(st.Core.MainWindow.Closing);
    EXPECT_EQ(GetRunControlState(st), rcsStop);
    dialogs.answers = {0};
    EXPECT_TRUE(MainWindowCloseQuery(st));
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(fs::exists(GetPowerOffSetupFileName(st)));
    EXPECT_TRUE(st.Core.MainWindow.AcquisitionSuspended);
}

// Stopped with nothing on the link, the tick slows down; Run and Single speed it up at once, and so
// does anything left to read or to reconnect while stopped.
TEST_F(MainTickTest, TheTickSlowsDownWhileStoppedAndIdle) {
    TempDir dir;
    st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
    InstallModuleHooks(st);
    RegisterAllSettings(st);
    st.Core.Hooks.AcqProcessStep = [] {};
    int told = 0;  // what the window was told of the tick's timer
    st.Core.MainWindow.Hooks.TimerChanged = [&](TMainTimer t, const TMainTimerSlot&) { told += t == mtAcqProcess; };
    auto pace = [&] { return st.Core.MainWindow.Timers[mtAcqProcess].IntervalMs; };
    SetRunControlStop(st);
    MainAcquisitionTick(st);
    EXPECT_EQ(pace(), kStoppedAcqTickMs);
    for (const int run : {rcsRun, rcsSingle}) {
        SetRunControlState(st, run);
        const int fast = run == rcsSingle ? kSingleAcqTickMs : kAcqTickMs;
        EXPECT_EQ(pace(), fast) << run;  // before the next tick
        MainAcquisitionTick(st);
        EXPECT_EQ(pace(), fast) << run;
        SetRunControlStop(st);
        MainAcquisitionTick(st);
        EXPECT_EQ(pace(), kStoppedAcqTickMs) << run;
    }
    // A Single that waits longer than its fast start goes on at the acquiring pace.
    SetRunControlSingle(st);
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         pace() != kAcqTickMs && std::chrono::steady_clock::now() < until;)
        MainAcquisitionTick(st);
    EXPECT_EQ(pace(), kAcqTickMs);
    SetRunControlStop(st);
    MainAcquisitionTick(st);
    bool* busy[] = {&st.Instrument.AcqStreamingFlag, &st.Instrument.BreakDrainFlag, &st.Core.Link.CommErrorFlag};
    for (bool* flag : busy) {
        *flag = true;
        MainAcquisitionTick(st);
        EXPECT_EQ(pace(), kAcqTickMs);
        *flag = false;
        MainAcquisitionTick(st);
        EXPECT_EQ(pace(), kStoppedAcqTickMs);
    }
    told = 0;
    MainAcquisitionTick(st);
    EXPECT_EQ(told, 0);  // the pace unchanged: the window's timer is left alone
}

TEST_F(MainTickTest, AConnectedRemoteClientKeepsTheWindowOpenUnlessASignalAsks) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
    st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
    InstallModuleHooks(st);
    RegisterAllSettings(st);
    std::string error;
    ASSERT_TRUE(StartRemoteServer(st, {}, error)) << error;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", st.Core.Remote->SocketPath().c_str());
    ASSERT_EQ(GuardedConnect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    test::WaitUntil([&] { return st.Core.RemoteClientsConnected(); }, [&] { st.Core.Remote->Poll(20); });
    ASSERT_TRUE(st.Core.RemoteClientsConnected());
    try {
        MainWindowCloseQuery(st);
        ADD_FAILURE() << "the close was not refused";
    } catch (const std::runtime_error& e) {
        // The "ActiveCOMclient" text, then who the clients are and what to do.
        EXPECT_EQ(std::string(e.what()).rfind(st.Env().Text("ActiveCOMclient"), 0), 0u) << e.what();
        EXPECT_EQ(std::string(e.what()), ActiveRemoteClientsText(st));
    }
    EXPECT_TRUE(MainWindowCloseQuery(st, true));
    ::close(fd);
}

}  // namespace
}  // namespace zs

namespace zs {
namespace {

// Demo mode end to end: the start-up brings the simulated instrument up, and the main tick acquires
// continuously from it into the channel signals.
TEST_F(StartUpTest, DemoModeAcquiresIntoTheChannelSignals) {
    ASSERT_EQ(RunStartupSequence(*state, ui), 0);
    ASSERT_TRUE(state->Instrument.UnitReadyFlag);
    ASSERT_EQ(GetRunControlState(*state), rcsRun);
    const TSignalObj& ch1 = state->Signal.YT(Ch1);
    test::WaitUntil([&] { return state->Instrument.AcqCounter >= 3; }, [&] { MainAcquisitionTick(*state); });
    const int acquisitions = state->Instrument.AcqCounter;
    EXPECT_GE(acquisitions, 3);
    ASSERT_GT(ch1.KolPointsAbs(), 0);
    // The simulated Ch1 generator is a sine: the points vary and none is missing.
    double lo = 1e300, hi = -1e300;
    int missing = 0;
    for (int i = 0; i < ch1.KolPointsAbs(); ++i) {
        const double v = ch1.GetReAbs(i);
        if (v == NoPointValue) {
            ++missing;
            continue;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(missing, 0) << "of " << ch1.KolPointsAbs() << " points, sampling mode " << GetSamplingMode(*state);
    EXPECT_GT(hi - lo, 0.0);
    EXPECT_FALSE(state->Core.Link.CommErrorFlag);
}

}  // namespace
}  // namespace zs
