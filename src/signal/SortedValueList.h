#pragma once
// The sorted value lists of the "Setup Files" folder (bit rates, pattern lengths): loading and writing
// the list file and the logic of the dialog that edits one. A list differs from another only by its kind:
// the file, the texts, the limits and how a value reads and shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zs {

struct TSignalTier;

struct TValueListKind {
    // The list file and how its messages name it: "bit-rate list", "bit rate", "rates" and what is used
    // in place of a bad file ("the built-in list is used").
    const char* FileName;
    const char* ListName;
    const char* ValueName;
    const char* ValuesName;
    const char* DefaultsUsed;
    int MaxInFile;
    // The value of a line of the file; none when the line holds no value (it then counts as 0).
    std::optional<int64_t> (*ReadLine)(const std::string& line);
    // More than MaxInFile values: the first ones are kept (else the defaults are used in place of the file).
    bool IgnoresValuesPastMax;
    // What a new list starts with, and what the dialog's "Add Typical" adds.
    const std::vector<int64_t>& (*Defaults)();
    // Loads the list again after the dialog wrote it.
    void (*Load)(TSignalTier& st);

    // The dialog: the value an item or the edit text shows (0 when none), the item texts "Add" and
    // "Add Typical" insert, and the file line of an item (nullptr: the item text itself).
    double (*ValueOf)(const std::string& text);
    std::string (*ItemText)(double value);
    std::string (*TypicalItemText)(double value);
    std::string (*FileLineOfItem)(const std::string& item);
    // What "Add" accepts, and the message for a value outside.
    double MinToAdd;
    double MaxToAdd;
    std::string (*OutOfRangeText)(const TSignalTier& st);
    // At this many items the dialog is full (0: never).
    size_t MaxItems;
    // Typing the exact text of an item selects it.
    bool SelectsTypedItem;
    // A failed write of the edited list is reported (else the list is silently read back from the old file).
    bool ReportsFailedWrite;
};

// The state a list keeps beside its values.
struct TValueListFileState {
    // Set once a write of the file failed; the defaults are then never written again in this run.
    bool WriteFailed = false;
    // Why the last load used the defaults instead of the file (empty when it did not).
    std::string LastLoadError;
    // What the last load read otherwise than the file says: lines that counted as 0, values ignored.
    std::string LastLoadNote;
};

std::string ValueListFilePath(const TSignalTier& st, const TValueListKind& kind);
// Every value as an integer line; false (and the write-failed flag set) on failure.
bool WriteValueListFile(const std::string& path, const std::vector<int64_t>& values, TValueListFileState& state);
// The values of the list file, one a line: a line that holds no value counts as 0 (reported, blank lines
// aside). A missing file is created with the defaults (a failure is reported once a run); a file that cannot
// be read is reported and the defaults are used; more values than the kind allows are ignored or make the
// defaults used, as the kind says. The file is left as it is.
std::vector<int64_t> LoadValueListFile(TSignalTier& st, const TValueListKind& kind, TValueListFileState& state);

// The logic of a list dialog; a window shows its state and forwards its buttons. The items are kept
// ascending by their values, each value once.
class TSortedValueListDialog {
public:
    // On showing: the button states, "Delete" disabled.
    void Show();
    void SetEditText(const std::string& text);
    void SelectItem(int index);
    void Add();
    void AddTypical();
    void Delete();
    void DeleteAll();

    const std::vector<std::string>& Items() const { return FItems; }
    const std::string& EditText() const { return FEditText; }
    int Selected() const { return FSelected; }
    bool AddEnabled() const { return FAddEnabled; }
    bool DeleteEnabled() const { return FDeleteEnabled; }

protected:
    TSortedValueListDialog(TSignalTier& st, const TValueListKind& kind) : FState(st), FKind(kind) {}
    bool Insert(double value, const std::string& text);
    // Writes a changed list and loads it again.
    void SaveIfChanged();

    TSignalTier& FState;
    const TValueListKind& FKind;
    std::vector<std::string> FItems;
    std::string FEditText;
    int FSelected = -1;
    bool FAddEnabled = false;
    bool FAddTypicalEnabled = true;
    bool FDeleteEnabled = false;
    bool FChanged = false;
    std::string FCountText;  // "3 values"

private:
    int IndexOfValue(double value) const;
    bool Full() const { return FKind.MaxItems != 0 && FItems.size() >= FKind.MaxItems; }
    void UpdateButtons();
};

}  // namespace zs
