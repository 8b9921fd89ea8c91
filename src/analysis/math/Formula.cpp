/*
 * Parses a formula text such as 2*CH1 + SIN(F2) by recursive descent into a tree, then computes
 * the tree over whole signals or, as a preview, for point 0. The parser keeps a chain of equally
 * binding operators as one flat node; the evaluator folds such a chain and leaves the work on
 * vectors to the point calculators. Values travel as TResVariant: a scalar, a borrowed signal or
 * an owned vector. A missing value is NaN in a scalar and NoPointValue in a vector, and the code
 * converts where the two meet. An expression has to be loaded before it is evaluated.
 */
#include "analysis/math/Formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "signal/SignalTypes.h"

namespace zs {

// ---------------------------------------------------------------------------------------------------
// Errors and values

namespace {
std::string WithPos(int pos, const std::string& text) { return "(" + std::to_string(pos) + "): " + text; }

// The scales of a point calculator's result (or of an operand), with the horizontal facts only an
// operand carries.
template <class T>
void TakeScales(TFormulaVector& v, const T& scales, const TMathOperand& horizontal) {
    // The vertical scales, units and time step come from the calculator's result, which may have
    // changed them. SecToAux and LeftTime come from the operand, so a caller with a result passes
    // the operand it was computed from as well.
    v.VoltNaDelenie = scales.VoltNaDelenie;
    v.Middle = scales.Middle;
    v.Unit = scales.Unit;
    v.UnitX = scales.UnitX;
    v.Dt = scales.Dt;
    v.FirstTime = scales.FirstTime;
    v.SecToAux = horizontal.SecToAux;
    v.LeftTime = horizontal.LeftTime;
}
}  // namespace

// The message gets the position in front, as in "(3): Exponent is vector", while FText keeps the
// bare text. Without a position FPos is -1 and both texts are the same.
EDFEvalLoadError::EDFEvalLoadError(int pos, const std::string& text)
    : std::runtime_error(WithPos(pos, text)), FPos(pos), FText(text) {}
EDFEvalLoadError::EDFEvalLoadError(const std::string& text) : std::runtime_error(text), FPos(-1), FText(text) {}

// The order here is the signal numbering used throughout: the codes in kIdentifiers, the bits of
// the used-signals mask and the slots of TFormulaSources::Signals have to agree with it. An index
// out of range gives "?", so an error text can be built from a bad index too.
std::string FormulaSignalName(int i) {
    static const char* const kNames[kFormulaSignalCount] = {"CH1", "CH2", "CH3", "CH4", "F1", "F2",
                                                            "F3",  "F4",  "M1",  "M2",  "M3", "M4"};
    return i >= 0 && i < kFormulaSignalCount ? kNames[i] : "?";
}

TMathOperand TFormulaVector::Operand() const {
    TMathOperand o;
    o.Re = Re;
    o.Im = Im;
    o.VoltNaDelenie = VoltNaDelenie;
    o.Middle = Middle;
    o.Unit = Unit;
    o.UnitX = UnitX;
    o.Dt = Dt;
    o.SecToAux = SecToAux;
    o.FirstTime = FirstTime;
    o.LeftTime = LeftTime;
    return o;
}

// A value is in one of three states: FVector set (owned vector), FLive set (borrowed signal), or
// neither (scalar). Each setter clears what belongs to the other states, because Operand and
// GetOrCreateVectoredSignal decide by these pointers.
void TResVariant::SetScalar(double v) {
    FScalar = v;
    FLive = nullptr;
    FSource = -1;
    FVector.reset();
}

// Keeps the address of live and copies no points, so the operand has to outlive this value or the
// moment GetOrCreateVectoredSignal turns it into an owned vector.
void TResVariant::AssignFVectorWithSignal(const TMathOperand& live, int source) {
    FVector.reset();
    FLive = &live;
    FSource = source;
}

// Needs a vector: for a scalar both pointers are null and FVector would be dereferenced.
TMathOperand TResVariant::Operand() const { return FLive ? *FLive : FVector->Operand(); }

// Turns a borrowed signal into an owned copy on first use and returns the same vector afterwards,
// so writing through the result leaves the source signal alone. A scalar gets an empty vector,
// since there is no length to fill.
TFormulaVector& TResVariant::GetOrCreateVectoredSignal() {
    if (!FVector) {
        auto v = std::make_unique<TFormulaVector>();
        if (FLive) {
            const TMathOperand& a = *FLive;
            v->Re.assign(a.Re.begin(), a.Re.end());
            v->Im.assign(a.Im.begin(), a.Im.end());
            TakeScales(*v, a, a);
        }
        v->Source = FSource;
        FVector = std::move(v);
        FLive = nullptr;
    }
    return *FVector;
}

// Source is read before v is moved from. A null v leaves no vector, no borrowed signal and source
// -1.
void TResVariant::TakeVector(std::unique_ptr<TFormulaVector> v) {
    FLive = nullptr;
    FSource = v ? v->Source : -1;
    FVector = std::move(v);
}

// ---------------------------------------------------------------------------------------------------
// The tree

// Outside the anonymous namespace: it is the type of a field of TFormulaNode, which the header names.
enum class TNodeKind { Sum, Product, Power, Number, Signal, Function, Log, Negate };

namespace {

// One-argument functions, in the order of the identifier table.
enum TFunc1 { fAbs, fSqrt, fRound, fTrunc, fSin, fCos, fTg, fCtg, fArcSin, fArcCos, fArcTg, fArcCtg, fExp, fLg, fLn };

struct TIdentifier {
    const char* Name;
    int Kind;  // 0 constant, 1 one argument, 2 two arguments, 3 signal
    int Code;  // the constant's index, the function, or the signal
};

// Names are in upper case because the parser raises what it reads before comparing. TRUNC and INT
// are two names for one function. A new function needs an entry here, a TFunc1 value and a case in
// both ScalarFunction and Function.
const TIdentifier kIdentifiers[] = {
    {"PI", 0, 0},           {"E", 0, 1},          {"ABS", 1, fAbs},       {"SQRT", 1, fSqrt},
    {"ROUND", 1, fRound},   {"TRUNC", 1, fTrunc}, {"INT", 1, fTrunc},     {"SIN", 1, fSin},
    {"COS", 1, fCos},       {"TG", 1, fTg},       {"CTG", 1, fCtg},       {"ARCSIN", 1, fArcSin},
    {"ARCCOS", 1, fArcCos}, {"ARCTG", 1, fArcTg}, {"ARCCTG", 1, fArcCtg}, {"EXP", 1, fExp},
    {"LOG", 2, 0},          {"LG", 1, fLg},       {"LN", 1, fLn},         {"CH1", 3, 0},
    {"CH2", 3, 1},          {"CH3", 3, 2},        {"CH4", 3, 3},          {"F1", 3, 4},
    {"F2", 3, 5},           {"F3", 3, 6},         {"F4", 3, 7},           {"M1", 3, 8},
    {"M2", 3, 9},           {"M3", 3, 10},        {"M4", 3, 11},
};

}  // namespace

struct TFormulaNode {
    TNodeKind Kind = TNodeKind::Number;
    double Value = 0;  // Number
    int Code = 0;      // Signal: its index; Function: TFunc1
    // Number and Signal have no children, Negate and Function one, Log two (the argument, then the
    // base), and Sum, Product and Power two or more. Keeping 1+2+3 as one node with three children
    // stops a long chain from deepening the tree.
    std::vector<std::unique_ptr<TFormulaNode>> Childs;
    std::vector<char> Ops;  // Sum, Product: the operator before child i (i >= 1)
    // Set from the children while parsing, so it tells whether a signal occurs anywhere below.
    // Signal exponents and logarithm bases are refused by this flag and not by the computed value,
    // hence also in the point 0 preview, where signals turn into scalars.
    bool RefersToSignal = false;
};

namespace {

using TNodePtr = std::unique_ptr<TFormulaNode>;

// The cast keeps bytes above 127 from becoming negative where char is signed and so passing for
// blanks. Control characters, a zero byte included, do count as blanks.
bool FormulaIsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool FormulaIsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || FormulaIsDigit(c); }

// One method per binding level, loosest first: Expression (+ -), Term (* /), Power (^ **), Primary
// (numbers, names, brackets, signs). Each calls the next one for its operands. A parser serves one
// text: the position, the depth and the used mask are not reset.
class TParser {
public:
    explicit TParser(std::string_view s) : S(s) {}

    TNodePtr Parse(uint16_t& used) {
        TNodePtr root = Expression();
        SkipBlanks();
        // Whatever is left over is an error. There is no implied multiplication, so "2PI" stops
        // after the 2 and fails at position 2.
        if (P < S.size()) Fail("Syntax Error");
        used = Used;
        return root;
    }

private:
    std::string_view S;
    size_t P = 0;  // 0-based; errors report P + 1
    int Depth = 0;
    uint16_t Used = 0;

    [[noreturn]] void Fail(const std::string& text) const { throw EDFEvalLoadError(static_cast<int>(P) + 1, text); }
    // Answers a zero character past the end, so the callers can compare it with an operator or
    // bracket without a bounds check of their own.
    char Cur() const { return P < S.size() ? S[P] : '\0'; }
    bool AtEnd() const { return P >= S.size(); }
    void SkipBlanks() {
        while (P < S.size() && FormulaIsBlank(S[P])) ++P;
    }

    // Each nesting (brackets, arguments, signs) goes one level deeper; the cap keeps the recursion small.
    struct TDeeper {
        // The level is given back when the enclosing call returns, so neighbours do not add up:
        // (1)+(2) goes no deeper than (1). One level adds only a few nodes to the depth of the
        // tree, so the cap also bounds the recursion of the evaluator and of the tree's
        // destruction.
        explicit TDeeper(TParser& p) : Parser(p) {
            if (++Parser.Depth > kFormulaMaxDepth)
                Parser.Fail("Formula nested too deeply (more than " + std::to_string(kFormulaMaxDepth) + " levels)");
        }
        ~TDeeper() { --Parser.Depth; }
        TParser& Parser;
    };

    // Starts a chain with its first operand. Append then adds an operator together with each
    // further operand, which leaves Ops one shorter than Childs: Ops[i - 1] stands before child i.
    static TNodePtr Group(TNodeKind kind, TNodePtr first) {
        auto n = std::make_unique<TFormulaNode>();
        n->Kind = kind;
        n->RefersToSignal = first->RefersToSignal;
        n->Childs.push_back(std::move(first));
        return n;
    }
    static void Append(TFormulaNode& group, char op, TNodePtr child) {
        group.RefersToSignal = group.RefersToSignal || child->RefersToSignal;
        group.Ops.push_back(op);
        group.Childs.push_back(std::move(child));
    }

    TNodePtr Expression() {
        TDeeper deeper(*this);
        TNodePtr first = Term();
        SkipBlanks();
        // A single operand is returned as it is, so a Sum node has at least two children. Term and
        // Power do the same for their kinds.
        if (Cur() != '+' && Cur() != '-') return first;
        TNodePtr sum = Group(TNodeKind::Sum, std::move(first));
        while (Cur() == '+' || Cur() == '-') {
            const char op = Cur();
            ++P;
            Append(*sum, op, Term());
            SkipBlanks();
        }
        return sum;
    }

    TNodePtr Term() {
        TNodePtr first = Power();
        SkipBlanks();
        // A star followed by another star is a power sign and not a product. Power has to have
        // consumed it by then, or the second star would be read as the start of an operand.
        if ((Cur() != '*' && Cur() != '/') || IsPowerOp()) return first;
        TNodePtr product = Group(TNodeKind::Product, std::move(first));
        while ((Cur() == '*' || Cur() == '/') && !IsPowerOp()) {
            const char op = Cur();
            ++P;
            Append(*product, op, Power());
            SkipBlanks();
        }
        return product;
    }

    bool IsPowerOp() const { return Cur() == '^' || (Cur() == '*' && P + 1 < S.size() && S[P + 1] == '*'); }

    // Operands come from Primary, which takes a sign first, so a sign binds tighter than the
    // power: -2^2 is (-2)^2 = 4, and 2^-1 needs no brackets.
    TNodePtr Power() {
        TNodePtr first = Primary();
        SkipBlanks();
        if (!IsPowerOp()) return first;
        TNodePtr power = Group(TNodeKind::Power, std::move(first));
        while (IsPowerOp()) {
            P += Cur() == '^' ? 1 : 2;
            SkipBlanks();
            // Remembered before the exponent is read, so that the error points at its start: in
            // "2^CH1" this is index 2, reported as position 3.
            const size_t at = P;
            TNodePtr exponent = Primary();
            // A signal as exponent has no meaning point by point here; refused rather than taken as 1.
            if (exponent->RefersToSignal) throw EDFEvalLoadError(static_cast<int>(at) + 1, "Exponent is vector");
            Append(*power, '^', std::move(exponent));
            SkipBlanks();
        }
        return power;
    }

    TNodePtr Primary() {
        SkipBlanks();
        const char c = Cur();
        if (FormulaIsDigit(c)) return Number();
        if (c == '(' || c == '[' || c == '{') {
            // Three kinds of brackets are accepted and each has to be closed by its own kind:
            // "(1]" fails.
            const char closer = c == '(' ? ')' : c == '[' ? ']' : '}';
            ++P;
            TNodePtr inner = Expression();
            SkipBlanks();
            if (Cur() != closer) Fail(std::string("'") + closer + "' Expected");
            ++P;
            return inner;
        }
        if (IsIdentStart(c)) return Identifier();
        if (c == '+' || c == '-') {
            // Signs call Primary directly and bypass the level count in Expression, so a long run
            // of them such as "-----1" has to be counted here.
            TDeeper deeper(*this);
            ++P;
            TNodePtr operand = Primary();
            if (c == '+') return operand;
            auto n = std::make_unique<TFormulaNode>();
            n->Kind = TNodeKind::Negate;
            n->RefersToSignal = operand->RefersToSignal;
            n->Childs.push_back(std::move(operand));
            return n;
        }
        Fail("Syntax Error");
    }

    // Collects the accepted characters and lets strtod convert them at the end; whole serves only
    // the range check. A number has to start with a digit, so ".5" is a syntax error.
    TNodePtr Number() {
        std::string text;
        int64_t whole = 0;
        while (FormulaIsDigit(Cur())) {
            whole = whole * 10 + (Cur() - '0');
            // Checked after every digit, so the 64-bit value itself cannot overflow. 2147483647
            // passes and 2147483648 is refused, though 2E9 and 1E300 are accepted, because the
            // limit applies only to the digits before the point.
            if (whole > std::numeric_limits<int32_t>::max()) Fail("Integer overflow");
            text += Cur();
            ++P;
        }
        if (Cur() == '.') {
            text += '.';
            ++P;
            while (FormulaIsDigit(Cur())) text += S[P++];
        }
        if (Cur() == 'E' || Cur() == 'e') {
            ++P;
            // "1E+5" would read as 1 + 5 by this grammar; a sum hidden in a number is refused instead.
            if (Cur() == '+') Fail("'+' after the exponent mark: write 1E5, or 1*E+5 for the constant e");
            std::string exponent;
            if (Cur() == '-') {
                exponent += '-';
                ++P;
            }
            size_t digits = 0;
            while (FormulaIsDigit(Cur())) {
                // Six digits are plenty to leave the range of a double: 1E999999 becomes infinite
                // and is refused below, while 1E-999999 becomes 0.
                if (++digits > 6) Fail("Exponent too large");
                exponent += S[P++];
            }
            if (digits > 0) text += "e" + exponent;
        }
        auto n = std::make_unique<TFormulaNode>();
        n->Kind = TNodeKind::Number;
        n->Value = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(n->Value)) Fail("Number too large");
        return n;
    }

    // The name is read to its end before the lookup, so an unknown one is reported at the position
    // after it: "FOO" alone gives position 4.
    TNodePtr Identifier() {
        std::string name;
        while (IsIdentChar(Cur())) name += static_cast<char>(std::toupper(static_cast<unsigned char>(S[P++])));
        const TIdentifier* id = nullptr;
        for (const TIdentifier& t : kIdentifiers)
            if (name == t.Name) id = &t;
        if (!id) Fail("Unknown identifier '" + name + "'");
        auto n = std::make_unique<TFormulaNode>();
        switch (id->Kind) {
            case 0:
                n->Kind = TNodeKind::Number;
                n->Value = id->Code == 0 ? M_PI : std::exp(1.0);
                return n;
            case 3:
                n->Kind = TNodeKind::Signal;
                n->Code = id->Code;
                n->RefersToSignal = true;
                // Bit i stands for signal i, so M4 sets bit 11; the twelve signals fit the 16-bit
                // mask.
                Used = static_cast<uint16_t>(Used | (1u << id->Code));
                return n;
            default: break;
        }
        n->Kind = id->Kind == 1 ? TNodeKind::Function : TNodeKind::Log;
        n->Code = id->Code;
        SkipBlanks();
        if (Cur() != '(') Fail("'(' Expected");
        ++P;
        n->Childs.push_back(Expression());
        if (id->Kind == 2) {
            SkipBlanks();
            if (Cur() != ',') Fail("Not enough parameters - ',' Expected");
            ++P;
            n->Childs.push_back(Expression());
        }
        SkipBlanks();
        if (Cur() != ')') Fail("')' Expected");
        ++P;
        for (const auto& c : n->Childs) n->RefersToSignal = n->RefersToSignal || c->RefersToSignal;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------------
// Evaluation

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Brings infinities and NaN to the one scalar form of "no value".
double NoValueIfNotFinite(double v) { return std::isfinite(v) ? v : kNaN; }

// A point that is not a finite number is absent: the kernels keep most such points out, this catches the
// rest (an overflowing product, a constant that has no value).
void KeepPointsFinite(TFormulaVector& v) {
    // Im is either empty (a real vector) or as long as Re. An absent point is marked in Re alone,
    // and its imaginary part is set to 0 so that nothing unbounded remains there.
    const bool complex = !v.Im.empty();
    for (size_t i = 0; i < v.Re.size(); ++i) {
        if (!std::isfinite(v.Re[i]) || (complex && !std::isfinite(v.Im[i]))) {
            v.Re[i] = NoPointValue;
            if (complex) v.Im[i] = 0;
        }
    }
}

class TEvaluator {
public:
    TEvaluator(const TFormulaSources& s, bool zero) : Sources(s), InZeroPoint(zero) {}

    // Borrowed signals pass through uncopied, while each operation on a vector yields a new owned
    // one.
    TResVariant Eval(const TFormulaNode& n) {
        switch (n.Kind) {
            case TNodeKind::Number: return TResVariant(n.Value);
            case TNodeKind::Signal: return SignalValue(n.Code);
            case TNodeKind::Negate: {
                TResVariant v = Eval(*n.Childs[0]);
                if (!v.IsVector()) return TResVariant(-v.Scalar());
                return Run(v, [](const TMathOperand& a, TMathResult& r) { DoOneArgSimpleOp(a, r, t1oInvert, 0, 1); });
            }
            case TNodeKind::Sum:
            case TNodeKind::Product: {
                // Folds from the left, as subtraction and division require: 8/4/2 is (8/4)/2 = 1.
                TResVariant acc = Eval(*n.Childs[0]);
                for (size_t i = 1; i < n.Childs.size(); ++i)
                    acc = Combine(std::move(acc), n.Ops[i - 1], Eval(*n.Childs[i]));
                return acc;
            }
            case TNodeKind::Power: {
                // Right-associative; every exponent is a scalar (the parser refuses a signal there).
                double exponent = Eval(*n.Childs.back()).Scalar();
                // Runs from the last but one child down to the first. For 2^3^2 the exponent
                // starts at 2, becomes 3^2 = 9, and the result is 2^9 = 512.
                for (size_t i = n.Childs.size() - 1; i-- > 0;) {
                    TResVariant base = Eval(*n.Childs[i]);
                    if (base.IsVector()) {
                        TResVariant r = Run(base, [exponent](const TMathOperand& a, TMathResult& res) {
                            DoOneArgSimpleOp(a, res, t1oPower, 0, exponent);
                        });
                        return r;  // only the first child can be a vector
                    }
                    exponent = ScalarPower(base.Scalar(), exponent);
                }
                return TResVariant(exponent);
            }
            case TNodeKind::Function: return Function(static_cast<TFunc1>(n.Code), Eval(*n.Childs[0]));
            case TNodeKind::Log: {
                // Tested before anything is evaluated. The base then has to come out as a scalar,
                // which makes the Scalar() call below valid.
                if (n.Childs[1]->RefersToSignal) throw EDFEvalLoadError("Base of the logarithm is vector");
                TResVariant x = Eval(*n.Childs[0]);
                const double a = Eval(*n.Childs[1]).Scalar();
                if (!x.IsVector()) {
                    const double v = x.Scalar();
                    // Arguments up to 1e-7 have no logarithm here, as in LG and LN. Base 1 divides
                    // by zero and a negative base gives NaN, and both end as no value. LOG(8, 2)
                    // is ln 8 / ln 2 = 3.
                    return TResVariant(v <= 1e-7 || std::isnan(v) ? kNaN
                                                                  : NoValueIfNotFinite(std::log(v) / std::log(a)));
                }
                if (!(a > 0) || a == 1 || !std::isfinite(a)) {
                    // No logarithm to this base: every point absent, as the scalar form gives no value.
                    return Run(
                        x, [](const TMathOperand& o, TMathResult& r) { DoOneArgSimpleOp(o, r, t1oRescale, kNaN, 0); });
                }
                return Run(x, [a](const TMathOperand& o, TMathResult& r) { DoExpLog(o, r, t1oLogA, a); });
            }
        }
        return TResVariant(kNaN);
    }

private:
    const TFormulaSources& Sources;
    bool InZeroPoint;

    TResVariant SignalValue(int i) {
        const TMathOperand* s = Sources.Signals[static_cast<size_t>(i)];
        if (!s) throw EDFEvalLoadError("'" + FormulaSignalName(i) + "' is not available");
        // The preview makes a scalar of every signal, so the whole formula is then computed
        // without vectors. A complex signal counts by its magnitude, and an empty signal or an
        // absent first point becomes NaN.
        if (InZeroPoint) {
            if (s->Re.empty() || s->Re[0] == NoPointValue) return TResVariant(kNaN);
            return TResVariant(s->IsComplex() ? std::hypot(s->Re[0], s->Im[0]) : s->Re[0]);
        }
        TResVariant v;
        v.AssignFVectorWithSignal(*s, i);
        return v;
    }

    // A new owned vector from one point calculator over a; its labels are a's.
    template <class F>
    static TResVariant Run(const TResVariant& a, F f) {
        return RunOn(a.Operand(), a.Source(), a.Operand().Count(), a.Operand().IsComplex(), f);
    }
    template <class F>
    static TResVariant RunOn(const TMathOperand& a, int source, int32_t capacity, bool complex, F f) {
        // The buffers get their full size first because f writes through r into them. Afterwards
        // they are cut to the number of points f reports, which therefore must not exceed
        // capacity, as resize would pad with zeros. Im is emptied for a real result, since an
        // empty Im is what marks a vector as real. The scales are read from r only once f has run.
        auto v = std::make_unique<TFormulaVector>();
        v->Re.resize(static_cast<size_t>(capacity));
        if (complex) v->Im.resize(static_cast<size_t>(capacity));
        TMathResult r(v->Re, v->Im);
        f(a, r);
        v->Re.resize(static_cast<size_t>(r.KolPoints));
        if (r.Complex)
            v->Im.resize(static_cast<size_t>(r.KolPoints));
        else
            v->Im.clear();
        TakeScales(*v, r, a);
        // Source passes on from the left vector operand, so the result carries the index of the
        // leftmost signal involved: CH2 - CH1 keeps that of CH2.
        v->Source = source;
        KeepPointsFinite(*v);
        TResVariant res;
        res.TakeVector(std::move(v));
        return res;
    }

    static TOperations OpOf(char op) {
        switch (op) {
            case '+': return t2oAdd;
            case '-': return t2oSubtr;
            case '*': return t2oMult;
            default: return t2oDiv;
        }
    }

    static double ScalarCombine(char op, double a, double b) {
        switch (op) {
            case '+': return NoValueIfNotFinite(a + b);
            case '-': return NoValueIfNotFinite(a - b);
            case '*': return NoValueIfNotFinite(a * b);
            default: return std::fabs(b) < 1e-50 ? kNaN : NoValueIfNotFinite(a / b);
        }
    }

    static double ScalarPower(double base, double exponent) {
        // A negative base with a fractional exponent has no real result and fails the whole
        // formula: (-8)^0.5 throws, (-8)^2 is 64.
        if (base < 0 && std::isfinite(exponent) && exponent != std::trunc(exponent))
            throw EDFEvalLoadError(0, "Neg number to fractional power");
        return NoValueIfNotFinite(std::pow(base, exponent));
    }

    // A formula divides by a value below 1e-50 in magnitude into no value, point by point as for scalars
    // (and as 1/CH1 does): the preview of point 0 and the computed points agree.
    static bool Vanishes(double re, double im) { return std::hypot(re, im) < 1e-50; }

    // Four cases: two scalars, two vectors, a vector with a scalar after it, and a scalar with a
    // vector after it.
    static TResVariant Combine(TResVariant acc, char op, TResVariant b) {
        const TOperations o = OpOf(op);
        if (!acc.IsVector() && !b.IsVector()) return TResVariant(ScalarCombine(op, acc.Scalar(), b.Scalar()));
        if (acc.IsVector() && b.IsVector()) {
            const TMathOperand A = acc.Operand(), B = b.Operand();
            // The result is as long as the shorter operand and complex as soon as one of them is.
            TResVariant r =
                RunOn(A, acc.Source(), std::min(A.Count(), B.Count()), A.IsComplex() || B.IsComplex(),
                      [&B, o](const TMathOperand& x, TMathResult& res) { CalcTwoOperandArithmetic(x, B, res, o); });
            if (op == '/') {
                // The result is already an owned vector here, so this edits it in place. B still
                // refers to b, which lives until the return.
                TFormulaVector& v = r.GetOrCreateVectoredSignal();
                for (size_t i = 0; i < v.Re.size(); ++i) {
                    if (!Vanishes(B.Re[i], B.IsComplex() ? B.Im[i] : 0)) continue;
                    v.Re[i] = NoPointValue;
                    if (!v.Im.empty()) v.Im[i] = 0;
                }
            }
            return r;
        }
        if (acc.IsVector()) {
            const double c = b.Scalar();
            if (op == '/' && Vanishes(c, 0))
                return Run(acc,
                           [](const TMathOperand& x, TMathResult& r) { DoOneArgSimpleOp(x, r, t1oRescale, kNaN, 0); });
            return Run(acc, [c, o](const TMathOperand& x, TMathResult& r) { CalcConstantArithmetic(x, c, r, o); });
        }
        // A scalar with a signal after it: c - v = (-v) + c, c / v = (1/v) * c.
        const double c = acc.Scalar();
        // CalcConstantArithmetic takes the vector first, so the vector is negated or inverted
        // beforehand and the constant joins by an operation whose order does not matter. For
        // 10/CH1 a point of 4 becomes 0.25 and then 2.5.
        if (op == '-' || op == '/') {
            b = Run(b, [op](const TMathOperand& x, TMathResult& r) {
                DoOneArgSimpleOp(x, r, op == '-' ? t1oInvert : t1oArg_1, 0, 1);
            });
        }
        const TOperations with = op == '+' || op == '-' ? t2oAdd : t2oMult;
        return Run(b, [c, with](const TMathOperand& x, TMathResult& r) { CalcConstantArithmetic(x, c, r, with); });
    }

    static double ScalarFunction(TFunc1 f, double x) {
        switch (f) {
            case fAbs: return std::fabs(x);
            case fSqrt:
                // A negative root ends the calculation with an error, whereas the other arguments
                // outside a function's domain give no value and let it go on.
                if (x < 0) throw EDFEvalLoadError("Square Root from Neg number");
                return std::sqrt(x);
            // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5
            // gives 4.
            case fRound: return std::nearbyint(x);
            case fTrunc: return std::trunc(x);
            case fSin: return std::sin(x);
            case fCos: return std::cos(x);
            case fTg: return std::fabs(std::cos(x)) < 1e-30 ? kNaN : std::tan(x);
            case fCtg: return std::fabs(std::sin(x)) < 1e-30 ? kNaN : std::cos(x) / std::sin(x);
            case fArcSin: return std::fabs(x) <= 1 ? std::asin(x) : kNaN;
            case fArcCos: return std::fabs(x) <= 1 ? std::acos(x) : kNaN;
            case fArcTg: return std::atan(x);
            // This form is continuous and stays between 0 and pi: for -1 it gives 3 pi / 4, where
            // atan(1/x) would give -pi / 4.
            case fArcCtg: return M_PI_2 - std::atan(x);
            case fExp: return std::exp(x);
            case fLg: return x <= 1e-7 ? kNaN : std::log10(x);
            case fLn: return x <= 1e-7 ? kNaN : std::log(x);
        }
        return kNaN;
    }

    static TResVariant Function(TFunc1 f, TResVariant x) {
        if (!x.IsVector()) {
            const double v = x.Scalar();
            // A missing value stays missing and does not reach the domain checks.
            if (std::isnan(v)) return TResVariant(kNaN);
            return TResVariant(NoValueIfNotFinite(ScalarFunction(f, v)));
        }
        return Run(x, [f](const TMathOperand& a, TMathResult& r) {
            switch (f) {
                case fAbs: DoOneArgSimpleOp(a, r, t1oAbs, 0, 1); break;
                case fSqrt: DoOneArgSimpleOp(a, r, t1oSqRt, 0, 1); break;
                case fRound: DoRoundingOp(a, r, t1oRound, 1); break;
                case fTrunc: DoRoundingOp(a, r, t1oFix, 1); break;
                case fSin: DoTrigonometricOp(a, r, t1oSin, 1); break;
                case fCos: DoTrigonometricOp(a, r, t1oCos, 1); break;
                case fTg: DoTrigonometricOp(a, r, t1oTan, 1); break;
                case fCtg: DoTrigonometricOp(a, r, t1oCotan, 1); break;
                case fArcSin: DoTrigonometricOp(a, r, t1oASin, 1); break;
                case fArcCos: DoTrigonometricOp(a, r, t1oACos, 1); break;
                case fArcTg: DoTrigonometricOp(a, r, t1oATan, 1); break;
                case fArcCtg: DoTrigonometricOp(a, r, t1oACotan, 1); break;
                case fExp: DoExpLog(a, r, t1oExp, 0); break;
                case fLg: DoExpLog(a, r, t1oLg, 0); break;
                case fLn: DoExpLog(a, r, t1oLn, 0); break;
            }
        });
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------

TExpression::TExpression() = default;
// Defined here, where TFormulaNode is complete, because destroying or replacing the tree needs the
// full node type.
TExpression::~TExpression() = default;
TExpression::TExpression(TExpression&&) noexcept = default;
TExpression& TExpression::operator=(TExpression&&) noexcept = default;

void TExpression::Clear() {
    FRoot.reset();
    FText.clear();
    FUsedSignals = 0;
    FEquationValid = false;
}

// Clear comes first and the valid flag last, so a text that fails to parse throws and leaves the
// expression empty, not holding the previous formula. For the same reason s must not be a view of
// this object's own text.
void TExpression::LoadFromString(std::string_view s) {
    Clear();
    uint16_t used = 0;
    TParser parser(s);
    FRoot = parser.Parse(used);
    FText = std::string(s);
    FUsedSignals = used;
    FEquationValid = true;
}

// For a formula that is just a signal, such as "CH1", the result still points at the caller's
// operand, so that operand has to outlive the result.
TResVariant TExpression::Eval(const TFormulaSources& sources, bool inZeroPoint) const {
    if (!FRoot) throw EDFEvalLoadError("Empty formula");
    TEvaluator ev(sources, inZeroPoint);
    return ev.Eval(*FRoot);
}

bool CalculateFormulaPoints(const TExpression& e, const TFormulaSources& sources, int templateSource,
                            TFormulaVector& out, std::string* error) {
    // On failure out keeps its former contents, since it is assigned only once a result is
    // complete. EDFEvalLoadError becomes false plus a text; other exceptions, such as running out
    // of memory, pass through.
    if (!e.EquationValid()) {
        if (error) *error = "The formula is not valid";
        return false;
    }
    try {
        TResVariant v = e.Eval(sources, false);
        if (v.IsVector()) {
            // A bare signal is copied at this point, so out owns its points in any case. That copy
            // has not been through RunOn, hence the pass over its points here.
            out = std::move(v.GetOrCreateVectoredSignal());
            KeepPointsFinite(out);
            return true;
        }
        // A formula with a scalar result has no length or scales of its own and borrows them from
        // the template signal: 2*3 over a template of 1000 points gives 1000 points of 6. The
        // template therefore has to be available even if the formula names no signal.
        const TMathOperand* t = templateSource >= 0 && templateSource < kFormulaSignalCount
                                    ? sources.Signals[static_cast<size_t>(templateSource)]
                                    : nullptr;
        if (!t) throw EDFEvalLoadError("'" + FormulaSignalName(templateSource) + "' is not available");
        TResVariant copy;
        copy.AssignFVectorWithSignal(*t, templateSource);
        TFormulaVector filled = std::move(copy.GetOrCreateVectoredSignal());
        // A constant without a value, such as 1/0, makes every point absent; the call still
        // succeeds.
        const double s = std::isfinite(v.Scalar()) ? v.Scalar() : NoPointValue;
        std::fill(filled.Re.begin(), filled.Re.end(), s);
        filled.Im.clear();
        out = std::move(filled);
        return true;
    } catch (const EDFEvalLoadError& x) {
        if (error) *error = x.what();
        return false;
    }
}

}  // namespace zs
