#pragma once
// Spectra of time signals: the six FFT windows, the complex spectrum of a record (window, then the real
// FFT), the per-window tables the spectrum measurements interpolate with, and the inverse of a spectrum.
#include <cstdint>
#include <span>
#include <vector>

#include "signal/SignalTypes.h"

namespace zs {

class TSignalObj;

// The weight of point j of n: a cosine sum centred on (n - 1) / 2 with x = 2 pi (j - (n - 1) / 2) / n.
// Window codes above 4 select the Kaiser-Bessel approximation; 0 weighs every point 1. Any n.
double WindowWeight(int window, int64_t j, int64_t n);

// Multiplies x[j] by the weight of point j of x.size().
void ApplyWindow(std::span<double> x, int window);

// Coefficient m = 0..3 of the cosine sum WindowWeight applies (the rectangular window: 1, 0, 0, 0); an index
// outside the table is a range error.
double WindowWeightCoef(int window, int m);

// The magnitude of the spectrum of window `window` over n points at an offset of delta bins from a tone,
// |sum over j of w(j) e^(2 pi i delta j / n)|, in closed form: a tone on a bin shows WindowResponse(w, n, 0)
// times its amplitude in that bin and WindowResponse(w, n, 1) in the next one.
double WindowResponse(int window, int64_t n, double delta);

// Coefficients a, b, c (i = 0..2) of the bin interpolation, and c0..c3 and the number of cosine terms
// (i = 0..4) of each window; an index outside the table is a range error.
double WindowInterpCoef(int window, int i);
double WindowCosineCoef(int window, int i);

// The complex spectrum of the points x (all present) with a window: re and im take x.size() values;
// work is the caller's working array (kept between calls so the hot path allocates nothing).
void CalcSpectrumPoints(std::span<const double> x, int window, std::span<double> re, std::span<double> im,
                        std::vector<double>& work);

// R becomes the complex spectrum of the time signal A (every point present) with a frequency axis from 0
// to half the sample rate across the screen; A's horizontal scale is kept in R for the inverse.
void CalcSignalSpectrum(TSignalObj& R, const TSignalObj& A, int window);

// R becomes the time signal of the complex spectrum S with the horizontal scale kept when S was formed.
// False when S is not a complex spectrum or has a point missing (R is then left as it was).
bool InverseFFTSignal(const TSignalObj& S, TSignalObj& R);

}  // namespace zs
