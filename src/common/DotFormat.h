#pragma once
// Number texts that read back on any computer: files written by the program always use "." as the
// decimal separator, whatever locale the user runs. Nothing here depends on the process locale.
#include <locale.h>

#include <functional>
#include <string>

namespace zs {

// Switches this thread's C library to the "C" locale for the life of the object, so that printf and
// strtod write and read "." whatever locale the process runs under.
class TDotLocaleScope {
public:
    TDotLocaleScope();
    ~TDotLocaleScope();
    TDotLocaleScope(const TDotLocaleScope&) = delete;
    TDotLocaleScope& operator=(const TDotLocaleScope&) = delete;

private:
    locale_t FOld;
};

// The number-format settings of the program: the user's locale with "." as decimal separator.
struct TDotFormatSettings {
    char DecimalSeparator = '.';
    // As the user's locale has it (may be empty); used by the ffNumber format only.
    std::string ThousandSeparator;
};

// A record made from the system default locale (the environment), decimal separator replaced by ".".
TDotFormatSettings MakeDotFormatSettings();
// The program-wide record, made at first use.
const TDotFormatSettings& DotFormatSettings();

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// Text to real; surrounding blanks are accepted. Throws std::invalid_argument on a bad text.
double StrToFloatDot(const std::string& text);
// Shortest exact text: general format with 15 significant digits, 17 when 15 would not read back.
std::string FloatToStrDot(double x);
// ffGeneral: precision significant digits, shortest of fixed and scientific, digits = least exponent digits;
// ffExponent: "d.dddE+xx" with precision digits and at least digits (0..4) exponent digits;
// ffFixed: digits decimals (0..18), scientific when more than precision digits precede the point;
// ffNumber: as ffFixed with thousand separators.
std::string FloatToStrFDot(TFloatFormat format, int precision, int digits, double x);
// printf-style formatting with "." as decimal separator, whatever the process locale.
std::string FormatDot(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zs
