// The eye's work per acquisition: adding a 4000-point NRZ waveform to the eye hit histogram and computing
// the NRZ parameters from the eye found in it (the goal is under 100 us together), beside a memcpy of the
// same points and the window histogram's add of them as references; and the whole cycle's eye search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "integrity/EyeBox.h"
#include "integrity/EyeParams.h"

namespace {

using namespace zs;

constexpr int kPoints = 4000;
constexpr int kWaves = 64;

// Two bits on the screen (2000 points each), crossings at points 500 and 2500, random bits, noise and
// jitter; values -0.2 V / +0.2 V.
std::vector<std::vector<double>> MakeWaves() {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.008), jitter(0, 8);
    std::vector<std::vector<double>> waves(kWaves, std::vector<double>(kPoints));
    for (auto& w : waves) {
        const int b0 = static_cast<int>(rng() & 1), b1 = static_cast<int>(rng() & 1), b2 = static_cast<int>(rng() & 1);
        const double j = jitter(rng);
        for (int i = 0; i < kPoints; ++i) {
            const double x = i - j;
            auto edge = [](double u, int from, int to) {
                const double s = std::clamp(u / 40 + 0.5, 0.0, 1.0);
                return from + (to - from) * (0.5 - 0.5 * std::cos(3.14159265358979 * s));
            };
            const double level = x < 1500 ? edge(x - 500, b0, b1) : edge(x - 2500, b1, b2);
            w[static_cast<size_t>(i)] = -0.2 + 0.4 * level + noise(rng);
        }
    }
    return waves;
}

const std::vector<std::vector<double>>& Waves() {
    static const auto w = MakeWaves();
    return w;
}

void Announce(TFullHist& h) { h.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 1e-12, 0, 400); }

TEyeAxes Axes() {
    TEyeAxes a;
    a.T0 = 0;
    a.TPerColumn = 1e-12;
    a.V0 = -0.4;
    a.VPerRow = 0.8 / 1024;
    return a;
}

void BM_MemcpyReference(benchmark::State& state) {
    const std::vector<double>& a = Waves()[0];
    std::vector<double> b(kPoints);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), sizeof(double) * kPoints);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMicrosecond);

void BM_WindowHistogramReference(benchmark::State& state) {
    TFullHist h;
    Announce(h);
    size_t k = 0;
    for (auto _ : state) {
        h.AddWaveform(Waves()[k++ % kWaves]);
        benchmark::DoNotOptimize(h.Cell(2000, 512));
    }
}
BENCHMARK(BM_WindowHistogramReference)->Unit(benchmark::kMicrosecond);

// One acquisition added and every NRZ parameter computed from the eye of the cycle.
void BM_EyeAddAndNrzParameters(benchmark::State& state) {
    TFullHist h;
    Announce(h);
    for (const auto& w : Waves()) h.AddWaveform(w);
    TEyeGeometry g;
    const TEyeDefinition d;
    if (!CalcNrzEye(h, g, d)) state.SkipWithError("no eye");
    const TEyeAxes a = Axes();
    size_t k = 0;
    for (auto _ : state) {
        h.AddWaveform(Waves()[k++ % kWaves]);
        TEyeWindows w(h);
        double sum = 0;
        for (int n = 0; n < 15; ++n) sum += CalcNrzParam(h, w, g, d, a, eyeAxisX, n).Value;
        for (int n = 0; n < 27; ++n) sum += CalcNrzParam(h, w, g, d, a, eyeAxisY, n).Value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EyeAddAndNrzParameters)->Unit(benchmark::kMicrosecond);

// The same with the eye searched again (levels, crossings, refinement), as at the end of each cycle.
void BM_EyeAddSearchAndNrzParameters(benchmark::State& state) {
    TFullHist h;
    Announce(h);
    for (const auto& w : Waves()) h.AddWaveform(w);
    TEyeGeometry g;
    const TEyeDefinition d;
    const TEyeAxes a = Axes();
    size_t k = 0;
    for (auto _ : state) {
        h.AddWaveform(Waves()[k++ % kWaves]);
        if (!CalcNrzEye(h, g, d)) state.SkipWithError("no eye");
        TEyeWindows w(h);
        double sum = 0;
        for (int n = 0; n < 15; ++n) sum += CalcNrzParam(h, w, g, d, a, eyeAxisX, n).Value;
        for (int n = 0; n < 27; ++n) sum += CalcNrzParam(h, w, g, d, a, eyeAxisY, n).Value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EyeAddSearchAndNrzParameters)->Unit(benchmark::kMicrosecond);

}  // namespace
