/*
 * Gathers the instrument's identity, versions, link and temperature as text for the system
 * information window, the "GetInfo" query and the report file. The identity comes from the record
 * in the program state. Network settings and temperature are read over the link in steps that
 * return false until the answer is in, with a TLinkExchange carrying the progress between calls.
 * Saving the report runs as a chain of callbacks: warning, file dialog, factory coefficients,
 * instrument coefficients, file, folder memory. Those callbacks hold a pointer to the program
 * state, which must outlive them.
 */
#include "program/SystemInfo.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "common/DialogService.h"
#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "framework/CommandWait.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsEnv.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/SettingsSenders.h"
#include "program/ProgramState.h"

namespace zs {

namespace {

const TInstrument& Current(const TProgramState& st) { return st.Instrument.Selection.Current; }

// Simulated means neither USB nor LAN, the same case in which InterfaceText answers "Instrument
// not connected".
bool IsSimulated(const TProgramState& st) { return !Current(st).IsUsb() && !Current(st).IsLan(); }

// A variable that is set but empty counts as unset: with TEMP="" and TMPDIR="/var/tmp" the result
// is "/var/tmp".
std::string TempFolder() {
    for (const char* name : {"TEMP", "TMPDIR"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "/tmp";
}

// The instrument's own network set-up as the answer shows it, as a step that never waits: true once it is
// over. Without the hook the address the link uses is the best answer.
bool StepNetworkText(const TProgramState& st, TLinkExchange& x, int which, std::string& text) {
    // Stays as constructed when there is no hook and the query is for the mask or gateway, or the
    // link is not LAN; the text is then made from that default.
    TTcpIpProperty value;
    if (st.Core.Hooks.StepInstrumentNetwork) {
        bool ok = false;
        // Not finished yet: text is left untouched, and the caller must come back with the same x.
        if (!st.Core.Hooks.StepInstrumentNetwork(x, which, value, ok)) return false;
        // A failed read still ends the step; the value is only marked as not correct before it is
        // turned into text.
        if (!ok) value.correct = false;
    } else if (which == 0 && Current(st).IsLan()) {
        ParseIpAddressText(Current(st).Addr, value.correct, value);
    }
    text = IpPropertyToStr(value, 1);
    return true;
}

// The position in this table is the key number used by the switch in GetInfoAnswer and by
// kGetInfoFirstNetworkKey, so an entry that is inserted or moved must be followed in both.
constexpr const char* kGetInfoKeys[] = {"Model",     "Function",   "Year",      "SerialNr",  "HwVersion",
                                        "FwVersion", "SwVersion",  "Interface", "IpAddress", "SubnetMask",
                                        "Gateway",   "MacAddress", "DEBUG:"};
// Subtracting it from the key gives the `which` of StepNetworkText: IpAddress is 8 - 8 = 0,
// SubnetMask 1, Gateway 2.
constexpr int kGetInfoFirstNetworkKey = 8;  // IpAddress, SubnetMask, Gateway: the instrument is asked

// The key the argument begins with; -1 for none.
int GetInfoKey(const std::string& argument) {
    // Only the beginning has to match, so "Year?" finds "Year" (2); the first match in table order
    // wins.
    for (int i = 0; i < static_cast<int>(std::size(kGetInfoKeys)); ++i)
        if (StartsWithAscii(argument, kGetInfoKeys[i])) return i;
    return -1;
}

}  // namespace

std::string InterfaceText(const TProgramState& st) {
    const TInstrument& i = Current(st);
    if (i.IsLan()) return "LAN  (IP = " + i.Addr + ")";
    if (i.IsUsb()) return "USB";
    return "Instrument not connected";
}

TSysInfoView MakeSysInfoView(const TProgramState& st) {
    const TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
    const int code = st.Core.Identity.ModelCode;
    TSysInfoView v;
    v.Model = GetCurrentModelName(st);
    v.Options = GetModelDescription(code);
    // The separator is added only behind an existing description, so the option standing alone has
    // no leading comma. The std::string is needed because two character pointers can't be added.
    if (IsCdrInstalled(st)) v.Options += (v.Options.empty() ? "" : ", ") + std::string("Clock Data Recovery");
    v.Year = std::to_string(ShownYear(id.Year));
    v.SerialNumber = id.SerNo;
    v.FpgaVersion = VersionText(id.FPGAVer, 1);
    v.FwVersion = VersionText(id.FW_Ver, 1);
    v.SwVersion = VersionText(ProgramVersionRecord(), 2);
    v.Interface = InterfaceText(st);
    v.ChangeModelVisible = IsSimulated(st);
    return v;
}

bool StepTemperatureText(TProgramState& st, TLinkExchange& x, std::string& text) {
    // Cleared first, so the text is empty both while the reading goes on and after a link error.
    text.clear();
    if (IsCommError(st)) {
        // The exchange is given up before the step reports its end, as no further call will carry
        // it on.
        x.Release();
        return true;
    }
    double t = 0;
    if (!StepInstrumentTemperature(st, x, false, t)) return false;
    text = TemperatureText(t);
    return true;
}

std::string SysInfoCommentsText(const TProgramState& st, const std::string& programPath) {
    std::string command = programPath;
    // The arguments are joined with single blanks and get no quotes of their own: "prog" with "a"
    // and "b" shows as "prog a b".
    for (const std::string& p : st.Instrument.Selection.CommandLine) command += " " + p;
    return "Command string: \"" + command + "\"\nSW comment: \"" + ProgramVersionRecord().Comment +
           "\"\nFW comment: \"" + st.Core.Identity.InstrumentIdentity.FW_Ver.Comment + "\"";
}

std::string GetInfoAnswer(TProgramState& st, const std::string& argument) {
    const TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
    const int key = GetInfoKey(argument);
    switch (key) {
        case 0: return GetCurrentModelName(st);
        // Only the model's description; the Clock Data Recovery option that MakeSysInfoView
        // appends does not appear here.
        case 1: return GetModelDescription(st.Core.Identity.ModelCode);
        case 2: return std::to_string(ShownYear(id.Year));
        case 3: return id.SerNo;
        case 4: return VersionText(id.FPGAVer, 1);
        case 5: return VersionText(id.FW_Ver, 1);
        case 6: return VersionText(ProgramVersionRecord(), 2);
        case 7: return InterfaceText(st);
        case 8:
        case 9:
        case 10: {
            // Declared outside the loop because it carries the progress: a fresh exchange in each
            // round would begin the query again. This path returns only once the step is over,
            // with AwaitAnswers called between the tries.
            TLinkExchange x;
            std::string text;
            while (!StepNetworkText(st, x, key - kGetInfoFirstNetworkKey, text)) AwaitAnswers(st);
            return text;
        }
        case 11: return MacAddressText(id.MAC_Address);
        // "DEBUG:" is a known key with an empty answer, so it does not end in "Bad Argument".
        case 12: return {};
        default: return "Bad Argument " + argument;
    }
}

void RegisterGetInfoCommand(TProgramState& st) {
    TProgramState* p = &st;
    auto* h = st.Root().AddGpibStringHandler(
        "GetInfo",
        [p](TApplStringHandler*, const std::string& arg, bool, uint8_t) {
            const std::string a = TrimBlanks(arg);
            const std::string echo = EchoedItem(p->Env(), a);
            const int key = GetInfoKey(a);
            TSettingsEnv* env = &p->Env();
            // Answered on the spot: an unknown argument (key -1), the keys outside 8 to 10, and
            // network keys where the wait can't be handed over. In that last case GetInfoAnswer
            // does the waiting itself.
            if (key < kGetInfoFirstNetworkKey || key > kGetInfoFirstNetworkKey + 2 || !CanHandOverWait(env))
                return echo + GetInfoAnswer(*p, a);
            // The instrument is asked: the client's line goes on once it has answered, nobody else waits.
            auto x = std::make_shared<TLinkExchange>();
            // Starts at the present time, so the first step is due at once. It is shared because
            // Step moves it on by kLinkWorkLookMs after each unfinished look and Due reads it.
            auto due = std::make_shared<TCommandWait::TClock::time_point>(TCommandWait::TClock::now());
            HandOverWait(env, {.Step =
                                   [p, x, due, echo, which = key - kGetInfoFirstNetworkKey](std::string& reply) {
                                       std::string text;
                                       if (!StepNetworkText(*p, *x, which, text)) {
                                           *due =
                                               TCommandWait::TClock::now() + std::chrono::milliseconds(kLinkWorkLookMs);
                                           return false;
                                       }
                                       // The echo was made when the command came in and is put
                                       // before the text here, giving the same form as the direct
                                       // answer.
                                       reply = echo + text;
                                       return true;
                                   },
                               .Due = [due] { return *due; }});
            // Empty because the reply is delivered later by Step.
            return std::string();
        },
        0);
    h->SetAnswersOnlyWithArgument(true);
}

TGeneralInfo MakeGeneralInfo(const TProgramState& st) {
    const TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
    const int code = st.Core.Identity.ModelCode;
    TGeneralInfo g;
    g.Model = GetCurrentModelName(st);
    g.Options = GetModelDescription(code);
    // The year goes in as stored, whereas the window and "GetInfo" pass it through ShownYear.
    g.Year = id.Year;
    g.SerialNumber = id.SerNo;
    g.FpgaVersion = VersionText(id.FPGAVer, 1);
    g.FwVersion = VersionText(id.FW_Ver, 1);
    g.SwVersion = VersionText(ProgramVersionRecord(), 1);
    g.FourChannels = IsFourChannelModel(code);
    g.Mac = id.MAC_Address;
    g.Temperature = st.Instrument.Acq.Commands.Temperature;
    g.Interface = InterfaceText(st);
    return g;
}

std::string InfoFileDirIniPath() { return TempFolder() + "/TS_1k-2k_InfoFileDir.ini"; }

std::string ReadInfoFileDir() {
    TIniFile_Dot ini(InfoFileDirIniPath());
    std::string dir = ini.ReadString("Global", "InfoFileDir", "%TEMP%");
    // Only the exact value "%TEMP%" is replaced, which is also the default for a missing entry;
    // "%TEMP%/info" would come back unchanged.
    if (dir == "%TEMP%") dir = TempFolder();
    return dir;
}

void WriteInfoFileDir(const std::string& folder) {
    TIniFile_Dot ini(InfoFileDirIniPath());
    ini.WriteString("Global", "InfoFileDir", folder);
}

// The steps are built from last to first: `write` is captured by `readInstrument`, which is handed
// to the factory read. Path, callback and coefficients are captured by copy, since a hook may
// answer after this function has returned.
void WriteSysInfoReport(TProgramState& st, const std::string& path, TReportThen then) {
    TProgramState* p = &st;
    // Both copies are read, one after the other, before the file is written.
    auto write = [p, path, then](bool haveFactory, const TAdjustmentCoefficients& factory, bool haveInstrument,
                                 const TAdjustmentCoefficients& instrument) {
        TProgramState& s = *p;
        const int channels = IsFourChannelModel(s.Core.Identity.ModelCode)  ? 4
                             : IsTwoChannelModel(s.Core.Identity.ModelCode) ? 2
                                                                            : 1;
        // A set that could not be read is passed as null, so the report is still written without
        // it.
        const std::string text = SysInfoReportText(MakeGeneralInfo(s), haveFactory ? &factory : nullptr,
                                                   haveInstrument ? &instrument : nullptr, channels);
        // Replaced at once, never written through a named pipe or into a device that stands in its place.
        try {
            WriteFileAtomically(path, text, "system information file");
        } catch (const std::exception&) {
            if (then) then(false, "Error Creating File " + path);
            return;
        }
        // The modules now hold what the instrument holds, as the report says.
        CallHook(s.Instrument.Hooks.ReadAllCalibrationFlash);
        if (then) then(true, std::string());
    };
    auto readInstrument = [p, write](bool haveFactory, const TAdjustmentCoefficients& factory) {
        const TCoreHooks& h = p->Core.Hooks;
        // Without the hook the chain goes on with "not read" and empty coefficients, so `then` is
        // still reached.
        if (!h.ReadInstrumentAdjustment) {
            write(haveFactory, factory, false, TAdjustmentCoefficients{});
            return;
        }
        h.ReadInstrumentAdjustment([write, haveFactory, factory](bool ok, const TAdjustmentCoefficients& instrument) {
            write(haveFactory, factory, ok, instrument);
        });
    };
    const TCoreHooks& h = st.Core.Hooks;
    if (!h.ReadFactoryAdjustment) {
        readInstrument(false, TAdjustmentCoefficients{});
        return;
    }
    h.ReadFactoryAdjustment(readInstrument);
}

void SaveInfoFile(TProgramState& st, std::function<void(bool saved)> then) {
    // Holds `then` by reference and serves only the early exits; it must not be called once `then`
    // has been moved into the report's callback below.
    auto done = [&then](bool saved) {
        if (then) then(saved);
    };
    const std::string folder = ReadInfoFileDir();
    if (HookTrue(st.Core.Hooks.CalibrationFlashChanged) || HookTrue(st.Core.Hooks.CalibrationDiffersFromFactory)) {
        // Only the first button, index 0 ("OK"), goes on; every other result cancels before a file
        // is chosen.
        if (st.Env().DialogService().Ask("Warning", st.Env().Text("lostWhenSaveInfoFile"), {"OK", "Cancel"}, 1) != 0)
            return done(false);
    }
    const TFileDialogFunc& dialog = st.Core.SaveRecall.Hooks.RunSaveDialog;
    if (!dialog) return done(false);
    TFileDialogSpec spec{st.Env().Text("SaveInfoFileAs"), "Text file (*.txt)|*.txt;", folder, 1, "TS_1k-2k_Info"};
    std::string path;
    int filter = 1;
    if (!dialog(spec, path, filter) || path.empty()) return done(false);
    const size_t slash = path.find_last_of('/');
    // The dot is looked for behind the last slash only: "/home/a.b/report" has its slash at 9,
    // finds no dot from 10 on and becomes "/home/a.b/report.txt". Appending at the end leaves
    // `slash` valid for the folder below.
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) path += ".txt";
    TProgramState* p = &st;
    WriteSysInfoReport(st, path, [p, path, slash, then = std::move(then)](bool written, const std::string& error) {
        if (!written) {
            p->Env().DialogService().ShowMessage(error);
            if (then) then(false);
            return;
        }
        // The folder is remembered only after a successful write, so a failed or cancelled save
        // keeps the earlier one. A path without a slash is stored as ".".
        WriteInfoFileDir(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
        if (then) then(true);
    });
}

}  // namespace zs
