/*
 * Splits the argument by size: a ratio of polynomials in x squared near zero, an exponential times
 * another ratio up to 10, and the limit value beyond. Erf and Erfc call each other, but the ranges
 * are divided at 0.5 so that a call ends in one of the two ratios or in a constant.
 */
#include "analysis/math/ErrorFunction.h"

#include <cmath>

namespace zs {
namespace {

double Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// x T(x^2) / U(x^2) for |x| < 0.5, without the factor 2 / sqrt(pi).
double ErfSeriesRatio(double x) {
    const double x2 = x * x;
    // Both polynomials are evaluated by Horner's scheme, highest power first, so the order of the
    // coefficients matters. The two last ones are equal, which makes the ratio tend to x itself
    // near zero.
    double t = 0.007547728033418631287834;
    t = -0.288805137207594084924010 + x2 * t;
    t = 14.3383842191748205576712 + x2 * t;
    t = 38.0140318123903008244444 + x2 * t;
    t = 3017.82788536507577809226 + x2 * t;
    t = 7404.07142710151470082064 + x2 * t;
    t = 80437.3630960840172832162 + x2 * t;
    double u = 1.0;
    u = 38.0190713951939403753468 + x2 * u;
    u = 658.070155459240506326937 + x2 * u;
    u = 6379.60017324428279487120 + x2 * u;
    u = 34216.5257924628539769006 + x2 * u;
    u = 80437.3630960840172832162 + x2 * u;
    return x * t / u;
}

// e^(-x^2) P(x) / Q(x) for 0.5 <= x < 10.
double ErfcRatio(double x) {
    double p = 0.5641877825507397413087057563;
    p = 9.675807882987265400604202961 + x * p;
    p = 77.08161730368428609781633646 + x * p;
    p = 368.5196154710010637133875746 + x * p;
    p = 1143.262070703886173606073338 + x * p;
    p = 2320.439590251635247384768711 + x * p;
    p = 2898.0293292167655611275846 + x * p;
    p = 1826.3348842295112592168999 + x * p;
    double q = 1.0;
    q = 17.14980943627607849376131193 + x * q;
    q = 137.1255960500622202878443578 + x * q;
    q = 661.7361207107653469211984771 + x * q;
    q = 2094.384367789539593790281779 + x * q;
    q = 4429.612803883682726711528526 + x * q;
    q = 6089.5424232724435504633068 + x * q;
    q = 4958.82756472114071495438422 + x * q;
    q = 1826.3348842295112592168999 + x * q;
    return std::exp(-x * x) * p / q;
}

constexpr double kTwoBySqrtPi = 1.1283791670955125738961589031;

}  // namespace

// Works on the absolute value and puts the sign back, as the function is odd. From 0.5 up Erfc(a)
// goes straight to ErfcRatio and does not come back here.
double Erf(double x) {
    const double a = std::fabs(x);
    if (a < 0.5) return Sign(x) * kTwoBySqrtPi * ErfSeriesRatio(a);
    if (a < 10) return Sign(x) * (1 - Erfc(a));
    return Sign(x);
}

double Erfc(double x) {
    // Mirrors a negative argument to the positive side: Erfc(-1) is 2 - Erfc(1).
    if (x < 0) return 2 - Erfc(-x);
    if (x < 0.5) return 1 - Erf(x);
    if (x < 10) return ErfcRatio(x);
    // At 10 the true value is already near 2e-45, so zero is returned from there on.
    return 0;
}

// Maps Erf's range -1..1 onto 0..1; x = 0 gives (0 + 1) / 2 = 0.5.
double NormalCdf(double x) { return (Erf(x / M_SQRT2) + 1) / 2; }

}  // namespace zs
