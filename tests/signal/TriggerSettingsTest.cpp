// Trigger settings: the effective mode, sources per model, sensitivity and hysteresis, the shared
// copy, enabling by style, levels in attenuated units, level presets and the frequency query.
#include <gtest/gtest.h>

#include "AcqSettingsFixture.h"
#include "framework/SettingsAccess.h"
#include "signal/AcqSettingsHooks.h"

namespace zs::test {
namespace {

// Sets trigger options mostly by command text and checks three things: the effective value from
// the getters, which controls are locked, and what the senders or the counter link received. What
// a setting means often depends on another one, such as style, model, source channel, attenuation
// or roll mode, so many tests change that other setting and read the first again. The frequency
// tests replace the counter's answers and its Sleep, so they need no device and no real waiting.
// There the order of calls matters: a measurement is started, looked at later and then releases
// the counter.
class TriggerSettingsTest : public AcqSettingsFixture {
protected:
    // Short way to the trigger controls inside state; the getters that take state see the same
    // unit.
    TTriggerUnit& t() { return state.Signal.Trigger; }
};

TEST_F(TriggerSettingsTest, IntClockAlwaysTriggers) {
    headerOff();
    EXPECT_EQ(GetTriggerMode(state), 0);
    log.Clear();
    exec("Trig:Analog:Style IntClock");
    // The mode was 0 before and nobody set it. The getter, the query and the sender all give the
    // mode in effect under this style.
    EXPECT_EQ(GetTriggerMode(state), 1);
    EXPECT_EQ(exec("Trig:Mode?"), "FREE");
    EXPECT_EQ(log.Last("SendTrigMode"), "SendTrigMode Trig");
    EXPECT_EQ(log.Last("SendTrigHfMode"), "SendTrigHfMode 3");
    // This period of 2 us is also where the 500 kHz shown for the internal clock comes from in a
    // later test.
    EXPECT_EQ(log.Last("SendTrigIntClkPeriod"), "SendTrigIntClkPeriod 2e-06");
    EXPECT_EQ(GetTriggerChannelOrNone(state), snNone);
    EXPECT_TRUE(t().Mode->Disabled());
    EXPECT_TRUE(t().Source->Disabled());
    EXPECT_TRUE(t().Ch[0].Slope->Disabled());
    EXPECT_TRUE(t().Ch[0].Hyst->Disabled());
    // Back on Edge the locks must go again, since they belong to the style and not to the user's
    // choices.
    exec("Trig:Analog:Style Edge");
    EXPECT_FALSE(t().Mode->Disabled());
    EXPECT_FALSE(t().Ch[0].Slope->Disabled());
}

TEST_F(TriggerSettingsTest, TwoChannelModelsTriggerExternallyOnTheFourthItem) {
    UseModel(11);
    // The item texts and locks depend on the model, so the refresh has to follow UseModel before
    // anything is checked.
    RefreshTriggerHandlers(state);
    headerOff();
    EXPECT_EQ(t().Source->Items()[3], "EXTERN");
    EXPECT_TRUE(t().Source->IsItemDisabled(2));
    exec("Trig:Analog:Source Extern");
    EXPECT_EQ(GetTriggerSource(state), 4);
    // The external input is source 4 but input index 3, and the index is what gets sent. It is no
    // signal channel, so the channel getter gives snNone.
    EXPECT_EQ(GetTriggerInputIndex(state), 3);
    EXPECT_EQ(GetTriggerChannelOrNone(state), snNone);
    EXPECT_EQ(log.Last("SendTrigChannel"), "SendTrigChannel 3");
    UseModel(3);  // four channels
    RefreshTriggerHandlers(state);
    // No new source was chosen: the same fourth item now stands for channel 4.
    EXPECT_EQ(GetTriggerSource(state), 3);
    EXPECT_EQ(GetTriggerChannelOrNone(state), snCh4);
}

TEST_F(TriggerSettingsTest, VariableHysteresisIsKeptWhileAnotherSensitivityIsChosen) {
    headerOff();
    exec("Trig:Analog:Ch1:Sensitivity Var");
    EXPECT_FALSE(t().Ch[0].Hyst->Disabled());
    exec("Trig:Analog:Ch1:Hyst 40");
    exec("Trig:Analog:Ch1:Sensitivity High");
    // High and Low bring their own values, 70 and 95, and lock the edit. The typed 40 must survive
    // both, so that Var finds it again at the end.
    EXPECT_EQ(GetTriggerHysteresis(state, 0), 70);
    EXPECT_TRUE(t().Ch[0].Hyst->Disabled());
    exec("Trig:Analog:Ch1:Sensitivity Low");
    EXPECT_EQ(GetTriggerHysteresis(state, 0), 95);
    exec("Trig:Analog:Ch1:Sensitivity Var");
    EXPECT_EQ(GetTriggerHysteresis(state, 0), 40);
    EXPECT_EQ(log.Last("SendTrigHysteresis"), "SendTrigHysteresis 0 40");
}

TEST_F(TriggerSettingsTest, SharedCopiesTheSourceChannel) {
    headerOff();
    exec("Trig:Analog:Ch1:Level 0.25");
    EXPECT_EQ(GetTriggerLevelRaw(state, 1), 0);  // independent
    // Switching to shared copies the source's existing level at once, with no new level typed.
    // Later changes of slope and sensitivity on the source channel follow the same way.
    exec("Trig:Shared Shared");
    for (int ch = 1; ch < 4; ++ch) EXPECT_EQ(GetTriggerLevelRaw(state, ch), 0.25) << ch;
    exec("Trig:Analog:Ch1:Slope Neg");
    exec("Trig:Analog:Ch1:Sensitivity Low");
    for (int ch = 1; ch < 4; ++ch) {
        EXPECT_EQ(GetTriggerSlope(state, ch), tslNeg) << ch;
        EXPECT_EQ(GetTriggerSensitivity(state, ch), tsLow) << ch;
    }
    exec("Trig:Analog:Ch3:Level 0.5");  // not the source: no copy
    EXPECT_EQ(GetTriggerLevelRaw(state, 0), 0.25);
    EXPECT_EQ(log.Last("SendTrigSlope 0"), "SendTrigSlope 0 1");
    // Index 2 is Ch3: its typed level is remembered although sharing is on.
    EXPECT_EQ(state.Signal.Trigger.RememberedLevel[2], 0.5);
}

TEST_F(TriggerSettingsTest, LevelsInAttenuatedUnits) {
    headerOff();
    exec("Ch1:Atten:Unit Ratio");
    exec("Ch1:Atten:Ratio 10");
    SetTriggerLevel(state, 0, 0.5);
    // With a ratio of 10 the user's 0.5 is 0.05 at the input. The raw value is stored and sent;
    // GetTriggerLevel multiplies it back.
    EXPECT_DOUBLE_EQ(GetTriggerLevelRaw(state, 0), 0.05);
    EXPECT_DOUBLE_EQ(GetTriggerLevel(state, 0), 0.5);
    EXPECT_EQ(log.Last("SendTrigLevel"), "SendTrigLevel 0 0.05");
}

TEST_F(TriggerSettingsTest, LevelPresetsWriteAndReleaseTheirLevels) {
    headerOff();
    // The preset command names no channel, so it works on the pulse source. That is why the source
    // is set first and Ch[1] is checked.
    exec("Trig:Pulse:Source Ch2");
    exec("Trig:Pulse:LvlPreset ECL");
    EXPECT_DOUBLE_EQ(t().Ch[1].PulseLevel->GetValueForProgram(), -1.3);
    EXPECT_DOUBLE_EQ(t().Ch[1].PulseLowLevel->GetValueForProgram(), -1.3);
    exec("Trig:Pulse:Ch2:Level -1.29");  // within 0.0233 V
    EXPECT_EQ(exec("Trig:Pulse:LvlPreset?"), "ECL");
    // -1.2 is 0.1 V away from the preset's -1.3, beyond the tolerance, so the choice falls back to
    // USER. The step before was just 0.01 V off.
    exec("Trig:Pulse:Ch2:Level -1.2");
    EXPECT_EQ(exec("Trig:Pulse:LvlPreset?"), "USER");
    // Set50 carries no value and writes nothing.
    exec("Trig:Logic:Ch1:Level 0.7");
    exec("Trig:Logic:Ch1:LvlPreset Set50");
    EXPECT_DOUBLE_EQ(t().Ch[0].LogicLevel->GetValueForProgram(), 0.7);
    exec("Trig:Logic:Ch1:LvlPreset TTL");
    EXPECT_DOUBLE_EQ(t().Ch[0].LogicLevel->GetValueForProgram(), 1.4);
    double v = 0;
    EXPECT_TRUE(TriggerLevelPresetValue(12, v));
    EXPECT_EQ(v, 1.111);
    // False means the preset has no level to write, so the caller must not use v.
    EXPECT_FALSE(TriggerLevelPresetValue(1, v));
}

TEST_F(TriggerSettingsTest, FrequencyQueryClampsItsTimeout) {
    headerOff();
    int polls = 0;
    bool started = false, broken = false;
    // Waiting is replaced by nothing; otherwise the clamped run would really take a second.
    state.Signal.AcqHooks->Link.Sleep = [](int) {};
    log.OnLine("Freq:Start", [&] { started = true; });
    // The comparison never holds, so the answer stays OFF while each look is counted. One look
    // stands for 10 ms, which lets the timeout be read from polls.
    log.Answer("Freq:Ready?", [&] { return ++polls < 0 ? "ON" : "OFF"; });  // never ready
    log.OnLine("Freq:Break", [&] { broken = true; });
    EXPECT_EQ(exec("Trig:GetFreq 0"), " F= 0 Hz");
    EXPECT_TRUE(started);
    // A measurement that runs out of time has to be broken off, and the reply is then 0 Hz.
    EXPECT_TRUE(broken);
    EXPECT_EQ(polls, 1);  // 10 ms
    polls = 0;
    exec("Trig:GetFreq 2000");
    EXPECT_EQ(polls, 100);  // clamped to 1000 ms
    polls = 0;
    exec("Trig:GetFreq abc");
    EXPECT_EQ(polls, 5);  // 50 ms
    log.Answer("Freq:Ready?", [] { return "ON"; });
    log.Answer("Freq:Result?", [] { return "1.25E8"; });
    EXPECT_EQ(exec("Trig:GetFreq 100"), " F=125 MHz");
    exec("Header ON");
    EXPECT_EQ(exec("Trig:GetFreq 100"),
              ":" + state.Root().FindHandlerOfFullMnemonic("Trig:GetFreq")->Command() + "  F=125 MHz");
    EXPECT_EQ(exec("Trig:GetFreq? 100"), "TRIG:GETFREQ F=125 MHz") << "a query's path comes once, from the tree";
}

// A whole-branch query lists what the counter measured last: it starts no measurement and waits for none.
TEST_F(TriggerSettingsTest, ABranchQueryAnswersTheLastFrequencyWithoutMeasuring) {
    headerOff();
    // ADD_FAILURE records the failure and goes on, so any wait during the query fails the test
    // without hiding the later checks.
    state.Signal.AcqHooks->Link.Sleep = [](int) { ADD_FAILURE() << "a branch query waited"; };
    int starts = 0;
    log.OnLine("Freq:Start", [&] { ++starts; });
    // Written directly, so this value can reach the reply only from the stored field, as no
    // counter answer is set up.
    state.Signal.Holdoff.ShownFrequency = 1.25e8;
    const std::string last = exec("Trig:Freq:Last?");
    const std::string all = exec("Trig?");
    EXPECT_EQ(starts, 0);
    EXPECT_NE(all.find(" F=125 MHz;"), std::string::npos) << all;
    EXPECT_NE(all.find(last + ";"), std::string::npos) << "Trig:Freq:Meas answers the last value: " << all;
}

// The periodic measurement never waits for the counter: it starts it at one call and reads it at a
// later one, once the counter's first 10 ms have passed; while a query's measurement holds the
// counter it leaves it alone.
TEST_F(TriggerSettingsTest, ThePeriodicMeasurementReadsTheCounterAtALaterCallAndGivesWayToAQuery) {
    state.Signal.AcqHooks->Link.Sleep = [](int) { ADD_FAILURE() << "the periodic measurement waited"; };
    THoldoffUnit& u = state.Signal.Holdoff;
    int starts = 0, looks = 0;
    log.OnLine("Freq:Start", [&] { ++starts; });
    log.Answer("Freq:Ready?", [&] {
        ++looks;
        return "ON";
    });
    log.Answer("Freq:Result?", [] { return "2.5E7"; });
    UpdateTriggerFrequencyMeasurement(state, true);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(looks, 0);
    // Moving the due time by an hour makes "too early" certain however slow the machine is.
    // Setting it to now makes the next call look at once.
    u.FirstCheckDue = std::chrono::steady_clock::now() + std::chrono::hours(1);
    UpdateTriggerFrequencyMeasurement(state, false);
    EXPECT_EQ(looks, 0) << "asked before its first 10 ms had passed";
    u.FirstCheckDue = std::chrono::steady_clock::now();
    UpdateTriggerFrequencyMeasurement(state, false);
    EXPECT_EQ(looks, 1);
    EXPECT_FALSE(u.MeasurementPending);
    EXPECT_DOUBLE_EQ(u.ShownFrequency, 2.5e7 * FreqCountCorrectionFactor(state));

    // A query's measurement holds the counter: the periodic one starts nothing meanwhile.
    TTrigFreqMeasurement m;
    m.Start(100);
    // The first Step leaves the counter started and unfinished, the second finds it ready and
    // returns true. Between the two the periodic call must not start it again, or the query would
    // read a disturbed count.
    EXPECT_FALSE(m.Step(state));
    EXPECT_EQ(starts, 2);
    UpdateTriggerFrequencyMeasurement(state, true);
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(m.Step(state));
    EXPECT_DOUBLE_EQ(m.Result(), 2.5e7 * FreqCountCorrectionFactor(state) * GetTriggerPrescaler(state));
    UpdateTriggerFrequencyMeasurement(state, true);
    EXPECT_EQ(starts, 3) << "the counter is free again once the query's measurement is done";
}

// The internal clock's frequency is its period's: the counter rests for as long as it is the style. Once
// another style is set by a road that restarts nothing (a calibration sets the style from program code
// and takes it back at its end), the next periodic call measures again.
TEST_F(TriggerSettingsTest, ThePeriodicMeasurementRestsOnlyWhileTheStyleIsTheInternalClock) {
    THoldoffUnit& u = state.Signal.Holdoff;
    int starts = 0;
    log.OnLine("Freq:Start", [&] { ++starts; });
    TAppleHandler* style = FindSetting(&state.Env(), "Trig:Analog:Style");
    ASSERT_TRUE(style);
    // Set through the handler as program code does it, not by a command, so nothing restarts the
    // measurement on the way.
    ASSERT_TRUE(SetHandlerNumber(style, tsIntClock));
    UpdateTriggerFrequencyMeasurement(state, false);
    // The value is computed from the clock's period, 1 / 2 us = 500 kHz, without starting the
    // counter.
    EXPECT_DOUBLE_EQ(u.ShownFrequency, 1 / 2e-6);
    UpdateTriggerFrequencyMeasurement(state, false);
    EXPECT_EQ(starts, 0);
    ASSERT_TRUE(SetHandlerNumber(style, tsEdge));
    UpdateTriggerFrequencyMeasurement(state, false);
    EXPECT_EQ(starts, 1) << "the counter stood still after the style left the internal clock";
}

TEST_F(TriggerSettingsTest, PrescalerByStyle) {
    headerOff();
    UseModel(9);
    exec("Trig:Analog:Style Divider");
    EXPECT_EQ(GetTriggerPrescaler(state), 2);
    UseModel(1);
    // No trigger command comes in between: the factor is worked out from the current model when
    // asked, 2 on model 9 and 4 on model 1.
    EXPECT_EQ(GetTriggerPrescaler(state), 4);
    exec("Trig:Analog:Style ClkRecovery");
    EXPECT_EQ(GetTriggerPrescaler(state), 8);
    EXPECT_TRUE(IsClockRecoveryTrigger(state));
    exec("Trig:Analog:Style ExtPrescal");
    EXPECT_EQ(GetTriggerPrescaler(state), 32);
    exec("Trig:Analog:Style Edge");
    EXPECT_EQ(GetTriggerPrescaler(state), 1);
}

TEST_F(TriggerSettingsTest, RollModeDisablesTheTriggerChoices) {
    // 1 s/div brings roll mode, which locks mode, source and slope. The return to 1 us/div must
    // free them.
    SetTimeScale(state, 1);
    EXPECT_TRUE(IsRollMode(state));
    EXPECT_TRUE(t().Mode->Disabled());
    EXPECT_TRUE(t().Source->Disabled());
    EXPECT_TRUE(t().Ch[0].Slope->Disabled());
    SetTimeScale(state, 1e-6);
    EXPECT_FALSE(t().Mode->Disabled());
}

}  // namespace
}  // namespace zs::test
