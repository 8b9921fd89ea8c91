#pragma once
// The program's start: the wiring of the modules' hooks, the registration of every setting in its
// fixed order, the start-up sequence up to the message loop, the completion of start-up inside the
// loop, and the end. Every step is named, and a recorder (tests)
// sees the steps in the order they run.
#include <array>
#include <functional>
#include <string>

#include "core/StartupState.h"
#include "program/MainWindowLogic.h"

namespace zs {

struct TProgramState;

// Connects the modules that exist through their hooks (module initialization of the start-up order).
void InstallModuleHooks(TProgramState& st);

// The registration order of the settings; empty entries belong to units that are not built yet and
// fill their place when they arrive.
const std::array<TNamedStep, 43>& RegistrationOrder();
void RegisterAllSettings(TProgramState& st);

// What the start-up needs of the window system; each is skipped while empty.
struct TStartupUi {
    std::function<bool()> IsShiftKeyDown;
    std::function<void(const std::string& title)> InitApplication;
    std::function<void()> ShowSplash;
    std::function<void(const std::string& text)> SetSplashStatusText;
    std::function<void(int ms)> SplashPause;
    std::function<void()> HideSplash;
    // After the instrument is chosen: the remote server (its socket is named after the instrument).
    std::function<void()> StartRemoteServer;
    std::function<void()> CreateMainWindow;
    std::function<void()> RunMessageLoop;
};

// Runs the start-up sequence and the message loop; 0 when the program ran, 1 when the first switch to
// an instrument failed (no window was made).
int RunStartupSequence(TProgramState& st, const TStartupUi& ui);
// The handler of the start-up message: runs once, inside the message loop.
void CompleteStartup(TProgramState& st);

}  // namespace zs
