#include "analysis/math/Formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MathFixture.h"
#include "signal/SignalTypes.h"

namespace zs {
namespace {

using test::Fixture;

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
    const TScalarCase cases[] = {
        {"2+3*4", 14},         {"2^3^2", 512},           {"-2^2", 4},        {"2**3", 8},
        {"[1+2]*{3}", 9},      {"LOG(8, 2)", 3},         {"sin(pi/2)", 1},   {"1E-2", 0.01},
        {"1.", 1},             {"2E", 2},                {"  7 - 2 - 1 ", 4}, {"12/3/2", 2},
        {"--3", 3},            {"+3", 3},                {"ROUND(2.5)", 2},  {"ROUND(3.5)", 4},
        {"TRUNC(-2.7)", -2},   {"INT(2.7)", 2},          {"ARCCTG(1)", M_PI / 4}, {"ln(e)", 1},
        {"lg(1000)", 3},       {"exp(1)", std::exp(1.0)}, {"sqrt(16)+abs(-2)", 6}, {"CTG(pi/4)", 1},
        {"ARCSIN(1)", M_PI / 2}, {"2*-3", -6},           {"1.25E2", 125},    {"2^-1", 0.5},
    };
    for (const auto& c : cases) EXPECT_NEAR(Scalar(c.Text), c.Expected, 1e-12) << c.Text;
}

TEST(FormulaTest, ValuesWithoutAResultAreNaNNeverAnError) {
    for (const char* text : {"1/0", "LG(0)", "LN(-1)", "ARCSIN(2)", "LOG(-8, 2)", "LG(0)*2+1", "CTG(0)", "LOG(8, 1)"})
        EXPECT_TRUE(std::isnan(Scalar(text))) << text;
}

struct TBadCase {
    const char* Text;
    const char* Message;
    int Pos;
};

TEST(FormulaTest, BadFormulasGiveTheirErrorAndPosition) {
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
        EXPECT_TRUE(e.IsEmpty()) << c.Text;
        EXPECT_FALSE(e.EquationValid()) << c.Text;
    }
}

TEST(FormulaTest, NestingIsCappedWithAClearError) {
    const int deep = kFormulaMaxDepth + 1;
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
    const int ok = kFormulaMaxDepth - 1;
    EXPECT_EQ(Scalar(std::string(ok, '(') + "1" + std::string(ok, ')')), 1);
}

TEST(FormulaTest, EvaluationErrors) {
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

}  // namespace
}  // namespace zs
