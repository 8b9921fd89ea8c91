#pragma once
// Which instrument the program works with: the USB instrument, one of the stored LAN addresses or the
// simulated instrument ("Demo"). The start-up choice comes from the command line, the Shift key or the
// configuration; connecting retries with the start dialogs and falls back to demo mode; remote
// clients see and switch the instrument through the "INSTR:" commands. A lock per instrument keeps a
// second copy of the program off an instrument that one copy works with.
#include <functional>
#include <string>
#include <vector>

#include "common/HookList.h"
#include "instrument/InstrumentLock.h"

namespace zs {

class TOnOffAppleHandler;
struct TInstrumentTier;

struct TInstrument {
    std::string INTF;  // "USB", "LAN", "Demo" or "AutoDetect"
    std::string Addr;  // the IP address for "LAN"

    bool IsUsb() const { return INTF == "USB"; }
    bool IsLan() const { return INTF == "LAN"; }
    bool IsDemo() const { return INTF == "Demo"; }
};

// Results of one connection attempt.
enum TTryResult : int { trConnected = 0, trInUse = 1, trBusyLan = 2, trNotFound = 3, trNothingTried = 4 };

inline constexpr const char* kSystemConfigurationFile = "System_Configuration.ini";
inline constexpr const char* kDefaultLanListText = "Default (192.168.0.221)";

// The hooks of TInstrumentSelectionState as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_INSTRUMENT_SELECTION_STATE_HOOKS(X)                                                          \
    /* Reads the instrument's temperature, resetting its history, for the self-calibration reminder. */ \
    X(ReadInstrumentTemperature, void())                                                                \
    /* The desktop's services, installed by the window: show a folder in the file manager, start a */   \
    /* new copy of the program (no arguments). */                                                       \
    X(ShowFolder, void(const std::string& folder))                                                      \
    X(StartProgramCopy, void())                                                                         \
    /* The main window's start and stop of work with the current unit, around a switch during work. */  \
    X(StartWorkWithCurrentUnit, bool())                                                                 \
    X(StopWorkWithCurrentUnit, void())                                                                  \
    /* The start dialog of failed attempt 1, 2 or 3 as the window's own form, for a person to answer: */ \
    /* its result (6 with the instrument, 7 demo, 2 exit), or -1 when no form was shown. */              \
    X(ShowStartDialog, int(int attempt, bool canRetry))
// clang-format on

struct TInstrumentSelectionState {
    // Entry 0 USB, then the stored LAN addresses, then Demo.
    std::vector<TInstrument> List;
    TInstrument Current{"Demo", ""};
    int FirstTryResult = trNothingTried;
    int NextRunModel = 0;        // the simulated model chosen for the next start (0 none)
    bool ComStartNoted = false;  // "Gui:Control" other than RemoteLocal
    // The command-line parameters (without the program's name).
    std::vector<std::string> CommandLine;
    TInstrumentLock Lock;
    TOnOffAppleHandler* GuiReady = nullptr;
    ZS_HOOK_GROUP(ZS_INSTRUMENT_SELECTION_STATE_HOOKS)
};

// "LAN_IP=" + address for LAN, else the interface.
std::string InstrumentSpecifier(const TInstrument& i);
// Specifier + "_" + the model name without flash code.
std::string GetInstrumentLabel(const TInstrumentTier& st);
bool SameInstrument(const TInstrument& a, const TInstrument& b);
// "USB", "AutoDetect", a text beginning "LAN" (the address from its eighth character, which must be a
// valid IPv4 address: throws std::runtime_error otherwise) or, for anything else, Demo.
TInstrument ParseInstrumentSpecifier(const std::string& text);

// The configuration file in the user's "Others" folder.
std::string SystemConfigurationPath(const TInstrumentTier& st);
// The entries of "IP Addresses" of "LAN_Instruments_List" as stored; the default text stands for
// 192.168.0.221 (or for itself with keepDefaultText). The change dialog shows them so, a bad one with
// its reason.
std::vector<std::string> ReadLanInstrumentEntries(const std::string& iniPath, bool keepDefaultText);
// The stored LAN instruments: the entries without the empty ones and those that are not IPv4 addresses;
// the latter go to leftOut when it is given.
std::vector<std::string> ReadLanInstrumentList(const std::string& iniPath, bool keepDefaultText,
                                               std::vector<std::string>* leftOut = nullptr);
void WriteLanInstrumentList(const std::string& iniPath, const std::vector<std::string>& list);
// The stored start-up choice as written ("USB", "AutoDetect", a "LAN" text, else "Demo").
std::string ReadStartupInstrumentChoice(const std::string& iniPath);
void WriteStartupInstrumentChoice(const std::string& iniPath, const std::string& specifier);

// Says on stderr, once per call and naming the file, when the configuration file is damaged (not text, or
// lines that do not parse): what it does not hold readably takes its default. A missing file says nothing.
void ReportDamagedConfigurationFile(const std::string& iniPath);

// The first parameter, or the second when the first is "-", that names an entry of the list.
bool FindStartupInstrumentInCommandLine(const std::vector<std::string>& params, const std::vector<TInstrument>& list,
                                        TInstrument& found);
// Builds the list and sets the current instrument: command line, else USB with Shift held, else the
// stored choice.
void BuildInstrumentList(TInstrumentTier& st, bool shiftHeldAtStart);

bool IsStartedByComClient(const TInstrumentTier& st);
void SetGuiReady(TInstrumentTier& st, bool On);

// One attempt on one instrument, the candidates of an instrument (AutoDetect: USB, then the stored
// addresses), and the retries with the start dialogs. Quiet: no dialogs, failures fall back to Demo.
int TryConnect(TInstrumentTier& st, const TInstrument& instrument, bool Quiet);
int TryCandidates(TInstrumentTier& st, const TInstrument& instrument, bool Quiet);
bool ConnectWithRetries(TInstrumentTier& st, const TInstrument& instrument, bool Quiet);
// Connects to the instrument (at start-up before the main window exists); false when the user chose
// to end the program.
bool SwitchToInstrument(TInstrumentTier& st, bool AtStartUp, const TInstrument& instrument);

// "INSTR:List:Count", "INSTR:List:Unit", "INSTR:Current:Get", "INSTR:Current:Set", "INSTR:GUIReady".
void RegisterInstrCommands(TInstrumentTier& st);

}  // namespace zs
