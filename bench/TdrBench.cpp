// The TDR/TDT work per acquisition on a 4000-point record: adding it to the normalization's average,
// the reflection and gain scans and the steepest-edge search between the margins, and the correction of
// a record (mirror extension, spectrum, product and inverse) that the math operation runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/math/ErrorFunction.h"
#include "integrity/TdrMeas.h"
#include "integrity/TdrNormalization.h"

namespace {

using namespace zs;

constexpr int kPoints = 4000;

std::vector<double> StepRecord() {
    std::vector<double> p(kPoints);
    for (int i = 0; i < kPoints; ++i)
        p[static_cast<size_t>(i)] = 0.3 * NormalCdf((i - 1000) / 20.0) + 0.04 * NormalCdf((i - 2500) / 20.0);
    return p;
}

void BM_AccumulateRecord(benchmark::State& state) {
    const std::vector<double> p = StepRecord();
    TTdrAccumulator acc;
    TTdrRecord dest;
    acc.Start(1 << 30);
    for (auto _ : state) benchmark::DoNotOptimize(acc.Accumulate(p, dest, false));
}
BENCHMARK(BM_AccumulateRecord);

void BM_ReflectionAndGain(benchmark::State& state) {
    const std::vector<double> p = StepRecord();
    int found = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TdrReflection(p.data(), kPoints, 1200, 3999, true, false, 0.3, 0.3, found));
        benchmark::DoNotOptimize(TdtGain(p.data(), kPoints, 0, 3999, 0, 0.3, found));
    }
}
BENCHMARK(BM_ReflectionAndGain);

void BM_SteepestEdge(benchmark::State& state) {
    const std::vector<double> p = StepRecord();
    std::vector<double> work, smoothed;
    for (auto _ : state)
        benchmark::DoNotOptimize(TdtSteepestEdge(p.data(), kPoints, 0, 3999, 1e-11, 0.3, work, smoothed));
}
BENCHMARK(BM_SteepestEdge);

void BM_ApplyCorrection(benchmark::State& state) {
    const std::vector<double> p = StepRecord();
    TTdrSpectrum c{std::vector<double>(2 * kPoints, 1.0), std::vector<double>(2 * kPoints, 0.0)};
    std::vector<double> out;
    for (auto _ : state) benchmark::DoNotOptimize(ApplyCorrection(p, 0, c, out));
}
BENCHMARK(BM_ApplyCorrection);

}  // namespace
