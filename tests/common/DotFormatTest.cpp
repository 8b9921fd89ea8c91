/*
 * Pins how reals are written and read as text with a dot as the decimal separator, down to single
 * digits, exponent forms and error messages. Most tests compare literal inputs with literal
 * results; one sends random bit patterns through the writer and back through the reader. A fixture
 * at the end repeats some of the conversions under a locale with a decimal comma and is skipped
 * where that locale is missing. The tone test stands apart: it checks the fallback a dialog
 * service inherits.
 */
#include <gtest/gtest.h>

#include "support/CommaLocale.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <stdexcept>
#include <vector>

#include "common/DialogService.h"
#include "common/DotFormat.h"

namespace zs {
namespace {

TEST(DotFormatTest, StrToFloatDotReadsDotDecimals) {
    // Compared with ==, not with a tolerance, so the reader has to give the nearest double. Blanks
    // around the number are allowed.
    const std::pair<const char*, double> good[] = {{"1.5", 1.5}, {" 2.5 ", 2.5}, {"-1e-3", -0.001}, {"+4", 4},
                                                   {".5", 0.5},  {"1E5", 1e5},   {"7", 7},          {"1.5E-7", 1.5e-7}};
    for (auto [text, value] : good) EXPECT_EQ(StrToFloatDot(text), value) << text;
    // Blanks inside a number, hexadecimal notation and a value beyond the range of a double are
    // refused; the standard strtod would take 0x10 and turn 1e400 into infinity.
    for (const char* bad : {"1,5", "", "   ", "abc", "1.5x", "+-1", "1 5", "0x10", "1e400"}) {
        try {
            StrToFloatDot(bad);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining texts are
            // still tried.
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const std::invalid_argument& e) {
            // The message quotes the text untrimmed: three blanks appear as three blanks between
            // the quotes.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid floating point value");
        }
    }
}

TEST(DotFormatTest, FloatToStrDotGeneralFormat) {
    // The change to an exponent shows at both ends: 1e14 has 15 digits before the point and stays
    // plain, 1e15 has 16 and does not; 0.0001 stays plain, 0.00001 becomes 1E-5. Positive
    // exponents carry no plus sign.
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},
        {0, "0"},
        {-1.5, "-1.5"},
        {100, "100"},
        {123456.789, "123456.789"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},  // more digits before the point than the precision
        {1.5e-7, "1.5E-7"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-2.5e300, "-2.5E300"},
        {0.1 + 0.2, "0.30000000000000004"},  // 15 digits would not read back
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (auto [x, text] : cases) EXPECT_EQ(FloatToStrDot(x), text) << x;
}

TEST(DotFormatTest, FloatToStrDotAlwaysReadsBack) {
    std::mt19937_64 engine(1234);
    // The smallest subnormal, the smallest normal and the largest finite double, then two
    // fractions without an end in binary.
    std::vector<double> values{5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1.0 / 3, 2.0 / 3 * 1e-5};
    for (int i = 0; i < 5000; ++i) {
        double d;
        // Random bits, rather than a uniform distribution, spread the values over the whole range
        // of exponents. The fixed seed gives the same patterns at every run.
        const uint64_t bits = engine();
        std::memcpy(&d, &bits, sizeof d);
        // NaN patterns would fail the comparison below, since NaN is unequal to itself; NaN and
        // infinity have their own checks after the loop.
        if (std::isfinite(d)) values.push_back(d);
    }
    for (double x : values) EXPECT_EQ(StrToFloatDot(FloatToStrDot(x)), x) << FloatToStrDot(x);
    EXPECT_EQ(StrToFloatDot(FloatToStrDot(-HUGE_VAL)), -HUGE_VAL);
    EXPECT_TRUE(std::isnan(StrToFloatDot(FloatToStrDot(NAN))));
}

TEST(DotFormatTest, FloatToStrFDot) {
    const double pi = 3.14159265358979;
    EXPECT_EQ(FloatToStrFDot(ffFixed, 15, 2, pi), "3.14");
    // Three significant digits leave 3.14, and the five decimals asked for are filled with zeros.
    EXPECT_EQ(FloatToStrFDot(ffFixed, 3, 5, pi), "3.14000");  // precision first, then padded
    EXPECT_EQ(FloatToStrFDot(ffFixed, 15, 0, 0.75), "1");
    EXPECT_EQ(FloatToStrFDot(ffFixed, 15, 2, -0.001), "0.00");  // no "-0.00"
    EXPECT_EQ(FloatToStrFDot(ffFixed, 15, 3, -0.0006), "-0.001");
    EXPECT_EQ(FloatToStrFDot(ffFixed, 15, 2, 0.125), "0.12");  // an exact half goes to the even digit
    // Rounding carries through to a new leading digit: 99.96 becomes 100.0.
    EXPECT_EQ(FloatToStrFDot(ffFixed, 15, 1, 99.96), "100.0");
    EXPECT_EQ(FloatToStrFDot(ffFixed, 4, 2, 123456.0), "1.235E5");  // too many digits: scientific
    // With ffExponent the precision counts all mantissa digits and the next argument is the least
    // number of exponent digits: 2 gives E+03, 3 gives E-010 and 0 gives E+0.
    EXPECT_EQ(FloatToStrFDot(ffExponent, 4, 2, 1234.56), "1.235E+03");
    EXPECT_EQ(FloatToStrFDot(ffExponent, 6, 3, -1.5e-10), "-1.50000E-010");
    EXPECT_EQ(FloatToStrFDot(ffExponent, 3, 0, 0), "0.00E+0");
    EXPECT_EQ(FloatToStrFDot(ffGeneral, 4, 0, 123456), "1.235E5");
    // The general format pads its exponent in the same way, 20 to 020, but writes no plus sign and
    // drops trailing zeros.
    EXPECT_EQ(FloatToStrFDot(ffGeneral, 15, 3, 1e20), "1E020");
    EXPECT_EQ(FloatToStrFDot(ffGeneral, 15, 0, 2.50), "2.5");
    // The separator is taken from the settings, so the expectation holds whatever it is set to.
    const std::string sep = DotFormatSettings().ThousandSeparator;
    EXPECT_EQ(FloatToStrFDot(ffNumber, 15, 2, -1234567.891), "-1" + sep + "234" + sep + "567.89");
    EXPECT_EQ(FloatToStrFDot(ffNumber, 15, 0, 999), "999");
    EXPECT_EQ(DotFormatSettings().DecimalSeparator, '.');
}

TEST(DotFormatTest, FormatDot) {
    EXPECT_EQ(FormatDot("%.2f|%g|%.1e|%d|%s", 1.5, 0.25, 12345.0, 7, "x"), "1.50|0.25|1.2e+04|7|x");
    // The result is 1005 characters long, so one cut to a small fixed buffer would not compare
    // equal.
    const std::string longText(1000, 'a');
    EXPECT_EQ(FormatDot("%s%.3f", longText.c_str(), 2.0), longText + "2.000");
}

// Tones go to the state's dialog service; one without a speaker of its own gives its beep, and the
// default service neither beeps nor waits out the length.
TEST(DotFormatTest, BeepToneNeverBlocksAndUsesTheService) {
    DefaultDialogService().BeepTone(1000, 60000);
    struct TBeepOnly : IDialogService {
        void ShowMessage(const std::string&) override {}
        int Ask(const std::string&, const std::string&, const std::vector<std::string>&, int d) override { return d; }
        void Beep() override { ++beeps; }
        int beeps = 0;
    } service;
    // TBeepOnly overrides Beep but not BeepTone, so this runs the inherited version, which has to
    // end in exactly one Beep.
    service.BeepTone(2300, 1000);
    EXPECT_EQ(service.beeps, 1);
}

// Runs a test under a locale that writes "," as decimal separator.
class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running.
        if (!locale.Enter()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    test::CommaLocale locale;
};

TEST_F(CommaLocaleTest, ConversionsStillUseTheDot) {
    EXPECT_EQ(StrToFloatDot("1.5"), 1.5);
    // The comma stays an error even where the C library's own conversions would take it as the
    // decimal separator.
    EXPECT_THROW(StrToFloatDot("1,5"), std::invalid_argument);
    EXPECT_EQ(FloatToStrDot(1.5), "1.5");
    EXPECT_EQ(FloatToStrDot(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FloatToStrFDot(ffFixed, 15, 3, 2.25), "2.250");
    EXPECT_EQ(FormatDot("%.2f %g", 1.5, 0.25), "1.50 0.25");
}

}  // namespace
}  // namespace zs
