#pragma once
// Ini files whose real numbers always use "." as decimal separator, so they read back whatever the
// user's locale. Syntax: "[Section]" lines, "Key=Value" lines, ";" comment lines; section and key names
// compare without regard to ASCII letter case; keys and values are trimmed of blanks. Files are UTF-8
// (a byte-order mark is skipped) with LF or CR LF line ends and are written with LF. Lines that are not
// changed are written back as they were read, in their order; new sections and keys are appended.
// A file is replaced atomically (temporary file in the same folder, then rename), so a crash never
// leaves a half-written file. A file that cannot be read gives empty content; one that cannot be
// written raises std::runtime_error naming the path.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/RegularFile.h"

namespace zs {

class IDialogService;

// The content of an ini file as lines.
class TIniContent {
public:
    struct TLine {
        std::string Raw;  // the line as written to the file
        bool IsEntry = false;
        std::string Key;
        std::string Value;
    };
    struct TSection {
        std::string Name;
        std::string HeaderRaw;
        std::vector<TLine> Lines;
    };

    static TIniContent Parse(std::string_view text);
    std::string Text() const;

    const TSection* FindSection(const std::string& name) const;
    TSection* FindSection(const std::string& name);
    const TLine* FindEntry(const std::string& section, const std::string& key) const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    const std::vector<TSection>& Sections() const { return FSections; }

private:
    std::vector<std::string> FPreamble;  // lines before the first section, kept but not read
    std::vector<TSection> FSections;
};

// What the writers below throw: what() reads "Cannot write the <what> "<path>": <reason>"; Reason() is the
// system's own words ("No space left on device"), for messages that name the file themselves.
class EFileWriteError : public std::runtime_error {
public:
    EFileWriteError(const std::string& what, std::string path, std::string reason);
    const std::string& Path() const { return FPath; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FPath;
    std::string FReason;
};
// The reason of a failed write: Reason() of an EFileWriteError, what() of anything else.
std::string WriteFailureReason(const std::exception& e);

// Tests stand in for a full disk: while the number is not 0, every data write of the writers below fails
// with it as the kernel's write would, after the temporary file was made (which is then removed).
void SetFileWriteFaultForTests(int errorNumber);

// Why the text is not an ini file as the reader takes it (empty when it is): NUL bytes or bytes that are
// not UTF-8, a line that is neither blank, a ";" or "#" comment, a "[section]" nor a "key=value" entry, or
// an entry before the first section (which is never read). The first fault found, with its line number.
std::string IniTextProblem(std::string_view text);

// Reads a file; empty content when it is missing, is no regular file or cannot be read (problem says why).
TIniContent LoadIniContent(const std::string& path, TFileReadProblem* problem = nullptr);
// Replaces the file atomically; throws EFileWriteError naming the path on failure.
void SaveIniContent(const std::string& path, const TIniContent& content);
// Replaces a file with the bytes given, atomically, as SaveIniContent does (for ini files in other
// encodings, and other files); throws EFileWriteError naming what was written ("ini file") and the
// path on failure; the old file is then left as it was. A link at the path is followed: the file it points at is
// replaced.
void WriteFileAtomically(const std::string& path, std::string_view bytes, std::string_view what = "ini file");
// The same for a file that must stay inside the folder root (the path starts with root): missing folders
// are made, a folder link is followed only while it leads to a folder inside root (root itself may be a
// link), and a link in the file's own place is refused, never followed or replaced.
void WriteFileInsideFolder(const std::string& root, const std::string& path, std::string_view bytes,
                           std::string_view what);
// A name WriteFileAtomically gives its temporary file, held under an exclusive flock() until it is
// renamed: ".", a name, ".tmp-" and six letters or digits.
bool IsAtomicWriteTemporaryName(std::string_view fileName);

// The operations both ini-file classes share.
class TCustomIniFile_Dot {
public:
    // A damaged real beeps through dialogs (the state's service; without it the default one).
    explicit TCustomIniFile_Dot(std::string fileName, IDialogService* dialogs = nullptr)
        : FFileName(std::move(fileName)), FDialogs(dialogs) {}
    virtual ~TCustomIniFile_Dot() = default;
    TCustomIniFile_Dot(const TCustomIniFile_Dot&) = delete;
    TCustomIniFile_Dot& operator=(const TCustomIniFile_Dot&) = delete;

    const std::string& FileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
    virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    // Decimal, or hexadecimal after "$" or "0x"; Default for a missing key or a bad text.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    // Any integer other than 0 reads as true; written as "1" or "0".
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    // "." is the only decimal point. Default for a missing key and the marker "DefaultValue"; 0, with three
    // tones of 2300, 2000 and 1800 Hz, for a text that is not a number ("1,5", "").
    double ReadFloat(const std::string& Section, const std::string& Name, double Default);
    void WriteFloat(const std::string& Section, const std::string& Name, double Value);

    bool SectionExists(const std::string& Section);
    bool ValueExists(const std::string& Section, const std::string& Ident);
    // Key names of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& Section);
    std::vector<std::string> ReadSections();
    // (key, value) pairs of a section, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& Section);
    virtual void EraseSection(const std::string& Section);
    virtual void DeleteKey(const std::string& Section, const std::string& Ident);
    virtual void UpdateFile() = 0;

protected:
    // Hands the content to read to the reader: the memory copy, or the file as it is now.
    virtual void ReadContent(const std::function<void(const TIniContent&)>& reader) const = 0;
    // Applies a change and stores it as the class does.
    virtual void ChangeContent(const std::function<void(TIniContent&)>& change) = 0;

private:
    std::string FFileName;
    IDialogService* FDialogs;
};

// Held in memory; UpdateFile writes it back.
class TMemIniFile_Dot : public TCustomIniFile_Dot {
public:
    explicit TMemIniFile_Dot(const std::string& fileName, IDialogService* dialogs = nullptr);
    void UpdateFile() override;
    // Why the file gave no content when it was read (its Reason is empty when it was read or is missing).
    const TFileReadProblem& ReadProblem() const { return FReadProblem; }

protected:
    void ReadContent(const std::function<void(const TIniContent&)>& reader) const override { reader(FContent); }
    void ChangeContent(const std::function<void(TIniContent&)>& change) override { change(FContent); }

private:
    TFileReadProblem FReadProblem;
    TIniContent FContent;
};

// Reads the file at every call and writes it at every change.
class TIniFile_Dot : public TCustomIniFile_Dot {
public:
    explicit TIniFile_Dot(const std::string& fileName, IDialogService* dialogs = nullptr)
        : TCustomIniFile_Dot(fileName, dialogs) {}
    void UpdateFile() override {}

protected:
    void ReadContent(const std::function<void(const TIniContent&)>& reader) const override;
    void ChangeContent(const std::function<void(TIniContent&)>& change) override;
};

}  // namespace zs
