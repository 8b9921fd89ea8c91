// The kernels against numpy on the same points (make_math_fixtures.py): two-operand arithmetic, the
// one-operand operations, the FFT magnitude with each window, smoothing and the inverse FFT.
#include <gtest/gtest.h>

#include <functional>

#include "MathFixture.h"
#include "analysis/math/Spectrum.h"

namespace zs {
namespace {

using test::Fixture;
using test::Operand;
using test::TResultBuffer;

// Compares each kernel's points with a stored fixture of the same name. In the first test a table
// pairs the fixture name with a lambda that fills a result buffer, and one loop runs and compares
// them all. The second test checks the inverse transform against its own fixture, then sends a
// signal through the forward and inverse transforms and expects the same points and time step
// back.
constexpr double kOracleDt = 2e-9;  // the fixture's time per point

TEST(MathOracle, OperationsAgreeWithNumpy) {
    const auto& a = Fixture("a");
    const auto& b = Fixture("b");
    const TMathOperand A = Operand(a, kOracleDt), B = Operand(b, kOracleDt);
    // Passed by reference to each DoFftOp row, so it must outlive the loop that calls the lambdas.
    std::vector<double> work;
    struct Case {
        const char* expected;
        std::function<bool(TMathResult&)> run;
    };
    // The lambdas capture by reference and run only in the loop below. The digit in each fftmagn
    // name is the window number given to DoFftOp.
    const Case cases[] = {
        {"add", [&](TMathResult& R) { return CalcTwoOperandArithmetic(A, B, R, t2oAdd); }},
        {"mult", [&](TMathResult& R) { return CalcTwoOperandArithmetic(A, B, R, t2oMult); }},
        {"invert", [&](TMathResult& R) { return DoOneArgSimpleOp(A, R, t1oInvert, 0, 1); }},
        {"diff", [&](TMathResult& R) { return DoDiffItegral(A, R, t1oDiff); }},
        {"integr", [&](TMathResult& R) { return DoDiffItegral(A, R, t1oIntegr); }},
        {"smooth7", [&](TMathResult& R) { return SmoothSignal(A, R, 7); }},
        {"fftmagn0", [&](TMathResult& R) { return DoFftOp(A, R, t1oFftMagn, 0, 0, 0, work); }},
        {"fftmagn1", [&](TMathResult& R) { return DoFftOp(A, R, t1oFftMagn, 1, 0, 0, work); }},
        {"fftmagn2", [&](TMathResult& R) { return DoFftOp(A, R, t1oFftMagn, 2, 0, 0, work); }},
        {"fftmagn3", [&](TMathResult& R) { return DoFftOp(A, R, t1oFftMagn, 3, 0, 0, work); }},
        {"fftmagn4", [&](TMathResult& R) { return DoFftOp(A, R, t1oFftMagn, 4, 0, 0, work); }},
        {"fftmagn5", [&](TMathResult& R) { return DoFftOp(A, R, t1oFftMagn, 5, 0, 0, work); }},
    };
    for (const Case& c : cases) {
        // A new buffer for each row keeps one operation's points from passing as the next one's.
        TResultBuffer out(a.size());
        ASSERT_TRUE(c.run(out.R)) << c.expected;
        test::ExpectClose(out.Points(), Fixture(c.expected), 1e-12, c.expected);
    }
}

TEST(MathOracle, InverseFftOfASpectrumAndTheRoundTrip) {
    const auto& sre = Fixture("spec_re");
    const auto& sim = Fixture("spec_im");
    TMathOperand S = Operand(sre, 5e6);  // frequency step 5 MHz: 100 points of 2 ns
    S.Im = sim;
    TResultBuffer out(sre.size());
    ASSERT_TRUE(InverseFFTPoints(S, out.R));
    test::ExpectClose(out.Points(), Fixture("ifft"), 1e-12, "ifft");
    // The time step is one over the whole frequency span: 1 / (100 * 5e6) = 2e-9.
    EXPECT_DOUBLE_EQ(out.R.Dt, 2e-9);
    EXPECT_FALSE(out.R.Complex);

    // a -> spectrum -> a.
    const auto& a = Fixture("a");
    std::vector<double> work;
    TResultBuffer spec(a.size());
    // Window 0 has to leave the points unweighted, as any weighting would still be present in the
    // points that come back.
    ASSERT_TRUE(DoFftOp(Operand(a, kOracleDt), spec.R, t1oFftCompl, 0, 0, 0, work));
    // The bin spacing is one over the signal's duration, and the inverse needs it to recover the
    // time step.
    TMathOperand F = Operand(spec.Re, 1 / (a.size() * kOracleDt));
    F.Re = std::span<const double>(spec.Re).first(a.size());
    // Operand was given only the real part, so the imaginary part is attached here with the same
    // length.
    F.Im = std::span<const double>(spec.Im).first(a.size());
    TResultBuffer back(a.size());
    ASSERT_TRUE(InverseFFTPoints(F, back.R));
    test::ExpectClose(back.Points(), a, 1e-13, "round trip");
    // The tolerance is about two steps of a double near 2e-9, so only rounding is allowed.
    EXPECT_NEAR(back.R.Dt, kOracleDt, 1e-24);
}

}  // namespace
}  // namespace zs
