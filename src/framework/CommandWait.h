#pragma once
// A command that has to wait (for the instrument's frequency counter, say) without holding the program:
// instead of sleeping it hands the rest of its work over and returns at once. Whoever runs the
// command calls the step again, once its due time has come, until the step answers true with the
// command's reply. A remote client's line carries such a wait between its slices, so the other
// clients, the acquisition and the window go on meanwhile; the main loop carries one that a button
// started; elsewhere (a setup replay, a test) the wait runs to its end where it was asked for.
#include <chrono>
#include <functional>
#include <string>

namespace zs {

struct TSettingsEnv;

struct TCommandWait {
    using TClock = std::chrono::steady_clock;
    // One step; true once the command is done, with its reply in `reply`. A step never waits itself.
    std::function<bool(std::string& reply)> Step;
    // When the next step is due.
    std::function<TClock::time_point()> Due;
};

// True while the command that runs now may hand a wait to the line that runs it.
bool CanHandOverWait(const TSettingsEnv* env);
// Hands the wait to the line that runs the command (only when CanHandOverWait).
void HandOverWait(TSettingsEnv* env, TCommandWait wait);
// Hands the wait to the line, or else to the main loop; false when neither takes it (the caller then
// runs it to its end).
bool HandOverWaitOrDefer(TSettingsEnv* env, TCommandWait& wait);
// Hands the wait to the line that runs the command, behind the one the command has handed over already
// (a command whose change writes two values through): the line carries them one after the other and
// the first one's reply is the command's. False when no line carries waits now.
bool HandOverWaitInTurn(TSettingsEnv* env, TCommandWait& wait);
// Runs a wait to its end here, with `pause` (milliseconds) until each next step is due; its reply.
std::string RunWaitToEnd(TCommandWait& wait, const std::function<void(int ms)>& pause);

// A whole-branch query ("Trig?") lists values: a query that would measure answers its last value
// while this is true.
bool InBranchQuery(const TSettingsEnv* env);

}  // namespace zs
