// TDR/TDT: the feature switch that keeps it off, velocity and dielectric constant, distances and
// impedances, the margins, the stimulus outputs and their heads, the normalization start, the
// impedance readout between the markers and the side menu's bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "AcqSettingsFixture.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/SignalObj.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"

namespace zs::test {
namespace {

class TdrTest : public AcqSettingsFixture {
protected:
    TdrTest() {
        // No instrument: the heads are the simulated ones.
        state.Core.Link.CurrentInterface.Define("");
        headerOff();
        CreateTdrCommands(state);
        undo().ClearUndoRedoObject();
    }
    TTdrUnit& u() { return state.Signal.Tdr; }
    // TDR installed; with tunnel-diode heads when asked.
    void Install(bool tdHeads = false) {
        state.Core.Startup.TdrInstalled = true;
        state.Core.Startup.TdGeneratorFitted = tdHeads;
        // As the program installs it for the channel settings.
        state.Signal.AcqHooks->Tdr.GetTdrVertScaleOfChannel = [this](int ch) {
            return GetTdrVertScaleOfChannel(state, ch);
        };
        RefreshTdrHandlers(state);
    }
    int dest(int ch) { return u().Ch[static_cast<size_t>(ch)].Destination->GetValueForProgram(); }
    void output(int out, bool on) { u().Out[static_cast<size_t>(out)].On->SwitchValueFromSwitcher(on); }
};

TEST_F(TdrTest, WithoutTheFeatureTheModeIsKeptButReadsOff) {
    EXPECT_EQ(exec("TDR:Mode TDR"), "");
    EXPECT_EQ(exec("TDR:Mode?"), "TDR");
    EXPECT_FALSE(IsTdrTdtOn(state));
    EXPECT_EQ(GetTdrModeValue(state), trmdOff);
    EXPECT_TRUE(u().Dut->Disabled());
    EXPECT_EQ(GetHorizontalUnits(state), 0);
    // Installed, the stored mode counts.
    Install();
    EXPECT_TRUE(IsTdrReflectionMode(state));
    EXPECT_FALSE(u().Dut->Disabled());
}

TEST_F(TdrTest, VelocityAndDielectricConstantFollowEachOther) {
    exec("TDR:Veloc 0.5");
    EXPECT_NEAR(Num("TDR:DielConst"), 4, 1e-6);
    exec("TDR:DielConst 2.25");
    EXPECT_NEAR(Num("TDR:Veloc"), 0.6667, 1e-4);
    exec("TDR:Unit DielConst");
    EXPECT_EQ(u().Unit->GetValueForProgram(), 1);
    EXPECT_NEAR(TdrDielectricConstant(state), 2.25, 1e-9);
}

TEST_F(TdrTest, DistancesGoThereAndBackInReflection) {
    Install();
    exec("TDR:Mode TDR");
    u().Veloc->ChangeValueFromProgram(0.66);
    EXPECT_NEAR(TimeToMetres(state, 10e-9), 0.98931525, 1e-8);
    EXPECT_NEAR(MetresToTime(state, 0.98931525), 10e-9, 1e-17);
    EXPECT_NEAR(TimeToFeet(state, 10e-9), 0.98931525 / 0.3048, 1e-8);
    EXPECT_NEAR(InchesToTime(state, TimeToInches(state, 3e-9)), 3e-9, 1e-18);
    exec("TDR:Mode TDT");
    EXPECT_NEAR(TimeToMetres(state, 10e-9), 2 * 0.98931525, 1e-8);
    // The timebase's distance units follow the horizontal scale while TDR/TDT is on.
    exec("TDR:HorScale Foot");
    EXPECT_EQ(TdrHorizontalUnit(state), 3);
    EXPECT_NEAR(TdrTimeToDistance(state, 3, 10e-9), 2 * 0.98931525 / 0.3048, 1e-8);
}

TEST_F(TdrTest, ImpedanceAndReflection) {
    struct Case {
        double rho, ohm;
    };
    for (const Case& c : {Case{0, 50}, Case{0.5, 150}, Case{0.2, 75}, Case{-1, 0}, Case{-0.5, 50.0 / 3}}) {
        EXPECT_NEAR(RhoToOhm(c.rho), c.ohm, 1e-9) << c.rho;
        EXPECT_NEAR(OhmToRho(c.ohm), c.rho, 1e-9) << c.ohm;
    }
    EXPECT_EQ(RhoToOhm(1.0), 1e6);  // open line
}

std::string Seconds(double t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", t);
    return buf;
}

TEST_F(TdrTest, MarginsAreScreenPositionsTypedAsTimes) {
    // A channel's margins lie on the timebase's screen, 4000 quanta across its 10 divisions, whatever
    // record the channel holds.
    TSignalObj& o = state.Signal.YT(Ch1);
    o.SetArgNaTchkMain(1e-11);
    o.SetTime_LeftScreen_Main(0);
    const double left = GetPretriggerTime(state), perDiv = GetTimeScaleValue(state);
    ASSERT_GT(perDiv, 0);
    auto at = [&](double q) { return Seconds(left + q / 400 * perDiv); };
    struct Case {
        std::string set;
        int left, right;
    };
    for (const Case& c :
         {Case{"TDR:Ch1:LeftMargins " + at(20000), 3999, 4000}, Case{"TDR:Ch1:RightMargins " + at(0), 0, 1},
          Case{"TDR:Ch1:LeftMargins " + at(1), 1, 2}, Case{"TDR:Ch1:RightMargins " + at(1), 0, 1},
          Case{"TDR:Ch1:LeftMargins " + at(1000.4), 1000, 1001}}) {
        exec(c.set);
        EXPECT_EQ(Num("TDR:Ch1:LeftMargins"), c.left) << c.set;
        EXPECT_EQ(Num("TDR:Ch1:RightMargins"), c.right) << c.set;
    }
    // The reply is the time of the position taken.
    EXPECT_NEAR(ParseValueWithPrefix(exec("TDR:Ch1:LeftMargins?"), "s"), left + 2.5 * perDiv, 1e-5 * perDiv);
    // A function's margins lie on its own signal's screen: -5 ns at 1 ns/div puts 0 s in the middle.
    TSignalObj& f = state.Signal.YT(snF1);
    f.SetTime_LeftScreen_Main(-5e-9);
    f.SetTimeFreq_ToDiv(1e-9);
    exec("TDR:NormCh1:RightMargins 2.5E-9");
    EXPECT_EQ(Num("TDR:NormCh1:RightMargins"), 3000);
    EXPECT_NEAR(ParseValueWithPrefix(exec("TDR:NormCh1:RightMargins?"), "s"), 2.5e-9, 1e-15);
}

TEST_F(TdrTest, HeadAnswersWithoutABlankAreInvalidHeads) {
    struct Case {
        const char* answer;
        int output;
        bool read;
        double value;
    };
    for (const Case& c :
         {Case{"0.005 0.05", 0, true, 0.004925}, Case{"0.005 0.05", 1, true, 0.04925},
          Case{"0.0571 -0.0552 ", 1, true, -0.0552 * 0.985}, Case{"0.057", 0, false, 0}, Case{"0.057", 1, false, 0},
          Case{"abc 0.05", 0, false, 0}, Case{"0.05 x", 1, false, 0}, Case{"", 0, false, 0}}) {
        const std::optional<double> v = ParseTdHeadAnswer(c.answer, c.output);
        ASSERT_EQ(v.has_value(), c.read) << c.answer << " output " << c.output;
        if (v) {
            EXPECT_NEAR(*v, c.value, 1e-12) << c.answer;
        }
    }
    EXPECT_FALSE(IsValidTdHead(0.004925));
    EXPECT_TRUE(IsValidTdHead(-0.05438));
    EXPECT_FALSE(IsValidTdHead(0.2));
}

TEST_F(TdrTest, ASimulatedNegativeHeadSetsTheSensitivityRange) {
    Install(true);
    output(1, true);
    const TTdrOutputHandlers& o = u().Out[1];
    EXPECT_EQ(o.TdHead->GetValueForProgram(), "Negative TD Head");
    EXPECT_TRUE(o.NegativeHead);
    EXPECT_NEAR(o.TdSensitive->Min(), -0.06, 1e-9);
    EXPECT_NEAR(o.TdSensitive->Max(), 0, 1e-9);
    EXPECT_NEAR(o.TdSensitive->GetValueForProgram(), -0.05438, 1e-5);
    EXPECT_EQ(o.TdCurrentMode->GetValueForProgram(), 0);  // Auto
    EXPECT_TRUE(o.On->GetValueForProgram());
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(TdrTest, OutputsAreGivenToTheChannels) {
    Install(true);
    ASSERT_EQ(dest(0), tstmOff);
    ASSERT_EQ(dest(1), tstmOff);
    // Off until an output is on: the mode's items, the destination buttons.
    EXPECT_EQ(u().Mode->DisableBtns(), 6u);
    output(0, true);
    EXPECT_EQ(dest(0), tstmG1);
    EXPECT_EQ(u().Mode->DisableBtns(), 0u);
    output(1, true);
    EXPECT_EQ(dest(1), tstmG2);
    EXPECT_EQ(u().Dut->DisableBtns(), 0u);  // both on: differential and common allowed
    output(0, false);
    EXPECT_EQ(dest(0), tstmOff);  // Ch2 keeps G2
    EXPECT_EQ(dest(1), tstmG2);
    EXPECT_EQ(u().Ch[0].Destination->DisableBtns(), 1u);  // G1 while output 1 is off
    EXPECT_EQ(u().Dut->DisableBtns(), 6u);
}

TEST_F(TdrTest, ModeFillsTheChannelsAndUnitsFollowTheDestination) {
    Install(true);
    output(0, true);
    exec("TDR:Mode TDR");
    ASSERT_TRUE(IsTdrChannelActive(state, 0));
    EXPECT_FALSE(IsTdrChannelActive(state, 1));
    exec("TDR:Ch1:VertScaleTDR Ohm");
    EXPECT_EQ(GetTdrVertScaleOfChannel(state, 0), 2);
    EXPECT_EQ(ChannelVerticalUnit(state, 0), "Ohm");
    EXPECT_FALSE(u().Ch[0].VertScaleTDR->Disabled());
    EXPECT_TRUE(u().Ch[1].VertScaleTDR->Disabled());
    exec("TDR:Mode TDT");
    EXPECT_EQ(GetTdrVertScaleOfChannel(state, 0), 0);  // TDT in volts
    exec("TDR:Ch1:VertScaleTDT Gain");
    EXPECT_EQ(GetTdrVertScaleOfChannel(state, 0), 3);
    EXPECT_TRUE(u().Ch[0].VertScaleTDR->Invisible());
    exec("TDR:Mode Off");
    EXPECT_EQ(GetTdrVertScaleOfChannel(state, 0), 0);
    EXPECT_EQ(ChannelVerticalUnit(state, 0), "V");
}

TEST_F(TdrTest, NormalizeAsksAndACancelSwitchesItOff) {
    Install();
    exec("TDR:Mode TDR");
    exec("TDR:Ch1:Destination G1");
    ASSERT_TRUE(IsTdrChannelActive(state, 0));
    dialogs.answers = {1};  // Cancel
    exec("TDR:Ch1:Normalize ON");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find("Click OK"), std::string::npos);
    EXPECT_EQ(exec("TDR:Ch1:Normalize?"), "OFF");
    // Confirmed, but no normalization window answers OK: off again, the units are free.
    int windows = 0;
    u().Hooks.RunNormalizationWindow = [&](int ch, bool tdt, int, bool calibrationOnly, int stimulus, bool) {
        ++windows;
        EXPECT_EQ(ch, 0);
        EXPECT_FALSE(tdt);
        EXPECT_FALSE(calibrationOnly);
        EXPECT_EQ(stimulus, tstmG1);
        return 2;
    };
    dialogs.answers = {0};  // OK
    exec("TDR:Ch1:Normalize ON");
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(exec("TDR:Ch1:Normalize?"), "OFF");
    EXPECT_FALSE(u().HorScale->Disabled());
}

TEST_F(TdrTest, ExcessReactanceOfARange) {
    // 50 ohm line with a dip to rho -0.2 over ten points: capacitive.
    std::vector<double> rho(40, 0.0);
    for (int i = 10; i < 20; ++i) rho[static_cast<size_t>(i)] = -0.2;
    TExcessReactance r;
    ASSERT_TRUE(ComputeExcessReactance(rho.data(), 5, 30, 1e-11, false, r));
    EXPECT_TRUE(r.Capacitive);
    EXPECT_NEAR(r.Value, 4 * 1e-11 / 50, 1e-18);  // e = 1, d = -2e-11
    // The same line in ohms gives the same excess.
    std::vector<double> ohm;
    for (double x : rho) ohm.push_back(RhoToOhm(x));
    TExcessReactance o;
    ASSERT_TRUE(ComputeExcessReactance(ohm.data(), 5, 30, 1e-11, true, o));
    EXPECT_NEAR(o.Value, r.Value, 1e-18);
    // A bump is inductive; one point has no excess at all.
    for (double& x : rho) x = -x;
    ASSERT_TRUE(ComputeExcessReactance(rho.data(), 5, 30, 1e-11, false, r));
    EXPECT_FALSE(r.Capacitive);
    EXPECT_NEAR(r.Value, 50 * 2 * 2e-11, 1e-15);
    ASSERT_TRUE(ComputeExcessReactance(rho.data(), 12, 12, 1e-11, false, r));
    EXPECT_EQ(r.Value, 0);
    EXPECT_FALSE(ComputeExcessReactance(rho.data(), 12, 11, 1e-11, false, r));
}

TEST_F(TdrTest, ReadoutEvaluatesTheSpanBetweenTheMarkers) {
    Install();
    exec("TDR:Mode TDR");
    exec("TDR:Ch1:Destination G1");
    exec("TDR:Ch1:VertScaleTDR Rho");
    TSignalObj& o = state.Signal.YT(Ch1);
    o.SetKolPointsAbs(100);
    o.SetArgNaTchkMain(1e-11);
    o.SetTime_LeftScreen_Main(0);
    // The points below are reflection coefficients as they stand, not the volts an acquisition writes and
    // the channel's Rho view converts with its references.
    o.SetTDRTDT_Vert_Scale(tvsVAW);
    for (int i = 0; i < 100; ++i) o.SetReAbs(i, i >= 40 && i < 50 ? -0.2 : 0.0);
    TTdrMarkerState m{.Mode = 1, .Source1 = Ch1, .Source2 = Ch1, .X1 = 30e-11, .X2 = 60e-11};
    u().Hooks.GetMarkerState = [&] { return m; };
    ConditionOfHeterogeneityChanged(state);
    const THeterogeneity& h = u().Heterogeneity;
    ASSERT_TRUE(h.FHeterogeneityEnable);
    EXPECT_FALSE(h.FOhm);
    EXPECT_EQ(h.ExcessText, "Excess C");
    EXPECT_EQ(h.ValueText, "800 fF");  // 4 x 1e-11 / 50
    // Markers on different sources: no readout.
    m.Source2 = snCh2;
    ConditionOfHeterogeneityChanged(state);
    EXPECT_FALSE(h.FHeterogeneityEnable);
    EXPECT_EQ(h.ExcessText, "");
}

TEST_F(TdrTest, SideMenuBindingsFollowDutModeAndChannel) {
    Install();
    exec("TDR:Mode TDR");
    exec("TDR:DUT Differ");
    u().ChSelect->ChangeValueFromProgram(1);
    TTdrMenuBindings b = TdrMenuBindings(state);
    EXPECT_EQ(b.SetupGroup, "TDR:Ch1");
    EXPECT_EQ(b.Destination, ":TDR:Ch2:Destination");
    EXPECT_EQ(b.Polar, ":TDR:Ch2:Polar");
    EXPECT_EQ(b.AmplEditor, "RefAmplTDR");
    EXPECT_EQ(b.SecondLabel, "Base Line");
    EXPECT_FALSE(b.TdtVertScaleShown);
    EXPECT_EQ(b.CoefficientEditor, ":TDR:Veloc");
    exec("TDR:DUT Single");
    exec("TDR:Mode TDT");
    exec("TDR:Unit DielConst");
    b = TdrMenuBindings(state);
    EXPECT_EQ(b.SetupGroup, "TDR:Ch2");
    EXPECT_EQ(b.AmplEditor, "RefAmplTDT");
    EXPECT_EQ(b.SecondEditor, "RefZeroTDT");
    EXPECT_EQ(b.SecondLabel, "Initial Voltage");
    EXPECT_TRUE(b.TdtVertScaleShown);
    EXPECT_EQ(b.CoefficientEditor, ":TDR:DielConst");
    EXPECT_EQ(b.CoefficientLabel, "Diel Constant");
    EXPECT_EQ(b.StimulusGroup, "");
    state.Core.Startup.TdGeneratorFitted = true;
    EXPECT_EQ(TdrMenuBindings(state).StimulusGroup, "TDR:Stimul:Td");
}

TEST_F(TdrTest, SetupsStoreTheSettingsAndARaisedNormalizeIsOnlyNoted) {
    Install();
    exec("TDR:Mode TDR");
    exec("TDR:Ch1:Destination G1");
    root().ExecuteSetupsStringList({"TDR:Ch1:RefAmplTDR 0.25", "TDR:HorScale Meter", "TDR:Ch1:Normalize ON"});
    EXPECT_NEAR(Num("TDR:Ch1:RefAmplTDR"), 0.25, 1e-9);
    EXPECT_EQ(exec("TDR:HorScale?"), "METER");
    EXPECT_TRUE(u().NormalizeRequestedBySetup);
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST(TdrReference, PlaneAmplitudeAndZeroOfAStep) {
    std::vector<double> v(200, 0.1);
    for (size_t i = 120; i < v.size(); ++i) v[i] = 0.5;
    const TTdrReference r = ComputeTdrReference(v.data(), 200, 1e-9, 1e-11);
    EXPECT_NEAR(r.RefPlane, 1e-9 + 120 * 1e-11, 1e-20);
    EXPECT_NEAR(r.Ampl, 0.4, 1e-12);
    EXPECT_NEAR(r.Zero, 0.1, 1e-12);
    // A falling step crosses downwards; a flat record has no crossing inside and reads 0 amplitude.
    for (double& x : v) x = 0.6 - x;
    EXPECT_NEAR(ComputeTdrReference(v.data(), 200, 0, 1).RefPlane, 120, 1e-9);
    EXPECT_EQ(ComputeTdrReference(nullptr, 0, 0, 1).Ampl, 0);
}

TEST_F(TdrTest, TheStimulusPageIsLeftOutWithoutAGenerator) {
    struct TCase {
        bool td, srd;
        uint8_t pages;
    };
    for (const TCase c : {TCase{false, false, 1}, {true, false, 0}, {false, true, 0}, {true, true, 0}}) {
        state.Core.Startup.TdGeneratorFitted = c.td;
        state.Core.Startup.SrdGeneratorFitted = c.srd;
        EXPECT_EQ(TdrSideMenuDisabledPages(state), c.pages) << c.td << c.srd;
    }
}

// The step generator's limit: a raise waits a second after the last raise and is then confirmed (the
// amplitude may go up to it) or taken back.
class SrdLimitTest : public TdrTest {
protected:
    SrdLimitTest() {
        state.Core.Startup.TdrInstalled = true;
        state.Core.Startup.SrdGeneratorFitted = true;
        u().NowMs = [this] { return now; };
        RefreshTdrHandlers(state);
    }
    TTdrOutputHandlers& out1() { return u().Out[0]; }
    void raise(double v) { out1().SrdLimit->SetValueFromSwitcher(v); }
    int64_t now = 5000;
};

TEST_F(SrdLimitTest, ARaiseIsAskedASecondAfterTheLastStep) {
    raise(3.0);
    EXPECT_TRUE(out1().LimitTimer.GetActive());
    now += 600;
    raise(3.5);  // restarts the second
    now += 600;
    PollSrdLimitTimers(state);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_NEAR(out1().AcceptedLimit, 2.5, 1e-9);
    dialogs.answers = {0, 0};  // "Set", then "Yes"
    now += 400;
    PollSrdLimitTimers(state);
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_FALSE(out1().LimitTimer.GetActive());
    EXPECT_NEAR(out1().AcceptedLimit, 3.5, 1e-9);
    EXPECT_NEAR(out1().SrdAmpl->Max(), 3.5, 1e-9);
    // Asked once: later ticks ask nothing more.
    now += 5000;
    PollSrdLimitTimers(state);
    EXPECT_EQ(dialogs.questions.size(), 2u);
}

TEST_F(SrdLimitTest, ACancelTakesTheRaiseBack) {
    raise(4.0);
    dialogs.answers = {1};  // "Cancel"
    now += 1000;
    PollSrdLimitTimers(state);
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NEAR(out1().SrdLimit->GetValueForProgram(), 2.5, 1e-9);
    EXPECT_NEAR(out1().AcceptedLimit, 2.5, 1e-9);
}

TEST_F(SrdLimitTest, ALimitBroughtBackMeanwhileIsNotAsked) {
    raise(4.0);
    SwitchOffTdrStimuli(state);  // a set-up was replayed: limits back to 2.5 V
    now += 2000;
    PollSrdLimitTimers(state);
    EXPECT_TRUE(dialogs.questions.empty());
    // A lowered limit applies at once, without a second.
    raise(2.6);
    dialogs.answers = {0, 0};
    now += 1000;
    PollSrdLimitTimers(state);
    EXPECT_NEAR(out1().AcceptedLimit, 2.6, 1e-9);
    out1().SrdLimit->SetValueFromSwitcher(2.55);
    EXPECT_FALSE(out1().LimitTimer.GetActive());
    EXPECT_NEAR(out1().AcceptedLimit, 2.55, 1e-9);
}

}  // namespace
}  // namespace zs::test
