// How long one acquisition step takes as the program runs: the demo program started without a window but
// with its screens (1601 x 900, the traces drawn into their layers), the two-channel model in Run,
// real-time sampling, the simulated instrument on the real clock, and the main tick driven once a
// millisecond as its timer does (with persistence on, its 50 ms tick as well). Every AcqProcessStep call
// is timed: "median_us", "p99_us", "p999_us" and "max_us" over all steps, "read_p99_us" over those that
// read the stream, "cycle_p99_us" and "cycle_max_us" over those that finish an acquisition and start the
// next (the after-acquisition pass, with its measurements, runs in them); "end_p99_us", "pass_p99_us" and
// "start_p99_us" split those into the step that ends the acquisition, the steps that go on with its
// results ("pass_steps" of them), and the others (the start of the next); "persist_p99_us" and
// "persist_max_us" are the parts of the persistence tick between two hand-overs to the loop. Beside
// them, in the same run, two references for a busy machine: "ref_copy_us", the median time of a copy of
// one record's bytes (the stream words of every channel), and "ref_call_us", the median cost of an empty
// timed call. Read the step figures over "ref_copy_us".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DemoProgram.h"
#include "core/CoreHooks.h"
#include "core/InstrumentIdentity.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "display/DisplayServices.h"
#include "display/ScopeCRT.h"
#include "display/TotalSignalLayer.h"
#include "instrument/AcqStep.h"
#include "instrument/InstrumentState.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

namespace {

using namespace zs;

using bench::TDemoProgram;
using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// The arguments: the record length; 1 for variable persistence (2 s) on the traces, 0 for none; 1 for two
// measurements of Ch1 on screen (its maximum and frequency), 0 for none.
void BM_DemoAcqStepTimes(benchmark::State& bs) {
    TDemoProgram p;
    if (!p.Ok) {
        bs.SkipWithError("the demo start-up failed");
        return;
    }
    TProgramState& st = *p.State;
    const int points = static_cast<int>(bs.range(0));
    const bool persist = bs.range(1) != 0;
    const bool measure = bs.range(2) != 0;
    AdoptModel(st, 11);
    // The screens, as the main window makes them: the points are drawn into their layers.
    CreateScopeCRT(st).SetSizeAndPosition(0, 0, 1601, 900);
    const int channels = p.ShowEveryChannelInRealTime(points);
    for (int ch = 1; ch <= channels; ++ch) {
        const std::string trace = "Displ:Ch" + std::to_string(ch) + ":";
        p.Exec(persist ? trace + "Persistence VarPersist;" + trace + "PersistTime 2" : trace + "Persistence Simple");
    }
    if (measure)
        for (const char* line :
             {"Meas:Display Param", "Meas:DisplSrc Ch1", "Meas:Ch1:YParam Max", "Meas:Ch1:XParam Freq"})
            p.Exec(line);
    if (!IsRealTimeMode(st) || GetRecLen(st) != points) {
        bs.SkipWithError("the time base did not take real time with the record length");
        return;
    }
    std::vector<double> steps;
    steps.reserve(1 << 20);
    bool timing = false;
    std::vector<double> streamSteps, cycleSteps, endSteps, passSteps, startSteps;
    st.Core.Hooks.AcqProcessStep = [&] {
        const bool streaming = st.Instrument.AcqStreamingFlag;
        const bool pending = st.Instrument.Acq.AfterAcquisitionPending;
        const int counted = st.Instrument.AcqCounter;
        const auto t0 = Clock::now();
        AcqProcessStep(st);
        const auto t1 = Clock::now();
        if (!timing) return;
        steps.push_back(Us(t1 - t0));
        (streaming ? streamSteps : cycleSteps).push_back(Us(t1 - t0));
        if (streaming) return;
        if (pending)
            passSteps.push_back(Us(t1 - t0));
        else if (st.Instrument.AcqCounter != counted)
            endSteps.push_back(Us(t1 - t0));
        else
            startSteps.push_back(Us(t1 - t0));
    };
    // The persistence tick hands the loop over between its parts: the time of each part.
    std::vector<double> parts;
    bool inPersist = false;
    Clock::time_point partStart;
    st.Core.MainWindow.Hooks.ServeRemoteRequests = [&] {
        const auto now = Clock::now();
        if (inPersist && timing) parts.push_back(Us(now - partStart));
        partStart = now;
    };
    // The main tick as its 1 ms timer fires it: the next tick comes a millisecond after this one began,
    // or at once when this one took longer. With persistence on, its 50 ms timer fires in between.
    auto next = Clock::now();
    auto nextPersist = next;
    auto tick = [&] {
        MainAcquisitionTick(st);
        if (persist && Clock::now() >= nextPersist) {
            inPersist = true;
            partStart = Clock::now();
            MainTimerFired(st, mtVariablePersist);
            if (timing) parts.push_back(Us(Clock::now() - partStart));
            inPersist = false;
            nextPersist += std::chrono::milliseconds(50);
        }
        next += std::chrono::milliseconds(1);
        const auto now = Clock::now();
        if (next < now)
            next = now;
        else
            std::this_thread::sleep_until(next);
    };
    // Settle: the first acquisitions prepare the cycle and the layers.
    for (const auto until = Clock::now() + std::chrono::milliseconds(500); Clock::now() < until;) tick();
    timing = true;
    const int startCount = st.Instrument.AcqCounter;
    for (auto _ : bs) {
        const int before = st.Instrument.AcqCounter;
        for (const auto until = Clock::now() + std::chrono::seconds(10);
             st.Instrument.AcqCounter == before && Clock::now() < until;)
            tick();
    }
    timing = false;
    const int acquisitions = st.Instrument.AcqCounter - startCount;
    st.Core.Hooks.AcqProcessStep = nullptr;

    // The references, measured now, on the same machine in the same run.
    std::vector<uint16_t> from(static_cast<size_t>(points) * static_cast<size_t>(channels), 0x5A5A), to(from.size());
    std::vector<double> copies, calls;
    for (int i = 0; i < 20000; ++i) {
        from[static_cast<size_t>(i) % from.size()] = static_cast<uint16_t>(i);
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        copies.push_back(Us(t1 - t0));
        const auto t2 = Clock::now();
        const auto t3 = Clock::now();
        calls.push_back(Us(t3 - t2));
    }

    // The steps that read the stream, and those that finish one acquisition and start the next.
    bs.counters["read_p99_us"] = Quantile(streamSteps, 0.99);
    bs.counters["cycle_p99_us"] = Quantile(cycleSteps, 0.99);
    bs.counters["cycle_max_us"] = cycleSteps.empty() ? 0 : *std::max_element(cycleSteps.begin(), cycleSteps.end());
    // Among them: the step that ends an acquisition (its pass begins there), the steps that go on with
    // a pass left unfinished, and the others (the start of the next acquisition).
    bs.counters["end_p99_us"] = Quantile(endSteps, 0.99);
    bs.counters["pass_p99_us"] = Quantile(passSteps, 0.99);
    bs.counters["pass_steps"] = static_cast<double>(passSteps.size());
    bs.counters["start_p99_us"] = Quantile(startSteps, 0.99);
    if (persist) {
        bs.counters["persist_p99_us"] = Quantile(parts, 0.99);
        bs.counters["persist_max_us"] = parts.empty() ? 0 : *std::max_element(parts.begin(), parts.end());
        bs.counters["persist_parts"] = static_cast<double>(parts.size());
    }
    const TTotalSignalLayer* layer = st.Display.Panel->GetLayerOfSignal(0);
    if (!layer || (layer->PersistInk() != nullptr) != persist)
        bs.SkipWithError(persist ? "the channel's trace has no persistence" : "the channel's trace has persistence");
    bs.counters["steps"] = static_cast<double>(steps.size());
    bs.counters["acqs"] = acquisitions;
    bs.counters["median_us"] = Quantile(steps, 0.5);
    bs.counters["p99_us"] = Quantile(steps, 0.99);
    bs.counters["p999_us"] = Quantile(steps, 0.999);
    bs.counters["max_us"] = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    bs.counters["ref_copy_us"] = Quantile(copies, 0.5);
    bs.counters["ref_call_us"] = Quantile(calls, 0.5);
    if (measure && p.Exec("Meas:Res? 1").empty()) bs.SkipWithError("the measurement gave no result");
    if (st.Core.Link.CommErrorFlag) bs.SkipWithError("the simulated link reported an error");
    if (acquisitions < 1) bs.SkipWithError("no acquisition was completed");
    for (int ch = 0; ch < channels; ++ch)
        if (st.Signal.YT(ch).KolPointsAbs() != points || st.Signal.YT(ch).GetReAbs(points - 1) == NoPointValue)
            bs.SkipWithError("a channel signal does not hold the whole record");
}
BENCHMARK(BM_DemoAcqStepTimes)
    ->Args({4000, 0, 0})
    ->Args({32000, 0, 0})
    ->Args({4000, 1, 0})
    ->Args({32000, 1, 0})
    ->Args({4000, 0, 1})
    ->Args({32000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

}  // namespace
