/*
 * Loads and writes the value list files and holds the logic of the dialog that edits one, with the
 * differences between lists taken from a TValueListKind. Loading turns file lines into integers
 * through the kind and falls back to its defaults when the file is absent or unusable. The dialog
 * works on item texts, kept ascending by value, and recomputes its buttons after each edit. A
 * changed list goes to the file first and is then loaded again from there, so the file links the
 * dialog to the values in use.
 */
#include "signal/SortedValueList.h"

#include "common/DialogService.h"
#include "common/TextUtil.h"
#include "framework/SettingsAccess.h"
#include "signal/SetupListFiles.h"
#include "signal/SignalTier.h"

namespace zs {

std::string ValueListFilePath(const TSignalTier& st, const TValueListKind& kind) {
    return SetupFilesFolderPath(st) + kind.FileName;
}

// The failure flag is raised here but not cleared by a later success, so LoadValueListFile stops
// trying to create the file for the rest of the run.
bool WriteValueListFile(const std::string& path, const std::vector<int64_t>& values, TValueListFileState& state) {
    std::vector<std::string> lines;
    for (int64_t v : values) lines.push_back(std::to_string(v));
    const bool ok = WriteListFileLines(path, lines);
    if (!ok) state.WriteFailed = true;
    return ok;
}

std::vector<int64_t> LoadValueListFile(TSignalTier& st, const TValueListKind& kind, TValueListFileState& state) {
    const std::string path = ValueListFilePath(st, kind);
    const std::string list = kind.ListName + (" \"" + path + "\"");
    // Both texts describe one load, so they are emptied before an early return can leave an older
    // message behind.
    state.LastLoadError.clear();
    state.LastLoadNote.clear();
    bool exists = false;
    std::string why;
    auto lines = ReadListFileLines(path, exists, &why);
    if (!exists) {
        const std::vector<int64_t>& defaults = kind.Defaults();
        // Once a write has failed, the first test skips the attempt and the message alike. The
        // defaults are returned in either case.
        if (!state.WriteFailed && !WriteValueListFile(path, defaults, state))
            st.Env().DialogService().ShowMessage("The " + list + " could not be created; " + kind.DefaultsUsed + ".");
        return defaults;
    }
    // The absent file is already dealt with, so no lines here means a file that exists but could
    // not be read.
    if (!lines) {
        state.LastLoadError = "The " + list + " cannot be read (" + why + "); " + kind.DefaultsUsed + ".";
        st.Env().DialogService().ShowMessage(state.LastLoadError);
        return kind.Defaults();
    }
    // Every line takes its place: one that holds no value counts as 0, so that one mistyped line costs
    // that line and not the user's whole list.
    std::vector<int64_t> values;
    std::string unread;
    int unreadCount = 0;
    size_t ignored = 0;
    for (size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (values.size() >= static_cast<size_t>(kind.MaxInFile)) {
            if (!kind.IgnoresValuesPastMax) {
                state.LastLoadError = "The " + list + " holds more than " + std::to_string(kind.MaxInFile) + " " +
                                      kind.ValuesName + "; " + kind.DefaultsUsed + ".";
                st.Env().DialogService().ShowMessage(state.LastLoadError);
                return kind.Defaults();
            }
            ++ignored;
            continue;
        }
        const std::optional<int64_t> v = kind.ReadLine(line);
        // The count rises for unreadable lines that are not blank, and the text is built for the
        // first of them. Three such lines give the first one's text and "2 more such lines".
        if (!v && !TrimBlanks(line).empty() && unreadCount++ == 0)
            unread =
                "Line " + std::to_string(i + 1) + " of the " + list + " is no " + kind.ValueName + ": \"" + line + "\"";
        values.push_back(v.value_or(0));
    }
    std::string note;
    if (unreadCount == 1) note = unread + "; it counts as 0.";
    if (unreadCount > 1)
        note = unread + " (and " + std::to_string(unreadCount - 1) + " more such lines); they count as 0.";
    if (ignored > 0)
        note += (note.empty() ? "" : " ") +
                ("The " + list + " holds more than " + std::to_string(kind.MaxInFile) + " " + kind.ValuesName +
                 "; the " + std::to_string(ignored) + " after them are ignored.");
    state.LastLoadNote = note;
    if (!note.empty()) st.Env().DialogService().ShowMessage(note);
    return values;
}

// ---------------------------------------------------------------------------------------------------

int TSortedValueListDialog::IndexOfValue(double value) const {
    // Items are compared by their value, not their text, so two spellings of one number count as
    // the same item. -1 means not found.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FKind.ValueOf(FItems[i]) == value) return static_cast<int>(i);
    return -1;
}

// Stops at the first item that is not smaller: 30 put into 10, 20, 40 lands at index 2. A value
// already present leaves the list and the changed flag alone.
bool TSortedValueListDialog::Insert(double value, const std::string& text) {
    if (IndexOfValue(value) >= 0) return false;
    size_t at = 0;
    while (at < FItems.size() && FKind.ValueOf(FItems[at]) < value) ++at;
    FItems.insert(FItems.begin() + static_cast<long>(at), text);
    FChanged = true;
    return true;
}

void TSortedValueListDialog::Show() {
    FChanged = false;
    UpdateButtons();
    // Must follow UpdateButtons, which would enable the button again for a selected item.
    FDeleteEnabled = false;
}

void TSortedValueListDialog::UpdateButtons() {
    const double v = FKind.ValueOf(FEditText);
    const bool full = Full();
    // The flags are worked out from the typed text before a full list replaces that text with its
    // notice below.
    FAddEnabled = !full && v >= FKind.MinToAdd && v <= FKind.MaxToAdd && IndexOfValue(v) < 0;
    FDeleteEnabled = FSelected >= 0 && !FAddEnabled;
    FCountText = std::to_string(FItems.size()) + " values";
    FAddTypicalEnabled = !full;
    if (full) FEditText = "List is full!";
}

void TSortedValueListDialog::SetEditText(const std::string& text) {
    FEditText = text;
    FSelected = -1;
    // The comparison is by exact text here, unlike the duplicate check, which goes by value.
    if (FKind.SelectsTypedItem)
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == text) FSelected = static_cast<int>(i);
    UpdateButtons();
}

void TSortedValueListDialog::SelectItem(int index) {
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    FSelected = index;
    FEditText = FItems[static_cast<size_t>(index)];
    UpdateButtons();
}

// A value already in the list is dropped without a message, because the result of Insert is not
// used.
void TSortedValueListDialog::Add() {
    const double v = FKind.ValueOf(FEditText);
    if (v < FKind.MinToAdd || v > FKind.MaxToAdd)
        FState.Env().DialogService().ShowMessage(FKind.OutOfRangeText(FState));
    else
        Insert(v, FKind.ItemText(v));
    UpdateButtons();
    FAddEnabled = false;
}

void TSortedValueListDialog::AddTypical() {
    for (int64_t d : FKind.Defaults()) {
        // Asked again before each value, since the previous insertion may have filled the list;
        // duplicates take no place.
        if (Full()) break;
        const double v = static_cast<double>(d);
        Insert(v, FKind.TypicalItemText(v));
    }
    UpdateButtons();
}

void TSortedValueListDialog::Delete() {
    // A false result means nothing was removed, so the list is not marked as changed.
    if (!RemoveSelectedListItem(FItems, FSelected, FEditText, SignalText(&FState.Env(), "Empty"))) return;
    FChanged = true;
    UpdateButtons();
}

void TSortedValueListDialog::DeleteAll() {
    FItems.clear();
    FChanged = true;
    FSelected = -1;
    FEditText = SignalText(&FState.Env(), "Empty");
    UpdateButtons();
    FAddEnabled = false;
}

void TSortedValueListDialog::SaveIfChanged() {
    if (!FChanged) return;
    std::vector<std::string> lines;
    for (const auto& item : FItems) lines.push_back(FKind.FileLineOfItem ? FKind.FileLineOfItem(item) : item);
    const std::string path = ValueListFilePath(FState, FKind);
    if (!WriteListFileLines(path, lines) && FKind.ReportsFailedWrite)
        FState.Env().DialogService().ShowMessage(std::string("The ") + FKind.ListName + " \"" + path +
                                                 "\" could not be written; the list is unchanged.");
    // Runs after a failed write too, which brings the values in use back to what the file holds.
    FKind.Load(FState);
}

}  // namespace zs
