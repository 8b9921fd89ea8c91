#pragma once
// Small numeric and text procedures every unit uses: tolerant comparisons, clamps, ratio and series
// rounding, decibels, interpolation, a Gaussian noise sample, number-list, hexadecimal and IPv4 parsing.
// Texts are UTF-8; the "array, n" procedures work on n + 1 cells.
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>

namespace zs {

class IDialogService;

// An IPv4 address as typed by the user; pr holds the octets, first octet first.
struct TTcpIpProperty {
    bool correct = false;
    std::array<uint8_t, 4> pr{};
};

// The nearest whole number, halves to even (the pixel rounding of the screens and pages).
inline int NearestInt(double v) { return static_cast<int>(std::nearbyint(v)); }
// The same without the library call, for a value well inside +-2^51 (loops over every point of a record):
// adding and subtracting 1.5 x 2^52 rounds in the current rounding mode, halves to even, as nearbyint does.
inline constexpr double kNearestIntMagic = 6755399441055744.0;
inline int NearestIntFast(double v) { return static_cast<int>((v + kNearestIntMagic) - kNearestIntMagic); }

bool DiffersByMoreThan(double tol, double a, double b);
bool DiffersByPercent(double p, double a, double b);
bool IsInRangeInt(int64_t x, int64_t a, int64_t b);
bool IsInRangeRelTol(double a, double b, double x);
// Both assert that the bounds are in order (lo < hi); note the order hi, lo of the real version.
void ClampIntToRange(int& v, int lo, int hi);
void ClampFloatToRange(double& v, double hi, double lo);
void SortTwoDoubles(double& a, double& b);

// a or b, whichever is nearer to x by ratio. A bound of 0 is infinitely far from any other value by
// ratio; 0 between a negative and a positive bound gives the lower one.
uint32_t NearestByRatio(uint32_t a, uint32_t b, uint32_t x);
int NearestByRatioInt(int a, int b, int x);

double InterpolateLinear(double x, double y1, double x1, double y0, double x0);
double InterpolateByFraction(double a, double b, double t);
// x on a logarithmic scale from min(a, b) (0 %) to max(a, b) (100 %); 0 for x <= 0 and for a scale
// that is empty or does not lie above zero.
double LogScalePercent(double a, double b, double x);
// x brought into [0, period); period must be positive.
double WrapToPeriod(double period, double x);
double DistanceToSegment(double px, double py, double x1, double y1, double x2, double y2);

double AmplitudeToDb(double x);
double PowerRatioToDb(double x);
double DbToAmplitude(double x);

// Rounds x (> 0) to the series 1, 1.2, 1.5, 1.8, 2, 2.5, 3, 4, 5, 6, 8, 10: mode < 0 down, > 0 up,
// 0 to the nearer value.
double CorrectValueE12(int mode, double x);
bool IsOneDigitMantissa(double x);
int BitsNeeded(int32_t n);
int32_t DecodeLogCode(uint8_t c);
// Divides the red, green and blue bytes of a $00BBGGRR colour by f (at least 0.1).
uint32_t DivideColorChannels(uint32_t colour, double f);

// The uniform source of the noise samples; seedable, so tests and the simulator can repeat a run.
class TNoiseGenerator {
public:
    explicit TNoiseGenerator(uint32_t seed = 5489u) : FEngine(seed) {}
    void Seed(uint32_t seed);
    // Uniform in [0, 1).
    double Uniform();
    // A Gaussian sample of the given deviation and mean.
    double Sample(double sigma, double mean);
    uint64_t Calls() const { return FCalls; }

private:
    std::mt19937 FEngine;
    uint64_t FCalls = 0;
};

TNoiseGenerator& DefaultNoiseGenerator();
double RandomNoiseSample(double sigma, double mean);

int HexDigitValue(char ch, bool& ok);
// Integer text as the platform's integer conversion reads it: optional sign, decimal digits or a
// hexadecimal number after "$" or "0x" (hexadecimal covers the full 32 bits).
bool TryStrToInt32(const std::string& s, int& out);
uint32_t HexTextToInt(const std::string& text, bool& ok);
// "$" is put in front when missing; failed is set for a text that is not a number (value -5555) and
// for a negative value.
int32_t HexStrToInt(const std::string& text, bool& failed);
int ParseIntList(const std::string& text, std::span<int32_t> values, int count);
int ParseFloatList(const std::string& text, std::span<double> values, int count);
bool ExtractLeadingFloat(std::string& text, double& x);
bool ExtractLeadingWord(std::string& text, int& n);
// Shows "Bad String " + the rest of the text through dialogs (the default service when null) on failure.
int ExtractLeadingInt(std::string& text, IDialogService* dialogs = nullptr);
std::string RemoveParenthesized(const std::string& text);
std::string RemoveAllBlanks(const std::string& text);
void TruncateAtMarker(std::string& text, int n);

void StrToWideCharArray(std::span<char16_t> array, int n, const std::string& text);
std::string WideCharArrayToStr(std::span<const char16_t> array, int n);
bool FindFirstLastNonZero(std::span<const int32_t> array, int n, int& first, int& last);
bool FindFirstLastNonZero(std::span<const uint32_t> array, int n, int& first, int& last);
bool FindFirstLastNonZero(std::span<const double> array, int n, int& first, int& last);
void ClearLongArray(std::span<int32_t> array, int n);
void ClearLongArray(std::span<uint32_t> array, int n);
std::string Int64ToBinaryStr(int minDigits, const std::string& sep4, const std::string& sep8, const std::string& sep16,
                             const std::string& sep32, int64_t value);

void ParseIpAddressText(const std::string& text, bool& ok, TTcpIpProperty& property);
// First octet most significant; address is left alone on a bad text.
bool StrToIpAddress(const std::string& text, uint32_t& address);
std::string IpToStr(uint32_t address);
std::string IpPropertyToStr(const TTcpIpProperty& property, int layout);

void EmptyProcedure1();
void EmptyProcedure2();
void EmptyProcedure3();
void EmptyTextProcedure(const std::string& text);

}  // namespace zs
