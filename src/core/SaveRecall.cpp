#include "core/SaveRecall.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/IniFileDot.h"
#include "common/ScopedValue.h"
#include "common/TextUtil.h"
#include "common/Unicode.h"
#include "core/ProgramState.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/TextProtocol.h"
#include "signal/SignalSettingsAccess.h"
#include "signal/SignalSources.h"

namespace zs {

namespace fs = std::filesystem;

namespace {

TSaveRecallState& SR(TProgramState& st) { return st.Core.SaveRecall; }
std::string T(const TProgramState& st, const char* key) { return st.Framework.Env.Text(key); }
void Message(TProgramState& st, const std::string& text) { st.Env().DialogService().ShowMessage(text); }
bool FromControl(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert() == wcvFromSwitcherA; }
bool FromRemote(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert() == wcvFromGPIBA; }

int MemorySource(int zone) { return snM1 + zone; }

bool EndsWithNoCase(const std::string& s, const std::string& ext) {
    return !ext.empty() && s.size() >= ext.size() && SameTextAscii(s.substr(s.size() - ext.size()), ext);
}
std::string WithoutExt(const std::string& s, const std::string& ext) {
    return EndsWithNoCase(s, ext) ? s.substr(0, s.size() - ext.size()) : s;
}
std::string FolderOf(const std::string& path) {
    const size_t p = path.rfind('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}
std::string NamePart(const std::string& path) {
    const size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}
// The extension of a path (with its dot), or empty.
std::string ExtOf(const std::string& path) {
    const std::string n = NamePart(path);
    const size_t p = n.rfind('.');
    return p == std::string::npos ? std::string() : n.substr(p);
}

// Writes the bytes, replacing an old file; the folder is made when missing.
void WriteFileReplacing(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
    WriteFileAtomically(path, bytes);
}

void ShowSaveLoadHint(TProgramState& st, const std::string& text) {
    TSaveRecallState& s = SR(st);
    s.SaveLoadHintKey = st.Core.Hints.UpdateHint(s.SaveLoadHintKey, text, 3000, false, htInfo);
}

int FileFormat(TProgramState& st) { return SR(st).FileFormat ? SR(st).FileFormat->GetValueForProgram() : wftBinary; }
bool FileTypeIsDb(TProgramState& st) { return SR(st).FileType && SR(st).FileType->GetValueForProgram() == 1; }
bool NameModeAuto(TProgramState& st) { return SR(st).NameMode && SR(st).NameMode->GetValueForProgram() == 1; }

// The replay of setup lines with the bad ones reported and skipped.
void ReplaySetupLines(TProgramState& st, const std::vector<std::string>& lines, const std::string& what,
                      bool showErrors, bool firstLineIsSignature) {
    TSaveRecallState& s = SR(st);
    s.LastSetupFaults.clear();
    st.Root().ExecuteSetupsStringList(lines, [&](size_t i, const std::string& line, const std::string& why) {
        if (firstLineIsSignature && i == 0) return;  // the signature line is no setting
        s.LastSetupFaults.push_back("line " + std::to_string(i + 1) + ": " + line + " (" + why + ")");
    });
    if (s.LastSetupFaults.empty()) return;
    std::string text = what + ": " + std::to_string(s.LastSetupFaults.size()) +
                       " line(s) could not be applied and were skipped:";
    for (const std::string& f : s.LastSetupFaults) text += "\n  " + f;
    if (showErrors) {
        Message(st, text);
    } else {
        // Recalls show no dialog; the fault is still told, on the screen and on stderr.
        std::fprintf(stderr, "zarnsample: %s\n", text.c_str());
        st.Core.Hints.AddHint(what + ": " + std::to_string(s.LastSetupFaults.size()) + " bad line(s) skipped", 5000,
                              false, htError);
    }
}

void StartUndoGroupWithMask(TProgramState& st) {
    if (st.Env().StartUndoStepProc) st.Env().StartUndoStepProc();
    CallHook(SR(st).Hooks.RecordCurrentMaskUndo);
}

void AfterReplay(TProgramState& st) {
    CallHook(SR(st).Hooks.FixTimebaseParameters);
    CallHook(SR(st).Hooks.RefreshBitDelayControls);
}

void SwitchOffSimulatedGenerators(TProgramState& st) {
    CallHook(SR(st).Hooks.SwitchOffSimulatedGenerators, IsInstrumentConnected(st));
}

std::string SetupLabel(const TProgramState& st) {
    std::string label;
    for (char c : GetInstrumentLabel(st))
        if (c != ' ') label += c;
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
std::string GetSetupSignature() { return kSetupSignature; }

bool ReadSetupFileLines(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    std::string text;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        text = SanitizeUtf8(std::string_view(bytes).substr(3));
    } else if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0) {
        text = Utf16ToUtf8(std::string_view(bytes).substr(2), bytes[0] == '\xFE');
    } else if (IsValidUtf8(bytes)) {
        text = std::move(bytes);
    } else {
        for (unsigned char c : bytes) AppendUtf8(text, c);
    }
    lines.clear();
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return true;
}

std::vector<std::string> CurrentSetupLines(TProgramState& st) {
    std::vector<std::string> sl;
    st.Root().FillSetupStringList(sl);
    return sl;
}

bool SaveSetupFile(TProgramState& st, const std::string& fileName, bool showErrors) {
    std::string text = std::string(kSetupSignature) + "\r\n";
    for (const std::string& l : CurrentSetupLines(st)) text += l + "\r\n";
    try {
        WriteFileReplacing(fileName, text);
        return true;
    } catch (const std::exception&) {
        if (showErrors) Message(st, FormatTextWithString(T(st, "File___NotSaved"), fileName));
        return false;
    }
}

bool LoadSetupFile(TProgramState& st, const std::string& fileName, bool showErrors) {
    TSaveRecallState& s = SR(st);
    StartUndoGroupWithMask(st);
    std::vector<std::string> lines;
    if (!ReadSetupFileLines(fileName, lines)) {
        if (showErrors) Message(st, FormatTextWithString(T(st, "File___NotFound"), fileName));
        return false;
    }
    if (lines.empty() || lines[0] != kSetupSignature) return false;
    const TFlagScope loading(s.SetupLoading);
    ReplaySetupLines(st, lines, fileName, showErrors, true);
    AfterReplay(st);
    return true;
}

void RecallFactorySetup(TProgramState& st) {
    StartUndoGroupWithMask(st);
    ReplaySetupLines(st, SR(st).FactorySetup, "factory setup", false, false);
    CallHook(SR(st).Hooks.FixTimebaseParameters);
    SwitchOffSimulatedGenerators(st);
    CallHook(SR(st).Hooks.RefreshBitDelayControls);
}

void RecallSetup(TProgramState& st, int mode) {
    TSaveRecallState& s = SR(st);
    const TFlagScope recalling(s.Recalling);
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
    st.Signal.SignalSources.UpdateEnablitiOfSourcesHandlers_Set_TB_Smart();
}

bool SaveSetupOfKind(TProgramState& st, int kind, bool showErrors) {
    switch (kind) {
        case 0: return SaveSetupFile(st, GetDefaultSetupFileName(st), showErrors);
        case 1: SR(st).FactorySetup = CurrentSetupLines(st); return true;
        default: return SaveSetupFile(st, GetPowerOffSetupFileName(st), showErrors);
    }
}

std::string GetDefaultSetupFileName(const TProgramState& st) {
    return st.Core.Folders[SetupFilesFolder] + "~SetpDefaultFor" + SetupLabel(st) + ".set";
}

std::string GetPowerOffSetupFileName(const TProgramState& st) {
    return st.Core.Folders[SetupFilesFolder] + "~SetpPwrOffFor" + SetupLabel(st) + ".set";
}

// ---------------------------------------------------------------------------------------------------
std::string MemoryZoneFileName(const TProgramState& st, int zone) {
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

namespace {

// Writes a source's file through `store` (which fills the stream), replacing the file only when all is
// written; the user hears about an absent source and a failed write, and the hint names the file.
bool SaveSignalFile(TProgramState& st, int source, const std::string& path, bool hint,
                    const std::function<bool(std::ostream&, std::string*)>& store) {
    if (!st.Signal.SignalSources.GetEnablity(source)) {
        Message(st, T(st, "SignalIsAbsent"));
        return false;
    }
    std::ostringstream out;
    std::string error;
    bool ok = store(out, &error);
    if (ok) {
        try {
            WriteFileReplacing(path, out.str());
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok) {
        Message(st, T(st, "WriteFileError") + path + "\"");
        return false;
    }
    if (hint) ShowSaveLoadHint(st, st.Signal.YT(source).SignalFullName() + T(st, "SavedInFile") + path);
    return true;
}

}  // namespace

bool SaveSignalToBinaryFile(TProgramState& st, int source, const std::string& path) {
    // Memory slots are files too; storing into one is not news to the user.
    return SaveSignalFile(st, source, path, path.find(kMemoryFilePrefix) == std::string::npos,
                          [&](std::ostream& out, std::string* e) { return st.Signal.YT(source).StoreSignalIntoBinFile(out, e); });
}

bool SaveSignalToTextFile(TProgramState& st, int source, const std::string& path, bool valuesOnly) {
    return SaveSignalFile(st, source, path, true, [&](std::ostream& out, std::string* e) {
        return st.Signal.YT(source).StoreSignalIntoTextFile(out, valuesOnly, e);
    });
}

bool SaveWaveformToFile(TProgramState& st, int source, const std::string& name, int type) {
    const std::string path = name + WaveformFileExtByType(type);
    if (type == wftBinary) return SaveSignalToBinaryFile(st, source, path);
    return SaveSignalToTextFile(st, source, path, type == wftYOnly);
}

void UpdateMemoryHandlersEnabling(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    bool any = false;
    for (int z = 0; z < 4; ++z) {
        const bool on = st.Signal.SignalSources.GetEnablity(MemorySource(z));
        any = any || on;
        if (s.MemoVisible[static_cast<size_t>(z)]) s.MemoVisible[static_cast<size_t>(z)]->SetDisabled(!on);
    }
    if (s.VisibleAll) s.VisibleAll->SetDisabled(!any);
}

void StoreSignalInMemory(TProgramState& st, int source, int zone) {
    TSaveRecallState& s = SR(st);
    const int m = MemorySource(zone);
    CopySignalBetween(st.Signal, m, source);
    if (!st.Signal.SignalSources.GetEnablity(m)) {
        st.Signal.SignalSources.SetEnablity(m, true);
        UpdateMemoryHandlersEnabling(st);
    }
    if (TOnOffAppleHandler* v = s.MemoVisible[static_cast<size_t>(zone)]) v->ChangeValueFromProgram(true);
    SaveSignalToBinaryFile(st, m, MemoryZoneFileName(st, zone));
    if (st.Signal.SignalSources.SignalVisible(m)) CallHook(st.Signal.Hooks.DestroySignalLayer, m);
}

namespace {

// What both memory loaders do after a load.
void AfterMemoryLoad(TProgramState& st, int zone, const std::string& path, bool ok, bool quiet, bool setStatus) {
    TSaveRecallState& s = SR(st);
    TSignalSources& src = st.Signal.SignalSources;
    const int m = MemorySource(zone);
    if (ok) {
        if (path.find(kMemoryFilePrefix) == std::string::npos)
            ShowSaveLoadHint(st, FormatTextWithInt(T(st, "Mn"), zone + 1) + T(st, "LoadFromFile") + path);
        if (!src.GetEnablity(m)) {
            src.SetEnablity(m, true);
            if (setStatus) st.Signal.SignalStatus.SetSigStatus(m, ssCalculated);
        }
        if (!quiet)
            if (TOnOffAppleHandler* v = s.MemoVisible[static_cast<size_t>(zone)]) v->ChangeValueFromProgram(true);
        CallHook(st.Signal.Hooks.DestroySignalLayer, m);
        return;
    }
    if (src.GetEnablity(m)) {
        src.SetEnablity(m, false);
        st.Signal.SignalStatus.SetSigStatus(m, ssIsAbsent);
    }
    st.Signal.YT(m).ClearAllPoints();
    if (!quiet) Message(st, FormatTextWithString(T(st, "FileSDamaged"), path));
}

}  // namespace

bool LoadMemoryZoneFromFile(TProgramState& st, int zone, const std::string& path, bool quiet) {
    std::string bytes;
    bool ok = ReadWholeFile(path, bytes);
    if (ok) {
        std::istringstream in(bytes);
        std::string error;
        ok = st.Signal.YT(MemorySource(zone)).LoadSignalFromBinFile(in, &error);
    }
    AfterMemoryLoad(st, zone, path, ok, quiet, true);
    UpdateMemoryHandlersEnabling(st);
    return ok;
}

bool LoadTextFileIntoMemory(TProgramState& st, int zone, const std::string& path) {
    std::string bytes;
    bool ok = ReadWholeFile(path, bytes);
    if (ok) {
        std::istringstream in(bytes);
        std::string error;
        ok = st.Signal.YT(MemorySource(zone)).LoadSignalFromTextFile(in, &error);
    }
    AfterMemoryLoad(st, zone, path, ok, false, false);
    if (ok) CallHook(SR(st).Hooks.RefreshFunctionScalesOfSource, MemorySource(zone));
    UpdateMemoryHandlersEnabling(st);
    return ok;
}

void RestoreMemoryZones(TProgramState& st) {
    for (int z = 0; z < 4; ++z) {
        const std::string f = MemoryZoneFileName(st, z);
        std::error_code ec;
        if (fs::exists(f, ec)) LoadMemoryZoneFromFile(st, z, f, true);
    }
    UpdateMemoryHandlersEnabling(st);
}

void ClearMemoryZone(TProgramState& st, int zone) {
    const int m = MemorySource(zone);
    if (!st.Signal.SignalSources.GetEnablity(m)) return;
    std::error_code ec;
    fs::remove(MemoryZoneFileName(st, zone), ec);
    st.Signal.SignalSources.SetEnablity(m, false);
    UpdateMemoryHandlersEnabling(st);
}

void ClearAllMemoryZones(TProgramState& st) {
    for (int z = 0; z < 4; ++z) ClearMemoryZone(st, z);
}

void SetAllMemoriesVisible(TProgramState& st, bool on) {
    for (TOnOffAppleHandler* v : SR(st).MemoVisible)
        if (v) v->ChangeValueFromProgram(on);
}

void StoreSelectedSourceInMemory(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    const int source = ValueOr(s.MemoSource, 0);
    StoreSignalInMemory(st, source, s.SelectedMemory);
}

// ---------------------------------------------------------------------------------------------------
std::string FilterEntryExtension(const std::string& filter, int k) {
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

bool RunFileDialog(TProgramState& st, bool save, const std::string& title, const std::string& filter,
                   int& filterIndex, std::string& name, std::string& folder) {
    const TFileDialogFunc& run = save ? SR(st).Hooks.RunSaveDialog : SR(st).Hooks.RunOpenDialog;
    if (!run) return false;
    TFileDialogSpec spec{title, filter, folder, filterIndex + 1, {}};
    spec.FileName = save ? (name.empty() ? std::string("Noname") : NamePart(name)) : name;
    std::string path;
    int chosen = spec.FilterIndex;
    const TFlagScope busy(SR(st).DialogBusy);
    if (!run(spec, path, chosen)) return false;
    name = path;
    folder = FolderOf(path);
    filterIndex = chosen - 1;
    if (save) name = WithoutExt(name, FilterEntryExtension(filter, filterIndex));
    return true;
}

}  // namespace

bool ExecuteSaveFileDialog(TProgramState& st, const std::string& title, const std::string& filter,
                           int& filterIndex, std::string& name, std::string& folder) {
    return RunFileDialog(st, true, title, filter, filterIndex, name, folder);
}

bool ExecuteOpenFileDialog(TProgramState& st, const std::string& title, const std::string& filter,
                           int& filterIndex, std::string& name, std::string& folder) {
    return RunFileDialog(st, false, title, filter, filterIndex, name, folder);
}

void SaveWaveformAsWithDialog(TProgramState& st, int explicitSource) {
    TSaveRecallState& s = SR(st);
    if (s.DialogBusy) return;
    const bool skip = s.SkipSaveDialog && explicitSource < 0;
    s.SkipSaveDialog = false;
    if (!skip && (explicitSource >= 0 || !NameModeAuto(st) || s.WaveformFileName.empty())) {
        int index = FileFormat(st);
        if (!ExecuteSaveFileDialog(st, T(st, "SaveWaveformAs"), kWaveformSaveFilter, index, s.WaveformFileName,
                                   st.Core.Folders[WaveformFilesFolder]))
            return;
        s.AutoNameCounter = 0;
        if (s.FileFormat) s.FileFormat->ChangeValueFromProgram(index);
    }
    std::string name = s.WaveformFileName;
    if (NameModeAuto(st)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "_%.5d", ++s.AutoNameCounter);
        name += buf;
    }
    const int source = explicitSource >= 0 ? explicitSource : ValueOr(s.DiskSource, 0);
    SaveWaveformToFile(st, source, name, FileFormat(st));
}

void LoadWaveformWithDialog(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    if (s.DialogBusy) return;
    if (FileFormat(st) == wftYOnly && s.FileFormat) s.FileFormat->ChangeValueFromProgram(wftVerbose);
    std::string path = s.WaveformFileName + WaveformFileExtByType(FileFormat(st));
    if (s.SkipLoadDialog) {
        s.SkipLoadDialog = false;
    } else {
        int index = FileFormat(st);
        std::string name = path;
        if (!ExecuteOpenFileDialog(st, T(st, "LoadWaveform"), kWaveformLoadFilter, index, name,
                                   st.Core.Folders[WaveformFilesFolder]))
            return;
        path = name;
        s.WaveformFileName = WithoutExt(name, ExtOf(name));
        if (s.FileFormat) s.FileFormat->ChangeValueFromProgram(index);
    }
    if (FileFormat(st) == wftVerbose)
        LoadTextFileIntoMemory(st, s.SelectedMemory, path);
    else
        LoadMemoryZoneFromFile(st, s.SelectedMemory, path, false);
}

void SaveDatabaseAsWithDialog(TProgramState& st, int explicitSource) {
    TSaveRecallState& s = SR(st);
    if (s.DialogBusy) return;
    const bool skip = s.SkipSaveDialog && explicitSource < 0;
    s.SkipSaveDialog = false;
    if (!skip) {
        int index = 0;
        if (!ExecuteSaveFileDialog(st, T(st, "SaveDatabaseAs"), kDatabaseFilter, index, s.DatabaseFileName,
                                   st.Core.Folders[DatabaseFilesFolder]))
            return;
    }
    if (s.DataBase) s.DataBase->UpdateUndo(false);
    if (s.DBVisible) s.DBVisible->ChangeValueFromProgram(false);
    CallHook(s.Hooks.CloseDatabase);
    const int source = explicitSource >= 0 ? explicitSource : ValueOr(s.DiskSource, 0);
    CallHook(s.Hooks.StartDatabase, s.DatabaseFileName + ".wdb", source);
}

void LoadDatabaseWithDialog(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    if (s.DialogBusy) return;
    if (s.SkipLoadDialog) {
        s.SkipLoadDialog = false;
    } else {
        int index = 0;
        std::string name = s.DatabaseFileName + ".wdb";
        if (!ExecuteOpenFileDialog(st, T(st, "LoadDatabase"), kDatabaseFilter, index, name,
                                   st.Core.Folders[DatabaseFilesFolder]))
            return;
        s.DatabaseFileName = WithoutExt(name, ExtOf(name));
    }
    if (s.DBClear) s.DBClear->ExecCommandFromProgram();
    CallHook(s.Hooks.LoadDatabase, s.DatabaseFileName + ".wdb");
}

void RequestStoreSourceInMemory(TProgramState& st, int source, int zone) {
    TSaveRecallState& s = SR(st);
    if (s.MemoSource) s.MemoSource->ChangeValueFromProgram(source);
    s.SelectedMemory = zone;
    s.MemoryStoreRequested = true;
}

void RequestSaveSourceToDisk(TProgramState& st, int source, bool toDatabase) {
    TSaveRecallState& s = SR(st);
    if (s.DiskSource) s.DiskSource->ChangeValueFromProgram(source);
    (toDatabase ? s.SaveDatabaseRequested : s.SaveWaveformRequested) = true;
}

void RequestLoadWaveformIntoMemory(TProgramState& st, int zone) {
    SR(st).SelectedMemory = zone;
    SR(st).LoadWaveformRequested = true;
}

void ServeSaveRecallRequests(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    auto take = [](bool& flag) {
        const bool v = flag;
        flag = false;
        return v;
    };
    if (take(s.MemoryStoreRequested)) StoreSelectedSourceInMemory(st);
    if (take(s.SaveWaveformRequested)) SaveWaveformAsWithDialog(st);
    if (take(s.SaveDatabaseRequested)) SaveDatabaseAsWithDialog(st);
    if (take(s.LoadWaveformRequested)) LoadWaveformWithDialog(st);
}

namespace {

void ApplyFileType(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    const bool db = FileTypeIsDb(st);
    if (s.RunUntil) s.RunUntil->SetInvisible(!db);
    if (s.LoadDataBase) s.LoadDataBase->SetInvisible(!db);
    if (s.NameMode) {
        s.NameMode->SetInvisible(db);
        s.NameMode->SetDisabled(db);
    }
    for (TSideCommandAppleHandler* h : s.LoadFromDsk)
        if (h) h->SetInvisible(db);
    if (s.DiskSource) {
        const int last = db ? 7 : 11;
        s.DiskSource->SetIndividualDisableBtns(~((uint64_t{1} << (last + 1)) - 1));
        if (s.DiskSource->GetValueForProgram() > last) s.DiskSource->ChangeValueFromProgram(0);
    }
}

void ApplyMemoryVisibility(TProgramState& st, int zone) {
    TSaveRecallState& s = SR(st);
    const TOnOffAppleHandler* v = s.MemoVisible[static_cast<size_t>(zone)];
    if (!v) return;
    const bool on = v->GetValueForProgram();
    const int m = MemorySource(zone);
    st.Signal.SignalSources.SetHidden(m, !on);
    CallHook(s.Hooks.ApplyAutoScreenFormat, m);
    CallHook(s.Hooks.SetVisibleOfMemoZoneInMenu, zone, on);
    CallHook(s.Hooks.RequestLabelRefresh);
}

void ApplyDatabaseVisibility(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    const bool on = s.DBVisible && s.DBVisible->GetValueForProgram();
    st.Signal.SignalSources.SetHidden(snDB, !on);
    CallHook(s.Hooks.DatabaseVisibilityChanged, on);
    CallHook(s.Hooks.SetVisibleOfDatabaseActions);
}

void ClearDatabase(TProgramState& st) {
    TSaveRecallState& s = SR(st);
    if (s.DBVisible) s.DBVisible->ChangeValueFromProgram(false);
    if (s.DataBase) s.DataBase->UpdateUndo(false);
    CallHook(s.Hooks.CloseDatabase);
}

std::string DiskFileExt(TProgramState& st) {
    return FileTypeIsDb(st) ? std::string(".wdb") : WaveformFileExtByType(FileFormat(st));
}

// A remote client saves or recalls the setup file it named, without messages; a failure answers with
// its reason instead of passing for success.
void RemoteSetupFileAction(TProgramState& st, bool save) {
    const std::string& f = SR(st).SetupFileName;
    if (f.empty()) throw std::runtime_error("no setup file named (Save:Setup:FileName)");
    if (!(save ? SaveSetupFile(st, f, false) : LoadSetupFile(st, f, false)))
        throw std::runtime_error((save ? "cannot write the setup file " : "cannot recall the setup file ") + f);
}

std::string UnquotedArgument(const std::string& arg) { return TrimBlanks(UnquoteArgument(TrimBlanks(arg))); }

}  // namespace

void RefreshSaveSettings(TProgramState& st) {
    ApplyFileType(st);
    for (int z = 0; z < 4; ++z) ApplyMemoryVisibility(st, z);
    ApplyDatabaseVisibility(st);
}

bool ResolveRemoteFileName(const TProgramState& st, TUserDataSlot slot, const std::string& argument,
                           const std::string& ext, std::string& name, std::string& folder, std::string& error) {
    std::string t = UnquotedArgument(argument);
    for (char& c : t)
        if (c == '\\') c = '/';
    auto refuse = [&](const std::string& why) {
        error = "refused file name \"" + argument + "\": " + why;
        return false;
    };
    if (t.find('\0') != std::string::npos) return refuse("it holds a NUL character");
    if (!t.empty() && t[0] == '/') return refuse("absolute paths are not accepted; give a name inside the program's folders");
    if (t.size() >= 2 && t[1] == ':') return refuse("drive paths are not accepted; give a name inside the program's folders");
    for (size_t b = 0; b <= t.size();) {
        const size_t e = std::min(t.find('/', b), t.size());
        if (t.compare(b, e - b, "..") == 0) return refuse("\"..\" is not accepted");
        b = e + 1;
    }
    t = WithoutExt(t, ext);
    const TUserDataFolders defaults = MakeUserDataFolders(st.Core.Folders.Root, "/");
    const std::string& own = defaults[slot];
    const std::string& current = st.Core.Folders[slot];
    const size_t slash = t.rfind('/');
    if (slash != std::string::npos) {
        folder = own + t.substr(0, slash + 1);
        name = folder + t.substr(slash + 1);
    } else {
        // The folder last chosen, while it lies among the program's folders.
        folder = current.rfind(st.Core.Folders.Root, 0) == 0 ? current : own;
        name = folder + t;
    }
    if (NamePart(name).empty()) return refuse("no file name");
    return true;
}

// ---------------------------------------------------------------------------------------------------
void RegisterSaveCommands(TProgramState& st) {
    TRootTreeSpider& root = st.Root();
    TSaveRecallState& s = SR(st);
    TProgramState* p = &st;

    for (int n = 1; n <= 4; ++n) {
        const size_t z = static_cast<size_t>(n - 1);
        const std::string g = "Save:M" + std::to_string(n) + ":";
        s.SelectMemo[z] = root.AddSourceButtonCommand("SHADOW:Select:Memo" + std::to_string(n), n == 2, nullptr,
                                                      nullptr, uint64_t{1} << MemorySource(n - 1));
        s.MemoVisible[z] = root.AddOnOffCommand(g + "Visible", false, nullptr,
                                                [p, n](TAppleHandler*) { ApplyMemoryVisibility(*p, n - 1); });
        root.AddSideMenuCommand(g + "Save", [p, n](TAppleHandler*) {
            SR(*p).SelectedMemory = n - 1;
            SR(*p).MemoryStoreRequested = true;
        });
        s.LoadFromDsk[z] = root.AddSideMenuCommand(g + "LoadFromDsk", [p, n](TAppleHandler* h) {
            TSaveRecallState& r = SR(*p);
            r.SelectedMemory = n - 1;
            if (FileTypeIsDb(*p)) {
                LoadDatabaseWithDialog(*p);
            } else {
                r.LoadWaveformRequested = true;
                r.SkipLoadDialog = !FromControl(h);
            }
        });
    }
    s.VisibleAll = root.AddSideMenuCommand("SHADOW:VisibleAll", [p](TAppleHandler*) { SetAllMemoriesVisible(*p, true); });

    const std::string sourceItems = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Const,None";
    const uint64_t above11 = ~((uint64_t{1} << 12) - 1);
    const uint64_t above7 = ~((uint64_t{1} << 8) - 1);
    s.MemoSource = root.AddSourceListBoxHandler("Save:Memo:Source", 0, nullptr, above11, nullptr,
                                                GetTextAndBgColorOfSignals, GetSourceItemsDelimitedStrings, sourceItems);

    root.AddGpibStringHandler("Save:Disk:FileName", [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
        TSaveRecallState& r = SR(*p);
        const bool db = FileTypeIsDb(*p);
        const std::string ext = DiskFileExt(*p);
        if (!q) {
            r.AutoNameCounter = 0;
            std::string name, folder, error;
            if (!ResolveRemoteFileName(*p, db ? DatabaseFolder : WaveformFilesFolder, arg, ext, name, folder, error))
                throw std::runtime_error(error);
            p->Core.Folders[db ? DatabaseFolder : WaveformFilesFolder] = folder;
            (db ? r.DiskDatabaseName : r.WaveformFileName) = name;
            return std::string();
        }
        if (db) return r.DiskDatabaseName + ".wdb";
        std::string name = r.WaveformFileName;
        if (r.AutoNameCounter > 0) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "_%.5d", r.AutoNameCounter);
            name += buf;
        }
        return name + ext;
    }, 0);
    s.DiskSource = root.AddSourceListBoxHandler("Save:Disk:Source", 0, nullptr, above7, nullptr,
                                                GetTextAndBgColorOfSignals, GetSourceItemsDelimitedStrings, sourceItems);
    s.FileType = root.AddRadioSwCommand("Save:Disk:FileType", 0, 0, false, nullptr,
                                        [p](TAppleHandler*) { ApplyFileType(*p); }, "Wfm,Db");
    s.NameMode = root.AddRadioSwCommand("Save:Disk:NameMode", 0, 0, false, nullptr, nullptr, "Manual,Auto");
    s.FileFormat = root.AddRadioSwCommand("Save:Disk:FileFormat", 0, 0, false, nullptr, nullptr, "Binary,Verbose,YOnly");
    root.AddSideMenuCommand("Save:Disk:ExecSave", [p](TAppleHandler* h) {
        TSaveRecallState& r = SR(*p);
        const bool control = FromControl(h);
        r.SkipSaveDialog = !control;
        if (control || !r.WaveformFileName.empty()) (FileTypeIsDb(*p) ? r.SaveDatabaseRequested : r.SaveWaveformRequested) = true;
    });
    s.RunUntil = root.AddIntNewEditSwCommand(
        "Save:Disk:RunUntil", 0, nullptr, nullptr,
        [](TAppleHandler*, double v) { return v >= 0.5 ? std::to_string(static_cast<long long>(v + 0.5)) + " Wfm" : std::string("Stop Button"); },
        nullptr, 0, 1, tasmValueAbs, 1, tasmValueAbs, 10000000, 0, 0, 12, ammNone, "", 0);
    s.LoadDataBase = root.AddSideMenuCommand("Save:Disk:LoadDataBase", [p](TAppleHandler*) { LoadDatabaseWithDialog(*p); });
    s.DBVisible = root.AddOnOffCommand("Save:Disk:DBVisible", false, nullptr,
                                       [p](TAppleHandler*) { ApplyDatabaseVisibility(*p); });
    s.DBVisible->SetDisabled(true);
    s.DBClear = root.AddSideMenuCommand("Save:Disk:DBClear", [p](TAppleHandler*) { ClearDatabase(*p); });
    s.DBClear->SetDisabled(true);

    root.AddSideMenuCommand("Save:Setup:Recall", [p](TAppleHandler* h) {
        TSaveRecallState& r = SR(*p);
        if (FromRemote(h)) return RemoteSetupFileAction(*p, false);
        int index = 0;
        std::string name = r.SetupFileName;
        if (!ExecuteOpenFileDialog(*p, T(*p, "RecallSetup"), kSetupFilter, index, name, p->Core.Folders[SetupFilesFolder]))
            return;
        if (!EndsWithNoCase(name, ".set")) return;
        r.SetupFileName = name;
        LoadSetupFile(*p, name, true);
    });
    root.AddSideMenuCommand("Save:Setup:RecFact", [p](TAppleHandler*) { RecallSetup(*p, rmFactory); });
    root.AddSideMenuCommand("Save:Setup:RecDefault", [p](TAppleHandler*) { RecallSetup(*p, rmUserDefault); });
    root.AddSideMenuCommand("Save:Setup:RecLast", [p](TAppleHandler*) { RecallSetup(*p, rmPowerOff); });
    root.AddSideMenuCommand("Save:Setup:SvAsDefault", [p](TAppleHandler*) { SaveSetupOfKind(*p, 0, true); });
    root.AddGpibStringHandler("Save:Setup:FileName", [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
        TSaveRecallState& r = SR(*p);
        if (q) return " " + r.SetupFileName;
        std::string name, folder, error;
        if (!ResolveRemoteFileName(*p, SetupFilesFolder, arg, ".set", name, folder, error))
            throw std::runtime_error(error);
        p->Core.Folders[SetupFilesFolder] = folder;
        r.SetupFileName = name + ".set";
        return std::string();
    }, 0);
    root.AddSideMenuCommand("Save:Setup:Save", [p](TAppleHandler* h) {
        TSaveRecallState& r = SR(*p);
        if (FromRemote(h)) return RemoteSetupFileAction(*p, true);
        int index = 0;
        std::string name = r.SetupFileName;
        if (!ExecuteSaveFileDialog(*p, T(*p, "SaveSetupAs"), kSetupFilter, index, name, p->Core.Folders[SetupFilesFolder]))
            return;
        r.SetupFileName = name + ".set";
        SaveSetupFile(*p, r.SetupFileName, true);
    });

    s.DataBase = root.AddComplexObjectHandler("NOGPIB:DataBase", [p](std::string& text, bool UndoSetup, bool write) {
        TSaveRecallState& r = SR(*p);
        if (!write) {
            const bool open = r.Hooks.DatabaseOpen && r.Hooks.DatabaseOpen();
            text = open && r.Hooks.OpenDatabaseFileName ? r.Hooks.OpenDatabaseFileName() : std::string(kNoDatabaseText);
            return;
        }
        const std::string value = UnquotedArgument(text);
        r.DataBase->UpdateUndo(UndoSetup);
        if (value == kNoDatabaseText) {
            ClearDatabase(*p);
        } else if (!value.empty()) {
            r.DatabaseFileName = WithoutExt(value, ExtOf(value));
            r.SkipLoadDialog = true;
            LoadDatabaseWithDialog(*p);
        }
    });

    // The main commands reach save and recall through their hooks.
    st.Core.Hooks.RecallSetup = [p](int kind) { RecallSetup(*p, kind); };
    st.Core.Hooks.SaveSetupOfKind = [p](int kind, bool showErrors) { SaveSetupOfKind(*p, kind, showErrors); };
}

// ---------------------------------------------------------------------------------------------------
std::string WindowPlacementFileName(const TProgramState& st) {
    return st.Core.Folders[OthersFolder] + "TS_1k-2k_SW.ini";
}

void WriteWindowPlacement(const TProgramState& st, const TWindowPlacement& pl) {
    TMemIniFile_Dot ini(WindowPlacementFileName(st));
    ini.WriteInteger("Window", "Top", pl.Top);
    ini.WriteInteger("Window", "Left", pl.Left);
    ini.WriteInteger("Window", "Width", pl.Width);
    ini.WriteInteger("Window", "Height", pl.Height);
    ini.WriteInteger("Window", "State", pl.State);
    std::error_code ec;
    fs::create_directories(st.Core.Folders[OthersFolder], ec);
    ini.UpdateFile();
}

std::optional<TWindowPlacement> ReadWindowPlacement(const TProgramState& st, int currentState) {
    if (st.Core.Startup.ShiftHeldAtStart) return std::nullopt;
    TWindowPlacement pl;
    try {
        TMemIniFile_Dot ini(WindowPlacementFileName(st));
        pl.Top = ini.ReadInteger("Window", "Top", -5555);
        pl.Left = ini.ReadInteger("Window", "Left", -5555);
        pl.Width = ini.ReadInteger("Window", "Width", 0);
        pl.Height = ini.ReadInteger("Window", "Height", 0);
        pl.State = ini.ReadInteger("Window", "State", currentState);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (pl.Top == -5555 || pl.Left == -5555 || pl.Width == 0 || pl.Height == 0 || pl.State == 1) return std::nullopt;
    return pl;
}

bool RectVisibleOnAnyMonitors(const TScreenRect& r, const std::vector<TScreenRect>& monitors, int minX, int minY) {
    for (const TScreenRect& m : monitors) {
        const int w = std::min(r.Right, m.Right) - std::max(r.Left, m.Left);
        const int h = std::min(r.Bottom, m.Bottom) - std::max(r.Top, m.Top);
        if (w >= minX && h >= minY) return true;
    }
    return false;
}

std::optional<TWindowPlacement> MainWindowPlacementToRestore(const TProgramState& st, int currentState,
                                                             int captionHeight,
                                                             const std::vector<TScreenRect>& monitors) {
    const std::optional<TWindowPlacement> pl = ReadWindowPlacement(st, currentState);
    if (!pl) return std::nullopt;
    const TScreenRect title{pl->Left, pl->Top, pl->Left + pl->Width, pl->Top + captionHeight};
    if (!RectVisibleOnAnyMonitors(title, monitors, 50, 20)) return std::nullopt;
    return pl;
}

}  // namespace zs
