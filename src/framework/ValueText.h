#pragma once
// Numbers as command-language text: SI prefixes ("1.5 m", "2MEG", "10 ns") in both directions, and the
// series the numeric settings snap to.
#include <cstdint>
#include <string>

namespace zs {

enum TAMegaMicro : uint8_t { ammNone, ammMicro, ammMega, ammBoth };

// Values at or below this are "no value".
constexpr double kNoEditValue = -1e38;
constexpr double kNoEditValueLimit = -9e37;

// Reads "1.5", "1.5 m", "1.5mV", "2MEG", "10 ns". Returns kNoEditValue when the text does not begin with
// a number. A unit letter after the number is ignored; "M" is milli, "MEG" mega.
double ParseValueWithPrefix(const std::string& text);
// The same for a setting whose unit is `unit` ("ft/div"): the unit itself after the number is no prefix,
// so "5 ft/div" is 5 and "1 min/div" (milli-inch) 0.001; other texts read as above.
double ParseValueWithPrefix(const std::string& text, const std::string& unit);

// The number text of a value: SI prefix for exponents -15..14, trailing zeros stripped, then a blank and
// the prefix ("1.5 m", "250 ", " 0 "). `undefinedText` is shown for values at or below -3e38.
std::string FormatValueWithPrefix(TAMegaMicro mode, int digits, bool integerKind, double value, bool useMEG,
                                  bool groupDigits, bool stripZeros, const std::string& undefinedText);

// Series snapping for positive x: 1-2-5, the 1.25 series and 1-2 (octaves); the nearest value on a
// logarithmic scale.
enum class TSeries { S125, S3456810, S24816 };
double CorrectNewValToArray(TSeries series, double x);
inline double Snap125(double x) { return CorrectNewValToArray(TSeries::S125, x); }
// The 6-10-15-20 series: 0, 6, 10, 15, 20, 26, 30, 35, 40, ...
double Snap6101520(double x);

// Rounds x to the nearest multiple of s, halves to even; leaves x as it is when s is too small or the
// quotient does not fit 32 bits.
double RoundToMultiple(double x, double s);

}  // namespace zs
