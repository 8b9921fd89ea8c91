// The byte ring on the acquisition path: a link read commits a block of bytes, the decoder takes the
// words out one by one.
#include <benchmark/benchmark.h>

#include <cstring>

#include "instrument/GetSingalBuffer.h"

namespace {

void BM_RingPutAndExtract(benchmark::State& state) {
    zs::TGetSingalBuffer ring;
    const int block = static_cast<int>(state.range(0));
    uint32_t sum = 0;
    for (auto _ : state) {
        int left = block;
        while (left > 0) {
            uint8_t* place = nullptr;
            const int n = std::min(left, ring.PutBytesPlaceData(place));
            std::memset(place, 0x5A, static_cast<size_t>(n));
            ring.Putting_N_Bytes(n);
            left -= n;
        }
        uint16_t w = 0;
        while (ring.Extract_aPoint(w)) sum += w;
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * block);
}
BENCHMARK(BM_RingPutAndExtract)->Arg(65536)->Arg(560000);

}  // namespace
