// The end of an acquisition: the order of the stages of the pass and of its refresh, which of them are
// due in which pass, the early end when a stage takes the acquisition, the stop after a count and the
// signal states the pass leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "core/UserDataFolders.h"
#include "instrument/AcqCycle.h"
#include "program/AfterAcquisition.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Copies the names in table order, so a whole table can be compared with one EXPECT_EQ and a
// mismatch prints readable names.
std::vector<std::string> Names(std::span<const TAfterAcquisitionStage> stages) {
    std::vector<std::string> names;
    for (const TAfterAcquisitionStage& s : stages) names.push_back(s.Name);
    return names;
}

// The end-of-acquisition order: later stages read what earlier ones produced.
const std::vector<std::string> kPass = {"optical converter",
                                        "auto-save",
                                        "scales of the record",
                                        "autoscale",
                                        "ADC calibration",
                                        "channel calibration",
                                        "timebase calibration",
                                        "pattern-trigger search",
                                        "jitter",
                                        "signal states",
                                        "math and spectra",
                                        "TDR/TDT normalization",
                                        "XY",
                                        "channels painted",
                                        "top texts",
                                        "colour grade",
                                        "markers",
                                        "heterogeneity",
                                        "histogram",
                                        "eye diagram",
                                        "waveform database",
                                        "mask test",
                                        "marker controls",
                                        "status texts",
                                        "stop after N acquisitions",
                                        "refresh",
                                        "deferred channel action"};
// The refresh has a table of its own. In the trace of a full pass these names do not follow the
// pass's list but sit inside it, between "refresh" and "deferred channel action", because the
// "refresh" stage runs them.
const std::vector<std::string> kRefresh = {"counter reset",
                                           "signal under the mouse",
                                           "hidden sources",
                                           "memory bars",
                                           "trigger frequency",
                                           "language",
                                           "marker readouts",
                                           "zoom zone signals",
                                           "mask layers",
                                           "deferred requests",
                                           "histogram from the database",
                                           "mask test on the database",
                                           "eye from the database",
                                           "measurements",
                                           "TDR/TDT measurements",
                                           "result pages",
                                           "zoom scales",
                                           "calibration check",
                                           "markers after the acquisition",
                                           "zoom frames and labels"};

// Pins both tables entry by entry, so adding, renaming or moving a stage means editing kPass or
// kRefresh too. The summary is then checked as a subsequence of kPass: other stages may stand
// between its steps, but their relative order must hold.
TEST(AfterAcquisitionStages, TheTablesKeepTheEndOfAcquisitionOrder) {
    EXPECT_EQ(Names(AfterAcquisitionStages()), kPass);
    EXPECT_EQ(Names(AfterAcquisitionUpdateStages()), kRefresh);
    // The system's own summary, in its order: auto-save, the next phase of a running autoscale or
    // calibration, the pattern search, jitter, math and spectra, the TDR/TDT normalization, markers,
    // histograms, the eye, the database, the mask test, the status texts, the stop after N; then the
    // screens repaint.
    const std::vector<std::string> summary = {"auto-save",
                                              "autoscale",
                                              "ADC calibration",
                                              "pattern-trigger search",
                                              "jitter",
                                              "math and spectra",
                                              "TDR/TDT normalization",
                                              "markers",
                                              "histogram",
                                              "eye diagram",
                                              "waveform database",
                                              "mask test",
                                              "status texts",
                                              "stop after N acquisitions",
                                              "refresh"};
    // Index in kPass of the last step found; each search starts there and never looks back.
    // "auto-save" is found at 1, so "autoscale" is sought from 1 and found at 3. Were it moved
    // ahead of "auto-save", the search would run to the end.
    size_t at = 0;
    for (const std::string& step : summary) {
        const auto it = std::find(kPass.begin() + static_cast<long>(at), kPass.end(), step);
        // Fatal on purpose: after a miss the position would be the end of kPass, and each later
        // step would be reported as out of order too.
        ASSERT_NE(it, kPass.end()) << step << " out of order";
        at = static_cast<size_t>(it - kPass.begin());
    }
    // Only the autoscale and the jitter computation take an acquisition for themselves.
    std::vector<std::string> taking;
    // Takes is empty for a stage that cannot end the pass, so testing it as a condition picks out
    // those that can.
    for (const TAfterAcquisitionStage& s : AfterAcquisitionStages())
        if (s.Takes) taking.push_back(s.Name);
    EXPECT_EQ(taking, (std::vector<std::string>{"autoscale", "jitter"}));
}

// Runs RunStages on a small table of its own, apart from the program's stages. A stage without Due
// runs unconditionally, one whose Due returns false leaves no trace, and one whose Takes returns
// true is still traced itself but nothing after it is.
TEST(AfterAcquisitionStages, AStageThatTakesTheAcquisitionEndsThePass) {
    TProgramState st;
    std::vector<std::string> trace;
    // Static so that the captureless lambda in the table can read it; an ordinary local would have
    // to be captured.
    static bool taken;
    const TAfterAcquisitionStage stages[] = {
        {.Name = "first"},
        {.Name = "skipped", .Due = [](const TProgramState&, const TAcqPass&) { return false; }},
        {.Name = "taker", .Takes = [](TProgramState&, const TAcqPass&) { return taken; }},
        {.Name = "last"},
    };
    for (const bool takes : {false, true}) {
        taken = takes;
        // Both rounds share the vector, and names are appended to it.
        trace.clear();
        RunStages(stages, st, {.Trace = &trace});
        EXPECT_EQ(trace, takes ? (std::vector<std::string>{"first", "taker"})
                               : (std::vector<std::string>{"first", "taker", "last"}));
    }
}

// A state that start-up has not installed (the acquisition engine's own tests) runs the instrument's
// stages and the few every state has: the signal states and functions, the signal under the mouse, the
// deferred requests and the measurements.
TEST(AfterAcquisitionStages, WithoutTheModulesOnlyTheInstrumentsOwnStagesRun) {
    // A bare state: no module hooks are installed and WithModules is left unset, unlike in the
    // fixture below.
    TProgramState st;
    std::vector<std::string> trace;
    RunAfterAcquisitionStages(st, {.Trace = &trace});
    // The last four names come from the refresh table, run from within "refresh".
    EXPECT_EQ(trace, (std::vector<std::string>{"signal states", "math and spectra", "channels painted",
                                               "stop after N acquisitions", "refresh", "counter reset",
                                               "signal under the mouse", "deferred requests", "measurements"}));
}

// The program's state as start-up makes it (without a window): every module takes part.
class AfterAcquisitionTest : public ::testing::Test {
protected:
    // The model code is set before the model tables and the channel configuration are made. The
    // engine hooks then replace the beep, the database stop and the file saving with entries in
    // the same trace that receives the stage names, so a test can check where in the pass each
    // effect happens.
    AfterAcquisitionTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        InstallModuleHooks(st);
        InitLanguages(st);
        RegisterAllSettings(st);
        exec("Header OFF");
        st.Core.Identity.ModelCode = static_cast<uint8_t>(tou_H5804_05);
        SetModelTables(st);
        ConfigureForChannelCount(st);
        SetSamplingModeSelector(st, smsRealTime);
        TAcqEngineHooks& e = st.Instrument.Acq.Engine;
        e.Beep = [this] { trace.push_back("beep"); };
        e.StopDatabaseAcquisition = [this] { trace.push_back("stop database"); };
        // Channels count from 0 here, so ch 0 is logged as "save Ch1". No file is written.
        e.SaveSignalFile = [this](int ch, const std::string&, int) {
            trace.push_back("save Ch" + std::to_string(ch + 1));
            return true;
        };
    }
    std::string exec(const std::string& line) { return st.Root().Exec(line, false); }
    // Removes the first occurrence of each absent name from a copy of the list. Each one must be
    // in the list, since erasing end() is undefined.
    static std::vector<std::string> Without(std::vector<std::string> names, const std::vector<std::string>& absent) {
        for (const std::string& n : absent) names.erase(std::find(names.begin(), names.end(), n));
        return names;
    }

    // Members are destroyed in reverse order, so the state goes before the dialogs it points to
    // and the folder its user data lives in.
    test::TempDir dir;
    test::FakeDialogs dialogs;
    TProgramState st;
    std::vector<std::string> trace;
};

TEST_F(AfterAcquisitionTest, FullPassWhileRunning) {
    SetRunControlState(st, rcsRun);
    RunAfterAcquisitionStages(st, {.WithModules = true, .Trace = &trace});
    // These two stages are not due in this pass. That leaves 25 of the 27 names; the 20 of the
    // refresh go in before the last one, and two of those are dropped below, which makes 43.
    std::vector<std::string> pass = Without(kPass, {"auto-save", "XY"});
    pass.insert(std::find(pass.begin(), pass.end(), "deferred channel action"), kRefresh.begin(), kRefresh.end());
    // Result pages need RefreshPages and the calibration check needs AutoCalCheckDue; this test
    // sets neither.
    EXPECT_EQ(trace, Without(pass, {"result pages", "calibration check"}));
    // "stop after N acquisitions" is in the trace even here: the stage runs in each pass but stops
    // only when its condition is met.
    EXPECT_EQ(GetRunControlState(st), rcsRun);
}

TEST_F(AfterAcquisitionTest, StoppedAfterTheCountWithSaveAndBeep) {
    exec("Acq:RunUntil NAcq");
    exec("Acq:NAcq 1");
    exec("Acq:Action Beep,Save");
    // With Ch3 and Ch4 hidden, the saves expected below are those of Ch1 and Ch2.
    exec("Ch3:Display OFF");
    exec("Ch4:Display OFF");
    SetRunControlState(st, rcsRun);
    // One acquisition counted against a limit of one, so this very pass has to stop.
    st.Instrument.AcqCounter = 1;
    st.Core.MainWindow.AutoCalCheckDue = true;
    // Drops anything the hooks may have logged during the setup.
    trace.clear();
    RunAfterAcquisitionStages(st, {.WithModules = true, .FromTick = true, .Trace = &trace});  // no periodic work
    // Position of a name in the trace, or trace.size() when it is absent. A missing step therefore
    // fails the comparison with its successor, and equality with the size means the stage did not
    // run.
    const auto at = [&](const std::string& name) {
        return std::find(trace.begin(), trace.end(), name) - trace.begin();
    };
    // A stage's name is logged before its work, so the saves follow "auto-save", and the beep and
    // the database stop fall between the stop stage and "refresh". Other stages may come in
    // between.
    const std::vector<std::string> inOrder = {"optical converter",
                                              "auto-save",
                                              "save Ch1",
                                              "save Ch2",
                                              "autoscale",
                                              "status texts",
                                              "stop after N acquisitions",
                                              "beep",
                                              "stop database",
                                              "refresh",
                                              "counter reset",
                                              "deferred channel action"};
    for (size_t i = 1; i < inOrder.size(); ++i) EXPECT_LT(at(inOrder[i - 1]), at(inOrder[i])) << inOrder[i];
    // FromTick keeps the two periodic stages out, although the calibration check is marked as due.
    EXPECT_EQ(at("trigger frequency"), static_cast<long>(trace.size()));
    EXPECT_EQ(at("calibration check"), static_cast<long>(trace.size()));
    EXPECT_EQ(GetRunControlState(st), rcsStop);
    EXPECT_EQ(st.Instrument.AcqCounter, 0);           // the refresh restarted the count after the stop
    EXPECT_TRUE(st.Core.MainWindow.AutoCalCheckDue);  // left for a pass that may do periodic work
}

// With modules, pages and a due calibration check, and without FromTick, the complete refresh
// table runs.
TEST_F(AfterAcquisitionTest, RefreshAloneWithPagesAndTheCalibrationCheck) {
    st.Core.MainWindow.AutoCalCheckDue = true;
    RunAfterAcquisitionUpdateStages(st, {.WithModules = true, .RefreshPages = true, .Trace = &trace});
    EXPECT_EQ(trace, kRefresh);
    // Running the check clears the flag.
    EXPECT_FALSE(st.Core.MainWindow.AutoCalCheckDue);
    // The stopped step's refresh reaches the same table through the instrument's hook.
    trace.clear();
    // Set again because the first refresh used it up. This call takes no trace, so the flag
    // staying set is what shows that the check was held back.
    st.Core.MainWindow.AutoCalCheckDue = true;
    st.Calibration.CalibrationRunning = true;  // no check while a calibration runs
    AfterAcquisitionUpdate(st, false, false);
    EXPECT_TRUE(st.Core.MainWindow.AutoCalCheckDue);
}

// Ch1, Ch3 and Ch4 have new data, but Ch4 is hidden: it ends as absent, not painted. M2, marked
// for recalculation, is calculated in the same pass.
TEST_F(AfterAcquisitionTest, SignalStatesAfterTheAcquisition) {
    exec("Ch4:Display OFF");
    st.Instrument.Acq.NewDataFlags = {true, false, true, true};
    st.Signal.SignalStatus.SetSigStatus(snM2, ssMustRecalc);
    AfterAcquisitionProcessing(st, false);
    const TStatusSignalov& s = st.Signal.SignalStatus;
    EXPECT_EQ(s.GetSigStatus(Ch1), ssPainted);
    EXPECT_EQ(s.GetSigStatus(snCh3), ssPainted);
    EXPECT_EQ(s.GetSigStatus(snCh4), ssIsAbsent);
    EXPECT_EQ(s.GetSigStatus(snM2), ssCalculated);
    // The pass uses up the flags of all four channels, including that of the hidden Ch4, so the
    // next pass does not take old data for new.
    EXPECT_EQ(st.Instrument.Acq.NewDataFlags, (std::array<bool, 4>{}));
}

}  // namespace
}  // namespace zs::test
