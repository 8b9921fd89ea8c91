#include "framework/CommandWait.h"

#include <algorithm>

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
    return false;
}

std::string RunWaitToEnd(TCommandWait& wait, const std::function<void(int ms)>& pause) {
    std::string reply;
    while (!wait.Step(reply)) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(wait.Due() - TCommandWait::TClock::now()).count();
        if (left > 0 && pause) pause(static_cast<int>(std::min<decltype(left)>(left, 60000)));
    }
    return reply;
}

bool InBranchQuery(const TSettingsEnv* env) { return env && env->BranchQueryDepth > 0; }

}  // namespace zs
