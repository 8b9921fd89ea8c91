// The GSS settings: defaults, linked frequency and period, standard frequencies, relative twins,
// enabling, accessors, and the simulated source and instrument following them once installed.
#include <gtest/gtest.h>

#include "framework/HandlerKinds.h"
#include "instrument/GssSettings.h"
#include "instrument/SimDemo.h"
#include "instrument/SimGenerator.h"
#include "instrument/SimInstrument.h"
#include "signal/InstrumentCommands.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

class GssSettingsTest : public SettingsFixture {
protected:
    GssSettingsTest() {
        state.Signal.BitRates.AddNewBitRateValue(2488320000);
        state.Signal.BitRates.AddNewBitRateValue(155520000);
        InstallSimulatedInstrument(state);
        RegisterGssCommands(state);
        headerOff();
    }
    TSimulatorState& sim() { return state.Instrument.Simulator; }
    TGssGeneratorHandlers& gen(int g) { return sim().Gen[static_cast<size_t>(g)]; }
};

TEST_F(GssSettingsTest, StartsWithTheGeneratorTable) {
    EXPECT_EQ(exec("GSS:Ch1:Generator?"), "A");
    EXPECT_EQ(exec("GSS:Ch4:Generator?"), "D");
    EXPECT_EQ(exec("GSS:Ch3:Output?"), "PRBS");
    EXPECT_DOUBLE_EQ(gen(3).Frequency->GetValueForProgram(), 30e6);
    EXPECT_DOUBLE_EQ(gen(3).PulseWidth->GetValueForProgram(), 8e-9);
    EXPECT_DOUBLE_EQ(gen(2).Jitter->GetValueForProgram(), 1e-9);
    EXPECT_DOUBLE_EQ(gen(2).Noise[1]->GetValueForProgram(), 0.015);
    EXPECT_DOUBLE_EQ(gen(3).PosOvershot->GetValueForProgram(), 30);
    EXPECT_DOUBLE_EQ(gen(3).NegOvershot->GetValueForProgram(), -10);
    EXPECT_DOUBLE_EQ(gen(3).Droop->GetValueForProgram(), 8);
    EXPECT_DOUBLE_EQ(gen(0).Amplitude[0]->GetValueForProgram(), 0.6);
    EXPECT_EQ(exec("GSS:E:TDRCircuit?"), "OPEN");
    EXPECT_EQ(exec("GSS:E:Horiz:StdFreq?"), "CUSTOM");
    EXPECT_TRUE(gen(0).StdFreq->Disabled());
    EXPECT_FALSE(gen(2).StdFreq->Disabled());
}

TEST_F(GssSettingsTest, FrequencyFromAControlSetsThePeriodAndCustom) {
    gen(2).StdFreq->ChangeValueFromProgram(1);
    gen(2).Frequency->SetValueFromSwitcher(50e6);
    EXPECT_NEAR(gen(2).Period->GetValueForProgram(), 20e-9, 1e-18);
    EXPECT_EQ(gen(2).StdFreq->GetValueForProgram(), 0);
    // A client's period change moves the frequency the source runs at.
    exec("GSS:C:Horiz:Period 8E-9");
    EXPECT_NEAR(gen(2).Frequency->GetValueForProgram(), 125e6, 1e-3);
    // Program code sets one of them alone, and keeps the standard frequency.
    gen(2).StdFreq->ChangeValueFromProgram(2);
    gen(2).Frequency->ChangeValueFromProgram(1e6);
    EXPECT_NEAR(gen(2).Period->GetValueForProgram(), 1 / 155.52e6, 1e-15);
    EXPECT_EQ(gen(2).StdFreq->GetValueForProgram(), 2);
}

TEST_F(GssSettingsTest, StandardFrequencySetsFrequencyAndPeriod) {
    exec("GSS:C:Horiz:StdFreq 2G48832");
    EXPECT_EQ(gen(2).StdFreq->GetValueForProgram(), 1);
    EXPECT_DOUBLE_EQ(gen(2).Frequency->GetValueForProgram(), 2488320000.0);
    EXPECT_NEAR(gen(2).Period->GetValueForProgram(), 1 / 2488320000.0, 1e-15);
    // After a setup, the standard frequency is applied again.
    gen(2).Frequency->ChangeValueFromProgram(1e6);
    RefreshGssHandlers(state);
    EXPECT_DOUBLE_EQ(gen(2).Frequency->GetValueForProgram(), 2488320000.0);
}

TEST_F(GssSettingsTest, EdgeTimesAndTheirRelativeTwinsFollowEachOther) {
    // Generator C: 25 MHz, 40 ns.
    exec("GSS:C:Horiz:PulseWidth 10E-9");
    EXPECT_NEAR(gen(2).RelPulseWidth->GetValueForProgram(), 25, 1e-3);
    exec("GSS:C:Horiz:RelPulseRiseT 10");
    EXPECT_NEAR(gen(2).PulseRiseT->GetValueForProgram(), 4e-9, 1e-15);
    // In relative mode a new period keeps the percentages and moves the times.
    exec("GSS:C:Horiz:ParamMode Relative");
    gen(2).Frequency->SetValueFromSwitcher(50e6);
    EXPECT_NEAR(gen(2).RelPulseWidth->GetValueForProgram(), 25, 1e-3);
    EXPECT_NEAR(gen(2).PulseWidth->GetValueForProgram(), 5e-9, 1e-15);
    // A re-apply of every setting does not chase the twins round.
    state.Env().ReapplyAllSettings = true;
    exec("GSS:C:Horiz:PulseWidth 6E-9");
    state.Env().ReapplyAllSettings = false;
    EXPECT_NEAR(gen(2).RelPulseWidth->GetValueForProgram(), 30, 1e-3);
}

TEST_F(GssSettingsTest, ServiceSettingsAreRefusedToClients) {
    EXPECT_EQ(exec("Shadow:GSS:Channel Ch2"), "ERROR");
    EXPECT_EQ(sim().ShownChannel->GetValueForProgram(), 0);
    sim().ShownChannel->ChangeValueFromProgram(1);
    EXPECT_EQ(sim().ShownChannel->GetValueForProgram(), 1);
}

TEST_F(GssSettingsTest, Pam4LevelsOnlyForThePrbsChannelShownInPam4) {
    sim().ShownChannel->ChangeValueFromProgram(2);  // Ch3: generator C, PRBS
    EXPECT_TRUE(gen(2).Pam4Level1->Disabled());
    exec("GSS:C:Horiz:PrbsMode PAM4");
    EXPECT_FALSE(gen(2).Pam4Level1->Disabled());
    EXPECT_FALSE(gen(2).Pam4Level2->Disabled());
    exec("GSS:Ch3:Output Sinewave");
    EXPECT_TRUE(gen(2).Pam4Level1->Disabled());
    exec("GSS:Ch3:Output PRBS");
    sim().ShownChannel->ChangeValueFromProgram(0);
    EXPECT_TRUE(gen(2).Pam4Level1->Disabled());
}

TEST_F(GssSettingsTest, Accessors) {
    EXPECT_EQ(GetSimGeneratorOfChannel(state, 16), kGssGeneratorOff);
    exec("GSS:Ch2:Generator Off");
    EXPECT_EQ(GetSimGeneratorOfChannel(state, 1), kGssGeneratorOff);
    EXPECT_EQ(GetSimParamModeOfGenerator(state, kGssGeneratorOff), 0);
    EXPECT_EQ(GetSimPrbsModeOfGenerator(state, kGssGeneratorOff), gpmNrz);
    exec("GSS:Ch1:CableLength 2E-9");
    EXPECT_DOUBLE_EQ(CableDelayOf(state, 0, 40e-9), 2e-9);
    exec("GSS:Ch1:CableMode Phase");
    exec("GSS:Ch1:CablePhase 90");
    EXPECT_TRUE(IsSimCablePhaseMode(state, 0));
    EXPECT_DOUBLE_EQ(CableDelayOf(state, 0, 40e-9), 10e-9);
    SetSimTdrCircuitOfChannel(state, 3, gtrShort);  // generator D
    EXPECT_EQ(exec("GSS:D:TDRCircuit?"), "SHORT");
    SetSimTdtCircuitOfChannel(state, 1, gttCx);  // Off: nothing to set
    EXPECT_EQ(exec("GSS:B:TDTCircuit?"), "STIMUL");
}

TEST_F(GssSettingsTest, TheSourceFollowsTheSettings) {
    TGSS& gss = *sim().Gss;
    gss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
    EXPECT_NEAR(gss.ChannelFrequency(0), 33.333e6, 1);
    exec("GSS:A:Horiz:Frequency 10MEG");
    exec("GSS:A:Vert:Ch1:Amplitude 1");
    exec("GSS:A:Vert:Ch1:Offset 0.25");
    exec("GSS:Ch1:Output Clock");
    gss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
    EXPECT_NEAR(gss.ChannelFrequency(0), 10e6, 1e-6);
    // A clock ignores the offset and sits a third of the amplitude below zero.
    EXPECT_NEAR(gss.GetChannelValue(0, false, 25e-9), 2.0 / 3, 1e-9);
    EXPECT_NEAR(gss.GetChannelValue(0, false, 75e-9), -1.0 / 3, 1e-9);
    // A change between two updates is read at the next sample.
    exec("GSS:A:Vert:Ch1:Amplitude 0.3");
    EXPECT_NEAR(gss.GetChannelValue(0, false, 25e-9), 0.2, 1e-9);
    exec("GSS:Ch1:Generator Off");
    gss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
    EXPECT_EQ(gss.GetChannelValue(0, true, 25e-9), 0.0);
}

TEST_F(GssSettingsTest, InstalledHooksAndCommandsReachTheSimulatedInstrument) {
    TSimulatedInstrumentHooks& h = state.Signal.Sim;
    std::string a;
    ASSERT_TRUE(h.AnswerSimulatedQuery);
    EXPECT_TRUE(h.AnswerSimulatedQuery("Ch2:GetAdcInfo?", a));
    EXPECT_EQ(a, "2,20480,32000");
    EXPECT_FALSE(h.AnswerSimulatedQuery("TB:Something?", a));
    // Demo frequency meter: no trigger channel without the trigger settings.
    EXPECT_DOUBLE_EQ(h.SimTriggerFreqMeterHz(), 0.05551);
    // The pattern length shapes the source only in the event holdoff modes.
    ASSERT_TRUE(state.Signal.Senders.Road.Simulated);
    TInstrumentCommands& c = *state.Signal.Senders.Road.Simulated;
    c.SendEventsPatternLength(64);
    EXPECT_EQ(sim().Gss->PatternLength(), 977);
    c.SendHoldoffEventsMode(true);
    EXPECT_EQ(sim().Gss->PatternLength(), 64);
    c.SendHoldoffEventsMode(false);
    EXPECT_EQ(sim().Gss->PatternLength(), 977);
    // A short acquisition set by the commands runs to its end code through the hooks.
    sim().Instrument->Now = [t = 0.0]() mutable { return t += 1; };  // a second passes at every look
    c.SendAcqChannels(0b0011, false);
    c.SendRecordLength(100, false);
    c.SendTimeByPoint(2e-9);
    c.SendTbModeCommand(0, false);
    h.StartSimulatedAcquisition();
    int words = 0;
    uint16_t last = 0;
    while (h.SimWordsDue() && words < 1000) {
        last = h.NextSimWord();
        ++words;
    }
    EXPECT_EQ(words, 5 + 200 + 2);
    EXPECT_EQ(last, 0x0B0B);
}

}  // namespace
}  // namespace zs::test
