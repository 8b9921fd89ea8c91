// The automatic measurements on long records: all 53 parameters of the catalogue on a 100,000-point
// pulse train (with and without counting the levels first), and one parameter alone over record
// lengths from 10,000 to 250,000 points, which should grow linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisCommands.h"
#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasLevels.h"
#include "analysis/Measurements.h"
#include "program/ProgramState.h"
#include "signal/SignalState.h"

namespace {

using namespace zs;

// Trapezoid pulses: 1000 points per period, 10-point rise, 20-point fall, 40 % high.
double Pulse(int i) {
    const int k = i % 1000;
    if (k < 100) return 0;
    if (k <= 110) return (k - 100) / 10.0;
    if (k < 510) return 1;
    if (k <= 530) return 1 - (k - 510) / 20.0;
    return 0;
}

struct TBench {
    std::unique_ptr<TProgramState> State = std::make_unique<TProgramState>();
    explicit TBench(int n) {
        TProgramState& st = *State;
        InitSignalUnit(st);
        CreateMeasCommands(st);
        for (int s : {0, 1}) {
            TSignalObj& o = st.Signal.YT(s);
            o.SetKolPointsAbs(n);
            for (int i = 0; i < n; ++i) o.SetReAbs(i, Pulse(i < s * 37 ? 0 : i - s * 37));
            o.SetArgNaTchkMain(1e-9);
            o.SetTimeFreq_ToDiv(n * 1e-10);
            o.SetVoltNaDelenieAbs(0.5);
            st.Signal.SignalSources.SetEnablity(s, true);
            RecountSourceMeasurements(st, s, 3);
        }
    }
};

// The level histogram of a noisy sine about the screen's middle, as each recount counts it twice (the
// whole record and between the margins); beside it, in the same run, a plain sum over the same points.
void BM_LevelHistogramOfASine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TBench b(n);
    TSignalObj& o = b.State->Signal.YT(0);
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        o.SetReAbs(i, 0.3 * std::sin(i * 0.0628) + 0.01 * ((seed >> 8) / 16777216.0 - 0.5));
    }
    TLevelHistogram h{};
    for (auto _ : state) benchmark::DoNotOptimize(FillLevelHistogram(h, o, false, 0, 0));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LevelHistogramOfASine)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_LevelHistogramReferenceSum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = 0.3 * std::sin(i * 0.0628);
    for (auto _ : state) {
        double sum = 0;
        for (double x : v) sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LevelHistogramReferenceSum)->Arg(32000)->Unit(benchmark::kMicrosecond);

void AllParameters(TProgramState& st, benchmark::State& state) {
    TMeasAnns anns{};
    double sum = 0;
    for (int g = 0; g < kParamGroupCount; ++g)
        for (int n = 0; n < ParamCountOfGroup(g); ++n) sum += CalcParameterValue(st, g, n, 0, 1, anns);
    benchmark::DoNotOptimize(sum);
    state.counters["parameters"] = 53;
}

void BM_All53Parameters_100k(benchmark::State& state) {
    TBench b(100000);
    for (auto _ : state) AllParameters(*b.State, state);
}
BENCHMARK(BM_All53Parameters_100k)->Unit(benchmark::kMillisecond);

// The same after counting both sources' levels, margins and histograms anew, as each acquisition does.
void BM_All53ParametersWithLevels_100k(benchmark::State& state) {
    TBench b(100000);
    for (auto _ : state) {
        for (int s : {0, 1}) RecountSourceMeasurements(*b.State, s, 3);
        AllParameters(*b.State, state);
    }
}
BENCHMARK(BM_All53ParametersWithLevels_100k)->Unit(benchmark::kMillisecond);

void BM_PeriodAlone(benchmark::State& state) {
    TBench b(static_cast<int>(state.range(0)));
    TMeasAnns anns{};
    for (auto _ : state) benchmark::DoNotOptimize(CalcParameterValue(*b.State, tpgXParams, xpPeriod, 0, 1, anns));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeriodAlone)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(250000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

void BM_AcRmsAlone(benchmark::State& state) {
    TBench b(static_cast<int>(state.range(0)));
    TMeasAnns anns{};
    for (auto _ : state) benchmark::DoNotOptimize(CalcParameterValue(*b.State, tpgYParams, ypAcRMS, 0, 1, anns));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AcRmsAlone)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(250000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
