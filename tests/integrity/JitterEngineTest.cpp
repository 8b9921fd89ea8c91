// The jitter engine driven by a small pattern scope of the test's own: every sample is taken at an
// independent trigger, so each carries its own random and periodic jitter, and every transition moves
// by the data-dependent delays the test chose. The results are compared with what the scope was told.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "integrity/JitterEngine.h"

namespace zs {
namespace {

constexpr double kT = 1e-8;  // 100 Mbit/s

std::vector<uint8_t> Prbs(int n) {
    const int len = (1 << n) - 1;
    const int tap = n == 5 ? 3 : 6;  // x^5 + x^3 + 1, x^7 + x^6 + 1
    uint32_t reg = 1;
    std::vector<uint8_t> bits;
    for (int i = 0; i < len; ++i) {
        const uint32_t b = ((reg >> (n - 1)) ^ (reg >> (tap - 1))) & 1u;
        bits.push_back(static_cast<uint8_t>(reg & 1u));
        reg = ((reg << 1) | b) & ((1u << n) - 1);
    }
    return bits;
}

struct TScope {
    std::vector<uint8_t> Bits;
    double Rise = 4e-9;
    double RJ = 0, PJ = 0;  // deviation, amplitude of the sinusoid
    double Dcd = 0;         // falling transitions later
    double Isi = 0;         // a transition after a run of two equal bits later
    double Zero = -0.2, One = 0.2;
    double Shift = 0;  // a delay of every edge
    int Delay = 0;
    int Points = 512;
    double Span = 50 * kT;
    std::mt19937_64 Rng{7};
    std::vector<double> Buf;
    int Acquisitions = 0;

    int L() const { return static_cast<int>(Bits.size()); }
    uint8_t B(int p) const { return Bits[static_cast<size_t>(((p % L()) + L()) % L())]; }
    // How late the transition into bit p comes.
    double Late(int p) const {
        if (B(p) == B(p - 1)) return 0;
        double late = B(p) ? 0 : Dcd;
        if (B(p - 2) == B(p - 1)) late += Isi;
        return late;
    }
    // One sample at time t after the trigger; the screen's bit 0 is pattern bit Delay and the edges stand
    // half a bit after the screen's bit boundaries.
    double Sample(double t) {
        std::normal_distribution<double> n(0, 1);
        std::uniform_real_distribution<double> u(0, 1);
        const double j = (RJ > 0 ? RJ * n(Rng) : 0) + (PJ > 0 ? PJ * std::sin(2 * M_PI * u(Rng)) : 0);
        const double x = t - j - kT / 2 - Shift;
        const int k = static_cast<int>(std::floor(x / kT + 0.5));  // the nearest boundary
        const int p = Delay + k;
        const double from = B(p - 1), to = B(p);
        const double tr = x - k * kT - Late(p);  // time from the edge's start
        double s;
        if (tr < 0) s = from;
        else if (tr >= Rise) s = to;
        else s = from + (to - from) * (1 - std::cos(M_PI * tr / Rise)) / 2;
        return Zero + (One - Zero) * s;
    }
    TJitterRecord Acquire() {
        ++Acquisitions;
        Buf.resize(static_cast<size_t>(Points));
        const double dt = Span / Points;
        for (int i = 0; i < Points; ++i) Buf[static_cast<size_t>(i)] = Sample(i * dt);
        return {Buf, 0, dt};
    }
    TJitterPlant Plant(std::vector<std::string>* failures = nullptr, int* results = nullptr) {
        TJitterPlant p;
        p.SetPatternDelay = [this](int d) { Delay = d; };
        p.SetRecordLength = [this](int n) { Points = n; };
        p.SetUpEdgeScreen = [this](double T, double, double) {
            Points = 2048;
            Span = T;
        };
        p.ReportFailure = [failures](const std::string& key) {
            if (failures) failures->push_back(key);
        };
        p.ResultsReady = [results] {
            if (results) ++*results;
        };
        return p;
    }
};

void RunRounds(TJ_Obj& e, TScope& s, int rounds, int limit = 200000) {
    for (int i = 0; i < limit && e.Rounds() < rounds && e.Phase() != jfFinish; ++i) e.CalcJitter(s.Acquire());
}

double Res(const TJ_Obj& e, TMeasJtrParams p) {
    double v = 0;
    std::string unit;
    EXPECT_TRUE(e.GetJtrMeasurements(p, v, unit)) << static_cast<int>(p);
    EXPECT_EQ(unit, "s");
    return v;
}

// The spread of the data-dependent delays over the transitions, their mean for rising and falling
// ones, and the deviation of all of them: what the scope makes, from its settings.
struct TExpected {
    double Pp = 0, Dcd = 0, Sigma = 0, Isi = 0;
};
TExpected Expect(const TScope& s) {
    std::vector<double> all, rise, fall;
    for (int p = 0; p < s.L(); ++p) {
        if (s.B(p) == s.B(p - 1)) continue;
        all.push_back(s.Late(p));
        (s.B(p) ? rise : fall).push_back(s.Late(p));
    }
    auto mean = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v) m += x;
        return m / static_cast<double>(v.size());
    };
    auto pp = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    TExpected x;
    x.Pp = pp(all);
    x.Dcd = std::fabs(mean(rise) - mean(fall));
    x.Isi = std::max(pp(rise), pp(fall));
    const double m = mean(all);
    for (double v : all) x.Sigma += (v - m) * (v - m);
    x.Sigma = std::sqrt(x.Sigma / static_cast<double>(all.size()));
    return x;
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
    for (int i = 0; i < 50; ++i) e.CalcJitter(s.Acquire());
    EXPECT_EQ(e.Phase(), jfBitMap);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "PatternNOTFound");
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
    for (int p = 0; p < kJtrParamCount; ++p) EXPECT_FALSE(e.GetJtrMeasurements(static_cast<TMeasJtrParams>(p), v, unit));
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
    h.AddPointTime(1e-12);    // exactly +half span: bin 513 rounded, clamped
    h.AddPointTime(-5e-12);   // beyond the left end
    EXPECT_EQ(h.Bins()[512], 1);
    EXPECT_EQ(h.Bins()[0], 1);
    TJitterHist flat;
    flat.SetFullTime(0);
    flat.AddPointTime(0);
    EXPECT_EQ(flat.Bins()[256], 1);
    EXPECT_EQ(flat.AllHistPoints(), 1);
    EXPECT_EQ(flat.acRMS(), 0);
}

}  // namespace
}  // namespace zs
