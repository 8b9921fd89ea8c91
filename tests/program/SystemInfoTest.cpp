// The remote query "GetInfo", the writing of the system-information report (which must not drop the
// user's calibration changes when the file can't be written), the print's run-state guard and source
// fall-back, and the utility unit's settings and self-calibration reminder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/MainCommands.h"
#include "core/Printing.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "program/SystemInfo.h"
#include "program/UtilitySideMenu.h"
#include "signal/UtilitySettings.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

// Every setting registered, on temporary folders; the temporary folder of the report memory too.
class SystemInfoTest : public ::testing::Test {
protected:
    // The environment is redirected in the initialiser list, before the body creates the program
    // state, so whatever the program looks up from these variables while it starts leads into the
    // temporary folder and not to the user's own.
    SystemInfoTest()
        : data("XDG_DATA_HOME", (dir / "data").c_str()),
          config("XDG_CONFIG_HOME", (dir / "config").c_str()),
          temp("TEMP", dir.Path().c_str()) {
        st = std::make_unique<TProgramState>();
        st->Env().Dialogs = &dialogs;
        InstallModuleHooks(*st);
        RegisterAllSettings(*st);
        // With headers off a reply is the bare value, which is what the tests compare; a test that
        // wants the command's name in front turns them on itself.
        exec("Header OFF");
    }
    std::string exec(const std::string& line) { return st->Root().Exec(line, false); }

    // The order of these members matters: `dir` must exist before the variables that take their
    // paths from it, and `st`, declared last, is destroyed first, while the dialogs it points to
    // and the folders are still there.
    test::TempDir dir;
    test::ScopedEnv data, config, temp;
    test::FakeDialogs dialogs;
    std::unique_ptr<TProgramState> st;
};

// The match runs one way: the whole key must begin the argument. "serialnrx" is therefore answered
// as SerialNr, while "Serial", shorter than the key, is refused with the argument repeated as it
// was typed.
TEST_F(SystemInfoTest, GetInfoKeysCompareCaseInsensitivelyByTheirBeginning) {
    TInstrumentIdentity& id = st->Core.Identity.InstrumentIdentity;
    id.Year = 2001;
    id.SerNo = "Nr.00042";
    // Bytes below 0x10 show that each is padded to two digits (0x01 gives "01"), and 0xFF that the
    // digits are lower case.
    id.MAC_Address = {0x0A, 0x55, 0x01, 0x7E, 0x08, 0xFF};
    struct {
        const char* arg;
        std::string answer;
    } cases[] = {
        {"swversion", "4.5.131  (2020, Jun 25)"},
        {"SWVERSION", "4.5.131  (2020, Jun 25)"},
        {"Year", "2007"},  // a year before 2007 answers 2007
        {"SerialNr", "Nr.00042"},
        {"serialnrx", "Nr.00042"},  // the key begins the argument
        {"Serial", "Bad Argument Serial"},
        {"Interface", "Instrument not connected"},
        {"MacAddress", "0a-55-01-7e-08-ff"},
        {"debug:anything", ""},
        {"Nonsense", "Bad Argument Nonsense"},
    };
    for (const auto& c : cases) EXPECT_EQ(exec(std::string("GetInfo? ") + c.arg), c.answer) << c.arg;
    // The header names the command in capitals, but the argument after the colon keeps the case it
    // was sent in.
    exec("Header ON");
    EXPECT_EQ(exec("GetInfo? Year"), "GETINFO:Year 2007");
}

TEST_F(SystemInfoTest, TheInterfaceTextNamesTheLink) {
    st->Instrument.Selection.Current = {"LAN", "192.168.0.221"};
    EXPECT_EQ(InterfaceText(*st), "LAN  (IP = 192.168.0.221)");
    EXPECT_EQ(exec("GetInfo? IpAddress"), "  192 . 168 . 0 . 221");
    // An empty address leaves the link's name alone, with no parentheses after it.
    st->Instrument.Selection.Current = {"USB", ""};
    EXPECT_EQ(InterfaceText(*st), "USB");
    EXPECT_FALSE(MakeSysInfoView(*st).ChangeModelVisible) << "the model is chosen only for the simulated instrument";
    st->Instrument.Selection.Current = {"Demo", ""};
    EXPECT_TRUE(MakeSysInfoView(*st).ChangeModelVisible);
}

TEST_F(SystemInfoTest, AFailedReportWriteKeepsTheUnsavedCalibrationChanges) {
    // Counts the re-reads of the calibration from flash. A re-read replaces what the modules hold,
    // so it may happen only once the report is on disk.
    int reloads = 0;
    st->Instrument.Hooks.ReadAllCalibrationFlash = [&] { ++reloads; };
    // The instrument's coefficients arrive, with 7 and 8 as a recognisable pair, while the factory
    // copy below fails to arrive. The report has to cope with both in one run.
    st->Core.Hooks.ReadInstrumentAdjustment = [](TAdjustmentThen then) {
        TAdjustmentCoefficients c;
        c.StrobeParams = {7, 8};
        then(true, c);
    };
    st->Core.Hooks.ReadFactoryAdjustment = [](TAdjustmentThen then) { then(false, TAdjustmentCoefficients{}); };
    // The reads here answer at once: the report is done when the call returns.
    auto write = [&](const std::string& path, std::string& error) {
        // Empty until the callback runs, so a callback that never came is told apart from one that
        // reported failure. The callback writes to this local by reference and so has to run
        // before the lambda returns.
        std::optional<bool> written;
        WriteSysInfoReport(*st, path, [&](bool ok, const std::string& why) {
            written = ok;
            error = why;
        });
        EXPECT_TRUE(written.has_value());
        return written.value_or(false);
    };
    std::string error;
    const std::string bad = dir / "no such folder/report.txt";
    EXPECT_FALSE(write(bad, error));
    EXPECT_EQ(error, "Error Creating File " + bad);
    EXPECT_EQ(reloads, 0) << "the modules keep the user's changes when nothing was written";

    const std::string good = dir / "report.txt";
    ASSERT_TRUE(write(good, error)) << error;
    EXPECT_EQ(reloads, 1);
    // Binary mode keeps the report's "\r\n" line ends as they were written, since the comparison
    // below includes them.
    std::ifstream f(good, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const std::string report = text.str();
    // `rfind` with position 0 can match only at the very beginning, so this checks that the report
    // starts with the heading.
    EXPECT_EQ(report.rfind("\r\n                GENERAL DATA\r\n", 0), 0u);
    const size_t adjustment = report.find("ADJUSTMENT COEFFICIENTS"),
                 calibration = report.find("CALIBRATION COEFFICIENTS");
    ASSERT_NE(adjustment, std::string::npos);
    ASSERT_NE(calibration, std::string::npos);
    EXPECT_LT(adjustment, calibration);
    // The search starts at the adjustment heading, so the same words earlier in the report would
    // not satisfy it.
    EXPECT_NE(report.find("not read", adjustment), std::string::npos) << "no factory copy was read";
    EXPECT_NE(report.find("Strobe Params: 7,  8", calibration), std::string::npos);
}

TEST_F(SystemInfoTest, SaveInfoFileWarnsFirstAndRemembersTheFolder) {
    bool changed = true;
    st->Core.Hooks.CalibrationFlashChanged = [&] { return changed; };
    int dialogsRun = 0;
    std::string chosen = dir / "sub/TS_1k-2k_Info";
    std::filesystem::create_directories(dir / "sub");
    // Stands in for the file dialog: it checks what the program proposes, then returns `chosen` as
    // if the user had accepted it. The counter goes up first, so 1 means the first opening, when
    // no folder has been remembered yet; later openings must propose the folder of the last
    // successful save.
    st->Core.SaveRecall.Hooks.RunSaveDialog = [&](const TFileDialogSpec& spec, std::string& path, int&) {
        ++dialogsRun;
        EXPECT_EQ(spec.FileName, "TS_1k-2k_Info");
        EXPECT_EQ(spec.Folder, dialogsRun == 1 ? dir.Path() : dir / "sub")
            << "the folder memory's default is the temp folder";
        path = chosen;
        return true;
    };
    // Without an instrument nothing waits: the save is done when the call returns.
    auto save = [&] {
        std::optional<bool> saved;
        SaveInfoFile(*st, [&](bool ok) { saved = ok; });
        EXPECT_TRUE(saved.has_value());
        return saved.value_or(false);
    };
    dialogs.answers = {1};  // Cancel at the warning
    EXPECT_FALSE(save());
    // The warning comes before the file dialog, so cancelling it means no file name is asked for
    // at all.
    EXPECT_EQ(dialogsRun, 0);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find(st->Env().Text("lostWhenSaveInfoFile")), std::string::npos);

    // Answer 0 goes on with the save in spite of the warning.
    dialogs.answers = {0};
    EXPECT_TRUE(save());
    EXPECT_TRUE(std::filesystem::is_regular_file(chosen + ".txt")) << "the default extension is added";
    changed = false;
    EXPECT_TRUE(save());
    // The two questions are the cancelled one and the accepted one. The dialog also ran twice, for
    // the accepted save and for this one without a warning.
    EXPECT_EQ(dialogs.questions.size(), 2u) << "no warning without changes";
    EXPECT_EQ(dialogsRun, 2);

    // A file that can't be written is reported; nothing else happens.
    chosen = dir / "missing/x.txt";
    EXPECT_FALSE(save());
    ASSERT_FALSE(dialogs.messages.empty());
    // The name already ends in ".txt", and the message shows it without a second extension.
    EXPECT_EQ(dialogs.messages.back(), "Error Creating File " + chosen);
}

TEST_F(SystemInfoTest, APrintThatFailsStillPutsTheRunStateBack) {
    int breaks = 0;
    // The hook that was installed is kept and called from the counting one, so the acquisition is
    // still broken off as in the program.
    auto previous = st->Core.Hooks.BreakAcquisition;
    st->Core.Hooks.BreakAcquisition = [&](bool restart) {
        ++breaks;
        if (previous) previous(restart);
    };
    SetRunControlState(*st, rcsRun);
    ASSERT_EQ(GetRunControlState(*st), rcsRun);
    // The exception leaves the scope while the guard is alive, so only the guard's destructor can
    // bring the run state back.
    EXPECT_THROW(
        {
            TRunStateGuard guard(*st);
            EXPECT_EQ(GetRunControlState(*st), rcsStop) << "acquisition stops while the page prints";
            throw std::runtime_error("printer on fire");
        },
        std::runtime_error);
    EXPECT_EQ(GetRunControlState(*st), rcsRun);
    // The counting hook was in place before the state was set to run, so calls from there would
    // count too; only a lower bound is checked.
    EXPECT_GE(breaks, 1);
    // A program that was already stopped must stay so: the guard restores the state it found and
    // does not simply start the acquisition.
    SetRunControlState(*st, rcsStop);
    { TRunStateGuard guard(*st); }
    EXPECT_EQ(GetRunControlState(*st), rcsStop);
}

TEST_F(SystemInfoTest, PrintSettingsAndTheWindowSourceWithoutAWholeWindowImage) {
    EXPECT_EQ(exec("Print:Source?"), "CLIENT");
    EXPECT_EQ(exec("Print:Margins?"), "NORMAL");
    exec("Print:Source Window");
    EXPECT_TRUE(st->Core.Print.InvertColor->Disabled()) << "no inversion of the whole window";
    int refreshes = 0;
    st->Core.Print.Hooks.RefreshPrintPreview = [&] { ++refreshes; };
    // The second argument tells whether an image of the whole window can be had. With it the
    // chosen source stands; without it the choice falls back to the client area, and the setting
    // is rewritten, which enables the colour inversion again.
    EXPECT_EQ(ChoosePrintSource(*st, true), psWindow);
    EXPECT_EQ(ChoosePrintSource(*st, false), psClient);
    EXPECT_EQ(exec("Print:Source?"), "CLIENT") << "the setting follows";
    EXPECT_FALSE(st->Core.Print.InvertColor->Disabled());
    EXPECT_GE(refreshes, 1);
    SetPrinterList(*st, {"Office, 2nd floor", "PDF File"}, 1);
    // The index counts from zero, so 1 is "PDF File".
    EXPECT_EQ(st->Core.Print.PrintIndex->GetValueForProgram(), 1);
}

// The reminder on a clock the test turns.
class ReminderTest : public SystemInfoTest {
protected:
    ReminderTest() {
        TUtilityState& u = st->Signal.Utility;
        u.Hooks.NowMinutes = [this] { return now; };
        u.Hooks.IsMainWindowActive = [] { return true; };
        u.Hooks.RunAutoCalibration = [this](int reason) { shown.push_back(reason); };
        // The start lies a millionth of a day, about 0.0014 minutes, before the first check, so
        // the elapsed time there is small but not zero. `now` already has its value, as member
        // initialisers run before this body.
        u.StartMinutes = now - 1e-6 * 24 * 60;
    }
    // Checks at the given minutes; the reasons found at each.
    std::vector<int> CheckAt(std::initializer_list<double> minutes) {
        // The reminder keeps its state from one check to the next, so each result depends on the
        // minutes before it, and the clock stays at the last one.
        std::vector<int> r;
        for (double m : minutes) {
            now = m;
            r.push_back(CheckSelfCalibrationReminder(*st));
        }
        return r;
    }
    double now = 1000;
    std::vector<int> shown;
};

TEST_F(ReminderTest, PowerOnRemindersComeAtStartAfterTenAndAfterThirtyMinutes) {
    exec("Util:CalibrWhen PowerOn");
    // The program started at about minute 1000. Minute 1009.95 already counts as ten minutes, so
    // the limit has a little tolerance; once the reminder after thirty minutes has come, no more
    // follow, even at 2000.
    EXPECT_EQ(CheckAt({1000, 1005, 1009.95, 1020, 1030, 1090, 2000}),
              (std::vector<int>{crPowerOn, crNone, crPowerOn, crNone, crPowerOn, crNone, crNone}));
    EXPECT_EQ(shown, (std::vector<int>{crPowerOn, crPowerOn, crPowerOn}));
}

TEST_F(ReminderTest, PeriodicReminderComesAtOnceThenOncePerPeriod) {
    exec("Util:CalibrWhen Period");
    exec("Util:CalPeriod 1");
    // A period of 1 is an hour: 59 minutes after the first reminder nothing is due, 60.5 minutes
    // after it one is. Minute 1121 is again 60.5 minutes after the reminder at 1060.5.
    EXPECT_EQ(CheckAt({1000, 1030, 1059, 1060.5, 1100, 1121}),
              (std::vector<int>{crPeriod, crNone, crNone, crPeriod, crNone, crPeriod}));
}

TEST_F(ReminderTest, ADueReminderInRemoteOnlyModeIsNotShownButBecomesTheReference) {
    bool remote = true;
    st->Signal.Utility.Hooks.RemoteOnly = [&] { return remote; };
    exec("Util:CalibrWhen Period");
    exec("Util:CalPeriod 1");
    // The check still returns the reason it found; only the call that would show the reminder is
    // left out.
    EXPECT_EQ(CheckAt({1000}), (std::vector<int>{crPeriod}));
    EXPECT_TRUE(shown.empty());
    remote = false;
    EXPECT_EQ(CheckAt({1030}), (std::vector<int>{crNone})) << "the hidden reminder started the period anew";
    // 61 minutes after the hidden reminder at 1000, so the next one is due and, with remote-only
    // mode off, is shown.
    EXPECT_EQ(CheckAt({1061}), (std::vector<int>{crPeriod}));
    EXPECT_EQ(shown, (std::vector<int>{crPeriod}));
}

TEST_F(ReminderTest, TheSimulatedTemperatureDriftsTowardsFiftyDegrees) {
    exec("Util:CalibrWhen Temperat");
    exec("Util:TempChange 0.5");
    EXPECT_EQ(CheckAt({1000}), (std::vector<int>{crTemperature})) << "no temperature known yet";
    // 20 degrees moving 1/200 of the way to 50 per check: 0.65 degrees take a few checks.
    int checks = 0;
    while (CheckSelfCalibrationReminder(*st) == crNone && checks < 100) ++checks;
    // `checks` counts only those that found nothing. The clock stands still in the loop, so the
    // drift comes from the checks themselves, at first about 30 / 200 = 0.15 degrees each, and a
    // change of 0.5 needs several of them.
    EXPECT_GT(checks, 2);
    EXPECT_LT(checks, 10);
}

TEST_F(SystemInfoTest, TheEditorsOfThePolicyFollowItsBitsAndDemoModeClearsIt) {
    auto* period = dynamic_cast<TDoubleEditApplHandler*>(st->Root().FindHandlerOfFullMnemonic("Util:CalPeriod"));
    auto* change = dynamic_cast<TDoubleEditApplHandler*>(st->Root().FindHandlerOfFullMnemonic("Util:TempChange"));
    // The casts give null for a missing setting or one of another kind; the test must end here,
    // before the pointers are used.
    ASSERT_TRUE(period && change);
    EXPECT_TRUE(period->Disabled());
    EXPECT_TRUE(change->Disabled());
    // Names joined by a comma set several bits of the policy at once, and each bit enables its own
    // editor.
    exec("Util:CalibrWhen Period,Temperat");
    EXPECT_FALSE(period->Disabled());
    EXPECT_FALSE(change->Disabled());
    InitCalibrWhenState(*st);  // no instrument: demo mode
    EXPECT_EQ(CalibrWhen(*st), 0);
    EXPECT_TRUE(period->Disabled());
    // The policy is made non-zero again first, so that the 0 below can only come from the recall's
    // hook.
    exec("Util:CalibrWhen PowerOn");
    st->Core.SaveRecall.Hooks.SwitchOffSimulatedGenerators(false);
    EXPECT_EQ(CalibrWhen(*st), 0) << "the factory recall without an instrument clears the policy";
}

TEST_F(SystemInfoTest, TheUtilityMenuLeavesOutThePagesTheModelOrModeLacks) {
    // The result is a mask with one bit per page. The first argument being true takes out the demo
    // page, the second being false the calibrator page, and the two add up.
    EXPECT_EQ(UtilityDisabledPages(false, true), 0);
    EXPECT_EQ(UtilityDisabledPages(false, false), 1 << upCalibrator);
    EXPECT_EQ(UtilityDisabledPages(true, true), 1 << upDemo);
    EXPECT_EQ(UtilityDisabledPages(true, false), (1 << upDemo) | (1 << upCalibrator));
    exec("GSS:Ch1:Output Pulse");
    exec("GSS:A:Horiz:ParamMode Relative");
    TUtilDemoBinding b = UtilDemoBinding(*st, 0);
    // In relative mode the width editor is bound to a different setting, so the binding carries
    // the setting's name.
    EXPECT_EQ(b.PulseWidth, "RelPulseWidth");
    EXPECT_TRUE(b.PulseWidthEnabled);
    EXPECT_TRUE(b.EdgesEnabled);
    exec("GSS:Ch1:Output PRBS");
    exec("GSS:Ch1:Generator Off");
    // The binding is a snapshot of the settings, so it is made again after they change. PRBS has
    // no pulse width to edit but keeps its edges.
    b = UtilDemoBinding(*st, 0);
    EXPECT_FALSE(b.PulseWidthEnabled);
    EXPECT_TRUE(b.EdgesEnabled);
    EXPECT_TRUE(b.ShowPrbs);
    EXPECT_EQ(b.HorizGroup, ":GSS:A:Horiz") << "Off binds generator A";
}

}  // namespace
}  // namespace zs
