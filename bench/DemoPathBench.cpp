// Demo mode as the program runs it: the real start-up on the simulated instrument, then the main
// tick (six acquisition steps) until each acquisition of the model's real-time channels of 4000 points has
// been made, decoded, written into the channel signals and finished. The simulated clock runs ahead
// so that the figure is the program's work, not the simulated pace. "acq/s" counts acquisitions per
// second on one core.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DemoProgram.h"
#include "core/InstrumentIdentity.h"
#include "core/MainCommands.h"
#include "instrument/InstrumentState.h"
#include "instrument/SimInstrument.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

namespace {

using namespace zs;

using bench::TDemoProgram;

// The argument is the simulated model: 9, the demo's own, has one channel; 11 has two.
void BM_DemoRealTime4000(benchmark::State& bs) {
    TDemoProgram p;
    if (!p.Ok) {
        bs.SkipWithError("the demo start-up failed");
        return;
    }
    TProgramState& st = *p.State;
    AdoptModel(st, static_cast<uint8_t>(bs.range(0)));
    const int channels = p.ShowEveryChannelInRealTime(4000);
    st.Instrument.Simulator.Instrument->Now = [t = 0.0]() mutable { return t += 1e3; };
    if (!IsRealTimeMode(st) || GetRecLen(st) != 4000) {
        bs.SkipWithError("the time base did not take real time with 4000 points");
        return;
    }
    // Settle: the first acquisitions prepare the cycle and the layers.
    for (int i = 0; i < 2000; ++i) MainAcquisitionTick(st);
    int ticks = 0;
    for (auto _ : bs) {
        const int before = st.Instrument.AcqCounter;
        while (st.Instrument.AcqCounter == before && ticks < 100000000) {
            MainAcquisitionTick(st);
            ++ticks;
        }
    }
    bs.counters["acq/s"] = benchmark::Counter(static_cast<double>(bs.iterations()), benchmark::Counter::kIsRate);
    bs.counters["ticks/acq"] = static_cast<double>(ticks) / static_cast<double>(bs.iterations());
    if (st.Core.Link.CommErrorFlag) bs.SkipWithError("the simulated link reported an error");
    bs.counters["channels"] = channels;
    for (int ch = 0; ch < channels; ++ch)
        if (st.Signal.YT(ch).KolPointsAbs() != 4000 || st.Signal.YT(ch).GetReAbs(3999) == NoPointValue)
            bs.SkipWithError("a channel signal does not hold the whole record");
}
BENCHMARK(BM_DemoRealTime4000)->Arg(9)->Arg(11)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
