// The stream decoder on its real path: an interleaved four-channel acquisition waits in the byte ring
// and one read decodes it whole into the input buffers. The plain copy of the same bytes is the
// yardstick, so the figure to read is the ratio of the two times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcqStep.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace {

constexpr int kSamplesPerChannel = 60000;

std::vector<uint8_t> StreamBytes() {
    std::vector<uint16_t> w = {0, zs::kSpecTimeOffset, 100, 0, 0x1234};
    for (int i = 0; i < 4 * kSamplesPerChannel; ++i) w.push_back(static_cast<uint16_t>(1 + (i * 7919) % 65535));
    w.insert(w.end(), {0, zs::kSpecEndOfSignal});
    std::vector<uint8_t> b;
    for (uint16_t x : w) {
        b.push_back(static_cast<uint8_t>(x & 0xFF));
        b.push_back(static_cast<uint8_t>(x >> 8));
    }
    return b;
}

struct TBenchState {
    zs::TProgramState St;
    std::vector<uint8_t> Bytes = StreamBytes();
    TBenchState() {
        zs::InitSignalUnit(St);
        zs::CreateTimeBaser(St);
        zs::CreateTimeBaserHandlers(St);
        zs::RegisterSysControlCommands(St);
        zs::RegisterChannelCommands(St);
        zs::CreateTimeBaseCommands(St);
        zs::CreateTriggerCommands(St);
        zs::RegisterAcqCommands(St);
        St.Core.Identity.ModelCode = zs::tou_H5804_05;
        zs::SetModelTables(St);
        zs::ConfigureForChannelCount(St);
        zs::TAcquisitionState& a = St.Instrument.Acq;
        a.AcqChannelMask = 0x0F;
        a.LinkIsDataSource = true;
        a.InputBuffers.Prepare(0, 2);
        // A step's time budget would cut the read wherever the machine was slow for a moment; the bench
        // times the decode of the whole acquisition, so it gets a budget no decode reaches.
        a.StepTimeBudget = std::chrono::hours(1);
        a.Engine.ReadLinkData = [this](int& ready) {
            ready = St.Instrument.ByteRing.ReadyAllPoints();
            return true;
        };
    }
    void Refill() {
        zs::TGetSingalBuffer& ring = St.Instrument.ByteRing;
        ring.ClearBuffer();
        uint8_t* place = nullptr;
        const int room = ring.PutBytesPlaceData(place);
        std::memcpy(place, Bytes.data(), std::min(Bytes.size(), static_cast<size_t>(room)));
        ring.Putting_N_Bytes(static_cast<int>(Bytes.size()));
        zs::TAcquisitionState& a = St.Instrument.Acq;
        a.InputBuffers.RestartAll();
        a.SpecCode.ClearBeforeStart();
        a.CurrentStreamChannel = 0;
        St.Instrument.AcqStreamingFlag = true;
    }
};

void BM_DecodeFourChannelStream(benchmark::State& state) {
    static TBenchState b;
    bool whole = true;
    for (auto _ : state) {
        state.PauseTiming();
        b.Refill();
        state.ResumeTiming();
        zs::ReadAcquisitionStream(b.St);
        whole = whole && !b.St.Instrument.AcqStreamingFlag &&
                b.St.Instrument.Acq.InputBuffers.Slot(3)->PutCount() == kSamplesPerChannel;
    }
    // Every read must have reached the end code; a time for part of the stream would read as a fast decode.
    if (!whole) state.SkipWithError("the stream was not decoded whole");
    const int64_t words = static_cast<int64_t>(b.Bytes.size() / 2);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * words);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.Bytes.size()));
}
BENCHMARK(BM_DecodeFourChannelStream)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State& state) {
    const std::vector<uint8_t> src = StreamBytes();
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() / 2));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
