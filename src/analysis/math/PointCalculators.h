#pragma once
// The point calculators of the math functions: each fills a result from one or more operands point by point
// and gives the result its vertical unit, volts per division and middle value. They work on plain point
// arrays as the signal objects hold them (NoPointValue marks an absent point), so the function dispatch,
// the formula evaluator and the TDR/TDT work can feed them from any signal.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/math/Operations.h"

namespace zs {

// One operand: its points, the imaginary parts when it is a complex spectrum, and the scale facts that the
// results derive from.
struct TMathOperand {
    std::span<const double> Re;
    std::span<const double> Im;  // as many as Re for a complex spectrum, empty otherwise
    double VoltNaDelenie = 0.5;
    double Middle = 0;
    std::string Unit;      // vertical
    std::string UnitX;     // horizontal (auxiliary, as displayed)
    double Dt = 1;         // time per point (main unit)
    double SecToAux = 1;   // main to auxiliary horizontal unit
    double FirstTime = 0;  // time of point 0 (main unit)
    double LeftTime = 0;   // time at the left screen edge (main unit)
    bool IsComplex() const { return !Im.empty(); }
    int32_t Count() const { return static_cast<int32_t>(Re.size()); }
};

// The result: the calculator writes KolPoints values into Re (and Im when Complex) and sets the scale.
// Every calculator starts from operand 1's scale facts, as a copy of its labels would.
struct TMathResult {
    TMathResult(std::span<double> re, std::span<double> im) : Re(re), Im(im) {}
    std::span<double> Re;
    std::span<double> Im;
    int32_t KolPoints = 0;
    bool Complex = false;
    double VoltNaDelenie = 0.5;
    double Middle = 0;
    std::string Unit;
    std::string UnitX;
    double Dt = 1;
    double FirstTime = 0;
};

// ---- two operands (Add, Subtract, Multiply, Divide, Common, root of sum of squares) ----
// Signal form: R gets min(n_A, n_B) points, the longer operand taken every (longer div shorter) points; an
// operand with no points gives an empty result. When A is the longer one R's time per point grows by the
// same step, so R spans the operands' time. Returns true.
bool CalcTwoOperandArithmetic(const TMathOperand& A, const TMathOperand& B, TMathResult& R, TOperations op);
// Constant form: A combined with c.
bool CalcConstantArithmetic(const TMathOperand& A, double c, TMathResult& R, TOperations op);

// ---- bit operations (AND..NXOR over up to four operands) ----
// operands[0] is required; a missing one (nullptr) is skipped. R has operand 1's points; a point of
// another operand that is absent, or beyond that operand's length, makes R's point absent. Bit k of
// invertMask inverts operand k + 1.
bool CalcBitOperation(const std::array<const TMathOperand*, 4>& operands, const std::array<double, 4>& thresholds,
                      unsigned invertMask, TMathResult& R, TOperations op);
// NOT: 0 where the point is at or above the threshold, else 1.
bool DoNotOp(const TMathOperand& A, TMathResult& R, double threshold);

// ---- one operand; a point whose result is not a finite number becomes absent ----
// Abs, Invert, Rescale (factor * x + offset), 1/x, Cube, Power (exponent in factor), Square, SqRt.
bool DoOneArgSimpleOp(const TMathOperand& A, TMathResult& R, TOperations op, double offset, double factor);
// Ceil, Fix, Floor, Round to multiples of quantum (refused with std::invalid_argument when not positive).
bool DoRoundingOp(const TMathOperand& A, TMathResult& R, TOperations op, double quantum);
// Differentiate, Integrate over A's time per point in its displayed unit. False when A has no time step or
// fewer present points than the operation needs (two for the slope, one for the sum).
bool DoDiffItegral(const TMathOperand& A, TMathResult& R, TOperations op);
// Exp, Exp10, ExpA, Ln, Lg, LogA; base is a of ExpA and LogA (refused with std::invalid_argument when not
// positive or 1).
bool DoExpLog(const TMathOperand& A, TMathResult& R, TOperations op, double base);
// Sine .. CotangentH of factor * x.
bool DoTrigonometricOp(const TMathOperand& A, TMathResult& R, TOperations op, double factor);

// ---- spectra ----
// Bit 0: DC suppressed; bit 1: phase suppressed below the level.
inline constexpr unsigned kSuppressDC = 1, kSuppressPhase = 2;
// The phase of a complex point in degrees, -180..180: 0 for Im = 0 and at the origin (both parts below
// 1e-60), +-90 for a purely imaginary point.
double ComplexPhaseDegrees(double re, double im);
// Turns the complex spectrum in re, im (n bins) into the form of op (FFT, Magnitude, Phase in degrees,
// Real, Imaginary) in place, with the suppression bits above; maxModul is the
// largest magnitude (for the phase threshold) and level the threshold in dB below it.
void SpectrumPostProcess(std::span<double> re, std::span<double> im, TOperations op, unsigned suppress, double level,
                         double maxModul);
// The FFT worker on points: false with every point of R absent when a point of A is absent. work is the
// caller's working array. R.Complex is true for the complex form, else R.Re holds the chosen component.
bool DoFftOp(const TMathOperand& A, TMathResult& R, TOperations op, int window, unsigned suppress, double level,
             std::vector<double>& work);
// The largest magnitude over bins 1..n-1 (bin 0 is the DC term), 0 below two bins.
double MaxModulOfSpectrum(std::span<const double> re, std::span<const double> im);
// Inverse FFT of a complex spectrum (bins 0..n/2 are read): R gets n real points, time per point
// 1 / (n * A.Dt) where A.Dt is the frequency step. False when A is not complex or a bin read is absent.
bool InverseFFTPoints(const TMathOperand& A, TMathResult& R);

// ---- interpolation and smoothing ----
// n points of A resampled to N points from A's left screen edge on, time per point dt_A n / N; false when A
// has a point absent, or fewer than 2 points (linear) or none (sin(x)/x), or N is not 1..capacity of R.
bool InterpolateLinear(const TMathOperand& A, TMathResult& R, int32_t N);
bool InterpolateSinX(const TMathOperand& A, TMathResult& R, int32_t N);
// Centred moving average over window points (made odd, 3..255); every point absent when A has one absent.
bool SmoothSignal(const TMathOperand& A, TMathResult& R, int window);

}  // namespace zs
