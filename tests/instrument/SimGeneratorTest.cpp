// The simulated source: pattern tables, waveform shapes against their settings, levels, noise,
// trigger point and trigger wait, TDR reflections.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "SimFixture.h"
#include "common/Assert.h"

namespace zs::test {
namespace {

// All n-bit windows of a maximal-length sequence of degree n are the 2^n - 1 non-zero words.
TEST(SimPrbs, EveryOfferedLengthIsMaximal) {
    for (int n : {5, 7, 11, 15}) {
        const std::vector<uint8_t> bits = MakePrbsBits(n, false);
        const size_t length = (size_t{1} << n) - 1;
        ASSERT_EQ(bits.size(), length) << n;
        std::set<uint32_t> windows;
        for (size_t i = 0; i < length; ++i) {
            uint32_t w = 0;
            for (int j = 0; j < n; ++j) w = (w << 1) | bits[(i + static_cast<size_t>(j)) % length];
            windows.insert(w);
        }
        EXPECT_EQ(windows.size(), length) << "PRBS" << n << " repeats early";
        EXPECT_EQ(windows.count(0), 0u) << n;
        size_t ones = 0;
        for (uint8_t b : bits) ones += b;
        EXPECT_EQ(ones, size_t{1} << (n - 1)) << n;
    }
}

TEST(SimPrbs, PowerOfTwoLengthAddsOneBit) {
    EXPECT_EQ(MakePrbsBits(7, false).size(), 127u);
    const std::vector<uint8_t> b = MakePrbsBits(7, true);
    ASSERT_EQ(b.size(), 128u);
    EXPECT_EQ(b[127], b[0]);  // the register's first bit comes round again
    EXPECT_THROW(MakePrbsBits(9, false), EAssertionFailed);
}

class SimGeneratorTest : public SimFixture {
protected:
    // Times where the plain waveform of a channel crosses a level (linear interpolation).
    std::vector<double> Crossings(int c, double level, bool rising, double from, double to, double step) {
        std::vector<double> out;
        double a = gss.GetChannelValue(c, false, from);
        for (double t = from + step; t <= to; t += step) {
            const double v = gss.GetChannelValue(c, false, t);
            if (rising ? (a < level && v >= level) : (a > level && v <= level))
                out.push_back(t - step + (level - a) / (v - a) * step);
            a = v;
        }
        return out;
    }
};

TEST_F(SimGeneratorTest, SineHasItsFrequencyAmplitudeAndOffset) {
    gen[0].Frequency = 50e6;
    gen[0].Amplitude[0] = 0.8;
    gen[0].Offset[0] = 0.1;
    Update();
    double mx = -10, mn = 10;
    for (double t = 0; t < 40e-9; t += 0.01e-9) {
        const double v = gss.GetChannelValue(0, false, t);
        mx = std::max(mx, v);
        mn = std::min(mn, v);
    }
    EXPECT_NEAR(mx, 0.5, 1e-4);
    EXPECT_NEAR(mn, -0.3, 1e-4);
    const auto up = Crossings(0, 0.1, true, -1e-9, 100e-9, 0.01e-9);
    ASSERT_GE(up.size(), 4u);
    for (size_t i = 1; i < up.size(); ++i) EXPECT_NEAR(up[i] - up[i - 1], 20e-9, 1e-12);
}

TEST_F(SimGeneratorTest, PulseEdgesAndWidthFollowTheSettings) {
    gen[1].Frequency = 20e6;
    gen[1].PulseWidth = 20e-9;
    gen[1].RiseTime = 4e-9;
    gen[1].FallTime = 6e-9;
    gen[1].Amplitude[1] = 1;
    Update();
    // The pulse swings from -0.5 to +0.5 V; the 50 % points are the edges.
    const auto up = Crossings(1, 0, true, -1e-9, 120e-9, 0.005e-9);
    const auto down = Crossings(1, 0, false, -1e-9, 120e-9, 0.005e-9);
    ASSERT_GE(up.size(), 2u);
    ASSERT_GE(down.size(), 2u);
    EXPECT_NEAR(up[0], 2e-9, 1e-11);  // half the rise time after the period starts
    EXPECT_NEAR(up[1] - up[0], 50e-9, 1e-11);
    EXPECT_NEAR(down[0] - up[0], 20e-9, 1e-11);
    // 10 % to 90 % of a raised-cosine edge is 0.59 of its length.
    const auto r10 = Crossings(1, -0.4, true, -1e-9, 10e-9, 0.001e-9);
    const auto r90 = Crossings(1, 0.4, true, -1e-9, 10e-9, 0.001e-9);
    ASSERT_FALSE(r10.empty());
    ASSERT_FALSE(r90.empty());
    EXPECT_NEAR(r90[0] - r10[0], 4e-9 * (std::acos(-0.8) - std::acos(0.8)) / 3.14159265358979, 1e-11);
    // Negative polarity mirrors the pulse about its middle.
    ch[1].Negative = true;
    Update();
    EXPECT_NEAR(gss.GetChannelValue(1, false, 10e-9), -0.5, 1e-9);
    EXPECT_NEAR(gss.GetChannelValue(1, false, 40e-9), 0.5, 1e-9);
}

TEST_F(SimGeneratorTest, ClockKindsRepeatAtTheirPeriods) {
    struct TCase {
        int Output;
        int PatternLength;
        double RepeatPeriods;
        double HighPeriods;
    };
    const TCase cases[] = {
        {goClock, 977, 1, 0.5}, {goClk16, 977, 16, 0.5}, {goPattern, 8, 8, 0.5}, {goPattern, 60, 60, 1}};
    for (const TCase& k : cases) {
        ch[3].Output = k.Output;
        gen[3].Frequency = 100e6;
        gen[3].Amplitude[3] = 0.6;
        gss.SetPatternLength(k.PatternLength);
        Update();
        const double p = 10e-9;
        // Levels: -amplitude/3 low, 2/3 amplitude high, whatever the offset.
        EXPECT_NEAR(gss.GetChannelValue(3, false, 0.25 * p), 0.4, 1e-9) << k.Output;
        EXPECT_NEAR(gss.GetChannelValue(3, false, (k.HighPeriods + 0.2) * p), -0.2, 1e-9) << k.Output;
        const double mid = 0.1;
        const auto up = Crossings(3, mid, true, -0.5e-9, 2.1 * k.RepeatPeriods * p, 0.01e-9);
        const auto down = Crossings(3, mid, false, -0.5e-9, 2.1 * k.RepeatPeriods * p, 0.01e-9);
        ASSERT_GE(up.size(), 2u) << k.Output;
        ASSERT_GE(down.size(), 1u) << k.Output;
        EXPECT_NEAR(up[0], 0.025 * p, 1e-11) << k.Output;  // the edge lasts 5 % of the period
        EXPECT_NEAR(up[1] - up[0], k.RepeatPeriods * p, 1e-11) << k.Output;
        EXPECT_NEAR(down[0] - up[0], k.HighPeriods * p, 1e-11) << k.Output;
    }
}

TEST_F(SimGeneratorTest, PrbsBitsAppearAtTheBitRate) {
    gen[2].Frequency = 100e6;  // 10 ns bits
    gen[2].RiseTime = gen[2].FallTime = 2e-9;
    gen[2].Amplitude[2] = 1;
    gen[2].PrbsLength = 7;
    gen[2].PosOvershot = gen[2].NegOvershot = 0;
    Update();
    gss.SetPatternStart(2, 0);
    const std::vector<uint8_t>& bits = gss.PatternBits(2);
    ASSERT_EQ(bits.size(), 127u);
    for (size_t i = 0; i < 127; ++i)
        EXPECT_NEAR(gss.GetChannelValue(2, false, (static_cast<double>(i) + 0.6) * 10e-9), bits[i] - 0.5, 1e-9) << i;
    // Each change of bit is an edge centred one half edge time after the bit starts.
    for (size_t i = 1; i < 40; ++i) {
        if (bits[i] == bits[i - 1]) continue;
        const double t0 = static_cast<double>(i) * 10e-9;
        const double at = gss.GetChannelValue(2, false, t0 + 1e-9);
        EXPECT_NEAR(at, 0, 1e-9) << i;
    }
    // Overshoot after a rising transition, undershoot after a falling one, peaking one edge later.
    gen[2].PosOvershot = 20;
    gen[2].NegOvershot = 10;
    Update();
    gss.SetPatternStart(2, 0);
    for (size_t i = 1; i < 40; ++i) {
        if (bits[i] == bits[i - 1]) continue;
        const double peak = gss.GetChannelValue(2, false, static_cast<double>(i) * 10e-9 + 4e-9);
        EXPECT_NEAR(peak, bits[i] ? 0.7 : -0.6, 1e-9) << i;
    }
}

TEST_F(SimGeneratorTest, DutyCycleDistortionAndInterSymbolInterferenceMoveTransitions) {
    // A clock's high time grows by the distortion.
    ch[3].Output = goClock;
    gen[3].Frequency = 100e6;
    gen[3].DutyCycleDist = 20;
    Update();
    const auto up = Crossings(3, 0.1, true, -0.5e-9, 12e-9, 0.001e-9);
    const auto down = Crossings(3, 0.1, false, -0.5e-9, 12e-9, 0.001e-9);
    ASSERT_FALSE(up.empty());
    ASSERT_FALSE(down.empty());
    EXPECT_NEAR(down[0] - up[0], 6e-9, 1e-11);
    // Pattern transitions: 50 % points one half edge after the bit starts, later by the whole delay where
    // distorted. A 9 ns edge delayed by up to 2.25 ns runs on into the next bit, which carries it on.
    gen[2].Frequency = 100e6;
    gen[2].Amplitude[2] = 1;
    gen[2].PosOvershot = gen[2].NegOvershot = 0;
    struct TCase {
        double Edge, Dcd, Isi;
    };
    for (const TCase& k : {TCase{2e-9, 0, 0}, TCase{2e-9, 10, 0}, TCase{2e-9, 0, 10}, TCase{2e-9, 0, -10},
                           TCase{9e-9, 20, 25}, TCase{9e-9, -20, -25}}) {
        gen[2].RiseTime = gen[2].FallTime = k.Edge;
        gen[2].DutyCycleDist = k.Dcd;
        gen[2].InterSymbIJ = k.Isi;
        Update();
        gss.SetPatternStart(2, 0);
        const std::vector<uint8_t>& b = gss.PatternBits(2);
        for (size_t i = 2; i < 60; ++i) {
            if (b[i] == b[i - 1]) continue;
            double late = 0;
            if (k.Dcd > 0 && b[i] < b[i - 1]) late += k.Dcd / 100 * 5e-9;
            if (k.Dcd < 0 && b[i] > b[i - 1]) late -= k.Dcd / 100 * 5e-9;
            if (k.Isi > 0 && b[i - 2] == b[i - 1]) late += k.Isi / 100 * 5e-9;
            if (k.Isi < 0 && b[i - 2] != b[i - 1]) late -= k.Isi / 100 * 5e-9;
            const double expected = static_cast<double>(i) * 10e-9 + late + k.Edge / 2;
            const auto x = Crossings(2, 0, b[i] == 1, static_cast<double>(i) * 10e-9 - 0.001e-9,
                                     static_cast<double>(i) * 10e-9 + 9e-9, 0.001e-9);
            ASSERT_EQ(x.size(), 1u) << k.Edge << " " << k.Dcd << " " << k.Isi << " " << i;
            EXPECT_NEAR(x[0], expected, 2e-12) << k.Edge << " " << k.Dcd << " " << k.Isi << " " << i;
        }
        // No step anywhere, bit boundaries included: no change beyond the steepest edge's slope.
        const double h = 0.002e-9, steepest = 3.14159265358979 / 2 / k.Edge * h;
        double a = gss.GetChannelValue(2, false, 0), jump = 0;
        for (double t = h; t < 400e-9; t += h) {
            const double v = gss.GetChannelValue(2, false, t);
            jump = std::max(jump, std::fabs(v - a));
            a = v;
        }
        EXPECT_LE(jump, steepest * 1.01) << k.Edge << " " << k.Dcd << " " << k.Isi;
    }
}

TEST_F(SimGeneratorTest, SubRateJitterWandersTheTime) {
    // The sub-rate wander: the plain waveform at t shows the time t + A sin(w t).
    gen[0].SubRateJit = 10;
    gen[0].SubRateDiv = 4;
    Update();
    const double p = 1 / 33.333e6, a = 0.1 * p, w = 2 * 3.14159265358979 * 33.333e6 / 4;
    for (double t = 0; t < 4 * p; t += p / 17) {
        const double v = gss.GetChannelValue(0, false, t);
        const double expected = 0.3 * std::sin(2 * 3.14159265358979 * (t + a * std::sin(w * t)) / p);
        EXPECT_NEAR(v, expected, 1e-6) << t;
    }
}

TEST_F(SimGeneratorTest, Pam4MapsBitPairsToItsLevels) {
    gen[2].PrbsMode = gpmPam4;
    gen[2].PosOvershot = gen[2].NegOvershot = 0;
    gen[2].Amplitude[2] = 1;
    gen[2].Frequency = 100e6;
    Update();
    gss.SetPatternStart(2, 0);
    const std::vector<uint8_t>& b = gss.PatternBits(2);
    const double level[4] = {0, 0.3333, 0.6667, 1};
    for (size_t j = 0; j < 60; ++j) {
        const int sym = 2 * b[j] + b[(j + 1) % b.size()];
        EXPECT_NEAR(gss.GetChannelValue(2, false, (static_cast<double>(j) + 0.9) * 10e-9) + 0.5, level[sym], 1e-9) << j;
    }
}

TEST_F(SimGeneratorTest, GeneratorOffReadsZeroWithoutNoise) {
    ch[0].Generator = kGssGeneratorOff;
    gen[0].Noise[0] = 0.1;
    gen[0].Offset[0] = 0.3;
    Update();
    for (double t = 0; t < 1e-7; t += 1e-9) EXPECT_EQ(gss.GetChannelValue(0, true, t), 0.0);
    double top = 1, bottom = 1;
    gss.CalcTopBottomOfChannel(0, top, bottom);
    EXPECT_EQ(top, 0.0);
    EXPECT_EQ(bottom, 0.0);
}

TEST_F(SimGeneratorTest, NoiseHasTheSetDeviationAndOnlyWithAllDelays) {
    gen[0].Noise[0] = 0.01;
    gen[0].Frequency = 1e3;  // nearly still over the samples
    Update();
    double sum = 0, sum2 = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double d = gss.GetChannelValue(0, true, 0) - gss.GetChannelValue(0, false, 0);
        sum += d;
        sum2 += d * d;
    }
    EXPECT_NEAR(sum / n, 0, 0.0005);
    EXPECT_NEAR(std::sqrt(sum2 / n), 0.01, 0.001);
}

TEST_F(SimGeneratorTest, TriggerLevelOutsideTheSwingNeverTriggers) {
    trig.Channel = 0;
    gen[0].Amplitude[0] = 0.6;  // sine -0.3..0.3
    gen[0].Noise[0] = 0.01;
    trig.Level = 0.31;  // inside 0.3 + 2.5 x 0.01 - 0.01
    Update();
    const double w = gss.CalcWaitingTriggerMoment();
    EXPECT_GE(w, 0);
    EXPECT_LT(w, 1 / 33.333e6);
    trig.Level = 0.4;
    Update();
    EXPECT_EQ(gss.CalcWaitingTriggerMoment(), 1e6);
    trig.Level = -0.4;
    Update();
    EXPECT_EQ(gss.CalcWaitingTriggerMoment(), 1e6);
    trig.Channel = kGssNoTriggerChannel;
    Update();
    EXPECT_EQ(gss.CalcWaitingTriggerMoment(), 0);
}

TEST_F(SimGeneratorTest, TriggerChannelCrossesItsLevelAtTimeZero) {
    struct TCase {
        int Output;
        double Level;
        int Slope;
    };
    const TCase cases[] = {
        {goSinewave, 0.1, 0}, {goSinewave, 0.1, 1}, {goPulse, -0.1, 0}, {goClock, 0.2, 1}, {goPrbs, 0.0, 0}};
    for (const TCase& k : cases) {
        ch[1].Output = k.Output;
        trig.Channel = 1;
        trig.Level = k.Level;
        trig.Slope = k.Slope;
        Update();
        ASSERT_TRUE(gss.HasTriggerCrossing()) << k.Output;
        const double before = gss.GetChannelValue(1, true, -0.05e-9);
        const double after = gss.GetChannelValue(1, true, 0.05e-9);
        if (k.Slope == 0) {
            EXPECT_LT(before, k.Level) << k.Output;
            EXPECT_GE(after, k.Level) << k.Output;
        } else {
            EXPECT_GT(before, k.Level) << k.Output;
            EXPECT_LE(after, k.Level) << k.Output;
        }
    }
}

// A run of values is the values one by one, noise draws included, for every kind of waveform: the same
// doubles, and the time after the run where the steps end.
TEST_F(SimGeneratorTest, ARunOfValuesIsTheValuesOneByOne) {
    for (const int output : {goSinewave, goPusto, goPulse, goClock, goClk16, goPattern, goPrbs, goTdr, goTdt}) {
        SCOPED_TRACE(output);
        ch[0].Output = output;
        gen[0].Noise.fill(0.02);
        trig.Channel = 0;
        Update();
        const double t0 = -3.1e-9, step = 0.37e-9;
        const int n = 29;
        gss.Seed(99);
        std::vector<double> one;
        double t = t0;
        for (int k = 0; k < n; ++k, t += step) one.push_back(gss.GetChannelValue(0, true, t));
        gss.Seed(99);
        std::vector<double> run(n);
        const double end = gss.GetChannelValues(0, t0, step, n, run.data());
        EXPECT_EQ(run, one);
        EXPECT_EQ(end, t);
        EXPECT_NE(one.front(), one.back());
    }
}

TEST_F(SimGeneratorTest, OtherChannelsKeepTheirPhaseAndCableDelay) {
    // Two channels of one generator: the second lags by its cable.
    ch[1].Generator = 0;
    ch[1].Output = goSinewave;
    ch[1].CableLength = 3e-9;
    trig.Channel = 0;
    Update();
    for (double t = -10e-9; t < 10e-9; t += 1e-9)
        EXPECT_NEAR(gss.GetChannelValue(1, true, t + 3e-9), gss.GetChannelValue(0, true, t), 1e-9);
    // In phase mode the cable is a fraction of the period.
    ch[1].CablePhaseMode = true;
    ch[1].CablePhase = 90;
    Update();
    const double quarter = 0.25 / 33.333e6;
    EXPECT_NEAR(gss.GetChannelValue(1, true, 1e-9 + quarter), gss.GetChannelValue(0, true, 1e-9), 1e-9);
}

// Random jitter and period jitter (1 % of generator B's 50 ns is 0.5 ns; 0.2 % is 100 ps).
TEST_F(SimGeneratorTest, JitterMovesEachUpdateByTheGeneratorsDeviation) {
    struct TCase {
        double Jitter, PeriodJitter;
    };
    for (const TCase& k : {TCase{100e-12, 0}, TCase{0, 0.2}}) {
        gen[1].Jitter = k.Jitter;
        gen[1].PeriodJitter = k.PeriodJitter;
        trig.Channel = 0;  // generator A, without jitter
        Update();
        std::vector<double> edges;
        for (int i = 0; i < 1000; ++i) {
            gss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
            double a = gss.GetChannelValue(1, true, -30e-9);
            for (double t = -30e-9 + 0.01e-9; t < 60e-9; t += 0.01e-9) {
                const double v = gss.GetChannelValue(1, true, t);
                if (a < 0 && v >= 0) {
                    edges.push_back(t - 0.01e-9 + (0 - a) / (v - a) * 0.01e-9);
                    break;
                }
                a = v;
            }
        }
        ASSERT_EQ(edges.size(), 1000u);
        double mean = 0, var = 0;
        for (double e : edges) mean += e / 1000;
        for (double e : edges) var += (e - mean) * (e - mean) / 1000;
        EXPECT_NEAR(std::sqrt(var), 100e-12, 15e-12) << k.Jitter << " " << k.PeriodJitter;
    }
}

TEST_F(SimGeneratorTest, TdrCircuitsReflectTheirCoefficientTimesTheIncidentStep) {
    ch[0].Output = goTdr;
    gen[0].Frequency = 10e6;  // 100 ns, the step high for 50 ns
    gen[0].RiseTime = gen[0].FallTime = 0.2e-9;
    gen[0].Amplitude[0] = 1;
    gen[0].TdrOvershot = 0;
    gen[0].TdrSkol = 0;
    // The incident step is 0.5; a load R on the 50-ohm line sends back (R - 50) / (R + 50) of it.
    auto rho = [](double r) { return (r - 50) / (r + 50); };
    struct TCase {
        int Circuit;
        double Rho;
    };
    for (const TCase& k :
         {TCase{gtrOpen, 1}, TCase{gtrShort, -1}, TCase{gtrR50, 0}, TCase{gtrRx, rho(85)}, TCase{gtrOff, 0}}) {
        gen[0].TdrCircuit = k.Circuit;
        Update();
        EXPECT_NEAR(gss.GetChannelValue(0, false, 9e-9), 0, 1e-9) << k.Circuit;
        EXPECT_NEAR(gss.GetChannelValue(0, false, 11.5e-9), 0.5, 1e-9) << k.Circuit;              // step at 10 ns
        EXPECT_NEAR(gss.GetChannelValue(0, false, 14e-9), 0.5 * (1 + k.Rho), 1e-6) << k.Circuit;  // 2 x 1.5 ns later
    }
    // Two sections: 150 ohms after 1 ns, then 1.5 ns of it before the 50-ohm end. Into the section and
    // out again the wave keeps 1 - rho^2; each round trip inside it turns by rho(50, 150) twice.
    gen[0].TdrCircuit = gtrRR5015050;
    Update();
    const double g = rho(150), back = (50.0 - 150) / (50 + 150);
    EXPECT_NEAR(gss.GetChannelValue(0, false, 11.5e-9), 0.5, 1e-9);
    EXPECT_NEAR(gss.GetChannelValue(0, false, 13e-9), 0.5 * (1 + g), 1e-9);
    const double first = 0.5 * (1 + g + (1 - g * g) * back);  // from 15 ns
    EXPECT_NEAR(gss.GetChannelValue(0, false, 16e-9), first, 1e-9);
    EXPECT_NEAR(gss.GetChannelValue(0, false, 19e-9), first + 0.5 * (1 - g * g) * back * back * back, 1e-9);
    EXPECT_NEAR(gss.GetChannelValue(0, false, 40e-9), 0.5, 1e-4);  // the line settles at the 50-ohm end
}

TEST_F(SimGeneratorTest, TdtStepsSumToTheCircuitGain) {
    ch[0].Output = goTdt;
    gen[0].Frequency = 10e6;
    gen[0].RiseTime = gen[0].FallTime = 0.2e-9;
    gen[0].Amplitude[0] = 1;
    gen[0].TdrOvershot = 0;
    gen[0].TdrSkol = 0;
    for (int c : {gttStimul, gttDB6NS3, gttRR5015050, gttCx}) {
        gen[0].TdtCircuit = c;
        Update();
        const double gain = c == gttDB6NS3 ? 0.5 : 1;
        EXPECT_NEAR(gss.GetChannelValue(0, false, 45e-9), gain, 0.02) << c;
    }
    gen[0].TdtCircuit = gttDB6NS3;
    Update();
    EXPECT_NEAR(gss.GetChannelValue(0, false, 2.5e-9), 0, 1e-9);  // delayed by 3 ns
}

TEST_F(SimGeneratorTest, FrequencyMeterDividesByTheKind) {
    trig.Channel = 3;
    gen[3].Frequency = 32e6;
    struct TCase {
        int Output;
        double Hz;
    };
    gss.SetPatternLength(8);
    for (const TCase& k : {TCase{goClock, 32e6}, TCase{goClk16, 2e6}, TCase{goPattern, 4e6}}) {
        ch[3].Output = k.Output;
        Update();
        EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), k.Hz, 1) << k.Output;
    }
    trig.Channel = kGssNoTriggerChannel;
    Update();
    EXPECT_DOUBLE_EQ(gss.GetTriggerFreqMeterHz(), 0.05551);
    // The external input carries the generators' clock: that of Ch1's generator, of the next channel's
    // when Ch1 has none; the external prescaler divides it.
    trig.External = true;
    gen[0].Frequency = 33.333e6;
    ch[0].Output = goPrbs;
    Update();
    EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), 33.333e6, 1);
    ch[0].Generator = kGssGeneratorOff;
    Update();
    EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), gen[1].Frequency, 1);
    trig.Prescaler = 32;
    Update();
    EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), gen[1].Frequency / 32, 1);
    trig.Prescaler = 1;
    trig.External = false;
    // The trigger set on a channel again, with no update since: the meter counts on it at once.
    trig.Channel = 3;
    trig.Prescaler = 4;
    EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), 4e6 / 4, 1);
}

// The meter counts the edges that cross the trigger level of the channel as it is set now: a channel
// changed since the last acquisition (the program stopped right after its start) is read as set, and a
// level outside the swing, or a channel without amplitude, counts nothing, as it starts no sweep.
TEST_F(SimGeneratorTest, FrequencyMeterCountsOnlyALevelTheChannelCrosses) {
    trig.Channel = 0;
    ch[0].Output = goClock;
    gen[0].Frequency = 32e6;
    gen[0].Amplitude[0] = 0.4;
    gen[0].Offset[0] = 0;
    Update();
    EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), 32e6, 1);
    gen[0].Frequency = 20e6;
    gss.GeneratorParameterChanged(0);  // no acquisition since
    EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), 20e6, 1);
    double top = -10, bottom = 10;  // the swing, from the waveform itself
    for (double t = 0; t < 100e-9; t += 0.05e-9) {
        top = std::max(top, gss.GetChannelValue(0, false, t));
        bottom = std::min(bottom, gss.GetChannelValue(0, false, t));
    }
    ASSERT_NEAR(top - bottom, 0.4, 1e-3);
    struct TCase {
        double Amplitude, Level;
        bool Counts;
    };
    const double middle = (top + bottom) / 2;
    for (const TCase& k : {TCase{0.4, middle, true}, TCase{0.4, top - 0.05, true}, TCase{0.4, bottom + 0.05, true},
                           TCase{0.4, top + 0.05, false}, TCase{0.4, bottom - 0.05, false}, TCase{0, middle, false}}) {
        gen[0].Amplitude[0] = k.Amplitude;
        trig.Level = k.Level;
        gss.GeneratorParameterChanged(0);
        EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), k.Counts ? 20e6 : 0.05551, 1e-6)
            << "amplitude " << k.Amplitude << ", level " << k.Level;
    }
    // A trigger that does not look at its level counts every edge of the generator.
    trig.CheckLevel = false;
    EXPECT_NEAR(gss.GetTriggerFreqMeterHz(), 20e6, 1);
}

// Every output kind, sample by sample, against its shape worked out here from the library's cosine and
// sine: the generator's own edges and humps come from a table, and may stray from the formula by less
// than one step of a 16-bit converter code (2 V over 32000 codes).
namespace shapes {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCodeStep = 2.0 / 32000;

double Rc(double t, double c, double b, double e, double d) {
    if (std::fabs(e - d) < 0.001) return e;
    return std::cos((t - c) / (b - c) * kPi) * (e - d) / 2 + (e + d) / 2;
}
double Hump(double u) { return std::sin(kPi * u); }
double Mod(double t, double r) {
    const double m = std::fmod(t, r);
    return m < 0 ? m + r : m;
}

struct TPulse {
    double Rise, Fall, Width, Droop, PosOv, NegOv;
};
double Pulse(const TPulse& p, double period, double t) {
    const double tm = Mod(t, period);
    const double fallStart = p.Rise / 2 + p.Width - p.Fall / 2, fallEnd = fallStart + p.Fall;
    if (tm < p.Rise) return Rc(tm, 0, p.Rise, 0, 1);
    if (tm < fallStart) {
        const double u = (tm - p.Rise) / (2 * p.Rise);
        return 1 - p.Droop * (tm - p.Rise) / (fallStart - p.Rise) + (u < 1 ? p.PosOv * Hump(u) : 0);
    }
    if (tm < fallEnd) return Rc(tm, fallStart, fallEnd, 1 - p.Droop, 0);
    const double u = (tm - fallEnd) / (2 * p.Fall);
    return u < 1 ? -p.NegOv * Hump(u) : 0;
}

double ClockWave(double repeat, double high, double edge, double t) {
    const double tm = Mod(t, repeat);
    if (tm < edge) return Rc(tm, 0, edge, 0, 1);
    if (tm < high) return 1;
    if (tm < high + edge) return Rc(tm, high, high + edge, 1, 0);
    return 0;
}

struct TPattern {
    std::vector<double> Symbols;
    double Bit, Rise, Fall, PosOv, NegOv, Distortion;
    bool Rz;
};
double Pattern(const TPattern& p, double t) {
    const long long n = static_cast<long long>(p.Symbols.size());
    const double x = t / p.Bit, fl = std::floor(x), frac = x - fl;
    const long long i = ((static_cast<long long>(fl) % n) + n) % n;
    const double cur = p.Symbols[static_cast<size_t>(i)], prev = p.Symbols[static_cast<size_t>((i + n - 1) % n)];
    const double tr = frac * p.Bit;
    double v;
    if (p.Rz) {
        const double half = p.Bit / 2;
        v = tr < p.Rise ? Rc(tr, 0, p.Rise, 0, cur)
                        : (tr < half ? cur : (tr < half + p.Fall ? Rc(tr, half, half + p.Fall, cur, 0) : 0));
    } else {
        const double edge = cur >= prev ? p.Rise : p.Fall;
        if (tr < edge) {
            v = Rc(tr, 0, edge, prev, cur);
        } else {
            const double u = (tr - edge) / (2 * edge);
            v = cur + (u < 1 && cur != prev ? (cur - prev) * (cur > prev ? p.PosOv : p.NegOv) * Hump(u) : 0);
        }
    }
    return v * (1 + p.Distortion * (frac - 0.5));
}

struct TStepAt {
    double Time, Size;
};
double Steps(const std::vector<TStepAt>& steps, double repeat, double rise, double fall, double skol, double over,
             double t) {
    const double half = repeat / 2;
    double v = 0;
    for (const TStepAt& s : steps) {
        const double tm = Mod(t - s.Time, repeat);
        double u = 0;
        if (tm < rise) {
            u = Rc(tm, 0, rise, 0, 1);
        } else if (tm < half) {
            const double a = (tm - rise) / (2 * rise);
            u = 1 + skol * (tm - rise) / half + (a < 1 ? over * Hump(a) : 0);
        } else if (tm < half + fall) {
            u = Rc(tm, half, half + fall, 1 + skol * (half - rise) / half, 0);
        }
        v += s.Size * u;
    }
    return v;
}

}  // namespace shapes

TEST_F(SimGeneratorTest, EveryOutputKindIsWithinOneCodeStepOfItsFormula) {
    using namespace shapes;
    // Generator A feeds channel 1 at full amplitude, with every shape parameter set.
    TGssGeneratorParams& g = gen[0];
    g.Frequency = 10e6;  // 100 ns
    g.PulseWidth = 40e-9;
    g.RiseTime = 7e-9;
    g.FallTime = 11e-9;
    g.Amplitude[0] = 2;
    g.Offset[0] = 0.1;
    g.PosOvershot = 20;
    g.NegOvershot = 15;
    g.Droop = 8;
    g.LJPhase = 40;
    g.TdrOvershot = 12;
    g.TdrSkol = -6;
    g.Pam4Level1 = 30;
    g.Pam4Level2 = 72;
    ch[0].Generator = 0;
    const double a = 2, period = 100e-9;
    struct TCase {
        const char* Name;
        int Output;
        bool Negative;
        int PrbsMode;
        double Distortion;
        std::function<double(double)> Volts;  // filled below, once the pattern bits are known
    };
    std::vector<TCase> cases = {
        {"sine", goSinewave, false, gpmNrz, 0, {}},
        {"pusto", goPusto, false, gpmNrz, 0, {}},
        {"pulse", goPulse, false, gpmNrz, 0, {}},
        {"negative pulse", goPulse, true, gpmNrz, 0, {}},
        {"clock", goClock, false, gpmNrz, 0, {}},
        {"clk16", goClk16, false, gpmNrz, 0, {}},
        {"pattern clock", goPattern, false, gpmNrz, 0, {}},
        {"clock of PAM4", goClock, false, gpmPam4, 0, {}},
        {"prbs nrz", goPrbs, false, gpmNrz, 10, {}},
        {"prbs rz", goPrbs, false, gpmRz, 10, {}},
        {"prbs pam4", goPrbs, true, gpmPam4, 0, {}},
        {"tdr", goTdr, false, gpmNrz, 0, {}},
        {"tdt", goTdt, false, gpmNrz, 0, {}},
    };
    gss.SetPatternLength(40);
    for (TCase& k : cases) {
        ch[0].Output = k.Output;
        ch[0].Negative = k.Negative;
        g.PrbsMode = k.PrbsMode;
        g.Distorsion = k.Distortion;
        g.TdrCircuit = gtrShort;
        g.TdtCircuit = gttDB6NS3;
        Update();
        gss.SetPatternStart(0, 0);
        const double sign = k.Negative ? -1 : 1;
        const double pam = k.PrbsMode == gpmPam4 ? 2 : 1;
        const TPulse pulse{7e-9, 11e-9, 40e-9, 0.08, 0.2, 0.15};
        std::vector<double> symbols;
        const std::vector<uint8_t>& bits = gss.PatternBits(0);
        const double levels[4] = {0, 0.30, 0.72, 1};
        for (size_t j = 0; j < bits.size(); ++j)
            symbols.push_back(k.PrbsMode == gpmPam4 ? levels[2 * bits[j] + bits[(j + 1) % bits.size()]] : bits[j]);
        const TPattern pattern{symbols, period, 7e-9, 11e-9, 0.2, 0.15, k.Distortion / 100, k.PrbsMode == gpmRz};
        const double clockEdge = 0.05 * period;
        auto clock = [&](double periods, double high) {
            return [=](double t) {
                return a * ClockWave(periods * period * pam, high * period * pam, clockEdge, t) - a / 3;
            };
        };
        switch (k.Output) {
            case goSinewave: k.Volts = [&](double t) { return 0.1 + a * 0.5 * std::sin(2 * kPi * t / period); }; break;
            case goPusto:
                k.Volts = [&](double t) { return 0.1 + a * 0.5 * std::sin(2 * kPi * t / period + 40 * kPi / 180); };
                break;
            case goPulse:
                k.Volts = [=](double t) { return 0.1 - sign * a / 2 + sign * a * Pulse(pulse, period, t); };
                break;
            case goClock: k.Volts = clock(1, 0.5); break;
            case goClk16: k.Volts = clock(16, 0.5); break;
            case goPattern: k.Volts = clock(40, 40.0 / 60); break;
            case goPrbs: k.Volts = [=](double t) { return 0.1 - sign * a / 2 + sign * a * Pattern(pattern, t); }; break;
            case goTdr:
                // A short at the end of the line: the incident half step, and its reflection, inverted,
                // after twice the line's delay.
                k.Volts = [=](double t) {
                    return 0.1 + a * Steps({{10e-9, 0.5}, {13e-9, -0.5}}, period, 7e-9, 11e-9, -0.06, 0.12, t);
                };
                break;
            case goTdt:
                // Half the step through a matched 6 dB attenuator of 3 ns; the offset is halved too.
                k.Volts = [=](double t) {
                    return 0.1 * 0.5 + a * Steps({{3e-9, 0.5}}, period, 7e-9, 11e-9, -0.06, 0.12, t);
                };
                break;
            default: FAIL() << k.Name;
        }
        const double span = k.Output == goClk16     ? 16 * period * pam
                            : k.Output == goPattern ? 40 * period * pam
                            : k.Output == goPrbs    ? 60 * period
                                                    : 3 * period * pam;
        double worst = 0;
        int samples = 0;
        for (double t = -period; t < span; t += period / 997, ++samples)
            worst = std::max(worst, std::fabs(gss.GetChannelValue(0, false, t) - k.Volts(t)));
        EXPECT_LT(worst, kCodeStep) << k.Name << " over " << samples << " samples";
    }
}

}  // namespace
}  // namespace zs::test
