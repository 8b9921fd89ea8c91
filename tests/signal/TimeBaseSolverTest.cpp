// The timebase solver: its step tables, the limits of each sampling mode, the grids, set and step of
// each parameter, the candidate search of the coarse scale step and the recomputation after a mode or
// longest-record change.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/Assert.h"
#include "signal/TimeBaseSolver.h"

namespace zs::test {
namespace {

std::vector<uint32_t> V(std::span<const uint32_t> s) { return {s.begin(), s.end()}; }

// The tables as the instrument's timing defines them, written out independently of the solver.
TEST(TimeBaseTables, EveryTableHoldsItsEntries) {
    std::vector<uint32_t> rt = {1,  2,   4,   10,  12,  15,  16,  18,  20,  25,  30,  35,  40,  45,  50,  60, 75,
                                80, 100, 125, 150, 160, 175, 200, 250, 300, 350, 400, 450, 500, 625, 750, 800};
    const uint32_t decade[] = {1000, 1250, 1500, 1750, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 6250, 7500, 8000};
    uint32_t m = 1;
    for (int k = 0; k <= 5; ++k, m *= 10)
        for (uint32_t d : decade) rt.push_back(d * m);
    for (uint32_t v : {1000000000u, 1250000000u, 1500000000u, 1750000000u, 2000000000u, 2500000000u, 3000000000u,
                       3500000000u, 4000000000u})
        rt.push_back(v);
    EXPECT_EQ(V(RealTimeFactorTable()), rt);

    std::vector<uint32_t> crt = {1,    2,    4,    10,    20,    25,    40,    50,    100,   125,   200,   250,
                                 400,  500,  625,  1000,  1250,  2000,  2500,  3000,  3500,  4000,  4500,  5000,
                                 6250, 7500, 8000, 10000, 12500, 15000, 17500, 20000, 25000, 40000, 50000, 62500};
    for (uint32_t mul : {1u, 10u, 100u, 1000u})
        for (uint32_t v : {100000u, 125000u, 200000u, 250000u, 400000u, 500000u, 625000u}) crt.push_back(v * mul);
    for (uint32_t v : {1000000000u, 1250000000u, 2000000000u, 2500000000u, 4000000000u}) crt.push_back(v);
    EXPECT_EQ(V(CoarseRealTimeFactorTable()), crt);

    EXPECT_EQ(
        V(EtDivisorTable()),
        (std::vector<uint32_t>{2,    3,    4,    5,    8,    10,   12,   15,   16,    20,    25,    30,    35,
                               40,   45,   50,   60,   75,   80,   100,  125,  150,   175,   200,   250,   300,
                               350,  400,  450,  500,  625,  750,  800,  1000, 1250,  1500,  1750,  2000,  2500,
                               3000, 3500, 4000, 4500, 5000, 6250, 7500, 8000, 10000, 12500, 15000, 17500, 20000}));
    EXPECT_EQ(V(CoarseEtDivisorTable()),
              (std::vector<uint32_t>{2,    4,    5,    8,    10,   16,   20,   25,    40,    50,   60,   75,
                                     80,   100,  125,  200,  250,  320,  400,  500,   625,   800,  1000, 1250,
                                     2000, 2500, 3200, 4000, 5000, 6250, 8000, 10000, 12500, 20000}));
    EXPECT_EQ(V(RecordLengthTable()),
              (std::vector<uint32_t>{50,    60,    75,     80,     100,    125,    150,    175,   200,   250,   300,
                                     350,   400,   450,    500,    625,    750,    800,    1000,  1250,  1500,  1750,
                                     2000,  2500,  3000,   3500,   4000,   4500,   5000,   6250,  7500,  8000,  10000,
                                     12500, 15000, 17500,  20000,  25000,  30000,  35000,  40000, 45000, 50000, 62500,
                                     75000, 80000, 100000, 125000, 150000, 175000, 200000, 250000}));
    EXPECT_EQ(V(CoarseRecordLengthTable()),
              (std::vector<uint32_t>{50,    80,    100,   125,   200,   250,    400,    500,    625,   800,
                                     1000,  1250,  2000,  2500,  4000,  5000,   6250,   8000,   10000, 12500,
                                     20000, 40000, 50000, 62500, 80000, 100000, 125000, 200000, 250000}));
}

TEST(TimeBaseTables, LookupGivesIndexHalfIndexOrOutside) {
    const auto t = RecordLengthTable();
    EXPECT_EQ(TableIndexOf(t, 50), 0);
    EXPECT_EQ(TableIndexOf(t, 2000), 22);
    EXPECT_EQ(TableIndexOf(t, 2000 * (1 + 5e-9)), 22);  // equal within 1e-6 %
    EXPECT_EQ(TableIndexOf(t, 2100), 22.5);
    EXPECT_EQ(TableIndexOf(t, 49), -1);
    EXPECT_EQ(TableIndexOf(t, 250000), 51);
    EXPECT_EQ(TableIndexOf(t, 250001), kAboveTable);
}

TEST(TimeBaseTables, RealTimePeriodLookupsForOtherUnits) {
    EXPECT_EQ(RealTimeSamplePeriodOfIndex(0), 2e-9);
    EXPECT_DOUBLE_EQ(RealTimeSamplePeriodOfIndex(125), 8.0);
    EXPECT_EQ(RealTimeSamplePeriodOfIndex(126), -1);
    EXPECT_EQ(RealTimeSamplePeriodOfIndex(-1), -1);
    EXPECT_EQ(MaxRealTimeDecimationIndex(), 34);
    EXPECT_EQ(RealTimeDecimationIndexOfPeriod(1e-9), 0);   // below 2 ns counts as 2 ns
    EXPECT_EQ(RealTimeDecimationIndexOfPeriod(20e-9), 3);  // factor 10
    EXPECT_EQ(RealTimeDecimationIndexOfPeriod(2500e-9), 34);
    EXPECT_EQ(RealTimeDecimationIndexOfPeriod(3000e-9), 35);    // beyond index 34
    const int between = RealTimeDecimationIndexOfPeriod(6e-9);  // factor 3: between 2 and 4
    EXPECT_TRUE(between == 1 || between == 2);
}

// A period strictly between two table entries has the upper one as the next period at or above it.
// Rounding the half index to even must not step past that entry.
TEST(TimeBaseTables, NextRealTimePeriodNeverSkipsAnEntry) {
    const struct {
        bool atOrAbove;
        double period, next;
    } cases[] = {
        {true, 6e-9, 8e-9},                          // between factors 2 and 4 (half index 1.5): factor 4, not 10
        {false, 6e-9, 8e-9},  {true, 10e-9, 20e-9},  // between 4 and 10 (half index 2.5)
        {true, 4e-9, 4e-9},                          // on an entry
        {false, 4e-9, 8e-9},                         // strictly above
        {true, 1e-9, 2e-9},                          // below the table
        {true, 2.1e-9, 4e-9},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NextRealTimeSamplePeriod(c.atOrAbove, c.period), c.next) << c.period;
    EXPECT_EQ(NextRealTimeSamplePeriod(true, 9.0), -1);  // past the table's end
}

TEST(TimeBaseTables, KeysAndModelRates) {
    EXPECT_EQ(SamplingSelectorKey(smsRealTime), "SelReal");
    EXPECT_EQ(SamplingSelectorKey(smsRandom), "SelRandom");
    EXPECT_EQ(SamplingSelectorKey(smsRoll), "SelRoll");
    EXPECT_EQ(SamplingSelectorKey(smsFullAuto), "SelAuto");
    EXPECT_EQ(SamplingModeKey(0), "Real");
    EXPECT_EQ(SamplingModeKey(1), "Random");
    EXPECT_EQ(SamplingModeKey(2), "Roll");
    EXPECT_THROW(SamplingModeKey(3), EAssertionFailed);
    EXPECT_EQ(SamplingModeOfSelector(smsRoll), smsRoll);
    EXPECT_THROW(SamplingModeOfSelector(smsFullAuto), EAssertionFailed);
    EXPECT_EQ(MaxRandomEtSampleRate(1), 1e12);  // 5 GHz
    EXPECT_EQ(MaxRandomEtSampleRate(3), 5e12);  // 16 GHz
    EXPECT_EQ(MaxRandomEtSampleRate(5), 5e12);  // 25/16 GHz
}

// ---------------------------------------------------------------------------------------------------

double Rl(const TTimeBaseSolver& s) { return s.GetParamValue(ttbpRecLen); }
double Rate(const TTimeBaseSolver& s) { return s.GetParamValue(ttbpSmplRate); }
double Scale(const TTimeBaseSolver& s) { return s.GetTbVar(ttbpScale); }
bool Set(TTimeBaseSolver& s, TTB_Params p, double v) { return s.DoCommand(p, true, tcmndSet, true, v); }
bool Step(TTimeBaseSolver& s, TTB_Params p, bool up, bool coarse) {
    return s.DoCommand(p, true, up ? tcmndStepUp : tcmndStepDown, coarse, 0);
}
// Real time at the given scale, selector Auto.
TTimeBaseSolver RealTimeAt(double scale) {
    TTimeBaseSolver s;
    Set(s, ttbpScale, scale);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRealTime);
    return s;
}

TEST(TimeBaseSolver, StartsInEquivalentTimeWithAuto) {
    TTimeBaseSolver s;
    EXPECT_NEAR(Rl(s), 2000, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(s), 2e10);
    EXPECT_DOUBLE_EQ(Scale(s), 1e-8);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRandom);
    EXPECT_EQ(s.GetSmplModeSelector(), smsFullAuto);
    EXPECT_EQ(s.FirstPriory(), ttbpScale);
    EXPECT_EQ(s.SecondPriory(), ttbpRecLen);
    EXPECT_EQ(s.MaxSignalLen_NonRoll(), 62500u);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
    EXPECT_EQ(s.GetMidParamValue(ttbpRecLen), 2000);
    EXPECT_EQ(s.GetMidParamValue(ttbpSmplRate), 2e10);
    EXPECT_EQ(s.GetMidParamValue(ttbpScale), 1e-8);
}

// Limits of each mode, with the automatic selector and with an explicit one.
TEST(TimeBaseSolver, LimitsOfEachSamplingMode) {
    const struct {
        TSamplingModeSelector sel;
        TTBSmplMode mode;
        double lo[3], hi[3];
    } cases[] = {
        {smsRandom, smsRandom, {500, 1e9, 1e-11}, {62500, 1e12, 5e-6}},
        {smsFullAuto, smsRandom, {500, 1e9, 1e-11}, {62500, 1e12, 1e-7}},
        {smsRealTime, smsRealTime, {50, 0.125, 1e-8}, {62500, 5e8, 1000}},
        {smsFullAuto, smsRealTime, {500, 0.125, 1e-8}, {62500, 5e8, 1000}},
        {smsRoll, smsRoll, {2000, 0.125, 0.1}, {62500, 62500, 1000}},
        {smsFullAuto, smsRoll, {2000, 0.125, 0.1}, {62500, 62500, 1000}},
    };
    for (const auto& c : cases) {
        TTimeBaseSolver s;
        s.SetSamplingModeParameters(c.sel, c.mode, 62500);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(s.GetMinParamValue(static_cast<TTB_Params>(p)), c.lo[p]) << int(c.sel) << int(c.mode) << p;
            EXPECT_EQ(s.GetMaxParamValue(static_cast<TTB_Params>(p)), c.hi[p]) << int(c.sel) << int(c.mode) << p;
        }
    }
    TTimeBaseSolver s;
    s.SetMaxRandomEtRate(5e12);
    EXPECT_EQ(s.GetMaxParamValue(ttbpSmplRate), 5e12);
    s.SetSamplingModeParameters(smsFullAuto, smsRandom, 250000);
    EXPECT_EQ(s.GetMaxParamValue(ttbpRecLen), 250000);
    s.SetSamplingModeParameters(smsFullAuto, smsRoll, 250000);
    EXPECT_EQ(s.GetMaxParamValue(ttbpRecLen), 62500);  // roll keeps its own
    EXPECT_THROW(s.SetSamplingModeParameters(smsRealTime, smsRandom, 62500), EAssertionFailed);
}

TEST(TimeBaseSolver, AutoSelectorTakesTheModeFromTheScale) {
    const struct {
        double scale;
        TTBSmplMode mode;
    } cases[] = {{1e-7, smsRealTime},         {1e-7 * (1 + 5e-6), smsRealTime},
                 {9.99e-8, smsRandom},        {5e-8, smsRandom},
                 {1e-3, smsRealTime},         {0.1, smsRoll},
                 {0.1 * (1 - 5e-6), smsRoll}, {10, smsRoll}};
    for (const auto& c : cases) {
        TTimeBaseSolver s;
        Set(s, ttbpScale, 1e-6);  // start from real time
        Set(s, ttbpScale, c.scale);
        EXPECT_EQ(s.GetCurrentSamplingMode(), c.mode) << c.scale;
        EXPECT_TRUE(s.CheckSolverSvjaznostj()) << c.scale;
    }
    // An explicit selector keeps its mode whatever the scale.
    TTimeBaseSolver s;
    s.SetSmplModeSelectorFromSwither(smsRealTime);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRealTime);
    Set(s, ttbpScale, 1);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRealTime);
}

TEST(TimeBaseSolver, SampleRatesSnapToRealisablePeriods) {
    const struct {
        TTBSmplMode mode;
        double in, out;
    } cases[] = {
        {smsRealTime, 3e8, 5e8},                // period 3.33 ns: factor truncated to 1
        {smsRealTime, 1e8, 1.25e8},             // factor 5 is no table entry: 4
        {smsRealTime, 5e7, 5e7},                // factor 10
        {smsRealTime, 1 / 2.6e-6, 1 / 2.6e-6},  // factor 1300 above 1250: any integer
        {smsRealTime, 1 / 2.4e-6, 1 / 2e-6},    // factor 1200 is no entry: 1000
        {smsRealTime, 1e9, 5e8},                // clamped
        {smsRandom, 3e9, 3e9},                  // divisor 6: any integer divisor
        {smsRandom, 2.9e9, 3e9},
        {smsRandom, 1.2e9, 1e9},  // Round(2.4) = 2
        {smsRandom, 7e9, 7e9},    // divisor 14, not in the step table
    };
    for (const auto& c : cases) {
        TTimeBaseSolver s;
        s.SetSamplingModeParameters(c.mode == smsRandom ? smsRandom : smsRealTime, c.mode, 62500);
        s.SetTbVar(ttbpSmplRate, c.in);
        EXPECT_NEAR(Rate(s), c.out, c.out * 1e-9) << c.in;
        EXPECT_NEAR(s.GetNearResolution(1 / c.in), 1 / c.out, 1e-9 / c.out) << c.in;
    }
    TTimeBaseSolver s;
    EXPECT_THROW(s.SetTbVar(ttbpScale, 1e-6), EAssertionFailed);
}

// A period between 1.99 ns and 2 ns truncates to the factor 0; it counts as 2 ns instead of failing.
TEST(TimeBaseSolver, RateJustAbove500MSIsRealTimeTop) {
    TTimeBaseSolver s;
    s.SetSmplModeSelectorFromSwither(smsRandom);
    Set(s, ttbpScale, 2000 / (10 * 5.01e8));  // the wish of 2000 points wants 501 MS/s
    EXPECT_NO_THROW(s.SetSmplModeSelectorFromSwither(smsRealTime));
    EXPECT_DOUBLE_EQ(Rate(s), 5e8);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
}

// Setting the scale it already has does not switch the automatic mode away from the rate in force.
TEST(TimeBaseSolver, UnchangedScaleKeepsTheMode) {
    TTimeBaseSolver s;
    s.SetTbVar(ttbpSmplRate, 2e9);  // 2000 points: 1e-7 s/div, still equivalent time
    ASSERT_DOUBLE_EQ(Scale(s), 1e-7);
    ASSERT_EQ(s.GetCurrentSamplingMode(), smsRandom);
    EXPECT_FALSE(Set(s, ttbpScale, 1e-7));  // 1e-7 alone would choose real time
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRandom);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
}

TEST(TimeBaseSolver, SetHoldsThePriorityAndDerivesTheThird) {
    TTimeBaseSolver s = RealTimeAt(1e-6);  // scale first, record length held: the rate follows
    // 2000 points over 10 us want 2e8, which is no real-time rate: 2.5e8, and the length follows.
    EXPECT_DOUBLE_EQ(Rate(s), 2.5e8);
    EXPECT_NEAR(Rl(s), 2500, 1e-6);
    EXPECT_TRUE(s.GetParamIsPriorRedYellow(ttbpRecLen));  // the wish of 2000 was not honoured
    EXPECT_FALSE(s.GetParamIsPriorRedYellow(ttbpSmplRate));
    EXPECT_FALSE(s.GetParamIsPriorRedYellow(ttbpScale));

    EXPECT_FALSE(Set(s, ttbpScale, 1e-6 * (1 + 1e-8)));  // unchanged within 1e-5 %
    EXPECT_TRUE(Set(s, ttbpScale, 4e-6));
    EXPECT_DOUBLE_EQ(Rate(s), 5e7);  // 2000 / 4e-5, factor 10
    EXPECT_NEAR(Rl(s), 2000, 1e-6);
    EXPECT_FALSE(s.GetParamIsPriorRedYellow(ttbpRecLen));
    EXPECT_TRUE(s.CheckSolverSvjaznostj());

    // Record length set with the scale held: the rate is derived.
    EXPECT_TRUE(Set(s, ttbpRecLen, 4000));
    // 1e8 S/s would be factor 5: 1.25e8, and the held scale gives way (derived again).
    EXPECT_NEAR(Rl(s), 4000, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(s), 1.25e8);
    EXPECT_NEAR(Scale(s), 3.2e-6, 1e-15);
    EXPECT_TRUE(s.GetParamIsPriorRedYellow(ttbpScale));
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
}

TEST(TimeBaseSolver, ASetNeverLeavesTheScaleBeyondItsLimits) {
    // Roll mode at the longest scale with the shortest record: a lower rate would need a longer scale.
    // The rate gives way, and the scale read back can be set again to the same triple.
    TTimeBaseSolver s;
    ASSERT_TRUE(Set(s, ttbpScale, 1000));
    ASSERT_EQ(s.GetCurrentSamplingMode(), smsRoll);
    EXPECT_NEAR(Rl(s), 2000, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(s), 0.2);
    EXPECT_FALSE(Set(s, ttbpSmplRate, 0.1)) << "nothing can change within the limits";
    EXPECT_NEAR(Scale(s), 1000, 1e-9);
    EXPECT_DOUBLE_EQ(Rate(s), 0.2);
    EXPECT_NEAR(Rl(s), 2000, 1e-6);
    // A longer record keeps the scale and takes a higher rate.
    ASSERT_TRUE(Set(s, ttbpRecLen, 4000));
    EXPECT_LE(Scale(s), s.GetMaxParamValue(ttbpScale) * 1.000001);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
}

TEST(TimeBaseSolver, PrioritiesDecideWhatIsHeld) {
    TTimeBaseSolver s = RealTimeAt(1e-6);
    s.SetPriory(ttbpSmplRate, ttbpScale);
    const double rate = Rate(s);
    EXPECT_TRUE(Set(s, ttbpRecLen, 10000));
    EXPECT_DOUBLE_EQ(Rate(s), rate);  // held
    EXPECT_NEAR(Scale(s), 10000 / (10 * rate), 1e-15);
    // Changing the held parameter itself holds the second priority at the value the user last gave
    // it: the scale of 1 us, not the 4 us the length change made.
    EXPECT_TRUE(Set(s, ttbpSmplRate, 5e7));
    EXPECT_NEAR(Scale(s), 1e-6, 1e-15);
    EXPECT_NEAR(Rl(s), 500, 1e-6);
}

TEST(TimeBaseSolver, RecordLengthStepsThroughItsTable) {
    const struct {
        double from;
        bool up, coarse;
        double to;
    } cases[] = {
        {2000, true, false, 2500}, {2000, true, true, 5000},    {2000, false, false, 1750},
        {2000, false, true, 1000}, {2100, true, false, 2500},   {2100, false, false, 2000},
        {5000, true, true, 10000}, {62500, true, false, 62500},  // at the upper limit: no room
    };
    for (const auto& c : cases) {
        TTimeBaseSolver s = RealTimeAt(1e-6);
        s.SetTbVar(ttbpRecLen, c.from);
        const bool changed = Step(s, ttbpRecLen, c.up, c.coarse);
        EXPECT_EQ(Rl(s), c.to) << c.from << c.up << c.coarse;
        EXPECT_EQ(changed, c.to != c.from) << c.from;
        EXPECT_TRUE(s.CheckSolverSvjaznostj()) << c.from;
    }
}

TEST(TimeBaseSolver, SampleRateStepsThroughItsTables) {
    // Real time: a higher rate is a smaller factor.
    {
        TTimeBaseSolver s = RealTimeAt(1e-5);
        s.SetTbVar(ttbpSmplRate, 5e7);  // factor 10
        EXPECT_TRUE(Step(s, ttbpSmplRate, true, false));
        EXPECT_DOUBLE_EQ(Rate(s), 1 / 8e-9);  // factor 4
        EXPECT_TRUE(Step(s, ttbpSmplRate, false, false));
        EXPECT_DOUBLE_EQ(Rate(s), 5e7);
        EXPECT_TRUE(Step(s, ttbpSmplRate, false, false));
        EXPECT_DOUBLE_EQ(Rate(s), 1 / 24e-9);  // factor 12
        // Coarse from factor 12 down: 15 (30 ns), 16, 18, 20, 25 (50 ns, a 1-2-5 period).
        EXPECT_TRUE(Step(s, ttbpSmplRate, false, true));
        EXPECT_DOUBLE_EQ(Rate(s), 1 / 50e-9);
        // Coarse up from factor 25: 20 (40 ns), 18, 16, 15, 12, 10 (20 ns).
        EXPECT_TRUE(Step(s, ttbpSmplRate, true, true));
        EXPECT_DOUBLE_EQ(Rate(s), 1 / 20e-9);
        // At index 3 and below coarse steps stop at the next entry: factor 4 (8 ns).
        EXPECT_TRUE(Step(s, ttbpSmplRate, true, true));
        EXPECT_DOUBLE_EQ(Rate(s), 1 / 8e-9);
    }
    // Equivalent time: a higher rate is a larger divisor.
    {
        TTimeBaseSolver s;
        s.SetTbVar(ttbpSmplRate, 2e10);  // divisor 40
        EXPECT_TRUE(Step(s, ttbpSmplRate, true, false));
        EXPECT_DOUBLE_EQ(Rate(s), 45 / 2e-9);
        EXPECT_TRUE(Step(s, ttbpSmplRate, false, false));
        EXPECT_DOUBLE_EQ(Rate(s), 2e10);
        EXPECT_TRUE(Step(s, ttbpSmplRate, false, false));
        EXPECT_DOUBLE_EQ(Rate(s), 35 / 2e-9);
        // Coarse down from divisor 35: 30, 25 (80 ps), 20 (100 ps: a 1-2-5 period).
        EXPECT_TRUE(Step(s, ttbpSmplRate, false, true));
        EXPECT_DOUBLE_EQ(Rate(s), 1e10);
        EXPECT_TRUE(s.CheckSolverSvjaznostj());
    }
}

// Stepping the rate between 500 MS/s and 1 GS/s switches between real time and equivalent time.
TEST(TimeBaseSolver, RateStepCrossesBetweenRealTimeAndEquivalentTime) {
    TTimeBaseSolver s = RealTimeAt(1e-6);
    s.SetTbVar(ttbpSmplRate, 5e8);
    EXPECT_TRUE(Step(s, ttbpSmplRate, true, false));
    EXPECT_DOUBLE_EQ(Rate(s), 1e9);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRandom);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
    EXPECT_TRUE(Step(s, ttbpSmplRate, false, false));
    EXPECT_DOUBLE_EQ(Rate(s), 5e8);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRealTime);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());

    // An explicit mode keeps its limits: no crossing.
    TTimeBaseSolver rt;
    rt.SetSmplModeSelectorFromSwither(smsRealTime);
    rt.SetTbVar(ttbpSmplRate, 5e8);
    EXPECT_FALSE(Step(rt, ttbpSmplRate, true, false));
    EXPECT_EQ(rt.GetCurrentSamplingMode(), smsRealTime);
    TTimeBaseSolver et;
    et.SetSmplModeSelectorFromSwither(smsRandom);
    et.SetTbVar(ttbpSmplRate, 1e9);
    EXPECT_FALSE(Step(et, ttbpSmplRate, false, false));
    EXPECT_EQ(et.GetCurrentSamplingMode(), smsRandom);
    EXPECT_DOUBLE_EQ(Rate(et), 1e9);
}

TEST(TimeBaseSolver, FineScaleStepMovesOneTableEntry) {
    // Record length held: the rate moves by one table entry, the length stays.
    TTimeBaseSolver s = RealTimeAt(1e-5);  // 2000 points, 2e7 S/s (factor 25)
    ASSERT_NEAR(Rl(s), 2000, 1e-6);
    ASSERT_DOUBLE_EQ(Rate(s), 2e7);
    EXPECT_TRUE(Step(s, ttbpScale, true, false));
    EXPECT_NEAR(Rl(s), 2000, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(s), 1 / 60e-9);  // factor 30
    EXPECT_DOUBLE_EQ(Scale(s), 2000 * 60e-9 / 10);
    EXPECT_TRUE(Step(s, ttbpScale, false, false));
    EXPECT_DOUBLE_EQ(Rate(s), 2e7);

    // Rate held: the length moves by one table entry.
    TTimeBaseSolver r = RealTimeAt(1e-5);
    r.SetPriory(ttbpScale, ttbpSmplRate);
    EXPECT_TRUE(Step(r, ttbpScale, true, false));
    EXPECT_DOUBLE_EQ(Rate(r), 2e7);
    EXPECT_NEAR(Rl(r), 2500, 1e-6);
    EXPECT_TRUE(Step(r, ttbpScale, false, false));
    EXPECT_NEAR(Rl(r), 2000, 1e-6);
}

TEST(TimeBaseSolver, CoarseScaleStepGoesToTheNeighbouringSeriesValue) {
    TTimeBaseSolver s = RealTimeAt(1e-5);
    Set(s, ttbpScale, 1.2e-5);  // off the 1-2-5 series
    ASSERT_NEAR(Scale(s), 1.2e-5, 1e-12);
    EXPECT_TRUE(Step(s, ttbpScale, true, true));
    EXPECT_NEAR(Scale(s), 2e-5, 1e-15);
    EXPECT_TRUE(Step(s, ttbpScale, true, true));
    EXPECT_NEAR(Scale(s), 5e-5, 1e-15);
    EXPECT_TRUE(Step(s, ttbpScale, false, true));
    EXPECT_NEAR(Scale(s), 2e-5, 1e-15);
    Set(s, ttbpScale, 1.2e-5);
    EXPECT_TRUE(Step(s, ttbpScale, false, true));
    EXPECT_NEAR(Scale(s), 1e-5, 1e-15);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
}

// The candidate search: with the record length held the first candidate is the coarse-table length
// nearest the wish; a derived rate that no real-time factor makes is refused and the next candidate
// (two above, then below) is tried.
TEST(TimeBaseSolver, CoarseScaleStepSearchesRealisableCandidates) {
    TTimeBaseSolver s = RealTimeAt(1e-6);  // 2500 points at 2.5e8 (the wish was 2000)
    EXPECT_TRUE(Step(s, ttbpScale, true, true));
    // 2e-6 s/div: 2000 points would need 1e8 S/s (factor 5): refused; 2500 gives 1.25e8 (factor 4).
    EXPECT_NEAR(Scale(s), 2e-6, 1e-15);
    EXPECT_NEAR(Rl(s), 2500, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(s), 1.25e8);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
    EXPECT_TRUE(Step(s, ttbpScale, true, true));
    // 5e-6 s/div: 2000 points at 4e7 S/s (factor 12.5) refused; 2500 at 5e7 (factor 10) taken.
    EXPECT_NEAR(Scale(s), 5e-6, 1e-15);
    EXPECT_NEAR(Rl(s), 2500, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(s), 5e7);

    // The first candidate whose derived value leaves the limits is clamped and taken at once, and
    // the held rate is derived again: 5e8 S/s over 2e-4 s would be 1e5 points.
    TTimeBaseSolver f = RealTimeAt(1e-6);
    f.SetTbVar(ttbpSmplRate, 5e8);
    f.SetPriory(ttbpScale, ttbpSmplRate);
    for (double scale : {1e-6, 2e-6, 5e-6, 1e-5}) {
        EXPECT_TRUE(Step(f, ttbpScale, true, true));
        EXPECT_NEAR(Scale(f), scale, scale * 1e-9);
        EXPECT_DOUBLE_EQ(Rate(f), 5e8);
        EXPECT_NEAR(Rl(f), 10 * 5e8 * scale, 1e-6);
    }
    EXPECT_TRUE(Step(f, ttbpScale, true, true));
    EXPECT_NEAR(Scale(f), 2e-5, 1e-15);
    EXPECT_NEAR(Rl(f), 62500, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(f), 3.125e8);

    // With the rate held the candidates are coarse factors around the current one.
    TTimeBaseSolver r = RealTimeAt(1e-5);  // 2e7 S/s, factor 25
    r.SetPriory(ttbpScale, ttbpSmplRate);
    EXPECT_TRUE(Step(r, ttbpScale, true, true));
    EXPECT_NEAR(Scale(r), 2e-5, 1e-15);
    EXPECT_DOUBLE_EQ(Rate(r), 2e7);  // factor 25 is a coarse entry: 4000 points are realisable
    EXPECT_NEAR(Rl(r), 4000, 1e-6);
}

TEST(TimeBaseSolver, LongestRecordShortensTheRecordAtOnce) {
    TTimeBaseSolver s;
    s.SetMaxSignalLen_NonRoll(1000);
    EXPECT_EQ(s.GetMaxParamValue(ttbpRecLen), 1000);
    // The length is snapped into its new limit on the way, the rate derived from the wishes stays,
    // and the scale follows; both priorities show that they gave way.
    EXPECT_NEAR(Rl(s), 1000, 1e-6);
    EXPECT_DOUBLE_EQ(Rate(s), 2e10);
    EXPECT_DOUBLE_EQ(Scale(s), 5e-9);
    EXPECT_TRUE(s.GetParamIsPriorRedYellow(ttbpRecLen));
    EXPECT_TRUE(s.GetParamIsPriorRedYellow(ttbpScale));
    EXPECT_FALSE(s.GetParamIsPriorRedYellow(ttbpSmplRate));
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
    // Back up: the wish of 2000 returns.
    s.SetMaxSignalLen_NonRoll(62500);
    EXPECT_NEAR(Rl(s), 2000, 1e-6);
}

TEST(TimeBaseSolver, SelectorChangeRecomputesIntoTheNewLimits) {
    TTimeBaseSolver s;  // ET, 1e-8 s/div
    s.SetSmplModeSelectorFromSwither(smsRoll);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRoll);
    EXPECT_GE(Scale(s), 0.1 * 0.999999);
    EXPECT_LE(Rate(s), 62500);
    EXPECT_GE(Rl(s), 2000);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
    s.SetSmplModeSelectorFromSwither(smsRealTime);
    EXPECT_EQ(s.GetCurrentSamplingMode(), smsRealTime);
    EXPECT_TRUE(s.CheckSolverSvjaznostj());
}

TEST(TimeBaseSolver, StepsWithoutRoomReportNoChange) {
    TTimeBaseSolver s;
    Set(s, ttbpScale, 1000);  // roll, the largest scale
    ASSERT_EQ(s.GetCurrentSamplingMode(), smsRoll);
    EXPECT_FALSE(Step(s, ttbpScale, true, true));
    EXPECT_FALSE(Step(s, ttbpScale, true, false));
    TTimeBaseSolver e;
    Set(e, ttbpScale, 1e-11);
    EXPECT_FALSE(Step(e, ttbpScale, false, true));
}

}  // namespace
}  // namespace zs::test

namespace zs::test {
namespace {

// Whatever a user does, the triple stays consistent and inside the limits of the mode in force.
TEST(TimeBaseSolver, RandomUseKeepsTheTripleConsistent) {
    for (uint32_t seed : {12345u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u}) {
        std::mt19937 rng(seed);
        TTimeBaseSolver s;
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (int i = 0; i < 4000; ++i) {
            const int op = pick(10);
            const TTB_Params p = static_cast<TTB_Params>(pick(3));
            if (op == 0) {
                s.SetSmplModeSelectorFromSwither(static_cast<TSamplingModeSelector>(pick(4)));
            } else if (op == 1) {
                const TTB_Params a = static_cast<TTB_Params>(pick(3));
                TTB_Params b = static_cast<TTB_Params>(pick(3));
                if (b == a) b = static_cast<TTB_Params>((a + 1) % 3);
                s.SetPriory(a, b);
            } else if (op == 2) {
                s.SetMaxSignalLen_NonRoll(pick(3) == 0 ? 250000u : (pick(2) ? 125000u : 62500u));
            } else if (op == 3) {
                const double lo = s.GetMinParamValue(p), hi = s.GetMaxParamValue(p);
                const double v = lo * std::pow(hi / lo * 4, std::uniform_real_distribution<double>(-0.1, 1.0)(rng));
                s.DoCommand(p, true, tcmndSet, true, v);
            } else {
                s.DoCommand(p, true, pick(2) ? tcmndStepUp : tcmndStepDown, pick(2) == 0, 0);
            }
            ASSERT_TRUE(s.CheckSolverSvjaznostj())
                << "seed " << seed << " after step " << i << " op " << op << " param " << int(p);
            const double rate = s.GetParamValue(ttbpSmplRate);
            ASSERT_GE(rate, s.GetMinParamValue(ttbpSmplRate) * 0.999999) << i;
            ASSERT_LE(rate, s.GetMaxParamValue(ttbpSmplRate) * 1.000001) << i;
            ASSERT_GE(s.GetParamValue(ttbpRecLen), s.GetMinParamValue(ttbpRecLen) * 0.999)
                << i << " op " << op << " p " << int(p) << " mode " << int(s.GetCurrentSamplingMode()) << " sel "
                << int(s.GetSmplModeSelector()) << " pri " << int(s.FirstPriory()) << int(s.SecondPriory()) << " rate "
                << rate << " scale " << s.GetTbVar(ttbpScale);
            ASSERT_LE(s.GetParamValue(ttbpRecLen), s.GetMaxParamValue(ttbpRecLen) * 1.001) << i;
        }
    }
}

}  // namespace
}  // namespace zs::test
