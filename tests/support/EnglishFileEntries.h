#pragma once
// The entries the translators' English file holds, in their order (core/EnglishFileEntries.txt), and the
// entries of the "Resource Strings" section of a written language file's text.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestsDir.h"

namespace zs::test {

inline const char* const kSeparatorKeyPrefix = " К О М М Е Н Т А Р И Й - ";

// The keys of the fixture: a quoted key as it stands, a separator as its prefix and title.
inline std::vector<std::string> EnglishFileKeys() {
    std::ifstream in(TestsDir() + "/core/EnglishFileEntries.txt");
    if (!in) throw std::runtime_error("core/EnglishFileEntries.txt is missing");
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open == std::string::npos || close <= open) throw std::runtime_error("bad fixture line: " + line);
        const std::string quoted = line.substr(open + 1, close - open - 1);
        keys.push_back(line.rfind("separator ", 0) == 0 ? kSeparatorKeyPrefix + quoted : quoted);
    }
    return keys;
}

// Where a list of keys parts from the English file's, by the keys' names ("" when they agree): every key
// the file has and the list lacks, every key the list has and the file lacks, or else the first place the
// order differs. A plain comparison of the two lists shows them cut off long before the key.
inline std::string KeyListDifference(const std::vector<std::string>& got, const std::vector<std::string>& file) {
    if (got == file) return {};
    auto has = [](const std::vector<std::string>& v, const std::string& k) {
        for (const std::string& e : v)
            if (e == k) return true;
        return false;
    };
    std::string r;
    for (size_t i = 0; i < file.size(); ++i)
        if (!has(got, file[i]))
            r += "missing \"" + file[i] + "\" (entry " + std::to_string(i + 1) + " of the English file)\n";
    for (size_t i = 0; i < got.size(); ++i)
        if (!has(file, got[i])) r += "not in the English file: \"" + got[i] + "\"\n";
    if (r.empty()) {
        size_t i = 0;
        while (i < got.size() && i < file.size() && got[i] == file[i]) ++i;
        r = "entry " + std::to_string(i + 1) + " is \"" + (i < got.size() ? got[i] : std::string()) +
            "\" where the English file has \"" + (i < file.size() ? file[i] : std::string()) + "\"\n";
    }
    return r;
}

// The entry names of a section (after "Section:"), in file order, from a language file's text.
inline std::vector<std::string> SectionEntries(const std::string& text, const std::string& section) {
    std::vector<std::string> names;
    const std::string head = "[" + section + "]";
    bool inside = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inside = line == head;
            continue;
        }
        const std::string prefix = section + ":";
        const size_t eq = line.find('=');
        if (inside && line.rfind(prefix, 0) == 0 && eq != std::string::npos)
            names.push_back(line.substr(prefix.size(), eq - prefix.size()));
    }
    return names;
}

// The section names of a language file's text, in file order.
inline std::vector<std::string> SectionNames(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            names.push_back(line.substr(1, line.size() - 2));
    }
    return names;
}

}  // namespace zs::test
