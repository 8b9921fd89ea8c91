#pragma once
// A language file: an ini file in which the entry called N of section S is stored in [S] under the
// name "S:N", with entry names matched with letter case significant. Values that hold line breaks,
// quotes, "#" or blanks at either end are stored in quoted form ('text' runs and #code characters).
// Files are read as UTF-16 or UTF-8 by their byte-order mark (UTF-8 without one) and written as
// UTF-16 little endian with a byte-order mark and CR LF line ends.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/RegularFile.h"

namespace zs {

class IDialogService;

// The quoted form of a text, or the text itself when it needs none.
std::string EncodeLangValue(const std::string& text);
// Decodes a stored value (leading markers removed, quoted form decoded). On a malformed quoted form
// `ok` becomes false and the text decoded up to the fault is returned.
std::string DecodeLangValue(const std::string& raw, bool& ok);
// The text of a language file's bytes.
std::string LangFileBytesToUtf8(std::string_view bytes);

class TLangIniFile {
public:
    // Reads the file when `load` is set and it exists; a missing or unreadable file gives no entries.
    explicit TLangIniFile(std::string fileName, IDialogService* dialogs = nullptr, bool load = true);

    const std::string& FileName() const { return FFileName; }
    // Why the file gave no entries when it was read: empty when it was read, or not asked for.
    const TFileReadProblem& ReadProblem() const { return FReadProblem; }

    // Result "Undefined" when the entry is absent.
    std::string LangReadString(const std::string& Sect, const std::string& Pole);
    void LangWriteString(const std::string& Sect, const std::string& Pole, const std::string& Value);
    void LangWriteInteger(const std::string& Sect, const std::string& Pole, int Value);
    // Kept for its callers' sake: reads nothing and answers 2.
    int LangReadInteger(const std::string& Sect, const std::string& Pole) const;

    bool EntryExists(const std::string& Sect, const std::string& Pole) const;
    // The value as stored, or Default.
    std::string ReadRaw(const std::string& Sect, const std::string& Pole, const std::string& Default) const;
    void WriteRaw(const std::string& Sect, const std::string& Pole, const std::string& Value);

    // Writes the file (atomically); throws std::runtime_error naming the path on failure.
    void UpdateFile() const;
    // The file's text (UTF-8) as UpdateFile writes it.
    std::string Text() const;

private:
    struct TSection {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Entries;  // stored name, raw value
    };
    const std::string* FindRaw(const std::string& Sect, const std::string& Pole) const;

    std::string FFileName;
    IDialogService* FDialogs;
    TFileReadProblem FReadProblem;
    std::vector<TSection> FSections;
};

}  // namespace zs
