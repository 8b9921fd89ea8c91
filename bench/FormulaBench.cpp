// A Formula function after each acquisition: parsing its text, and evaluating it over four channels of
// 4000 points; and the peak interpolation the spectrum parameters run ten times for a THD.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/SpectrumMeas.h"
#include "analysis/math/Formula.h"
#include "analysis/math/Spectrum.h"

namespace {

using namespace zs;

constexpr const char* kFormula = "(CH1-CH2)*0.5+SIN(CH3)*CH4/2";

void BM_FormulaParse(benchmark::State& state) {
    for (auto _ : state) {
        // Built anew in each pass, so the time covers constructing and destroying the expression
        // as well as parsing the text.
        TExpression e;
        e.LoadFromString(kFormula);
        benchmark::DoNotOptimize(e.UsedSignals());
    }
}
BENCHMARK(BM_FormulaParse)->Unit(benchmark::kMicrosecond);

void BM_FormulaOverFourChannels_4000(benchmark::State& state) {
    std::vector<std::vector<double>> points(4, std::vector<double>(4000));
    std::vector<TMathOperand> ops(4);
    TFormulaSources s;
    for (size_t c = 0; c < 4; ++c) {
        // Channel c advances 0.01 * (c + 1) radians a point, so a period is about 628 points for c
        // = 0 and 157 for c = 3.
        for (size_t j = 0; j < 4000; ++j) points[c][j] = std::sin(0.01 * static_cast<double>(j) * (c + 1));
        ops[c].Re = points[c];
        // The sources hold addresses of elements of ops, so ops is sized beforehand and must not
        // grow or go away while s is used.
        s.Signals[c] = &ops[c];
    }
    TExpression e;
    // Parsed once before the loop, which leaves only the evaluation in the timing.
    e.LoadFromString(kFormula);
    TFormulaVector out;
    for (auto _ : state) {
        CalculateFormulaPoints(e, s, 0, out);
        benchmark::DoNotOptimize(out.Re.data());
    }
    // Counts result points, not the 16,000 input points.
    state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_FormulaOverFourChannels_4000)->Unit(benchmark::kMicrosecond);

void BM_SpectralPeaks_Thd(benchmark::State& state) {
    TSpectrumBins b;
    b.N = 4000;
    b.H = 2000;
    b.Window = wfFlattop;
    b.Mag.resize(2001);
    // The peak lies between bins 123 and 124, so the interpolation gets a fractional position.
    for (int k = 0; k <= 2000; ++k) b.Mag[static_cast<size_t>(k)] = WindowResponse(wfFlattop, 4000, k - 123.37) + 1e-3;
    for (auto _ : state) {
        double sum = 0;
        // The highest position asked for is 10 * 123.37 = 1233.7, inside the 2001 bins.
        for (int n = 1; n <= 10; ++n) sum += InterpolateSpectralPeak(b, ChooseBinPair(b, n * 123.37)).Linear;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SpectralPeaks_Thd)->Unit(benchmark::kMicrosecond);

}  // namespace
