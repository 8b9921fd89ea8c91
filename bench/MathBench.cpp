// The math kernels' FFT: the two FFT libraries side by side on the record lengths that matter (4000 and
// 4096 points, 65,536 and the 250,000 of a full signal), and the spectrum a math function forms from a
// 4000-point record (Hann window, FFT, magnitude), which should take under 50 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/math/Fft.h"
#include "analysis/math/PointCalculators.h"
#include "analysis/math/Spectrum.h"

namespace {

using namespace zs;

std::vector<double> Record(int n) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) x[static_cast<size_t>(j)] = std::sin(2 * M_PI * 37.3 * j / n) + 0.01 * (j % 7);
    return x;
}

void RealFftOf(benchmark::State& state, TFftLibrary lib) {
    const int n = static_cast<int>(state.range(0));
    const auto x = Record(n);
    std::vector<double> re(x.size()), im(x.size());
    for (auto _ : state) {
        RealFftWith(lib, x, re, im);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RealFft_Alglib(benchmark::State& state) { RealFftOf(state, TFftLibrary::Alglib); }
void BM_RealFft_Fftw(benchmark::State& state) { RealFftOf(state, TFftLibrary::Fftw); }
BENCHMARK(BM_RealFft_Alglib)->Arg(4000)->Arg(4096)->Arg(65536)->Arg(250000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealFft_Fftw)->Arg(4000)->Arg(4096)->Arg(65536)->Arg(250000)->Unit(benchmark::kMicrosecond);

// The FFT Magnitude operation on 4000 points: window, transform and magnitude into the result.
void BM_FftMagnitudeWithWindow_4000(benchmark::State& state) {
    const auto x = Record(4000);
    TMathOperand A;
    A.Re = x;
    std::vector<double> re(x.size()), im(x.size()), work;
    TMathResult R(re, im);
    for (auto _ : state) {
        DoFftOp(A, R, t1oFftMagn, wfHanning, 0, 0, work);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FftMagnitudeWithWindow_4000)->Unit(benchmark::kMicrosecond);

}  // namespace
