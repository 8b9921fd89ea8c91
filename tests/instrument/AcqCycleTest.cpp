// The acquisition cycle: cycle lengths, counting, the stop after a number of acquisitions, the
// autosave names and the random-equivalent-time parts (the order of the end-of-acquisition stages is
// the program's: tests/program/AfterAcquisitionTest.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/MainCommands.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqEngineFixture.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/TextProtocol.h"
#include "signal/TimeBaseSolver.h"
#include "signal/TimeBaser.h"

namespace zs::test {
namespace {

TEST(AcqCycleLength, ByModeAndCount) {
    struct Case {
        TAcqMode Mode;
        int NAvg, NEnv, Length;
    };
    const Case cases[] = {
        {TAcqMode::Average, 16, 2, 2},        {TAcqMode::Average, 31, 2, 2},        {TAcqMode::Average, 32, 2, 4},
        {TAcqMode::Average, 255, 2, 4},       {TAcqMode::Average, 256, 2, 8},       {TAcqMode::Average, 4096, 2, 8},
        {TAcqMode::EnvMinMax, 2, 6000, 6000}, {TAcqMode::EnvMin, 2, 6001, 1000000}, {TAcqMode::EnvMax, 2, 17, 17},
        {TAcqMode::Sample, 256, 6000, 1},     {TAcqMode::PeakDetect, 256, 6000, 1}, {TAcqMode::HighRes, 256, 6000, 1},
        {TAcqMode::Segmented, 256, 6000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcqCycleLengthFor(static_cast<int>(c.Mode), c.NAvg, c.NEnv), c.Length)
            << static_cast<int>(c.Mode) << " " << c.NAvg << " " << c.NEnv;
}

TEST(AcqCycleBudget, PerStepWords) {
    EXPECT_EQ(PerStepWordBudgetFor(false, 40000, 2), 12500);
    EXPECT_EQ(PerStepWordBudgetFor(false, 25000, 2), 20000);  // 50,000 words: not above the limit
    EXPECT_EQ(PerStepWordBudgetFor(true, 1000, 4), 32000);
    EXPECT_EQ(PerStepWordBudgetFor(false, 250000, 1), 4000);
}

TEST(AcqAutoSave, FileName) {
    EXPECT_EQ(AutoSaveFileName("/data/run", 7, 2), "/data/run_00007_Ch2");
    EXPECT_EQ(AutoSaveFileName("b", 123456, 4), "b_123456_Ch4");
}

class AcqCycleTest : public AcqEngineFixture {
protected:
    void SetUp() override {
        state.Instrument.UnitReadyFlag = true;
        SetSamplingModeSelector(state, smsRealTime);
    }
    // One turn as the step runs it once the stream of the previous acquisition has ended.
    void Turn() {
        state.Instrument.AcqStreamingFlag = false;
        AcqCycleTurn(state);
    }
};

TEST_F(AcqCycleTest, AverageDivisorGrowsToNAvgAndStays) {
    exec("Acq:Mode Average");
    exec("Acq:NAvg 16");
    SetRunControlState(state, rcsRun);
    std::vector<int> divisors;
    for (int i = 0; i < 40; ++i) {
        Turn();
        if (!acq().CycleFirstTurn) divisors.push_back(acq().AvgRunningCount);
    }
    EXPECT_EQ(acq().AcqCycleLength, 2);
    ASSERT_GE(divisors.size(), 20u);
    // The running count grows by one per counted acquisition up to 16.
    std::vector<int> distinct;
    for (int d : divisors)
        if (distinct.empty() || distinct.back() != d) distinct.push_back(d);
    std::vector<int> want;
    for (int i = 1; i <= 16; ++i) want.push_back(i);
    EXPECT_EQ(distinct, want);
    EXPECT_EQ(divisors.back(), 16);
}

TEST_F(AcqCycleTest, TwoChannelsOfLongRecordGetASmallerStepBudget) {
    exec("Ch3:Display OFF");
    exec("Ch4:Display OFF");
    SetRecordLength(state, 40000);
    ASSERT_EQ(GetRecLen(state), 40000);
    SetRunControlState(state, rcsRun);
    Turn();
    ASSERT_EQ(starts, std::vector<uint8_t>{0b0011});
    ASSERT_EQ(GetRecLen(state), 40000);
    EXPECT_EQ(acq().PerStepWordBudget, 12500);
}

TEST_F(AcqCycleTest, RunUntilThreeAcquisitionsStopsWithABeepAndTheRefreshResetsTheCounter) {
    int beeps = 0;
    int counterAtBeep = -1;
    acq().Engine.Beep = [&] {
        ++beeps;
        counterAtBeep = state.Instrument.AcqCounter;
    };
    exec("Acq:RunUntil NAcq");
    exec("Acq:NAcq 3");
    exec("Acq:Action Beep");
    beeps = 0;  // the tick of Beep beeps once
    SetRunControlState(state, rcsRun);
    for (int i = 0; i < 10 && GetRunControlState(state) == rcsRun; ++i) Turn();
    EXPECT_EQ(GetRunControlState(state), rcsStop);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(counterAtBeep, 3);
    EXPECT_EQ(starts.size(), 3u);
    // The refresh that closes the processing resets the counter for the next run.
    EXPECT_EQ(state.Instrument.AcqCounter, 0);
    EXPECT_FALSE(acq().AcqCounterResetPending);
    AcqProcessStep(state);
    EXPECT_EQ(starts.size(), 3u);
}

// A script stops a run and starts one at once, before any step in Stop has reset the counter: the new
// run counts its own acquisitions, so it stops after N of them, not after its first.
TEST_F(AcqCycleTest, ARunStartedRightAfterAStopCountsFromZero) {
    SetRunControlState(state, rcsRun);
    for (int i = 0; i < 40 && state.Instrument.AcqCounter < 5; ++i) Turn();
    ASSERT_EQ(state.Instrument.AcqCounter, 5);
    SetRunControlState(state, rcsStop);
    ASSERT_TRUE(acq().AcqCounterResetPending);
    exec("Acq:RunUntil NAcq");
    exec("Acq:NAcq 3");
    int counterAtStop = -1;
    starts.clear();
    SetRunControlState(state, rcsRun);
    for (int i = 0; i < 10 && GetRunControlState(state) == rcsRun; ++i) {
        Turn();
        counterAtStop = state.Instrument.AcqCounter;
    }
    EXPECT_EQ(GetRunControlState(state), rcsStop);
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(counterAtStop, 0) << "the refresh after the stop resets the counter";
}

TEST_F(AcqCycleTest, SingleStopsAfterOneCycle) {
    exec("Acq:Mode EnvMinMax");
    exec("Acq:NEnv 4");
    SetRunControlState(state, rcsSingle);
    for (int i = 0; i < 10 && GetRunControlState(state) != rcsStop; ++i) Turn();
    EXPECT_EQ(GetRunControlState(state), rcsStop);
    EXPECT_EQ(starts.size(), 4u);
    EXPECT_FALSE(state.Instrument.CyclePrepared);
}

// A stream given up before its end code (broken by a stop, or lost with the link) is no completed
// acquisition: the Single that follows starts a new one and stops only after that one has ended.
TEST_F(AcqCycleTest, SingleAfterAStreamGivenUpAcquiresAnew) {
    const std::vector<std::pair<const char*, std::function<void()>>> endings = {
        {"stopped",
         [&] {
             SetRunControlStop(state);
             BreakAcquisition(state, false);
         }},
        {"link lost",
         [&] {
             state.Core.Link.CurrentInterface.Define("Demo");
             acq().LinkIsDataSource = true;
             acq().Engine.ReadInstrumentVersions = [] { return true; };
             linkFails = true;
             AcqProcessStep(state);
             ASSERT_TRUE(IsCommError(state));
             linkFails = false;
             acq().CommErrorStepCount = kCommErrorWaitSteps;
             AcqProcessStep(state);  // reconnected
             ASSERT_FALSE(IsCommError(state));
         }},
    };
    for (const auto& [name, giveUp] : endings) {
        SCOPED_TRACE(name);
        starts.clear();
        state.Instrument.AcqCounter = 0;
        SetRunControlState(state, rcsSingle);
        Turn();
        ASSERT_EQ(starts.size(), 1u);
        state.Instrument.AcqStreamingFlag = true;  // the instrument is streaming
        giveUp();
        ASSERT_FALSE(state.Instrument.AcqStreamingFlag);
        SetRunControlState(state, rcsSingle);
        AcqCycleTurn(state);
        EXPECT_EQ(starts.size(), 2u);
        EXPECT_EQ(GetRunControlState(state), rcsSingle);
        EXPECT_EQ(state.Instrument.AcqCounter, 0);
        Turn();  // the new acquisition has ended
        EXPECT_EQ(GetRunControlState(state), rcsStop);
        EXPECT_EQ(starts.size(), 2u);
    }
}

TEST_F(AcqCycleTest, AutoSaveNamesCarryTheCounterAndChannel) {
    std::vector<std::string> saved;
    acq().Engine.SaveSignalFile = [&](int, const std::string& name, int format) {
        saved.push_back(name + " " + std::to_string(format));
        return true;
    };
    exec("Acq:RunUntil NAcq");
    exec("Acq:FileFormat Verbose");
    exec("Acq:FileName run");
    exec("Acq:Action Save");  // from a client: no dialog
    exec("Ch1:Display OFF");
    exec("Ch3:Display OFF");
    exec("Ch4:Display OFF");
    state.Instrument.AcqCounter = 7;
    AfterAcquisitionProcessing(state, false);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], AcqFileNameBase(state) + "_00007_Ch2 1");
    EXPECT_NE(AcqFileNameBase(state).find("run"), std::string::npos);
}

TEST_F(AcqCycleTest, RandomEtAcquisitionCountsOnlyAfterTwiceTheInterleaveParts) {
    ASSERT_TRUE(SetTimeBaseExact(state, smsRandom, 1000, 0.5e-9));
    ASSERT_TRUE(IsRandomEtMode(state));
    ASSERT_EQ(RandomEtInterleaveStep(state), 4);
    int sent = 0;
    acq().Engine.SendRandKExpand = [&](int k) { sent = k; };
    SetRunControlState(state, rcsRun);
    Turn();
    EXPECT_EQ(sent, 4);
    EXPECT_EQ(acq().EtPartsPerAcquisition, 8);
    for (int parts = 1; parts <= 7; ++parts) {
        acq().EtPartCount = parts;
        Turn();
        EXPECT_EQ(state.Instrument.AcqCounter, 0) << parts;
    }
    acq().EtPartCount = 8;
    Turn();
    EXPECT_EQ(state.Instrument.AcqCounter, 1);
    EXPECT_EQ(acq().EtPartCount, 0);
}

// After a break every layer and channel signal starts clean at the next start, and the decoder and
// routing start afresh with the lowest channel.
TEST_F(AcqCycleTest, ForcedLayerResetClearsEveryLayerAtTheNextStart) {
    std::vector<int> cleared;
    acq().Engine.ClearSignalLayer = [&](int sn) { cleared.push_back(sn); };
    exec("Ch1:Display OFF");
    state.Instrument.ForceLayerReset = true;
    acq().SpecCode.FWaiting_Command_SpecCode = true;
    acq().CurrentStreamChannel = 3;
    SetRunControlState(state, rcsRun);
    Turn();
    EXPECT_EQ(cleared, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(state.Instrument.ForceLayerReset);
    EXPECT_FALSE(acq().SpecCode.FWaiting_Command_SpecCode);
    EXPECT_EQ(acq().CurrentStreamChannel, 1);
    EXPECT_EQ(starts, std::vector<uint8_t>{0b1110});
    EXPECT_EQ(setups, 1);
}

// No channel enabled: the turn is skipped (no count, no start, no assertion) and retried each step.
TEST_F(AcqCycleTest, NoChannelEnabledSkipsTheTurn) {
    // The channel settings keep the last channel acquired; hold their consistency rule off to reach
    // the state a model change or a setup could leave.
    for (auto& h : state.Signal.Channels.H) h.EnableChangeBusy = true;
    for (int ch = 1; ch <= 4; ++ch) exec("Ch" + std::to_string(ch) + ":Display OFF");
    for (auto& h : state.Signal.Channels.H) h.EnableChangeBusy = false;
    SetRunControlState(state, rcsRun);
    for (int i = 0; i < 3; ++i) AcqProcessStep(state);
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(state.Instrument.CyclePrepared);
    EXPECT_EQ(state.Instrument.AcqCounter, 0);
    exec("Ch2:Display ON");
    AcqProcessStep(state);
    EXPECT_EQ(starts, std::vector<uint8_t>{0b0010});
}

TEST_F(AcqCycleTest, FailedStartShowsTheHint) {
    state.Core.Link.CurrentInterface.Define("LAN");
    startResult = false;
    SetRunControlState(state, rcsRun);
    Turn();
    ASSERT_EQ(state.Core.Hints.Count(), 1u);
    EXPECT_EQ(state.Core.Hints.Text(0), "C O M M U N I C A T I O N   E R R O R ! on start");
}

}  // namespace
}  // namespace zs::test
