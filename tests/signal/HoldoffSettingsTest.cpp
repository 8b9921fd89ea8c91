// Holdoff and pattern lock: the multiplicity and start-bit limits, entering holdoff by events with
// the meter divider set up (and refused for a divider the meter cannot make), the low-frequency
// fall-back, the mode selectors of clients, the requested times, and the eye-line bit scan.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "AcqSettingsFixture.h"
#include "core/TextCommands.h"
#include "framework/CommandWait.h"
#include "framework/SettingsAccess.h"
#include "framework/SettingsEnv.h"
#include "signal/AcqSettingsHooks.h"

namespace zs::test {
namespace {

TEST(HoldoffModeObj, MultiplicityReachesTheShortestHoldoff) {
    THoldoffModeObj o;
    o.SetHoffByEvents(true);
    o.SetEventsOrPatternLength(127);
    o.SetHoldoffByEventsFreq(1e9);
    // 127 / 1e9 = 127 ns; 2 us / 127 ns = 15.75, to 16; 16 x 127 ns = 2.032 us is enough.
    EXPECT_EQ(o.Multiplicity(), 16);
    o.SetHoldoffByEventsFreq(1e7);  // 12.7 us: one pattern is enough
    EXPECT_EQ(o.Multiplicity(), 1);
    o.SetPatternLock(true);  // but pattern lock takes two
    EXPECT_EQ(o.Multiplicity(), 2);
    o.SetFindPatternSearch(true);
    EXPECT_EQ(o.Multiplicity(), 1);
    // A length whose count rounds down below the minimum takes one more.
    THoldoffModeObj p;
    p.SetHoffByEvents(true);
    p.SetEventsOrPatternLength(100);
    p.SetHoldoffByEventsFreq(1.4e8);  // 714 ns: 2.8 -> 3, 3 x 714 ns = 2.14 us
    EXPECT_EQ(p.Multiplicity(), 3);
    p.SetHoldoffByEventsFreq(1.4e8 * 1.005);  // within 1 %: ignored
    EXPECT_EQ(p.HoldoffByEventsFreq(), 1.4e8);
}

TEST(HoldoffModeObj, RegisterCodeOfAStartBit) {
    THoldoffModeObj o;
    o.SetEventsOrPatternLength(100);
    o.SetExtDivider(2);
    o.SetEveryBit(false);
    ASSERT_EQ(o.AllDividers(), 2);
    EXPECT_EQ(o.GetCodeOfRegisterForBit(3), 52);  // Round(3 x 101 / 2 = 151.5) = 152, mod 100
    EXPECT_EQ(o.GetCodeOfRegisterForBit(0), 0);
    o.SetEveryBit(true);
    EXPECT_EQ(o.GetCodeOfRegisterForBit(3), 3);
    THoldoffModeObj small;  // more dividers than bits: the bit picks the copy
    small.SetEventsOrPatternLength(7);
    small.SetExtDivider(16);
    // x = 8 / 16, c = 7 x (3 mod 2): (3 + 7) x 0.5 = 5.
    EXPECT_EQ(small.GetCodeOfRegisterForBit(3), 5);
}

class HoldoffTest : public AcqSettingsFixture {
protected:
    HoldoffTest() {
        log.Answer("Trig:Holdoff:Events:TrigFreq? 0", [this] { return FormatCommandReal(eventsFreq); });
        log.Answer("Freq:MaxDivider? 0", [this] { return std::to_string(maxDivider.value); });
        headerOff();
    }
    THoldoffUnit& u() { return state.Signal.Holdoff; }
    // The largest divider of the instrument's counter. The program asks for it once; a new value
    // stands for another instrument, which is asked again.
    struct ReportedDivider {
        TProgramState& state;
        int value;
        ReportedDivider& operator=(int v) {
            value = v;
            state.Signal.Senders.FreqMaxDivider = 0;
            return *this;
        }
    };
    double eventsFreq = 1e9;
    ReportedDivider maxDivider{state, 16};
};

TEST_F(HoldoffTest, EnteringEventsSetsUpTheMeterDivider) {
    log.Clear();
    exec("INSTR:Trig:HoldoffMd Events");
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmEvents);
    EXPECT_TRUE(u().Obj.HoffByEvents());
    // 1 GHz is too fast for the counter: the largest divider first, then 4 (250 MHz).
    EXPECT_EQ(log.Count("SendHoldoffSetCount 16 2000"), 1);
    EXPECT_EQ(log.Count("SendHoldoffSetCount 4 20000"), 1);
    EXPECT_EQ(u().Obj.FreqMeterDivider, 4);
    EXPECT_EQ(u().Obj.HoldoffByEventsFreq(), 2.5e8);
    EXPECT_EQ(u().Obj.InternalDivider(), 4);
    // 127 events at 250 MHz are 508 ns: 4 of them for 2 us.
    EXPECT_EQ(u().Obj.Multiplicity(), 4);
    EXPECT_EQ(log.Last("SendHoldoffPatternLength"), "SendHoldoffPatternLength 508");
    EXPECT_EQ(log.Last("SendHoldoffMode"), "SendHoldoffMode 2");
    EXPECT_FALSE(u().Events->Disabled());
    EXPECT_TRUE(u().HoldoffTime->Disabled());
    EXPECT_EQ(exec("Trig:HoldoffEvents?"), "127 \xC3\x97 16");
    EXPECT_EQ(exec("SHADOW:Trig:DRateLabel?"), "ERROR");  // not for clients
    EXPECT_EQ(u().DRateLabel->GetValueForProgram(), "1 GBit/s");
    exec("INSTR:Trig:HoldoffMd Time");
    EXPECT_FALSE(u().Obj.HoffByEvents());
    EXPECT_EQ(log.Last("SendHoldoffMode"), "SendHoldoffMode 0");
}

TEST_F(HoldoffTest, LowFrequencyFallsBack) {
    eventsFreq = 1e5;
    exec("INSTR:Trig:HoldoffMd Random");
    exec("INSTR:Trig:HoldoffMd Events");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(
        dialogs.questions[0],
        "Low Trigger Frequency: Trigger Input Frequency value ( 0 Hz) is very small for Holdoff By Events or Pattern "
        "Lock");
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmRandom);
    EXPECT_EQ(exec("INSTR:Trig:HoldoffMd?"), "RANDOM");
    EXPECT_FALSE(u().Obj.HoffByEvents());
}

TEST_F(HoldoffTest, MaximumDividerTheMeterCannotMakeIsRefused) {
    for (int bad : {64, 1024, 0, -3}) {
        dialogs.messages.clear();
        maxDivider = bad;
        EXPECT_NO_THROW(exec("INSTR:Trig:HoldoffMd Events")) << bad;
        ASSERT_EQ(dialogs.messages.size(), 1u) << bad;
        EXPECT_NE(dialogs.messages[0].find(std::to_string(bad) + " as its trigger counter's largest divider"),
                  std::string::npos)
            << dialogs.messages[0];
        EXPECT_NE(dialogs.messages[0].find("1 to 32"), std::string::npos);
        EXPECT_EQ(GetHoldoffPatternMode(state), hpmTime) << bad;
        EXPECT_TRUE(dialogs.questions.empty());
    }
    // A divider that is no power of two never leads past it.
    maxDivider = 20;
    exec("INSTR:Trig:HoldoffMd Events");
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmEvents);
    EXPECT_EQ(u().Obj.FreqMeterDivider, 4);
}

TEST_F(HoldoffTest, EveryBitOfALengthBelowAPowerOfTwo) {
    exec("INSTR:Trig:PatternLockMode Manual");
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmPattern);
    EXPECT_TRUE(u().Obj.EveryBit());
    EXPECT_EQ(u().PattDelay->Max(), 126);  // min(254 - 7, 126)
    EXPECT_TRUE(u().Obj.PatternLock());
    exec("Trig:PattDelay 5");
    EXPECT_EQ(log.Last("SendHoldoffEventsDelay"), "SendHoldoffEventsDelay 5");
    exec("Trig:PattLen 100");
    EXPECT_FALSE(u().Obj.EveryBit());
    EXPECT_EQ(GetEventsCount(state), 100);
    EXPECT_EQ(exec("INSTR:Trig:PatternLockMode?"), "MANUAL");
    exec("INSTR:Trig:PatternLockMode Off");
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmTime);
    EXPECT_FALSE(u().Obj.PatternLock());
}

TEST_F(HoldoffTest, AutoDetectWithAnEmptyListSwitchesPatternLockOff) {
    ASSERT_TRUE(state.Signal.PatternLengths.Values.empty());
    exec("INSTR:Trig:PatternLockMode AutoDetect");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], SignalText(&env(), "PatLengthListEmpty"));
    EXPECT_EQ(exec("INSTR:Trig:PatternLockMode?"), "OFF");
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmAutoPatt);  // the program's Off leaves the mode
}

TEST_F(HoldoffTest, PatternLengthOfAUserEndsTheAutomaticMode) {
    state.Signal.PatternLengths.Values = {127, 255};
    exec("INSTR:Trig:PatternLockMode AutoDetect");  // no search window: nothing runs
    ASSERT_EQ(GetHoldoffPatternMode(state), hpmAutoPatt);
    exec("Trig:PattLen 255");
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmPattern);
    EXPECT_EQ(GetEventsCount(state), 255);
}

TEST_F(HoldoffTest, RequestedTimesAndRandomLimits) {
    log.Clear();
    exec("Trig:HoldoffTime 10us");
    EXPECT_DOUBLE_EQ(u().ReqHoldoffTime->GetValueForProgram(), 1e-5);
    EXPECT_EQ(log.Last("SendHoldoffTime"), "SendHoldoffTime 1e-05");
    exec("Trig:HoffRandMin 2ms");  // above the maximum of 1 ms: the maximum follows
    EXPECT_DOUBLE_EQ(u().RandMax->GetValueForProgram(), 2e-3);
    exec("Trig:HoffRandMax 1ms");  // below the minimum: the minimum follows
    EXPECT_DOUBLE_EQ(u().RandMin->GetValueForProgram(), 1e-3);
    EXPECT_EQ(log.Last("SendHoldoffRandomLimit min"), "SendHoldoffRandomLimit min 0.001");
    // A limit of the instrument raises the minimum and applies the request again.
    exec("Trig:HoldoffTime 1us");
    u().Limitator.SetLimit(state, 3e-6);
    EXPECT_DOUBLE_EQ(u().HoldoffTime->Min(), 3e-6);
    EXPECT_DOUBLE_EQ(u().HoldoffTime->GetValueForProgram(), 3e-6);
    u().Limitator.SetLimit(state, 0);
    EXPECT_DOUBLE_EQ(u().HoldoffTime->Min(), 1e-6);
    EXPECT_DOUBLE_EQ(u().HoldoffTime->GetValueForProgram(), 1e-6);
    LimitHoldoffTimeMax(state);
    EXPECT_EQ(u().HoldoffTime->Max(), 15);
}

TEST_F(HoldoffTest, EyeLineScansTheBitsFromTheStartBit) {
    exec("INSTR:Trig:PatternLockMode Manual");
    exec("Trig:PattDelay 4");
    exec("Trig:PattScanBits 3");
    exec("Trig:PattEyeLine On");
    EXPECT_TRUE(IsPatternEyeLineOn(state));
    std::vector<int> bits;
    for (int i = 0; i < 5; ++i) {
        StepPatternEyeLineBit(state, false);
        bits.push_back(u().CurrentScanBit);
    }
    EXPECT_EQ(bits, (std::vector<int>{5, 6, 4, 5, 6}));
    EXPECT_EQ(CurrentPatternBitOffset(state), 2);
    StepPatternEyeLineBit(state, true);
    EXPECT_EQ(u().CurrentScanBit, 4);
    EXPECT_EQ(log.Last("SendHoldoffEventsDelay"), "SendHoldoffEventsDelay 4 norecalc");
    exec("INSTR:Trig:PatternLockMode Off");
    EXPECT_FALSE(u().PattEyeLine->GetValueForProgram());
}

TEST_F(HoldoffTest, ResetPatternLockTogglesTheAddedDelay) {
    state.Signal.AcqHooks->Link.Sleep = [](int) {};
    exec("INSTR:Trig:PatternLockMode Manual");
    log.Clear();
    exec("Trig:ResetPattLock");
    EXPECT_TRUE(u().PattAddDelay->GetValueForProgram());
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmPattern);
    EXPECT_EQ(log.Count("SendHoldoffMode 0"), 1);
    EXPECT_EQ(log.Last("SendHoldoffMode"), "SendHoldoffMode 2");
}

// Where a loop runs (the program), the reset hands its 30 ms to it instead of sleeping: the instrument
// holds the time mode meanwhile, and the old mode comes back once the loop makes the wait's step.
TEST_F(HoldoffTest, ResetPatternLockWaitsInTheLoopNotInTheCommand) {
    state.Signal.AcqHooks->Link.Sleep = [](int) { ADD_FAILURE() << "the reset slept"; };
    std::vector<TCommandWait> waits;
    state.Env().RunWaitLater = [&](TCommandWait w) { waits.push_back(std::move(w)); };
    exec("INSTR:Trig:PatternLockMode Manual");
    log.Clear();
    const auto before = std::chrono::steady_clock::now();
    exec("Trig:ResetPattLock");
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmTime) << "the pattern was let go";
    EXPECT_GE(waits[0].Due() - before, std::chrono::milliseconds(30));
    std::string reply;
    EXPECT_TRUE(waits[0].Step(reply));
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmPattern);
    EXPECT_EQ(log.Last("SendHoldoffMode"), "SendHoldoffMode 2");
    state.Env().RunWaitLater = nullptr;
}

TEST_F(HoldoffTest, PatternLockTimerAsksForAFreshFrequency) {
    exec("INSTR:Trig:PatternLockMode Manual");
    EXPECT_TRUE(u().Obj.TimerEnabled);
    u().Obj.TimerDeadline = std::chrono::steady_clock::now();
    PollPatternLockTimer(state);
    EXPECT_TRUE(u().Obj.MustMeasFreq);
    eventsFreq = 1e5;  // the signal went away
    CheckAndCorrectFreqForPatternLockMode(state);
    EXPECT_FALSE(u().Obj.MustMeasFreq);
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmTime);
    EXPECT_EQ(dialogs.questions.size(), 1u);
}

}  // namespace
}  // namespace zs::test
