/*
 * Checks small numeric, text and array procedures against fixed arguments, often as a table of
 * cases run in a loop. Two ways of failing run through the tests: broken preconditions such as
 * misordered bounds or a short array throw EAssertionFailed, while unreadable text is reported by
 * a flag or a special return value. Array procedures take the index of the last cell, not a count,
 * so an argument of 3 covers four cells. The noise tests compare generators with equal seeds, and
 * the process-wide generator is seeded before use because its state is shared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"

namespace zs {
namespace {

TEST(NumericProcsTest, Comparisons) {
    EXPECT_TRUE(DiffersByMoreThan(0.1, 1.0, 1.2));
    EXPECT_FALSE(DiffersByMoreThan(0.5, 1.0, 1.2));
    EXPECT_TRUE(DiffersByPercent(1, 100, 98));  // 2 > 1 % of 100
    // The percentage is taken of the size of the reference: 0.5 is not above 1 % of 100, though
    // the reference is negative.
    EXPECT_FALSE(DiffersByPercent(1, -100, -99.5));
    // The value comes first here and the bounds may be given high to low; IsInRangeRelTol below
    // takes the value last.
    EXPECT_TRUE(IsInRangeInt(5, 10, 1));
    EXPECT_FALSE(IsInRangeInt(11, 10, 1));
    // The tolerance absorbs rounding only: an excess of 1e-13 over 2 still counts as inside, 1e-9
    // does not.
    EXPECT_TRUE(IsInRangeRelTol(2, 1, 2 + 1e-13));
    EXPECT_FALSE(IsInRangeRelTol(1, 2, 2 + 1e-9));
    EXPECT_TRUE(IsInRangeRelTol(-2, -1, -2 - 1e-13));
}

TEST(NumericProcsTest, ClampsAssertOrderedBounds) {
    int i = 12;
    ClampIntToRange(i, 0, 10);
    EXPECT_EQ(i, 10);
    double d = -3;
    ClampFloatToRange(d, 5, -1);  // hi first
    EXPECT_EQ(d, -1);
    try {
        // Equal bounds are refused as well as reversed ones. The integer version takes low then
        // high, the float version high then low, so swapping one for the other asserts.
        ClampIntToRange(i, 5, 5);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Assertion failure");
    }
    EXPECT_THROW(ClampFloatToRange(d, -1, 5), EAssertionFailed);
    double a = 3, b = 1;
    SortTwoDoubles(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST(NumericProcsTest, NearestByRatio) {
    struct Case {
        int a, b, x, expected;
    };
    // For 10 and 100 the switch lies at the geometric mean, sqrt(10 * 100) = 31.6, so 30 goes to
    // 10 and 32 to 100. By plain distance both would go to 10.
    const Case cases[] = {
        {10, 100, 30, 10},   // 100/30 >= 30/10
        {10, 100, 32, 100},  // past the geometric mean
        {100, 10, 30, 10},   // bounds in either order
        {10, 100, 5, 10},
        {10, 100, 500, 100},
        // No division by zero: a bound of 0 is infinitely far by ratio, so b wins ...
        {0, 100, 1, 100},
        {0, 10, 9, 10},
        // ... and x = 0 is not above a.
        {0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestByRatio(static_cast<uint32_t>(c.a), static_cast<uint32_t>(c.b), static_cast<uint32_t>(c.x)),
                  static_cast<uint32_t>(c.expected))
            << c.a << " " << c.b << " " << c.x;
        // The unsigned and the signed version must agree on the whole table.
        EXPECT_EQ(NearestByRatioInt(c.a, c.b, c.x), c.expected) << c.a << " " << c.b << " " << c.x;
    }
    // Negative bounds exist only for the signed version, so they stand outside the shared table.
    EXPECT_EQ(NearestByRatioInt(-5, 5, 0), -5);
    EXPECT_EQ(NearestByRatioInt(-10, 0, -3), 0);
}

TEST(NumericProcsTest, Interpolation) {
    // After x come two points, each as y then x: 20 at 2 and 10 at 1. Halfway between them, at
    // 1.5, the result is 15.
    EXPECT_DOUBLE_EQ(InterpolateLinear(1.5, 20, 2, 10, 1), 15);
    EXPECT_DOUBLE_EQ(InterpolateLinear(7, 20, 3, 10, 3), 15);  // x1 = x0: the mean
    EXPECT_DOUBLE_EQ(InterpolateByFraction(2, 4, 0.25), 2.5);
}

TEST(NumericProcsTest, LogScalePercent) {
    EXPECT_NEAR(LogScalePercent(1, 100, 10), 50, 1e-12);
    EXPECT_NEAR(LogScalePercent(100, 1, 10), 50, 1e-12);
    // Values outside the scale are not clamped: 1000 is three decades up on a scale of two, hence
    // 150.
    EXPECT_NEAR(LogScalePercent(1, 100, 1000), 150, 1e-12);
    EXPECT_EQ(LogScalePercent(1, 100, 0), 0);
    EXPECT_EQ(LogScalePercent(1, 100, -5), 0);
    // Degenerate scales give 0 instead of NaN or infinity.
    for (auto [a, b] : std::vector<std::pair<double, double>>{{5, 5}, {0, 100}, {100, 0}, {-1, -100}, {0, 0}}) {
        const double r = LogScalePercent(a, b, 10);
        EXPECT_EQ(r, 0) << a << " " << b;
    }
    // Bounds of opposite sign assert, whereas two negative bounds or a zero bound just give 0, as
    // in the loop above.
    EXPECT_THROW(LogScalePercent(-1, 100, 10), EAssertionFailed);
}

TEST(NumericProcsTest, WrapToPeriod) {
    struct Case {
        double period, x, expected;
    };
    // The result lies in [0, period), also for negative x: -3 becomes 7, and -1.25 with period 0.5
    // becomes -1.25 + 3 * 0.5 = 0.25.
    const Case cases[] = {
        {10, 25, 5},  {10, 0, 0},   {10, 10, 0},    {10, -3, 7},
        {10, -10, 0},  // an exact negative multiple lies at 0, not at the period
        {10, -20, 0}, {10, -25, 5}, {360, -720, 0}, {0.5, -1.25, 0.25},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(WrapToPeriod(c.period, c.x), c.expected) << c.period << " " << c.x;
    // 0.1 has no exact binary form, so the quotients here carry rounding errors. The result must
    // still neither reach the period nor fall below 0.
    for (double x = -7.3; x < 7.3; x += 0.1) {
        const double r = WrapToPeriod(0.1, x);
        EXPECT_GE(r, 0) << x;
        EXPECT_LT(r, 0.1) << x;
    }
    EXPECT_THROW(WrapToPeriod(0, 1), EAssertionFailed);
}

TEST(NumericProcsTest, DistanceToSegment) {
    EXPECT_DOUBLE_EQ(DistanceToSegment(5, 3, 0, 0, 10, 0), 3);    // foot on the segment
    // The foot of the perpendicular would be at x = 13, past the end, so the distance is to the
    // end point (10, 0): sides 3 and 4 give 5.
    EXPECT_DOUBLE_EQ(DistanceToSegment(13, 4, 0, 0, 10, 0), 5);   // beyond the end
    EXPECT_DOUBLE_EQ(DistanceToSegment(-3, -4, 0, 0, 10, 0), 5);  // before the start
    EXPECT_DOUBLE_EQ(DistanceToSegment(4, 5, 1, 1, 1, 1), 5);     // zero length
    // A slanted segment on y = x + 2: the foot is (0.5, 2.5), at a distance of sqrt(0.25 + 0.25).
    EXPECT_NEAR(DistanceToSegment(0, 3, -1, 1, 1, 3), std::sqrt(0.5), 1e-12);
}

TEST(NumericProcsTest, Decibels) {
    EXPECT_DOUBLE_EQ(AmplitudeToDb(10), 20);
    EXPECT_DOUBLE_EQ(AmplitudeToDb(0.1), -20);
    // The formula would give -4020 here. Tiny, zero and negative amplitudes get the fixed value
    // -4444 instead, and power ratios of 0 get -2222, so no logarithm of 0 is taken.
    EXPECT_EQ(AmplitudeToDb(1e-201), -4444);
    EXPECT_EQ(AmplitudeToDb(0), -4444);
    EXPECT_EQ(AmplitudeToDb(-1), -4444);
    EXPECT_DOUBLE_EQ(PowerRatioToDb(100), 20);
    EXPECT_EQ(PowerRatioToDb(0), -2222);
    EXPECT_DOUBLE_EQ(DbToAmplitude(-20), 0.1);
}

TEST(NumericProcsTest, CorrectValueE12) {
    struct Case {
        int mode;
        double x, expected;
    };
    // Mode 0 takes the nearest step, 1 the next step up and -1 the next one down. Between 2 and
    // 2.5 the midpoint is 2.25, so 2.2 goes to 2 in mode 0 and to 2.5 in mode 1. Values already on
    // a step, such as 0.002 and 1000, stay in mode 1; 1 itself is the exception.
    const Case cases[] = {
        {0, 2.2, 2},
        {1, 2.2, 2.5},
        {-1, 2.2, 2},
        {0, 2.25, 2.5},  // the midpoint goes up
        {0, 7e6, 8e6},
        {-1, 7e6, 6e6},
        {1, 9.5, 10},
        {-1, 9.5, 8},
        {1, 0.002, 0.002},
        {1, 2.2e-9, 2.5e-9},
        {0, 330, 300},
        {1, 1000, 1000},
        {1, 1, 1.2},  // 1 lies in the first interval
        {1, 1.1e-30, 1.2e-30},
        // Below 1e-64, and from 1e-32 to 1e-30, the result is 0.
        {0, 1e-65, 0},
        {1, 0, 0},
        {1, 5e-31, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CorrectValueE12(c.mode, c.x), c.expected) << c.mode << " " << c.x;
    try {
        // 1e-40 lies between the two ranges that give 0, and there the procedure asserts instead.
        CorrectValueE12(0, 1e-40);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "CorrectValueE12 - Value = 0");
    }
    EXPECT_THROW(CorrectValueE12(0, -2), EAssertionFailed);
}

TEST(NumericProcsTest, IsOneDigitMantissa) {
    // Accepted are 1, 2 and 5 times a power of ten, whatever the sign; 3 is refused although it
    // has one digit. The tolerance lies between 1e-6, accepted, and 1e-5, refused.
    for (double x : {1.0, 2e-3, 5e6, 0.5, -2.0, 1.000001}) EXPECT_TRUE(IsOneDigitMantissa(x)) << x;
    for (double x : {3.0, 1.5, 0.0, 1.00001, 20.5}) EXPECT_FALSE(IsOneDigitMantissa(x)) << x;
}

TEST(NumericProcsTest, BitsAndCodes) {
    // A negative n is counted like -n - 1: -129 like 128, which takes 8 bits, and -2 like 1, which
    // takes one. 0 still takes one bit.
    const std::pair<int32_t, int> bits[] = {{0, 1},           {1, 1},          {2, 2},         {255, 8},
                                            {256, 9},         {-1, 1},         {-2, 1},        {-129, 8},
                                            {0x40000000, 31}, {INT32_MAX, 32}, {INT32_MIN, 32}};
    for (auto [n, expected] : bits) EXPECT_EQ(BitsNeeded(n), expected) << n;
    EXPECT_EQ(DecodeLogCode(0), 0);
    // The high four bits e select a segment with step 2^e that starts at 16 * (2^e - 1); the low
    // four bits count steps. Code 17 is 16 + 1 * 2 = 18, code 32 is 16 * 3 = 48.
    EXPECT_EQ(DecodeLogCode(16), 16);
    EXPECT_EQ(DecodeLogCode(17), 18);
    EXPECT_EQ(DecodeLogCode(32), 48);
    EXPECT_EQ(DecodeLogCode(255), 15 * 32768 + 16 * 32767);
}

TEST(NumericProcsTest, DivideColorChannels) {
    // The top byte passes through unchanged; only the three lower bytes are divided, so 0x40
    // becomes 0x20.
    EXPECT_EQ(DivideColorChannels(0x80402010u, 2), 0x80201008u);
    // f below 0.1 counts as 0.1; channels are limited to 255.
    EXPECT_EQ(DivideColorChannels(0x00402010u, 0.01), 0x00FFFFA0u);
    // Halves go to the even neighbour: 3/2 -> 2, 5/2 -> 2.
    EXPECT_EQ(DivideColorChannels(0x00000503u, 2), 0x00000202u);
}

TEST(NumericProcsTest, NoiseSampleIsRepeatableAndGaussian) {
    TNoiseGenerator a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Sample(1, 0), b.Sample(1, 0));
    TNoiseGenerator g(7);
    const int n = 200000;
    double sum = 0, sum2 = 0;
    int within1 = 0, within2 = 0;
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        // The first argument is the deviation, the second the mean.
        const double v = g.Sample(2, 5);
        sum += v;
        sum2 += (v - 5) * (v - 5);
        const double z = std::fabs(v - 5) / 2;
        within1 += z <= 1;
        within2 += z <= 2;
        largest = std::max(largest, z);
    }
    // The mean of 200000 samples has a standard error of 2 / sqrt(200000), about 0.0045, so the
    // limit of 0.02 is wide. The fixed seed makes the outcome repeatable as well.
    EXPECT_NEAR(sum / n, 5, 0.02);
    EXPECT_NEAR(std::sqrt(sum2 / n), 2, 0.03);
    EXPECT_NEAR(static_cast<double>(within1) / n, 0.6827, 0.01);
    EXPECT_NEAR(static_cast<double>(within2) / n, 0.9545, 0.01);
    // An unbounded normal distribution would pass four deviations about a dozen times in 200000
    // samples, so this checks that the tails are cut off.
    EXPECT_LE(largest, 4.0);
    EXPECT_EQ(g.Calls(), static_cast<uint64_t>(n));
}

TEST(NumericProcsTest, EveryNineThousandNineHundredSeventyThirdCallDrawsTwice) {
    TNoiseGenerator samples(3), plain(3);
    for (int i = 0; i < 9972; ++i) samples.Sample(1, 0);
    for (int i = 0; i < 9972; ++i) plain.Uniform();
    // Comparing the next uniform value shows whether both generators have used up equally many
    // draws: 9972 samples took 9972.
    EXPECT_EQ(samples.Uniform(), plain.Uniform());
    samples.Seed(3);
    plain.Seed(3);
    for (int i = 0; i < 9973; ++i) samples.Sample(1, 0);
    // One more than the number of samples, for the extra draw of call 9973.
    for (int i = 0; i < 9974; ++i) plain.Uniform();
    EXPECT_EQ(samples.Uniform(), plain.Uniform());
}

TEST(NumericProcsTest, DefaultNoiseGeneratorCanBeSeeded) {
    // RandomNoiseSample draws from this shared generator, so seeding it removes the effect of
    // earlier use in the process.
    DefaultNoiseGenerator().Seed(11);
    TNoiseGenerator own(11);
    EXPECT_EQ(RandomNoiseSample(0.5, 1), own.Sample(0.5, 1));
}

TEST(NumericProcsTest, HexTexts) {
    bool ok = false;
    EXPECT_EQ(HexDigitValue('7', ok), 7);
    EXPECT_TRUE(ok);
    EXPECT_EQ(HexDigitValue('f', ok), 15);
    EXPECT_EQ(HexDigitValue('B', ok), 11);
    HexDigitValue('g', ok);
    EXPECT_FALSE(ok);

    EXPECT_EQ(HexTextToInt("aB", ok), 171u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(HexTextToInt("FFFFFFFF", ok), 0xFFFFFFFFu);
    EXPECT_TRUE(ok);
    // Refused are empty text, more than eight digits, a foreign letter and a trailing blank.
    for (const char* bad : {"", "123456789", "1G", "12 "}) {
        HexTextToInt(bad, ok);
        EXPECT_FALSE(ok) << bad;
    }

    // This flag has the opposite sense to ok above; it starts as true so that a success must clear
    // it.
    bool failed = true;
    EXPECT_EQ(HexStrToInt("FF", failed), 255);
    EXPECT_FALSE(failed);
    EXPECT_EQ(HexStrToInt("$10", failed), 16);
    EXPECT_FALSE(failed);
    for (const char* bad : {"zz", "", "$", "-1", "1 2", "100000000"}) {
        EXPECT_EQ(HexStrToInt(bad, failed), -5555) << bad;
        EXPECT_TRUE(failed) << bad;
    }
    // Eight digits with the top bit set give a negative int32 and count as failed, so callers have
    // to look at the flag.
    EXPECT_LT(HexStrToInt("80000000", failed), 0);
    EXPECT_TRUE(failed);
}

TEST(NumericProcsTest, ParseIntList) {
    std::vector<int32_t> v(4, -9);
    // Numbers are read as hexadecimal even without a prefix: "10" is 16.
    EXPECT_EQ(ParseIntList("10, FF", v, 3), 2);
    EXPECT_EQ(v[0], 16);
    EXPECT_EQ(v[1], 255);
    EXPECT_EQ(ParseIntList("\ta\t b,,c d e f", v, 3), 4);  // count + 1 values at most
    EXPECT_EQ(v[3], 13);
    // Unreadable text gives the negated number of values before it, here two.
    EXPECT_EQ(ParseIntList("1 2 zz 3", v, 3), -2);
    EXPECT_EQ(ParseIntList("", v, 3), 0);
    EXPECT_THROW(ParseIntList("1", v, 4), EAssertionFailed);  // 5 cells needed
}

TEST(NumericProcsTest, ParseFloatList) {
    std::vector<double> v(5, 9);
    EXPECT_EQ(ParseFloatList(" 1.5, 2e3 -4", v, 4), 3);
    EXPECT_EQ(v, (std::vector<double>{1.5, 2000, -4, 0, 0}));
    // Unlike ParseIntList, the count stays positive when bad text ends the reading. Cells without
    // a value are set to 0, which the initial 9s make visible.
    EXPECT_EQ(ParseFloatList("1.5 x 3", v, 4), 1);
    EXPECT_EQ(v, (std::vector<double>{1.5, 0, 0, 0, 0}));
    EXPECT_EQ(ParseFloatList("1 2 3 4 5 6 7", v, 2), 3);
}

TEST(NumericProcsTest, ExtractLeading) {
    std::string t = " ,1.5,2 x";
    double x = 0;
    EXPECT_TRUE(ExtractLeadingFloat(t, x));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(t, "2 x");
    EXPECT_TRUE(ExtractLeadingFloat(t, x));
    EXPECT_EQ(x, 2);
    // The unreadable "x" is removed from the text although the call fails, so a loop over the text
    // still moves on.
    EXPECT_FALSE(ExtractLeadingFloat(t, x));
    EXPECT_EQ(t, "");
    EXPECT_FALSE(ExtractLeadingFloat(t, x));  // empty text

    t = "12 -7,$10 1.5";
    int n = 0;
    EXPECT_TRUE(ExtractLeadingWord(t, n));
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(ExtractLeadingWord(t, n));
    EXPECT_EQ(n, -7);
    EXPECT_TRUE(ExtractLeadingWord(t, n));
    // A leading $ marks hexadecimal; other words are decimal, and "1.5" is refused because it is
    // no integer.
    EXPECT_EQ(n, 16);
    EXPECT_FALSE(ExtractLeadingWord(t, n));
    EXPECT_FALSE(ExtractLeadingWord(t = "99999999999", n));
}

// Stands in for the screen: it keeps the messages for comparison and answers a question with the
// last argument of Ask.
class TRecordingDialogs : public IDialogService {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    int Ask(const std::string&, const std::string&, const std::vector<std::string>&, int d) override { return d; }
    std::vector<std::string> Messages;
};

TEST(NumericProcsTest, ExtractLeadingInt) {
    TRecordingDialogs dialogs;
    std::string t = "  42 abc def ";
    EXPECT_EQ(ExtractLeadingInt(t, &dialogs), 42);
    EXPECT_EQ(t, "abc def");
    // On failure the bad word is already gone when the message is built, so the message shows the
    // rest, "def", and not "abc".
    EXPECT_EQ(ExtractLeadingInt(t, &dialogs), -1);
    EXPECT_EQ(t, "def");
    std::string empty;
    EXPECT_EQ(ExtractLeadingInt(empty, &dialogs), -1);
    EXPECT_EQ(dialogs.Messages, (std::vector<std::string>{"Bad String def", "Bad String "}));
}

TEST(NumericProcsTest, TextProcedures) {
    EXPECT_EQ(RemoveParenthesized("Volts (V) max"), "Volts  max");
    // One call removes only the first pair and keeps the blanks on both sides of it.
    EXPECT_EQ(RemoveParenthesized("a (b) (c)"), "a  (c)");
    EXPECT_EQ(RemoveParenthesized("no (close"), "no (close");
    EXPECT_EQ(RemoveAllBlanks(" 1 2  3 "), "123");
    const struct {
        int n;
        const char* expected;
    } marks[] = {{1, "abc"}, {2, "abc"}, {3, "abc  def"}, {4, "abc  def   ghi"}, {6, "abc  def   ghi"}};
    for (const auto& m : marks) {
        std::string s = "abc  def   ghi";
        TruncateAtMarker(s, m.n);
        EXPECT_EQ(s, m.expected) << m.n;
    }
}

TEST(NumericProcsTest, WideCharArrays) {
    std::vector<char16_t> a(5, u'x');
    StrToWideCharArray(a, 4, "ab");
    // Cells after the text are zeroed up to the last index, so nothing of the old content remains.
    EXPECT_EQ(a, (std::vector<char16_t>{u'a', u'b', 0, 0, 0}));
    EXPECT_EQ(WideCharArrayToStr(a, 4), "ab");
    StrToWideCharArray(a, 4, "abcdefg");  // filled, no terminator
    // With no terminator in the array, reading has to stop at the last index.
    EXPECT_EQ(WideCharArrayToStr(a, 4), "abcde");
    StrToWideCharArray(a, 4, "Ä€x");
    EXPECT_EQ(WideCharArrayToStr(a, 4), "Ä€x");
    // A character outside the basic plane is never cut in half.
    StrToWideCharArray(a, 4, "abcd\xF0\x9F\x98\x80");
    // The four bytes are one character that takes two UTF-16 cells. After "abcd" only one cell is
    // left, so the character is dropped whole; after "ab" below it fits.
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(WideCharArrayToStr(a, 4), "abcd");
    StrToWideCharArray(a, 4, "ab\xF0\x9F\x98\x80");
    EXPECT_EQ(WideCharArrayToStr(a, 4), "ab\xF0\x9F\x98\x80");
    EXPECT_THROW(StrToWideCharArray(a, 5, "a"), EAssertionFailed);
}

TEST(NumericProcsTest, ArrayProcedures) {
    const std::vector<int32_t> v{0, 0, 3, 0, 5, 0};
    int first = 0, last = 0;
    EXPECT_TRUE(FindFirstLastNonZero(v, 5, first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    // Cells after the given last index are ignored, so the 5 at index 4 no longer counts.
    EXPECT_TRUE(FindFirstLastNonZero(v, 3, first, last));
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(FindFirstLastNonZero(v, 1, first, last));
    const std::vector<double> d{0.0, -0.5};
    EXPECT_TRUE(FindFirstLastNonZero(d, 1, first, last));
    EXPECT_EQ(first, 1);

    std::vector<int32_t> c{1, 2, 3, 4};
    ClearLongArray(c, 2);
    EXPECT_EQ(c, (std::vector<int32_t>{0, 0, 0, 4}));
}

TEST(NumericProcsTest, Int64ToBinaryStr) {
    EXPECT_EQ(Int64ToBinaryStr(8, " ", "|", "", "", 0xA5), "1010 0101");
    EXPECT_EQ(Int64ToBinaryStr(0, " ", "|", "", "", 0), "0");
    // Groups are counted from the right, so the 12 digits split at 4 and 8; the separator
    // arguments are for boundaries of 4, 8, 16 and 32 digits.
    EXPECT_EQ(Int64ToBinaryStr(12, "_", "|", "", "", 5), "0000|0000_0101");
    EXPECT_EQ(Int64ToBinaryStr(1, "", "", "", "", 6), "110");  // at least as many digits as the value needs
    // At each boundary the separator of the largest one that fits.
    EXPECT_EQ(Int64ToBinaryStr(0, "a", "b", "c", "/", 0x100000001LL), "1/0000a0000b0000a0000c0000a0000b0000a0001");
    EXPECT_EQ(Int64ToBinaryStr(0, "", "", "", "", -1), std::string(64, '1'));
}

TEST(NumericProcsTest, IpAddresses) {
    bool ok = false;
    TTcpIpProperty p;
    ParseIpAddressText("192.168.1.10", ok, p);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(p.correct);
    EXPECT_EQ(p.pr, (std::array<uint8_t, 4>{192, 168, 1, 10}));
    ParseIpAddressText(" 10 . 0 . 0 . 1 ", ok, p);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.pr, (std::array<uint8_t, 4>{10, 0, 0, 1}));
    ParseIpAddressText("10.0.0", ok, p);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(p.correct);
    // The missing fourth part is stored as 255, so pr may only be used when correct is set.
    EXPECT_EQ(p.pr, (std::array<uint8_t, 4>{10, 0, 0, 255}));
    for (const char* bad : {"256.1.1.1", "a.b.c.d", "1.2.3.-4", "", "1.2.3.4x"}) {
        ParseIpAddressText(bad, ok, p);
        EXPECT_FALSE(ok) << bad;
    }
    uint32_t address = 99;
    EXPECT_TRUE(StrToIpAddress("127.0.0.1", address));
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_FALSE(StrToIpAddress("127.0.0.300", address));
    // A failed conversion leaves the earlier address untouched.
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_EQ(IpToStr(0xC0A8010Au), "192.168.1.10");

    TTcpIpProperty q;
    q.correct = true;
    q.pr = {127, 0, 0, 12};
    EXPECT_EQ(IpPropertyToStr(q, 0), "127 0 0 12");
    EXPECT_EQ(IpPropertyToStr(q, 1), "  127 . 0 . 0 . 12");
    EXPECT_EQ(IpPropertyToStr(q, 2), "127.0.0.12");
    // Style 1 replaces an incorrect address by blanks to fill in, while style 2 prints the stored
    // bytes whatever the flag says.
    q.correct = false;
    EXPECT_EQ(IpPropertyToStr(q, 1), "___ . ___ . ___ . ___");
    EXPECT_EQ(IpPropertyToStr(q, 2), "127.0.0.12");
}

}  // namespace
}  // namespace zs
