#pragma once
// Waiting for a condition that some stepping of the program brings about (acquisition ticks, a wizard's
// passes, a calibration's acquisitions). The bound is wall-clock time, never a count of steps: how many
// steps a condition takes depends on how fast the build runs them (a Release build ticks far faster than
// a sanitizer build, and the demo's acquisitions keep their pace whatever the ticks).
#include <chrono>

namespace zs::test {

// Long enough for the slowest build under a loaded machine; a condition that never comes fails after it.
inline constexpr std::chrono::seconds kWaitBound{120};

// Runs `step` until `done()` holds, or until `bound` has passed; whether `done()` holds at the end.
// `done` is asked first: a condition that holds already takes no step.
template <typename Done, typename Step>
bool WaitUntil(Done&& done, Step&& step, std::chrono::steady_clock::duration bound = kWaitBound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return done();
        step();
    }
    return true;
}

// The end of the same bound, for a loop whose turns do more than one step: `while (!done &&
// !deadline.Passed())`.
class TDeadline {
public:
    explicit TDeadline(std::chrono::steady_clock::duration bound = kWaitBound)
        : FUntil(std::chrono::steady_clock::now() + bound) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= FUntil; }

private:
    std::chrono::steady_clock::time_point FUntil;
};

}  // namespace zs::test
