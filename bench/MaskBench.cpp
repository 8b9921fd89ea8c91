// Testing one 4000-point acquisition against a standard eye mask (three polygons, margins on), beside a
// copy of the same points as the floor any per-point pass costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "integrity/MaskCurrent.h"

namespace {

zs::TMaskShape EyeMask() {
    zs::TMaskShape m;
    m.FKindOfMask = zs::komStdEye;
    m.FMarginsType = zs::tomHexagon;
    m.FMaskMargins = 10;
    const zs::TMaskVertices centre{{0.25, 0.4, 0.6, 0.75, 0.6, 0.4}, {0.5, 0.75, 0.75, 0.5, 0.25, 0.25}};
    const zs::TMaskVertices top{{-0.2, 1.2, 1.2, -0.2}, {1e6, 1e6, 1.25, 1.25}};
    const zs::TMaskVertices bottom{{-0.2, 1.2, 1.2, -0.2}, {-0.25, -0.25, -1e6, -1e6}};
    int n = 1;
    for (const auto* v : {&centre, &top, &bottom}) {
        m.StorePolygon(n, 0, *v);
        m.StorePolygon(n, 10, *v);
        ++n;
    }
    return m;
}

// An eye-like trace: two bits across the screen, crossing the centre polygon's edges now and then.
struct TTrace {
    std::vector<int> X, Y;
    TTrace() {
        for (int i = 0; i < 4000; ++i) {
            X.push_back(i);
            Y.push_back(static_cast<int>(512 + 300 * std::sin(i * 0.00157) + (i % 97)));
        }
    }
};

void BM_TestAcquisitionAgainstStandardMask(benchmark::State& state) {
    const auto image = EyeMask().MakeImage();
    const TTrace t;
    for (auto _ : state) {
        uint64_t hits = 0;
        for (int i = 0; i < 4000; ++i)
            hits += image->GetMaskOfPoint(t.X[static_cast<size_t>(i)], t.Y[static_cast<size_t>(i)]) != 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_TestAcquisitionAgainstStandardMask);

void BM_ReferenceCopyOfThePoints(benchmark::State& state) {
    const TTrace t;
    std::vector<int> out(4000);
    for (auto _ : state) {
        std::memcpy(out.data(), t.Y.data(), 4000 * sizeof(int));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_ReferenceCopyOfThePoints);

}  // namespace
