/*
 * Passes the unfinished part of a command to whoever can carry it. The environment holds one slot,
 * HandedWait, which may be filled while WaitsCarried is set and the slot is empty; a caller can
 * also offer the wait to the main loop, or run it on the spot when nobody takes it.
 */
#include "framework/CommandWait.h"

#include <algorithm>
#include <memory>

#include "common/Assert.h"
#include "framework/SettingsEnv.h"

namespace zs {

bool CanHandOverWait(const TSettingsEnv* env) { return env && env->WaitsCarried && !env->HandedWait; }

void HandOverWait(TSettingsEnv* env, TCommandWait wait) {
    ZS_ASSERT(CanHandOverWait(env), "HandOverWait: no line carries the wait");
    env->HandedWait = std::move(wait);
}

bool HandOverWaitOrDefer(TSettingsEnv* env, TCommandWait& wait) {
    if (CanHandOverWait(env)) {
        HandOverWait(env, std::move(wait));
        return true;
    }
    if (env && env->RunWaitLater) {
        env->RunWaitLater(std::move(wait));
        return true;
    }
    // The wait has not been moved from here, so the caller can still pass it to RunWaitToEnd.
    return false;
}

bool HandOverWaitInTurn(TSettingsEnv* env, TCommandWait& wait) {
    if (!env || !env->WaitsCarried) return false;
    if (!env->HandedWait) {
        HandOverWait(env, std::move(wait));
        return true;
    }
    struct TPair {
        TCommandWait First, Second;
        bool FirstDone = false;
        std::string Reply;
    };
    // Shared ownership lets Step and Due, and their copies, work on one state. A third wait wraps
    // this pair as its First, so the first reply still wins.
    auto p = std::make_shared<TPair>(TPair{std::move(*env->HandedWait), std::move(wait), false, {}});
    env->HandedWait = TCommandWait{.Step =
                                       [p](std::string& reply) {
                                           if (!p->FirstDone) {
                                               if (!p->First.Step(p->Reply)) return false;
                                               p->FirstDone = true;
                                           }
                                           std::string ignored;
                                           if (!p->Second.Step(ignored)) return false;
                                           reply = p->Reply;
                                           return true;
                                       },
                                   .Due = [p] { return p->FirstDone ? p->Second.Due() : p->First.Due(); }};
    return true;
}

std::string RunWaitToEnd(TCommandWait& wait, const std::function<void(int ms)>& pause) {
    std::string reply;
    while (!wait.Step(reply)) {
        // Rounded up, so 0.3 ms left pauses for 1 ms instead of stepping early; the cap of 60000
        // keeps the count within int.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(wait.Due() - TCommandWait::TClock::now()).count();
        if (left > 0 && pause) pause(static_cast<int>(std::min<decltype(left)>(left, 60000)));
    }
    return reply;
}

bool InBranchQuery(const TSettingsEnv* env) { return env && env->BranchQueryDepth > 0; }

}  // namespace zs
