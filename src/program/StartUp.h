#pragma once
// The program's start: the wiring of the modules' hooks, the registration of every setting in its
// fixed order, the start-up sequence up to the message loop, the completion of start-up inside the
// loop, and the end. Every step is named, and a recorder (tests)
// sees the steps in the order they run.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/HookList.h"
#include "core/StartupState.h"
#include "program/MainWindowLogic.h"

namespace zs {

class TAppleHandler;

struct TProgramState;

// Connects the modules that exist through their hooks (module initialization of the start-up order).
void InstallModuleHooks(TProgramState& st);

// The registration order of the settings; empty entries belong to units that are not built yet and
// fill their place when they arrive.
const std::array<TNamedStep, 43>& RegistrationOrder();
void RegisterAllSettings(TProgramState& st);

// The hooks of TStartupUi as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_STARTUP_UI_HOOKS(X)                                                                          \
    X(IsShiftKeyDown, bool())                                                                           \
    X(InitApplication, void(const std::string& title))                                                  \
    X(ShowSplash, void())                                                                               \
    X(SetSplashStatusText, void(const std::string& text))                                               \
    X(SplashPause, void(int ms))                                                                        \
    X(HideSplash, void())                                                                               \
    /* "WriteListOfCommands": offers that path (its folder and name) in a save dialog; */               \
    /* false when the user cancels. Empty (no window): the path is taken as it is. */                   \
    X(ChooseCommandListFile, bool(std::string& path))                                                   \
    /* After the instrument is chosen: the remote server (its socket is named after the instrument). */ \
    X(StartRemoteServer, void())                                                                        \
    X(CreateMainWindow, void())                                                                         \
    X(RunMessageLoop, void())
// clang-format on

// What the start-up needs of the window system; each is skipped while empty.
struct TStartupUi {
    ZS_HOOK_GROUP(ZS_STARTUP_UI_HOOKS)
};

// The command-line switch that writes the list of commands and ends the program, and the list's file in
// the Others folder.
inline constexpr const char* kWriteListOfCommandsSwitch = "WriteListOfCommands";
inline constexpr const char* kCommandListFileName = "List_of_TX5800_Commands.txt";
// Every setting a remote client reaches (neither "SHADOW:" nor "NOGPIB:" in its path), in the order the
// settings were registered: the handlers, and their paths.
std::vector<TAppleHandler*> RemoteCommandHandlers(TProgramState& st);
std::vector<std::string> RemoteCommandPaths(TProgramState& st);

// Runs the start-up sequence and the message loop; 0 when the program ran, 1 when the first switch to
// an instrument failed (no window was made). With the switch "WriteListOfCommands" it ends once the
// settings are registered: the remote commands with their type lines, one a line, go to the Others folder's
// List_of_TX5800_Commands.txt (or where the save dialog puts it), the path is printed on stdout, and the
// result is 0 (also when the dialog is cancelled), 1 when the file cannot be written.
int RunStartupSequence(TProgramState& st, const TStartupUi& ui);
// The handler of the start-up message: runs once, inside the message loop.
void CompleteStartup(TProgramState& st);

}  // namespace zs
