#pragma once
// The program's state: one member per module, declared in module order, so that members are created
// in that order and freed in reverse. main() and every test make their own.
#include "framework/RootTreeSpider.h"
#include "framework/SettingsEnv.h"
#include "framework/UndoBuffer.h"

namespace zs {

// The settings framework: the shared handler state, the undo buffer and the settings tree.
struct TFrameworkState {
    TSettingsEnv Env;
    TUndoBuffer Undo{&Env};
    TRootTreeSpider Root{&Env};

    // Installs the undo hooks and files the root setting "Header": the first two steps of registration.
    TFrameworkState();
    TFrameworkState(const TFrameworkState&) = delete;
    TFrameworkState& operator=(const TFrameworkState&) = delete;
};

struct TProgramState {
    TFrameworkState Framework;
    // Later modules add their state below, in module order.

    TRootTreeSpider& Root() { return Framework.Root; }
    TSettingsEnv& Env() { return Framework.Env; }
    TUndoBuffer& Undo() { return Framework.Undo; }
};

}  // namespace zs
