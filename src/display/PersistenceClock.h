#pragma once
// The panel clock: centiseconds since the panel started, read by the persistence inks (time stamps of
// lit pixels) and the variable colour-grade inks (refresh). It only moves at a tick, so every pixel hit
// between two ticks carries the same stamp. It follows a monotonic source (steady_clock unless a test
// injects one), is 64 bits wide and never goes back, so neither a long uptime nor a change of the wall
// clock can make traces fade early or freeze.
#include <chrono>
#include <cstdint>
#include <functional>

namespace zs {

class TPersistenceClock {
public:
    using TSource = std::function<std::chrono::steady_clock::time_point()>;

    explicit TPersistenceClock(TSource source = {});
    void SetSource(TSource source) { FSource = std::move(source); }

    // Counts from now; the clock reads 1 (never 0, which inks keep for "no time").
    void Start();
    // Reads the source: the nearest whole centisecond since Start, at least the previous reading.
    void Tick();
    // FTekTime.
    uint64_t Now() const { return FTekTime; }
    // The reading before the last Tick (equal to Now() before the first).
    uint64_t PreviousTick() const { return FPrevious; }

private:
    std::chrono::steady_clock::time_point Read() const;

    TSource FSource;
    std::chrono::steady_clock::time_point FStart{};
    uint64_t FTekTime = 1;
    uint64_t FPrevious = 1;
};

}  // namespace zs
