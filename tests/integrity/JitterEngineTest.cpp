// The jitter engine driven by a small pattern scope of the test's own: every sample is taken at an
// independent trigger, so each carries its own random and periodic jitter, and every transition moves
// by the data-dependent delays the test chose. The results are compared with what the scope was told.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrity/JitterEngine.h"
#include "integrity/JitterGraphs.h"
#include "integrity/JitterScope.h"

#include "integrity/TransitionDelays.h"

namespace zs {
namespace {

using namespace test;

double Res(const TJ_Obj& e, TMeasJtrParams p) {
    double v = 0;
    std::string unit;
    EXPECT_TRUE(e.GetJtrMeasurements(p, v, unit)) << static_cast<int>(p);
    EXPECT_EQ(unit, "s");
    return v;
}

// The spread of the data-dependent delays over the transitions, their mean for rising and falling
// ones, and the deviation of all of them: what the scope makes, from its settings.
using TExpected = TTransitionDelays;
TExpected Expect(const TScope& s) {
    std::vector<double> all, rise, fall;
    for (int p = 0; p < s.L(); ++p) {
        if (s.B(p) == s.B(p - 1)) continue;
        all.push_back(s.Late(p));
        (s.B(p) ? rise : fall).push_back(s.Late(p));
    }
    return SpreadOfDelays(all, rise, fall);
}

struct TCase {
    double RJ, PJ, Dcd, Isi;
};

class JitterEngineAgreement : public ::testing::TestWithParam<TCase> {};

TEST_P(JitterEngineAgreement, ResultsAgreeWithTheScope) {
    const TCase c = GetParam();
    TScope s;
    s.Bits = Prbs(5);
    s.RJ = c.RJ;
    s.PJ = c.PJ;
    s.Dcd = c.Dcd;
    s.Isi = c.Isi;
    TJ_Obj e(s.L(), kT, s.Plant());
    RunRounds(e, s, 2);
    ASSERT_EQ(e.Rounds(), 2);
    const TExpected x = Expect(s);
    const double pjRms = c.PJ / std::sqrt(2.0);
    const double tj = std::sqrt(c.RJ * c.RJ + pjRms * pjRms + x.Sigma * x.Sigma);
    const double floor = 1.5e-12;  // the slope curve's own error
    // A peak-to-peak of bit means also spans the noise of those means (about 300 times each).
    const double means = 2 * floor + 6 * std::sqrt(c.RJ * c.RJ + pjRms * pjRms) / std::sqrt(301.0);
    EXPECT_NEAR(Res(e, JtrRandom), c.RJ, std::max(0.1 * c.RJ, floor));
    EXPECT_NEAR(Res(e, JtrPeriodRms), pjRms, std::max(0.1 * pjRms, floor));
    EXPECT_NEAR(Res(e, JtrPeriodSs), 2 * c.PJ, std::max(0.1 * 2 * c.PJ, 2 * floor));
    EXPECT_NEAR(Res(e, JtrDataDepend), x.Pp, std::max(0.1 * x.Pp, means));
    EXPECT_NEAR(Res(e, JtrDutyCycleDist), x.Dcd, std::max(0.1 * x.Dcd, floor));
    EXPECT_NEAR(Res(e, JtrInterSymbol), x.Isi, std::max(0.1 * x.Isi, means));
    EXPECT_NEAR(Res(e, JtrTotal), tj, std::max(0.1 * tj, floor));
    EXPECT_NEAR(Res(e, JtrDetermin), x.Pp + 2 * c.PJ, std::max(0.1 * (x.Pp + 2 * c.PJ), means));
}

INSTANTIATE_TEST_SUITE_P(Settings, JitterEngineAgreement,
                         ::testing::Values(TCase{0, 0, 0, 0}, TCase{20e-12, 0, 0, 0}, TCase{10e-12, 0, 100e-12, 0},
                                           TCase{10e-12, 0, 0, 80e-12}, TCase{5e-12, 40e-12, 50e-12, 30e-12}));

TEST(JitterEngine, JitterFreeInputGivesZeroWithoutErrors) {
    TScope s;
    s.Bits = Prbs(5);
    std::vector<std::string> failures;
    TJ_Obj e(s.L(), kT, s.Plant(&failures));
    RunRounds(e, s, 1);
    ASSERT_EQ(e.Rounds(), 1);
    EXPECT_TRUE(failures.empty());
    EXPECT_GT(e.Hist(TJ_Obj::hTotal).AllHistPoints(), 0);
    EXPECT_GE(e.Hist(TJ_Obj::hTotal).PlusMinusTime(), TJitterHist::kMinHalfSpan);
    EXPECT_LT(Res(e, JtrTotal), 1.5e-12);
    EXPECT_LT(Res(e, JtrRandom), 1.5e-12);
}

// Each round adds to the histograms; its correction of the mean edge time must use its own mean, or the
// positions of later rounds move away from the first ones and the peak-to-peak grows round by round.
TEST(JitterEngine, RoundsConvergeInsteadOfDrifting) {
    TScope s;
    s.Bits = Prbs(5);
    s.RJ = 10e-12;
    s.Dcd = 60e-12;
    TJ_Obj e(s.L(), kT, s.Plant());
    // The edges found while the histogram limits were set move before the rounds begin, so that the
    // first round's correction is large.
    for (int i = 0; i < 100000 && e.Phase() != jfMeasDataDependedJitter; ++i) e.CalcJitter(s.Acquire());
    s.Shift = 50e-12;
    RunRounds(e, s, 1);
    const double first = Res(e, JtrDataDepend);
    RunRounds(e, s, 5);
    ASSERT_EQ(e.Rounds(), 5);
    EXPECT_NEAR(Res(e, JtrDataDepend), first, 0.1 * first);
    EXPECT_NEAR(Res(e, JtrDataDepend), Expect(s).Pp, 0.1 * Expect(s).Pp);
}

TEST(JitterEngine, TimesOfOneBitAreBoundedByTheTable) {
    TScope s;
    s.Bits = Prbs(5);
    s.RJ = 5e-12;
    TJ_Obj e(s.L(), kT, s.Plant());
    for (int i = 0; i < 100000 && e.Phase() != jfMeasDataDependedJitter; ++i) e.CalcJitter(s.Acquire());
    ASSERT_EQ(e.Phase(), jfMeasDataDependedJitter);
    // A record far longer than usual puts thousands of samples on the edge of one bit.
    s.Points = 65536;
    s.Span = kT;
    e.CalcJitter(s.Acquire());
    EXPECT_EQ(e.TimesOfBitCount(), 0) << "the bit was finished and the next begun";
    EXPECT_GT(e.Hist(TJ_Obj::hRJ).AllHistPoints(), 0);
    EXPECT_EQ(e.Hist(TJ_Obj::hRJ).AllHistPoints(), kJitterTimesOfBit);
}

TEST(JitterEngine, WrongPatternLengthIsReportedOncePerRun) {
    TScope s;
    s.Bits = Prbs(5);
    std::vector<std::string> failures;
    TJ_Obj e(30, kT, s.Plant(&failures));  // the scope repeats after 31 bits
    // The map is read again and the pattern looked for again, but it never repeats after 30 bits.
    for (int i = 0; i < 200; ++i) {
        e.CalcJitter(s.Acquire());
        ASSERT_LE(e.Phase(), jfBitMap) << "acquisition " << i;
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "PatternNOTFound");
}

// What the engine learnt of the pattern no longer describes the signal on its screens: the signal moved
// by a whole bit against the trigger once the map was read (a map one bit off passes the repetition
// check all the same), or the first record came from the set-up before the engine's, a longer time scale
// whose transitions put bit centres between the true ones. The screens of some slope classes then show
// no edge, or a bit centre falls on a transition; the engine says so once and starts over, and its run
// ends with the signal's figures.
TEST(JitterEngine, AMapThatNoLongerFitsTheSignalIsLearntAgain) {
    struct TDisturbance {
        const char* What;
        double Span;   // the first record's time span; 0 for the engine's own
        double Shift;  // the signal's move once the map is read
    };
    for (const TDisturbance& d :
         {TDisturbance{"the signal moves a bit later", 0, kT}, TDisturbance{"the signal moves a bit earlier", 0, -kT},
          TDisturbance{"a first record of 100 ns", 100e-9, 0}, TDisturbance{"a first record of 200 ns", 200e-9, 0}}) {
        SCOPED_TRACE(d.What);
        for (int seed = 1; seed <= 3; ++seed) {
            TScope s;
            s.Rng.seed(static_cast<uint64_t>(seed));
            s.Bits = Prbs(5);
            s.RJ = 10e-12;
            s.Dcd = 50e-12;
            std::vector<std::string> failures;
            TJ_Obj e(s.L(), kT, s.Plant(&failures));
            if (d.Span > 0) {
                s.Points = 2048;
                s.Span = d.Span;
                e.CalcJitter(s.Acquire());
                s.Points = 512;
                s.Span = 50 * kT;
            }
            if (d.Shift != 0) {
                for (int i = 0; i < 1000 && e.Phase() < jfCalcSlopeCurves; ++i) e.CalcJitter(s.Acquire());
                ASSERT_EQ(e.Phase(), jfCalcSlopeCurves);
                s.Shift = d.Shift;
            }
            RunRounds(e, s, 1, 20000);
            ASSERT_EQ(e.Rounds(), 1) << "seed " << seed << ": phase " << static_cast<int>(e.Phase());
            EXPECT_LE(failures.size(), 1u);
            EXPECT_NEAR(Res(e, JtrRandom), s.RJ, 0.1 * s.RJ);
            EXPECT_NEAR(Res(e, JtrDutyCycleDist), Expect(s).Dcd, 0.1 * Expect(s).Dcd);
        }
    }
}

// A pattern of ones only has no zero level and no edge: the results stay undefined.
TEST(JitterEngine, PatternWithoutTransitionsIsUndefined) {
    TScope s;
    s.Bits = Prbs(5);
    std::vector<std::string> failures;
    TJ_Obj e(s.L(), kT, s.Plant(&failures));
    for (int i = 0; i < 100 && e.Phase() == jfPred; ++i) e.CalcJitter(s.Acquire());
    ASSERT_EQ(e.Phase(), jfBitMap);
    s.Zero = s.One = 0.2;  // the input now stays high, above the upper threshold
    for (int i = 0; i < 20; ++i) e.CalcJitter(s.Acquire());
    EXPECT_TRUE(e.PatternUnusable());
    EXPECT_EQ(failures.size(), 1u);
    double v = 0;
    std::string unit;
    for (int p = 0; p < kJtrParamCount; ++p)
        EXPECT_FALSE(e.GetJtrMeasurements(static_cast<TMeasJtrParams>(p), v, unit));
}

// L = 127: BitsNeeded gives 7, so delays 0..7 in the first phase; the bit map reads at 0, 48, 96, 126.
TEST(JitterEngine, WalksTheDelaysThroughThePattern) {
    TScope s;
    s.Bits = Prbs(7);
    std::vector<int> delays;
    TJitterPlant plant = s.Plant();
    plant.SetPatternDelay = [&](int d) {
        s.Delay = d;
        delays.push_back(d);
    };
    TJ_Obj e(s.L(), kT, plant);
    for (int i = 0; i < 12; ++i) e.CalcJitter(s.Acquire());
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7, 0, 48, 96, 126};
    ASSERT_GE(delays.size(), expected.size());
    EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 12), expected);
    EXPECT_EQ(e.Phase(), jfCalcSlopeCurves);
    for (int p = 0; p < s.L(); ++p) EXPECT_EQ(e.Bit(p), s.B(p)) << p;
}

TEST(JitterEngine, SlopeClassesOfBits) {
    const std::vector<uint8_t> alternating{0, 1, 0, 1, 0, 1, 0, 1};
    for (int p = 0; p < 8; ++p) EXPECT_EQ(ClassOfBit(alternating, 8, p), p % 2 ? Rise1010 : Fall0101) << p;
    const std::vector<uint8_t> bits{0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    EXPECT_EQ(ClassOfBit(bits, 10, 4), Rise0000);
    EXPECT_EQ(ClassOfBit(bits, 10, 5), NoSlope1);
    EXPECT_EQ(ClassOfBit(bits, 10, 6), Fall0011);
    EXPECT_EQ(ClassOfBit(bits, 10, 1), NoSlope0);
    EXPECT_EQ(ClassOfBit(bits, 10, 9), Rise1000);
    EXPECT_EQ(ClassOfBit(bits, 10, 0), Fall0001) << "wraps to the pattern's end";
}

TEST(JitterHist, BinsClampAndTinySpansStillTakePoints) {
    TJitterHist h;
    h.SetFullTime(2e-12);
    h.AddPointTime(1e-12);   // exactly +half span: bin 513 rounded, clamped
    h.AddPointTime(-5e-12);  // beyond the left end
    EXPECT_EQ(h.Bins()[512], 1);
    EXPECT_EQ(h.Bins()[0], 1);
    TJitterHist flat;
    flat.SetFullTime(0);
    flat.AddPointTime(0);
    EXPECT_EQ(flat.Bins()[256], 1);
    EXPECT_EQ(flat.AllHistPoints(), 1);
    EXPECT_EQ(flat.acRMS(), 0);
}

// L = 127 shows 128 bits: a click zooms to 32 around the bit under the mouse, a second click does nothing,
// and the undo button shows the whole pattern again.
TEST(JitterGraphs, DdjVersusBitZoom) {
    TJ_Obj e(127, kT, {});
    ZoomDdjAt(e, 43 + 250, 43, 500);
    EXPECT_EQ(e.Expand, 4);
    EXPECT_EQ(e.Bit0, 48);
    EXPECT_EQ(e.BitLast, 78);
    ZoomDdjAt(e, 43, 43, 500);
    EXPECT_EQ(e.Expand, 4);
    EXPECT_EQ(e.Bit0, 48);
    ZoomDdjAt(e, 43 + 500, 43, 500);
    UndoDdjZoom(e);
    EXPECT_EQ(e.Expand, 1);
    EXPECT_EQ(e.Bit0, 0);
    EXPECT_EQ(e.BitLast, 126);
    // Near the end the view keeps inside the pattern.
    ZoomDdjAt(e, 43 + 500, 43, 500);
    EXPECT_EQ(e.BitLast, 126);
    EXPECT_EQ(e.Bit0, 126 - 32 + 2);
}

TEST(JitterGraphs, ButtonOrder) {
    TJitterGraphView v;
    EXPECT_EQ(v.GetBtnsOrder(), 2 * 16 + 1 * 4 + 0);
    v.PressButton(0);
    EXPECT_EQ(v.GetBtnsOrder(), 0 * 16 + 2 * 4 + 1) << "the first button is drawn last, on top";
    v.PressButton(1);
    EXPECT_EQ(v.GetBtnsOrder(), 1 * 16 + 0 * 4 + 2);
    TJitterGraphView d;
    d.DDJvsBit = true;
    d.PressButton(1);
    EXPECT_EQ(d.GetBtnsOrder(), 1);
}

}  // namespace
}  // namespace zs
