/*
 * Saves the program's settings as a text file of command lines, replays such files into the
 * settings tree, and keeps the window placement. A save puts a signature line before the tree's
 * lines. A recall decodes the file, checks the signature, opens an undo group, replays the lines
 * and then runs the hooks that bring dependent controls into step. Lines that cannot be applied
 * are skipped and collected in the save/recall state, from which remote commands turn them into an
 * error after the replay, while local recalls show them. The command handlers at the end choose
 * between a dialog for the user and thrown errors for a remote client.
 */
#include "core/SaveRecall.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "common/ScopedValue.h"
#include "common/TextUtil.h"
#include "common/Unicode.h"
#include "core/CoreTier.h"
#include "core/TextCommands.h"
#include "framework/SettingsAccess.h"

namespace zs {

namespace fs = std::filesystem;

namespace {

TSaveRecallState& SR(TCoreTier& st) { return st.Core.SaveRecall; }
std::string T(const TCoreTier& st, const char* key) { return st.Framework.Env.Text(key); }
void Message(TCoreTier& st, const std::string& text) { st.Env().DialogService().ShowMessage(text); }
// Handlers branch on this: a remote client gets its failures as exceptions and no dialog, the user
// gets dialogs and messages.
bool FromRemote(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert() == wcvFromGPIBA; }

}  // namespace

bool EndsWithNoCase(const std::string& s, const std::string& ext) {
    // An empty extension matches nothing. The comparison ignores ASCII case, so
    // WithoutExt("a.SET", ".set") gives "a".
    return !ext.empty() && s.size() >= ext.size() && SameTextAscii(s.substr(s.size() - ext.size()), ext);
}
std::string WithoutExt(const std::string& s, const std::string& ext) {
    return EndsWithNoCase(s, ext) ? s.substr(0, s.size() - ext.size()) : s;
}
// The slash stays with the folder, so FolderOf(path) + NamePart(path) is the path again; a path
// without a slash has an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t p = path.rfind('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}
std::string NamePart(const std::string& path) {
    const size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}
// The dot is looked for in the name part alone, so "/a.b/c" has no extension; the result includes
// the dot.
std::string ExtOf(const std::string& path) {
    const std::string n = NamePart(path);
    const size_t p = n.rfind('.');
    return p == std::string::npos ? std::string() : n.substr(p);
}

void WriteFileReplacing(const TCoreTier& st, const std::string& path, const std::string& bytes,
                        const std::string& what) {
    // Paths that start with the program's root folder go through WriteFileInsideFolder; others get
    // their parent folder made here and are then written atomically. The error code keeps a failed
    // folder creation from throwing at this point, so the write itself has to report it.
    const std::string& root = st.Core.Folders.Root;
    if (!root.empty() && path.rfind(root, 0) == 0) return WriteFileInsideFolder(root, path, bytes, what);
    std::error_code ec;
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
    WriteFileAtomically(path, bytes, what);
}

// The blanks are trimmed twice because they may stand outside the quotes and inside them.
std::string UnquotedArgument(const std::string& arg) { return TrimBlanks(UnquoteArgument(TrimBlanks(arg))); }

void PostRemoteFailure(TCoreTier& st, const std::string& text) { SR(st).RemoteFailuresDue.push_back(text); }

// Hands out one queued failure per query line, oldest first, and leaves the others for later
// queries. When it returns false, `failure` is unchanged and the queue is as it was.
bool TakeRemoteFailureDue(TCoreTier& st, const std::string& line, std::string& failure) {
    std::vector<std::string>& due = SR(st).RemoteFailuresDue;
    // A client reads a reply for a query; a line of sets answers nothing, so it would not be read there.
    if (due.empty() || line.find('?') == std::string::npos) return false;
    failure = due.front();
    due.erase(due.begin());
    return true;
}

void ShowSaveLoadHint(TCoreTier& st, const std::string& text) {
    TSaveRecallState& s = SR(st);
    // The key returned is kept for the next call, so that successive save and load messages go
    // through one hint key.
    s.SaveLoadHintKey = st.Core.Hints.UpdateHint(s.SaveLoadHintKey, text, 3000, false, htInfo);
}

namespace {

bool IsControlChar(char ch) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below 0x20;
    // without the cast every UTF-8 letter would count as a control character.
    const unsigned char c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
}
std::string HexCode(char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return buf;
}

// A setup line as a message shows it: control characters as \xNN (a NUL would end the text, a line
// break the remote reply), and no more than the first 80 characters.
std::string ShownSetupLine(const std::string& line) {
    // The limit counts bytes of the line, before escaping. When a two-byte character occupies
    // bytes 79 and 80, the cut at 80 falls on its second byte (bits 10xxxxxx), so the loop below
    // steps back to 79 and the character is left out whole.
    size_t shownBytes = std::min<size_t>(line.size(), 80);
    // Not inside a UTF-8 character.
    while (shownBytes < line.size() && shownBytes > 0 && (static_cast<unsigned char>(line[shownBytes]) & 0xC0) == 0x80)
        --shownBytes;
    std::string shown;
    for (size_t i = 0; i < shownBytes; ++i) shown += IsControlChar(line[i]) ? HexCode(line[i]) : line.substr(i, 1);
    if (shownBytes < line.size()) shown += "... (" + std::to_string(line.size()) + " characters)";
    return shown;
}

// Why a line read from a file is not replayed at all, or empty: a control character other than TAB
// (NUL bytes and stray line breaks come only from a damaged file), or a last line without its line end
// (the program ends every line it writes with one, so the file was cut inside it).
std::string DamagedLineReason(const std::string& line, bool unterminated) {
    // Being cut short comes before the character test, because even a clean-looking remainder may
    // hold a shortened value, such as 10 left of 1000.
    if (unterminated) return "the file ends inside this line: it was cut short";
    for (const char c : line)
        if (IsControlChar(c) && c != '\t') return "it holds the control character " + HexCode(c);
    return {};
}

// The replay of setup lines with the bad ones reported and skipped. `unterminatedLast`: the last line
// has no line end. Every line skipped is counted, those naming a setting this program does not have
// among them.
void ReplaySetupLines(TCoreTier& st, const std::vector<std::string>& lines, const std::string& what, bool showErrors,
                      bool firstLineIsSignature, bool unterminatedLast = false) {
    TSaveRecallState& s = SR(st);
    // The faults and their source describe the latest replay alone; ThrowIfSetupLinesSkipped reads
    // both afterwards, so they must be reset before any line runs.
    s.LastSetupFaults.clear();
    s.LastSetupSource = what;
    std::vector<std::pair<size_t, std::string>> faults;
    auto fault = [&](size_t i, const std::string& line, const std::string& why) {
        faults.emplace_back(i, "line " + std::to_string(i + 1) + ": \"" + ShownSetupLine(line) + "\" (" + why + ")");
    };
    // Damaged lines are never run: their place in the list stays, empty.
    std::vector<std::string> replayed = lines;
    for (size_t i = 0; i < replayed.size(); ++i) {
        const std::string why = DamagedLineReason(replayed[i], unterminatedLast && i + 1 == replayed.size());
        // The signature is exempt, as LoadSetupFile has already compared it. A file that holds
        // just the signature without a line end therefore reports no fault.
        if (why.empty() || (firstLineIsSignature && i == 0)) continue;
        fault(i, replayed[i], why);
        // Erasing the line instead would shift the later indexes, and the faults the tree reports
        // next would carry wrong line numbers.
        replayed[i].clear();
    }
    st.Root().ExecuteSetupsStringList(replayed, [&](size_t i, const std::string& line, const std::string& why) {
        if (firstLineIsSignature && i == 0) return;  // the signature line is no setting
        fault(i, line, why);
    });
    if (faults.empty()) return;
    std::stable_sort(faults.begin(), faults.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& f : faults) s.LastSetupFaults.push_back(std::move(f.second));
    // A message lists the first lines skipped; a file of thousands would make it unreadable.
    constexpr size_t kListed = 20;
    std::string text =
        what + ": " + std::to_string(s.LastSetupFaults.size()) + " line(s) could not be applied and were skipped:";
    for (size_t i = 0; i < s.LastSetupFaults.size() && i < kListed; ++i) text += "\n  " + s.LastSetupFaults[i];
    // With 23 faults the text lists 20 and ends with "... and 3 more"; LastSetupFaults still holds
    // all 23.
    if (s.LastSetupFaults.size() > kListed)
        text += "\n  ... and " + std::to_string(s.LastSetupFaults.size() - kListed) + " more";
    if (showErrors) {
        Message(st, text);
    } else {
        // Recalls show no dialog; the fault is still told, on the screen and on stderr.
        WriteToStderr(text);
        st.Core.Hints.AddHint(what + ": " + std::to_string(s.LastSetupFaults.size()) + " bad line(s) skipped", 5000,
                              false, htError);
    }
}

void StartUndoGroupWithMask(TCoreTier& st) {
    // The undo step is opened before the mask is recorded, so that the mask goes into the same
    // step as the settings replayed next. The step procedure may be unset.
    if (st.Env().StartUndoStepProc) st.Env().StartUndoStepProc();
    CallHook(SR(st).Hooks.RecordCurrentMaskUndo);
}

// Runs once all lines are in, since these hooks work on the settings the replay has left.
// RecallFactorySetup calls the same two hooks itself, with the generator switch-off between them.
void AfterReplay(TCoreTier& st) {
    CallHook(SR(st).Hooks.FixTimebaseParameters);
    CallHook(SR(st).Hooks.RefreshBitDelayControls);
}

void SwitchOffSimulatedGenerators(TCoreTier& st) {
    CallHook(SR(st).Hooks.SwitchOffSimulatedGenerators, IsInstrumentConnected(st));
}

// Takes the spaces out of the instrument's label for use in a file name: "AB 12" becomes "AB12".
// Without the hook the label is empty and the built-in setups share names without one.
std::string SetupLabel(const TCoreTier& st) {
    const auto& instrumentLabel = st.Core.SaveRecall.Hooks.InstrumentLabel;
    std::string label;
    for (char c : instrumentLabel ? instrumentLabel() : std::string())
        if (c != ' ') label += c;
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
std::string GetSetupSignature() { return kSetupSignature; }

bool ReadSetupFileLines(const std::string& path, std::vector<std::string>& lines) {
    bool lastLineEnded = true;
    return ReadSetupFileLines(path, lines, lastLineEnded);
}

// Reads a setup file in any of several encodings into UTF-8 lines without their line ends. On a
// read failure it returns false and leaves `lines` and `lastLineEnded` as they were.
bool ReadSetupFileLines(const std::string& path, std::vector<std::string>& lines, bool& lastLineEnded,
                        std::string* why) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, why)) return false;
    std::string text;
    // The byte order marks are tested before plain validity: the UTF-8 mark is itself valid UTF-8,
    // and if it stayed on the first line, the signature comparison would fail.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        text = SanitizeUtf8(std::string_view(bytes).substr(3));
    } else if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0) {
        // A first byte of FE means the high byte of each unit comes first; FF FE means the low
        // byte does.
        text = Utf16ToUtf8(std::string_view(bytes).substr(2), bytes[0] == '\xFE');
    } else if (IsValidUtf8(bytes)) {
        text = std::move(bytes);
    } else {
        // Text that is not valid UTF-8 is read as Latin-1, each byte being its own code point: E9
        // becomes U+00E9, stored as C3 A9. The unsigned type keeps bytes from 0x80 up from turning
        // negative.
        for (unsigned char c : bytes) AppendUtf8(text, c);
    }
    lines.clear();
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            // A CR is dropped just before an LF. One elsewhere stays in the line, where
            // DamagedLineReason finds it.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            // A string that was moved from has unspecified contents, so it must be cleared before
            // the next line is gathered.
            line.clear();
        } else {
            line += c;
        }
    }
    // "a\r\nb" gives the lines a and b with lastLineEnded false; "a\r\n" gives a with true. An
    // empty file gives no lines and true.
    lastLineEnded = line.empty();
    if (!line.empty()) lines.push_back(line);
    return true;
}

std::vector<std::string> CurrentSetupLines(TCoreTier& st) {
    std::vector<std::string> sl;
    st.Root().FillSetupStringList(sl);
    return sl;
}

bool SaveSetupFile(TCoreTier& st, const std::string& fileName, bool showErrors, std::string* why) {
    // LoadSetupFile refuses a file whose first line is not this signature. Every line, the last
    // included, gets a line end, because a missing one is taken as a sign of a cut file.
    std::string text = std::string(kSetupSignature) + "\r\n";
    for (const std::string& l : CurrentSetupLines(st)) text += l + "\r\n";
    try {
        WriteFileReplacing(st, fileName, text, "setup file");
        return true;
    } catch (const std::exception& e) {
        // `why` receives the whole exception text, while the message names the file itself and
        // adds the bare reason.
        if (why) *why = e.what();
        if (showErrors)
            Message(st, FormatTextWithString(T(st, "File___NotSaved"), fileName) + ": " + WriteFailureReason(e));
        return false;
    }
}

bool SavePowerOffSetup(TCoreTier& st) {
    const std::string file = GetPowerOffSetupFileName(st);
    std::string why;
    // Message boxes are off in this call, so that the one shown below is the only one.
    if (SaveSetupFile(st, file, false, &why)) return true;
    // The program is closing: nobody would learn of it later, and the next "Save:Setup:RecLast" would
    // recall an older state as if it were the last.
    Message(st, SignalText(&st.Framework.Env, "PowerOffSetupNotSaved") + "\n" + why);
    return false;
}

// False means the file could not be read or is no setup, and no setting was changed. True means it
// was replayed, even if lines were skipped; a caller that cares must look at LastSetupFaults or
// call ThrowIfSetupLinesSkipped.
bool LoadSetupFile(TCoreTier& st, const std::string& fileName, bool showErrors, std::string* why) {
    TSaveRecallState& s = SR(st);
    // Cleared before the read as well, so that a refused file does not leave the faults of an
    // earlier recall behind.
    s.LastSetupFaults.clear();
    std::vector<std::string> lines;
    bool lastLineEnded = true;
    std::string reason;
    if (!ReadSetupFileLines(fileName, lines, lastLineEnded, &reason)) {
        if (showErrors) Message(st, FormatTextWithString(T(st, "File___NotFound"), fileName) + ": " + reason);
        if (why) *why = "cannot recall the setup file " + fileName + ": " + reason;
        return false;
    }
    if (lines.empty() || lines[0] != kSetupSignature) {
        if (why) *why = "cannot recall the setup file " + fileName + ": it is no setup file";
        return false;
    }
    // The undo group opens once the file is known to be a setup: a file refused leaves no empty step.
    StartUndoGroupWithMask(st);
    // The flag covers both the replay and the hooks of AfterReplay, and drops when the function
    // returns.
    const TFlagScope loading(s.SetupLoading);
    ReplaySetupLines(st, lines, fileName, showErrors, true, !lastLineEnded);
    AfterReplay(st);
    return true;
}

// Replays the lines held in memory, not a file, so there is no signature to skip. SaveSetupOfKind
// with kind 1 must have stored them before; with an empty list the undo group and the hooks still
// run but no setting is replayed.
void RecallFactorySetup(TCoreTier& st) {
    StartUndoGroupWithMask(st);
    ReplaySetupLines(st, SR(st).FactorySetup, "factory setup", false, false);
    CallHook(SR(st).Hooks.FixTimebaseParameters);
    SwitchOffSimulatedGenerators(st);
    CallHook(SR(st).Hooks.RefreshBitDelayControls);
}

void RecallSetup(TCoreTier& st, int mode) {
    TSaveRecallState& s = SR(st);
    const TFlagScope recalling(s.Recalling);
    s.LastSetupFaults.clear();
    // A default or power-off file that cannot be loaded falls back to the factory setup, as does
    // any other mode value. The generators are switched off after the default and factory setups;
    // a power-off setup that loads leaves them as its lines set them.
    switch (mode) {
        case rmUserDefault:
            if (LoadSetupFile(st, GetDefaultSetupFileName(st), false))
                SwitchOffSimulatedGenerators(st);
            else
                RecallFactorySetup(st);
            break;
        case rmPowerOff:
            if (!LoadSetupFile(st, GetPowerOffSetupFileName(st), false)) RecallFactorySetup(st);
            break;
        default: RecallFactorySetup(st); break;
    }
    // Runs once, after whichever setup was finally applied, including a fallback.
    CallHook(s.Hooks.UpdateSourceHandlers);
}

void ThrowIfSetupLinesSkipped(const TCoreTier& st) {
    const TSaveRecallState& s = st.Core.SaveRecall;
    // To be called after the replay: it throws to report, and the lines that were applied stay
    // applied. LoadSetupFile and RecallSetup clear the list first, so a clean recall passes.
    if (s.LastSetupFaults.empty()) return;
    throw std::runtime_error(s.LastSetupSource + ": " + std::to_string(s.LastSetupFaults.size()) +
                             " line(s) skipped, the first " + s.LastSetupFaults.front() +
                             "; the rest was applied (*Undo takes the recall back)");
}

namespace {

// The status line says where a setup was saved; a save that failed has said why instead.
bool SaveSetupAndTell(TCoreTier& st, const std::string& what, const std::string& fileName, bool showErrors,
                      std::string* why = nullptr) {
    if (!SaveSetupFile(st, fileName, showErrors, why)) return false;
    ShowSaveLoadHint(st, what + T(st, "SavedInFile") + fileName);
    return true;
}

}  // namespace

// Kind 0 writes the default setup file and says so in the status line, kind 1 keeps the current
// lines in memory as the factory setup and cannot report a failure, and every other kind writes
// the power-off file.
bool SaveSetupOfKind(TCoreTier& st, int kind, bool showErrors, std::string* why) {
    switch (kind) {
        case 0: return SaveSetupAndTell(st, "Default setup", GetDefaultSetupFileName(st), showErrors, why);
        case 1: SR(st).FactorySetup = CurrentSetupLines(st); return true;
        default: return SaveSetupFile(st, GetPowerOffSetupFileName(st), showErrors, why);
    }
}

namespace {

// The built-in setups live in the setup folder the start-up makes, never in the folder a dialog or a
// remote name chose last: the next start looks for them there.
std::string BuiltInSetupFolder(const TCoreTier& st) {
    // The callers append the file name directly, so this folder has to end with its slash.
    return MakeUserDataFolders(st.Core.Folders.Root, "/")[SetupFilesFolder];
}

}  // namespace

std::string GetDefaultSetupFileName(const TCoreTier& st) {
    return BuiltInSetupFolder(st) + "~SetpDefaultFor" + SetupLabel(st) + ".set";
}

std::string GetPowerOffSetupFileName(const TCoreTier& st) {
    return BuiltInSetupFolder(st) + "~SetpPwrOffFor" + SetupLabel(st) + ".set";
}

// ---------------------------------------------------------------------------------------------------
std::string MemoryZoneFileName(const TCoreTier& st, int zone) {
    // Zones count from 0 and file names from 1: zone 0 has the suffix 1.
    return st.Core.Folders[OthersFolder] + kMemoryFilePrefix + std::to_string(zone + 1);
}

std::string WaveformFileExtByType(int type) {
    switch (type) {
        case wftBinary: return ".wfm";
        case wftVerbose: return ".txt";
        case wftYOnly: return ".txty";
        default: ZS_FAIL("Signal Type Index out of the bounds (0..2)");
    }
}

// ---------------------------------------------------------------------------------------------------
std::string FilterEntryExtension(const std::string& filter, int k) {
    // Each pass finds the next "|*" and steps past it. For "Setup|*.set|Text|*.txt", k = 0 gives
    // ".set", ending at the next bar, and k = 1 gives ".txt", running to the end. A k past the
    // last entry gives an empty string.
    size_t p = 0;
    for (int i = 0; i <= k; ++i) {
        p = filter.find("|*", p);
        if (p == std::string::npos) return {};
        p += 2;
    }
    const size_t e = filter.find('|', p);
    return filter.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

namespace {

bool RunFileDialog(TCoreTier& st, bool save, const std::string& title, const std::string& filter, int& filterIndex,
                   std::string& name, std::string& folder) {
    const TFileDialogFunc& run = save ? SR(st).Hooks.RunSaveDialog : SR(st).Hooks.RunOpenDialog;
    // A missing dialog hook looks to the caller like a cancelled dialog. Name, folder and filter
    // index change only once a file has been chosen.
    if (!run) return false;
    // The filter index counts from 0 in this code and from 1 in the dialog, hence the + 1 here and
    // the - 1 on the way back.
    TFileDialogSpec spec{title, filter, folder, filterIndex + 1, {}};
    spec.FileName = save ? (name.empty() ? std::string("Noname") : NamePart(name)) : name;
    std::string path;
    int chosen = spec.FilterIndex;
    const TFlagScope busy(SR(st).DialogBusy);
    if (!run(spec, path, chosen)) return false;
    name = path;
    folder = FolderOf(path);
    filterIndex = chosen - 1;
    // The callers append their own extension. Typing "x.set" thus yields "x" here and "x.set"
    // there, not "x.set.set".
    if (save) name = WithoutExt(name, FilterEntryExtension(filter, filterIndex));
    return true;
}

}  // namespace

bool ExecuteSaveFileDialog(TCoreTier& st, const std::string& title, const std::string& filter, int& filterIndex,
                           std::string& name, std::string& folder) {
    return RunFileDialog(st, true, title, filter, filterIndex, name, folder);
}

bool ExecuteOpenFileDialog(TCoreTier& st, const std::string& title, const std::string& filter, int& filterIndex,
                           std::string& name, std::string& folder) {
    return RunFileDialog(st, false, title, filter, filterIndex, name, folder);
}

namespace {

// A remote client saves or recalls the setup file it named, without messages; a failure answers with
// its reason instead of passing for success, and so does a recall that skipped lines.
void RemoteSetupFileAction(TCoreTier& st, bool save) {
    const std::string& f = SR(st).SetupFileName;
    if (f.empty()) throw std::runtime_error("no setup file named (Save:Setup:FileName)");
    std::string why;
    if (save && !SaveSetupAndTell(st, "Setup", f, false, &why)) throw std::runtime_error(why);
    if (!save && !LoadSetupFile(st, f, false, &why)) throw std::runtime_error(why);
    // LoadSetupFile counts a recall with skipped lines as done, so they need this check of their
    // own.
    if (!save) ThrowIfSetupLinesSkipped(st);
}

// The built-in recalls from a remote client answer the lines they skipped.
void RemoteRecall(TCoreTier& st, TAppleHandler* h, int mode) {
    RecallSetup(st, mode);
    if (FromRemote(h)) ThrowIfSetupLinesSkipped(st);
}

}  // namespace

// Turns a name sent by a remote client into a full path without its extension, confined to the
// slot's folders unless it repeats `current`. The checks on the raw text come before the path is
// normalized, and the folder rules after. On refusal `error` holds the reply, and `name` and
// `folder` are not to be used.
bool ResolveRemoteFileName(const TCoreTier& st, TUserDataSlot slot, const std::string& argument, const std::string& ext,
                           std::string& name, std::string& folder, std::string& error, const std::string& current) {
    std::string t = UnquotedArgument(argument);
    // Backslashes become slashes first, so that the checks below see "..\x" as a ".." component.
    for (char& c : t)
        if (c == '\\') c = '/';
    auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; };
    auto code = [](char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        return std::string(buf);
    };
    auto refuse = [&](const std::string& why) {
        // Shown escaped: a CR or LF in the reply would end it early.
        std::string shown;
        for (const char c : argument) shown += isControl(c) ? code(c) : std::string(1, c);
        error = "refused file name \"" + shown + "\": " + why;
        return false;
    };
    // A control character (NUL, TAB, CR, LF, DEL, ...) in a name makes files that no listing shows plainly.
    for (const char c : argument)
        if (isControl(c)) return refuse("it holds the control character " + code(c));
    if (t.size() >= 2 && t[1] == ':')
        return refuse("drive paths are not accepted; give a name inside the program's folders");
    // Compares whole components, so "a..b" is accepted while "a/../b" is refused at its second
    // one. This must precede lexically_normal, which would fold "a/../b" into "b" and hide the
    // step upwards.
    for (size_t b = 0; b <= t.size();) {
        const size_t e = std::min(t.find('/', b), t.size());
        if (t.compare(b, e - b, "..") == 0) return refuse("\"..\" is not accepted");
        if (t.compare(b, e - b, ".") == 0) return refuse("\".\" is not accepted");
        b = e + 1;
    }
    // One spelling per file ("a//b" is "a/b"), so that the query's reply reads as the name was set.
    t = WithoutExt(fs::path(t).lexically_normal().string(), ext);
    const std::string& root = st.Core.Folders.Root;
    const TUserDataFolders defaults = MakeUserDataFolders(root, "/");
    const std::string& own = defaults[slot];
    const std::string& last = st.Core.Folders[slot];
    // The folder last chosen, while it lies among the program's folders.
    const bool lastInside = last.rfind(root, 0) == 0;
    if (!t.empty() && t[0] == '/') {
        // Both sides must lack the extension to match, which is why the caller strips it from the
        // name it passes as `current`.
        if (!current.empty() && t == current) {
            // The reply of the name's query, sent back: the same file, wherever a dialog chose it.
            folder = last;
            name = t;
            return true;
        }
        // What a relative name reaches: the slot's own folders, and the folder last chosen.
        if (t.rfind(own, 0) != 0 && !(lastInside && t.rfind(last, 0) == 0))
            return refuse("an absolute path is accepted only inside " + own +
                          (lastInside && last != own ? " or " + last : std::string()));
        folder = FolderOf(t);
        name = t;
    } else if (const size_t slash = t.rfind('/'); slash != std::string::npos) {
        // A name with a subfolder starts from the slot's own folder, whatever was chosen last:
        // "lab/run1" becomes own + "lab/run1".
        folder = own + t.substr(0, slash + 1);
        name = folder + t.substr(slash + 1);
    } else {
        // A bare name follows the last folder. After "lab/run1" has been set, "run2" becomes own +
        // "lab/run2", because the command handler stores the resolved folder.
        folder = lastInside ? last : own;
        name = folder + t;
    }
    // Catches what has shrunk to nothing: an empty argument, "lab/" with no name after the slash,
    // or ".set", of which the extension was all there was.
    if (NamePart(name).empty()) return refuse("no file name");
    return true;
}

// ---------------------------------------------------------------------------------------------------
void RegisterSetupFileCommands(TCoreTier& st) {
    TRootTreeSpider& root = st.Root();
    // The handlers and hooks below keep this pointer, so `st` must outlive them.
    TCoreTier* p = &st;

    root.AddSideMenuCommand("Save:Setup:Recall", [p](TAppleHandler* h) {
        TSaveRecallState& r = SR(*p);
        if (FromRemote(h)) return RemoteSetupFileAction(*p, false);
        int index = 0;
        std::string name = r.SetupFileName;
        // The folder is passed by reference, so accepting the dialog also changes the folder in
        // which later bare remote names land.
        if (!ExecuteOpenFileDialog(*p, T(*p, "RecallSetup"), kSetupFilter, index, name,
                                   p->Core.Folders[SetupFilesFolder]))
            return;
        if (!EndsWithNoCase(name, ".set")) return;
        r.SetupFileName = name;
        LoadSetupFile(*p, name, true);
    });
    root.AddSideMenuCommand("Save:Setup:RecFact", [p](TAppleHandler* h) { RemoteRecall(*p, h, rmFactory); });
    root.AddSideMenuCommand("Save:Setup:RecDefault", [p](TAppleHandler* h) { RemoteRecall(*p, h, rmUserDefault); });
    // Replays the file that SavePowerOffSetup writes when the program closes.
    root.AddSideMenuCommand("Save:Setup:RecLast", [p](TAppleHandler* h) { RemoteRecall(*p, h, rmPowerOff); });
    root.AddSideMenuCommand("Save:Setup:SvAsDefault", [p](TAppleHandler* h) {
        // A remote client's save that failed answers its reason; the user's shows it.
        std::string why;
        if (!SaveSetupOfKind(*p, 0, !FromRemote(h), &why) && FromRemote(h)) throw std::runtime_error(why);
    });
    root.AddGpibStringHandler(
        "Save:Setup:FileName",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
            TSaveRecallState& r = SR(*p);
            const std::string noname = p->Core.Folders[SetupFilesFolder] + "Noname.set";
            // The query names the default file without storing it, so a remote save or recall
            // still fails until a name has been set.
            if (q) return " " + (r.SetupFileName.empty() ? noname : r.SetupFileName);
            // A blank argument keeps a name already set and otherwise adopts the default one.
            if (UnquotedArgument(arg).empty()) {
                if (r.SetupFileName.empty()) r.SetupFileName = noname;
                return std::string();
            }
            std::string name, folder, error;
            if (!ResolveRemoteFileName(*p, SetupFilesFolder, arg, ".set", name, folder, error,
                                       WithoutExt(r.SetupFileName, ".set")))
                throw std::runtime_error(error);
            // Folder and name change together, after the argument has been accepted; a refused one
            // throws above and leaves both as they were. Adding the extension here turns "x",
            // "x.set" and "x.SET" alike into "x.set".
            p->Core.Folders[SetupFilesFolder] = folder;
            r.SetupFileName = name + ".set";
            return std::string();
        },
        0);
    root.AddSideMenuCommand("Save:Setup:Save", [p](TAppleHandler* h) {
        TSaveRecallState& r = SR(*p);
        if (FromRemote(h)) return RemoteSetupFileAction(*p, true);
        int index = 0;
        std::string name = r.SetupFileName;
        if (!ExecuteSaveFileDialog(*p, T(*p, "SaveSetupAs"), kSetupFilter, index, name,
                                   p->Core.Folders[SetupFilesFolder]))
            return;
        r.SetupFileName = name + ".set";
        SaveSetupAndTell(*p, "Setup", r.SetupFileName, true);
    });

    // The main commands reach save and recall through their hooks.
    st.Core.Hooks.RecallSetup = [p](int kind) { RecallSetup(*p, kind); };
    // A caller that passes a place for the reason gets no message box and reports the failure
    // itself; with a null pointer the user sees the message.
    st.Core.Hooks.SaveSetupOfKind = [p](int kind, std::string* why) { return SaveSetupOfKind(*p, kind, !why, why); };
}

// ---------------------------------------------------------------------------------------------------
std::string WindowPlacementFileName(const TCoreTier& st) { return st.Core.Folders[OthersFolder] + "TS_1k-2k_SW.ini"; }

void WriteWindowPlacement(const TCoreTier& st, const TWindowPlacement& pl) {
    TMemIniFile_Dot ini(WindowPlacementFileName(st));
    ini.WriteInteger("Window", "Top", pl.Top);
    ini.WriteInteger("Window", "Left", pl.Left);
    ini.WriteInteger("Window", "Width", pl.Width);
    ini.WriteInteger("Window", "Height", pl.Height);
    ini.WriteInteger("Window", "State", pl.State);
    std::error_code ec;
    // The values above are held in memory until UpdateFile writes them, so the folder has to exist
    // by then. The error code keeps a failed creation from throwing here.
    fs::create_directories(st.Core.Folders[OthersFolder], ec);
    ini.UpdateFile();
}

std::optional<TWindowPlacement> ReadWindowPlacement(const TCoreTier& st, int currentState) {
    if (st.Core.Startup.ShiftHeldAtStart) return std::nullopt;
    TWindowPlacement pl;
    try {
        TMemIniFile_Dot ini(WindowPlacementFileName(st));
        // The default stands for a missing entry. Zero would not do, since 0 and negative
        // coordinates are real positions when several monitors are joined.
        pl.Top = ini.ReadInteger("Window", "Top", -5555);
        pl.Left = ini.ReadInteger("Window", "Left", -5555);
        pl.Width = ini.ReadInteger("Window", "Width", 0);
        pl.Height = ini.ReadInteger("Window", "Height", 0);
        pl.State = ini.ReadInteger("Window", "State", currentState);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // One missing position or size discards the whole placement, and so does a State of 1, whether
    // stored or taken from `currentState`.
    if (pl.Top == -5555 || pl.Left == -5555 || pl.Width == 0 || pl.Height == 0 || pl.State == 1) return std::nullopt;
    return pl;
}

// The overlap must reach both minimums on one and the same monitor; parts on two monitors are not
// added up. With no overlap the width or height comes out zero or negative and fails for positive
// minimums.
bool RectVisibleOnAnyMonitors(const TScreenRect& r, const std::vector<TScreenRect>& monitors, int minX, int minY) {
    for (const TScreenRect& m : monitors) {
        const int w = std::min(r.Right, m.Right) - std::max(r.Left, m.Left);
        const int h = std::min(r.Bottom, m.Bottom) - std::max(r.Top, m.Top);
        if (w >= minX && h >= minY) return true;
    }
    return false;
}

std::optional<TWindowPlacement> MainWindowPlacementToRestore(const TCoreTier& st, int currentState, int captionHeight,
                                                             const std::vector<TScreenRect>& monitors) {
    const std::optional<TWindowPlacement> pl = ReadWindowPlacement(st, currentState);
    if (!pl) return std::nullopt;
    // Just the caption strip is tested, since a window whose caption is off the screen cannot be
    // dragged back. With Left 1900 and a single monitor ending at 1920, 20 of the 50 columns
    // needed are visible and the placement is dropped. A captionHeight under 20 can never pass.
    const TScreenRect title{pl->Left, pl->Top, pl->Left + pl->Width, pl->Top + captionHeight};
    if (!RectVisibleOnAnyMonitors(title, monitors, 50, 20)) return std::nullopt;
    return pl;
}

}  // namespace zs
