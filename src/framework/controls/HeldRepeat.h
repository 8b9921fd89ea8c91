#pragma once
// The repeat of a held key: the press counts once at once, again 250 ms later and then every 40 ms for as
// long as the key is held. Controls use it in place of the desktop's own key repeat, whose delay and rate
// vary from one desktop to the next. The clock is the caller's (milliseconds), so tests drive it.
#include <cstdint>

namespace zs {

class THeldRepeat {
public:
    static constexpr int64_t FirstDelayMs = 250;
    static constexpr int64_t RepeatMs = 40;

    // The key went down at nowMs (the press itself is the caller's); a repeat already running restarts.
    void Start(int64_t nowMs);
    void Stop() { FActive = false; }
    bool Active() const { return FActive; }
    // How many repeats fell due up to nowMs since the last call; a late timer catches up.
    int TakeDue(int64_t nowMs);
    // When the next repeat falls due (only while active).
    int64_t NextDueMs() const { return FNextMs; }

private:
    bool FActive = false;
    int64_t FNextMs = 0;
};

}  // namespace zs
