/*
 * Checks the formula parser and evaluator through TExpression: a text is parsed by LoadFromString,
 * then Eval gives either the preview value of point 0 (flag true) or the full result, and
 * CalculateFormulaPoints writes whole vectors. Signals reach a formula through TFormulaSources,
 * whose slots hold pointers to operands owned by the test, so the operands must outlive the
 * evaluation. The cases run from scalar grammar through parse and evaluation errors to vector
 * results compared with a numpy table read from disk. Two markers for a missing value run through
 * it: NaN for a scalar and NoPointValue inside a vector.
 */
#include "analysis/math/Formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MathFixture.h"
#include "signal/SignalTypes.h"
#include "support/TestsDir.h"

namespace zs {
namespace {

using test::Fixture;

// Parses and evaluates in preview mode. A text that does not parse throws out of here, which gtest
// reports as a failure of the calling test, so callers need no check of their own.
double Scalar(const std::string& text, const TFormulaSources& s = {}) {
    TExpression e;
    e.LoadFromString(text);
    const TResVariant v = e.Eval(s, true);
    EXPECT_FALSE(v.IsVector()) << text;
    return v.Scalar();
}

struct TScalarCase {
    const char* Text;
    double Expected;
};

TEST(FormulaTest, ScalarFormulasFollowTheGrammar) {
    // The cases pin precedence and associativity. Power groups to the right, so 2^3^2 is 2^9 =
    // 512, while unary minus binds tighter than power, so -2^2 is (-2)^2 = 4. Subtraction and
    // division group to the left: 12/3/2 is 4/2 = 2. ROUND takes halves to the even neighbour,
    // giving 2 for 2.5 and 4 for 3.5. A bare exponent mark, as in 2E, leaves the number unchanged
    // and does not multiply by e.
    const TScalarCase cases[] = {
        {"2+3*4", 14},
        {"2^3^2", 512},
        {"-2^2", 4},
        {"2**3", 8},
        {"[1+2]*{3}", 9},
        {"LOG(8, 2)", 3},
        {"sin(pi/2)", 1},
        {"1E-2", 0.01},
        {"1.", 1},
        {"2E", 2},
        {"  7 - 2 - 1 ", 4},
        {"12/3/2", 2},
        {"--3", 3},
        {"+3", 3},
        {"ROUND(2.5)", 2},
        {"ROUND(3.5)", 4},
        {"TRUNC(-2.7)", -2},
        {"INT(2.7)", 2},
        {"ARCCTG(1)", M_PI / 4},
        {"ln(e)", 1},
        {"lg(1000)", 3},
        {"exp(1)", std::exp(1.0)},
        {"sqrt(16)+abs(-2)", 6},
        {"CTG(pi/4)", 1},
        {"ARCSIN(1)", M_PI / 2},
        {"2*-3", -6},
        {"1.25E2", 125},
        {"2^-1", 0.5},
    };
    for (const auto& c : cases) EXPECT_NEAR(Scalar(c.Text), c.Expected, 1e-12) << c.Text;
}

TEST(FormulaTest, ValuesWithoutAResultAreNaNNeverAnError) {
    // LG(0)*2+1 shows that a missing value survives later arithmetic. LOG(8, 1) has a base whose
    // own logarithm is zero.
    for (const char* text : {"1/0", "LG(0)", "LN(-1)", "ARCSIN(2)", "LOG(-8, 2)", "LG(0)*2+1", "CTG(0)", "LOG(8, 1)"})
        EXPECT_TRUE(std::isnan(Scalar(text))) << text;
}

struct TBadCase {
    const char* Text;
    const char* Message;
    // One-based for parse errors. The evaluation cases further down also use 0, and -1 where the
    // message has no position prefix.
    int Pos;
};

TEST(FormulaTest, BadFormulasGiveTheirErrorAndPosition) {
    // The position is where parsing stopped, which may be one past the end: "(1" has two
    // characters and reports 3. An unknown name is reported after its last letter, so FOO gives 4.
    // For 3000000000 the first nine digits still fit in a 32-bit int and the tenth overflows,
    // hence 10.
    const TBadCase cases[] = {
        {".5", "(1): Syntax Error", 1},
        {"(1", "(3): ')' Expected", 3},
        {"[1+2)", "(5): ']' Expected", 5},
        {"{1", "(3): '}' Expected", 3},
        {"FOO", "(4): Unknown identifier 'FOO'", 4},
        {"CH1+", "(5): Syntax Error", 5},
        {"SIN 1", "(5): '(' Expected", 5},
        {"LOG(8)", "(6): Not enough parameters - ',' Expected", 6},
        {"SIN(1", "(6): ')' Expected", 6},
        {"1 2", "(3): Syntax Error", 3},
        {"", "(1): Syntax Error", 1},
        {"2*", "(3): Syntax Error", 3},
        {"3000000000", "(10): Integer overflow", 10},
        {"1E+5", "(3): '+' after the exponent mark: write 1E5, or 1*E+5 for the constant e", 3},
        {"2^CH1", "(3): Exponent is vector", 3},
        {"1E1234567", "(9): Exponent too large", 9},
    };
    for (const auto& c : cases) {
        TExpression e;
        try {
            e.LoadFromString(c.Text);
            ADD_FAILURE() << c.Text << " parsed";
        } catch (const EDFEvalLoadError& x) {
            EXPECT_STREQ(x.what(), c.Message) << c.Text;
            EXPECT_EQ(x.Pos(), c.Pos) << c.Text;
        }
        // A failed load must leave nothing that could be evaluated, so both state queries are
        // checked after the exception.
        EXPECT_TRUE(e.IsEmpty()) << c.Text;
        EXPECT_FALSE(e.EquationValid()) << c.Text;
    }
}

TEST(FormulaTest, NestingIsCappedWithAClearError) {
    const int deep = kFormulaMaxDepth + 1;
    // Parentheses and unary minus both count towards the depth. The unclosed brackets must hit the
    // cap before the parser gets to the end of the text and complains about a missing ']'.
    for (const std::string& text : {std::string(deep, '(') + "1" + std::string(deep, ')'), std::string(deep, '-') + "1",
                                    std::string(100000, '[')}) {
        TExpression e;
        try {
            e.LoadFromString(text);
            ADD_FAILURE() << "parsed";
        } catch (const EDFEvalLoadError& x) {
            EXPECT_NE(std::string(x.what()).find("nested too deeply"), std::string::npos) << x.what();
        }
    }
    // One level below the cap must still parse, so the limit cannot creep down unnoticed.
    const int ok = kFormulaMaxDepth - 1;
    EXPECT_EQ(Scalar(std::string(ok, '(') + "1" + std::string(ok, ')')), 1);
}

TEST(FormulaTest, EvaluationErrors) {
    // Unlike LN(-1), which yields NaN, these raise an error from Eval although the text parses.
    const TBadCase cases[] = {
        {"SQRT(-1)", "Square Root from Neg number", -1},
        {"(-8)^(1/3)", "(0): Neg number to fractional power", 0},
        {"LOG(CH1, CH2)", "Base of the logarithm is vector", -1},
    };
    std::vector<double> pts{0.25, 0.5};
    TMathOperand op = test::Operand(pts);
    TFormulaSources s;
    s.Signals[0] = s.Signals[1] = &op;
    for (const auto& c : cases) {
        // The same error is required from the point 0 preview and from the full evaluation.
        for (bool zero : {true, false}) {
            TExpression e;
            e.LoadFromString(c.Text);
            try {
                e.Eval(s, zero);
                ADD_FAILURE() << c.Text;
            } catch (const EDFEvalLoadError& x) {
                EXPECT_STREQ(x.what(), c.Message) << c.Text;
                EXPECT_EQ(x.Pos(), c.Pos) << c.Text;
            }
        }
    }
}

// The numpy table: formula -> expected points over its two inputs CH1 and CH2; "nan" is an absent point.
std::map<std::string, std::vector<double>> FormulaFixtures() {
    // Each line holds a name, a point count and the points. If the file cannot be opened the map
    // comes back empty, which the caller has to catch.
    std::map<std::string, std::vector<double>> t;
    std::ifstream f(test::TestsDir() + "/analysis/math/formula_fixtures.txt");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string name, word;
        size_t n = 0;
        // Extraction stops at white space, so a formula in the table must be written without
        // spaces.
        s >> name >> n;
        std::vector<double> v;
        while (s >> word) v.push_back(word == "nan" ? NoPointValue : std::stod(word));
        // The declared count guards against a truncated or badly edited line.
        EXPECT_EQ(v.size(), n) << name;
        t[name] = v;
    }
    return t;
}

TEST(FormulaTest, SignalFormulasAgreeWithNumpy) {
    const auto table = FormulaFixtures();
    // CH1 and CH2 are entries themselves, so more than two means at least one further formula is
    // tested. This also stops the test from passing on a missing file.
    ASSERT_GT(table.size(), 2u);
    const std::vector<double> ch1 = table.at("CH1"), ch2 = table.at("CH2");
    const std::vector<double> ch1Before = ch1, ch2Before = ch2;
    TMathOperand a = test::Operand(ch1), b = test::Operand(ch2);
    TFormulaSources s;
    s.Signals[0] = &a;
    s.Signals[1] = &b;
    for (const auto& [text, expected] : table) {
        TExpression e;
        e.LoadFromString(text);
        TFormulaVector out;
        std::string error;
        ASSERT_TRUE(CalculateFormulaPoints(e, s, 0, out, &error)) << text << ": " << error;
        ASSERT_EQ(out.Re.size(), expected.size()) << text;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Absent points are compared exactly, since the marker is a sentinel and not a
            // measured number.
            if (expected[i] == NoPointValue) {
                EXPECT_EQ(out.Re[i], NoPointValue) << text << " at " << i;
            } else {
                // The tolerance is absolute up to magnitude 1 and relative above it: an expected
                // 5000 allows 5e-9.
                EXPECT_NEAR(out.Re[i], expected[i], 1e-12 * std::max(1.0, std::fabs(expected[i])))
                    << text << " at " << i;
            }
        }
        // The labels come from the first signal the formula names.
        EXPECT_EQ(out.Source, text.find("CH1") < text.find("CH2") ? 0 : 1) << text;
    }
    // The live signals were read, never written.
    EXPECT_EQ(ch1, ch1Before);
    EXPECT_EQ(ch2, ch2Before);
}

TEST(FormulaTest, SignalReferencesAndResults) {
    // Four points against eight, so the longer operand is read with a step of two.
    std::vector<double> p1{0.25, -1, NoPointValue, 4}, p2{1, 2, 3, 4, 5, 6, 7, 8};
    TMathOperand a = test::Operand(p1), b = test::Operand(p2);
    a.VoltNaDelenie = 0.2;
    a.Middle = 0.1;
    TFormulaSources s;
    s.Signals[0] = &a;
    s.Signals[5] = &b;  // F2

    // A signal alone is referred to, and the result is a copy with its scales.
    TExpression e;
    // Lower case on purpose: signal names are matched without regard to case.
    e.LoadFromString("ch1");
    EXPECT_TRUE(e.Eval(s, false).VectorAssignedWithSource());
    TFormulaVector out;
    ASSERT_TRUE(CalculateFormulaPoints(e, s, 0, out));
    EXPECT_EQ(out.Re, p1);
    EXPECT_EQ(out.VoltNaDelenie, 0.2);
    EXPECT_EQ(out.Middle, 0.1);

    // Operands of different lengths: the shorter one's count, the longer one taken every other point.
    e.LoadFromString("CH1+F2");
    // One bit per source slot, here 1 + 32 = 33.
    EXPECT_EQ(e.UsedSignals(), (1u << 0) | (1u << 5));
    ASSERT_TRUE(CalculateFormulaPoints(e, s, 0, out));
    // CH1 points 0, 1 and 3 meet F2 points 0, 2 and 6: 0.25+1, -1+3 and 4+7. The absent point 2
    // stays absent instead of taking part in the sum.
    EXPECT_EQ(out.Re, (std::vector<double>{1.25, 2, NoPointValue, 11}));

    // The preview reads point 0; an absent point 0 has no value.
    e.LoadFromString("CH1*2");
    EXPECT_DOUBLE_EQ(e.Eval(s, true).Scalar(), 0.5);
    std::vector<double> p3{NoPointValue, 1};
    TMathOperand c = test::Operand(p3);
    s.Signals[8] = &c;
    e.LoadFromString("M1+1");
    EXPECT_TRUE(std::isnan(e.Eval(s, true).Scalar()));

    // A complex spectrum's point 0 is its magnitude.
    std::vector<double> re{3, 1}, im{4, 1};
    TMathOperand z = test::Operand(re);
    z.Im = im;
    s.Signals[4] = &z;
    e.LoadFromString("F1");
    EXPECT_DOUBLE_EQ(e.Eval(s, true).Scalar(), 5);

    // A scalar formula fills a copy of the template signal; no value fills it with absent points.
    e.LoadFromString("2+3");
    ASSERT_TRUE(CalculateFormulaPoints(e, s, 0, out));
    // Four values because slot 0, the template passed in the call, holds the four points of CH1.
    EXPECT_EQ(out.Re, std::vector<double>(4, 5.0));
    EXPECT_EQ(out.VoltNaDelenie, 0.2);
    e.LoadFromString("1/0");
    ASSERT_TRUE(CalculateFormulaPoints(e, s, 0, out));
    EXPECT_EQ(out.Re, std::vector<double>(4, NoPointValue));

    // A signal that is not available, an invalid equation: no result, out untouched, a message.
    e.LoadFromString("CH3*2");
    std::string error;
    // A recognisable value, to show that a refused calculation does not clear or resize the
    // output.
    out.Re = {42};
    EXPECT_FALSE(CalculateFormulaPoints(e, s, 0, out, &error));
    EXPECT_EQ(error, "'CH3' is not available");
    EXPECT_EQ(out.Re, std::vector<double>{42});
    e.LoadFromString("CH1");
    // The text has parsed and CH1 is available, so only the validity flag can cause the refusal.
    e.SetEquationValid(false);
    EXPECT_FALSE(CalculateFormulaPoints(e, s, 0, out, &error));
    EXPECT_EQ(out.Re, std::vector<double>{42});
}

// The editor's preview evaluates point 0 alone; the function computes every point. For point 0 they agree,
// a division by zero included (no value in both, never the huge quotient of a guarded divisor).
TEST(FormulaTest, ThePreviewOfPointZeroIsTheComputedPointZero) {
    std::vector<double> p1{0.25, -1, 3}, p2{0, 2, 0};
    TMathOperand a = test::Operand(p1), b = test::Operand(p2);
    TFormulaSources s;
    s.Signals[0] = &a;
    s.Signals[1] = &b;
    // With CH1 = 0.25 and CH2 = 0 at point 0, CH2/CH1 is a plain 0 while CH1/CH2 has no value.
    // CH1/1E-60 is about 2.5e59: a tiny divisor that is not zero must still divide.
    for (const char* text : {"CH1/0", "CH1/CH2", "1/CH2", "CH1/(CH2-CH2)", "(CH1+1)/CH2*2", "CH1/0.5", "CH1*2+1",
                             "CH1/1E-60", "-CH1/CH2", "LN(CH2)", "CH2/CH1"}) {
        TExpression e;
        e.LoadFromString(text);
        const double preview = e.Eval(s, true).Scalar();
        TFormulaVector out;
        ASSERT_TRUE(CalculateFormulaPoints(e, s, 0, out)) << text;
        ASSERT_FALSE(out.Re.empty()) << text;
        // The preview signals a missing value with NaN and the vector with NoPointValue, so the
        // two cannot be compared directly.
        if (std::isnan(preview)) {
            EXPECT_EQ(out.Re[0], NoPointValue) << text << " computes " << out.Re[0];
        } else {
            EXPECT_NEAR(out.Re[0], preview, 1e-12 * std::max(1.0, std::fabs(preview))) << text;
        }
    }
}

TEST(FormulaTest, AFailedParseClearsThePreviousTree) {
    TExpression e;
    e.LoadFromString("1+1");
    EXPECT_EQ(e.Text(), "1+1");
    // The failure comes after a successful load, so an old tree left in place would show up in the
    // checks below.
    EXPECT_THROW(e.LoadFromString("1+"), EDFEvalLoadError);
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_EQ(e.Text(), "");
    // Evaluating an empty expression throws the same exception type as a parse error, so one
    // handler covers both.
    EXPECT_THROW(e.Eval({}, true), EDFEvalLoadError);
}

}  // namespace
}  // namespace zs
