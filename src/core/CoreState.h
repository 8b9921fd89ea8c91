#pragma once
// The state of the core module, one member of the program state.
#include <memory>

#include "core/CoreHooks.h"
#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "core/RemoteServer.h"

namespace zs {

struct TCoreState {
    TCoreHooks Hooks;
    TLanguageState Language;
    TMainCommandsState MainCommands;
    // The remote command server, once start-up has started it.
    std::unique_ptr<TRemoteServer> Remote;
    TIdentityState Identity;  // the instrument's identity and versions

    // A connected remote client counts as a client holding objects (the main window refuses to close).
    bool RemoteClientsConnected() const { return Remote && Remote->ClientsConnected(); }
};

}  // namespace zs
