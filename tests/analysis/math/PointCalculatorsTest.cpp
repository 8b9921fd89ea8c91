// The point calculators' rules on small operands: lengths, absent points, guards, units and scales, and
// refused input that leaves the result untouched.
#include <gtest/gtest.h>

#include <cmath>

#include "MathFixture.h"
#include "signal/SignalTypes.h"

namespace zs {
namespace {

using test::Operand;
using test::TResultBuffer;

// Feeds operands of a few hand-worked points to the calculators and checks points, units, scales
// and time steps. X marks an absent point, both in the input and in the expected output. Result
// buffers start filled with 12345, which shows whether a call wrote anything. The tests separate
// three outcomes: true with a result, which may be empty; false for data that cannot be worked on;
// and an exception for a bad argument or a buffer that is too short.
constexpr double X = NoPointValue;

// Point i holds k * i, so a result's value tells which source point was read. n must not be
// negative, because the cast to size_t would turn it into a huge length.
std::vector<double> Ramp(int n, double k = 1) {
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = k * i;
    return v;
}

TEST(TwoOperands, TheLongerOperandIsDecimatedAndNeverReadPastItsEnd) {
    const auto a = Ramp(1000), b = Ramp(3001, 0.001);
    TResultBuffer out(4000);
    // The step is the whole part of 3001 / 1000, which is 3. The last point read from b is 2997,
    // and the points after it are left out.
    ASSERT_TRUE(CalcTwoOperandArithmetic(Operand(a, 1e-9), Operand(b, 1e-9), out.R, t2oAdd));
    ASSERT_EQ(out.R.KolPoints, 1000);
    for (int i : {0, 1, 500, 999}) EXPECT_DOUBLE_EQ(out.Re[i], a[i] + b[3 * i]) << i;
    // A was not decimated, so its time step is kept.
    EXPECT_DOUBLE_EQ(out.R.Dt, 1e-9);

    // A the longer one: its points are taken every 3, and the result keeps A's time span.
    TResultBuffer back(4000);
    // With the longer operand first, 1000 points at three times the step cover the same time, so
    // Dt becomes 3 * 1e-9.
    ASSERT_TRUE(CalcTwoOperandArithmetic(Operand(b, 1e-9), Operand(a, 1e-9), back.R, t2oSubtr));
    ASSERT_EQ(back.R.KolPoints, 1000);
    EXPECT_DOUBLE_EQ(back.Re[999], b[2997] - a[999]);
    EXPECT_DOUBLE_EQ(back.R.Dt, 3e-9);
}

TEST(TwoOperands, AnOperandWithNoPointsGivesAnEmptyResult) {
    const std::vector<double> none;
    const auto a = Ramp(10);
    // Each side is empty in turn. The call still returns true: an empty operand is a valid case
    // with zero points, not an error.
    for (bool aEmpty : {true, false}) {
        TResultBuffer out(10);
        ASSERT_TRUE(CalcTwoOperandArithmetic(Operand(aEmpty ? none : a), Operand(aEmpty ? a : none), out.R, t2oDiv));
        EXPECT_EQ(out.R.KolPoints, 0);
        EXPECT_EQ(out.Re[0], 12345) << "nothing written";
    }
}

TEST(TwoOperands, AbsentPointsAndTheDivisorGuard) {
    const std::vector<double> a = {1, X, 3, 4}, b = {2, 5, 0, X};
    TResultBuffer out(4);
    // The four points cover a plain quotient, an absent dividend, a zero divisor and an absent
    // divisor. The zero acts as 1e-50, so 3 / 0 gives 3e50 and not infinity.
    ASSERT_TRUE(CalcTwoOperandArithmetic(Operand(a), Operand(b), out.R, t2oDiv));
    EXPECT_EQ(out.Re[0], 0.5);
    EXPECT_EQ(out.Re[1], X);
    EXPECT_DOUBLE_EQ(out.Re[2], 3e50);
    EXPECT_EQ(out.Re[3], X);

    TResultBuffer c(4);
    // A constant divisor of 0 is guarded in the same way: 1 / 1e-50 = 1e50.
    ASSERT_TRUE(CalcConstantArithmetic(Operand(a), 0, c.R, t2oDiv));
    EXPECT_DOUBLE_EQ(c.Re[0], 1e50);
    EXPECT_EQ(c.Re[1], X);
    // The expected values are half sums with the constant: (1 + 1) / 2 = 1 and (3 + 1) / 2 = 2.
    ASSERT_TRUE(CalcConstantArithmetic(Operand(a), 1, c.R, t2oCommon));
    EXPECT_EQ(c.Re[0], 1);
    EXPECT_EQ(c.Re[2], 2);
}

TEST(TwoOperands, UnitsOfTheResult) {
    const auto a = Ramp(4);
    // Equal units cancel in a quotient, an empty unit drops out of a product, and a sum of unlike
    // units has no meaning and shows "?".
    struct Case {
        TOperations op;
        const char *ua, *ub, *expected;
    } cases[] = {
        {t2oSubtr, "V", "V", "V"},  {t2oMult, "V", "V", "V*V"}, {t2oDiv, "V", "V", ""},
        {t2oDiv, "V", "A", "V/ A"}, {t2oAdd, "V", "A", "?"},    {t2oMult, "", "A", "A"},
    };
    for (const Case& c : cases) {
        TResultBuffer out(4);
        CalcTwoOperandArithmetic(Operand(a, 1, c.ua), Operand(a, 1, c.ub), out.R, c.op);
        EXPECT_EQ(out.R.Unit, c.expected) << int(c.op) << " " << c.ua << " " << c.ub;
    }
}

TEST(TwoOperands, ScalesAreSnappedAndAZeroScaleIsGuarded) {
    const auto a = Ramp(4);
    TMathOperand A = Operand(a), B = Operand(a);
    A.VoltNaDelenie = 0.2, A.Middle = 0;
    B.VoltNaDelenie = 0.5, B.Middle = 1;
    TResultBuffer out(4);
    CalcTwoOperandArithmetic(A, B, out.R, t2oMult);
    // The three candidates are 0.2 * 0.5 = 0.1, A's scale times B's middle, 0.2 * 1 = 0.2, and A's
    // middle times B's scale, 0 * 0.5 = 0.
    EXPECT_DOUBLE_EQ(out.R.VoltNaDelenie, 0.2);  // max(0.1, 0.2, 0) on the 1-2-5 table
    // Divide: Amax = 0.8; the line nearest zero of B is -2 (|-1 + 1| = 0), so h = -1: 0.8 / |1 - 0.5|.
    CalcTwoOperandArithmetic(A, B, out.R, t2oDiv);
    // 0.8 / 0.5 = 1.6, which becomes 2 on the 1-2-5 table.
    EXPECT_DOUBLE_EQ(out.R.VoltNaDelenie, 2);
    // A divisor with zero scale and middle, and a dividend with zero scale: finite scales, no failure.
    B.VoltNaDelenie = 0, B.Middle = 0;
    // With both of B's values at zero an unguarded quotient of scales would be infinite, so the
    // test asks for a finite, positive scale without fixing its value.
    CalcTwoOperandArithmetic(A, B, out.R, t2oDiv);
    EXPECT_TRUE(std::isfinite(out.R.VoltNaDelenie));
    EXPECT_GT(out.R.VoltNaDelenie, 0);
    A.VoltNaDelenie = 0;
    CalcTwoOperandArithmetic(A, B, out.R, t2oDiv);
    // With nothing to derive a scale from, it falls back to 1.
    EXPECT_EQ(out.R.VoltNaDelenie, 1);
}

TEST(TwoOperands, ComplexProductAndQuotient) {
    const std::vector<double> are = {1, 3}, aim = {2, 0}, bre = {3, 0}, bim = {-1, 0};
    TMathOperand A = Operand(are), B = Operand(bre);
    // Filling Im is what makes the operands complex. The second pair divides 3 by 0 + 0i to reach
    // the divisor guard.
    A.Im = aim, B.Im = bim;
    TResultBuffer m(2), d(2);
    CalcTwoOperandArithmetic(A, B, m.R, t2oMult);
    EXPECT_TRUE(m.R.Complex);
    EXPECT_DOUBLE_EQ(m.Re[0], 5);  // (1 + 2i)(3 - i) = 5 + 5i
    EXPECT_DOUBLE_EQ(m.Im[0], 5);
    CalcTwoOperandArithmetic(A, B, d.R, t2oDiv);
    EXPECT_DOUBLE_EQ(d.Re[0], 0.1);  // (1 + 2i) / (3 - i) = 0.1 + 0.7i
    EXPECT_DOUBLE_EQ(d.Im[0], 0.7);
    EXPECT_TRUE(std::isfinite(d.Re[1]));  // divided by the guarded 0
}

TEST(BitOperations, TruthTableAbsentPointsAndShortOperands) {
    const std::vector<double> one = {1, 1, 1, X}, zero = {0, 0};
    const TMathOperand A = Operand(one), B = Operand(zero);
    // One threshold for each operand: at 0.5 a point of 1 counts as high and a point of 0 as low.
    const std::array<double, 4> thr = {0.5, 0.5, 0.5, 0.5};
    TResultBuffer out(4);
    // Null entries stand for unused inputs and take no part. If they counted as low, the AND
    // further down could not give 1.
    ASSERT_TRUE(CalcBitOperation({&A, &B, nullptr, nullptr}, thr, 0, out.R, t4oXOR));
    EXPECT_EQ(out.Points(), (std::vector<double>{1, 1, X, X}));  // B has 2 points; point 3 of A is absent
    CalcBitOperation({&A, &B, nullptr, nullptr}, thr, 0, out.R, t4oNXOR);
    EXPECT_EQ(out.Re[0], 0);
    // Bit 1 of the mask belongs to the second operand, so B's 0 is read as 1 and 1 AND 1 gives 1.
    CalcBitOperation({&A, &B, nullptr, nullptr}, thr, 0b10, out.R, t4oAND);  // B inverted
    EXPECT_EQ(out.Re[0], 1);
    CalcBitOperation({&A, &B, nullptr, nullptr}, thr, 0, out.R, t4oNOR);
    EXPECT_EQ(out.Re[0], 0);
    EXPECT_EQ(out.R.VoltNaDelenie, 0.5);
}

TEST(OneOperand, PointRulesOfTheSimpleRoundingAndExponentOperations) {
    struct Case {
        const char* what;
        std::function<bool(const TMathOperand&, TMathResult&)> run;
        std::vector<double> in, expected;
    };
    // The last argument of DoOneArgSimpleOp is the exponent for Power and the factor for Rescale,
    // where the one before it is added: 3 * 2 + 1 = 7. A negative base needs a whole exponent, so
    // -1 cubed is -1 but -1 to the 0.5 is absent. Rounding ties go to the even multiple: 0.75 /
    // 0.5 = 1.5 goes to 2 and gives 1, while 0.25 / 0.5 = 0.5 goes to 0. The exponential is capped
    // at exp(200), so an input of 1000 still gives a finite point.
    const Case cases[] = {
        {"SqRt", [](auto& A, auto& R) { return DoOneArgSimpleOp(A, R, t1oSqRt, 0, 1); }, {4, -1, 0, X}, {2, X, X, X}},
        {"1/x",
         [](auto& A, auto& R) { return DoOneArgSimpleOp(A, R, t1oArg_1, 0, 1); },
         {4, 1e-60, -2},
         {0.25, X, -0.5}},
        {"Power 3", [](auto& A, auto& R) { return DoOneArgSimpleOp(A, R, t1oPower, 0, 3); }, {2, -1}, {8, -1}},
        {"Power -2", [](auto& A, auto& R) { return DoOneArgSimpleOp(A, R, t1oPower, 0, -2); }, {2, 0}, {0.25, X}},
        {"Power 0.5", [](auto& A, auto& R) { return DoOneArgSimpleOp(A, R, t1oPower, 0, 0.5); }, {9, -1}, {3, X}},
        {"Power overflow", [](auto& A, auto& R) { return DoOneArgSimpleOp(A, R, t1oPower, 0, 100); }, {1e10}, {X}},
        {"Rescale", [](auto& A, auto& R) { return DoOneArgSimpleOp(A, R, t1oRescale, 1, 2); }, {3, X}, {7, X}},
        {"Round 0.5", [](auto& A, auto& R) { return DoRoundingOp(A, R, t1oRound, 0.5); }, {0.75, 0.25, X}, {1, 0, X}},
        {"Ceil 0.5", [](auto& A, auto& R) { return DoRoundingOp(A, R, t1oCeil, 0.5); }, {0.6, -0.6, 1}, {1, -0.5, 1}},
        {"Floor 0.5", [](auto& A, auto& R) { return DoRoundingOp(A, R, t1oFloor, 0.5); }, {0.6, -0.6}, {0.5, -1}},
        {"Fix 0.5", [](auto& A, auto& R) { return DoRoundingOp(A, R, t1oFix, 0.5); }, {0.6, -0.6}, {0.5, -0.5}},
        {"Ln", [](auto& A, auto& R) { return DoExpLog(A, R, t1oLn, 2); }, {M_E, 1e-8, X}, {1, X, X}},
        {"Log 2", [](auto& A, auto& R) { return DoExpLog(A, R, t1oLogA, 2); }, {8}, {3}},
        {"Exp10 limited",
         [](auto& A, auto& R) { return DoExpLog(A, R, t1oExp10, 2); },
         {2, 1000},
         {100, std::exp(200.0)}},
    };
    for (const Case& c : cases) {
        TResultBuffer out(c.in.size());
        ASSERT_TRUE(c.run(Operand(c.in), out.R)) << c.what;
        const auto got = out.Points();
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            // Absent points must match exactly. The tolerance for the others is relative, so an
            // expected 0 allows no error at all.
            if (c.expected[i] == X)
                EXPECT_EQ(got[i], X) << c.what << " point " << i;
            else
                EXPECT_NEAR(got[i], c.expected[i], 1e-12 * std::fabs(c.expected[i])) << c.what << " point " << i;
        }
    }
}

TEST(OneOperand, InverseSineAndCosineAreDefinedAtPlusMinusOne) {
    // The last input lies just outside the domain and must become an absent point, not a NaN. The
    // ends themselves belong to the domain.
    const std::vector<double> in = {1, -1, 0.5, 1.0000001};
    TResultBuffer s(4), c(4);
    DoTrigonometricOp(Operand(in), s.R, t1oASin, 1);
    DoTrigonometricOp(Operand(in), c.R, t1oACos, 1);
    EXPECT_DOUBLE_EQ(s.Re[0], M_PI_2);
    EXPECT_DOUBLE_EQ(s.Re[1], -M_PI_2);
    EXPECT_DOUBLE_EQ(s.Re[2], std::asin(0.5));
    EXPECT_EQ(s.Re[3], X);
    EXPECT_DOUBLE_EQ(c.Re[0], 0);
    EXPECT_DOUBLE_EQ(c.Re[1], M_PI);
    EXPECT_EQ(c.Re[3], X);
    EXPECT_EQ(s.R.Unit, "rad");
}

TEST(OneOperand, HyperbolicOverflowAndPolesGiveAbsentPoints) {
    // sinh(1000) is beyond the range of a double, so the point is absent. coth(1000) must still be
    // 1, although dividing cosh by sinh there would give infinity over infinity. At 0 coth has a
    // pole.
    const std::vector<double> in = {1000, 0};
    TResultBuffer sh(2), coth(2);
    DoTrigonometricOp(Operand(in), sh.R, t1oSinH, 1);
    DoTrigonometricOp(Operand(in), coth.R, t1oCotanH, 1);
    EXPECT_EQ(sh.Re[0], X);
    EXPECT_EQ(sh.Re[1], 0);
    EXPECT_DOUBLE_EQ(coth.Re[0], 1);
    EXPECT_EQ(coth.Re[1], X);
    EXPECT_EQ(coth.R.VoltNaDelenie, 100);
}

TEST(OneOperand, DifferentiateAndIntegrateAcrossAbsentPoints) {
    const std::vector<double> a = {0, X, 2, 3, X};
    TResultBuffer d(5), s(5);
    ASSERT_TRUE(DoDiffItegral(Operand(a, 0.5), d.R, t1oDiff));
    // Slopes are taken between neighbouring present points: (2 - 0) / (2 * 0.5) = 2 and (3 - 2) /
    // 0.5 = 2. Absent points, including the last one, get a neighbouring slope.
    EXPECT_EQ(d.Points(), (std::vector<double>{2, 2, 2, 2, 2}));
    EXPECT_EQ(d.R.Unit, "V/ s");
    ASSERT_TRUE(DoDiffItegral(Operand(a, 0.5), s.R, t1oIntegr));
    // Each present point adds its value times Dt: 0, then 2 * 0.5 = 1, then 1 + 3 * 0.5 = 2.5. The
    // absent point 1 shows the sum of the next present point, and the absent last point keeps the
    // final sum.
    EXPECT_EQ(s.Points(), (std::vector<double>{0, 1, 1, 2.5, 2.5}));
    EXPECT_EQ(s.R.Unit, "V*s");
    // One present point has no slope; no present point has no sum.
    EXPECT_FALSE(DoDiffItegral(Operand({X, 1, X}), d.R, t1oDiff));
    // The result is false and not an exception, because the arguments are valid and only the data
    // is lacking.
    EXPECT_FALSE(DoDiffItegral(Operand({X, X}), s.R, t1oIntegr));
}

TEST(Spectra, PhaseOfBinsOnTheAxes) {
    struct Case {
        double re, im, degrees;
    } cases[] = {
        {1, 0, 0}, {-1, 0, 0}, {-1, 1, 135}, {-1, -1, -135}, {0, 1, 90}, {0, -2, -90}, {1e-70, 1, 90}, {0, 0, 0},
    };
    // A point on the negative real axis gives 0 here, where atan2 would give 180 degrees. Off the
    // axis the quadrant is kept, as in 135 for (-1, 1).
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ComplexPhaseDegrees(c.re, c.im), c.degrees) << c.re << " " << c.im;
}

TEST(Spectra, FftWithAnAbsentPointIsRefusedAndDcSuppression) {
    std::vector<double> a(64, 1.0);
    a[10] = X;
    std::vector<double> work;
    TResultBuffer out(64);
    // Every bin sums over all the points, so one absent point spoils them all. The call returns
    // false and also marks the whole result absent.
    EXPECT_FALSE(DoFftOp(Operand(a), out.R, t1oFftMagn, 0, 0, 0, work));
    for (double v : out.Points()) ASSERT_EQ(v, X);
    a[10] = 1;
    ASSERT_TRUE(DoFftOp(Operand(a), out.R, t1oFftMagn, 0, kSuppressDC, 0, work));
    EXPECT_EQ(out.Re[0], 0);
    ASSERT_TRUE(DoFftOp(Operand(a), out.R, t1oFftMagn, 0, 0, 0, work));
    // Bin 0 is the plain sum of 64 ones, not divided by the number of points.
    EXPECT_DOUBLE_EQ(out.Re[0], 64);
    // The phase: unit and scale, and bins below the suppression level give 0.
    for (int j = 0; j < 64; ++j) a[static_cast<size_t>(j)] = std::sin(2 * M_PI * 4 * j / 64 + 0.3);
    ASSERT_TRUE(DoFftOp(Operand(a), out.R, t1oFftPhase, 0, kSuppressPhase, -50, work));
    EXPECT_EQ(out.R.Unit, "Degrees");
    EXPECT_EQ(out.R.VoltNaDelenie, 45);
    // The signal has 4 periods in 64 points, so it falls in bin 4. Phase is measured against a
    // cosine, and a sine lags it by 90 degrees: 17.19 - 90 = -72.81.
    EXPECT_NEAR(out.Re[4], 0.3 * 180 / M_PI - 90, 1e-9);
    // Bin 7 holds only rounding noise, whose phase would be arbitrary without the suppression.
    EXPECT_EQ(out.Re[7], 0);
}

TEST(Interpolation, SinXOfAHalfRateSignalAndTheRefusals) {
    const int n = 500;
    std::vector<double> a(n);
    // One period is 50 points. Going from 500 to 2000 points makes it 200, and the step shrinks
    // from 4 ns to 1 ns.
    for (int j = 0; j < n; ++j) a[static_cast<size_t>(j)] = std::sin(2 * M_PI * j / 50.0);
    TMathOperand A = Operand(a, 4e-9);
    TResultBuffer out(2000);
    ASSERT_TRUE(InterpolateSinX(A, out.R, 2000));
    EXPECT_EQ(out.R.KolPoints, 2000);
    EXPECT_DOUBLE_EQ(out.R.Dt, 1e-9);
    // The tolerance is wide because the finite run of points limits the accuracy of sin(x)/x
    // interpolation.
    EXPECT_NEAR(out.Re[1001], std::sin(2 * M_PI * 1001 / 200.0), 2e-2);  // in the middle, away from the edges
    ASSERT_TRUE(InterpolateLinear(A, out.R, 2000));
    // 1002 / 4 = 250.5, halfway between points 250 and 251, so a straight line gives their mean.
    EXPECT_NEAR(out.Re[1002], (a[250] + a[251]) / 2, 1e-12);
    // An absent point, too few points or no room: nothing formed.
    a[3] = X;
    EXPECT_FALSE(InterpolateLinear(Operand(a, 4e-9), out.R, 2000));
    // A straight line needs two points, and one is given.
    EXPECT_FALSE(InterpolateLinear(Operand({1.0}, 1), out.R, 10));
    EXPECT_FALSE(InterpolateSinX(Operand({}, 1), out.R, 10));
    // The buffer has room for 2000 points, one fewer than requested.
    EXPECT_FALSE(InterpolateSinX(Operand({1.0, 2.0}, 1), out.R, 2001));
}

TEST(Refusals, BadInputRaisesAClearErrorAndWritesNothing) {
    const std::vector<double> a = {1, 2, 3};
    TResultBuffer small(2), out(3);
    // Three points do not fit in a buffer of two. The length has to be checked before the first
    // write, since the next check expects both fill values to be intact.
    EXPECT_THROW(DoOneArgSimpleOp(Operand(a), small.R, t1oAbs, 0, 1), std::length_error);
    EXPECT_EQ(small.Re, (std::vector<double>{12345, 12345}));
    // Rounding to a step of 0 would divide by zero, and a logarithm to base 1 would divide by ln 1
    // = 0.
    EXPECT_THROW(DoRoundingOp(Operand(a), out.R, t1oRound, 0), std::invalid_argument);
    EXPECT_THROW(DoExpLog(Operand(a), out.R, t1oLogA, 1), std::invalid_argument);
    // EXPECT_THROW would not give access to the message, so the exception is caught by hand. FAIL
    // covers the case where nothing is thrown.
    try {
        DoOneArgSimpleOp(Operand(a), out.R, t1oCeil, 0, 1);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Bad op in \"DoOneArgSimpleOp\""), std::string::npos);
    }
    EXPECT_THROW(CalcTwoOperandArithmetic(Operand(a), Operand(a), out.R, t2oCorrelat), std::invalid_argument);
    std::vector<double> work;
    // The inverse transform has its own function, InverseFFTPoints, and DoFftOp rejects the code
    // for it.
    EXPECT_THROW(DoFftOp(Operand(a), out.R, t1oIFFT, 0, 0, 0, work), std::invalid_argument);
    // All the refused calls since the first wrote to this one buffer, so a single comparison shows
    // that none of them touched its real part.
    EXPECT_EQ(out.Re, (std::vector<double>{12345, 12345, 12345}));
}

}  // namespace
}  // namespace zs
