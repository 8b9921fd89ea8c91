// Autoscale: its analyses on small fixtures (top and base, pulse width, multi-valued signals, bit period,
// screen format, trigger choice), and whole runs over the simulated instrument: the trace ends up filling
// the screen, Cancel and the undo step bring the old setup back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Autoscale.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "framework/CommandWait.h"
#include "framework/EditApplHandler.h"
#include "program/StartedProgram.h"
#include "signal/TimeBaser.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

std::vector<uint32_t> TwoLevels(int lowBin, int highBin, uint32_t low, uint32_t high, int bins = 1025) {
    std::vector<uint32_t> h(static_cast<size_t>(bins), 0);
    h[static_cast<size_t>(lowBin)] = low;
    h[static_cast<size_t>(highBin)] = high;
    for (int i = lowBin + 1; i < highBin; ++i) h[static_cast<size_t>(i)] = 1;  // the edges
    return h;
}

TEST(AutoscaleTopBase, TwoLevelsGiveTopBaseAndTheirRelation) {
    // 1 mV per bin from -0.5 V: levels at 0.1 V and 0.9 V, three times as many hits at the top.
    const auto h = TwoLevels(600, 1000 + 400 - 1, 1000, 3000, 1500);
    const TTopBase tb = FindTopAndBase(h, -0.5, 0.001);
    ASSERT_TRUE(tb.Found);
    EXPECT_NEAR(tb.Top, 0.899, 0.002);
    EXPECT_NEAR(tb.Bot, 0.1, 0.002);
    // The edges count too: 239 of their bins lie in each of the outer stretches.
    EXPECT_NEAR(tb.Relation, (3000.0 + 239) / (1000 + 239), 1e-9);
    EXPECT_TRUE(tb.Plausible);
}

TEST(AutoscaleTopBase, AHistogramNarrowerThanTenMillivoltsHasNone) {
    std::vector<uint32_t> h(100, 0);
    h[10] = h[15] = 50;
    EXPECT_FALSE(FindTopAndBase(h, 0, 0.001).Found);
    EXPECT_FALSE(FindTopAndBase(std::vector<uint32_t>(100, 0), 0, 0.001).Found);
}

std::vector<TPointClass> Classes(const std::string& pattern, int repeat) {
    std::vector<TPointClass> c;
    for (const char ch : pattern)
        for (int i = 0; i < repeat; ++i)
            c.push_back(ch == 'H' ? TPointClass::High : ch == 'L' ? TPointClass::Low : TPointClass::Neither);
    return c;
}

TEST(AutoscalePulse, TheWidthRunsFromThePulseStartToItsEnd) {
    // 1500 low, 2000 high, 1500 low points.
    int points = 0;
    ASSERT_TRUE(MeasurePulsePoints(Classes("LLLHHHHLLL", 500), false, points));
    EXPECT_EQ(points, 2000);
    ASSERT_TRUE(MeasurePulsePoints(Classes("HHHLLLLHHH", 500), true, points));
    EXPECT_EQ(points, 2000);
}

TEST(AutoscalePulse, NoPulseStartIsAFailureAndNotAMadeUpWidth) {
    int points = -1;
    // Only the pulse level, or a gap before the pulse shorter than 1000 points.
    EXPECT_FALSE(MeasurePulsePoints(Classes("H", 5000), false, points));
    EXPECT_FALSE(MeasurePulsePoints(Classes("LHL", 400), false, points));
    EXPECT_EQ(points, -1);
}

TEST(AutoscaleMultiValued, APseudoRandomPatternIsMultiValuedAndASquareWaveIsNot) {
    // Bits of 40 points in an irregular order against a regular square wave of long periods.
    std::string prbs = "HLLHHHLHLLLLHHLHHHHHLLHLHHLLLH";
    std::vector<TPointClass> p;
    for (int r = 0; r < 4; ++r)
        for (const char b : prbs) {
            const auto c = Classes(std::string(1, b), 40);
            p.insert(p.end(), c.begin(), c.end());
        }
    EXPECT_TRUE(CheckMultiValued(p, 1.0).MultiValued);
    EXPECT_FALSE(CheckMultiValued(Classes("LLLLHHHH", 1250), 1.0).MultiValued);
}

TEST(AutoscaleBitPeriod, EvenlySpacedCrossingsGiveTheirSpacing) {
    std::vector<int32_t> h(500, 0);
    for (int b = 10; b < 490; b += 27)
        for (int k = 0; k < 3; ++k) h[static_cast<size_t>(b + k)] = 100;
    EXPECT_NEAR(BitPeriodBins(h, 25), 27, 0.5);
    // No crossings at all: the expected period.
    EXPECT_EQ(BitPeriodBins(std::vector<int32_t>(500, 0), 25), 25);
}

TEST(AutoscaleBitPeriod, TheShortestCrossingDistanceIsOneBitWhateverTheScale) {
    // Crossings of a pattern at a few bits over the record, 210 bins apart (far from the expected 25),
    // with a cut-off run at the record's start; and irregular distances, the shortest of 60 bins.
    struct Case {
        std::vector<int> runs;
        double bins;
    } cases[] = {{{0, 150, 360}, 210}, {{30, 90, 210, 270, 450}, 60}, {{100}, 0}, {{}, 0}};
    for (const Case& c : cases) {
        std::vector<int32_t> h(500, 0);
        for (const int b : c.runs)
            for (int k = 0; k < 20 && b + k < 500; ++k) h[static_cast<size_t>(b + k)] = 40;
        EXPECT_EQ(ShortestCrossingDistanceBins(h, 25), c.bins) << c.runs.size();
    }
}

TEST(AutoscaleFormat, OneScreenPerChannelUpToFourUnlessAMaskIsLoaded) {
    struct Case {
        int channels;
        bool mask;
        int format;
    } cases[] = {{1, false, 1}, {2, false, 2}, {3, false, 3}, {4, false, 3}, {2, true, 1}, {4, true, 1}};
    for (const Case& c : cases) EXPECT_EQ(AutoscaleDisplayFormat(c.channels, c.mask), c.format) << c.channels;
}

TEST(AutoscaleTrigger, TheTriggerChannelBeforeStaysWhenFoundElseTheLargestShownSignal) {
    std::array<TChannelDossier, 4> d{};
    d[0].Top = 0.2;  // 0.2 V
    d[1].Top = 0.5;  // 0.5 V
    d[2].Top = 0.9;  // 0.9 V, not shown before
    const TChannelsInputSet found = 0b0111, shown = 0b0011;
    TTriggerChoice c = ChooseTriggerAndMaster(d, found, shown, 0);
    EXPECT_EQ(c.Source, 0);
    EXPECT_EQ(c.Master, 0);
    EXPECT_TRUE(c.KeepStyle);
    c = ChooseTriggerAndMaster(d, found, shown, 3);  // the trigger input before had no signal
    EXPECT_EQ(c.Source, 1);
    EXPECT_EQ(c.Master, 1);
    EXPECT_FALSE(c.KeepStyle);
    d[2].MultiValued = true;  // a pattern wins over the pulses, but only among the shown channels first
    EXPECT_EQ(ChooseTriggerAndMaster(d, found, shown, 3).Source, 1);
    EXPECT_EQ(ChooseTriggerAndMaster(d, found, 0b0100, 3).Source, 2);
}

// ---- whole runs over the simulated instrument ----

// Runs the acquisitions until autoscale has ended; the progress seen on the way.
std::vector<int> RunAutoscale(TProgramState& st) {
    std::vector<int> progress;
    st.Analysis.Autoscale.Hooks.SetProgress = [&](int p) { progress.push_back(p); };
    Remote(st, "*Autoscale");
    TickUntil(st, [&] { return !AutoscaleRunning(st); });
    EXPECT_FALSE(AutoscaleRunning(st));
    return progress;
}

// The signal's extent on the screen of its channel in divisions, and the distance of its middle from the
// screen's centre, from the acquired points (1024 vertical quanta over eight divisions).
void ScreenExtent(TProgramState& st, int ch, double& divisions, double& middle) {
    const TSignalObj& s = st.Signal.YT(ch);
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < s.KolPointsAbs(); ++i) {
        const double v = s.GetReAbs(i);
        if (v == NoPointValue) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const double qlo = s.Get_Y_MarkerOfVoltZoom(lo), qhi = s.Get_Y_MarkerOfVoltZoom(hi);
    divisions = std::fabs(qhi - qlo) / 128;
    middle = ((qhi + qlo) / 2 - 512) / 128;
}

double Setting(TProgramState& st, const std::string& mnemonic) {
    return dynamic_cast<TDoubleEditApplHandler*>(st.Root().FindHandlerOfFullMnemonic(mnemonic))->GetValueForProgram();
}

double Scale(TProgramState& st) { return Setting(st, "Ch1:Scale"); }

struct TSignalCase {
    const char* name;
    double frequency;  // of the generator: periods per second, bits per second for the pattern
    double minPeriods, maxPeriods;
    std::vector<std::string> setup;
};

class AutoscaleDemoTest : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(AutoscaleDemoTest, TheTraceFillsTheScreenAndOneUndoBringsTheOldSetupBack) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        for (const std::string& line : GetParam().setup) Remote(st, line);
        Remote(st, "Ch1:Scale 0.02");
        SetTimeScale(st, 1e-6);
        const double scaleBefore = Scale(st);
        const double tbBefore = GetTimeScaleValue(st);
        const std::vector<int> progress = RunAutoscale(st);
        ASSERT_EQ(st.Analysis.Autoscale.LastResult, "Ok");
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        // Acquire with the found setup: the amplitude spans about four divisions around the middle.
        Remote(st, "*RunControl Single");
        TickUntil(st, [&] { return GetRunControlState(st) == rcsStop; });
        ASSERT_EQ(GetRunControlState(st), rcsStop);
        double divisions = 0, middle = 0;
        ScreenExtent(st, 0, divisions, middle);
        EXPECT_GT(divisions, 3.0) << GetParam().name;
        EXPECT_LT(divisions, 6.5) << GetParam().name;
        EXPECT_LT(std::fabs(middle), 1.0) << GetParam().name;
        EXPECT_NE(Scale(st), scaleBefore);
        // Periods (bits for the pattern, a sixth of a bit per division) across the ten divisions.
        const double periods = 10 * GetTimeScaleValue(st) * GetParam().frequency;
        EXPECT_GE(periods, GetParam().minPeriods) << GetParam().name;
        EXPECT_LE(periods, GetParam().maxPeriods) << GetParam().name;
        // The found setup is one undo step.
        Remote(st, "*Undo");
        EXPECT_DOUBLE_EQ(Scale(st), scaleBefore);
        EXPECT_DOUBLE_EQ(GetTimeScaleValue(st), tbBefore);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Signals, AutoscaleDemoTest,
    ::testing::Values(
        TSignalCase{"sine",
                    7.3e6,
                    2,
                    5,
                    {"GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.37", "GSS:A:Horiz:Frequency 7.3e6"}},
        TSignalCase{"pulse",
                    2.1e6,
                    2,
                    5,
                    {"GSS:Ch1:Output Pulse", "GSS:A:Vert:Ch1:Amplitude 0.45", "GSS:A:Horiz:Frequency 2.1e6"}},
        TSignalCase{"nrz",
                    1.1e9,
                    10 / 6.0 * 0.85,
                    10 / 6.0 * 1.15,
                    {"GSS:Ch1:Output PRBS", "GSS:A:Vert:Ch1:Amplitude 0.3", "GSS:A:Horiz:Frequency 1.1e9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In the program the counter's polls belong to the main loop: autoscale hands its measurement over, no
// acquisition runs until the counter has measured, and the search ends as it does where the measurement
// waits for the counter.
TEST(AutoscaleDemo, TheCounterMeasuresInTheLoopWithNoAcquisitionMeanwhile) {
    std::string result[2];
    double timeScale[2] = {0, 0}, scale[2] = {0, 0};
    for (int inLoop = 0; inLoop < 2; ++inLoop) {
        WithStartedProgram([&](TProgramState& st) {
            std::vector<TCommandWait> waits;
            if (inLoop) st.Env().RunWaitLater = [&](TCommandWait w) { waits.push_back(std::move(w)); };
            for (const char* line : {"Header OFF", "GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.37",
                                     "GSS:A:Horiz:Frequency 7.3e6", "Ch1:Scale 0.02"})
                Remote(st, line);
            SetTimeScale(st, 1e-6);
            Remote(st, "*Autoscale");
            int handedOver = 0, acquiredMeanwhile = 0;
            for (const test::TDeadline deadline; AutoscaleRunning(st) && !deadline.Passed();) {
                if (!waits.empty()) {
                    ++handedOver;
                    const int before = st.Instrument.AcqCounter;
                    std::string reply;
                    if (std::chrono::steady_clock::now() >= waits.front().Due() && waits.front().Step(reply))
                        waits.erase(waits.begin());
                    if (!waits.empty()) {
                        MainAcquisitionTick(st);
                        acquiredMeanwhile += st.Instrument.AcqCounter - before;
                        continue;
                    }
                }
                MainAcquisitionTick(st);
            }
            EXPECT_EQ(handedOver > 0, inLoop == 1);
            EXPECT_EQ(acquiredMeanwhile, 0);
            st.Env().RunWaitLater = nullptr;
            result[inLoop] = st.Analysis.Autoscale.LastResult;
            timeScale[inLoop] = GetTimeScaleValue(st);
            scale[inLoop] = Scale(st);
        });
    }
    EXPECT_EQ(result[0], "Ok");
    EXPECT_EQ(result[1], result[0]);
    // The demo's noise and trigger moments are drawn anew in each run: the same search within them.
    EXPECT_NEAR(timeScale[1], timeScale[0], 0.02 * timeScale[0]);
    EXPECT_NEAR(scale[1], scale[0], 0.02 * scale[0]);
}

// The demo's pattern generator: an n-bit register, all bits set at the start; each step gives bit 0,
// shifts right and puts (bit 0 xor bit 1) into bit n - 1. The share of bits the next one differs from.
double PatternTransitionsPerBit(int n, int length) {
    uint32_t r = 0xFFFF;
    std::vector<int> bits;
    for (int i = 0; i < length; ++i) {
        bits.push_back(static_cast<int>(r & 1u));
        const uint32_t x = (r ^ (r >> 1)) & 1u;
        r = ((r >> 1) & ~(1u << (n - 1))) | (x << (n - 1));
    }
    int transitions = 0;
    for (int i = 0; i < length; ++i)
        transitions += bits[static_cast<size_t>(i)] != bits[static_cast<size_t>((i + 1) % length)];
    return static_cast<double>(transitions) / length;
}

std::string Text(double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", x);
    return b;
}

struct TPatternCase {
    const char* name;
    double bitRate;
    // The record autoscale analyses: random equivalent time overlays the pattern from triggers at many
    // places, which crosses over like an eye; a real-time record is one stretch of it, a synchronous
    // pattern, for which the holdoff grows by whole 4 ns steps past seven quarters of the counter's period.
    bool synchronous;
};

void PrintTo(const TPatternCase& c, std::ostream* os) { *os << c.name; }

class AutoscalePatternTest : public ::testing::TestWithParam<TPatternCase> {};

// A pattern is many-valued: a sixth of a bit per division over 2000 points, and autoscale's holdoff.
TEST_P(AutoscalePatternTest, ASixthOfABitPerDivisionOverTwoThousandPointsAndItsHoldoff) {
    WithStartedProgram([](TProgramState& st) {
        const TPatternCase& c = GetParam();
        Remote(st, "Header OFF");
        for (const std::string& line :
             {std::string("GSS:Ch1:Output PRBS"), std::string("GSS:A:Horiz:PrbsMode NRZ"),
              std::string("GSS:A:Horiz:PrbsLength 7"), std::string("GSS:A:Horiz:PrbsLenMode 2NMinus1"),
              "GSS:A:Horiz:Frequency " + Text(c.bitRate), "GSS:A:Horiz:PulseRiseT " + Text(0.1 / c.bitRate),
              "GSS:A:Horiz:PulseFallT " + Text(0.1 / c.bitRate), std::string("GSS:A:Vert:Ch1:Amplitude 0.5"),
              std::string("Trig:HoldoffTime 2e-6")})
            Remote(st, line);
        RunAutoscale(st);
        ASSERT_EQ(st.Analysis.Autoscale.LastResult, "Ok");
        const double bit = 1 / c.bitRate;
        EXPECT_NEAR(GetTimeScaleValue(st), bit / 6, 0.01 * bit / 6);
        EXPECT_EQ(GetRecLen(st), 2000);
        // The demo's counter reads the bit rate times the pattern's share of transitions.
        const double counter = c.bitRate * PatternTransitionsPerBit(7, 127);
        const double grown = c.synchronous ? (std::trunc(7 / (4 * counter) / 4e-9) + 1) * 4e-9 : 0;
        EXPECT_NEAR(Setting(st, "Trig:HoldoffTime"), 2.996e-6 + grown, 1e-12);
    });
}

INSTANTIATE_TEST_SUITE_P(Patterns, AutoscalePatternTest,
                         ::testing::Values(TPatternCase{"EquivalentTime", 100e6, false},
                                           // A bit of 4.8 us: a sixth of it per division is 2000 points of 4 ns.
                                           TPatternCase{"RealTime", 1 / 4.8e-6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What autoscale explores with and must put back, as a client reads it.
std::string SettingsOfTheExploration(TProgramState& st) {
    std::string s;
    for (const char* q : {"Ch1:Scale?", "Ch1:Offset?", "Ch1:Position?", "Ch2:Scale?", "Trig:Mode?",
                          "Trig:Analog:Style?", "Trig:Analog:Source?", "Trig:Analog:Ch1:Level?",
                          "Trig:Analog:IntClkPeriod?", "Trig:HoldoffTime?", "Acq:Mode?", "TB:TrigPos?", "TB:Delay?"})
        s += std::string(q) + " " + Remote(st, q) + "\n";
    return s + "s/div " + std::to_string(GetTimeScaleValue(st));
}

// Runs the program's loop until autoscale has ended, for at most `seconds`.
void TickUntilAutoscaleEnds(TProgramState& st, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (AutoscaleRunning(st) && std::chrono::steady_clock::now() < until) MainAcquisitionTick(st);
}

const std::vector<std::string>& Messages(TProgramState& st) {
    return dynamic_cast<test::FakeDialogs&>(st.Env().DialogService()).messages;
}

struct TNoSignalCase {
    const char* name;
    std::vector<std::string> setup;  // after the inputs were made quiet
    const char* result;              // how autoscale ends
};

void PrintTo(const TNoSignalCase& c, std::ostream* os) { *os << c.name; }

class AutoscaleNoSignalTest : public ::testing::TestWithParam<TNoSignalCase> {};

// Nothing on the inputs that reaches the trigger: autoscale tries every channel it showed, says so and
// leaves every setting as it was, the run state too. A small signal that its noise makes large enough is
// found: either way autoscale ends.
TEST_P(AutoscaleNoSignalTest, EndsAndWithoutASignalSaysSoAndLeavesEverySettingAsItWas) {
    WithStartedProgram([](TProgramState& st) {
        const TNoSignalCase& c = GetParam();
        Remote(st, "Header OFF");
        QuietDemoInputs(st);
        for (const std::string& line : c.setup) Remote(st, line);
        const std::string before = SettingsOfTheExploration(st);
        const std::string runBefore = Remote(st, "*RunControl?");
        const size_t messages = Messages(st).size();
        Remote(st, "*Autoscale");
        ASSERT_TRUE(AutoscaleRunning(st));
        TickUntilAutoscaleEnds(st, 120);
        ASSERT_FALSE(AutoscaleRunning(st)) << "still running, at " << st.Analysis.Autoscale.Progress << " %";
        EXPECT_EQ(st.Analysis.Autoscale.LastResult, c.result);
        EXPECT_EQ(Remote(st, "*RunControl?"), runBefore);
        if (std::string(c.result) == "Ok") {
            EXPECT_EQ(Messages(st).size(), messages);
            return;
        }
        ASSERT_EQ(Messages(st).size(), messages + 1);
        EXPECT_EQ(Messages(st).back(), "Signals not detected");
        EXPECT_EQ(SettingsOfTheExploration(st), before);
    });
}

// The demo's sine of 20 mV from peak to peak: a free-running record shows it within 28 mV without noise,
// and the levels tried 20 mV off its middle never meet it.
const std::vector<std::string> kSmallSine = {"GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.02",
                                             "GSS:A:Horiz:Frequency 7.3e6"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AutoscaleNoSignalTest,
    ::testing::Values(TNoSignalCase{"Quiet", {}, "Signals not detected"},
                      // The trigger was set to wait for events before, and two channels are shown.
                      TNoSignalCase{"SmallSineWithoutNoise",
                                    With(kSmallSine, {"GSS:A:Vert:Ch1:Noise 0", "Trig:Mode Trig", "Ch2:Display ON"}),
                                    "Signals not detected"},
                      TNoSignalCase{"NothingConnected",
                                    {"GSS:Ch1:Generator Off", "GSS:Ch2:Generator Off", "GSS:Ch3:Generator Off",
                                     "GSS:Ch4:Generator Off", "Trig:Mode Trig"},
                                    "Signals not detected"},
                      TNoSignalCase{"SmallSineWithNoise", kSmallSine, "Ok"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TInterruptCase {
    const char* name;
    const char* line;
    const char* runAfter;  // the run state it leaves, "" for the one before autoscale
};

void PrintTo(const TInterruptCase& c, std::ostream* os) { *os << c.name; }

class AutoscaleInterruptTest : public ::testing::TestWithParam<TInterruptCase> {};

// A Stop, a Run or a second Autoscale while autoscale runs ends it as its Cancel does: every setting it
// changed goes back, and no more of its Singles follow.
TEST_P(AutoscaleInterruptTest, EndsItAsCancelDoes) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "Ch1:Scale 0.02");
        Remote(st, "Trig:Mode Trig");
        const std::string before = SettingsOfTheExploration(st);
        const std::string runBefore = Remote(st, "*RunControl?");
        Remote(st, "*Autoscale");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (st.Analysis.Autoscale.Progress < 10 && std::chrono::steady_clock::now() < until) MainAcquisitionTick(st);
        ASSERT_TRUE(AutoscaleRunning(st));
        Remote(st, GetParam().line);
        EXPECT_FALSE(AutoscaleRunning(st));
        EXPECT_EQ(st.Analysis.Autoscale.LastResult, "Cancel");
        EXPECT_EQ(SettingsOfTheExploration(st), before);
        const std::string runAfter = *GetParam().runAfter ? GetParam().runAfter : runBefore;
        EXPECT_EQ(Remote(st, "*RunControl?"), runAfter);
        const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < later) MainAcquisitionTick(st);
        EXPECT_EQ(SettingsOfTheExploration(st), before) << "nothing of autoscale goes on";
        EXPECT_EQ(Remote(st, "*RunControl?"), runAfter);
    });
}

INSTANTIATE_TEST_SUITE_P(Lines, AutoscaleInterruptTest,
                         ::testing::Values(TInterruptCase{"Stop", "*RunControl Stop", "STOP"},
                                           TInterruptCase{"Run", "*RunControl Run", "RUN"},
                                           TInterruptCase{"SecondAutoscale", "*Autoscale", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutoscaleDemo, CancelPutsEverySettingBack) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "Ch1:Scale 0.02");
        SetTimeScale(st, 1e-6);
        Remote(st, "Trig:Mode Trig");
        const std::string before = Remote(st, "Ch1:Scale?") + Remote(st, "Trig:Mode?") + Remote(st, "Acq:Mode?");
        const double tb = GetTimeScaleValue(st);
        Remote(st, "*Autoscale");
        // Cancelled after its first acquisitions, in the middle of the search.
        TickUntil(st, [&] { return st.Analysis.Autoscale.Progress >= 10; });
        ASSERT_TRUE(AutoscaleRunning(st));
        CancelAutoscale(st);
        EXPECT_EQ(st.Analysis.Autoscale.LastResult, "Cancel");
        EXPECT_FALSE(AutoscaleRunning(st));
        EXPECT_EQ(Remote(st, "Ch1:Scale?") + Remote(st, "Trig:Mode?") + Remote(st, "Acq:Mode?"), before);
        EXPECT_DOUBLE_EQ(GetTimeScaleValue(st), tb);
    });
}

TEST(AutoscaleDemo, AClientsChangeDuringTheSearchStaysWhenTheSearchPutsItsSettingsBack) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "Acq:NAvg 2");
        Remote(st, "Trig:Mode Trig");
        const std::string before = Remote(st, "Trig:Mode?") + Remote(st, "Acq:Mode?");
        Remote(st, "*Autoscale");
        TickUntil(st, [&] { return st.Analysis.Autoscale.Progress >= 10; });
        ASSERT_TRUE(AutoscaleRunning(st));
        Remote(st, "Acq:NAvg 77");
        CancelAutoscale(st);
        EXPECT_EQ(TrimBlanks(Remote(st, "Acq:NAvg?")), "77");
        EXPECT_EQ(Remote(st, "Trig:Mode?") + Remote(st, "Acq:Mode?"), before) << "the search's own settings go back";
        // The client's change is its own step.
        Remote(st, "*Undo");
        EXPECT_EQ(TrimBlanks(Remote(st, "Acq:NAvg?")), "2");
    });
}

}  // namespace
}  // namespace zs
