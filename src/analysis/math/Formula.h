#pragma once
// The formula of a math function in the Formula category, such as (CH1-CH2)*0.5+SIN(F1): parsed once into
// a tree, then evaluated for whole signals point by point (through the point calculators) or for point 0
// only (the preview of the formula editor).
//
// Grammar, lowest precedence first:
//   expression: term { ("+" | "-") term }
//   term:       power { ("*" | "/") power }
//   power:      primary { ("^" | "**") primary }          right-associative
//   primary:    number | "(" expression ")" | "[" .. "]" | "{" .. "}" | identifier | ("+" | "-") primary
// Identifiers (case-insensitive): PI, E; ABS, SQRT, ROUND, TRUNC, INT, SIN, COS, TG, CTG, ARCSIN, ARCCOS,
// ARCTG, ARCCTG, EXP, LG, LN with one argument; LOG(x, a) with two; CH1..CH4, F1..F4, M1..M4 the signals.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/math/PointCalculators.h"

namespace zs {

// A formula that does not parse or cannot be evaluated. Pos is the 1-based position in the text (one past
// the end for a formula cut short); what() reads "(Pos): Text". Pos is -1 for an error of the values
// rather than the text ("Square Root from Neg number"), and what() is then the text alone.
class EDFEvalLoadError : public std::runtime_error {
public:
    EDFEvalLoadError(int pos, const std::string& text);
    explicit EDFEvalLoadError(const std::string& text);
    int Pos() const { return FPos; }
    const std::string& Text() const { return FText; }

private:
    int FPos;
    std::string FText;
};

// Brackets, function arguments and signs nest at most this deep; deeper gives a clear error.
inline constexpr int kFormulaMaxDepth = 64;

// The signals a formula may name, by index 0..11 (CH1..CH4, F1..F4, M1..M4, the signal index order).
inline constexpr int kFormulaSignalCount = 12;
// The name a formula uses for signal i ("CH1", "F2", "M4").
std::string FormulaSignalName(int i);

// The signals a formula reads, as views on their points (never written through). nullptr: the signal is
// not available, and a formula naming it raises "'%s' is not available".
struct TFormulaSources {
    std::array<const TMathOperand*, kFormulaSignalCount> Signals{};
};

// A whole-signal value owned by the evaluator: its points and the scale facts the point calculators
// derived. Source is the signal whose labels it carries (the first signal of its subtree, -1 for none),
// so that the caller can copy that signal's labels and then take these points and scales.
struct TFormulaVector {
    std::vector<double> Re;
    std::vector<double> Im;  // as many as Re for a complex spectrum, else empty
    double VoltNaDelenie = 0.5;
    double Middle = 0;
    std::string Unit;
    std::string UnitX;
    double Dt = 1;
    double SecToAux = 1;
    double FirstTime = 0;
    double LeftTime = 0;
    int Source = -1;
    // A view for the point calculators (valid while this object is unchanged).
    TMathOperand Operand() const;
    int32_t Count() const { return static_cast<int32_t>(Re.size()); }
};

// The value of a node: a scalar, or a whole signal that is either a live signal (referred to, never
// changed) or a working copy the variant owns. A scalar with no value (a point absent, 1/0) is NaN here;
// it becomes an absent point in a signal.
class TResVariant {
public:
    TResVariant() = default;
    explicit TResVariant(double scalar) : FScalar(scalar) {}
    bool IsVector() const { return FLive != nullptr || FVector != nullptr; }
    double Scalar() const { return FScalar; }
    void SetScalar(double v);
    // Refers to the live signal `source` (FVectorAssignedWithSource).
    void AssignFVectorWithSignal(const TMathOperand& live, int source);
    bool VectorAssignedWithSource() const { return FLive != nullptr; }
    // The points of the vector (live or owned); only while IsVector().
    TMathOperand Operand() const;
    int Source() const { return FSource; }
    // The owned working copy, made from the live signal first when the variant only refers to one.
    TFormulaVector& GetOrCreateVectoredSignal();
    void TakeVector(std::unique_ptr<TFormulaVector> v);

private:
    double FScalar = 0;
    const TMathOperand* FLive = nullptr;
    int FSource = -1;
    std::unique_ptr<TFormulaVector> FVector;
};

struct TFormulaNode;

// A parsed formula.
class TExpression {
public:
    TExpression();
    ~TExpression();
    TExpression(TExpression&&) noexcept;
    TExpression& operator=(TExpression&&) noexcept;

    // Parses s; the previous tree is cleared first. Raises EDFEvalLoadError on a syntax error (the
    // expression is then empty and not valid). On success the equation is valid.
    void LoadFromString(std::string_view s);
    void Clear();
    bool IsEmpty() const { return FRoot == nullptr; }
    // The text last parsed successfully (empty when cleared).
    const std::string& Text() const { return FText; }

    // Set by the formula editor: whether the function may compute from this formula.
    bool EquationValid() const { return FEquationValid && FRoot != nullptr; }
    void SetEquationValid(bool v) { FEquationValid = v; }

    // Bit i set when the formula names signal i (0..11): the signals it depends on.
    uint16_t UsedSignals() const { return FUsedSignals; }

    // Evaluates the tree. inZeroPoint: every signal stands for the magnitude of its point 0 (a complex
    // spectrum: |Re + j Im|; an absent point: NaN) and the result is a scalar. Otherwise a signal stands
    // for its points and the result is a vector when the formula names one. Raises EDFEvalLoadError on an
    // error of the values; an empty expression raises "Empty formula".
    TResVariant Eval(const TFormulaSources& sources, bool inZeroPoint) const;

private:
    std::unique_ptr<TFormulaNode> FRoot;
    std::string FText;
    bool FEquationValid = false;
    uint16_t FUsedSignals = 0;
};

// The points of a Formula function: false (out untouched) when the expression is not valid or its
// evaluation fails (error, when given, takes the message). A vector result is moved into out; a scalar
// result fills every point of a copy of the signal templateSource (the first switched-on channel), its
// value absent when it has none. Never a NaN or infinite point.
bool CalculateFormulaPoints(const TExpression& e, const TFormulaSources& sources, int templateSource,
                            TFormulaVector& out, std::string* error = nullptr);

}  // namespace zs
