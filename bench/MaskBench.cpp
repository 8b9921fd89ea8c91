// The mask test's cost against a copy of the same points, the floor any per-point pass costs: the
// lookups alone in one 4000-point acquisition against a standard eye mask (three polygons, margins on),
// and the whole work of one acquisition of a running test in the started demo program (every written
// point tested as the point writer does, then the after-acquisition stage: counts, results page, run-until
// check, mask layer). The figure to read is each time over its reference's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoProgram.h"
#include "core/MainCommands.h"
#include "framework/HandlerKinds.h"
#include "integrity/MaskCurrent.h"
#include "integrity/MaskUnit.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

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

using namespace zs;

// The demo program started on temporary user folders, running a test of Ch1 against the standard
// "NRZ 622.08 Mb/s" eye until the stop button, with Ch1's record (4000 points in real time) an eye-like
// trace that enters the mask.
struct TMaskProgram : bench::TDemoProgram {
    TMaskProgram() {
        if (!Ok) return;
        TProgramState& st = *State;
        Ok = false;
        SetSamplingModeSelector(st, smsRealTime);
        SetRecordLength(st, 4000);
        for (const char* line : {"Mask:TestOn ON", "Mask:Std:MaskIndex 2", "Mask:Std:BuildImmediate ON",
                                 "Mask:RunUntil StopBtn", "Mask:Action 0", "Mask:Testing ON"})
            st.Root().Exec(line, false);
        // A few acquisitions, so that the record, its scales and the mask layer are the program's own.
        for (int tick = 0; tick < 2000; ++tick) MainAcquisitionTick(st);
        SetRunControlStop(st);
        TSignalObj& o = st.Signal.YT(0);
        const int n = o.KolPointsZoom();
        for (int i = 0; i < n; ++i)
            o.ReVAW()[static_cast<size_t>(i)] = 0.3 * std::sin(i * 6.2832 * 3 / std::max(n, 1)) + 0.01 * (i % 37);
        Ok = st.Integrity.Mask.Image && n == 4000 && IsMaskTestSource(st, 0);
    }
};

void BM_RunningMaskTestOneAcquisition(benchmark::State& state) {
    TMaskProgram p;
    if (!p.Ok) {
        state.SkipWithError("the demo program did not start a running mask test");
        return;
    }
    TProgramState& st = *p.State;
    const int n = st.Signal.YT(0).KolPointsZoom();
    const uint64_t failedBefore = st.Integrity.Mask.Counters.FailedSamples;
    const uint64_t wfmsBefore = st.Integrity.Mask.Counters.TotalWfms;
    for (auto _ : state) {
        st.Instrument.Acq.Hooks.MaskTestNewAcquisition();
        for (int i = 0; i < n; ++i) st.Signal.Hooks.TestPointAgainstMask(0, i, 1);
        MaskTestAfterAcquisition(st);
    }
    const TMaskCounters& c = st.Integrity.Mask.Counters;
    const double acquisitions = static_cast<double>(c.TotalWfms - wfmsBefore);
    if (acquisitions != static_cast<double>(state.iterations()) || !st.Integrity.Mask.H.Testing->GetValueForProgram())
        state.SkipWithError("an acquisition was not counted, or the test stopped");
    state.counters["points"] = n;
    state.counters["failed/acq"] = static_cast<double>(c.FailedSamples - failedBefore) / std::max(acquisitions, 1.0);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RunningMaskTestOneAcquisition)->Unit(benchmark::kMicrosecond);

// The reference of the whole step: a copy of the same record's values.
void BM_ReferenceCopyOfTheRecord(benchmark::State& state) {
    TMaskProgram p;
    if (!p.Ok) {
        state.SkipWithError("the demo program did not start a running mask test");
        return;
    }
    const TSignalObj& o = p.State->Signal.YT(0);
    const size_t n = static_cast<size_t>(o.KolPointsZoom());
    std::vector<double> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), o.ReVAW().data(), n * sizeof(double));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = static_cast<double>(n);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_ReferenceCopyOfTheRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
