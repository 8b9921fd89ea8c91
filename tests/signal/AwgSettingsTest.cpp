// The arbitrary waveform generator: the level coupling within the output's limits and the values it
// remembers, the width within the period, frequency and period, the levels across the load, and the
// shape settings a waveform shows.
#include <gtest/gtest.h>

#include "AcqSettingsFixture.h"
#include "common/Assert.h"
#include "signal/AwgSettings.h"

namespace zs::test {
namespace {

class AwgTest : public AcqSettingsFixture {
protected:
    AwgTest() {
        headerOff();
        CreateAwgCommands(state);
        undo().ClearUndoRedoObject();
    }
    TAwgOutput& out(int o = 0) { return state.Signal.Awg.Out[static_cast<size_t>(o)]; }
    // As typed into a control, in the stored (open-circuit) value: a typed level is what the load sees.
    void user(TDoubleEditApplHandler* h, double v) {
        const bool level = h == out().AmplPp || h == out().Offset || h == out().High || h == out().Low;
        h->SetValueFromSwitcher(level ? v * AwgLoadFactor(state, 0) : v);
    }
    void levels(double a, double o, double h, double l) {
        EXPECT_NEAR(out().AmplPp->GetValueForProgram(), a, 1e-9);
        EXPECT_NEAR(out().Offset->GetValueForProgram(), o, 1e-9);
        EXPECT_NEAR(out().High->GetValueForProgram(), h, 1e-9);
        EXPECT_NEAR(out().Low->GetValueForProgram(), l, 1e-9);
    }
};

TEST_F(AwgTest, AmplitudeWithinTheLimits) {
    user(out().AmplPp, 5.6);
    levels(5.6, 0, 2.8, -2.8);
    EXPECT_FALSE(out().Offset->ColorRedYellow());
}

TEST_F(AwgTest, OffsetCutsTheAmplitudeAndGivesItBack) {
    user(out().AmplPp, 2);
    user(out().Offset, 2);
    levels(1.6, 2, 2.8, 1.2);
    EXPECT_TRUE(out().AmplPp->ColorRedYellow());
    user(out().Offset, 0);
    levels(2, 0, 1, -1);
    EXPECT_FALSE(out().AmplPp->ColorRedYellow());
}

TEST_F(AwgTest, LowPushesHighAndTheRestFollows) {
    user(out().High, 0.5);
    user(out().Low, 0.5);
    levels(0.01, 0.505, 0.51, 0.5);
    // The level set first is remembered: a lower low brings the high back.
    user(out().Low, 0);
    EXPECT_NEAR(out().High->GetValueForProgram(), 0.51, 1e-9);
}

TEST_F(AwgTest, WidthStaysInsideThePeriodAndComesBack) {
    out().Wfm->ChangeValueFromProgram(awPulse);
    user(out().Width, 1e-6);
    user(out().Period, 5e-8);
    EXPECT_NEAR(out().Width->Max(), 2.5e-8, 1e-15);
    EXPECT_NEAR(out().Width->GetValueForProgram(), 2.5e-8, 1e-15);
    EXPECT_TRUE(out().Width->ColorRedYellow());
    EXPECT_NEAR(out().Freq->GetValueForProgram(), 1e7, 1);  // 2e7 clamped
    user(out().Period, 1e-5);
    EXPECT_NEAR(out().Width->GetValueForProgram(), 1e-6, 1e-15);
    EXPECT_FALSE(out().Width->ColorRedYellow());
}

TEST_F(AwgTest, FrequencyFromAControlNotFromASetup) {
    user(out().Freq, 2e6);
    EXPECT_NEAR(out().Period->GetValueForProgram(), 5e-7, 1e-15);
    root().ExecuteSetupsStringList({"AWG:Out1:Freq 1000"});
    EXPECT_NEAR(out().Freq->GetValueForProgram(), 1000, 1e-9);
    EXPECT_NEAR(out().Period->GetValueForProgram(), 5e-7, 1e-15);
    // A remote client reaches output 2, whose own period follows.
    exec("AWG:Out2:Freq 1E4");
    EXPECT_NEAR(out(1).Period->GetValueForProgram(), 1e-4, 1e-15);
    EXPECT_NEAR(out(0).Period->GetValueForProgram(), 5e-7, 1e-15);
}

TEST_F(AwgTest, LevelsShowAcrossTheLoad) {
    user(out().AmplPp, 2);
    const std::string at50 = exec("AWG:Out1:AmplPp?");
    EXPECT_EQ(at50, "1 Vpp");  // half of 2 Vpp across 50 ohm
    exec("AWG:Out1:LoadType ZCustom");
    EXPECT_FALSE(out().LoadOhm->Disabled());
    EXPECT_EQ(exec("AWG:Out1:AmplPp?"), at50);  // 50 ohm custom reads as the 50 ohm load
    exec("AWG:Out1:LoadType ZHigh");
    EXPECT_TRUE(out().LoadOhm->Disabled());
    EXPECT_NEAR(AwgLoadFactor(state, 0), 1e9 / (1e9 + 50), 1e-15);
    // A typed value is what the load sees: 1 V across 50 ohm is 2 V open.
    exec("AWG:Out1:LoadType Z50Ohm");
    exec("AWG:Out1:High 1");
    EXPECT_NEAR(out().High->GetValueForProgram(), 2, 1e-9);
}

TEST_F(AwgTest, WaveformShowsItsShapeSetting) {
    struct Case {
        int wfm;
        bool timing, duty, width, symmetry;
        const char* extra;
    };
    for (const Case& c :
         {Case{awSine, true, false, false, false, "DutyCyc"}, Case{awSquare, true, true, false, false, "DutyCyc"},
          Case{awPulse, true, false, true, false, "Width"}, Case{awRamp, true, false, false, true, "Symmetry"},
          Case{awDC, false, false, false, false, "Symmetry"}, Case{awNoise, false, false, false, false, "Symmetry"}}) {
        out().Wfm->SwitchValueFromSwitcher(c.wfm);
        EXPECT_EQ(!out().Freq->Invisible(), c.timing) << c.wfm;
        EXPECT_EQ(!out().Phase->Invisible(), c.timing) << c.wfm;
        EXPECT_EQ(!out().DutyCyc->Invisible(), c.duty) << c.wfm;
        EXPECT_EQ(!out().Width->Invisible(), c.width) << c.wfm;
        EXPECT_EQ(!out().Symmetry->Invisible(), c.symmetry) << c.wfm;
        EXPECT_EQ(AwgExtraEditor(c.wfm).Mnemonic, c.extra) << c.wfm;
    }
    EXPECT_EQ(AwgMenuGroup(1), "AWG:Out2");
    EXPECT_TRUE(state.Signal.Awg.DualChan->Disabled());
}

TEST_F(AwgTest, AHandlerOutsideTheOutputsIsRefused) {
    EXPECT_EQ(AwgOutputIndex(out(1).Freq), 1);
    EXPECT_THROW(AwgOutputIndex(state.Signal.Awg.DualChan), EAssertionFailed);
}

}  // namespace
}  // namespace zs::test
