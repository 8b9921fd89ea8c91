// The end of an acquisition: the order of the stages of the pass and of its refresh, which of them are
// due in which pass, the early end when a stage takes the acquisition, the stop after a count and the
// signal states the pass leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MainCommands.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqEngineFixture.h"
#include "program/AfterAcquisition.h"

namespace zs::test {
namespace {

std::vector<std::string> Names(std::span<const TAfterAcquisitionStage> stages) {
    std::vector<std::string> names;
    for (const TAfterAcquisitionStage& s : stages) names.push_back(s.Name);
    return names;
}

// The end-of-acquisition order: later stages read what earlier ones produced.
const std::vector<std::string> kPass = {"optical converter",
                                        "auto-save",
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
const std::vector<std::string> kRefresh = {"counter reset",
                                           "signal under the mouse",
                                           "hidden sources",
                                           "memory bars",
                                           "trigger frequency",
                                           "language",
                                           "marker readouts",
                                           "zoom zone signals",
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
    size_t at = 0;
    for (const std::string& step : summary) {
        const auto it = std::find(kPass.begin() + static_cast<long>(at), kPass.end(), step);
        ASSERT_NE(it, kPass.end()) << step << " out of order";
        at = static_cast<size_t>(it - kPass.begin());
    }
    // Only the autoscale and the jitter computation take an acquisition for themselves.
    std::vector<std::string> taking;
    for (const TAfterAcquisitionStage& s : AfterAcquisitionStages())
        if (s.Takes) taking.push_back(s.Name);
    EXPECT_EQ(taking, (std::vector<std::string>{"autoscale", "jitter"}));
}

TEST(AfterAcquisitionStages, AStageThatTakesTheAcquisitionEndsThePass) {
    TProgramState st;
    std::vector<std::string> trace;
    static bool taken;
    const TAfterAcquisitionStage stages[] = {
        {.Name = "first"},
        {.Name = "skipped", .Due = [](const TProgramState&, const TAcqPass&) { return false; }},
        {.Name = "taker", .Takes = [](TProgramState&, const TAcqPass&) { return taken; }},
        {.Name = "last"},
    };
    for (const bool takes : {false, true}) {
        taken = takes;
        trace.clear();
        RunStages(stages, st, {.Trace = &trace});
        EXPECT_EQ(trace, takes ? (std::vector<std::string>{"first", "taker"})
                               : (std::vector<std::string>{"first", "taker", "last"}));
    }
}

class AfterAcquisitionTest : public AcqEngineFixture {
protected:
    void SetUp() override {
        SetSamplingModeSelector(state, smsRealTime);
        acq().Engine.Beep = [this] { trace.push_back("beep"); };
        acq().Engine.StopDatabaseAcquisition = [this] { trace.push_back("stop database"); };
        acq().Engine.SaveSignalFile = [this](int ch, const std::string&, int) {
            trace.push_back("save Ch" + std::to_string(ch + 1));
            return true;
        };
    }
    std::vector<std::string> Without(std::vector<std::string> names, const std::vector<std::string>& absent) {
        for (const std::string& n : absent) names.erase(std::find(names.begin(), names.end(), n));
        return names;
    }
    std::vector<std::string> trace;
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(AfterAcquisitionTest, FullPassWhileRunning) {
    SetRunControlState(state, rcsRun);
    RunAfterAcquisitionStages(state, {.Trace = &trace});
    std::vector<std::string> pass = Without(kPass, {"auto-save", "XY"});
    pass.insert(std::find(pass.begin(), pass.end(), "deferred channel action"), kRefresh.begin(), kRefresh.end());
    EXPECT_EQ(trace, Without(pass, {"result pages", "calibration check"}));
    EXPECT_EQ(GetRunControlState(state), rcsRun);
}

TEST_F(AfterAcquisitionTest, StoppedAfterTheCountWithSaveAndBeep) {
    exec("Acq:RunUntil NAcq");
    exec("Acq:NAcq 1");
    exec("Acq:Action Beep,Save");
    exec("Ch3:Display OFF");
    exec("Ch4:Display OFF");
    SetRunControlState(state, rcsRun);
    state.Instrument.AcqCounter = 1;
    state.Core.MainWindow.AutoCalCheckDue = true;
    trace.clear();
    AfterAcquisitionProcessing(state, true);  // from the tick: no periodic work
    const auto at = [&](const std::string& name) {
        return std::find(trace.begin(), trace.end(), name) - trace.begin();
    };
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
    EXPECT_EQ(at("trigger frequency"), static_cast<long>(trace.size()));
    EXPECT_EQ(at("calibration check"), static_cast<long>(trace.size()));
    EXPECT_EQ(GetRunControlState(state), rcsStop);
    EXPECT_EQ(state.Instrument.AcqCounter, 0);           // the refresh restarted the count after the stop
    EXPECT_TRUE(state.Core.MainWindow.AutoCalCheckDue);  // left for a pass that may do periodic work
}

TEST_F(AfterAcquisitionTest, RefreshAloneWithPagesAndTheCalibrationCheck) {
    state.Core.MainWindow.AutoCalCheckDue = true;
    RunAfterAcquisitionUpdateStages(state, {.RefreshPages = true, .Trace = &trace});
    EXPECT_EQ(trace, kRefresh);
    EXPECT_FALSE(state.Core.MainWindow.AutoCalCheckDue);
    // The stopped step's refresh reaches the same table through the instrument's hook.
    trace.clear();
    state.Core.MainWindow.AutoCalCheckDue = true;
    state.Calibration.CalibrationRunning = true;  // no check while a calibration runs
    AfterAcquisitionUpdate(state, false, false);
    EXPECT_TRUE(state.Core.MainWindow.AutoCalCheckDue);
}

TEST_F(AfterAcquisitionTest, SignalStatesAfterTheAcquisition) {
    exec("Ch4:Display OFF");
    acq().NewDataFlags = {true, false, true, true};
    state.Signal.SignalStatus.SetSigStatus(snM2, ssMustRecalc);
    AfterAcquisitionProcessing(state, false);
    const TStatusSignalov& s = state.Signal.SignalStatus;
    EXPECT_EQ(s.GetSigStatus(Ch1), ssPainted);
    EXPECT_EQ(s.GetSigStatus(snCh3), ssPainted);
    EXPECT_EQ(s.GetSigStatus(snCh4), ssIsAbsent);
    EXPECT_EQ(s.GetSigStatus(snM2), ssCalculated);
    EXPECT_EQ(acq().NewDataFlags, (std::array<bool, 4>{}));
}

}  // namespace
}  // namespace zs::test
