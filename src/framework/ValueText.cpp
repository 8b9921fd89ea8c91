/*
 * Converts numbers to and from text with SI prefixes, and snaps numbers to stepped series. Parsing
 * cuts the longest numeric prefix off the text, converts it independently of the locale and
 * multiplies it by a factor taken from what follows, trying the setting's own unit before the
 * general prefix rule. Formatting takes the decimal exponent from the rounded scientific text,
 * turns it into a prefix and a point shift, then strips zeros and groups digits. The snapping
 * functions are plain arithmetic, and nothing here keeps state between calls.
 */
#include "framework/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/TextUtil.h"

namespace zs {

namespace {

// Length of the longest prefix of s that is a decimal number ([sign] digits [. digits] [e [sign] digits]).
size_t ScanNumber(const char* s, size_t n) {
    size_t i = 0;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "+" or "." alone gives length 0.
    if (digits == 0) return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is scanned with a separate index and accepted only if it has a digit. "3em"
        // therefore has length 1 and leaves "em" to be read as prefix or unit.
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < n && s[j] >= '0' && s[j] <= '9') ++j, ++expDigits;
        if (expDigits) i = j;
    }
    return i;
}

double ToDouble(const char* s, size_t n) {
    // from_chars rejects a leading '+', and does not depend on the process locale.
    if (n && *s == '+') ++s, --n;
    double v = 0;
    auto [p, ec] = std::from_chars(s, s + n, v);
    // from_chars leaves v unchanged when the result is out of range, so without this branch
    // "1e999" would come back as 0.
    if (ec == std::errc::result_out_of_range) {
        // Overflow to the largest magnitude, underflow to zero, as the C library rounds; read with "."
        // whatever the process locale, whose decimal comma would stop the number at its point.
        const TDotLocaleScope dot;
        return std::strtod(std::string(s, n).c_str(), nullptr);
    }
    (void)p;
    return v;
}

// Blanks are skipped between letters too, so "M E G" reads like "MEG". Collection stops after
// three characters, which lets "MEGV" still compare equal to "MEG".
double PrefixMultiplier(const std::string& rest) {
    // Up to three non-blank characters choose the multiplier by the first of them.
    std::string chars;
    size_t i = 0;
    while (i < rest.size() && chars.size() < 3) {
        unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c <= ' ') {
            ++i;
            continue;
        }
        // The micro sign takes two bytes in UTF-8, so it is matched as a pair here, before the
        // byte-wise collection below would split it. It counts only as the first non-blank
        // character.
        if (chars.empty() && (c == 0xC2 || c == 0xCE) && i + 1 < rest.size()) {
            unsigned char d = static_cast<unsigned char>(rest[i + 1]);
            if ((c == 0xC2 && d == 0xB5) || (c == 0xCE && d == 0xBC)) return 1e-6;  // µ or Greek mu
        }
        if (chars.empty() && c == 0xB5) return 1e-6;  // a single-byte micro sign
        chars += AsciiUpper(static_cast<char>(c));
        ++i;
    }
    if (chars.empty()) return 1;
    switch (chars[0]) {
        case 'F': return 1e-15;
        case 'P': return 1e-12;
        case 'N': return 1e-9;
        case 'U': return 1e-6;
        // All three letters are needed for mega: "MV" and "ME" both stay milli.
        case 'M': return chars == "MEG" ? 1e6 : 1e-3;
        case 'K': return 1e3;
        case 'G': return 1e9;
        case 'T': return 1e12;
        // An unknown letter, such as the V of "5 V", leaves the number unscaled. UnitMultiplier
        // relies on this 1 to tell that a character is no prefix.
        default: return 1;
    }
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the unit's word (its leading letters) when `at` of `rest` begins with it as a whole word.
bool StartsWithUnitWord(const std::string& rest, size_t at, const std::string& word) {
    // Callers must pass at <= rest.size(), as the unsigned subtraction would wrap otherwise.
    if (word.empty() || rest.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (AsciiUpper(rest[at + i]) != AsciiUpper(word[i])) return false;
    // The next character must not be a letter: for the word "V", "V/div" matches and "Vx" does
    // not.
    return at + word.size() == rest.size() || !IsAsciiLetter(rest[at + word.size()]);
}

// The setting's own unit after the number: "5 ft" is five feet, not five femto, and "1 min" one
// milli-inch. A prefix counts only when the unit's word follows it; false leaves the general rule.
bool UnitMultiplier(const std::string& rest, const std::string& unit, double& m) {
    // Only the leading letters are compared, so "ft/div" is recognised by "ft". A unit that starts
    // with something else yields an empty word and falls back to the general rule.
    size_t w = 0;
    while (w < unit.size() && IsAsciiLetter(unit[w])) ++w;
    const std::string word = unit.substr(0, w);
    if (word.empty()) return false;
    size_t i = 0;
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) <= ' ') ++i;
    // The whole-word test keeps a prefix apart from an equal unit letter. With unit "m", "5 m"
    // matches here and gives 5, while "5 mm" fails here and reaches the prefix step below, giving
    // 0.005.
    if (StartsWithUnitWord(rest, i, word)) {
        m = 1;
        return true;
    }
    if (rest.size() - i >= 3 && AsciiUpper(rest[i]) == 'M' && AsciiUpper(rest[i + 1]) == 'E' &&
        AsciiUpper(rest[i + 2]) == 'G' && StartsWithUnitWord(rest, i + 3, word)) {
        m = 1e6;
        return true;
    }
    const std::string first = rest.substr(i, 2);
    const size_t width = (first == "\xC2\xB5" || first == "\xCE\xBC") ? 2 : 1;
    // The length check comes first because it keeps the position within rest, as
    // StartsWithUnitWord requires. It also rejects a rest made up of blanks only.
    if (i + width > rest.size() || !StartsWithUnitWord(rest, i + width, word)) return false;
    // Only the prefix itself is passed on, so the letters of the unit cannot take part in the
    // "MEG" comparison.
    const double p = PrefixMultiplier(rest.substr(i, width));
    // A letter that is no prefix in front of the unit word is no number of that unit.
    if (p == 1) return false;
    m = p;
    return true;
}

std::string ToChars(double v, std::chars_format fmt, int precision) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
    // A precision whose text does not fit the buffer, such as 100 in scientific form, ends here as
    // "0".
    if (ec != std::errc()) return "0";
    return std::string(buf, p);
}

void StripFractionZeros(std::string& s) {
    // Without a point the zeros are significant: "250" must not become "25". With one, "1.500"
    // becomes "1.5" and "2.00" becomes "2".
    if (s.find('.') == std::string::npos) return;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
}

// Moves the decimal point of a plain mantissa ("-1.50") right by `places`, appending zeros as needed.
std::string ShiftPoint(const std::string& m, int places) {
    // For "-1.50" and one place the sign is set aside, "5" moves from the fraction to the integer
    // part and the result is "-15.0". For "1.5" and two places the fraction is first padded to
    // "50", giving "150" without a point. places must not be negative.
    std::string sign, body = m;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
        sign = body.substr(0, 1);
        body.erase(0, 1);
    }
    size_t dot = body.find('.');
    std::string intPart = dot == std::string::npos ? body : body.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : body.substr(dot + 1);
    while (static_cast<int>(frac.size()) < places) frac += '0';
    intPart += frac.substr(0, static_cast<size_t>(places));
    frac.erase(0, static_cast<size_t>(places));
    return sign + intPart + (frac.empty() ? std::string() : "." + frac);
}

// Groups the integer part from the right and the fraction from the left, so 12345.6789 is split as
// 12 345.678 9. The input must be plain decimal text, since the letters of an exponent would be
// grouped as digits.
std::string GroupDigits(const std::string& s) {
    const std::string sep = "\xE2\x80\x89";  // thin space
    std::string sign, body = s;
    if (!body.empty() && body[0] == '-') {
        sign = "-";
        body.erase(0, 1);
    }
    size_t dot = body.find('.');
    std::string ip = dot == std::string::npos ? body : body.substr(0, dot);
    std::string fp = dot == std::string::npos ? std::string() : body.substr(dot + 1);
    std::string gi;
    for (size_t i = 0; i < ip.size(); ++i) {
        if (i && (ip.size() - i) % 3 == 0) gi += sep;
        gi += ip[i];
    }
    std::string gf;
    for (size_t i = 0; i < fp.size(); ++i) {
        if (i && i % 3 == 0) gf += sep;
        gf += fp[i];
    }
    return sign + gi + (dot == std::string::npos ? std::string() : "." + gf);
}

}  // namespace

double ParseValueWithPrefix(const std::string& text) { return ParseValueWithPrefix(text, std::string()); }

double ParseValueWithPrefix(const std::string& text, const std::string& unit) {
    size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
    const char* s = text.data() + start;
    const size_t n = text.size() - start;
    const size_t len = ScanNumber(s, n);
    if (len == 0) return kNoEditValue;
    const double v = ToDouble(s, len);
    // With nothing after the number there is no multiplier to look for.
    if (len == n) return v;
    const std::string rest(s + len, n - len);
    double m;
    // m is set only when UnitMultiplier returns true, so it must not be read on the other path.
    if (UnitMultiplier(rest, unit, m)) return v * m;
    return v * PrefixMultiplier(rest);
}

std::string FormatValueWithPrefix(TAMegaMicro mode, int digits, bool integerKind, double value, bool useMEG,
                                  bool groupDigits, bool stripZeros, const std::string& undefinedText) {
    if (value <= -3e38) return "  " + undefinedText;
    if (std::fabs(value) < 1e-15) return " 0 ";
    if (integerKind) {
        // nearbyint follows the current rounding mode, by default halves to even, so 2.5 is shown
        // as "2". The rounded value has to fit a long long.
        const double r = std::nearbyint(value);
        char buf[32];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(r));
        (void)ec;
        return std::string(buf, p) + " ";
    }
    if (digits < 0) digits = 0;
    char letter = 'g';
    // The mode limits where prefixes appear: ammMicro uses them only for magnitudes below 1,
    // ammMega only from 1 upwards. Other values get the general format with an empty prefix.
    switch (mode) {
        case ammNone: letter = 'g'; break;
        case ammMicro: letter = std::fabs(value) < 1 ? 'e' : 'g'; break;
        case ammMega: letter = std::fabs(value) >= 1 ? 'e' : 'g'; break;
        case ammBoth: letter = 'e'; break;
    }
    std::string text;
    std::string prefix;
    if (letter == 'g') {
        // Here digits counts significant digits, while in the scientific branch it counts those
        // after the point. With 3 digits, 1.23456 gives "1.23" here and "1.235" there.
        text = ToChars(value, std::chars_format::general, digits == 0 ? 1 : digits);
    } else {
        text = ToChars(value, std::chars_format::scientific, digits);
        const size_t epos = text.find('e');
        // The exponent is read from the text after rounding, not computed from value, so a carry
        // is included: 999.96 with 3 digits becomes "1.000e+03" and gets the prefix k instead of
        // showing 1000.
        const int x = std::atoi(text.c_str() + epos + 1);
        // Outside this range there is no prefix in the tables, and the scientific text stays as it
        // is, zeros included.
        if (x >= -15 && x <= 14) {
            const std::string mant = text.substr(0, epos);
            int places;
            if (x >= 0) {
                static const char* const up[] = {"", "k", "M", "G", "T"};
                prefix = up[x / 3];
                if (x / 3 == 2 && useMEG) prefix = "MEG";
                // For 15000, x is 4: the prefix is k and the point moves one place, giving "15 k"
                // once zeros are stripped.
                places = x % 3;
            } else {
                static const char* const down[] = {"m", "\xC2\xB5", "n", "p", "f"};
                // Counts from -1 so that exponents -1 to -3 share m, -4 to -6 share micro, and so
                // on. For 0.00025, x is -4 and y is 3, which selects micro with two places: 250.
                const int y = -x - 1;
                prefix = down[y / 3];
                places = 2 - (y % 3);
            }
            text = ShiftPoint(mant, places);
            if (stripZeros) StripFractionZeros(text);
        }
    }
    if (groupDigits && text.find('e') == std::string::npos) text = GroupDigits(text);
    return text + " " + prefix;
}

// Scales |x| into one period of the table, picks the entry by geometric means, then scales that
// entry back and restores the sign. For 30 in the 1-2-5 series: 30 becomes 3 with k = 1, 3 lies
// below sqrt(2 * 5) = 3.16, so entry 2 is taken and the result is 20.
double CorrectNewValToArray(TSeries series, double x) {
    static const double t125[] = {1, 2, 5, 10};
    static const double t3456810[] = {1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
    static const double t24816[] = {1, 2};
    const double* t;
    int count;
    switch (series) {
        case TSeries::S125: t = t125, count = 4; break;
        case TSeries::S3456810: t = t3456810, count = 11; break;
        default: t = t24816, count = 2; break;
    }
    // Zero has no place on a logarithmic scale, and multiplying it by R would never bring it up to
    // lo.
    if (std::fabs(x) < 1e-30) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "CorrectNewValToArray:  Value = %g", x);
        ZS_FAIL(buf);
    }
    const double sign = x < 0 ? -1 : 1;
    double v = std::fabs(x);
    const int n = count - 1;
    const double R = t[n] / t[0];
    // Values above the geometric mean of the last two entries belong to the start of the next
    // period. For 1-2-5, hi is about 7.07, so 8 is scaled to 0.8, takes entry 1 and returns as 10.
    const double hi = std::sqrt(t[n - 1] * t[n]);
    const double lo = hi / R;
    int k = 0;
    // Scale by whole powers of R; the power is applied once at the end so that results stay exact.
    while (v > hi && k < 400) v /= R, ++k;
    while (v < lo && k > -400) v *= R, --k;
    // The small tolerance in the test sends a value lying on a boundary to the lower entry,
    // despite rounding noise from the scaling.
    int i = 0;
    while (i < n - 1 && !(v < std::sqrt(t[i] * t[i + 1]) + 1e-8)) ++i;
    double r = t[i];
    if (R == 10) {
        if (k >= 0) {
            for (int j = 0; j < k; ++j) r *= 10;
        } else {
            // One division by a whole power of ten rounds once, whereas repeated division would
            // gather error: 0.002 comes out as 2 / 1000.
            double d = 1;
            for (int j = 0; j < -k; ++j) d *= 10;
            r /= d;
        }
    } else {
        // The remaining table has R = 2, and ldexp scales by powers of two without rounding in the
        // normal range.
        r = std::ldexp(r, k);
    }
    return sign * r;
}

double Snap6101520(double x) {
    double a = std::fabs(x);
    double n = 0;
    // The pattern repeats every 20, so larger values are first brought into the range above 3 up
    // to 23. For 27, n is 1 and 7 remains, which snaps to 6 and returns as 26; 43 leaves 23, which
    // snaps to 20 and returns as 40.
    if (a > 23) {
        n = std::ceil((a - 23) / 20);
        a -= 20 * n;
    }
    double r;
    if (a < 3)
        r = 0;
    else if (a < 8)
        r = 6;
    else if (a < 13)
        r = 10;
    else if (a < 18)
        r = 15;
    else
        r = 20;
    r += 20 * n;
    return x < 0 ? -r : r;
}

double RoundToMultiple(double x, double s) {
    if (std::fabs(s) < 1e-30) return x;
    const double q = x / s;
    // A quotient this large leaves x unchanged instead of rounding it.
    if (std::fabs(q) > 2147483647.0) return x;
    return std::nearbyint(q) * s;
}

}  // namespace zs
