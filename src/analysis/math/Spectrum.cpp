#include "analysis/math/Spectrum.h"

#include <array>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>

#include "analysis/math/Fft.h"
#include "signal/SignalObj.h"

namespace zs {
namespace {

constexpr int kLastWindow = wfKaiserBess;

int WindowRow(int window) { return window < 0 ? -1 : window > kLastWindow ? kLastWindow : window; }

// c0 + c1 cos x + c2 cos 2x + c3 cos 3x, all terms added: the record is centred, so no sign alternates.
constexpr std::array<std::array<double, 4>, 6> kWeights = {{
    {1, 0, 0, 0},
    {0.543478, 0.456522, 0, 0},
    {0.5, 0.5, 0, 0},
    {0.281, 0.521, 0.198, 0},
    {0.35875, 0.48829, 0.14128, 0.01168},
    {0.40243, 0.49804, 0.09831, 0.00122},
}};

constexpr std::array<std::array<double, 3>, 6> kInterp = {{
    {1.0, 0.0, 1.0},
    {1.873259, 0.797869, 1.150778},
    {2.0, 1.0, 1.0},
    {3.0, 1.95, 1.1},
    {3.232614, 2.199934, 1.065358},
    {3.232614, 2.199934, 1.065358},
}};

constexpr std::array<std::array<double, 5>, 6> kCosine = {{
    {1.0, 0, 0, 0, 0},
    {0.54, -0.46, 0, 0, 1},
    {0.5, -0.5, 0, 0, 1},
    {0.281, -0.521, 0.198, 0, 2},
    {0.35875, -0.48829, 0.14128, -0.01168, 3},
    {0.40243, -0.49804, 0.09831, -0.00122, 3},
}};

void CheckWindowCode(int window, const char* what) {
    if (window < 0) throw std::out_of_range(std::string(what) + ": window code " + std::to_string(window));
}

}  // namespace

double WindowWeight(int window, int64_t j, int64_t n) {
    CheckWindowCode(window, "WindowWeight");
    const int row = WindowRow(window);
    if (row == wfRectang) return 1;
    const double x = 2 * M_PI * (static_cast<double>(j) - (static_cast<double>(n) - 1) / 2) / static_cast<double>(n);
    const auto& c = kWeights[static_cast<size_t>(row)];
    return c[0] + c[1] * std::cos(x) + c[2] * std::cos(2 * x) + c[3] * std::cos(3 * x);
}

namespace {

// The weights of the windows last used, by window and length: three cosines per point cost far more than
// the FFT itself, and a function forms the same spectrum after every acquisition.
const std::vector<double>& WindowTable(int row, size_t n) {
    struct TTable {
        int Row;
        std::vector<double> W;
    };
    static std::deque<TTable> tables;
    for (const TTable& t : tables)
        if (t.Row == row && t.W.size() == n) return t.W;
    if (tables.size() >= 4) tables.pop_front();
    std::vector<double> w(n);
    for (size_t j = 0; j < n; ++j) w[j] = WindowWeight(row, static_cast<int64_t>(j), static_cast<int64_t>(n));
    tables.push_back({row, std::move(w)});
    return tables.back().W;
}

}  // namespace

void ApplyWindow(std::span<double> x, int window) {
    CheckWindowCode(window, "ApplyWindow");
    const int row = WindowRow(window);
    if (row == wfRectang) return;
    const std::vector<double>& w = WindowTable(row, x.size());
    for (size_t j = 0; j < x.size(); ++j) x[j] *= w[j];
}

double WindowInterpCoef(int window, int i) {
    CheckWindowCode(window, "WindowInterpCoef");
    return kInterp.at(static_cast<size_t>(WindowRow(window))).at(static_cast<size_t>(i));
}

double WindowWeightCoef(int window, int m) {
    CheckWindowCode(window, "WindowWeightCoef");
    return kWeights.at(static_cast<size_t>(WindowRow(window))).at(static_cast<size_t>(m));
}

double WindowResponse(int window, int64_t n, double delta) {
    CheckWindowCode(window, "WindowResponse");
    const double dn = static_cast<double>(n);
    // The spectrum of the rectangular window: sin(pi v) / sin(pi v / n), n at v = 0. Each cos(m x) term of
    // the centred window moves it by +-m bins with the same phase, so the terms add as real numbers.
    auto dirichlet = [dn](double v) {
        const double s = std::sin(M_PI * v / dn);
        return std::fabs(s) < 1e-14 ? dn : std::sin(M_PI * v) / s;
    };
    const auto& c = kWeights[static_cast<size_t>(WindowRow(window))];
    double w = c[0] * dirichlet(delta);
    for (int m = 1; m < 4; ++m)
        if (c[static_cast<size_t>(m)] != 0)
            w += c[static_cast<size_t>(m)] / 2 * (dirichlet(delta + m) + dirichlet(delta - m));
    return std::fabs(w);
}

double WindowCosineCoef(int window, int i) {
    CheckWindowCode(window, "WindowCosineCoef");
    return kCosine.at(static_cast<size_t>(WindowRow(window))).at(static_cast<size_t>(i));
}

void CalcSpectrumPoints(std::span<const double> x, int window, std::span<double> re, std::span<double> im,
                        std::vector<double>& work) {
    CheckWindowCode(window, "CalcSpectrumPoints");
    work.assign(x.begin(), x.end());
    ApplyWindow(work, window);
    RealFft(work, re, im);
}

void CalcSignalSpectrum(TSignalObj& R, const TSignalObj& A, int window) {
    const int32_t n = A.KolPointsAbs();
    const double dt = A.ArgNaTchkMain();
    const double toDiv = A.TimeFreq_ToDiv(), left = A.Time_LeftScreen_Main(), first = A.FactFirstPointTime();
    CheckWindowCode(window, "CalcSignalSpectrum");
    // A may be R itself: every point and scale of A is read before R changes. The points are taken as A
    // shows them (through its TDR conversion), as is the unit.
    std::vector<double> work(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) work[static_cast<size_t>(j)] = A.GetReAbs(j);
    ApplyWindow(work, window);
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    RealFft(work, re, im);
    const std::string unit = A.OsnEdinicaYAbs();
    if (&R != &A) CopySignalEtiketka(R, A);
    R.SetTDRTDT_SuppressionVerticalScale(true);
    R.Set_Non_TDR_OsnEdinicaY(unit);
    R.SetKolPointsAbs(n);
    for (int32_t k = 0; k < n; ++k) {
        R.ReVAW()[static_cast<size_t>(k)] = re[static_cast<size_t>(k)];
        R.ImVAW()[static_cast<size_t>(k)] = im[static_cast<size_t>(k)];
    }
    R.SetSpectrum(true);
    R.SetSpectrFormat(sfComplex);
    R.SetWindowFnc(static_cast<TWindowsOfFFT>(WindowRow(window)));
    R.SetMiddle_Y_Value(0);
    if (R.Dimens_X_Main() == "s") {
        R.SetDimens_X_Main("Hz");
        R.SetDimens_X_Auxiliary("Hz");
    }
    R.SetSecByDivBeforeFFT(toDiv);
    R.SetScreenLeftBeforeFFT(left);
    R.SetFirstPointTimeBeforeFFT(first);
    R.SetArgNaTchkMain(n > 0 && dt != 0 ? 1 / (n * dt) : 0);
    R.SetFactFirstPointTime(0);
    R.SetKSecToAux(1);
    R.SetTime_LeftScreen_Main(0);
    R.SetTimeFreq_ToDiv(dt != 0 ? 1 / dt / 20 : 0);
}

bool InverseFFTSignal(const TSignalObj& S, TSignalObj& R) {
    if (!S.IsComplexSpectrum()) return false;
    const int32_t n = S.KolPointsAbs();
    for (int32_t k = 0; k <= n / 2 && k < n; ++k)
        if (S.ReVAW()[static_cast<size_t>(k)] == NoPointValue) return false;
    std::vector<double> x(static_cast<size_t>(n));
    InverseRealFft(S.ReVAW().first(static_cast<size_t>(n)), S.ImVAW().first(static_cast<size_t>(n)), x);
    const double df = S.ArgNaTchkMain();
    const double toDiv = S.SecByDivBeforeFFT(), left = S.ScreenLeftBeforeFFT(), first = S.FirstPointTimeBeforeFFT();
    if (&R != &S) CopySignalEtiketka(R, S);
    R.SetKolPointsAbs(n);
    for (int32_t j = 0; j < n; ++j) R.ReVAW()[static_cast<size_t>(j)] = x[static_cast<size_t>(j)];
    R.SetSpectrum(false);
    // The forward transform renamed seconds to hertz; a time signal goes back to seconds.
    if (R.Dimens_X_Main() == "Hz") R.SetDimens_X_Main("s");
    R.SetDimens_X_Auxiliary("s");
    R.SetKSecToAux(1);
    R.SetArgNaTchkMain(n > 0 && df != 0 ? 1 / (n * df) : 0);
    R.SetTimeFreq_ToDiv(toDiv);
    R.SetTime_LeftScreen_Main(left);
    R.SetFactFirstPointTime(first);
    return true;
}

}  // namespace zs
