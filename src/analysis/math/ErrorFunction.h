#pragma once
// The error function, its complement and the standard normal distribution, in double precision (rational
// approximations of the Cephes library). The TDR/TDT normalization builds its ideal Gaussian step from them.

namespace zs {

double Erf(double x);
double Erfc(double x);
// (Erf(x / sqrt 2) + 1) / 2.
double NormalCdf(double x);

}  // namespace zs
