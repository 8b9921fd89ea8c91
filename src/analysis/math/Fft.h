#pragma once
// The one-dimensional real FFT behind every spectrum of the math functions. The spectra call RealFft and
// InverseRealFft only; which library computes them is decided here.
#include <span>
#include <string>
#include <string_view>

namespace zs {

enum class TFftLibrary { Alglib, Fftw };

// The library RealFft and InverseRealFft use.
inline constexpr TFftLibrary kFftLibrary = TFftLibrary::Fftw;

// F[k] = sum over j of x[j] e^(-2 pi i j k / n) for all n bins (the upper half is the conjugate mirror of the
// lower one), unnormalized, any n. re and im take at least n values; n = 0 writes nothing.
void RealFft(std::span<const double> x, std::span<double> re, std::span<double> im);
// The same bins 0..n/2 only, for callers that do not need the mirror; re and im take at least n/2 + 1.
void RealFftHalf(std::span<const double> x, std::span<double> re, std::span<double> im);

// x[j] = 1/n sum over k of F[k] e^(2 pi i j k / n), n = x.size(), read from bins 0..n/2 of re and im (the
// spectrum of a real signal: the upper bins follow from the lower ones).
void InverseRealFft(std::span<const double> re, std::span<const double> im, std::span<double> x);

// The same transforms through a named library: the benchmark and the agreement test compare the two.
void RealFftWith(TFftLibrary lib, std::span<const double> x, std::span<double> re, std::span<double> im);
void InverseRealFftWith(TFftLibrary lib, std::span<const double> re, std::span<const double> im, std::span<double> x);

// The measured plans (a length's first transform measures how best to compute it, which takes a fraction
// of a second for a few thousand points and seconds for a full record) are kept in the file from now on:
// what it holds is taken at once, and it is written anew whenever a length has been measured, so a length
// is measured once on a machine, not once per run. Answers an empty text, or why the file was not taken
// (it is then replaced at the next measurement). An empty path stops keeping them.
std::string KeepFftPlansIn(std::string path);
// The plans measured so far as the file's text, and back: false, and nothing taken, for a text that is not
// such a file whole, as this program wrote it (its digest and the form the FFT library writes are
// checked first), or that another build of the library wrote.
std::string ExportFftPlans();
bool ImportFftPlans(std::string_view text);

}  // namespace zs
