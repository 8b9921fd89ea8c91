// The arithmetic of the TDR/TDT normalization: averaging, levels and half-level crossing of a step, the
// mirror extension, the ideal step and the frequency-domain correction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/math/ErrorFunction.h"
#include "integrity/TdrNormalization.h"

namespace zs {
namespace {

TEST(TdrAccumulatorTest, AveragesConstantRecordsWithTheirPercentagesAndLevels) {
    TTdrAccumulator acc;
    acc.Start(3);
    TTdrRecord dest;
    const std::vector<double> record(1000, 1.0);
    // The percentages are the share of the three records rounded to the nearest whole number:
    // 100/3 gives 33 and 200/3 gives 67, where cutting off the fraction would give 66.
    const int expected[] = {33, 67, 100};
    for (int k = 0; k < 3; ++k) {
        const TTdrAccumulation a = acc.Accumulate(record, dest, false);
        EXPECT_EQ(a.Percentage, expected[k]);
        EXPECT_EQ(a.Done, k == 2);
    }
    ASSERT_EQ(dest.Count(), 1000);
    for (double v : dest.Points) ASSERT_DOUBLE_EQ(v, 1.0);
    double s = 0, e = 0;
    // A record without any step still has levels: both the start and the end level come out as its
    // constant value.
    ASSERT_TRUE(StepLevels(dest.Points, s, e));
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_DOUBLE_EQ(e, 1.0);
}

// The last argument marks the second record of a pair. The two values keep the averages apart: if
// the records shared a sum, the points would drift towards 2 instead of staying at 1 and 3.
TEST(TdrAccumulatorTest, ThePairMovesTheCountOncePerAcquisition) {
    TTdrAccumulator acc;
    acc.Start(2);
    TTdrRecord d1, d2;
    const std::vector<double> a(100, 1.0), b(100, 3.0);
    acc.Accumulate(a, d1, false);
    acc.Accumulate(b, d2, true);
    EXPECT_EQ(acc.Count(), 1);
    // Done is already reported for the first record of the last acquisition, while the second one
    // is still to come, so a caller has to feed both before it uses the pair.
    EXPECT_TRUE(acc.Accumulate(a, d1, false).Done);
    EXPECT_TRUE(acc.Accumulate(b, d2, true).Done);
    EXPECT_DOUBLE_EQ(d1.Points[50], 1.0);
    EXPECT_DOUBLE_EQ(d2.Points[50], 3.0);
}

TEST(TdrAccumulatorTest, ARecordLengthThatChangesStartsTheAverageAgain) {
    TTdrAccumulator acc;
    acc.Start(2);
    TTdrRecord dest;
    acc.Accumulate(std::vector<double>(500, 5.0), dest, false);
    // The record of 400 points drops the sum of the 500-point one and counts as the first of a new
    // average. That is why Count is 1 and Done is false although two records have been given.
    const TTdrAccumulation a = acc.Accumulate(std::vector<double>(400, 1.0), dest, false);
    EXPECT_TRUE(a.Restarted);
    EXPECT_FALSE(a.Done);
    EXPECT_EQ(acc.Count(), 1);
    const TTdrAccumulation b = acc.Accumulate(std::vector<double>(400, 1.0), dest, false);
    ASSERT_TRUE(b.Done);
    // Nothing of the longer record is left in the average.
    ASSERT_EQ(dest.Count(), 400);
    EXPECT_DOUBLE_EQ(dest.Points[10], 1.0);
}

TEST(TdrAccumulatorTest, RecordsOutsideTheLimitsAreRefusedAndChangeNothing) {
    TTdrAccumulator acc;
    acc.Start(1);
    TTdrRecord dest;
    // The sevens are a marker: a refused record must leave the destination as it was, besides not
    // moving the count.
    dest.Points = {7, 7, 7};
    for (size_t n : {size_t{0}, size_t{19}, size_t{kTdrMaxRecord + 1}}) {
        const TTdrAccumulation a = acc.Accumulate(std::vector<double>(n, 1.0), dest, false);
        EXPECT_TRUE(a.Refused) << n;
        EXPECT_FALSE(a.Done) << n;
        EXPECT_EQ(acc.Count(), 0) << n;
        EXPECT_EQ(dest.Points, (std::vector<double>{7, 7, 7})) << n;
    }
    // A record with an absent point (not filled yet) is no record to average.
    std::vector<double> partial(100, 1.0);
    // A single absent point among 100 is enough to refuse the whole record; averaging it in would
    // swamp the other values.
    partial[40] = -3.4028234663852886e38;
    EXPECT_TRUE(acc.Accumulate(partial, dest, false).Refused);
    EXPECT_EQ(acc.Count(), 0);
    // The limit itself is still accepted. One record completes the average of one, which also
    // shows that none of the refused records was counted.
    EXPECT_TRUE(acc.Accumulate(std::vector<double>(kTdrMaxRecord, 2.0), dest, false).Done);
    EXPECT_EQ(dest.Count(), kTdrMaxRecord);
}

// Points before index `at` hold `low`, those from `at` to the end hold `high`.
std::vector<double> Step(int n, int at, double low, double high) {
    std::vector<double> p(static_cast<size_t>(n), low);
    for (int i = at; i < n; ++i) p[static_cast<size_t>(i)] = high;
    return p;
}

TEST(TdrHalfLevelTest, FindsTheInterpolatedCrossing) {
    std::vector<double> p = Step(300, 101, 0, 1);
    p[100] = 0.4;
    p[101] = 0.6;
    // The end level comes before the start level in the call. The half level is 0.5, and between
    // 0.4 at point 100 and 0.6 at point 101 it lies at 100 + (0.5 - 0.4) / 0.2 = 100.5, counted in
    // points from zero.
    const auto x = FindHalfLevelCrossing(p, 1, 0);
    ASSERT_TRUE(x);
    EXPECT_DOUBLE_EQ(*x, 100.5);
    // A falling step crosses the same way.
    std::vector<double> q = Step(300, 101, 1, 0);
    q[100] = 0.6;
    q[101] = 0.4;
    ASSERT_TRUE(FindHalfLevelCrossing(q, 0, 1));
    EXPECT_DOUBLE_EQ(*FindHalfLevelCrossing(q, 0, 1), 100.5);
}

TEST(TdrHalfLevelTest, NoCrossingGivesNoTime) {
    struct TCase {
        const char* What;
        std::vector<double> Points;
    };
    // The last two records do pass the half level of 0.5, at point 2 and at point 297 of 300, so
    // the search has to leave out both ends of a record and not only report flat or short ones.
    const TCase cases[] = {
        {"flat", std::vector<double>(300, 0.0)},
        {"too short", Step(11, 6, 0, 1)},
        {"already past its step", Step(300, 2, 0, 1)},
        {"step beyond the search", Step(300, 297, 0, 1)},
    };
    for (const TCase& c : cases) EXPECT_FALSE(FindHalfLevelCrossing(c.Points, 1, 0)) << c.What;
}

TEST(TdrMirrorTest, DoublesTheRecordWithoutAJump) {
    std::vector<double> p(1000);
    // The curve runs from nearly 0 to nearly 1, so repeated as it stands it would jump at the
    // seam. A Fourier transform takes its input as periodic; with the mirrored half appended, both
    // the middle and the wrap from the last point to the first join equal values.
    for (size_t i = 0; i < p.size(); ++i) p[i] = 1 / (1 + std::exp(-(static_cast<double>(i) - 500) / 20.0));
    ASSERT_TRUE(MirrorExtendRecord(p));
    ASSERT_EQ(p.size(), 2000u);
    EXPECT_NEAR(p[1000], p[999], 1e-15);
    EXPECT_NEAR(p[1999], p[0], 1e-15);
}

TEST(TdrMirrorTest, RecordsOutsideItsRangeAreLeftAlone) {
    // The longest record the accumulator takes is already too long here, as the extension doubles
    // the length.
    for (size_t n : {size_t{5}, size_t{kTdrMaxRecord}}) {
        std::vector<double> p(n, 1.0);
        EXPECT_FALSE(MirrorExtendRecord(p)) << n;
        EXPECT_EQ(p.size(), n);
    }
}

TEST(TdrIdealStepTest, RisesAroundItsCentreOverTheGivenPoints) {
    std::vector<double> p(101);
    // The centre is counted from one, so 51 puts the half level at index 50. The rise of 10 points
    // is measured from 10 % to 90 %, which is why 0.1 and 0.9 lie five points to either side.
    MakeIdealStep(p, 10, 51, 1, 0);
    EXPECT_NEAR(p[50], 0.5, 1e-12);
    EXPECT_NEAR(p[45], 0.1, 0.002);
    EXPECT_NEAR(p[55], 0.9, 0.002);
}

TEST(TdrCorrectionTest, BinsWithoutStepAreMaskedNotDivided) {
    // Bin 0 is 1 / 2 = 0.5 and bin 3 is (4 - i) / 2 = 2 - 0.5i. Bins 1 and 2 divide by 0 and by
    // 1e-20, and both must give zero: a threshold decides, not a test for exact zero.
    TTdrSpectrum ideal{{1, 2, 3, 4}, {0, 1, 0, -1}}, step{{2, 0, 1e-20, 2}, {0, 0, 0, 0}};
    TTdrSpectrum c;
    ASSERT_TRUE(DivideSpectra(ideal, step, c));
    EXPECT_DOUBLE_EQ(c.Re[0], 0.5);
    EXPECT_EQ(c.Re[1], 0.0);
    EXPECT_EQ(c.Im[1], 0.0);
    EXPECT_EQ(c.Re[2], 0.0);
    EXPECT_DOUBLE_EQ(c.Re[3], 2.0);
    EXPECT_DOUBLE_EQ(c.Im[3], -0.5);
    for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(c.Re[k]) && std::isfinite(c.Im[k]));
    // Spectra of different lengths are refused, and the result is emptied rather than left with
    // the previous quotient.
    EXPECT_FALSE(DivideSpectra(ideal, TTdrSpectrum{{1}, {0}}, c));
    EXPECT_EQ(c.Count(), 0);
}

TEST(TdrCorrectionTest, ACorrectionThatDoesNotFitTheRecordGivesNoResult) {
    TTdrSpectrum c{std::vector<double>(100, 1.0), std::vector<double>(100, 0.0)};
    std::vector<double> out{42};
    // The correction must have twice the points of the record, because it belongs to the mirrored
    // one: 60 points would need 120 bins, 50 points fit the 100 given. On refusal the output keeps
    // its old content.
    EXPECT_FALSE(ApplyCorrection(std::vector<double>(60, 1.0), 0, c, out));
    EXPECT_EQ(out, std::vector<double>{42});
    EXPECT_TRUE(ApplyCorrection(std::vector<double>(50, 1.0), 0, c, out));
}

// A slow measured step corrected with the correction built from it gives back the ideal step.
TEST(TdrCorrectionTest, TheMeasuredStepRoundTripsToTheIdealStep) {
    const int n = 1000;
    const double centre = 401, ampl = 0.25, zero = 0.03;
    std::vector<double> measured(n);
    // The half level is at index 400, which is centre 401 when counted from one. The 10 % to 90 %
    // rise of this curve is about 2.56 * 5 = 12.8 points, slower than the 10 points of the ideal
    // step.
    for (int i = 0; i < n; ++i) measured[static_cast<size_t>(i)] = zero + ampl * NormalCdf((i - 400.0) / 5.0);

    std::vector<double> step = measured;
    // The zero level is taken out before the mirroring, so that the spectrum holds the step alone.
    // ApplyCorrection gets the raw record and the zero level separately, and its result is
    // compared with an ideal step that starts from 0.
    for (double& v : step) v -= zero;
    ASSERT_TRUE(MirrorExtendRecord(step));
    TTdrSpectrum stepSpectrum;
    RecordSpectrum(step, stepSpectrum);
    std::vector<double> ideal(n);
    MakeIdealStep(ideal, 10, centre, ampl, 0);
    std::vector<double> idealExtended = ideal;
    ASSERT_TRUE(MirrorExtendRecord(idealExtended));
    TTdrSpectrum idealSpectrum, correction;
    RecordSpectrum(idealExtended, idealSpectrum);
    ASSERT_TRUE(DivideSpectra(idealSpectrum, stepSpectrum, correction));

    std::vector<double> out;
    ASSERT_TRUE(ApplyCorrection(measured, zero, correction, out));
    ASSERT_EQ(out.size(), ideal.size());
    double worst = 0;
    for (int i = 6; i < n - 6; ++i)
        worst = std::max(worst, std::fabs(out[static_cast<size_t>(i)] - ideal[static_cast<size_t>(i)]));
    EXPECT_LT(worst, 0.002 * ampl);
    EXPECT_NEAR(out[400], ampl / 2, 0.002 * ampl);
}

}  // namespace
}  // namespace zs
