/*
 * Turns a time source into a centisecond count that holds still between ticks, with Start setting
 * the origin that Tick measures from.
 */
#include "display/PersistenceClock.h"

#include <algorithm>
#include <cmath>

namespace zs {

TPersistenceClock::TPersistenceClock(TSource source) : FSource(std::move(source)) { Start(); }

std::chrono::steady_clock::time_point TPersistenceClock::Read() const {
    return FSource ? FSource() : std::chrono::steady_clock::now();
}

void TPersistenceClock::Start() {
    FStart = Read();
    FTekTime = FPrevious = 1;
}

void TPersistenceClock::Tick() {
    FPrevious = FTekTime;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Read() - FStart).count();
    // 1e7 ns are one centisecond, so 26 ms is 2.6 and reads as 3.
    const double cs = std::nearbyint(static_cast<double>(ns) / 1e7);
    const uint64_t t = cs > 1 ? static_cast<uint64_t>(cs) : 1;
    FTekTime = std::max(FTekTime, t);
}

}  // namespace zs
