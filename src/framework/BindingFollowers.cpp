#include "framework/BindingFollowers.h"

#include <algorithm>
#include <exception>

namespace zs {

TBindingFollowers::TId TBindingFollowers::Add(std::function<void()> follow) {
    const TId id = FNextId++;
    FList.emplace_back(id, std::move(follow));
    return id;
}

void TBindingFollowers::Remove(TId id) {
    // By value: a follower may remove one while they run; the loop goes by index.
    auto it = std::find_if(FList.begin(), FList.end(), [id](const auto& f) { return f.first == id; });
    if (it != FList.end()) it->second = nullptr;
    if (!FRunning) std::erase_if(FList, [](const auto& f) { return !f.second; });
}

void TBindingFollowers::SettingChanged() {
    FPending = true;
    if (FDepth == 0) RunAll();
}

void TBindingFollowers::RunAll() {
    FPending = false;
    // A rebinding that changes a setting in turn asks again: the round runs once more.
    if (FRunning) {
        FPending = true;
        return;
    }
    FRunning = true;
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < FList.size(); ++i)
            if (std::function<void()> f = FList[i].second) f();
        if (!FPending) break;
        FPending = false;
    }
    FRunning = false;
    std::erase_if(FList, [](const auto& f) { return !f.second; });
}

TBindingFollowers::TChangeScope::~TChangeScope() {
    if (!F) return;
    // An exception leaving the change leaves the followers to the next change.
    if (--F->FDepth == 0 && F->FPending && std::uncaught_exceptions() == 0) F->RunAll();
}

}  // namespace zs
