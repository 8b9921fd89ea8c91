#pragma once
// Controls whose setting is chosen by the value of other settings (the trigger level editor binds to the
// internal clock's period while the trigger style is the internal clock, to the source channel's level
// otherwise) keep their binding here. Each holder of such controls adds a follower that binds them to what
// the settings choose now and leaves a binding that stays as it is. The followers run once a change of a
// setting's value, disabled or hidden state has ended, whatever road it came by: a control, a remote
// client, a setup recall, undo, or program code (autoscale, a calibration). A change made inside another
// change's reaction runs them once the outermost has ended.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zs {

class TBindingFollowers {
public:
    using TId = uint64_t;

    TId Add(std::function<void()> follow);
    void Remove(TId id);
    size_t Count() const { return FList.size(); }

    // A setting changed: the followers run now, or when the change in progress has ended.
    void SettingChanged();
    // Runs every follower now (a state that is no setting changed what they choose).
    void RunAll();

    // Marks a change in progress for its life.
    class TChangeScope {
    public:
        explicit TChangeScope(TBindingFollowers* f) : F(f) {
            if (F) ++F->FDepth;
        }
        ~TChangeScope();
        TChangeScope(const TChangeScope&) = delete;
        TChangeScope& operator=(const TChangeScope&) = delete;

    private:
        TBindingFollowers* F;
    };

private:
    std::vector<std::pair<TId, std::function<void()>>> FList;
    TId FNextId = 1;
    int FDepth = 0;
    bool FPending = false;
    bool FRunning = false;
};

}  // namespace zs
