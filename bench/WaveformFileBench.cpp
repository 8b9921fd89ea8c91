// Writing and reading a 250,000-point binary waveform file, against a plain fwrite/fread of the same
// bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "signal/SignalObj.h"

namespace {

// In memory where the system has it, so that disk write-back does not blur the comparison.
std::string TempPath(const char* name) {
    // TMPDIR wins when it is set and not empty; otherwise /dev/shm is taken if this process may
    // write there, and /tmp if not.
    const char* dir = std::getenv("TMPDIR");
    std::string d = dir && *dir ? dir : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    // The process id keeps two runs at the same time from writing over each other's files, and the
    // name does so for the benchmarks within one run.
    return d + "/zs-bench-" + std::to_string(::getpid()) + "-" + name;
}

// Fills the signal to its capacity with a ramp that repeats every 977 points: point 0 is -0.5,
// point 976 is 0.476 and point 977 is -0.5 again.
std::unique_ptr<zs::TSignalObj> FullSignal() {
    auto o = std::make_unique<zs::TSignalObj>(zs::Ch1);
    o->SetKolPointsAbs(zs::kSignalCapacity);
    for (int i = 0; i < zs::kSignalCapacity; ++i) o->SetReAbs(i, 0.001 * (i % 977) - 0.5);
    return o;
}

// The file's bytes, for the plain copies.
std::string FileBytes(const zs::TSignalObj& o) {
    std::ostringstream out(std::ios::binary);
    o.StoreSignalIntoBinFile(out);
    return out.str();
}

// The baseline for the store: opening and closing are timed with the write, as they are there, so
// the difference between the two is the cost of the signal's own writer.
void BM_PlainFwrite(benchmark::State& state) {
    const std::string bytes = FileBytes(*FullSignal());
    const std::string path = TempPath("plain.wfm");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_PlainFwrite)->Unit(benchmark::kMicrosecond);

void BM_StoreSignalIntoBinFile(benchmark::State& state) {
    auto o = FullSignal();
    // Serialized once in memory before the timing starts, only to learn the size that the
    // throughput is computed from.
    const size_t size = FileBytes(*o).size();
    const std::string path = TempPath("store.wfm");
    for (auto _ : state) {
        // Opened anew in each pass, so the file always holds one record; the destructor flushes
        // and closes it within the timed pass, as fclose does in the baseline.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        if (!o->StoreSignalIntoBinFile(f)) state.SkipWithError("store failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    std::remove(path.c_str());
}
BENCHMARK(BM_StoreSignalIntoBinFile)->Unit(benchmark::kMicrosecond);

void BM_PlainFread(benchmark::State& state) {
    const std::string bytes = FileBytes(*FullSignal());
    const std::string path = TempPath("plainread.wfm");
    {
        // The inner block closes the stream, which puts the buffered bytes into the file before
        // the first read.
        std::ofstream f(path, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Allocated once, so that the loop times the reading and no allocation.
    std::string buffer(bytes.size(), '\0');
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        if (n != bytes.size()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMicrosecond);

void BM_LoadSignalFromBinFile(benchmark::State& state) {
    auto src = FullSignal();
    const std::string bytes = FileBytes(*src);
    const std::string path = TempPath("load.wfm");
    {
        std::ofstream f(path, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // One destination serves all passes, so its construction is not timed and each later load
    // replaces the record of the pass before.
    auto dst = std::make_unique<zs::TSignalObj>(zs::snM1);
    for (auto _ : state) {
        std::ifstream f(path, std::ios::binary);
        if (!dst->LoadSignalFromBinFile(f)) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadSignalFromBinFile)->Unit(benchmark::kMicrosecond);

}  // namespace
