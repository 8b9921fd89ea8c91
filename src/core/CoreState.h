#pragma once
// The state of the core module, one member of the program state.
#include "core/CoreHooks.h"
#include "core/LanguageTexts.h"
#include "core/MainCommands.h"

namespace zs {

struct TCoreState {
    TCoreHooks Hooks;
    TLanguageState Language;
    TMainCommandsState MainCommands;
};

}  // namespace zs
