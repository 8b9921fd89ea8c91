#pragma once
// The user's "Setup Files" folder and the small line-per-value list files kept in it (the bit-rate
// and pattern-length lists).
#include <optional>
#include <string>
#include <vector>

namespace zs {

// UserDataRoot() + "Setup Files/".
struct TSignalTier;
// The "Setup Files" data folder of the running program (its folder slot once start-up has made it).
std::string SetupFilesFolderPath(const TSignalTier& st);

// The lines of a text file without their line ends (LF or CR LF); no value when the file cannot be
// read (why: the reason). `exists` tells a missing file from an unreadable one.
std::optional<std::vector<std::string>> ReadListFileLines(const std::string& path, bool& exists,
                                                          std::string* why = nullptr);
// Writes the lines with CR LF, creating the folder when needed, and replaces the file at once; false on
// any failure (why: the reason), the file then as it was.
bool WriteListFileLines(const std::string& path, const std::vector<std::string>& lines, std::string* why = nullptr);

// The "Delete" of the list dialogs: removes the selected item; the selection stays at its place or
// moves to the last item, and the edit text shows it; an emptied list shows emptyText. False when
// nothing was selected.
bool RemoveSelectedListItem(std::vector<std::string>& items, int& selected, std::string& editText,
                            const std::string& emptyText);

}  // namespace zs
