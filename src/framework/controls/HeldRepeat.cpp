/*
 * Counts the repeats due by the caller's clock, moving the next due time past each one reported.
 */
#include "framework/controls/HeldRepeat.h"

namespace zs {

void THeldRepeat::Start(int64_t nowMs) {
    FActive = true;
    FNextMs = nowMs + FirstDelayMs;
}

int THeldRepeat::TakeDue(int64_t nowMs) {
    if (!FActive || nowMs < FNextMs) return 0;
    // Started at 0, a call at 335 ms gives 85 / 40 + 1 = 3, and the next repeat falls due at 370.
    const int64_t n = (nowMs - FNextMs) / RepeatMs + 1;
    FNextMs += n * RepeatMs;
    return static_cast<int>(n);
}

}  // namespace zs
