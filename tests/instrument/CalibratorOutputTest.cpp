// The calibrator output settings against the emulated instrument (LAN on 127.0.0.160, 161): the two
// ways of giving the square-wave levels follow each other, the model's limit bounds them, only changed
// levels are sent, and the frequency search always moves the period and ends.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/EditApplHandler.h"
#include "instrument/CalibratorOutput.h"
#include "instrument/SendersFixture.h"

namespace zs::test {
namespace {

class CalibratorOutputTest : public SendersFixture {
protected:
    void Start(int host, int model) {
        StartSenders(true, host);
        state.Core.Identity.ModelCode = static_cast<uint8_t>(model);
        RegisterCalibratorOutputCommands(state);
        RefreshCalibratorOutputHandlers(state);
        MarkReceived();
    }
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }
    double value(const char* name) {
        return dynamic_cast<TDoubleEditApplHandler*>(
                   state.Root().FindHandlerOfFullMnemonic(std::string("InOut:Calibr:") + name))
            ->GetValueForProgram();
    }
    TCalibratorOutputHandlers& h() { return state.Instrument.Calibrator; }
};

TEST_F(CalibratorOutputTest, LevelsFollowAmplitudeAndOffsetAndBack) {
    Start(160, tou_H5804_05);
    exec("InOut:Calibr:Wfm Mndr1k");
    exec("InOut:Calibr:Amplitude 0.6;Offset 0");
    EXPECT_NEAR(value("HighLvl"), 0.3, 1e-9);
    EXPECT_NEAR(value("LowLvl"), -0.3, 1e-9);
    exec("InOut:Calibr:Mode HighLow");
    exec("InOut:Calibr:LowLvl -0.1");
    exec("InOut:Calibr:HighLvl -0.2");  // below the low level: the low level moves under it
    EXPECT_NEAR(value("LowLvl"), -0.21, 1e-9);
    EXPECT_NEAR(value("Amplitude"), 0.01, 1e-9);
    EXPECT_NEAR(value("Offset"), -0.205, 1e-9);
    // Only the settings of the chosen way can be changed.
    EXPECT_TRUE(h().Amplitude->Disabled());
    EXPECT_FALSE(h().HighLvl->Disabled());
}

TEST_F(CalibratorOutputTest, TheModelLimitBoundsTheAmplitude) {
    Start(161, tou_H5824_25);  // a 25 GHz model: 0.8 V
    EXPECT_DOUBLE_EQ(h().OutputLimit, 0.8);
    exec("InOut:Calibr:Wfm Mndr1k");
    exec("InOut:Calibr:Offset 0.5");
    EXPECT_NEAR(h().Amplitude->Max(), 0.6, 1e-9);
    exec("InOut:Calibr:Amplitude 2");
    EXPECT_LE(value("Amplitude"), 0.6 + 1e-9);
}

TEST_F(CalibratorOutputTest, DcSendsItsWaveformAndEachLevelOnlyWhenChanged) {
    Start(162, tou_H5804_05);
    exec("InOut:Calibr:Voltage 0.25");
    Received();
    exec("InOut:Calibr:Wfm DC");
    EXPECT_EQ(Received(), (Lines{"InOut:Wfm DC", "InOut:Level 0.25", "InOut:Lvl2 0.25"}));
    exec("InOut:Calibr:Wfm Off;Wfm DC");
    EXPECT_EQ(Received(), (Lines{"InOut:Wfm Off", "InOut:Level 0", "InOut:Lvl2 0", "InOut:Wfm DC", "InOut:Level 0.25",
                                 "InOut:Lvl2 0.25"}));
    exec("InOut:Calibr:Wfm DC");
    for (const auto& l : Received()) EXPECT_EQ(l.rfind("InOut:L", 0), std::string::npos) << l;
}

TEST_F(CalibratorOutputTest, AFrequencyStepAlwaysMovesThePeriodAndTheSearchIsBounded) {
    Start(163, tou_H5804_05);
    exec("InOut:Calibr:Wfm Freq");
    exec("InOut:Calibr:Period 10E-6");
    ASSERT_NEAR(value("Period"), 10e-6, 1e-12);
    // 100.5 kHz would snap back onto 10 us: the period moves on by one step (1 us) instead.
    exec("InOut:Calibr:Frequency 100500");
    EXPECT_NEAR(value("Period"), 9e-6, 1e-12);
    EXPECT_NEAR(value("Frequency"), 1 / 9e-6, 1e-3);
    // One hertz below the highest frequency: the difference is widened step by step, within the
    // bound, until the period moves on by one step.
    exec("InOut:Calibr:Period 2E-6");
    exec("InOut:Calibr:Frequency 499999");
    EXPECT_NEAR(value("Period"), 3e-6, 1e-12);
    EXPECT_GT(h().LastFrequencySearchSteps, 1);
    EXPECT_LE(h().LastFrequencySearchSteps, kMaxFrequencySearchSteps);
}

}  // namespace
}  // namespace zs::test
