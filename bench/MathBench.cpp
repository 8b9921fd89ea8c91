// The math kernels' FFT: the two FFT libraries side by side on the record lengths that matter (4000 and
// 4096 points, 65,536 and the 250,000 of a full signal), beside a bare measured FFTW real-to-complex
// transform of the same length as the reference (the spectrum of RealFft should stay within 1.2 times it),
// the spectrum a math function forms from a 4000-point record (Hann window, FFT, magnitude), which should
// take under 50 us, and the recalculation of a chain of four functions after an acquisition of four
// 4000-point channels (under 100 us), beside the copy of those channels as a floor.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/math/Fft.h"
#include "analysis/math/MathFunctions.h"
#include "analysis/math/PointCalculators.h"
#include "analysis/math/Spectrum.h"
#include "program/ProgramState.h"
#include "signal/Recalculation.h"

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
    RealFftWith(lib, x, re, im);  // the plan of the length is made once, before the timing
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

// The bins 0..n/2 only.
void BM_RealFftHalf(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto x = Record(n);
    std::vector<double> re(x.size() / 2 + 1), im(x.size() / 2 + 1);
    RealFftHalf(x, re, im);
    for (auto _ : state) {
        RealFftHalf(x, re, im);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RealFftHalf)->Arg(4000)->Arg(65536)->Unit(benchmark::kMicrosecond);

// The reference: one measured FFTW real-to-complex plan of the length on its own aligned arrays, executed.
void BM_Reference_RawFftwMeasureR2C(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double* in = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const auto x = Record(n);
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Reference_RawFftwMeasureR2C)->Arg(4000)->Arg(4096)->Arg(65536)->Arg(250000)->Unit(benchmark::kMicrosecond);

// The FFT Magnitude operation on 4000 points: window, transform and magnitude into the result.
void BM_FftMagnitudeWithWindow_4000(benchmark::State& state) {
    const auto x = Record(4000);
    TMathOperand A;
    A.Re = x;
    std::vector<double> re(x.size()), im(x.size()), work;
    TMathResult R(re, im);
    DoFftOp(A, R, t1oFftMagn, wfHanning, 0, 0, work);  // the plan, before the timing
    for (auto _ : state) {
        DoFftOp(A, R, t1oFftMagn, wfHanning, 0, 0, work);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FftMagnitudeWithWindow_4000)->Unit(benchmark::kMicrosecond);

// F1 = Ch1 + Ch2, F2 = Ch3 * Ch4, F3 = F1 - F2, F4 = d/dt F3, recomputed as after each acquisition.
void BM_FunctionChainAfterAcquisition_4x4000(benchmark::State& state) {
    constexpr int n = 4000;
    auto st = std::make_unique<TProgramState>();
    InitSignalUnit(*st);
    for (int ch = Ch1; ch <= snCh4; ++ch) {
        TSignalObj& o = st->Signal.YT(ch);
        o.SetKolPointsAbs(n);
        const auto x = Record(n);
        for (int i = 0; i < n; ++i) o.SetReAbs(i, x[static_cast<size_t>(i)] * (ch + 1));
        o.SetArgNaTchkMain(1e-10);
        st->Signal.SignalSources.SetEnablity(ch, true);
        st->Signal.SignalStatus.SetSigStatus(ch, ssPainted);
    }
    CreateMathCommands(*st);
    TRootTreeSpider& root = st->Root();
    for (const char* line : {"F1:ArithmOp Add", "F1:On ON", "F2:Source1 Ch3", "F2:Source2 Ch4", "F2:ArithmOp Multiply",
                             "F2:On ON", "F3:Source1 F1", "F3:Source2 F2", "F3:ArithmOp Subtract", "F3:On ON",
                             "F4:Source1 F3", "F4:Category Algebra", "F4:AlgebraOp Differentiate", "F4:On ON"})
        root.Exec(line, false);
    if (st->Signal.SignalStatus.GetSigStatus(snF4) != ssPainted) state.SkipWithError("the chain did not compute");
    TSignalState& sg = st->Signal;
    for (auto _ : state) {
        for (int ch = Ch1; ch <= snCh4; ++ch) sg.SignalStatus.SetSigStatus(ch, ssMustRecalc);
        SostaritjIliOtklFuncSpectrGdeNado(sg);
        for (int ch = Ch1; ch <= snCh4; ++ch) sg.SignalStatus.SetSigStatus(ch, ssCalculated);
        ReCalculateFuncAndSpectrGdeNado(sg);
        benchmark::DoNotOptimize(sg.YT(snF4).ReVAW().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FunctionChainAfterAcquisition_4x4000)->Unit(benchmark::kMicrosecond);

// The floor: copying the four channels' points once.
void BM_CopyOfFourChannels_4x4000(benchmark::State& state) {
    constexpr size_t n = 4000;
    std::vector<std::vector<double>> from(4, Record(n)), to(4, std::vector<double>(n));
    for (auto _ : state) {
        for (size_t k = 0; k < 4; ++k) std::memcpy(to[k].data(), from[k].data(), n * sizeof(double));
        benchmark::DoNotOptimize(to[3].data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOfFourChannels_4x4000)->Unit(benchmark::kMicrosecond);

}  // namespace
