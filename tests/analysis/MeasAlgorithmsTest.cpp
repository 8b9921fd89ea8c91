// Every time-domain parameter on synthetic waveforms whose answers follow in closed form from the
// definitions: trapezoid pulse trains with set ramps, a pulse train with overshoot, a shifted copy for
// the two-source parameters, sines; and the edge cases that must give no value rather than a number.
#include <gtest/gtest.h>

#include <cmath>

#include "MeasFixture.h"

namespace zs {
namespace {

using test::Trapezoid;

constexpr int kAlgPoints = 10000;
constexpr double dt = 1e-9;
constexpr double t0 = 2e-6;
constexpr int kShift = 37;

void ExpectValue(double actual, double expected, const std::string& what) {
    ASSERT_NE(actual, NoPointValue) << what << " has no value";
    EXPECT_NEAR(actual, expected, std::max(std::fabs(expected) * 1e-9, 1e-18)) << what;
}

class MeasAlgorithmsTest : public test::MeasFixture {
protected:
    Trapezoid T;
};

TEST_F(MeasAlgorithmsTest, EveryTimeDomainParameterOnPulsesAndSines) {
    Trapezoid overshoot = T;
    Trapezoid half = T;
    half.Top = 0.5;
    Wave(Ch1, kAlgPoints, T, dt, t0);
    Wave(
        snCh2, kAlgPoints, [&](int i) { return i < kShift ? 0.0 : T(i - kShift); }, dt, t0);
    Wave(snCh3, kAlgPoints, half, dt, t0);
    // One sample 20 % above the top where the top begins, one 10 % below the base after the fall.
    Wave(
        snCh4, kAlgPoints,
        [&](int i) {
            const int k = i % T.P;
            if (k == T.o + T.tr) return 1.2;
            if (k == T.o + T.tr + T.h + T.tf + 1) return -0.1;
            return overshoot(i);
        },
        dt, t0);
    const double P = 1000;
    Wave(
        snM1, kAlgPoints, [&](int i) { return std::sin(2 * M_PI * i / P); }, dt, t0);
    Wave(
        snM2, kAlgPoints, [&](int i) { return std::sin(2 * M_PI * (i - kShift) / P); }, dt, t0);
    // A square wave, high for points 100..399 of each 1000: every edge crosses between two points.
    Wave(
        snM3, kAlgPoints, [](int i) { return i % 1000 >= 100 && i % 1000 < 400 ? 1.0 : 0.0; }, dt, t0);
    for (int s : {Ch1, snCh2, snCh3, snCh4, snM1, snM2, snM3}) Count(s);

    const double W = T.Width50(), S = T.Sum(), S2 = T.SumSq();
    const double mean = S / P, dc = std::sqrt(S2 / P), ac = std::sqrt(S2 / P - mean * mean);
    struct Case {
        const char* what;
        int group, number, source, source2;
        double expected;
    };
    const Case cases[] = {
        {"Period", tpgXParams, xpPeriod, Ch1, 0, P * dt},
        {"Frequency", tpgXParams, xpFrequency, Ch1, 0, 1 / (P * dt)},
        {"PosWidth", tpgXParams, xpPosWidth, Ch1, 0, W * dt},
        {"NegWidth", tpgXParams, xpNegWidth, Ch1, 0, (P - W) * dt},
        {"RiseTime 10-90", tpgXParams, xpRiseTime, Ch1, 0, 0.8 * T.tr * dt},
        {"FallTime 10-90", tpgXParams, xpFallTime, Ch1, 0, 0.8 * T.tf * dt},
        {"PosDutyCycle", tpgXParams, xpPosDutyCycle, Ch1, 0, W / P * 100},
        {"NegDutyCycle", tpgXParams, xpNegDutyCycle, Ch1, 0, (P - W) / P * 100},
        {"PosCrossing", tpgXParams, xpPosCrossing, Ch1, 0, t0 + T.Rise50() * dt},
        {"NegCrossing", tpgXParams, xpNegCrossing, Ch1, 0, t0 + T.Fall50() * dt},
        {"BurstWidth", tpgXParams, xpBurstWidth, Ch1, 0, (9 * P + W) * dt},
        {"Cycles", tpgXParams, xpCycles, Ch1, 0, 9},
        {"Time@Maximum", tpgXParams, xpTimeOfMax, Ch1, 0, t0 + (T.o + T.tr) * dt},
        {"Time@Minimum", tpgXParams, xpTimeOfMin, Ch1, 0, t0},
        {"Maximum", tpgYParams, ypMax, Ch1, 0, 1},
        {"Minimum", tpgYParams, ypMin, Ch1, 0, 0},
        {"Top", tpgYParams, ypTop, Ch1, 0, 1},
        {"Base", tpgYParams, ypBase, Ch1, 0, 0},
        {"PeakPeak", tpgYParams, ypPeakPeak, Ch1, 0, 1},
        {"Amplitude", tpgYParams, ypAmplitude, Ch1, 0, 1},
        {"Middle", tpgYParams, ypMiddle, Ch1, 0, 0.5},
        {"Mean", tpgYParams, ypMean, Ch1, 0, mean},
        {"CycleMean", tpgYParams, ypCycleMean, Ch1, 0, mean},
        {"dcRMS", tpgYParams, ypDcRMS, Ch1, 0, dc},
        {"CycleDcRMS", tpgYParams, ypCycleDcRMS, Ch1, 0, dc},
        {"acRMS", tpgYParams, ypAcRMS, Ch1, 0, ac},
        {"CycleAcRMS", tpgYParams, ypCycleAcRMS, Ch1, 0, ac},
        {"PosOvershoot (none)", tpgYParams, ypPosOvershoot, Ch1, 0, 0},
        {"PosOvershoot", tpgYParams, ypPosOvershoot, snCh4, 0, 20},
        {"NegOvershoot", tpgYParams, ypNegOvershoot, snCh4, 0, 10},
        {"Area", tpgYParams, ypArea, Ch1, 0, mean * kAlgPoints * dt},
        {"CycleArea", tpgYParams, ypCycleArea, Ch1, 0, S * dt},
        {"Delay1R1R", tpgDualSignDelay, 0, Ch1, snCh2, kShift * dt},
        {"Delay1R1F", tpgDualSignDelay, 1, Ch1, snCh2, (kShift + W) * dt},
        {"Delay1F1R", tpgDualSignDelay, 2, Ch1, snCh2, (kShift - W) * dt},
        {"Delay1F1F", tpgDualSignDelay, 3, Ch1, snCh2, kShift * dt},
        {"Delay1RnR", tpgDualSignDelay, 4, Ch1, snCh2, (9 * P + kShift) * dt},
        {"Delay1RnF", tpgDualSignDelay, 5, Ch1, snCh2, (9 * P + kShift + W) * dt},
        {"Delay1FnR", tpgDualSignDelay, 6, Ch1, snCh2, (9 * P + kShift - W) * dt},
        {"Delay1FnF", tpgDualSignDelay, 7, Ch1, snCh2, (9 * P + kShift) * dt},
        {"PhaseDeg", tpgDualSignPhase, 0, Ch1, snCh2, kShift / P * 360},
        {"PhaseRad", tpgDualSignPhase, 1, Ch1, snCh2, kShift / P * 2 * M_PI},
        {"PhasePerc", tpgDualSignPhase, 2, Ch1, snCh2, kShift / P * 100},
        {"Gain", tpgDualSignGain, 0, Ch1, snCh3, 0.5},
        {"Gain dB", tpgDualSignGain, 1, Ch1, snCh3, 20 * std::log10(0.5)},
        // Sines: whole periods in the record; the phase of a shifted copy.
        {"sine Period", tpgXParams, xpPeriod, snM1, 0, P * dt},
        {"sine Frequency", tpgXParams, xpFrequency, snM1, 0, 1 / (P * dt)},
        {"sine Maximum", tpgYParams, ypMax, snM1, 0, 1},
        {"sine Minimum", tpgYParams, ypMin, snM1, 0, -1},
        {"sine dcRMS", tpgYParams, ypDcRMS, snM1, 0, 1 / std::sqrt(2.0)},
        {"sine acRMS", tpgYParams, ypAcRMS, snM1, 0, 1 / std::sqrt(2.0)},
        {"sine PhaseDeg", tpgDualSignPhase, 0, snM1, snM2, kShift / P * 360},
        {"square Period", tpgXParams, xpPeriod, snM3, 0, P * dt},
        {"square PosWidth", tpgXParams, xpPosWidth, snM3, 0, 300 * dt},
        {"square PosDutyCycle", tpgXParams, xpPosDutyCycle, snM3, 0, 30},
        {"square NegDutyCycle", tpgXParams, xpNegDutyCycle, snM3, 0, 70},
        // Interpolated across one step: from 10 % to 90 % of it.
        {"square RiseTime", tpgXParams, xpRiseTime, snM3, 0, 0.8 * dt},
        {"square FallTime", tpgXParams, xpFallTime, snM3, 0, 0.8 * dt},
        {"square PosCrossing", tpgXParams, xpPosCrossing, snM3, 0, t0 + 99.5 * dt},
        {"square Mean", tpgYParams, ypMean, snM3, 0, 0.3},
        {"square dcRMS", tpgYParams, ypDcRMS, snM3, 0, std::sqrt(0.3)},
        {"square acRMS", tpgYParams, ypAcRMS, snM3, 0, std::sqrt(0.3 * 0.7)},
        // The span starts at point round(99.5) = 100 and ends half a point past 9100, which is high.
        {"square CycleMean", tpgYParams, ypCycleMean, snM3, 0, 2700.5 / 9000.5},
        {"square CycleArea", tpgYParams, ypCycleArea, snM3, 0, 2700.5 / 9 * dt},
    };
    for (const Case& c : cases) ExpectValue(Value(c.group, c.number, c.source, c.source2), c.expected, c.what);
    EXPECT_NEAR(Value(tpgYParams, ypMean, snM1), 0, 1e-12);
}

TEST_F(MeasAlgorithmsTest, TwentyEightyThresholdsMoveTheRiseAndFallTimes) {
    Wave(Ch1, kAlgPoints, T, dt, t0);
    exec("Meas:Ch1:Thresh 20-80");
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpRiseTime), 0.6 * T.tr * dt, "RiseTime 20-80");
    ExpectValue(Value(tpgXParams, xpFallTime), 0.6 * T.tf * dt, "FallTime 20-80");
    // The widths stay at the middle threshold.
    ExpectValue(Value(tpgXParams, xpPosWidth), T.Width50() * dt, "PosWidth");
}

TEST_F(MeasAlgorithmsTest, AFlatLineHasNoTimeParametersAndNoNumberFromZeroOrItsLogarithm) {
    Wave(Ch1, kAlgPoints, [](int) { return 0.3; });
    Wave(snCh2, kAlgPoints, T);
    Count(Ch1);
    Count(snCh2);
    for (int n = 0; n < xpTimeOfMax; ++n) EXPECT_EQ(Value(tpgXParams, n), NoPointValue) << n;
    for (int n : {ypCycleMean, ypCycleDcRMS, ypCycleAcRMS, ypCycleArea, ypPosOvershoot, ypNegOvershoot})
        EXPECT_EQ(Value(tpgYParams, n), NoPointValue) << n;
    ExpectValue(Value(tpgYParams, ypMean), 0.3, "Mean");
    ExpectValue(Value(tpgYParams, ypDcRMS), 0.3, "dcRMS");
    // No rounding below zero under the square root on a noise-free line.
    const double ac = Value(tpgYParams, ypAcRMS);
    EXPECT_TRUE(ac >= 0 && ac < 1e-12) << ac;
    EXPECT_EQ(Value(tpgYParams, ypAmplitude), 0.0);
    // Flat first source: no gain; flat second source: gain 0, and the floor of the dB scale for it.
    EXPECT_EQ(Value(tpgDualSignGain, 0, Ch1, snCh2), NoPointValue);
    EXPECT_EQ(Value(tpgDualSignGain, 0, snCh2, Ch1), 0.0);
    EXPECT_EQ(Value(tpgDualSignGain, 1, snCh2, Ch1), -4444.0);
    // A flat second source has no crossing: no delay and no phase.
    EXPECT_EQ(Value(tpgDualSignDelay, 0, snCh2, Ch1), NoPointValue);
    EXPECT_EQ(Value(tpgDualSignPhase, 0, snCh2, Ch1), NoPointValue);
    // Percentages of a zero amplitude are the fixed 70/50/30, never a division by zero.
    exec("Meas:Ch1:Thresh Custom");
    exec("Meas:Ch1:Unit Volt");
    exec("Meas:Ch1:Unit Percent");
    EXPECT_DOUBLE_EQ(src(Ch1).PercentThresh[prgUpper]->GetValueForProgram(), 70);
    EXPECT_DOUBLE_EQ(src(Ch1).PercentThresh[prgMiddle]->GetValueForProgram(), 50);
    EXPECT_DOUBLE_EQ(src(Ch1).PercentThresh[prgLower]->GetValueForProgram(), 30);
}

TEST_F(MeasAlgorithmsTest, OneEdgeAndANarrowBand) {
    // One rising ramp in the middle of the record.
    Trapezoid step = T;
    Wave(
        Ch1, kAlgPoints, [&](int i) { return i < 5000              ? 0.0
                                             : i >= 5000 + step.tr ? 1.0
                                                                   : (i - 5000.0) / step.tr; }, dt,
        t0);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpRiseTime), 0.8 * step.tr * dt, "RiseTime of the one edge");
    ExpectValue(Value(tpgXParams, xpPosCrossing), t0 + (5000 + step.tr / 2.0) * dt, "PosCrossing");
    for (int n : {xpPeriod, xpFrequency, xpCycles, xpPosWidth, xpPosDutyCycle, xpNegCrossing, xpBurstWidth, xpFallTime})
        EXPECT_EQ(Value(tpgXParams, n), NoPointValue) << n;
    EXPECT_EQ(Value(tpgYParams, ypCycleMean), NoPointValue);

    // Upper and Lower closer than a tenth of a division: every time parameter has no value.
    Trapezoid small = T;
    small.Top = 0.04;
    Wave(Ch1, kAlgPoints, small, dt, t0);
    Count(Ch1);
    for (int n = 0; n <= xpCycles; ++n) EXPECT_EQ(Value(tpgXParams, n), NoPointValue) << n;
    EXPECT_NE(Value(tpgYParams, ypMax), NoPointValue);
}

TEST_F(MeasAlgorithmsTest, MissingPointsAreSkipped) {
    Wave(
        Ch1, kAlgPoints, [&](int i) { return i == 2250 || i == 7777 ? NoPointValue : T(i); }, dt, t0);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpPeriod), 1000 * dt, "Period");
    ExpectValue(Value(tpgXParams, xpPosWidth), T.Width50() * dt, "PosWidth");
    ExpectValue(Value(tpgYParams, ypMax), 1, "Maximum");
    // Point 2250 lies on a top (1), point 7777 on a base (0).
    ExpectValue(Value(tpgYParams, ypMean), (10 * T.Sum() - 1) / (kAlgPoints - 2), "Mean of the present points");
}

TEST_F(MeasAlgorithmsTest, ADipAboveLowerKeepsTheFirstCrossingADipToLowerReArms) {
    // Base ... 0.6, 0.3 (above Lower 0.1, below Middle), 1 ...: the crossing into 0.6 counts.
    auto pulse = [](double dip) {
        return [dip](int i) {
            if (i < 1000 || i > 3000) return 0.0;
            if (i == 1000) return 0.6;
            if (i == 1001) return dip;
            return 1.0;
        };
    };
    Wave(Ch1, kAlgPoints, pulse(0.3), dt, t0);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpPosCrossing), t0 + (1000 - 0.1 / 0.6) * dt, "first crossing kept");
    Wave(Ch1, kAlgPoints, pulse(0.05), dt, t0);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpPosCrossing), t0 + (1002 - 0.5 / 0.95) * dt, "crossing after the re-arm");
}

TEST_F(MeasAlgorithmsTest, AWaveformStartingInsideAPulseCountsFromItsFirstFall) {
    // The record starts 300 points into the first pulse's top.
    Wave(
        Ch1, kAlgPoints, [&](int i) { return T(i + 300); }, dt, t0);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpPeriod), 1000 * dt, "Period");
    ExpectValue(Value(tpgXParams, xpCycles), 9, "Cycles");
    ExpectValue(Value(tpgXParams, xpNegDutyCycle), (1000 - T.Width50()) / 10, "NegDutyCycle");
    BuildEdgeTable(state, Ch1);
    const TEdgeRecord& first = meas().EdgeTable[0];
    EXPECT_EQ(first[0], -1.0f);
    EXPECT_EQ(first[1], -1.0f);
    EXPECT_EQ(first[2], -1.0f);
    EXPECT_FLOAT_EQ(first[4], static_cast<float>(T.Fall50() - 300));
}

TEST_F(MeasAlgorithmsTest, ExactlyOnePeriodBetweenTheMarginsIsOneCycle) {
    Wave(Ch1, kAlgPoints, T, dt, t0);
    // Points 50..1150 of 10000 under X quanta 20..460.
    src(Ch1).RightMarker->ChangeValueFromProgram(460);
    src(Ch1).LeftMarker->ChangeValueFromProgram(20);
    Count(Ch1);
    EXPECT_EQ(meas().Define.CountedMargins(Ch1, mmlrLeft), 50);
    EXPECT_EQ(meas().Define.CountedMargins(Ch1, mmlrRight), 1150);
    TMeasAnns anns{};
    ExpectValue(CalcParameterValue(state, tpgXParams, xpPeriod, Ch1, 0, anns), 1000 * dt, "Period");
    EXPECT_TRUE(anns[0].SinglePeriod && anns[1].SinglePeriod);
    ExpectValue(Value(tpgXParams, xpCycles), 1, "Cycles");
    TMeasAnns cycle{};
    ExpectValue(CalcParameterValue(state, tpgYParams, ypCycleMean, Ch1, 0, cycle), T.Sum() / 1000, "CycleMean");
    EXPECT_TRUE(cycle[0].SinglePeriod);
    // The labels sit on the crossings: X quanta of points 105 and 1105, Y quantum of the Middle level.
    EXPECT_EQ(anns[0].QuantX, 42);
    EXPECT_EQ(anns[1].QuantX, 442);
    EXPECT_EQ(anns[0].QuantY, 640);
}

TEST_F(MeasAlgorithmsTest, BurstWidthTakesACrossingAtTimeZeroOrBeforeItAsATime) {
    // A single pulse: from its rising to its falling crossing.
    Wave(
        Ch1, kAlgPoints, [&](int i) { return i < 1000 ? T(i) : 0.0; }, dt, t0);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpBurstWidth), T.Width50() * dt, "single pulse");

    // Starting inside a pulse whose falling crossing lies exactly at time 0: the burst starts there.
    const double fall = T.Fall50() - 300;
    Wave(
        Ch1, kAlgPoints, [&](int i) { return T(i + 300); }, dt, -fall * dt);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpNegCrossing), 0, "the first falling crossing is at 0 s");
    const double lastRise = 10 * 1000 + T.Rise50() - 300;
    ExpectValue(Value(tpgXParams, xpBurstWidth), (lastRise - fall) * dt, "from the crossing at 0 s");

    // Every crossing before time 0 still counts.
    Wave(Ch1, kAlgPoints, T, dt, -1e-3);
    Count(Ch1);
    ExpectValue(Value(tpgXParams, xpBurstWidth), (9 * 1000 + T.Width50()) * dt, "negative times");
}

TEST_F(MeasAlgorithmsTest, SpectrumAndJitterParametersComeFromTheirHook) {
    Wave(snF1, kAlgPoints, T);
    Count(snF1);
    EXPECT_EQ(Value(tpgFFTFreq, 0, snF1), NoPointValue);
    std::vector<int> asked;
    meas().Hooks.CalcSpectrumOrJitterParameter = [&](int g, int n, int sn, TMeasAnns& anns) {
        asked.push_back(g * 100 + n);
        anns[0].QuantX = 7;
        return 1.5 + sn;
    };
    EXPECT_EQ(Value(tpgFFTMagn, 2, snF1), 5.5);
    EXPECT_EQ(Value(tpgXParams, xpNegJitterRMS, snF1), 5.5);
    EXPECT_EQ(asked, (std::vector<int>{602, 17}));
}

TEST_F(MeasAlgorithmsTest, AParameterNumberOutsideItsGroupGivesThePlaceholder) {
    Wave(snCh3, kAlgPoints, T);
    Count(snCh3);
    meas().Slots[0] = std::make_unique<TParameterOfMeas>(snCh3, 18, tpgXParams, snCh2);
    meas().Count = 1;
    double v;
    std::string unit;
    CalcMeasParameter(state, 0, v, unit);
    EXPECT_DOUBLE_EQ(v, (3.14159 - 2) * 81.2 * std::pow(0.197385, 18));
    EXPECT_EQ(unit, "S");
}

TEST_F(MeasAlgorithmsTest, TrendOfThePositiveDutyCycleStartsWithTheSecondCycle) {
    Wave(Ch1, kAlgPoints, T);
    Count(Ch1);
    state.Signal.YT(snF1).SetKolPointsAbs(kAlgPoints);
    double middle = 0;
    meas().Hooks.ApplyFunctionScale = [&](int n, double m, double) { middle = m + n; };
    BuildEdgeTable(state, Ch1);
    ASSERT_TRUE(FillTrendFunction(state, 0, Ch1, ttPosDutyCycle));
    const TSignalObj& f = state.Signal.YT(snF1);
    const double duty = T.Width50() / 10;
    // The second cycle ends at the third rising crossing (point 2105).
    EXPECT_NEAR(f.GetReAbs(0), duty, 1e-9);
    EXPECT_NEAR(f.GetReAbs(2105), duty, 1e-9);
    EXPECT_NEAR(f.GetReAbs(kAlgPoints - 1), duty, 1e-9);
    EXPECT_EQ(f.OsnEdinicaYAbs(), "%");
    EXPECT_NEAR(middle, duty, 1e-9);

    // The period trend, in seconds.
    NewStatOfFunction(state, 1);
    ASSERT_TRUE(FillTrendFunction(state, 1, Ch1, ttPeriod));
    EXPECT_NEAR(state.Signal.YT(snF2).GetReAbs(500), 1000 * dt, 1e-18);
    EXPECT_EQ(state.Signal.YT(snF2).OsnEdinicaYAbs(), "s");
}

}  // namespace
}  // namespace zs
