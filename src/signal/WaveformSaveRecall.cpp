/*
 * Saves signals to waveform files, loads such files into the memories M1 to M4, starts, loads and
 * closes databases through hooks, and registers the "Save" commands that drive all this. A save
 * builds the whole file in a string stream before it replaces the one on disk; a load reads the
 * whole file before the memory's signal parses it. A user's store, save or waveform load sets a
 * request flag in the shared save/recall state, and ServeSaveRecallRequests does the work in a
 * later pass. A remote client's command runs at once and throws the reason of a failure. The `why`
 * pointer handed down the calls decides between the two ways of telling: null means a dialog,
 * otherwise the reason is written into it.
 */
#include "signal/WaveformSaveRecall.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/IniFileDot.h"
#include "common/TextUtil.h"
#include "core/SaveRecall.h"
#include "framework/SettingsAccess.h"
#include "signal/SignalSources.h"
#include "signal/SignalTier.h"

namespace zs {

namespace fs = std::filesystem;

namespace {

TSaveRecallState& SR(TSignalTier& st) { return st.Core.SaveRecall; }
std::string T(const TSignalTier& st, const char* key) { return st.Framework.Env.Text(key); }
void Message(TSignalTier& st, const std::string& text) { st.Env().DialogService().ShowMessage(text); }
bool FromControl(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert() == wcvFromSwitcherA; }
bool WfmFromRemote(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert() == wcvFromGPIBA; }

// A failure goes to the user as a dialog, or, for a remote client, into the reason of its error reply.
void Fail(TSignalTier& st, std::string* why, const std::string& dialogText, const std::string& reason) {
    if (why)
        *why = reason;
    else
        Message(st, dialogText);
}

// Zones count from 0 while the names count from 1, so zone 2 is M3 and gives snM1 + 2. This needs
// the four memory sources to be numbered in a row.
int MemorySource(int zone) { return snM1 + zone; }

// The three getters below also work before RegisterSaveCommands has created the handlers: the
// format is then binary, the file type a waveform and the name mode manual. The 1 they compare
// with is the second item of "Wfm,Db" and of "Manual,Auto".
int FileFormat(TSignalTier& st) { return SR(st).FileFormat ? SR(st).FileFormat->GetValueForProgram() : wftBinary; }
bool FileTypeIsDb(TSignalTier& st) { return SR(st).FileType && SR(st).FileType->GetValueForProgram() == 1; }
bool NameModeAuto(TSignalTier& st) { return SR(st).NameMode && SR(st).NameMode->GetValueForProgram() == 1; }

}  // namespace

namespace {

// Writes a source's file through `store` (which fills the stream), replacing the file only when all is
// written; the user hears about an absent source and a failed write, and the hint names the file.
bool SaveSignalFile(TSignalTier& st, int source, const std::string& path, bool hint,
                    const std::function<bool(std::ostream&, std::string*)>& store, std::string* why = nullptr) {
    const std::string cannot = "cannot save the waveform file " + path + ": ";
    // The source is tested before anything is built, so an absent signal never touches an existing
    // file.
    if (!st.Signal.SignalSources.GetEnablity(source)) {
        Fail(st, why, T(st, "SignalIsAbsent"), cannot + st.Signal.YT(source).SignalFullName() + " holds no signal");
        return false;
    }
    std::ostringstream out;
    // Two texts for two readers: `error` is the full sentence for a remote client, while `reason`
    // is the short part for the dialog, whose own text already names the file.
    std::string error, reason;
    if (store(out, &error)) {
        try {
            WriteFileReplacing(st, path, out.str(), "waveform file");
        } catch (const std::exception& e) {
            error = e.what();  // "Cannot write the waveform file ...: why"
            reason = WriteFailureReason(e);
        }
    } else {
        // A store that fails without saying why still has to leave `error` non-empty, because the
        // test below takes an empty `error` for success.
        error = cannot + (error.empty() ? "the signal could not be stored" : error);
        reason = error;
    }
    if (!error.empty()) {
        Fail(st, why, T(st, "WriteFileError") + path + "\": " + reason, error);
        return false;
    }
    if (hint) ShowSaveLoadHint(st, st.Signal.YT(source).SignalFullName() + T(st, "SavedInFile") + path);
    return true;
}

}  // namespace

namespace {

// The lambda captures by reference, which holds because SaveSignalFile calls `store` before it
// returns and does not keep it.
bool SaveBinaryFile(TSignalTier& st, int source, const std::string& path, std::string* why) {
    // Memory slots are files too; storing into one is not news to the user.
    return SaveSignalFile(
        st, source, path, path.find(kMemoryFilePrefix) == std::string::npos,
        [&](std::ostream& out, std::string* e) { return st.Signal.YT(source).StoreSignalIntoBinFile(out, e); }, why);
}

bool SaveTextFile(TSignalTier& st, int source, const std::string& path, bool valuesOnly, std::string* why) {
    return SaveSignalFile(
        st, source, path, true,
        [&](std::ostream& out, std::string* e) {
            return st.Signal.YT(source).StoreSignalIntoTextFile(out, valuesOnly, e);
        },
        why);
}

// `name` comes without an extension; the type supplies it here, so callers must not add one.
// Binary has its own writer, and the other types share the text writer, where wftYOnly asks for
// the values alone.
bool SaveWaveformFile(TSignalTier& st, int source, const std::string& name, int type, std::string* why) {
    const std::string path = name + WaveformFileExtByType(type);
    if (type == wftBinary) return SaveBinaryFile(st, source, path, why);
    return SaveTextFile(st, source, path, type == wftYOnly, why);
}

}  // namespace

// The three public savers pass no `why`, so their failures appear as dialogs. A caller that needs
// the reason as text has to use the internal functions they wrap.
bool SaveSignalToBinaryFile(TSignalTier& st, int source, const std::string& path) {
    return SaveBinaryFile(st, source, path, nullptr);
}

bool SaveSignalToTextFile(TSignalTier& st, int source, const std::string& path, bool valuesOnly) {
    return SaveTextFile(st, source, path, valuesOnly, nullptr);
}

bool SaveWaveformToFile(TSignalTier& st, int source, const std::string& name, int type) {
    return SaveWaveformFile(st, source, name, type, nullptr);
}

// Ties the visibility switches to what the memories hold: an empty memory's switch is disabled,
// and VisibleAll is usable once at least one memory holds a signal. With only M3 filled, `any`
// turns true at z = 2, so M3's switch and VisibleAll are enabled and the other three switches are
// not. It has to be called after each change of a memory's enablity.
void UpdateMemoryHandlersEnabling(TSignalTier& st) {
    TSaveRecallState& s = SR(st);
    bool any = false;
    for (int z = 0; z < 4; ++z) {
        const bool on = st.Signal.SignalSources.GetEnablity(MemorySource(z));
        any = any || on;
        if (s.MemoVisible[static_cast<size_t>(z)]) s.MemoVisible[static_cast<size_t>(z)]->SetDisabled(!on);
    }
    if (s.VisibleAll) s.VisibleAll->SetDisabled(!any);
}

// Copies the source's record into memory `zone` (0 to 3), shows it and writes the memory's own
// file, from which RestoreMemoryZones can bring it back. The result tells only whether the file
// was written; the copy is made either way.
bool StoreSignalInMemory(TSignalTier& st, int source, int zone, std::string* why) {
    TSaveRecallState& s = SR(st);
    const int m = MemorySource(zone);
    CopySignalBetween(st.Signal, m, source);
    if (!st.Signal.SignalSources.GetEnablity(m)) {
        // Must come before the save below: SaveSignalFile refuses a source that is not enabled, so
        // a first store into an empty memory would otherwise write no file.
        st.Signal.SignalSources.SetEnablity(m, true);
        UpdateMemoryHandlersEnabling(st);
    }
    if (TOnOffAppleHandler* v = s.MemoVisible[static_cast<size_t>(zone)]) v->ChangeValueFromProgram(true);
    // The memory shows the record even when its file could not be written; the failure is told, since
    // the next start would bring back the file's older record.
    const bool saved = SaveBinaryFile(st, m, MemoryZoneFileName(st, zone), why);
    if (st.Signal.SignalSources.SignalVisible(m)) CallHook(st.Signal.Hooks.DestroySignalLayer, m);
    return saved;
}

namespace {

// What both memory loaders do after a load; error is the loader's reason when the file was read, the
// reader's (missing, no regular file, unreadable) when it was not. A file refused leaves the memory as it
// was: the readers take nothing from a bad file, and the record the memory held (and shows) is not lost.
void AfterMemoryLoad(TSignalTier& st, int zone, const std::string& path, bool read, bool ok, const std::string& error,
                     bool quiet, bool setStatus, std::string* why) {
    TSaveRecallState& s = SR(st);
    TSignalSources& src = st.Signal.SignalSources;
    const int m = MemorySource(zone);
    // `ok` implies `read`, since both loaders parse only what was read. So below this branch
    // `read` alone tells a file that could not be read from one that was read and refused.
    if (ok) {
        // Restoring a memory from its own slot file gives no hint, just as storing into it gives
        // none. For zone 0 the hint names memory 1.
        if (path.find(kMemoryFilePrefix) == std::string::npos)
            ShowSaveLoadHint(st, FormatTextWithInt(T(st, "Mn"), zone + 1) + T(st, "LoadFromFile") + path);
        // Only a memory that was empty gets enabled, and only the binary loader asks for the
        // status to be set. A memory already in use keeps its status and just has its record
        // replaced.
        if (!src.GetEnablity(m)) {
            src.SetEnablity(m, true);
            if (setStatus) st.Signal.SignalStatus.SetSigStatus(m, ssCalculated);
        }
        // A quiet load does not turn the memory on, so whatever the visibility switch was set to
        // is kept.
        if (!quiet)
            if (TOnOffAppleHandler* v = s.MemoVisible[static_cast<size_t>(zone)]) v->ChangeValueFromProgram(true);
        CallHook(st.Signal.Hooks.DestroySignalLayer, m);
        return;
    }
    // A quiet load also fails silently: neither a dialog nor `why` reports it, and only the
    // loader's false result shows it.
    if (quiet) return;
    if (!read) {
        Fail(st, why, FormatTextWithString(T(st, "File___NotFound"), path) + ": " + error,
             "cannot load M" + std::to_string(zone + 1) + " from " + path + ": " + error);
        return;
    }
    // A remote client reads the text the box shows, in the user's language, and then what was wrong.
    const std::string damaged = FormatTextWithString(T(st, "FileSDamaged"), path);
    Fail(st, why, damaged,
         damaged + " (M" + std::to_string(zone + 1) +
             " not loaded: " + (error.empty() ? std::string("it is no valid waveform file") : error) + ")");
}

// `ok` starts as `read`, so the parser runs only on a file that was read, and `error` holds the
// text of whichever step failed. The handlers are updated after AfterMemoryLoad because that is
// where the memory may become enabled.
bool LoadBinaryIntoZone(TSignalTier& st, int zone, const std::string& path, bool quiet, std::string* why) {
    std::string bytes, error;
    const bool read = ReadWholeFile(path, bytes, &error);
    bool ok = read;
    if (ok) {
        std::istringstream in(std::move(bytes));
        ok = st.Signal.YT(MemorySource(zone)).LoadSignalFromBinFile(in, &error);
    }
    AfterMemoryLoad(st, zone, path, read, ok, error, quiet, true, why);
    UpdateMemoryHandlersEnabling(st);
    return ok;
}

// Works like the binary loader with three differences: it is never quiet, it leaves the signal
// status alone, and after a good load it has the function scales that depend on this memory
// refreshed.
bool LoadTextIntoZone(TSignalTier& st, int zone, const std::string& path, std::string* why) {
    std::string bytes, error;
    const bool read = ReadWholeFile(path, bytes, &error);
    bool ok = read;
    if (ok) {
        std::istringstream in(std::move(bytes));
        ok = st.Signal.YT(MemorySource(zone)).LoadSignalFromTextFile(in, &error);
    }
    AfterMemoryLoad(st, zone, path, read, ok, error, false, false, why);
    if (ok) CallHook(SR(st).Hooks.RefreshFunctionScalesOfSource, MemorySource(zone));
    UpdateMemoryHandlersEnabling(st);
    return ok;
}

}  // namespace

bool LoadMemoryZoneFromFile(TSignalTier& st, int zone, const std::string& path, bool quiet) {
    return LoadBinaryIntoZone(st, zone, path, quiet, nullptr);
}

bool LoadTextFileIntoMemory(TSignalTier& st, int zone, const std::string& path) {
    return LoadTextIntoZone(st, zone, path, nullptr);
}

// Loads the slot files that exist, quietly, so a damaged one leaves its memory empty without a
// message. The error code makes a path that cannot be examined count as absent instead of
// throwing. The update after the loop is still needed when no file exists, as then no loader has
// run to disable the switches.
void RestoreMemoryZones(TSignalTier& st) {
    for (int z = 0; z < 4; ++z) {
        const std::string f = MemoryZoneFileName(st, z);
        std::error_code ec;
        if (fs::exists(f, ec)) LoadMemoryZoneFromFile(st, z, f, true);
    }
    UpdateMemoryHandlersEnabling(st);
}

// The slot file goes together with the record, or RestoreMemoryZones would bring the cleared
// memory back. A failed removal does not throw and does not stop the memory from being emptied. A
// memory that is already empty returns early, with its file left alone.
void ClearMemoryZone(TSignalTier& st, int zone) {
    const int m = MemorySource(zone);
    if (!st.Signal.SignalSources.GetEnablity(m)) return;
    std::error_code ec;
    fs::remove(MemoryZoneFileName(st, zone), ec);
    st.Signal.SignalSources.SetEnablity(m, false);
    UpdateMemoryHandlersEnabling(st);
}

void ClearAllMemoryZones(TSignalTier& st) {
    for (int z = 0; z < 4; ++z) ClearMemoryZone(st, z);
}

void SetAllMemoriesVisible(TSignalTier& st, bool on) {
    for (TOnOffAppleHandler* v : SR(st).MemoVisible)
        if (v) v->ChangeValueFromProgram(on);
}

// Takes source and target from the shared state, so a caller has to set SelectedMemory, and the
// source list if it wants another source, before the call. Without the source handler it stores
// source 0.
bool StoreSelectedSourceInMemory(TSignalTier& st, std::string* why) {
    TSaveRecallState& s = SR(st);
    const int source = ValueOr(s.MemoSource, 0);
    return StoreSignalInMemory(st, source, s.SelectedMemory, why);
}

namespace {

// The save under the current name (numbered in Auto mode), once the dialog, if any, has named it.
bool SaveWaveformUnderCurrentName(TSignalTier& st, int source, std::string* why) {
    TSaveRecallState& s = SR(st);
    // A copy, so that the number is added for this file only and the base name in the state stays
    // as the user or client gave it.
    std::string name = s.WaveformFileName;
    if (NameModeAuto(st)) {
        char buf[16];
        // The counter goes up before it is used: after a reset to 0, a base name "run" gives
        // "run_00001", then "run_00002". A failed save uses up its number too. The buffer has room
        // for the underscore and the ten digits of the largest 32-bit int.
        std::snprintf(buf, sizeof buf, "_%.5d", ++s.AutoNameCounter);
        name += buf;
    }
    return SaveWaveformFile(st, source, name, FileFormat(st), why);
}

// Only the verbose format goes to the text parser; everything else is read as binary. A
// values-only format would therefore reach the wrong parser, which is why both callers switch it
// to verbose before they build the path.
bool LoadWaveformIntoSelectedMemory(TSignalTier& st, const std::string& path, std::string* why) {
    TSaveRecallState& s = SR(st);
    if (FileFormat(st) == wftVerbose) return LoadTextIntoZone(st, s.SelectedMemory, path, why);
    return LoadBinaryIntoZone(st, s.SelectedMemory, path, false, why);
}

// A remote client names its files beforehand (Save:Disk:FileName): its save and load run at once, with
// no dialog, and a failure raises its reason for the client's error reply.
void CheckRemoteWaveformName(TSignalTier& st) {
    // The dialogs work on the same name string that a remote save or load would read, so the
    // command is refused while one is open.
    if (SR(st).DialogBusy) throw std::runtime_error("a file dialog is open on the program");
    if (SR(st).WaveformFileName.empty()) throw std::runtime_error("no waveform file named (Save:Disk:FileName)");
}

// Passing `&why` keeps the failure out of a dialog, which nobody may be there to close, and turns
// it into the exception's text.
void RemoteSaveWaveform(TSignalTier& st) {
    CheckRemoteWaveformName(st);
    std::string why;
    if (!SaveWaveformUnderCurrentName(st, ValueOr(SR(st).DiskSource, 0), &why)) throw std::runtime_error(why);
}

// A remote client's database is the one it named with Save:Disk:FileName (in the Database folder unless it
// named another folder), whatever the dialogs chose last.
std::string RemoteDatabaseFile(TSignalTier& st) {
    if (SR(st).DialogBusy) throw std::runtime_error("a file dialog is open on the program");
    if (SR(st).DiskDatabaseName.empty())
        throw std::runtime_error("no database file named (Save:Disk:FileType Db, then Save:Disk:FileName)");
    return SR(st).DiskDatabaseName + ".wdb";
}

void RemoteLoadDatabase(TSignalTier& st) {
    TSaveRecallState& s = SR(st);
    const std::string file = RemoteDatabaseFile(st);
    std::error_code ec;
    // With the error code a path that cannot be examined counts as missing, so the client gets
    // this message and not a filesystem exception.
    if (!fs::exists(file, ec)) throw std::runtime_error("no database file " + file);
    // The loader lets go of the database shown only for a good file, and names what is there instead of one.
    std::string why;
    if (s.Hooks.LoadDatabase && !s.Hooks.LoadDatabase(file, &why)) throw std::runtime_error(why);
}

void RemoteLoadWaveform(TSignalTier& st) {
    CheckRemoteWaveformName(st);
    TSaveRecallState& s = SR(st);
    // The switch has to come before the path is built, since the extension follows the format.
    if (FileFormat(st) == wftYOnly && s.FileFormat) s.FileFormat->ChangeValueFromProgram(wftVerbose);
    std::string why;
    if (!LoadWaveformIntoSelectedMemory(st, s.WaveformFileName + WaveformFileExtByType(FileFormat(st)), &why))
        throw std::runtime_error(why);
}

}  // namespace

// A negative `explicitSource` means the source chosen in Save:Disk:Source; any other value is the
// source itself and rules out skipping the dialog.
void SaveWaveformAsWithDialog(TSignalTier& st, int explicitSource) {
    TSaveRecallState& s = SR(st);
    if (s.DialogBusy) return;
    // SkipSaveDialog holds for one save: it is read here and cleared on the next line whether or
    // not it took effect, so it cannot silence a later save.
    const bool skip = s.SkipSaveDialog && explicitSource < 0;
    s.SkipSaveDialog = false;
    // Auto mode with a name already set saves straight away under the next number. The dialog
    // opens for an explicit source, in manual mode, or while there is no name yet.
    if (!skip && (explicitSource >= 0 || !NameModeAuto(st) || s.WaveformFileName.empty())) {
        // The dialog's filter index doubles as the file format: it goes in as the present format
        // and comes back as the chosen one, so the filter's entries must keep the order of the
        // format values.
        int index = FileFormat(st);
        if (!ExecuteSaveFileDialog(st, T(st, "SaveWaveformAs"), kWaveformSaveFilter, index, s.WaveformFileName,
                                   st.Core.Folders[WaveformFilesFolder]))
            return;
        // A newly named series starts again at _00001. A cancelled dialog has returned above and
        // leaves the numbering as it was.
        s.AutoNameCounter = 0;
        if (s.FileFormat) s.FileFormat->ChangeValueFromProgram(index);
    }
    SaveWaveformUnderCurrentName(st, explicitSource >= 0 ? explicitSource : ValueOr(s.DiskSource, 0), nullptr);
}

// Loads into SelectedMemory, which the request has set. The path is built from the current name
// first; it serves as it is when the dialog is skipped and as the dialog's proposal otherwise.
void LoadWaveformWithDialog(TSignalTier& st) {
    TSaveRecallState& s = SR(st);
    if (s.DialogBusy) return;
    if (FileFormat(st) == wftYOnly && s.FileFormat) s.FileFormat->ChangeValueFromProgram(wftVerbose);
    std::string path = s.WaveformFileName + WaveformFileExtByType(FileFormat(st));
    if (s.SkipLoadDialog) {
        // Cleared on use, so that the next load asks for a file again.
        s.SkipLoadDialog = false;
    } else {
        int index = FileFormat(st);
        std::string name = path;
        if (!ExecuteOpenFileDialog(st, T(st, "LoadWaveform"), kWaveformLoadFilter, index, name,
                                   st.Core.Folders[WaveformFilesFolder]))
            return;
        path = name;
        // The state keeps names without an extension, because each save and load appends its own.
        // The path itself is used as chosen, so a file with another extension still opens.
        s.WaveformFileName = WithoutExt(name, ExtOf(name));
        if (s.FileFormat) s.FileFormat->ChangeValueFromProgram(index);
    }
    LoadWaveformIntoSelectedMemory(st, path, nullptr);
}

namespace {

// The old database is hidden and closed before the hook starts the new one, so the two are never
// open together. `source` is the signal to be collected and `forRemote` tells the hook who asked.
void StartDatabaseInto(TSignalTier& st, const std::string& file, int source, bool forRemote = false) {
    TSaveRecallState& s = SR(st);
    if (s.DataBase) s.DataBase->UpdateUndo(false);
    if (s.DBVisible) s.DBVisible->ChangeValueFromProgram(false);
    CallHook(s.Hooks.CloseDatabase);
    CallHook(s.Hooks.StartDatabase, file, source, forRemote);
}

}  // namespace

// Saving a database means starting one: the file is opened for the coming acquisitions and nothing
// is stored at this moment. The source follows the same rule as in SaveWaveformAsWithDialog.
void SaveDatabaseAsWithDialog(TSignalTier& st, int explicitSource) {
    TSaveRecallState& s = SR(st);
    if (s.DialogBusy) return;
    // Without a name the dialog asks for one: an empty name would be a file ".wdb" in the working folder.
    const bool skip = s.SkipSaveDialog && explicitSource < 0 && !s.DatabaseFileName.empty();
    s.SkipSaveDialog = false;
    if (!skip) {
        int index = 0;
        if (!ExecuteSaveFileDialog(st, T(st, "SaveDatabaseAs"), kDatabaseFilter, index, s.DatabaseFileName,
                                   st.Core.Folders[DatabaseFilesFolder]))
            return;
    }
    StartDatabaseInto(st, s.DatabaseFileName + ".wdb", explicitSource >= 0 ? explicitSource : ValueOr(s.DiskSource, 0));
}

// Skipping the dialog loads the file named by DatabaseFileName, as a setup does. The hook gets
// null in place of a reason string here, unlike in RemoteLoadDatabase, because there is no client
// to answer.
void LoadDatabaseWithDialog(TSignalTier& st) {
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
        // "run1.wdb" is kept as "run1"; with the extension left on, the next use of the name would
        // give "run1.wdb.wdb".
        s.DatabaseFileName = WithoutExt(name, ExtOf(name));
    }
    // The loader lets go of the database shown only for a good file.
    CallHook(s.Hooks.LoadDatabase, s.DatabaseFileName + ".wdb", nullptr);
}

// Only notes what to do. The source goes into the list handler because StoreSelectedSourceInMemory
// reads it from there. Requests are not queued: asking for M1 and then M3 before the next pass
// stores into M3 alone.
void RequestStoreSourceInMemory(TSignalTier& st, int source, int zone) {
    TSaveRecallState& s = SR(st);
    if (s.MemoSource) s.MemoSource->ChangeValueFromProgram(source);
    s.SelectedMemory = zone;
    s.MemoryStoreRequested = true;
}

// Sets the source that the later save reads back through DiskSource, as it is called without an
// explicit one.
void RequestSaveSourceToDisk(TSignalTier& st, int source, bool toDatabase) {
    TSaveRecallState& s = SR(st);
    if (s.DiskSource) s.DiskSource->ChangeValueFromProgram(source);
    (toDatabase ? s.SaveDatabaseRequested : s.SaveWaveformRequested) = true;
}

void RequestLoadWaveformIntoMemory(TSignalTier& st, int zone) {
    SR(st).SelectedMemory = zone;
    SR(st).LoadWaveformRequested = true;
}

// Does the noted work, one call per flag. The memory store comes first and the waveform load last,
// so a load in the same pass cannot overwrite a record before it is stored.
void ServeSaveRecallRequests(TSignalTier& st) {
    TSaveRecallState& s = SR(st);
    // The flag is cleared before its work starts, so a request raised while a dialog runs is kept
    // for the next pass.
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

// Fits the disk menu to the file type: the run limit and the database load show for a database,
// the name mode and the memories' load buttons for waveforms.
void ApplyFileType(TSignalTier& st) {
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
        // The numbers are positions in the source list: a database takes Ch1 to F4 (0 to 7), a
        // waveform file also M1 to M4 (up to 11). For 7 the mask is the complement of 0xFF, which
        // disables bit 8 and above. If M2 (9) was chosen when the type changes to database, the
        // choice falls back to Ch1 (0).
        const int last = db ? 7 : 11;
        s.DiskSource->SetIndividualDisableBtns(~((uint64_t{1} << (last + 1)) - 1));
        if (s.DiskSource->GetValueForProgram() > last) s.DiskSource->ChangeValueFromProgram(0);
    }
}

// Carries the switch's value over to the display. The source is hidden or shown first, so the
// hooks after it find the new state. Note that the first hook takes the source number and the
// second the zone.
void ApplyMemoryVisibility(TSignalTier& st, int zone) {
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

// Without a visibility handler the database counts as hidden.
void ApplyDatabaseVisibility(TSignalTier& st) {
    TSaveRecallState& s = SR(st);
    const bool on = s.DBVisible && s.DBVisible->GetValueForProgram();
    st.Signal.SignalSources.SetHidden(snDB, !on);
    CallHook(s.Hooks.DatabaseVisibilityChanged, on);
    CallHook(s.Hooks.SetVisibleOfDatabaseActions);
}

// Hides the database before closing it, in line with StartDatabaseInto. The file is only closed
// here, not deleted.
void ClearDatabase(TSignalTier& st) {
    TSaveRecallState& s = SR(st);
    if (s.DBVisible) s.DBVisible->ChangeValueFromProgram(false);
    if (s.DataBase) s.DataBase->UpdateUndo(false);
    CallHook(s.Hooks.CloseDatabase);
}

std::string DiskFileExt(TSignalTier& st) {
    return FileTypeIsDb(st) ? std::string(".wdb") : WaveformFileExtByType(FileFormat(st));
}

}  // namespace

// Runs the same steps as the callbacks of the file type, memory and database switches, to bring
// the menu and the display in line with their present values.
void RefreshSaveSettings(TSignalTier& st) {
    ApplyFileType(st);
    for (int z = 0; z < 4; ++z) ApplyMemoryVisibility(st, z);
    ApplyDatabaseVisibility(st);
}

namespace {

// "Save:Mn:LoadFromDsk": a database or a waveform file into memory `memory`; a remote client's load runs at
// once, a user's after the dialog the next pass opens.
void LoadMemoryFromDisk(TSignalTier& st, int memory, TAppleHandler* h) {
    TSaveRecallState& r = SR(st);
    r.SelectedMemory = memory;
    if (FileTypeIsDb(st)) {
        if (WfmFromRemote(h)) return RemoteLoadDatabase(st);
        LoadDatabaseWithDialog(st);
    } else if (WfmFromRemote(h)) {
        RemoteLoadWaveform(st);
    } else {
        r.LoadWaveformRequested = true;
        // A press on the control gets the file dialog; a change from elsewhere in the program
        // loads the file already named.
        r.SkipLoadDialog = !FromControl(h);
    }
}

// "Save:Disk:FileName": the waveform or database file name, a remote name resolved inside its data folder.
std::string DiskFileNameRequest(TSignalTier& st, const std::string& arg, bool q) {
    TSaveRecallState& r = SR(st);
    const bool db = FileTypeIsDb(st);
    const std::string ext = DiskFileExt(st);
    const TUserDataSlot slot = db ? DatabaseFolder : WaveformFilesFolder;
    // A reference, so both branches below write straight into the name that belongs to the file
    // type.
    std::string& current = db ? r.DiskDatabaseName : r.WaveformFileName;
    const std::string noname = st.Core.Folders[slot] + "Noname";
    // The answer: the name an empty argument would set while none is set, and the number of the last
    // file of the Auto mode.
    std::string answer = current.empty() ? noname : current;
    // With the base name "run" and three files saved in Auto mode, the answer is "run_00003" plus
    // the extension, which is the last file written and not the next.
    if (!db && r.AutoNameCounter > 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "_%.5d", r.AutoNameCounter);
        answer += buf;
    }
    // The tree puts the path in front while "Header" is on; the blank parts it from the name.
    if (q) return (st.Env().IsHeaderOn() ? " " : "") + answer + ext;
    std::string name, folder, error;
    // An empty argument keeps a name that is set and only restarts the numbering; with none set,
    // it takes the default in the data folder.
    if (UnquotedArgument(arg).empty()) {
        r.AutoNameCounter = 0;
        if (current.empty()) current = noname;
        return std::string();
    }
    // Name, folder and counter change only after the name has been resolved, so a refused one
    // leaves the earlier setting fully in force.
    if (!ResolveRemoteFileName(st, slot, arg, ext, name, folder, error, answer)) throw std::runtime_error(error);
    r.AutoNameCounter = 0;
    st.Core.Folders[slot] = folder;
    current = name;
    return std::string();
}

// "Save:Disk:ExecSave": a remote client's save runs at once (a database collects the next acquisitions); a
// user's opens its dialog in the next pass unless a name is set.
void ExecuteDiskSave(TSignalTier& st, TAppleHandler* h) {
    TSaveRecallState& r = SR(st);
    if (WfmFromRemote(h) && FileTypeIsDb(st)) {
        // Started at once, as the waveform save runs at once: the next acquisitions are collected.
        const std::string file = RemoteDatabaseFile(st);
        return StartDatabaseInto(st, file, ValueOr(r.DiskSource, 0), true);
    }
    if (WfmFromRemote(h)) return RemoteSaveWaveform(st);
    const bool control = FromControl(h);
    // Only a press on the control lets the save decide about its dialog. Any other origin skips
    // it, and is dropped below when no waveform name is set, so that no dialog comes up unasked.
    r.SkipSaveDialog = !control;
    if (control || !r.WaveformFileName.empty())
        (FileTypeIsDb(st) ? r.SaveDatabaseRequested : r.SaveWaveformRequested) = true;
}

// The open database's file in a setup: written as its name, read back by loading it (or clearing it).
void DatabaseSetupText(TSignalTier& st, std::string& text, bool UndoSetup, bool write) {
    // `write` is seen from the program's side: false fills `text` with the open database's name or
    // the fixed text for none, true applies `text`. An empty value on applying leaves the database
    // as it is.
    TSaveRecallState& r = SR(st);
    if (!write) {
        const bool open = r.Hooks.DatabaseOpen && r.Hooks.DatabaseOpen();
        text = open && r.Hooks.OpenDatabaseFileName ? r.Hooks.OpenDatabaseFileName() : std::string(kNoDatabaseText);
        return;
    }
    const std::string value = UnquotedArgument(text);
    r.DataBase->UpdateUndo(UndoSetup);
    if (value == kNoDatabaseText) {
        ClearDatabase(st);
    } else if (!value.empty()) {
        r.DatabaseFileName = WithoutExt(value, ExtOf(value));
        // With the name set and the dialog skipped, the dialog function serves as a plain load, so
        // applying a setup does not stop to ask the user.
        r.SkipLoadDialog = true;
        LoadDatabaseWithDialog(st);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
void RegisterSaveCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    TSaveRecallState& s = SR(st);
    // The callbacks keep this pointer for as long as the command tree can call them, so the tier
    // has to outlive the tree.
    TSignalTier* p = &st;

    for (int n = 1; n <= 4; ++n) {
        const size_t z = static_cast<size_t>(n - 1);
        const std::string g = "Save:M" + std::to_string(n) + ":";
        s.SelectMemo[z] = root.AddSourceButtonCommand("SHADOW:Select:Memo" + std::to_string(n), n == 2, nullptr,
                                                      nullptr, uint64_t{1} << MemorySource(n - 1));
        s.MemoVisible[z] = root.AddOnOffCommand(g + "Visible", false, nullptr,
                                                [p, n](TAppleHandler*) { ApplyMemoryVisibility(*p, n - 1); });
        root.AddSideMenuCommand(g + "Save", [p, n](TAppleHandler* h) {
            // Set before either way of storing, since both the request and the direct call read
            // the target memory from the state.
            SR(*p).SelectedMemory = n - 1;
            if (!WfmFromRemote(h)) {
                SR(*p).MemoryStoreRequested = true;
                return;
            }
            // A remote client's store runs at once, and a memory file that could not be written answers why.
            std::string why;
            if (!StoreSelectedSourceInMemory(*p, &why)) throw std::runtime_error(why);
        });
        s.LoadFromDsk[z] =
            root.AddSideMenuCommand(g + "LoadFromDsk", [p, n](TAppleHandler* h) { LoadMemoryFromDisk(*p, n - 1, h); });
    }
    s.VisibleAll =
        root.AddSideMenuCommand("SHADOW:VisibleAll", [p](TAppleHandler*) { SetAllMemoriesVisible(*p, true); });

    // The order matters: an item's position is the number the disable masks count by. `above11`
    // leaves Ch1 to M4 selectable and `above7` leaves Ch1 to F4, so an item inserted among the
    // first twelve would shift what the masks allow.
    const std::string sourceItems = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Const,None";
    const uint64_t above11 = ~((uint64_t{1} << 12) - 1);
    const uint64_t above7 = ~((uint64_t{1} << 8) - 1);
    s.MemoSource = root.AddSourceListBoxHandler("Save:Memo:Source",
                                                {.DisabledItems = above11,
                                                 .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                 .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                 .ItemMnemonics = sourceItems});

    root.AddGpibStringHandler(
        "Save:Disk:FileName",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) { return DiskFileNameRequest(*p, arg, q); },
        0);
    // Starts with the narrower range of a database; ApplyFileType widens it to the memories when
    // the type is a waveform.
    s.DiskSource = root.AddSourceListBoxHandler("Save:Disk:Source",
                                                {.DisabledItems = above7,
                                                 .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                 .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                 .ItemMnemonics = sourceItems});
    s.FileType = root.AddRadioSwCommand(
        "Save:Disk:FileType", {.AfterChange = [p](TAppleHandler*) { ApplyFileType(*p); }, .ItemMnemonics = "Wfm,Db"});
    s.NameMode = root.AddRadioSwCommand("Save:Disk:NameMode", {.ItemMnemonics = "Manual,Auto"});
    // The items must stand in the order of the wft constants, because the handler's value is
    // compared with them directly.
    s.FileFormat = root.AddRadioSwCommand("Save:Disk:FileFormat", {.ItemMnemonics = "Binary,Verbose,YOnly"});
    root.AddSideMenuCommand("Save:Disk:ExecSave", [p](TAppleHandler* h) { ExecuteDiskSave(*p, h); });
    // The limit is shown rounded to a whole number: 2.6 reads "3 Wfm" and 0.5 reads "1 Wfm".
    // Anything below 0.5 reads "Stop Button", so 0 stands for running without a count.
    s.RunUntil = root.AddIntNewEditSwCommand(
        "Save:Disk:RunUntil", {.VarToStr =
                                   [](TAppleHandler*, double v) {
                                       return v >= 0.5 ? std::to_string(static_cast<long long>(v + 0.5)) + " Wfm"
                                                       : std::string("Stop Button");
                                   },
                               .FineStep = 1,
                               .CoarseStep = 1,
                               .Max = 10000000,
                               .ResultDigits = 12});
    s.LoadDataBase = root.AddSideMenuCommand("Save:Disk:LoadDataBase", [p](TAppleHandler* h) {
        if (WfmFromRemote(h)) return RemoteLoadDatabase(*p);
        LoadDatabaseWithDialog(*p);
    });
    s.DBVisible = root.AddOnOffCommand("Save:Disk:DBVisible", false, nullptr,
                                       [p](TAppleHandler*) { ApplyDatabaseVisibility(*p); });
    s.DBVisible->SetDisabled(true);
    s.DBClear = root.AddSideMenuCommand("Save:Disk:DBClear", [p](TAppleHandler*) { ClearDatabase(*p); });
    s.DBClear->SetDisabled(true);

    RegisterSetupFileCommands(st);

    // This is the one place that calls DatabaseSetupText, which is why that function uses the
    // DataBase handler without a null test while StartDatabaseInto and ClearDatabase check it.
    s.DataBase = root.AddComplexObjectHandler("NOGPIB:DataBase", [p](std::string& text, bool UndoSetup, bool write) {
        DatabaseSetupText(*p, text, UndoSetup, write);
    });
}

}  // namespace zs
