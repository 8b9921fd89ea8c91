#pragma once
// The state of the core module, one member of the program state.
#include <memory>
#include <string>

#include "core/CommonCommands.h"
#include "core/CoreHooks.h"
#include "core/DialogQev.h"
#include "core/HintStack.h"
#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "core/Printing.h"
#include "core/RemoteServer.h"
#include "core/SaveRecall.h"
#include "core/SideMenuState.h"
#include "core/StartupState.h"
#include "core/TextCommands.h"
#include "core/UserDataFolders.h"

namespace zs {

struct TCoreState {
    TCoreHooks Hooks;
    // The instrument link: the interface in use, the communication-error flag and the line transport.
    TLinkState Link;
    // The user data folders; start-up builds and creates them.
    TUserDataFolders Folders = MakeUserDataFolders();
    TStartupState Startup;
    THintStack Hints;
    TLanguageState Language;
    TMainCommandsState MainCommands;
    // The remote command server, once start-up has started it.
    std::unique_ptr<TRemoteServer> Remote;
    // A remote client's line is running: whatever it makes the program say is not waited for by a person.
    bool RemoteLineRunning = false;
    // What "*OPC?", "*ESR?" and the other common commands keep for each remote connection.
    TCommonCommandsState CommonCommands;
    TIdentityState Identity;  // the instrument's identity and versions
    TSaveRecallState SaveRecall;
    TMainWindowState MainWindow;
    TPrintState Print;  // the "Print:" settings and the print window's services
    TSideMenuFrameState SideMenus;
    // The program's own message dialog form; without it messages go to the dialog service.
    TShowDlgQevFunc ShowDlgQevForm;
    // Two blanks and the language text of "Undefined", renewed at every start of work.
    std::string UndefinedValueText = "  Undefined";

    // A connected remote client counts as a client holding objects (the main window refuses to close).
    bool RemoteClientsConnected() const { return Remote && Remote->ClientsConnected(); }
};

}  // namespace zs
