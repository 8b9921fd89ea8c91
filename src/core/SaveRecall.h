#pragma once
// Save and recall: setup files (".set", first line "Signature = 2.2.1", then one command line per
// setting), the user default, factory and power-off setups, the four memory zones M1..M4 kept in
// files, waveform files and the waveform database reached through file dialogs, the "Save:" settings,
// and the main window's placement.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "common/ScreenRect.h"

#include "common/HookList.h"
#include "core/UserDataFolders.h"

namespace zs {

class TAppleHandler;
class TApplComplexObjHandler;
class TIntEditApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSideCommandAppleHandler;
class TSourceApplHandler;
class TSourceButtonAppleHandler;
struct TCoreTier;

inline constexpr const char* kSetupSignature = "Signature = 2.2.1";
inline constexpr const char* kNoDatabaseText = "NONEDATABASEATTHESCREEN";
inline constexpr const char* kMemoryFilePrefix = "~memzona.no";

inline constexpr const char* kWaveformSaveFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";
inline constexpr const char* kWaveformLoadFilter = "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt";
inline constexpr const char* kDatabaseFilter = "Database format (*.wdb)|*.wdb";
inline constexpr const char* kSetupFilter = "Setup File (*.set)|*.set";

enum TRecallMode : int { rmUserDefault = 0, rmFactory = 1, rmPowerOff = 2 };
enum TWaveformFileType : int { wftBinary = 0, wftVerbose = 1, wftYOnly = 2 };

// What the window's file dialog is asked to show: title, filter ("text|*.ext|..."), start folder,
// the 1-based filter entry and the file name part.
struct TFileDialogSpec {
    std::string Title;
    std::string Filter;
    std::string Folder;
    int FilterIndex = 1;
    std::string FileName;
};
// Runs the dialog; true when confirmed, with the chosen path and 1-based filter entry.
using TFileDialogFunc = std::function<bool(const TFileDialogSpec& spec, std::string& path, int& filterIndex)>;

// The hooks of TSaveRecallHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_SAVE_RECALL_HOOKS(X)                                                                          \
    X(RunSaveDialog, bool(const TFileDialogSpec& spec, std::string& path, int& filterIndex))             \
    X(RunOpenDialog, bool(const TFileDialogSpec& spec, std::string& path, int& filterIndex))             \
    X(DatabaseOpen, bool())                                                                              \
    X(OpenDatabaseFileName, std::string())                                                               \
    X(CloseDatabase, void())                                                                             \
    /* Starts a new database with that file that collects acquisitions of the source; shows its hint. */ \
    /* forRemote: a remote client started it, so a failed write goes to the remote clients. */           \
    X(StartDatabase, void(const std::string& file, int source, bool forRemote))                          \
    /* Reads that file whole: a good one replaces the database shown (Save:Disk:DBClear), */             \
    /* a refused one changes nothing and gives the damaged-file message, or with why its reason. */      \
    X(LoadDatabase, bool(const std::string& file, std::string* why))                                     \
    X(DatabaseVisibilityChanged, void(bool visible))                                                     \
    X(ApplyAutoScreenFormat, void(int source)) /* screens rearranged for a source */                     \
    X(RequestLabelRefresh, void())                                                                       \
    X(SetVisibleOfMemoZoneInMenu, void(int zone, bool visible))                                          \
    X(SetVisibleOfDatabaseActions, void())                                                               \
    X(RefreshFunctionScalesOfSource, void(int source)) /* after a text file was loaded */                \
    X(FixTimebaseParameters, void()) /* after a replay */                                                \
    X(RefreshBitDelayControls, void())                                                                   \
    /* Switches the simulated generators off: with an instrument every channel's generator Off, */       \
    /* without one the auto-calibration policy cleared. */                                               \
    X(SwitchOffSimulatedGenerators, void(bool instrumentConnected))                                      \
    X(RecordCurrentMaskUndo, void()) /* the current-mask setting's state into the undo history */        \
    /* The label of the current instrument, which names its default and power-off setups. */             \
    X(InstrumentLabel, std::string())                                                                    \
    /* After a recall: the source handlers follow which sources exist. */                                \
    X(UpdateSourceHandlers, void())
// clang-format on

// Services of the instrument selection, the signal sources, the display, the waveform database
// (measurements) and the window; empty ones are skipped.
struct TSaveRecallHooks {
    ZS_HOOK_GROUP(ZS_SAVE_RECALL_HOOKS)
};

struct TSaveRecallState {
    std::vector<std::string> FactorySetup;  // filled once at the end of start-up
    int AutoNameCounter = 0;
    bool DialogBusy = false;
    bool SkipSaveDialog = false;
    bool SkipLoadDialog = false;
    std::string WaveformFileName;  // with folder, without extension
    std::string DatabaseFileName;
    std::string SetupFileName;  // with folder and ".set"
    std::string DiskDatabaseName;
    int SelectedMemory = 0;  // 0..3
    int WaveformSaveFilterIndex = 0;
    int WaveformLoadFilterIndex = 0;
    bool MemoryStoreRequested = false;
    bool SaveWaveformRequested = false;
    bool SaveDatabaseRequested = false;
    bool LoadWaveformRequested = false;
    bool Recalling = false;     // a recall is in progress
    bool SetupLoading = false;  // a setup file is being replayed
    int SaveLoadHintKey = 0;    // the last save or load hint, replaced by the next one
    // The lines of the last setup recall that could not be applied ("line n: \"text\" (why)"), in file
    // order, and what was recalled (the file name, or "factory setup").
    std::vector<std::string> LastSetupFaults;
    std::string LastSetupSource;
    // Failures of files written for a remote client after its command had answered (a database is
    // written when its collection stops): each is the answer of the next remote line that holds a query.
    std::vector<std::string> RemoteFailuresDue;

    std::array<TSourceButtonAppleHandler*, 4> SelectMemo{};
    std::array<TOnOffAppleHandler*, 4> MemoVisible{};
    std::array<TSideCommandAppleHandler*, 4> LoadFromDsk{};
    TSideCommandAppleHandler* VisibleAll = nullptr;
    TSourceApplHandler* MemoSource = nullptr;
    TSourceApplHandler* DiskSource = nullptr;
    TRadioSwApplHandler* FileType = nullptr;
    TRadioSwApplHandler* NameMode = nullptr;
    TRadioSwApplHandler* FileFormat = nullptr;
    TIntEditApplHandler* RunUntil = nullptr;
    TSideCommandAppleHandler* LoadDataBase = nullptr;
    TOnOffAppleHandler* DBVisible = nullptr;
    TSideCommandAppleHandler* DBClear = nullptr;
    TApplComplexObjHandler* DataBase = nullptr;

    TSaveRecallHooks Hooks;
};

// --- Setup files ---
std::string GetSetupSignature();
// The lines of a setup file (a byte-order mark selects UTF-8 or UTF-16; text without one is UTF-8, or
// Latin-1 when it is not valid UTF-8). False when the file can't be read.
bool ReadSetupFileLines(const std::string& path, std::vector<std::string>& lines);
// The same, telling whether the last line had its line end (a file cut short ends inside a line); why: the
// reason it could not be read (missing, no regular file, not readable).
bool ReadSetupFileLines(const std::string& path, std::vector<std::string>& lines, bool& lastLineEnded,
                        std::string* why = nullptr);
// The setup lines of the settings as they are now.
std::vector<std::string> CurrentSetupLines(TCoreTier& st);
// why: the reason of a failure.
bool SaveSetupFile(TCoreTier& st, const std::string& fileName, bool showErrors, std::string* why = nullptr);
// Applies a setup file as one undo step. A line that can't be applied is reported (with showErrors as a
// message, else on stderr and as a hint; always in LastSetupFaults) and skipped; the others are applied.
// Lines holding control characters (NUL, a stray CR) and a last line without its line end are damaged
// and skipped unrun. why: the reason a file was not recalled (it could not be read, or is no setup file),
// naming the file.
bool LoadSetupFile(TCoreTier& st, const std::string& fileName, bool showErrors, std::string* why = nullptr);
// After a recall for a remote client: fails with the count of the lines skipped and the first of them.
void ThrowIfSetupLinesSkipped(const TCoreTier& st);
void RecallSetup(TCoreTier& st, int mode);
void RecallFactorySetup(TCoreTier& st);
// Writes the power-off setup when the program closes; a failure is shown with the file and the reason.
bool SavePowerOffSetup(TCoreTier& st);
// 0 writes the user default setup, 1 fills the factory setup, 2 writes the power-off setup. why: the reason
// of a failure, naming the file.
bool SaveSetupOfKind(TCoreTier& st, int kind, bool showErrors, std::string* why = nullptr);
std::string GetDefaultSetupFileName(const TCoreTier& st);
std::string GetPowerOffSetupFileName(const TCoreTier& st);

// --- File names ---
std::string MemoryZoneFileName(const TCoreTier& st, int zone);
std::string WaveformFileExtByType(int type);
// The extension of filter entry k (0-based): the text after the (k + 1)-th "|*" up to the next "|".
std::string FilterEntryExtension(const std::string& filter, int k);
bool EndsWithNoCase(const std::string& s, const std::string& ext);
std::string WithoutExt(const std::string& s, const std::string& ext);
// The folder of a path with its "/", and the name after it.
std::string FolderOf(const std::string& path);
std::string NamePart(const std::string& path);
// The extension of a path (with its dot), or empty.
std::string ExtOf(const std::string& path);
// Writes the bytes, replacing an old file; the folder is made when missing. A file inside the data
// folders stays inside them: no link is followed out of them, and none in the file's own place (a name
// chosen in a dialog outside them is written as chosen). Throws naming what (the "waveform file", ...)
// and the path.
void WriteFileReplacing(const TCoreTier& st, const std::string& path, const std::string& bytes,
                        const std::string& what);
// A command's text argument without the blanks and quotes around it.
std::string UnquotedArgument(const std::string& arg);
// A failure to tell the remote clients: the next remote line holding a query answers it, unrun.
void PostRemoteFailure(TCoreTier& st, const std::string& text);
// True, with the failure that line answers instead of running, when one is due and the line holds a query.
bool TakeRemoteFailureDue(TCoreTier& st, const std::string& line, std::string& failure);
// The save or load hint, replacing the previous one.
void ShowSaveLoadHint(TCoreTier& st, const std::string& text);

// --- File dialogs ---
bool ExecuteSaveFileDialog(TCoreTier& st, const std::string& title, const std::string& filter, int& filterIndex,
                           std::string& name, std::string& folder);
bool ExecuteOpenFileDialog(TCoreTier& st, const std::string& title, const std::string& filter, int& filterIndex,
                           std::string& name, std::string& folder);
// "Save:Setup:": recall, the factory, default and last setups, save as default, the file name and save.
void RegisterSetupFileCommands(TCoreTier& st);

// A file name from a remote client, for the folder of a slot: a relative name (no "..", no drive)
// resolved below the slot's own folder, a bare name in the folder last chosen while that lies in the data
// folders, or an absolute path to one of those places. current (without extension): the name selected
// now, which is accepted back as it stands (a query's reply, even for a file a dialog chose elsewhere).
// The extension is removed when the name ends with it. False with a clear error when the name is refused.
bool ResolveRemoteFileName(const TCoreTier& st, TUserDataSlot slot, const std::string& argument, const std::string& ext,
                           std::string& name, std::string& folder, std::string& error, const std::string& current = {});

// --- Window placement ---
struct TWindowPlacement {
    int Top = -5555;
    int Left = -5555;
    int Width = 0;
    int Height = 0;
    int State = 0;  // 0 normal, 1 minimized, 2 maximized
};
std::string WindowPlacementFileName(const TCoreTier& st);
void WriteWindowPlacement(const TCoreTier& st, const TWindowPlacement& p);
// The stored placement when it is valid (readable, placed, sized, not minimized, Shift not held).
std::optional<TWindowPlacement> ReadWindowPlacement(const TCoreTier& st, int currentState);
// True when the rectangle overlaps some monitor by at least minX pixels wide and minY high.
bool RectVisibleOnAnyMonitors(const TScreenRect& r, const std::vector<TScreenRect>& monitors, int minX, int minY);
// The placement to restore at start, when its title bar is visible on some monitor.
std::optional<TWindowPlacement> MainWindowPlacementToRestore(const TCoreTier& st, int currentState, int captionHeight,
                                                             const std::vector<TScreenRect>& monitors);

}  // namespace zs
