/*
 * Numeric and text helpers: range tests, interpolation, decibel and logarithmic scales, noise
 * samples, and the parsing and printing of numbers, lists and IPv4 addresses. The array functions
 * take n or count as the last index, so the span needs one cell more than that. The Extract
 * functions cut what they read off the caller's string, which lets a caller such as ParseFloatList
 * loop over one text. Integer parsing rests on HexDigitValue and TryStrToInt32. The state kept
 * between calls is that of the noise generators, and RandomNoiseSample draws from one shared
 * instance.
 */
#include "common/NumericProcs.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "common/Unicode.h"

namespace zs {

namespace {

std::string Trim(const std::string& s) { return TrimBlanks(s); }

// Cuts the leading token (after blanks and commas) off text, together with the separator that ends it.
std::string TakeLeadingToken(std::string& text) {
    size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == ',')) ++b;
    const size_t p = text.find_first_of(", ", b);
    std::string token;
    if (p == std::string::npos) {
        token = text.substr(b);
        text.clear();
    } else {
        token = text.substr(b, p - b);
        // Only one separator goes with the token: "1, 2" gives "1" and leaves " 2", whose blank
        // the next call skips.
        text.erase(0, p + 1);
    }
    return token;
}

// A negative n means an empty array: both indexes stay -1 and the result is false.
template <class T>
bool FindFirstLastNonZeroT(std::span<const T> array, int n, int& first, int& last) {
    ZS_ASSERT(n < 0 || array.size() >= static_cast<size_t>(n) + 1, "Assertion failure");
    first = last = -1;
    for (int i = 0; i <= n; ++i) {
        if (array[static_cast<size_t>(i)] != 0) {
            if (first < 0) first = i;
            last = i;
        }
    }
    return first >= 0;
}

template <class T>
void ClearLongArrayT(std::span<T> array, int n) {
    if (n < 0) return;
    ZS_ASSERT(array.size() >= static_cast<size_t>(n) + 1, "Assertion failure");
    std::fill_n(array.begin(), static_cast<size_t>(n) + 1, T(0));
}

template <class T>
T NearestByRatioT(T a, T b, T x) {
    if (a > b) std::swap(a, b);
    if (x <= a) return a;
    if (x >= b) return b;
    // Here a < x < b. By ratio every non-zero value is infinitely far from 0; guarding both quotients
    // gives the limits of the comparison below instead of a division by zero.
    if (a == 0) return b;
    if (x == 0) return a;
    // The nearer bound is the one with the smaller quotient, so the border is the geometric mean.
    // For 10 and 40, x = 20 gives 2 >= 2 and picks 10, while x = 21 gives 1.90 against 2.1 and
    // picks 40.
    const double da = a, db = b, dx = x;
    return db / dx >= dx / da ? a : b;
}

double PowerOf10(int e) { return std::pow(10.0, e); }

// x / 10^e with a single rounding, so that series values stay exact after scaling.
double ScaleDown(double x, int e) { return e >= 0 ? x / PowerOf10(e) : x * PowerOf10(-e); }
// Negative exponents divide by a positive power, since 0.001 has no exact binary form while 1000
// has: 1.5 with e = -3 is computed as 1.5 / 1000.
double ScaleUp(double x, int e) { return e >= 0 ? x * PowerOf10(e) : x / PowerOf10(-e); }

}  // namespace

bool DiffersByMoreThan(double tol, double a, double b) { return std::fabs(b - a) > tol; }

// The percentage is taken of the larger magnitude, and the limit itself does not count as
// different: 95 and 100 at p = 5 give 5 > 5, which is false.
bool DiffersByPercent(double p, double a, double b) {
    return std::fabs(b - a) > std::max(std::fabs(a), std::fabs(b)) * p / 100;
}

bool IsInRangeInt(int64_t x, int64_t a, int64_t b) { return std::min(a, b) <= x && x <= std::max(a, b); }

bool IsInRangeRelTol(double a, double b, double x) {
    const double lo = std::min(a, b), hi = std::max(a, b);
    // The slack scales with each bound: 1000000 is widened by 0.000001, a bound of 0 not at all.
    return lo - std::fabs(lo) * 1e-12 < x && x < hi + std::fabs(hi) * 1e-12;
}

void ClampIntToRange(int& v, int lo, int hi) {
    ZS_ASSERT(lo < hi, "Assertion failure");
    v = std::clamp(v, lo, hi);
}

// The upper bound comes before the lower one here, the reverse of ClampIntToRange. A NaN fails
// both comparisons and stays as it is.
void ClampFloatToRange(double& v, double hi, double lo) {
    ZS_ASSERT(hi > lo, "Assertion failure");
    if (v < lo) v = lo;
    if (v > hi) v = hi;
}

void SortTwoDoubles(double& a, double& b) {
    if (a > b) std::swap(a, b);
}

uint32_t NearestByRatio(uint32_t a, uint32_t b, uint32_t x) { return NearestByRatioT(a, b, x); }

int NearestByRatioInt(int a, int b, int x) { return NearestByRatioT(a, b, x); }

// The arguments run from the second point to the first, y before x. Between (2, 10) and (4, 20), x
// = 3 gives 10 + 10 * 1 / 2 = 15. An x outside the two points extrapolates, and points with equal
// x yield the mean of their y values.
double InterpolateLinear(double x, double y1, double x1, double y0, double x0) {
    if (x1 == x0) return (y0 + y1) / 2;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double InterpolateByFraction(double a, double b, double t) { return a + (b - a) * t; }

double LogScalePercent(double a, double b, double x) {
    if (x <= 0) return 0;
    ZS_ASSERT(!((a < 0 && b > 0) || (a > 0 && b < 0)), "Assertion failure");
    const double lo = std::min(a, b), hi = std::max(a, b);
    // No logarithm of a bound at or below zero, and no scale of zero width.
    if (lo <= 0 || hi <= lo) return 0;
    const double llo = std::log(lo);
    // The smaller bound is 0 percent whichever argument it came in. Between 1 and 100, x = 10
    // gives 50; the result is not clamped, so x = 1000 gives 150.
    return (std::log(x) - llo) / (std::log(hi) - llo) * 100;
}

double WrapToPeriod(double period, double x) {
    ZS_ASSERT(period > 0, "Assertion failure");
    // fmod keeps the sign of x, so negative remainders are shifted up: -30 with period 360 becomes
    // 330.
    double r = std::fmod(x, period);
    if (r < 0) r += period;
    // A tiny negative remainder can round up to the period itself.
    if (r >= period) r = 0;
    // Adding 0.0 turns a negative zero, as fmod returns for -720 and 360, into a plain zero.
    return r + 0.0;
}

double DistanceToSegment(double px, double py, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0) return std::hypot(px - x1, py - y1);
    // t is the position of the point's projection along the segment, 0 at the first end and 1 at
    // the second; beyond either end the distance to that end counts. For (5, 3) and the segment
    // from (0, 0) to (10, 0), t = 50 / 100 and the distance is 3.
    const double t = ((px - x1) * dx + (py - y1) * dy) / len2;
    if (t <= 0) return std::hypot(px - x1, py - y1);
    if (t >= 1) return std::hypot(px - x2, py - y2);
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

double AmplitudeToDb(double x) {
    // The negated test also catches NaN, along with zero and negative input, so the logarithm
    // never sees them.
    if (!(x >= 1e-200)) return -4444;
    return 20 * std::log10(x);
}

// A power ratio needs 10 * log10, half of the amplitude formula: 100 gives 40 / 2 = 20. Input
// below the limit therefore yields -2222 here.
double PowerRatioToDb(double x) { return AmplitudeToDb(x) / 2; }

double DbToAmplitude(double x) { return std::pow(10.0, x / 20); }

// Moves a positive x to a neighbouring step of the series: down for a negative mode, up for a
// positive one, to the nearer for 0. For 4700, e = 3 and y = 4.7 lies between 4 and 5, so the
// results are 4000, 5000 and 5000.
double CorrectValueE12(int mode, double x) {
    static const double series[] = {1, 1.2, 1.5, 1.8, 2, 2.5, 3, 4, 5, 6, 8, 10};
    const double ax = std::fabs(x);
    if (ax < 1e-64) return 0;
    ZS_ASSERT(ax >= 1e-32, "CorrectValueE12 - Value = 0");
    if (ax < 1e-30) return 0;
    ZS_ASSERT(x > 0, "Assertion failure");
    int e = static_cast<int>(std::floor(std::log10(x)));
    double y = ScaleDown(x, e);
    // Rounding in log10 can leave the exponent one off near a power of ten; these two steps bring
    // y back into range.
    if (y < 1) y = ScaleDown(x, --e);
    if (y > 10) y = ScaleDown(x, ++e);
    // Into [1, 10]: whole powers of ten above 1 scale to 10, the others to 1.
    if (y == 1 && x > 1) y = ScaleDown(x, --e);
    // The search stops with y at or below the upper step, so a value on a step above 1 becomes
    // `upper`: 200 gives 180 for a negative mode and stays 200 otherwise. The limit on i keeps
    // series[i + 1] inside the table.
    size_t i = 0;
    while (i + 2 < std::size(series) && y > series[i + 1]) ++i;
    const double lower = series[i], upper = series[i + 1];
    double r;
    if (mode < 0) {
        r = lower;
    } else if (mode > 0) {
        r = upper;
    } else {
        r = (y - lower < upper - y) ? lower : upper;
    }
    return ScaleUp(r, e);
}

// Tells whether the magnitude is 1, 2 or 5 times a power of ten, judged on the printed form: 50
// prints as "5.00000e+01". Differences beyond the fifth decimal are rounded away, and the length
// test rejects "inf" and "nan".
bool IsOneDigitMantissa(double x) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 5);
    const std::string s(buf, r.ptr);
    if (s.size() < 7 || (s[0] != '1' && s[0] != '2' && s[0] != '5')) return false;
    return s.substr(2, 5) == "00000";
}

int BitsNeeded(int32_t n) {
    // Adding 1 before negating avoids overflow at INT32_MIN and maps -128 to 127, so both need 7
    // bits.
    if (n < 0) n = -(n + 1);
    if (n == INT32_MAX) return 32;
    if (n <= 1) return 1;
    return std::bit_width(static_cast<uint32_t>(n));
}

int32_t DecodeLogCode(uint8_t c) {
    if (c <= 16) return c;
    const int k = c / 16;
    // Each block of 16 codes doubles the step and starts where the last one ended: 17 gives 1 * 2
    // + 16 = 18, 31 gives 46, and 32 gives 0 + 16 * 3 = 48.
    return (c % 16) * (1 << k) + 16 * ((1 << k) - 1);
}

// Divides the three low bytes by f and keeps the top byte: 0xFF204080 with f = 2 becomes
// 0xFF102040. An f below 0.1 or NaN counts as 0.1, and channels brightened past 255 stop there.
uint32_t DivideColorChannels(uint32_t colour, double f) {
    if (!(f >= 0.1)) f = 0.1;
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double v = std::min(static_cast<double>((colour >> shift) & 0xFF) / f, 255.0);
        out |= static_cast<uint32_t>(std::nearbyint(v)) << shift;
    }
    return out;
}

void TNoiseGenerator::Seed(uint32_t seed) {
    FEngine.seed(seed);
    // Sample uses the counter to decide when to draw an extra number, so it must restart with the
    // engine for a seed to repeat its sequence.
    FCalls = 0;
}

double TNoiseGenerator::Uniform() {
    // 53 random bits: always below 1.
    const uint64_t a = FEngine() >> 5, b = FEngine() >> 6;
    // a supplies the upper 27 bits and b the lower 26: a * 2^26 + b, divided by 2^53.
    return (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) / 9007199254740992.0;
}

// Turns a uniform number into a normal one by inverting a table: T[i] is the cumulative
// probability at 0.2 * i, with straight lines between entries. A u of 0.84134 stops at i = 4 and
// gives z = 0.2 * 5 = 1. The table ends at 20 steps, so z stays within -4 and 4.
double TNoiseGenerator::Sample(double sigma, double mean) {
    static const double T[21] = {0.5,     0.57926, 0.65542, 0.72575, 0.78814, 0.84134, 0.88493,
                                 0.91924, 0.9452,  0.96407, 0.97725, 0.9861,  0.9918,  0.99534,
                                 0.99744, 0.99865, 0.99931, 0.99966, 0.99984, 0.99993, 1.0};
    ++FCalls;
    double u = Uniform();
    if (FCalls % 9973 == 0) u = Uniform();
    // The lower half is shifted onto the upper one, which the table covers, and the sign is
    // restored below: u = 0.3 looks up 0.8 and gives about -0.84.
    const double g = u >= 0.5 ? u : u + 0.5;
    int i = 0;
    while (i < 19 && g > T[i + 1]) ++i;
    double z = 0.2 * (i + 1 - (T[i + 1] - g) / (T[i + 1] - T[i]));
    if (u < 0.5) z = -z;
    return mean + sigma * z;
}

// Callers share one sequence, so an extra draw in one place shifts the values seen in another.
TNoiseGenerator& DefaultNoiseGenerator() {
    static TNoiseGenerator generator;
    return generator;
}

double RandomNoiseSample(double sigma, double mean) { return DefaultNoiseGenerator().Sample(sigma, mean); }

int HexDigitValue(char ch, bool& ok) {
    ok = true;
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    ok = false;
    return 0;
}

uint32_t HexTextToInt(const std::string& text, bool& ok) {
    ok = false;
    // Eight digits fill 32 bits exactly, so the sum below cannot overflow. On a bad character the
    // value of the digits before it is returned with ok false.
    if (text.empty() || text.size() > 8) return 0;
    uint32_t v = 0;
    for (char c : text) {
        const int d = HexDigitValue(c, ok);
        if (!ok) return v;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    ok = true;
    return v;
}

int32_t HexStrToInt(const std::string& text, bool& failed) {
    const std::string s = (!text.empty() && text[0] == '$') ? text : "$" + text;
    int v = 0;
    // Only a "$" and hexadecimal digits: no sign.
    const bool digitsOnly = s.size() > 1 && std::all_of(s.begin() + 1, s.end(), [](char c) {
                                bool ok;
                                HexDigitValue(c, ok);
                                return ok;
                            });
    if (!digitsOnly || !TryStrToInt32(s, v)) {
        failed = true;
        return -5555;
    }
    // Eight digits with the top bit set come back negative and count as failed, though the value
    // is still returned: "FFFFFFFF" gives -1, whereas unreadable text gives -5555.
    failed = v < 0;
    return v;
}

// Reads the tokens as hexadecimal: "10, ff" stores 16 and 255 and returns 2. A bad token ends the
// reading with the negated number of values stored so far, which is 0 if it came first. Cells past
// the stored ones keep their old content.
int ParseIntList(const std::string& text, std::span<int32_t> values, int count) {
    ZS_ASSERT(count >= 0 && values.size() >= static_cast<size_t>(count) + 1, "Assertion failure");
    int stored = 0;
    size_t i = 0;
    while (i < text.size() && stored <= count) {
        while (i < text.size() && (text[i] == '\t' || text[i] == ' ' || text[i] == ',')) ++i;
        if (i >= text.size()) break;
        size_t e = i;
        while (e < text.size() && text[e] != '\t' && text[e] != ' ' && text[e] != ',') ++e;
        std::string token = text.substr(i, e - i);
        i = e;
        for (char& c : token)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bool ok = false;
        const uint32_t v = HexTextToInt(token, ok);
        if (!ok) return -stored;
        values[static_cast<size_t>(stored++)] = static_cast<int32_t>(v);
    }
    return stored;
}

int ParseFloatList(const std::string& text, std::span<double> values, int count) {
    ZS_ASSERT(count >= 0 && values.size() >= static_cast<size_t>(count) + 1, "Assertion failure");
    std::string rest = text;
    int read = 0;
    double x = 0;
    while (read <= count && ExtractLeadingFloat(rest, x)) values[static_cast<size_t>(read++)] = x;
    // Cells that were not read are cleared, unlike in ParseIntList, so no value of an earlier call
    // remains.
    for (int k = read; k <= count; ++k) values[static_cast<size_t>(k)] = 0;
    return read;
}

// The token is removed from text even when it is not a number. Only std::invalid_argument is
// turned into false; other exceptions pass through.
bool ExtractLeadingFloat(std::string& text, double& x) {
    const std::string token = TakeLeadingToken(text);
    try {
        x = StrToFloatDot(token);
        return true;
    } catch (const std::invalid_argument&) {
        x = 0;
        return false;
    }
}

bool ExtractLeadingWord(std::string& text, int& n) {
    const std::string token = TakeLeadingToken(text);
    if (TryStrToInt32(token, n)) return true;
    n = 0;
    return false;
}

// Only a blank ends the word here, so "12,5 7" is tried as "12,5" and fails. Failure shows a
// message, through the default service if dialogs is null, and returns -1, which a text of "-1"
// returns as well.
int ExtractLeadingInt(std::string& text, IDialogService* dialogs) {
    text = Trim(text);
    const size_t p = text.find(' ');
    std::string word;
    if (p == std::string::npos) {
        word = text;
        text.clear();
    } else {
        word = text.substr(0, p);
        text.erase(0, p + 1);
    }
    int v = 0;
    if (TryStrToInt32(word, v)) return v;
    (dialogs ? *dialogs : DefaultDialogService()).ShowMessage("Bad String " + text);
    return -1;
}

std::string RemoveParenthesized(const std::string& text) {
    const size_t open = text.find('(');
    if (open == std::string::npos) return text;
    const size_t close = text.find(')', open);
    if (close == std::string::npos) return text;
    std::string out = text;
    // Only the first "(" and the first ")" after it are paired: "a(b)c(d)" becomes "ac(d)".
    out.erase(open, close - open + 1);
    return out;
}

std::string RemoveAllBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// The marker is a run of n blanks: with n = 3, "ab   cd" is cut to "ab". An n outside 1 to 5
// leaves the text alone.
void TruncateAtMarker(std::string& text, int n) {
    if (n < 1 || n > 5) return;
    const size_t p = text.find(std::string(static_cast<size_t>(n), ' '));
    if (p != std::string::npos) text.resize(p);
}

void StrToWideCharArray(std::span<char16_t> array, int n, const std::string& text) {
    ZS_ASSERT(n >= 0 && array.size() >= static_cast<size_t>(n) + 1, "Assertion failure");
    const std::u16string w = Utf8ToUtf16(text);
    const size_t cells = static_cast<size_t>(n) + 1;
    size_t len = std::min(w.size(), cells);
    // Never keep half of a surrogate pair.
    if (len < w.size() && len > 0 && w[len - 1] >= 0xD800 && w[len - 1] <= 0xDBFF) --len;
    std::copy_n(w.begin(), len, array.begin());
    // The remaining cells are zeroed, but a text that fills all n + 1 cells gets no terminator.
    // WideCharArrayToStr therefore stops at the cell count as well as at a zero.
    std::fill(array.begin() + static_cast<std::ptrdiff_t>(len), array.begin() + static_cast<std::ptrdiff_t>(cells),
              u'\0');
}

std::string WideCharArrayToStr(std::span<const char16_t> array, int n) {
    ZS_ASSERT(n >= 0 && array.size() >= static_cast<size_t>(n) + 1, "Assertion failure");
    std::string out;
    const size_t cells = static_cast<size_t>(n) + 1;
    for (size_t i = 0; i < cells && array[i] != 0; ++i) {
        const char16_t c = array[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < cells && array[i + 1] >= 0xDC00 && array[i + 1] <= 0xDFFF) {
            // Each half of a pair carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. A half without its partner becomes U+FFFD below.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (array[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool FindFirstLastNonZero(std::span<const int32_t> array, int n, int& first, int& last) {
    return FindFirstLastNonZeroT(array, n, first, last);
}

bool FindFirstLastNonZero(std::span<const uint32_t> array, int n, int& first, int& last) {
    return FindFirstLastNonZeroT(array, n, first, last);
}

bool FindFirstLastNonZero(std::span<const double> array, int n, int& first, int& last) {
    return FindFirstLastNonZeroT(array, n, first, last);
}

void ClearLongArray(std::span<int32_t> array, int n) { ClearLongArrayT(array, n); }

void ClearLongArray(std::span<uint32_t> array, int n) { ClearLongArrayT(array, n); }

std::string Int64ToBinaryStr(int minDigits, const std::string& sep4, const std::string& sep8, const std::string& sep16,
                             const std::string& sep32, int64_t value) {
    const uint64_t u = static_cast<uint64_t>(value);
    // Zero still gets one digit, and a negative value shows all 64 bits of its two's complement.
    const int count = std::max({minDigits, static_cast<int>(std::bit_width(u)), 1});
    std::string out;
    for (int i = count - 1; i >= 0; --i) {
        // minDigits may exceed 64; those places are filled with '0' without a shift, which would
        // be undefined for 64 or more.
        out += (i < 64 && ((u >> i) & 1u)) ? '1' : '0';
        if (i == 0) break;
        // The widest group is tested first, since a multiple of 32 is also one of 16, 8 and 4. The
        // nine bits of 0x1F5 come out as 1, sep8, 1111, sep4, 0101.
        if (i % 32 == 0) {
            out += sep32;
        } else if (i % 16 == 0) {
            out += sep16;
        } else if (i % 8 == 0) {
            out += sep8;
        } else if (i % 4 == 0) {
            out += sep4;
        }
    }
    return out;
}

void ParseIpAddressText(const std::string& text, bool& ok, TTcpIpProperty& property) {
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', ' ');
    property.pr = {255, 255, 255, 255};
    property.correct = false;
    ok = false;
    size_t i = 0;
    for (int octet = 0; octet < 4; ++octet) {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t e = i;
        while (e < s.size() && s[e] != ' ') ++e;
        if (e == i) return;
        unsigned v = 0;
        for (size_t k = i; k < e; ++k) {
            if (s[k] < '0' || s[k] > '9') return;
            v = v * 10 + static_cast<unsigned>(s[k] - '0');
            // Checking after each digit keeps v small however long the run of digits is.
            if (v > 255) return;
        }
        // Octets are stored as they are read, so "10.1.x" leaves 10, 1, 255, 255 with correct
        // still false.
        property.pr[static_cast<size_t>(octet)] = static_cast<uint8_t>(v);
        i = e;
    }
    ok = property.correct = true;
}

bool StrToIpAddress(const std::string& text, uint32_t& address) {
    bool ok = false;
    TTcpIpProperty p;
    ParseIpAddressText(text, ok, p);
    if (!ok) return false;
    address = (static_cast<uint32_t>(p.pr[0]) << 24) | (static_cast<uint32_t>(p.pr[1]) << 16) |
              (static_cast<uint32_t>(p.pr[2]) << 8) | p.pr[3];
    return true;
}

std::string IpToStr(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string IpPropertyToStr(const TTcpIpProperty& property, int layout) {
    const auto& o = property.pr;
    switch (layout) {
        case 0: return FormatDot("%d %d %d %d", o[0], o[1], o[2], o[3]);
        case 1:
            // Only this layout looks at `correct`; the other two print the octets whatever its
            // value.
            if (!property.correct) return "___ . ___ . ___ . ___";
            return FormatDot("  %d . %d . %d . %d", o[0], o[1], o[2], o[3]);
        case 2: return FormatDot("%d.%d.%d.%d", o[0], o[1], o[2], o[3]);
        default: return std::string();
    }
}

void EmptyProcedure1() {}
void EmptyProcedure2() {}
void EmptyProcedure3() {}
void EmptyTextProcedure(const std::string&) {}

// Accepts an optional sign, then decimal digits or hexadecimal ones after "$" or "0x". The whole
// string must match, and out is written only on success.
bool TryStrToInt32(const std::string& s, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        bool ok = true;
        const int d = hex ? HexDigitValue(s[i], ok) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : (ok = false, 0));
        if (!ok) return false;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // Stopping above 32 bits after each digit means the next multiplication cannot overflow
        // the 64-bit v.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        const uint32_t bits = static_cast<uint32_t>(v);
        // Hexadecimal text describes a bit pattern, so "$FFFFFFFF" is accepted and gives -1, while
        // the same value in decimal is rejected.
        out = static_cast<int>(negative ? 0u - bits : bits);
        return true;
    }
    if (negative ? v > 2147483648ull : v > 2147483647ull) return false;
    // The negation is done in 64 bits because 2147483648, valid after a minus sign, does not fit
    // an int.
    out = negative ? static_cast<int>(-static_cast<int64_t>(v)) : static_cast<int>(v);
    return true;
}

}  // namespace zs
