// The per-signal writer on the acquisition path: four channels' buffered codes dithered, turned into
// volts and combined into the signals by the acquisition mode. Reported as words per second beside a
// plain memcpy of the same bytes; "allocs" counts the allocations inside the timed loop (it must be 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "instrument/AcqPointWriter.h"
#include "program/ProgramState.h"

namespace {

std::atomic<long> gAllocs{0};

}  // namespace

// Kept out of line: inlined into this file's new/delete pairs, malloc and free would look mismatched with
// operator new and delete to the compiler (a false -Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPerChannel = 62500;  // 250,000 words over four channels

void BM_WriteFourChannels(benchmark::State& bs) {
    static zs::TProgramState* state = new zs::TProgramState;
    zs::TAcquisitionState& a = state->Instrument.Acq;
    a.InputBuffers.Prepare(0, 2);
    a.AcqChannelMask = 0x0F;
    a.AcqPointMode = static_cast<int>(bs.range(0));
    a.AvgRunningCount = 4;
    state->Signal.Channels.CodeRangesUpTo256 = false;
    for (int ch = 0; ch < 4; ++ch) {
        zs::TSignalObj& o = state->Signal.YT(ch);
        o.SetKolPointsAbs(kPerChannel);
        o.SetPointsBeforeLeft(3);
        a.CodeGain[static_cast<size_t>(ch)] = 2.0 / 32000;
        a.CodeOffset[static_cast<size_t>(ch)] = -1.28;
        zs::TInputSignalBuff* b = a.InputBuffers.Slot(ch);
        b->StartNewAcq();
        for (int k = 0; k < kPerChannel; ++k)
            b->PutNextChPoint(static_cast<uint16_t>(20480 + (k * 37 + ch * 11) % 8000));
    }
    const long before = gAllocs.load();
    for (auto _ : bs) {
        for (int ch = 0; ch < 4; ++ch) {
            a.InputBuffers.Slot(ch)->ResetRead();
            zs::MoveChannelPoints(*state, ch, true);
        }
        benchmark::ClobberMemory();
    }
    bs.counters["allocs"] = static_cast<double>(gAllocs.load() - before);
    bs.counters["words/s"] =
        benchmark::Counter(static_cast<double>(bs.iterations()) * 4 * kPerChannel, benchmark::Counter::kIsRate);
    bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * 4 * kPerChannel * 2);
}
// Store, average, min/max pairs.
BENCHMARK(BM_WriteFourChannels)->Arg(0)->Arg(1)->Arg(2);

void BM_MemcpySameBytes(benchmark::State& bs) {
    std::vector<uint8_t> src(4 * kPerChannel * 2, 0x5A), dst(src.size());
    for (auto _ : bs) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    bs.counters["words/s"] =
        benchmark::Counter(static_cast<double>(bs.iterations()) * 4 * kPerChannel, benchmark::Counter::kIsRate);
    bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace
