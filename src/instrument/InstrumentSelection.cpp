/*
 * Decides which instrument to work with, connects to it and lets remote clients change it.
 * BuildInstrumentList fills the shared selection state from the configuration and the command
 * line. SwitchToInstrument drops the old link and lock, then ConnectWithRetries repeats
 * TryCandidates until something connects or the user gives up. TryConnect takes the instrument's
 * lock before it opens the link, and a successful candidate becomes Current. The "INSTR:" handlers
 * read and change that same state, addressing instruments by their position in the list.
 */
#include "instrument/InstrumentSelection.h"

#include <arpa/inet.h>

#include <cstdio>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "common/TextUtil.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "core/StartupState.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "instrument/LanTransport.h"
#include "instrument/TextProtocol.h"

namespace zs {

namespace {

TInstrumentSelectionState& Sel(TInstrumentTier& st) { return st.Instrument.Selection; }

constexpr const char* kStartupSection = "Startup Instrument";
constexpr const char* kStartupKey = "Interface";
constexpr const char* kLanListSection = "LAN_Instruments_List";
constexpr const char* kLanListKey = "IP Addresses";

// inet_pton() returns 1 only for a complete dotted IPv4 address; host names, short forms and an
// empty text fail.
bool IsValidIpv4(const std::string& a) {
    in_addr addr{};
    return ::inet_pton(AF_INET, a.c_str(), &addr) == 1;
}

// The start dialogs name the instrument by the product's own name.
std::string ReplaceProductName(std::string text) {
    const std::string from = "ZarnScope 5800";
    // Only the first occurrence is replaced, which is why the callers convert each line of a
    // dialog separately.
    if (const size_t p = text.find(from); p != std::string::npos) text.replace(p, from.size(), "TavikScope 1k/2k");
    return text;
}

// Modal results of the start dialogs.
constexpr int kMrYes = 6;
constexpr int kMrNo = 7;
constexpr int kMrExit = 2;

// The start dialog of an attempt; "retry" is offered for a real instrument only.
int AskStartDialog(TInstrumentTier& st, int attempt, bool canRetry) {
    // A result of zero or more from the window's own form is final; -1 or a missing hook falls
    // through to the plain dialog below.
    if (Sel(st).ShowStartDialog)
        if (const int shown = Sel(st).ShowStartDialog(attempt, canRetry); shown >= 0) return shown;
    const std::string cannot = ReplaceProductName("Cannot connect to the ZarnScope 5800.");
    std::string text;
    std::vector<std::string> buttons;
    std::vector<int> results;
    int def = 0;
    if (attempt == 1) {
        text = cannot + "\n" + "How do you want to continue your work?";
        if (canRetry) {
            buttons.push_back(ReplaceProductName("With ZarnScope 5800"));
            results.push_back(kMrYes);
        }
        buttons.push_back("Demo");
        results.push_back(kMrNo);
        // Taken before "Exit" is added, so it is the index of "Demo": 1 when the retry button
        // stands in front of it, 0 when it does not. In the later attempts the default stays at
        // the first button.
        def = static_cast<int>(buttons.size()) - 1;  // nobody to ask: work with the simulated instrument
        buttons.push_back("Exit");
        results.push_back(kMrExit);
    } else if (attempt == 2) {
        text = cannot + "\nPlease check:\n" +
               ReplaceProductName("1. Is the ZarnScope 5800 connected to PC via USB or LAN ports?") + "\n" +
               ReplaceProductName("2. Is the ZarnScope 5800 turned ON?") + "\n" +
               ReplaceProductName("3. Is the ZarnScope 5800 is not used by another SW?");
        if (canRetry) {
            buttons.push_back("Yes");
            results.push_back(kMrYes);
        }
        buttons.push_back("Exit");
        results.push_back(kMrExit);
    } else {
        text = cannot;
        buttons.push_back("Exit");
        results.push_back(kMrExit);
    }
    const int a = st.Env().DialogService().Ask("Initialization", text, buttons, def);
    // The dialog answers with a button index, which results translates because the optional retry
    // button shifts the positions. An index outside the list counts as exit.
    return (a >= 0 && a < static_cast<int>(results.size())) ? results[static_cast<size_t>(a)] : kMrExit;
}

bool CanRetry(const TInstrument& i) { return i.IsUsb() || i.IsLan() || i.INTF == "AutoDetect"; }

// Turns a command argument into a list index, or -1 when it is empty, holds anything but digits
// after trimming, or is not below count. With 4 entries "3" gives 3 and "4" gives -1.
int ParseEntryNumber(const std::string& arg, size_t count) {
    const std::string t = TrimBlanks(arg);
    // Nine digits are at most 999999999, which fits an int, so std::stoi below cannot throw.
    if (t.empty() || t.size() > 9) return -1;
    for (char c : t)
        if (c < '0' || c > '9') return -1;
    const int n = std::stoi(t);
    return n < static_cast<int>(count) ? n : -1;
}

}  // namespace

// This text names the lock file, is matched against the command line and is what remote clients
// read. ParseInstrumentSpecifier skips exactly the seven characters of "LAN_IP=", so the prefix
// and that offset must change together.
std::string InstrumentSpecifier(const TInstrument& i) { return i.IsLan() ? "LAN_IP=" + i.Addr : i.INTF; }

std::string GetInstrumentLabel(const TInstrumentTier& st) {
    return InstrumentSpecifier(st.Instrument.Selection.Current) + "_" +
           GetModelNameStr(st.Core.Identity.ModelCode, false, &st.Framework.Env.DialogService());
}

// The address counts for LAN only; for the other kinds the interface alone decides.
bool SameInstrument(const TInstrument& a, const TInstrument& b) {
    return a.INTF == b.INTF && (!a.IsLan() || a.Addr == b.Addr);
}

TInstrument ParseInstrumentSpecifier(const std::string& text) {
    if (text == "USB") return {"USB", ""};
    if (text == "AutoDetect") return {"AutoDetect", ""};
    if (StartsWithAscii(text, "LAN")) {
        // A text of seven characters or fewer, such as a bare "LAN", leaves an empty address,
        // which the check below rejects with the exception.
        const std::string addr = ExtractIpAddress(text.size() > 7 ? text.substr(7) : std::string());
        if (!IsValidIpv4(addr)) throw std::runtime_error("\"" + addr + "\" is not a valid IPv4 address");
        return {"LAN", addr};
    }
    return {"Demo", ""};
}

std::string SystemConfigurationPath(const TInstrumentTier& st) {
    return st.Core.Folders[OthersFolder] + kSystemConfigurationFile;
}

std::vector<std::string> ReadLanInstrumentEntries(const std::string& iniPath, bool keepDefaultText) {
    TIniFile_Dot ini(iniPath);
    const std::string v = ini.ReadString(kLanListSection, kLanListKey, kDefaultLanListText);
    // Only a value equal to the whole default text gets the special treatment; anything else is
    // split as a list.
    if (v != kDefaultLanListText) return ParseDelimitedList(v);
    return {keepDefaultText ? std::string(kDefaultLanListText) : ExtractIpAddress(kDefaultLanListText)};
}

std::vector<std::string> ReadLanInstrumentList(const std::string& iniPath, bool keepDefaultText,
                                               std::vector<std::string>* leftOut) {
    // "banana" or "300.1.1.1" is no instrument: listed, it would be offered and tried like one.
    std::vector<std::string> list;
    for (std::string& a : ReadLanInstrumentEntries(iniPath, keepDefaultText)) {
        // The default text is not an address itself, so it needs its own exception when the caller
        // asked to keep it.
        if (IsValidIpv4(a) || (keepDefaultText && a == kDefaultLanListText))
            list.push_back(std::move(a));
        else if (!a.empty() && leftOut)
            leftOut->push_back(std::move(a));
    }
    return list;
}

void ReportDamagedConfigurationFile(const std::string& iniPath) {
    std::string bytes;
    if (!ReadWholeFile(iniPath, bytes)) return;
    const std::string why = IniTextProblem(bytes);
    if (!why.empty())
        WriteToStderr(iniPath + " is damaged (" + why + "); what it does not hold readably takes its default");
}

void WriteLanInstrumentList(const std::string& iniPath, const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& a : list) {
        if (!text.empty()) text += ',';
        // An entry containing a blank, a comma or a quote is put in quotes, because the comma also
        // parts the entries.
        text += a.find_first_of(" ,\"") == std::string::npos ? a : "\"" + a + "\"";
    }
    TIniFile_Dot(iniPath).WriteString(kLanListSection, kLanListKey, text);
}

// A missing key gives "AutoDetect", while an unknown text gives "Demo". A "LAN" text is returned
// unchecked; its address is validated only by ParseInstrumentSpecifier, so callers must expect
// that to throw.
std::string ReadStartupInstrumentChoice(const std::string& iniPath) {
    const std::string v = TIniFile_Dot(iniPath).ReadString(kStartupSection, kStartupKey, "AutoDetect");
    if (v == "USB" || v == "AutoDetect" || StartsWithAscii(v, "LAN")) return v;
    return "Demo";
}

void WriteStartupInstrumentChoice(const std::string& iniPath, const std::string& specifier) {
    TIniFile_Dot(iniPath).WriteString(kStartupSection, kStartupKey, specifier);
}

// Looks at one parameter only, ignoring case: {"-", "usb"} skips the dash and finds the USB entry.
// "AutoDetect" is not found in a list from BuildInstrumentList, which has no such entry. Without a
// match, found is left untouched.
bool FindStartupInstrumentInCommandLine(const std::vector<std::string>& params, const std::vector<TInstrument>& list,
                                        TInstrument& found) {
    if (params.empty()) return false;
    size_t i = 0;
    if (params[0] == "-") {
        if (params.size() < 2) return false;
        i = 1;
    }
    const std::string wanted = UpperAscii(params[i]);
    for (const TInstrument& entry : list) {
        if (UpperAscii(InstrumentSpecifier(entry)) == wanted) {
            found = entry;
            return true;
        }
    }
    return false;
}

// Rebuilds the list from scratch. The order matters to remote clients, who select by index: with
// two stored addresses 0 is USB, 1 and 2 are LAN and 3 is Demo. Damaged entries are reported and
// dropped, not treated as fatal.
void BuildInstrumentList(TInstrumentTier& st, bool shiftHeldAtStart) {
    TInstrumentSelectionState& s = Sel(st);
    const std::string ini = SystemConfigurationPath(st);
    ReportDamagedConfigurationFile(ini);
    s.List.clear();
    s.List.push_back({"USB", ""});
    std::vector<std::string> leftOut;
    for (const std::string& a : ReadLanInstrumentList(ini, false, &leftOut)) s.List.push_back({"LAN", a});
    for (const std::string& a : leftOut)
        WriteToStderr(ini + ": \"" + a + "\" of [" + kLanListSection + "] " + kLanListKey +
                      " is not an IPv4 address and is left out of the instrument list");
    s.List.push_back({"Demo", ""});

    TInstrument chosen;
    // The command line wins over the Shift key, and both win over the stored choice, which is not
    // even read in those cases.
    if (FindStartupInstrumentInCommandLine(s.CommandLine, s.List, chosen)) {
        s.Current = chosen;
    } else if (shiftHeldAtStart) {
        s.Current = {"USB", ""};
    } else {
        const std::string stored = ReadStartupInstrumentChoice(ini);
        try {
            s.Current = ParseInstrumentSpecifier(stored);
        } catch (const std::exception& e) {
            // A damaged configuration must not keep the program from starting.
            st.Env().DialogService().ShowMessage(std::string(kSystemConfigurationFile) +
                                                 ": the start-up instrument \"" + stored + "\" is not usable (" +
                                                 e.what() + "); starting in Demo mode.");
            s.Current = {"Demo", ""};
        }
    }
}

bool IsStartedByComClient(const TInstrumentTier& st) {
    const TInstrumentSelectionState& s = st.Instrument.Selection;
    return s.ComStartNoted || FindCommandLineSwitch(s.CommandLine, "-Embedding", false);
}

// The handler pointer is null until RegisterInstrCommands has run; before that only the timer is
// switched.
void SetGuiReady(TInstrumentTier& st, bool On) {
    SetMainTimerEnabled(st, mtAutoCal, On);
    if (TOnOffAppleHandler* h = Sel(st).GuiReady) h->ChangeValueFromProgram(On);
}

// Makes one attempt and returns its result code. On success with a real instrument the lock
// remains held; on every other return from here no lock taken by this call is left. Demo needs no
// lock and always connects, which is what lets the fallbacks end the retry loop.
int TryConnect(TInstrumentTier& st, const TInstrument& instrument, bool Quiet) {
    TInstrumentSelectionState& s = Sel(st);
    if (!Quiet && st.Instrument.Hooks.SplashStatusText && (instrument.IsUsb() || instrument.IsLan())) {
        const std::string what = instrument.IsUsb() ? "USB" : "LAN " + instrument.Addr;
        st.Instrument.Hooks.SplashStatusText(FormatTextWithString(st.Env().Text("InitializingConnection_"), what));
    }
    if (instrument.IsDemo()) {
        DefineInterface(st, "Demo");
        return trConnected;
    }
    std::string error;
    // The lock comes before the link, so an instrument another copy works with is not contacted at
    // all.
    switch (s.Lock.Acquire(InstrumentSpecifier(instrument), error)) {
        case TInstrumentLock::TResult::HeldElsewhere: return trInUse;
        case TInstrumentLock::TResult::Failed:
            // Without a lock file the instrument can still be used; only the guard is missing.
            WriteToStderr(error);
            break;
        case TInstrumentLock::TResult::Acquired: break;
    }
    const int r = ConnectInstrument(st, instrument.IsUsb(), instrument.Addr);
    // A failed attempt must give the lock back, or other copies would find the instrument in use
    // although nobody works with it.
    if (r != crConnected) s.Lock.Release();
    return r;
}

// Tries the candidates in order and stops at the first that connects, storing it in Current, so
// after AutoDetect the state names the actual instrument. If all fail, the result is that of the
// last one tried: USB in use followed by a LAN address not found reports not found.
int TryCandidates(TInstrumentTier& st, const TInstrument& instrument, bool Quiet) {
    std::vector<TInstrument> candidates;
    if (instrument.INTF == "AutoDetect") {
        candidates.push_back({"USB", ""});
        // The addresses are read from the file again, so changes stored since the list was built
        // take part here.
        for (const std::string& a : ReadLanInstrumentList(SystemConfigurationPath(st), false))
            if (!a.empty()) candidates.push_back({"LAN", a});
    } else {
        candidates.push_back(instrument);
    }
    int r = trNothingTried;
    for (const TInstrument& c : candidates) {
        r = TryConnect(st, c, Quiet);
        if (r == trConnected) {
            Sel(st).Current = c;
            return trConnected;
        }
        // A quit request during the attempt ends the search; ConnectWithRetries sees the same flag
        // and returns false without a dialog.
        if (st.Instrument.QuitRequested) return trNothingTried;
    }
    return r;
}

// Loops until a connection succeeds, the program is to quit or the user declines. Choosing the
// instrument again repeats the same request, so AutoDetect goes through all its candidates anew.
// Choosing demo, or any failure when Quiet, changes the request to Demo, which connects on the
// next pass.
bool ConnectWithRetries(TInstrumentTier& st, const TInstrument& instrument, bool Quiet) {
    TInstrumentSelectionState& s = Sel(st);
    s.FirstTryResult = trNothingTried;
    TInstrument work = instrument;
    for (int attempt = 1;; ++attempt) {
        const int r = TryCandidates(st, work, Quiet);
        // Keeps the result of the first round, since a later fallback to Demo would hide why the
        // wanted instrument failed. "INSTR:Current:Set" reads it to tell busy from not detected.
        if (s.FirstTryResult == trNothingTried) s.FirstTryResult = r;
        if (r == trConnected) return true;
        if (st.Instrument.QuitRequested) return false;
        if (Quiet) {
            work = {"Demo", ""};
            ClearCommError(st);
            continue;
        }
        const int answer = AskStartDialog(st, attempt, CanRetry(work));
        // The third failure is final whatever the answer, so a real instrument gets at most three
        // rounds.
        if (attempt >= 3 || answer == kMrExit) return false;
        if (answer == kMrNo) {
            work = {"Demo", ""};
            ClearCommError(st);
        } else if (answer != kMrYes) {
            return false;
        }
    }
}

// True means that something was connected, which may be Demo instead of the requested instrument;
// callers that care must compare Current. During work the order is fixed: stop the work, close the
// link, stand in the simulated interface, connect, start the work again.
bool SwitchToInstrument(TInstrumentTier& st, bool AtStartUp, const TInstrument& instrument) {
    // One instrument goes, the next is set up: nobody is served in between.
    const TLinkSetupScope setup(st);
    if (!AtStartUp) {
        SetGuiReady(st, false);
        CallHook(Sel(st).StopWorkWithCurrentUnit);
        CloseInstrumentLink(st);
        DefineInterface(st, "Demo");
    }
    // Needed here because TryConnect does not touch the lock for Demo: without it, a switch to
    // Demo would keep the old instrument blocked for other copies.
    Sel(st).Lock.Release();
    const bool ok = ConnectWithRetries(st, instrument, IsStartedByComClient(st));
    // Declined retries leave the link closed on the simulated instrument; the current instrument
    // must say so, not name the one that was left.
    if (!ok && !AtStartUp) Sel(st).Current = {"Demo", ""};
    // Work restarts even when connecting failed, then on the simulated instrument set up above.
    if (!AtStartUp) {
        CallHook(Sel(st).StartWorkWithCurrentUnit);
        SetGuiReady(st, true);
    }
    if (Sel(st).ReadInstrumentTemperature) Sel(st).ReadInstrumentTemperature();
    return ok;
}

// Each handler gets q as true for a query and answers an empty text otherwise. The handlers keep a
// pointer to st, so st must outlive the command tree's use of them.
void RegisterInstrCommands(TInstrumentTier& st) {
    TRootTreeSpider& root = st.Root();
    TInstrumentTier* p = &st;
    root.AddGpibStringHandler(
        "INSTR:List:Count",
        [p](TApplStringHandler*, const std::string&, bool q, uint8_t) {
            return q ? " " + std::to_string(Sel(*p).List.size()) : std::string();
        },
        0);
    // The tree puts the path in front while "Header" is on; the blank parts it from the specifier.
    auto blank = [p] { return std::string(p->Env().IsHeaderOn() ? " " : ""); };
    root.AddGpibStringHandler(
            "INSTR:List:Unit",
            [p, blank](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
                if (!q) return std::string();
                const int n = ParseEntryNumber(arg, Sel(*p).List.size());
                if (n < 0) return " BAD PARAMETER " + arg;
                return blank() + InstrumentSpecifier(Sel(*p).List[static_cast<size_t>(n)]);
            },
            0)
        ->SetAnswersOnlyWithArgument(true);
    root.AddGpibStringHandler(
        "INSTR:Current:Get",
        [p, blank](TApplStringHandler*, const std::string&, bool q, uint8_t) {
            return q ? blank() + InstrumentSpecifier(Sel(*p).Current) : std::string();
        },
        0);
    // The switch is carried out with or without a query; q only decides whether a reply is given.
    // An instrument already current is answered with OK and its link is left alone.
    TApplStringHandler* set = root.AddGpibStringHandler(
        "INSTR:Current:Set",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
            TInstrumentSelectionState& s = Sel(*p);
            const int n = ParseEntryNumber(arg, s.List.size());
            if (n < 0) return q ? " BAD SPECIFIER OF THE INSTRUMENT \"" + arg + "\"" : std::string();
            const TInstrument wanted = s.List[static_cast<size_t>(n)];
            if (SameInstrument(wanted, s.Current)) return q ? std::string(" OK") : std::string();
            // A copy, because the switch below overwrites Current.
            const TInstrument previous = s.Current;
            // Both checks are needed: the switch also succeeds when it ended in Demo, and that is
            // not the instrument asked for.
            if (SwitchToInstrument(*p, false, wanted) && SameInstrument(s.Current, wanted))
                return q ? std::string(" OK") : std::string();
            // Saved before going back, because the second switch resets FirstTryResult.
            const int first = s.FirstTryResult;
            SwitchToInstrument(*p, false, previous);
            if (!q) return std::string();
            return first == trInUse ? std::string(" BUSY") : std::string(" NOT DETECTED");
        },
        0);
    set->SetAnswersOnlyWithArgument(true);
    // Kept so that SetGuiReady can update the value clients read; it starts as off.
    Sel(st).GuiReady = root.AddOnOffCommand("INSTR:GUIReady", false, nullptr, nullptr);
}

}  // namespace zs
