#pragma once
// The state of the program's start and end, and the options of its command line.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zs {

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
    // The completion has run to its end (the work with the instrument started, its model known): remote
    // clients are served from then on. The completion itself lets pending events run before that.
    bool StartupFinished = false;
    // The TDR/TDT feature switches of a real instrument: the reflectometry option, tunnel-diode step
    // heads ("TDGEN" commands) and the step-recovery-diode generator ("SRDGEN"). The simulated
    // instrument has TDR with tunnel-diode heads whatever these say.
    bool TdrInstalled = false;
    bool TdGeneratorFitted = false;
    bool SrdGeneratorFitted = false;
    // Told the name of every step of the start-up as it runs (tests record them).
    std::function<void(const std::string& step)> Recorder;
};

// True when a parameter equals the name: without `exact` compared upper-cased, with it case-sensitive
// and only when there is exactly one parameter.
bool FindCommandLineSwitch(const std::vector<std::string>& params, const std::string& name, bool exact);

// The command line: the program's own options and what is left for the instrument choice.
struct TProgramOptions {
    bool NonInteractive = false;          // --non-interactive
    int RemoteTcpPort = -1;               // --remote-tcp PORT
    bool ShowUsage = false;               // --help, -h: print the usage and end
    bool ShowVersion = false;             // --version: print the version and end
    std::vector<std::string> Parameters;  // the rest, in order ("USB", "LAN_IP=...", "Demo", "-Embedding", ...)
};
// False with `error` filled for an option without its value, a bad port, or a word beginning with "-" that
// the program does not take. Words without "-" (and "-" alone, which the instrument choice skips) are left
// in Parameters; "--help", "-h" and "--version" end the parsing at once.
bool ParseProgramOptions(const std::vector<std::string>& args, TProgramOptions& options, std::string& error);
// What --help prints, and what follows the error of a refused command line.
std::string ProgramUsageText();
// What --version prints: the program's name and its file version.
std::string ProgramVersionLine();

}  // namespace zs
