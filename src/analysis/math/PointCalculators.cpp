/*
 * Computes the points of math functions from plain arrays into a caller-supplied result and
 * derives the vertical scale, middle and unit to show them with. A typical calculator checks its
 * operation code, lets Start test the room in R and copy operand 1's scale facts, writes the
 * points, and then overrides just the facts the operation changes. That order matters, because a
 * fact set before Start would be overwritten. The spectrum path has an extra stage: DoFftOp
 * transforms into R, measures the largest bin, and SpectrumPostProcess then reshapes the same
 * arrays in place. No state is kept between calls.
 */
#include "analysis/math/PointCalculators.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/math/Fft.h"
#include "analysis/math/Smoothing.h"
#include "analysis/math/Spectrum.h"
#include "framework/ValueText.h"
#include "signal/SignalTypes.h"

namespace zs {
namespace {

// Serves two rules: a divisor this small is replaced by GuardDivisor, while the 1/x operation
// makes such a point absent instead.
constexpr double kTiny = 1e-50;

// The test is exact equality, so it has to run before any arithmetic: a marker that has been
// scaled or added to may no longer be recognised.
bool Absent(double v) { return v == NoPointValue; }

// A divisor of magnitude at most 1e-50 becomes 1e-50 with its sign (+ for 0).
double GuardDivisor(double d) {
    // Keeping the sign keeps the quotient on the correct side: 2 / -1e-60 is taken as 2 / -1e-50 =
    // -2e50. Both zeros fail d < 0 and become +1e-50.
    if (std::fabs(d) <= kTiny) return d < 0 ? -kTiny : kTiny;
    return d;
}

// A result point that is not a finite number (overflow, a domain fault) is absent, never NaN or inf.
double Finite(double v) { return std::isfinite(v) ? v : NoPointValue; }

// The scale snapped to the 1-2-5 table; a scale that is zero, tiny or not finite cannot be snapped and
// becomes one division per unit.
double SnapScale(double v) {
    v = std::fabs(v);
    if (!std::isfinite(v) || v < 1e-30) return 1;
    return Snap125(v);
}

// R takes operand 1's labels and scales, and room for n points is checked.
void Start(TMathResult& R, const TMathOperand& A, int32_t n, bool complex) {
    // The room is checked before the first field is written, so a throw leaves R as it was. Spans
    // longer than n are accepted, and the points past KolPoints are left untouched.
    if (n < 0 || R.Re.size() < static_cast<size_t>(n) || (complex && R.Im.size() < static_cast<size_t>(n)))
        throw std::length_error("Math: the result holds fewer than " + std::to_string(n) + " points");
    R.KolPoints = n;
    R.Complex = complex;
    R.VoltNaDelenie = A.VoltNaDelenie;
    R.Middle = A.Middle;
    R.Unit = A.Unit;
    R.UnitX = A.UnitX;
    R.Dt = A.Dt;
    R.FirstTime = A.FirstTime;
}

// Each present point of A mapped by f; an absent point stays absent, a result that is not finite is absent.
template <class F>
void MapPresentPoints(const TMathOperand& A, TMathResult& R, int32_t n, F f) {
    // Point i is read before it is written and no other point is used, so R may share A's array. f
    // may also return NoPointValue itself to reject a point.
    for (int32_t i = 0; i < n; ++i) {
        const double x = A.Re[i];
        R.Re[i] = Absent(x) ? NoPointValue : Finite(f(x));
    }
}

[[noreturn]] void BadOp(const char* worker, TOperations op) {
    throw std::invalid_argument(std::string("Bad op in \"") + worker + "\": " + std::to_string(int(op)));
}

// An empty span counts as all present, so callers that need points must check the count
// separately.
bool AllPresent(std::span<const double> x) {
    return std::none_of(x.begin(), x.end(), [](double v) { return v == NoPointValue; });
}

// Works from KolPoints and Complex, so Start must have run on R first.
void FillAbsent(TMathResult& R) {
    std::fill_n(R.Re.begin(), R.KolPoints, NoPointValue);
    if (R.Complex) std::fill_n(R.Im.begin(), R.KolPoints, NoPointValue);
}

// The default branch is the root of the sum of squares (3 and 4 give 5). It relies on the caller
// having run CheckTwoOperandOp, as any other code would land there too.
double Combine(TOperations op, double a, double b) {
    switch (op) {
        case t2oAdd: return a + b;
        case t2oSubtr: return a - b;
        case t2oMult: return a * b;
        case t2oDiv: return a / GuardDivisor(b);
        case t2oCommon: return (a + b) / 2;
        default: return std::sqrt(a * a + b * b);
    }
}

// The codes are unsigned and start at 0, so one upper bound is enough. Correlation and
// convolution, 6 and 7, are refused here although they also take two operands.
void CheckTwoOperandOp(TOperations op) {
    if (op > t2oRtOfSum2) BadOp("CalcTwoOperandArithmetic", op);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
bool CalcConstantArithmetic(const TMathOperand& A, double c, TMathResult& R, TOperations op) {
    CheckTwoOperandOp(op);
    const bool complex = A.IsComplex();
    const int32_t n = A.Count();
    Start(R, A, n, complex);
    if (op == t2oDiv) c = GuardDivisor(c);
    for (int32_t i = 0; i < n; ++i) R.Re[i] = Absent(A.Re[i]) ? NoPointValue : Combine(op, A.Re[i], c);
    if (complex) {
        for (int32_t i = 0; i < n; ++i) {
            const double im = A.Im[i];
            switch (op) {
                case t2oAdd:
                case t2oSubtr:
                case t2oMult:
                case t2oDiv: R.Im[i] = Combine(op, im, c); break;
                // Common and the root of the sum of squares leave the imaginary part as it is.
                default: R.Im[i] = im; break;
            }
        }
    }
    // The floor of 1e-15 applies to the scale alone, not to the points. Multiplying by 0 with 0.5
    // per division gives 5e-16, which can still be snapped, and dividing by 0 gives 5e14 rather
    // than a scale derived from 1e-50.
    const double ac = std::max(std::fabs(c), 1e-15);
    double v = A.VoltNaDelenie;
    if (op == t2oMult) v *= ac;
    if (op == t2oDiv) v /= ac;
    // Common and the root of the sum of squares keep the middle that Start copied from the
    // operand.
    switch (op) {
        case t2oAdd: R.Middle = A.Middle + c; break;
        case t2oSubtr: R.Middle = A.Middle - c; break;
        case t2oMult: R.Middle = A.Middle * c; break;
        case t2oDiv: R.Middle = 0; break;
        default: break;
    }
    R.VoltNaDelenie = SnapScale(v);
    return true;
}

bool CalcTwoOperandArithmetic(const TMathOperand& A, const TMathOperand& B, TMathResult& R, TOperations op) {
    CheckTwoOperandOp(op);
    const bool ca = A.IsComplex(), cb = B.IsComplex();
    const bool complex = ca || cb;
    const int32_t na = A.Count(), nb = B.Count();
    const int32_t n = std::min(na, nb);
    // The longer operand is decimated; with an empty operand there is nothing to combine (and no ratio).
    const int32_t stepA = n > 0 && na > nb ? na / nb : 1;
    // At most one step differs from 1. With 1000 and 300 points the step is 3, the indices run 0,
    // 3, .. 897 and the tail is unused; n * step never exceeds the longer count, so the index
    // stays in range.
    const int32_t stepB = n > 0 && nb > na ? nb / na : 1;
    Start(R, A, n, complex);
    // Start took A's time per point, so only A's own step stretches it. When B is the longer one,
    // R already runs at A's pace.
    R.Dt = A.Dt * stepA;
    for (int32_t i = 0; i < n; ++i) {
        const size_t ia = static_cast<size_t>(i) * static_cast<size_t>(stepA);
        const size_t ib = static_cast<size_t>(i) * static_cast<size_t>(stepB);
        // Both indices are at least i and all parts are read before R is written at i, so an
        // operand sharing R's arrays has not yet been overwritten at the points still needed.
        const double ar = A.Re[ia], br = B.Re[ib];
        if (!complex) {
            R.Re[i] = Absent(ar) || Absent(br) ? NoPointValue : Combine(op, ar, br);
            continue;
        }
        // A real operand joins complex arithmetic with imaginary part 0.
        const double ai = ca ? A.Im[ia] : 0, bi = cb ? B.Im[ib] : 0;
        double re = 0, im = 0;
        switch (op) {
            case t2oAdd:
                re = ar + br;
                im = ai + bi;
                break;
            case t2oCommon:
                re = (ar + br) / 2;
                im = (ai + bi) / 2;
                break;
            case t2oSubtr:
                re = ar - br;
                im = ai - bi;
                break;
            case t2oMult:
                re = ar * br - ai * bi;
                im = ar * bi + ai * br;
                break;
            case t2oDiv:
                // Dividing by a real operand directly avoids squaring it. A divisor of 1e-30 would
                // square to 1e-60 and be raised to 1e-50 by the guard, giving a quotient ten
                // orders of magnitude too small.
                if (ca && !cb) {
                    const double d = GuardDivisor(br);
                    re = ar / d;
                    im = ai / d;
                } else {
                    // Multiplies by the conjugate of B and divides by its squared magnitude: (1 +
                    // 2i) / (3 + 4i) has d = 25, so re = 11 / 25 = 0.44 and im = (6 - 4) / 25 =
                    // 0.08.
                    const double d = GuardDivisor(br * br + bi * bi);
                    re = (ar * br + ai * bi) / d;
                    im = (br * ai - bi * ar) / d;
                }
                break;
            default:
                re = std::sqrt(ar * ar + br * br);
                im = ai;
                break;
        }
        R.Re[i] = re;
        R.Im[i] = im;
    }

    const double VA = A.VoltNaDelenie, VB = B.VoltNaDelenie, MA = A.Middle, MB = B.Middle;
    double v;
    switch (op) {
        // A large middle can dominate the product's size: with VA = 0.5, VB = 2, MA = 3 and MB = 0
        // the candidates are 1, 0 and 6, so 6 goes to the snapping.
        case t2oMult: v = std::max({VA * VB, VA * MB, VB * MA}); break;
        // The quotient grows without bound where the divisor crosses zero, so the scale is
        // estimated one division away from there. amax is A's largest magnitude within four
        // divisions of its middle, and k is the division line where B is nearest zero. With VA =
        // 0.5, MA = 1, VB = 1, MB = 2: amax = 3, k = -2, h = -1, the divisor is 1 and v = 3.
        case t2oDiv: {
            const double amax = std::max(std::fabs(MA + 4 * VA), std::fabs(MA - 4 * VA));
            int k = 4;
            double best = std::fabs(4 * VB + MB);
            for (int line = 3; line >= -4; --line) {
                const double d = std::fabs(line * VB + MB);
                if (d < best) best = d, k = line;
            }
            const int h = k == 4 ? k - 1 : k + 1;
            // A divisor with zero scale and middle would divide by zero: guarded like any divisor.
            v = amax / std::fabs(GuardDivisor(MB + h * VB));
            break;
        }
        default: v = std::max(VA, VB); break;
    }
    R.VoltNaDelenie = SnapScale(v);

    const std::string& ua = A.Unit;
    const std::string& ub = B.Unit;
    switch (op) {
        // A product with one unitless operand takes the other's unit. Equal units cancel in a
        // quotient, and for the remaining operations differing units give "?" because the result
        // has no single unit.
        case t2oMult: R.Unit = !ua.empty() && !ub.empty() ? ua + "*" + ub : ua.empty() ? ub : ua; break;
        case t2oDiv: R.Unit = ua == ub ? std::string() : ua + "/ " + ub; break;
        default: R.Unit = ua == ub ? ua : "?"; break;
    }
    if (A.UnitX != B.UnitX) R.UnitX = "?";

    // Reads R.Unit, so the unit must be settled first. For these two units a sum or difference
    // keeps operand 1's middle: 50 and 50 stay at 50 instead of moving to 100 or 0.
    const bool impedance = R.Unit == "\xCE\xA9" || R.Unit == "Rho";
    switch (op) {
        case t2oAdd: R.Middle = impedance ? MA : MA + MB; break;
        case t2oSubtr: R.Middle = impedance ? MA : MA - MB; break;
        case t2oMult: R.Middle = MA * MB; break;
        case t2oDiv: R.Middle = 0; break;
        case t2oCommon: R.Middle = (MA + MB) / 2; break;
        default: R.Middle = std::sqrt(MA * MA + MB * MB); break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
bool CalcBitOperation(const std::array<const TMathOperand*, 4>& operands, const std::array<double, 4>& thresholds,
                      unsigned invertMask, TMathResult& R, TOperations op) {
    if (op < t4oAND || op > t4oNXOR) BadOp("CalcBitOperation", op);
    if (!operands[0]) throw std::invalid_argument("CalcBitOperation: operand 1 is missing");
    const TMathOperand& A = *operands[0];
    const int32_t n = A.Count();
    Start(R, A, n, false);
    // The accumulator starts at the neutral value, true for AND and false for OR and XOR, so a
    // skipped operand has no influence on the outcome.
    const bool andLike = op == t4oAND || op == t4oNAND;
    const bool orLike = op == t4oOR || op == t4oNOR;
    const bool negated = op == t4oNAND || op == t4oNOR || op == t4oNXOR;
    for (int32_t i = 0; i < n; ++i) {
        bool acc = andLike;
        bool absent = false;
        for (size_t k = 0; k < 4 && !absent; ++k) {
            const TMathOperand* o = operands[k];
            if (!o) continue;
            // The length test comes first and guards the read of Re[i], since operands may be
            // shorter than operand 1.
            if (i >= o->Count() || Absent(o->Re[i])) {
                absent = true;
                break;
            }
            // A point must lie strictly above its own operand's threshold to be 1; the != then
            // flips it when its mask bit is set. A mask of 2 inverts operand 2 alone.
            const bool bit = (o->Re[i] > thresholds[k]) != (((invertMask >> k) & 1u) != 0);
            // XOR over several operands is parity: three ones give 1, and NXOR then turns that
            // into 0.
            acc = andLike ? acc && bit : orLike ? acc || bit : acc != bit;
        }
        R.Re[i] = absent ? NoPointValue : (acc != negated ? 1.0 : 0.0);
    }
    // At 0.5 per division the levels 0 and 1 lie two divisions apart.
    R.VoltNaDelenie = 0.5;
    R.Unit.clear();
    R.Middle = 0;
    return true;
}

bool DoNotOp(const TMathOperand& A, TMathResult& R, double threshold) {
    const int32_t n = A.Count();
    Start(R, A, n, false);
    // A point equal to the threshold gives 0 here, and also reads as 0 in CalcBitOperation, where
    // the comparison is strict.
    for (int32_t i = 0; i < n; ++i) R.Re[i] = Absent(A.Re[i]) ? NoPointValue : A.Re[i] >= threshold ? 0.0 : 1.0;
    R.Unit.clear();
    R.VoltNaDelenie = 0.5;
    return true;
}

// ---------------------------------------------------------------------------------------------------
namespace {

// x to the integer power n by repeated squaring.
double IntPower(double x, int64_t n) {
    // Each bit of the exponent decides whether the current square joins the product. For 2 to the
    // 5th (binary 101) r becomes 2, b goes to 4 and 16, and r ends at 32. Exponent 0 gives 1 for
    // any x, and a negative one takes the reciprocal at the end: 2 to the -2 is 0.25.
    uint64_t e = static_cast<uint64_t>(n < 0 ? -n : n);
    double r = 1, b = x;
    while (e) {
        if (e & 1u) r *= b;
        b *= b;
        e >>= 1;
    }
    return n < 0 ? 1 / r : r;
}

void CopyImaginary(const TMathOperand& A, TMathResult& R, double sign) {
    // Start set Complex from A, so when it is true A.Im has a value for each point copied.
    if (!R.Complex) return;
    for (int32_t i = 0; i < R.KolPoints; ++i) R.Im[i] = sign * A.Im[i];
}

}  // namespace

bool DoOneArgSimpleOp(const TMathOperand& A, TMathResult& R, TOperations op, double offset, double factor) {
    if (op < t1oAbs || op > t1oSqRt) BadOp("DoOneArgSimpleOp", op);
    const int32_t n = A.Count();
    Start(R, A, n, A.IsComplex());
    const double p = factor;
    const double rounded = std::nearbyint(p);
    // Decides whether the exponent is a whole number, because only then can a negative x be
    // raised: (-2)^3 is -8, but (-2)^2.5 is absent. 2.5 rounds to 2 and 2.5 / 2 is not 1; anything
    // within 1e-15 of 0 counts as 0. The 9e18 bound keeps the cast to int64_t in range and also
    // rejects NaN and infinity.
    const bool intExp = std::fabs(rounded) < 9e18 && (rounded == 0 ? std::fabs(p) < 1e-15 : p / rounded == 1);
    const int64_t ne = intExp ? static_cast<int64_t>(rounded) : 0;
    MapPresentPoints(A, R, n, [&](double x) {
        switch (op) {
            case t1oAbs: return std::fabs(x);
            case t1oInvert: return -x;
            case t1oRescale: return factor * x + offset;
            case t1oArg_1: return std::fabs(x) < kTiny ? NoPointValue : 1 / x;
            case t1oCube: return x * x * x;
            case t1oSquare: return x * x;
            case t1oSqRt: return x <= 0 ? NoPointValue : std::sqrt(x);
            default:  // t1oPower
                // Zero to a negative power would divide by zero, so it is absent, while zero to
                // the power 0 gives 1.
                if (intExp) return ne < 0 && x == 0 ? NoPointValue : IntPower(x, ne);
                return x < 0 ? NoPointValue : std::pow(x, p);
        }
    });
    CopyImaginary(A, R, op == t1oInvert ? -1 : 1);
    const double V = A.VoltNaDelenie, M = A.Middle;
    const std::string& u = A.Unit;
    // The new scales follow from a point a few divisions from zero. For 1/x at V = 0.5, four
    // divisions are 2 and 1/2 = 0.5 is one new division; squared, the same point is 4, eight
    // divisions of 2 * V * V = 0.5. These values are not snapped to the 1-2-5 table.
    switch (op) {
        case t1oArg_1:
            R.VoltNaDelenie = 1 / (4 * V);
            R.Unit = "1/" + u;
            R.Middle = 0;
            break;
        case t1oCube:
            R.VoltNaDelenie = 4 * V * V * V;
            R.Unit = u + "\xC2\xB3";
            R.Middle = M * M * M;
            break;
        case t1oSquare:
            R.VoltNaDelenie = 2 * V * V;
            R.Unit = u + "\xC2\xB2";
            R.Middle = M * M;
            break;
        case t1oSqRt:
            R.Unit = u + "^0.5";
            R.Middle = 0;
            break;
        case t1oPower: R.Unit = intExp ? u + "^" + std::to_string(ne) : std::string(); break;
        case t1oInvert: R.Middle = -M; break;
        case t1oRescale: R.Middle = offset + factor * M; break;
        default: break;
    }
    return true;
}

bool DoRoundingOp(const TMathOperand& A, TMathResult& R, TOperations op, double quantum) {
    if (op < t1oCeil || op > t1oRound) BadOp("DoRoundingOp", op);
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(quantum > 0) || !std::isfinite(quantum))
        throw std::invalid_argument("DoRoundingOp: the rounding quantum must be positive");
    const int32_t n = A.Count();
    Start(R, A, n, false);
    MapPresentPoints(A, R, n, [&](double x) {
        const double y = x / quantum;
        const double t = std::trunc(y);
        double k;
        switch (op) {
            // trunc goes towards zero, so ceil steps up only for positive y and floor steps down
            // only for negative y. With quantum 0.5, 1.2 is y = 2.4: ceil gives 1.5, fix and floor
            // 1.0. For -1.2 ceil and fix give -1.0 and floor -1.5.
            case t1oCeil: k = y > 0 && y - t > 0 ? t + 1 : t; break;
            case t1oFix: k = t; break;
            case t1oFloor: k = y < 0 && t - y > 0 ? t - 1 : t; break;
            // In the default rounding mode a tie goes to the even multiple: 1.25 with quantum 0.5
            // is y = 2.5, which becomes 2 and gives 1.0.
            default: k = std::nearbyint(y); break;
        }
        return quantum * k;
    });
    return true;
}

bool DoDiffItegral(const TMathOperand& A, TMathResult& R, TOperations op) {
    if (op != t1oDiff && op != t1oIntegr) BadOp("DoDiffItegral", op);
    const int32_t n = A.Count();
    const double dt = A.Dt * A.SecToAux;
    int32_t present = 0;
    for (int32_t i = 0; i < n; ++i) present += Absent(A.Re[i]) ? 0 : 1;
    // Refusal comes before Start, so R is unchanged when the result is false. The first test also
    // catches a NaN time step.
    if (!(std::fabs(dt) > 0) || !std::isfinite(dt) || present < (op == t1oDiff ? 2 : 1)) return false;
    Start(R, A, n, false);
    int32_t written = -1;  // the last point of R written
    if (op == t1oDiff) {
        int32_t j = -1;
        double aj = 0, slope = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double ai = A.Re[i];  // read before R (possibly A itself) is written up to i
            if (Absent(ai)) continue;
            // The slope between two present points fills everything after the previous write up to
            // i, gaps included. For 1, absent, 5 with dt = 1 the slope is (5 - 1) / 2 = 2 and
            // points 0 to 2 all get it. The earlier value is kept in aj because R may already have
            // overwritten it in a shared array.
            if (j >= 0) {
                slope = Finite((ai - aj) / ((i - j) * dt));
                for (int32_t k = written + 1; k <= i; ++k) R.Re[k] = slope;
                written = i;
            }
            j = i;
            aj = ai;
        }
        // Absent points at the end repeat the last slope.
        for (int32_t k = written + 1; k < n; ++k) R.Re[k] = slope;
        R.Unit = A.Unit + "/ " + A.UnitX;
        R.VoltNaDelenie = A.VoltNaDelenie * 5 / (50 * dt);
    } else {
        double s = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double ai = A.Re[i];
            if (Absent(ai)) continue;
            // A rectangle sum in which absent points add nothing. For 1, absent, 3 with dt = 0.5
            // the sums are 0.5 and 2.0, and the gap takes 2.0, the sum that includes the next
            // present point.
            s += ai * dt;
            for (int32_t k = written + 1; k <= i; ++k) R.Re[k] = Finite(s);
            written = i;
        }
        for (int32_t k = written + 1; k < n; ++k) R.Re[k] = Finite(s);
        R.Unit = A.Unit + "*" + A.UnitX;
        R.VoltNaDelenie = A.VoltNaDelenie * 2 * (50 * dt);
    }
    R.Middle = 0;
    return true;
}

bool DoExpLog(const TMathOperand& A, TMathResult& R, TOperations op, double base) {
    if (op < t1oExp || op > t1oLogA) BadOp("DoExpLog", op);
    // k is the natural logarithm of the base, so one formula serves the three bases: a power is
    // exp(k * x) and a logarithm is ln(x) / k, such as ln 8 / ln 2 = 3. Base 1 is refused because
    // k would be 0.
    double k = 1;
    if (op == t1oExp10 || op == t1oLg) k = M_LN10;
    if (op == t1oExpA || op == t1oLogA) {
        if (!(base > 0) || base == 1 || !std::isfinite(base))
            throw std::invalid_argument("DoExpLog: the base must be positive and not 1");
        k = std::log(base);
    }
    const bool exp = op == t1oExp || op == t1oExp10 || op == t1oExpA;
    const int32_t n = A.Count();
    Start(R, A, n, false);
    MapPresentPoints(A, R, n, [&](double x) {
        // The clamp makes large exponents saturate instead of overflowing to absent: 10 to the
        // 100th needs k * x of about 230, is held at 200 and gives about 7.2e86.
        if (exp) return std::exp(std::clamp(k * x, -200.0, 200.0));
        return x <= 1e-7 ? NoPointValue : std::log(x) / k;
    });
    R.Unit.clear();
    R.VoltNaDelenie = 1;
    R.Middle = exp ? 4 : 0;
    return true;
}

bool DoTrigonometricOp(const TMathOperand& A, TMathResult& R, TOperations op, double factor) {
    if (op < t1oSin || op > t1oCotanH) BadOp("DoTrigonometricOp", op);
    const int32_t n = A.Count();
    Start(R, A, n, false);
    MapPresentPoints(A, R, n, [&](double x) {
        // The factor scales the argument of the inverse functions as well. A factor of pi / 180
        // lets sine and its kin take degrees.
        const double f = factor * x;
        switch (op) {
            case t1oSin: return std::sin(f);
            case t1oCos: return std::cos(f);
            case t1oTan: return std::fabs(std::cos(f)) < 1e-30 ? NoPointValue : std::sin(f) / std::cos(f);
            // sin(0) is exactly 0, so the cotangent of 0 is absent rather than infinite.
            case t1oCotan: return std::fabs(std::sin(f)) < 1e-30 ? NoPointValue : std::cos(f) / std::sin(f);
            // Defined on the closed interval: arcsin(+-1) = +-pi/2.
            case t1oASin: return std::fabs(f) <= 1 ? std::asin(f) : NoPointValue;
            case t1oACos: return std::fabs(f) <= 1 ? M_PI_2 - std::asin(f) : NoPointValue;
            case t1oATan: return std::atan(f);
            // Subtracting from pi/2 keeps the arccotangent continuous between 0 and pi, and f = 0
            // gives pi/2 with no division.
            case t1oACotan: return M_PI_2 - std::atan(f);
            case t1oSinH: return std::sinh(f);
            case t1oCosH: return std::cosh(f);
            case t1oTanH: return std::tanh(f);
            default: return std::fabs(2 * std::sinh(f)) < 1e-30 ? NoPointValue : 1 / std::tanh(f);
        }
    });
    const bool inverse = op == t1oASin || op == t1oACos || op == t1oATan || op == t1oACotan;
    R.Unit = inverse ? "rad" : "";
    R.VoltNaDelenie = op == t1oCotan || op == t1oCotanH ? 100 : 0.5;
    R.Middle = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------------
double ComplexPhaseDegrees(double re, double im) {
    if (im == 0) return 0;
    // A purely imaginary point lies on the imaginary axis; only a point at the origin has no phase.
    if (std::fabs(re) < 1e-60) return std::fabs(im) < 1e-60 ? 0 : im > 0 ? 90 : -90;
    double a = std::atan(im / re);
    // atan covers only the right half plane, so points on the left are moved by half a turn
    // towards the sign of im: (-1, 1) gives -45 + 180 = 135 and (-1, -1) gives 45 - 180 = -135.
    if (re < 0) a += im > 0 ? M_PI : -M_PI;
    return a * (180 / M_PI);
}

double MaxModulOfSpectrum(std::span<const double> re, std::span<const double> im) {
    double m = 0;
    // Starting at bin 1 keeps a large constant offset from raising the phase threshold. im must be
    // at least as long as re.
    for (size_t k = 1; k < re.size(); ++k) m = std::max(m, std::hypot(re[k], im[k]));
    return m;
}

void SpectrumPostProcess(std::span<double> re, std::span<double> im, TOperations op, unsigned suppress, double level,
                         double maxModul) {
    const bool dc = (suppress & kSuppressDC) != 0, phase = (suppress & kSuppressPhase) != 0;
    // Converts the level from decibels to a magnitude: -40 with a largest bin of 2 gives 0.01 * 2
    // = 0.02.
    const double d = phase ? std::pow(10.0, level / 20) * maxModul : 0;
    const size_t n = re.size();
    switch (op) {
        case t1oFftCompl:
            if (dc && n > 0) re[0] = 0;
            if (phase)
                for (size_t k = 0; k < n; ++k)
                    if (std::hypot(re[k], im[k]) < d) re[k] = im[k] = 0;
            break;
        case t1oFftMagn:
            for (size_t k = 0; k < n; ++k) re[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
            // Cleared after the loop, since the magnitude of bin 0 is written there.
            if (dc && n > 0) re[0] = 0;
            break;
        case t1oFftPhase:
            // The angle of a bin below the threshold carries mostly noise, so it is shown as 0.
            // Both parts are read before re[k] is replaced.
            for (size_t k = 0; k < n; ++k)
                re[k] = phase && std::hypot(re[k], im[k]) < d ? 0 : ComplexPhaseDegrees(re[k], im[k]);
            break;
        // re already holds the real part, so there is nothing to move.
        case t1oFftReal: break;
        case t1oFftIm: std::copy_n(im.begin(), n, re.begin()); break;
        default: BadOp("DoFftOp", op);
    }
}

bool DoFftOp(const TMathOperand& A, TMathResult& R, TOperations op, int window, unsigned suppress, double level,
             std::vector<double>& work) {
    // The inverse transform's code lies inside the range and has to be excluded by name.
    if (op < t1oFftCompl || op > t1oFftIm || op == t1oIFFT) BadOp("DoFftOp", op);
    const int32_t n = A.Count();
    // Started as complex for each form, because the transform needs R.Im as room even when only
    // one component is kept.
    Start(R, A, n, true);
    if (!AllPresent(A.Re)) {
        FillAbsent(R);
        return false;
    }
    const auto re = R.Re.first(static_cast<size_t>(n)), im = R.Im.first(static_cast<size_t>(n));
    CalcSpectrumPoints(A.Re, window, re, im, work);
    // Has to be measured before SpectrumPostProcess, which overwrites the bins in place.
    const double maxModul = (suppress & kSuppressPhase) ? MaxModulOfSpectrum(re, im) : 0;
    SpectrumPostProcess(re, im, op, suppress, level, maxModul);
    R.Complex = op == t1oFftCompl;
    R.Middle = 0;
    // At 45 degrees per division the span from -180 to 180 fills eight divisions.
    if (op == t1oFftPhase) {
        R.Unit = "Degrees";
        R.VoltNaDelenie = 45;
    }
    return true;
}

bool InverseFFTPoints(const TMathOperand& A, TMathResult& R) {
    if (!A.IsComplex()) return false;
    const int32_t n = A.Count();
    // The upper bins of a real signal's spectrum mirror the lower ones, so only the lower half
    // must be present: for n = 8 bins 0 to 4 are tested and 5 to 7 may be absent.
    for (int32_t k = 0; k <= n / 2 && k < n; ++k)
        if (Absent(A.Re[k]) || Absent(A.Im[k])) return false;
    Start(R, A, n, false);
    InverseRealFft(A.Re, A.Im, R.Re.first(static_cast<size_t>(n)));
    // 100 bins 1000 Hz apart give 1 / (100 * 1000) = 1e-5 s per point.
    R.Dt = n > 0 && A.Dt != 0 ? 1 / (n * A.Dt) : 0;
    R.UnitX = "s";
    return true;
}

// ---------------------------------------------------------------------------------------------------
namespace {

bool StartInterpolation(const TMathOperand& A, TMathResult& R, int32_t N, int32_t fewest) {
    if (A.Count() < fewest || N < 1 || !AllPresent(A.Re) || !(A.Dt != 0) || (A.IsComplex() && !AllPresent(A.Im)))
        return false;
    // Too little room is an ordinary refusal here; without this test Start would throw.
    if (R.Re.size() < static_cast<size_t>(N) || (A.IsComplex() && R.Im.size() < static_cast<size_t>(N))) return false;
    // An output point draws on operand points at other indices, which writing in place would
    // already have replaced.
    if (R.Re.data() == A.Re.data()) throw std::invalid_argument("Interpolation: the result shares the operand");
    Start(R, A, N, A.IsComplex());
    R.FirstTime = A.LeftTime;
    // Keeps the total time: 100 points at 2 resampled to 400 come out at 0.5 each.
    R.Dt = A.Dt * A.Count() / N;
    return true;
}

double Sinc(double y) { return y == 0 ? 1 : std::sin(y) / y; }

}  // namespace

bool InterpolateLinear(const TMathOperand& A, TMathResult& R, int32_t N) {
    if (!StartInterpolation(A, R, N, 2)) return false;
    const int32_t n = A.Count();
    for (int32_t i = 0; i < N; ++i) {
        const double t = R.FirstTime + i * R.Dt;
        const double pos = (t - A.FirstTime) / A.Dt;
        // Holding p at n - 2 or below keeps p + 1 valid, which is why two points are required.
        // Outside the operand frac leaves 0..1 and the end segment is extended: with n = 4,
        // position 3.25 uses p = 2 and frac = 1.25.
        const int32_t p = static_cast<int32_t>(std::clamp(std::trunc(pos), 0.0, static_cast<double>(n - 2)));
        const double frac = pos - p;
        R.Re[i] = A.Re[p] + (A.Re[p + 1] - A.Re[p]) * frac;
        if (R.Complex) R.Im[i] = A.Im[p] + (A.Im[p + 1] - A.Im[p]) * frac;
    }
    return true;
}

bool InterpolateSinX(const TMathOperand& A, TMathResult& R, int32_t N) {
    if (!StartInterpolation(A, R, N, 1)) return false;
    const int32_t n = A.Count();
    for (int32_t i = 0; i < N; ++i) {
        const double c = (R.FirstTime + i * R.Dt - A.FirstTime) / A.Dt;
        // The sum takes in operand points within 30 of the position, clipped to the array. If none
        // are that near, lo exceeds hi and the output is 0. Clipping in double keeps the later
        // cast to int32_t in range.
        const double lo = std::max(std::ceil(c - 30), 0.0), hi = std::min(std::floor(c + 30), n - 1.0);
        double re = 0, im = 0;
        for (double kd = lo; kd <= hi; kd += 1) {
            const auto k = static_cast<int32_t>(kd);
            // On an operand point the weight is 1 there and practically 0 at the others, so that
            // value is reproduced. Halfway between two points each neighbour weighs about 0.637.
            // The weights are not normalised.
            const double w = Sinc(M_PI * std::fabs(kd - c));
            re += A.Re[k] * w;
            if (R.Complex) im += A.Im[k] * w;
        }
        R.Re[i] = re;
        if (R.Complex) R.Im[i] = im;
    }
    return true;
}

bool SmoothSignal(const TMathOperand& A, TMathResult& R, int window) {
    const int32_t n = A.Count();
    Start(R, A, n, A.IsComplex());
    if (!AllPresent(A.Re)) {
        FillAbsent(R);
        return false;
    }
    // The smoother works in place, so the points are copied into R first and A stays unsmoothed.
    std::copy(A.Re.begin(), A.Re.end(), R.Re.begin());
    SmoothDoubleArray(R.Re.first(static_cast<size_t>(n)), window, 0);
    if (R.Complex) {
        std::copy(A.Im.begin(), A.Im.end(), R.Im.begin());
        SmoothDoubleArray(R.Im.first(static_cast<size_t>(n)), window, 0);
    }
    return true;
}

}  // namespace zs
