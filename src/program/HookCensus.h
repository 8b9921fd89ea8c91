#pragma once
// Every hook of the program state by name, and whether something installed it. A hook is a service a
// module calls in a module built on top of it (or in the window); the census lets a test check that
// start-up installs every hook whose provider exists. Each group's hooks come from the list it is
// declared with (common/HookList.h); the census names where each group lives in the state.
#include <cstddef>
#include <string>
#include <vector>

namespace zs {

struct TProgramState;
struct TStartupUi;

struct THookEntry {
    std::string Name;  // where it lives in the state, e.g. "Core.Hooks.BreakAcquisition"
    bool Installed = false;
};

// The hooks of the program state, and those of the start-up's window services when given.
std::vector<THookEntry> HookCensus(TProgramState& st, TStartupUi* ui = nullptr);

// A group of hooks that holds nothing else: how many its list names and how many the group holds, so
// that a member added to a group outside its list is found.
struct THookGroupSize {
    const char* Group;
    size_t Named;
    size_t Held;
};
std::vector<THookGroupSize> HookGroupSizes();

}  // namespace zs
