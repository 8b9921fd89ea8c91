// Adding a 4000-point waveform to a window histogram (the 2-D hit array, both projections) and to the
// waveform database, in points per second, beside a memcpy of the same 4000 doubles as the reference the
// figures are read against (the goal is at least 200 million points per second each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/histogram/AxisHist.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalObj.h"

namespace {

using namespace zs;

constexpr int kPoints = 4000;

double Noisy(int i) { return ((i / 250) % 2 ? 0.15 : -0.12) + 0.02 * std::sin(i * 12.9898); }

void BM_MemcpyReference(benchmark::State& state) {
    std::vector<double> a(kPoints), b(kPoints);
    for (int i = 0; i < kPoints; ++i) a[static_cast<size_t>(i)] = Noisy(i);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), sizeof(double) * kPoints);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_MemcpyReference);

void BM_WindowHistogramAddWaveform(benchmark::State& state) {
    std::vector<double> wave(kPoints);
    for (int i = 0; i < kPoints; ++i) wave[static_cast<size_t>(i)] = Noisy(i);
    TFullHist h;
    h.SetWindowHistogram({1000, 1023, 3000, 1});
    h.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 1, 0, 400);
    for (auto _ : state) {
        h.AddWaveform(wave);
        benchmark::DoNotOptimize(h.Cell(2000, 512));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WindowHistogramAddWaveform);

void BM_DatabaseAddWaveform(benchmark::State& state) {
    TSignalObj src(Ch1);
    src.SetKolPointsAbs(kPoints);
    for (int i = 0; i < kPoints; ++i) src.SetReAbs(i, Noisy(i));
    src.SetArgNaTchkMain(1e-12);
    src.SetTimeFreq_ToDiv(kPoints * 1e-13);
    src.SetVoltNaDelenieAbs(0.1);
    TDataBaseObj db(snDB);
    db.PrepareFromSource(src, false);
    for (auto _ : state) {
        db.AddWaveform(src, false);
        benchmark::DoNotOptimize(db.Column(2000)[512]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DatabaseAddWaveform);

}  // namespace
