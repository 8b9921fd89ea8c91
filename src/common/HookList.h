#pragma once
// A group of hooks is written once, as a list of X(name, signature) entries. From the list come the
// group's std::function members, the visit that the hook census walks, and the count that its test
// compares with the group's size.
#include <cstddef>
#include <functional>

#define ZS_HOOK_MEMBER(name, ...) std::function<__VA_ARGS__> name;
#define ZS_HOOK_VISIT(name, ...) visit(#name, group.name);
#define ZS_HOOK_COUNT(name, ...) +1

// Inside the group's struct: its hooks, VisitHooks(group, visit), which calls visit(name, hook) for
// each in the list's order, and kHookCount.
#define ZS_HOOK_GROUP(LIST)                       \
    LIST(ZS_HOOK_MEMBER)                          \
    template <class G, class V>                   \
    static void VisitHooks(G& group, V&& visit) { \
        LIST(ZS_HOOK_VISIT)                       \
    }                                             \
    static constexpr std::size_t kHookCount = 0 LIST(ZS_HOOK_COUNT);
