/*
 * Locates the folder of the list files, reads and writes them as lines of text, and deletes an
 * entry from a list held in memory. Reading and writing report failure through the return value
 * and an optional reason string. Lines leave with CR LF and come back with either ending stripped.
 */
#include "signal/SetupListFiles.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "common/IniFileDot.h"
#include "core/UserDataFolders.h"
#include "signal/SignalTier.h"

namespace zs {

std::string SetupFilesFolderPath(const TSignalTier& st) {
    const std::string& slot = st.Core.Folders[SetupFilesFolder];
    if (slot.empty()) return UserDataRoot() + "Setup Files/";
    return (slot.back() == '/') ? slot : slot + "/";
}

std::optional<std::vector<std::string>> ReadListFileLines(const std::string& path, bool& exists, std::string* why) {
    std::string bytes;
    TFileReadProblem problem;
    exists = true;
    if (!ReadWholeFile(path, bytes, &problem)) {
        exists = !problem.Missing;
        if (why) *why = problem.Reason;
        return std::nullopt;
    }
    std::istringstream in(std::move(bytes));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // getline cuts only at LF, so a CR LF file leaves a CR at the end of each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool WriteListFileLines(const std::string& path, const std::vector<std::string>& lines, std::string* why) {
    std::error_code ec;
    const std::filesystem::path p(path);
    // The error_code overload keeps a folder failure from throwing, as this call stands outside
    // the try block.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    try {
        WriteFileAtomically(path, text, "list file");
        return true;
    } catch (const std::exception& e) {
        if (why) *why = WriteFailureReason(e);
        return false;
    }
}

bool RemoveSelectedListItem(std::vector<std::string>& items, int& selected, std::string& editText,
                            const std::string& emptyText) {
    if (selected < 0 || selected >= static_cast<int>(items.size())) return false;
    items.erase(items.begin() + selected);
    if (items.empty()) {
        selected = -1;
        editText = emptyText;
    } else {
        // The next item slides into the freed place; with three items, deleting index 2 selects 1,
        // deleting index 0 keeps 0.
        selected = std::min(selected, static_cast<int>(items.size()) - 1);
        editText = items[static_cast<size_t>(selected)];
    }
    return true;
}

}  // namespace zs
