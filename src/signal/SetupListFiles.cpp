#include "signal/SetupListFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/UserDataFolders.h"
#include "signal/SignalTier.h"

namespace zs {

std::string SetupFilesFolderPath(const TSignalTier& st) {
    const std::string& slot = st.Core.Folders[SetupFilesFolder];
    if (slot.empty()) return UserDataRoot() + "Setup Files/";
    return (slot.back() == '/') ? slot : slot + "/";
}

std::optional<std::vector<std::string>> ReadListFileLines(const std::string& path, bool& exists) {
    std::error_code ec;
    exists = std::filesystem::exists(path, ec);
    if (!exists) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) return std::nullopt;
    return lines;
}

bool WriteListFileLines(const std::string& path, const std::vector<std::string>& lines) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& l : lines) out << l << "\r\n";
    out.flush();
    return static_cast<bool>(out);
}

bool RemoveSelectedListItem(std::vector<std::string>& items, int& selected, std::string& editText,
                            const std::string& emptyText) {
    if (selected < 0 || selected >= static_cast<int>(items.size())) return false;
    items.erase(items.begin() + selected);
    if (items.empty()) {
        selected = -1;
        editText = emptyText;
    } else {
        selected = std::min(selected, static_cast<int>(items.size()) - 1);
        editText = items[static_cast<size_t>(selected)];
    }
    return true;
}

}  // namespace zs
