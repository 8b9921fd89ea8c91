#pragma once
// The user's "Setup Files" folder and the small line-per-value list files kept in it (the bit-rate
// and pattern-length lists).
#include <optional>
#include <string>
#include <vector>

namespace zs {

// UserDataRoot() + "Setup Files/".
std::string SetupFilesFolderPath();

// The lines of a text file without their line ends (LF or CR LF); no value when the file cannot be
// read. `exists` tells a missing file from an unreadable one.
std::optional<std::vector<std::string>> ReadListFileLines(const std::string& path, bool& exists);
// Writes the lines with CR LF, creating the folder when needed; false on any failure.
bool WriteListFileLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace zs
