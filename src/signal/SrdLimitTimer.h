#pragma once
// The confirmation timer of a raised step-generator limit, one per output: every raise restarts it, so
// the user is asked once, a second after the last step of the limit, and not at every step.
#include <chrono>
#include <cstdint>
#include <functional>

namespace zs {

class TSrdLimitTimer {
public:
    static constexpr int64_t kIntervalMs = 1000;

    TSrdLimitTimer() = default;
    explicit TSrdLimitTimer(int tag) : FTag(tag) {}
    int Tag() const { return FTag; }
    // Disables and enables again: the second counts from nowMs.
    void Reset(int64_t nowMs) {
        FActive = true;
        FDueMs = nowMs + kIntervalMs;
    }
    void Stop() { FActive = false; }
    bool GetActive() const { return FActive; }
    // True once, when the second has run out by nowMs; the timer is stopped then.
    bool Expire(int64_t nowMs) {
        if (!FActive || nowMs < FDueMs) return false;
        FActive = false;
        return true;
    }

private:
    int FTag = 0;
    bool FActive = false;
    int64_t FDueMs = 0;
};

// A monotonic clock in milliseconds.
inline int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace zs
