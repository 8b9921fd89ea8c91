#pragma once
// The program's start: the options of the command line, the wiring of the modules' hooks, the
// registration of every setting in its fixed order, the start-up sequence up to the message loop, the
// completion of start-up inside the loop, and the end. Every step is named, and a recorder (tests)
// sees the steps in the order they run.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MainWindowLogic.h"

namespace zs {

struct TProgramState;

inline constexpr const char* kProductCaption = "Tavik IV";
inline constexpr const char* kProgramVersionName = "Zir5800 ver 4_5_131 (2020-06-25)";

struct TStartupState {
    TStartupState() : ProgramStartTime(std::chrono::system_clock::now()) {}

    bool ShiftHeldAtStart = false;
    bool FormsCreated = false;
    bool MainWindowStarted = false;
    bool ProgramTerminating = false;
    std::chrono::system_clock::time_point ProgramStartTime;
    std::string ProductCaption;
    std::string HelpFileName;
    bool SplashShown = false;
    bool StartupCompleted = false;
    // Told the name of every step of the start-up as it runs (tests record them).
    std::function<void(const std::string& step)> Recorder;
};

// True when a parameter equals the name: without `exact` compared upper-cased, with it case-sensitive
// and only when there is exactly one parameter.
bool FindCommandLineSwitch(const std::vector<std::string>& params, const std::string& name, bool exact);

// The command line: the program's own options and what is left for the instrument choice.
struct TProgramOptions {
    bool NonInteractive = false;           // --non-interactive
    int RemoteTcpPort = -1;                // --remote-tcp PORT
    std::vector<std::string> Parameters;   // the rest, in order ("USB", "LAN_IP=...", "Demo", "-Embedding", ...)
};
// False with `error` filled for an option without its value or a bad port.
bool ParseProgramOptions(const std::vector<std::string>& args, TProgramOptions& options, std::string& error);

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
