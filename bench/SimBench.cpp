// Demo mode's simulated instrument: the words of one real-time acquisition of four channels of 4000
// points (the source with its default waveforms, noise and jitter), taken one at a time through the
// instrument hooks as the stream decoder takes them, with a minimal walk over the escape codes. The
// counter "acq/s" is the acquisitions per second on one core. Beside them, in the same run, a plain
// loop of std::cos over as many samples as a 4 x 4000 record: what one libm call per sample costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "instrument/SimDemo.h"
#include "instrument/SimGenerator.h"
#include "instrument/SimInstrument.h"
#include "program/ProgramState.h"

namespace {

using namespace zs;

void Configure(TProgramState& st, int mode, int points, double period, int k) {
    TSimInstrument& h = *st.Instrument.Simulator.Instrument;
    h.SetAcqChannelMask(0x0F);
    h.SetTimeBaseMode(mode, false);
    h.SetSamplePeriod(period);
    h.SetRecordLength(points);
    h.SetPretriggerPoints(points / 4);
    h.SetRandKExpand(k);
    h.SetTriggerFreeRun(true);
    // Every word is due at once: the benchmark measures work, not the simulated pace.
    st.Instrument.Simulator.Instrument->Now = [t = 0.0]() mutable { return t += 1e3; };
}

// allPulses: every channel shows a pulse, the shape whose edges take most of the samples.
void RunAcquisitions(benchmark::State& st, int mode, double period, int k, uint8_t mask = 0x0F,
                     bool allPulses = false) {
    TProgramState state;
    InstallSimulatedInstrument(state);
    Configure(state, mode, 4000, period, k);
    state.Instrument.Simulator.Instrument->SetAcqChannelMask(mask);
    if (allPulses) {
        TGSS& gss = *state.Instrument.Simulator.Gss;
        gss.ReadChannel = [](int ch, TGssChannelParams& p) {
            p.Generator = ch;
            p.Output = goPulse;
        };
        for (int ch = 0; ch < kGssChannels; ++ch) gss.ChannelParameterChanged(ch);
    }
    TSimulatedInstrumentHooks& h = state.Signal.Sim;
    uint64_t words = 0;
    for (auto _ : st) {
        h.StartSimulatedAcquisition();
        bool escape = false, end = false;
        int extra = 0;
        uint32_t sum = 0;
        while (!end && h.SimWordsDue()) {
            const uint16_t w = h.NextSimWord();
            ++words;
            if (extra > 0) {
                --extra;
            } else if (escape) {
                escape = false;
                end = w == 0x0B0B;
                extra = w == 0x1D1D ? 3 : 0;
            } else if (w == 0) {
                escape = true;
            } else {
                sum += w;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    st.counters["acq/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["words/acq"] = static_cast<double>(words) / static_cast<double>(st.iterations());
}

void BM_SimRealTime4x4000(benchmark::State& st) { RunAcquisitions(st, 0, 2e-9, 1); }
BENCHMARK(BM_SimRealTime4x4000)->Unit(benchmark::kMicrosecond);

void BM_SimRandomEt4x4000(benchmark::State& st) { RunAcquisitions(st, 1, 20e-12, 100); }
BENCHMARK(BM_SimRandomEt4x4000)->Unit(benchmark::kMicrosecond);

// The demo's Single: two channels (a sine and a pulse) of 4000 points.
void BM_SimRealTime2x4000(benchmark::State& st) { RunAcquisitions(st, 0, 2e-9, 1, 0x03); }
BENCHMARK(BM_SimRealTime2x4000)->Unit(benchmark::kMicrosecond);

void BM_SimPulses4x4000(benchmark::State& st) { RunAcquisitions(st, 0, 2e-9, 1, 0x0F, true); }
BENCHMARK(BM_SimPulses4x4000)->Unit(benchmark::kMicrosecond);

// The reference: one std::cos per sample of a 4 x 4000 record, at arguments within half a turn as an
// edge has them.
void BM_ReferenceCos4x4000(benchmark::State& st) {
    constexpr int n = 4 * 4000;
    double x = 0.1;
    for (auto _ : st) {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += std::cos(x);
            x += 0.000123;
            if (x > 3.14) x -= 3.14;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceCos4x4000)->Unit(benchmark::kMicrosecond);

}  // namespace
