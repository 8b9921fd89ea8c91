/*
 * Converts between doubles and text with a point as the decimal separator, whatever the user's
 * locale. FloatToStrFDot rounds the number into a TDecimal and hands it to one of three layout
 * functions, which place its digits. FloatToStrDot reads its own result back through StrToFloatDot
 * to decide whether 15 digits are enough. FormatDot follows a printf format instead and needs
 * TDotLocaleScope to hold the C locale during the call.
 */
#include "common/DotFormat.h"

#include <langinfo.h>
#include <locale.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zs {

namespace {

// A real as decimal digits: value = 0.Digits * 10^Exponent; no digits for zero.
struct TDecimal {
    // 12.5 is held as digits 125 with exponent 2, and 0.05 as digit 5 with exponent -1.
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

void StripTrailingZeros(std::string& digits) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// Rounds x to `precision` significant digits and, when decimals >= 0, to no more than `decimals` digits
// after the point, whichever limit comes first. Both roundings are exact (to_chars), so no digit is
// rounded twice.
TDecimal ToDecimal(double x, int precision, int decimals) {
    TDecimal d;
    d.Negative = std::signbit(x);
    const double a = std::fabs(x);
    if (a == 0) return d;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') d.Digits += s[i];
    // Scientific text has one digit before the point and TDecimal has none, hence the added 1:
    // 1.25e+01 gives exponent 2.
    d.Exponent = std::stoi(s.substr(e + 1)) + 1;
    // Exponent + decimals is the number of significant digits down to the last allowed decimal.
    // For 12.347 with two decimals that is 4, so at precision 15 the decimals are the tighter
    // limit and the number is rounded afresh from the double.
    if (decimals >= 0 && d.Exponent + decimals < precision) {
        char fbuf[128];
        auto fr = std::to_chars(fbuf, fbuf + sizeof fbuf, a, std::chars_format::fixed, decimals);
        std::string f(fbuf, fr.ptr);
        const size_t dot = f.find('.');
        const std::string intPart = f.substr(0, dot);
        const std::string all = intPart + (dot == std::string::npos ? std::string() : f.substr(dot + 1));
        int exponent = static_cast<int>(intPart.size());
        size_t first = 0;
        // Leading zeros are not significant. "0.05" arrives as 005 with exponent 1; skipping two
        // zeros leaves digit 5 and exponent -1.
        while (first < all.size() && all[first] == '0') {
            ++first;
            --exponent;
        }
        d.Digits = all.substr(first);
        d.Exponent = d.Digits.empty() ? 0 : exponent;
    }
    StripTrailingZeros(d.Digits);
    return d;
}

std::string ExponentText(int exponent, int minDigits, bool plusSign) {
    std::string s = std::to_string(std::abs(exponent));
    if (static_cast<int>(s.size()) < minDigits) s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
    if (exponent < 0) return "-" + s;
    return plusSign ? "+" + s : s;
}

// A number rounded to nothing has no digits and loses its minus, so -0.001 with two decimals
// prints as 0.00.
std::string Sign(const TDecimal& d) { return d.Negative && !d.Digits.empty() ? "-" : ""; }

std::string FormatGeneral(const TDecimal& d, int precision, int expDigits) {
    if (d.Digits.empty()) return "0";
    const std::string& g = d.Digits;
    std::string out = Sign(d);
    // Plain notation is used for exponents from -3 up to the precision: 0.0001 stays as it is,
    // while 0.00001 becomes 1E-5.
    if (d.Exponent > precision || d.Exponent < -3) {
        out += g[0];
        if (g.size() > 1) out += "." + g.substr(1);
        out += "E" + ExponentText(d.Exponent - 1, expDigits, false);
    } else if (d.Exponent <= 0) {
        out += "0." + std::string(static_cast<size_t>(-d.Exponent), '0') + g;
    } else {
        const size_t ip = static_cast<size_t>(d.Exponent);
        // Puts back the zeros stripped from whole numbers: 1200 is held as 12 with exponent 4.
        if (g.size() <= ip) {
            out += g + std::string(ip - g.size(), '0');
        } else {
            out += g.substr(0, ip) + "." + g.substr(ip);
        }
    }
    return out;
}

std::string FormatExponent(const TDecimal& d, int precision, int expDigits) {
    std::string g = d.Digits;
    // Restores stripped zeros up to the precision. For zero this also supplies the digit that g[0]
    // reads, so the precision must be at least 1.
    if (static_cast<int>(g.size()) < precision) g.append(static_cast<size_t>(precision) - g.size(), '0');
    std::string out = Sign(d);
    out += g[0];
    if (precision > 1) out += "." + g.substr(1);
    out += "E" + ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, expDigits, true);
    return out;
}

std::string FormatFixed(const TDecimal& d, int decimals, const std::string& thousandSeparator) {
    const std::string& g = d.Digits;
    std::string intPart;
    if (d.Exponent <= 0 || g.empty()) {
        intPart = "0";
    } else {
        for (int i = 0; i < d.Exponent; ++i)
            intPart += i < static_cast<int>(g.size()) ? g[static_cast<size_t>(i)] : '0';
    }
    if (!thousandSeparator.empty()) {
        std::string grouped;
        const int n = static_cast<int>(intPart.size());
        for (int i = 0; i < n; ++i) {
            // Groups are counted from the right: with seven digits the separator goes before
            // indexes 1 and 4, as in 1,234,567.
            if (i > 0 && (n - i) % 3 == 0) grouped += thousandSeparator;
            grouped += intPart[static_cast<size_t>(i)];
        }
        intPart = grouped;
    }
    std::string out = Sign(d) + intPart;
    if (decimals > 0) {
        out += '.';
        for (int i = 0; i < decimals; ++i) {
            // A negative index stands for a zero between the point and the first digit: 0.05 has
            // exponent -1, so its decimals are 0 and then 5.
            const int idx = d.Exponent + i;
            out += (idx >= 0 && idx < static_cast<int>(g.size())) ? g[static_cast<size_t>(idx)] : '0';
        }
    }
    return out;
}

}  // namespace

TDotLocaleScope::TDotLocaleScope() {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale affects the calling thread alone and returns its former locale, which the
    // destructor restores. If the C locale could not be made, FOld is null and nothing is switched
    // in either direction.
    FOld = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
}

TDotLocaleScope::~TDotLocaleScope() {
    if (FOld) uselocale(FOld);
}

TDotFormatSettings MakeDotFormatSettings() {
    TDotFormatSettings s;
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (loc) {
        const char* sep = nl_langinfo_l(THOUSEP, loc);
        const char* codeset = nl_langinfo_l(CODESET, loc);
        std::string text = sep ? sep : "";
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Texts are UTF-8; a separator in another code set would corrupt them.
        if (ascii || (codeset && std::strcmp(codeset, "UTF-8") == 0)) s.ThousandSeparator = text;
        freelocale(loc);
    }
    s.DecimalSeparator = '.';
    return s;
}

const TDotFormatSettings& DotFormatSettings() {
    static const TDotFormatSettings settings = MakeDotFormatSettings();
    return settings;
}

double StrToFloatDot(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    // from_chars takes no leading plus, so one is skipped, but not before a second sign; "+-5"
    // stays invalid.
    if (first < last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    double value = 0;
    auto r = std::from_chars(first, last, value, std::chars_format::general);
    // The text between the outer spaces must be used up completely; empty text, extra characters
    // and values out of range throw.
    if (first == last || r.ec != std::errc() || r.ptr != last)
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return value;
}

std::string FloatToStrFDot(TFloatFormat format, int precision, int digits, double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    precision = std::clamp(precision, 1, 18);
    switch (format) {
        case ffExponent: return FormatExponent(ToDecimal(x, precision, -1), precision, std::clamp(digits, 0, 4));
        case ffFixed:
        case ffNumber: {
            digits = std::clamp(digits, 0, 18);
            const TDecimal full = ToDecimal(x, precision, -1);
            // Fixed layout would fill the digits beyond the precision with zeros, so such numbers
            // get an exponent: 123456 at precision 3 becomes 1.23E5.
            if (full.Exponent > precision) return FormatGeneral(full, precision, 0);
            return FormatFixed(ToDecimal(x, precision, digits), digits,
                               format == ffNumber ? DotFormatSettings().ThousandSeparator : std::string());
        }
        case ffGeneral:
        default: return FormatGeneral(ToDecimal(x, precision, -1), precision, std::clamp(digits, 0, 4));
    }
}

std::string FloatToStrDot(double x) {
    std::string s = FloatToStrFDot(ffGeneral, 15, 0, x);
    if (!std::isfinite(x)) return s;
    // 15 digits are what users read; 17 always give the same double back, so nothing is lost in files.
    bool exact = false;
    try {
        exact = StrToFloatDot(s) == x;
    } catch (const std::invalid_argument&) {
        // Rounded past the largest double.
    }
    // 0.1 passes the check with 15 digits, while 0.1 + 0.2 comes out as 0.30000000000000004.
    return exact ? s : FloatToStrFDot(ffGeneral, 17, 0, x);
}

std::string FormatDot(const char* format, ...) {
    const TDotLocaleScope dot;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so the copy for a second pass has to be taken before it.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        // The extra byte holds the terminating null that vsnprintf writes; it is cut off again
        // afterwards.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, copy);
        out.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}

}  // namespace zs
