#include "common/IniFileDot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "common/RegularFile.h"
#include "common/Unicode.h"

namespace zs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string IniTrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsBlankLine(const TIniContent::TLine& line) { return IniTrimBlanks(line.Raw).empty(); }

// Names the program passes must not change the structure of the file.
std::string CheckedSectionName(const std::string& section) {
    std::string s = IniTrimBlanks(section);
    if (s.find_first_of("\r\n]") != std::string::npos)
        throw std::invalid_argument("Invalid ini section name \"" + section + "\"");
    return s;
}

std::string CheckedKeyName(const std::string& key) {
    std::string k = IniTrimBlanks(key);
    if (k.empty() || k.find_first_of("\r\n=") != std::string::npos || k[0] == ';' || k[0] == '[')
        throw std::invalid_argument("Invalid ini key name \"" + key + "\"");
    return k;
}

// A value is one line: a line break in it would start a new key or section in the file.
std::string OneLineValue(const std::string& value) {
    std::string v = value;
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
    return v;
}

bool ParseIniInteger(const std::string& text, int& out) { return TryStrToInt32(IniTrimBlanks(text), out); }

[[noreturn]] void ThrowWriteError(std::string_view what, const std::string& path, const std::string& why) {
    throw EFileWriteError("Cannot write the " + std::string(what) + " \"" + path + "\": " + why, path, why);
}

int gWriteFaultForTests = 0;
[[noreturn]] void ThrowWriteError(std::string_view what, const std::string& path, int err) {
    ThrowWriteError(what, path, std::string(std::strerror(err)));
}

// An open folder, closed with the scope.
class TOpenFolder {
public:
    explicit TOpenFolder(int fd) : FFd(fd) {}
    ~TOpenFolder() {
        if (FFd >= 0) ::close(FFd);
    }
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;
    int Fd() const { return FFd; }
    void Reset(int fd) {
        if (FFd >= 0) ::close(FFd);
        FFd = fd;
    }

private:
    int FFd;
};

// Creates ".<name>.tmp-XXXXXX" in the folder, exclusively, so that it is never a link planted there.
int CreateTemporaryFileAt(int dirfd, const std::string& name, std::string& tmpName) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, ' ');
        for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
        tmpName = "." + name + ".tmp-" + suffix;
        const int fd = ::openat(dirfd, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Replaces the entry of the open folder with the bytes through a temporary file renamed over it: a
// reader finds the old file or the new one, never half of one. A link in the entry's place is refused.
void ReplaceFileAt(int dirfd, const std::string& name, std::string_view text, std::string_view what,
                   const std::string& path) {
    struct stat st {};
    const bool exists = ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode)) ThrowWriteError(what, path, "it is a link, and no file is written through one");
    // A folder, a named pipe or a device in its place is no file to replace.
    if (exists && !S_ISREG(st.st_mode)) ThrowWriteError(what, path, NotRegularFileReason(st.st_mode));
    // The rename would get round the file's own protection, and would throw away a file we could not read.
    if (exists && ::faccessat(dirfd, name.c_str(), R_OK | W_OK, 0) != 0) ThrowWriteError(what, path, errno);

    std::string tmpName;
    const int fd = CreateTemporaryFileAt(dirfd, name, tmpName);
    if (fd < 0) ThrowWriteError(what, path, errno);
    // The lock tells the clean-up at a later start (of this or another copy of the program) that the
    // file is a save in progress, not one a kill left behind.
    ::flock(fd, LOCK_EX);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlinkat(dirfd, tmpName.c_str(), 0);
        ThrowWriteError(what, path, err);
    };
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail(errno);
    if (gWriteFaultForTests != 0) fail(gWriteFaultForTests);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(dirfd, tmpName.c_str(), 0);
        ThrowWriteError(what, path, err);
    }
    if (::renameat(dirfd, tmpName.c_str(), dirfd, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dirfd, tmpName.c_str(), 0);
        ThrowWriteError(what, path, err);
    }
    ::fsync(dirfd);
}

// The real path of an open folder.
std::string RealPathOfFolder(int fd) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::string() : p.string();
}

bool InsideFolder(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

}  // namespace

EFileWriteError::EFileWriteError(const std::string& what, std::string path, std::string reason)
    : std::runtime_error(what), FPath(std::move(path)), FReason(std::move(reason)) {}

std::string WriteFailureReason(const std::exception& e) {
    if (const auto* w = dynamic_cast<const EFileWriteError*>(&e)) return w->Reason();
    return e.what();
}

void SetFileWriteFaultForTests(int errorNumber) { gWriteFaultForTests = errorNumber; }

TIniContent TIniContent::Parse(std::string_view text) {
    TIniContent c;
    // Byte-order marks are no part of the text; an editor may have put in more than one.
    while (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    TSection* current = nullptr;
    // Where the lines of a repeated section go: after the last line of the first one that is not blank.
    size_t insertAt = 0;
    bool merging = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // Every CR at the end of a line belongs to its line break (CR LF, or CR CR LF from a doubled
        // conversion), never to a value: the file is written back with LF alone.
        while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        TLine line;
        line.Raw = std::string(raw);
        std::string t = IniTrimBlanks(raw);
        // A CR that only blanks follow is still part of the line break ("v\r\t" reads as "v").
        while (!t.empty() && (t.back() == '\r' || IsBlank(t.back()))) t.pop_back();
        const size_t close = t.find(']');
        if (!t.empty() && t[0] == '[' && close != std::string::npos) {
            const std::string name = IniTrimBlanks(std::string_view(t).substr(1, close - 1));
            // A section that appears twice is read as one.
            current = c.FindSection(name);
            merging = current != nullptr;
            if (merging) {
                insertAt = current->Lines.size();
                while (insertAt > 0 && IsBlankLine(current->Lines[insertAt - 1])) --insertAt;
            } else {
                c.FSections.push_back(TSection{name, line.Raw, {}});
                current = &c.FSections.back();
            }
            continue;
        }
        if (!current) {
            c.FPreamble.push_back(line.Raw);
            continue;
        }
        const size_t eq = t.find('=');
        if (!t.empty() && t[0] != ';' && eq != std::string::npos) {
            line.Key = IniTrimBlanks(std::string_view(t).substr(0, eq));
            line.Value = IniTrimBlanks(std::string_view(t).substr(eq + 1));
            line.IsEntry = !line.Key.empty();
        }
        if (merging) {
            current->Lines.insert(current->Lines.begin() + static_cast<std::ptrdiff_t>(insertAt++), std::move(line));
        } else {
            current->Lines.push_back(std::move(line));
        }
    }
    return c;
}

std::string TIniContent::Text() const {
    std::string out;
    for (const std::string& l : FPreamble) out += l + "\n";
    for (const TSection& s : FSections) {
        out += s.HeaderRaw + "\n";
        for (const TLine& l : s.Lines) out += l.Raw + "\n";
    }
    return out;
}

const TIniContent::TSection* TIniContent::FindSection(const std::string& name) const {
    const std::string n = IniTrimBlanks(name);
    for (const TSection& s : FSections)
        if (SameName(s.Name, n)) return &s;
    return nullptr;
}

TIniContent::TSection* TIniContent::FindSection(const std::string& name) {
    return const_cast<TSection*>(static_cast<const TIniContent*>(this)->FindSection(name));
}

const TIniContent::TLine* TIniContent::FindEntry(const std::string& section, const std::string& key) const {
    const TSection* s = FindSection(section);
    if (!s) return nullptr;
    const std::string k = IniTrimBlanks(key);
    for (const TLine& l : s->Lines)
        if (l.IsEntry && SameName(l.Key, k)) return &l;
    return nullptr;
}

void TIniContent::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string sectionName = CheckedSectionName(section);
    const std::string keyName = CheckedKeyName(key);
    const std::string v = OneLineValue(value);
    TSection* s = FindSection(sectionName);
    if (!s) {
        // Keep sections apart by a blank line, as people write them.
        if (!FSections.empty()) {
            TSection& last = FSections.back();
            if (last.Lines.empty() || !IsBlankLine(last.Lines.back())) last.Lines.push_back(TLine{});
        } else if (!FPreamble.empty() && !IniTrimBlanks(FPreamble.back()).empty()) {
            FPreamble.emplace_back();
        }
        FSections.push_back(TSection{sectionName, "[" + sectionName + "]", {}});
        s = &FSections.back();
    }
    for (TLine& l : s->Lines) {
        if (l.IsEntry && SameName(l.Key, keyName)) {
            // An unchanged value keeps its line as it was written.
            if (l.Value != IniTrimBlanks(v)) l.Raw = l.Key + "=" + v;
            l.Value = IniTrimBlanks(v);
            return;
        }
    }
    // After the last line that is not blank, so that the blank line before the next section stays.
    size_t at = s->Lines.size();
    while (at > 0 && IsBlankLine(s->Lines[at - 1])) --at;
    TLine line;
    line.Raw = keyName + "=" + v;
    line.IsEntry = true;
    line.Key = keyName;
    line.Value = IniTrimBlanks(v);
    s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void TIniContent::EraseSection(const std::string& section) {
    const std::string n = IniTrimBlanks(section);
    std::erase_if(FSections, [&](const TSection& s) { return SameName(s.Name, n); });
}

void TIniContent::DeleteKey(const std::string& section, const std::string& key) {
    TSection* s = FindSection(section);
    if (!s) return;
    const std::string k = IniTrimBlanks(key);
    std::erase_if(s->Lines, [&](const TLine& l) { return l.IsEntry && SameName(l.Key, k); });
}

std::string IniTextProblem(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return "it holds NUL bytes: it is no text file";
    if (!IsValidUtf8(text)) return "it holds bytes that are not UTF-8 text";
    while (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool inSection = false;
    size_t lineNo = 0, pos = 0;
    while (pos < text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        std::string t = IniTrimBlanks(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        while (!t.empty() && (t.back() == '\r' || IsBlank(t.back()))) t.pop_back();
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[' && t.find(']') != std::string::npos) {
            inSection = true;
            continue;
        }
        const size_t eq = t.find('=');
        const std::string line = "line " + std::to_string(lineNo);
        if (eq == std::string::npos || IniTrimBlanks(std::string_view(t).substr(0, eq)).empty())
            return line + " is neither a [section], a key=value entry nor a comment";
        if (!inSection) return line + " is an entry before the first [section], which is never read";
    }
    return {};
}

TIniContent LoadIniContent(const std::string& path, TFileReadProblem* problem) {
    std::string text;
    if (!ReadWholeFile(path, text, problem)) return TIniContent();
    return TIniContent::Parse(text);
}

void SaveIniContent(const std::string& path, const TIniContent& content) { WriteFileAtomically(path, content.Text()); }

void WriteFileAtomically(const std::string& path, std::string_view text, std::string_view what) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // Replace the file a link points at, not the link.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const TOpenFolder folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd() < 0) ThrowWriteError(what, path, errno);
    ReplaceFileAt(folder.Fd(), target.filename().string(), text, what, path);
}

void WriteFileInsideFolder(const std::string& root, const std::string& path, std::string_view text,
                           std::string_view what) {
    namespace fs = std::filesystem;
    if (root.empty() || path.compare(0, root.size(), root) != 0)
        ThrowWriteError(what, path, "it lies outside the folder " + root);
    std::error_code ec;
    fs::create_directories(root, ec);
    const fs::path rootReal = fs::canonical(root, ec);
    if (ec) ThrowWriteError(what, path, ec.value());
    std::vector<std::string> parts;
    for (size_t b = root.size(); b <= path.size();) {
        const size_t e = std::min(path.find('/', b), path.size());
        if (e > b) parts.push_back(path.substr(b, e - b));
        b = e + 1;
    }
    if (parts.empty() || path.back() == '/') ThrowWriteError(what, path, "it names no file");
    for (const std::string& p : parts)
        if (p == "." || p == "..") ThrowWriteError(what, path, "\"" + p + "\" is not accepted in its path");
    TOpenFolder folder(::open(rootReal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd() < 0) ThrowWriteError(what, path, errno);
    std::string walked = root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        walked += part + "/";
        if (::mkdirat(folder.Fd(), part.c_str(), 0777) != 0 && errno != EEXIST) ThrowWriteError(what, path, errno);
        // A link to a folder is followed only while it stays inside the root: where it really leads is read
        // from the folder it opened, so that it cannot change between the check and the write.
        const int next = ::openat(folder.Fd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) ThrowWriteError(what, path, errno);
        folder.Reset(next);
        const std::string real = RealPathOfFolder(next);
        if (real.empty() || !InsideFolder(real, rootReal.string()))
            ThrowWriteError(what, path,
                            "its folder " + walked + " leads outside " + root +
                                (real.empty() ? std::string() : " (to " + real + ")"));
    }
    ReplaceFileAt(folder.Fd(), parts.back(), text, what, path);
}

std::string TCustomIniFile_Dot::ReadString(const std::string& Section, const std::string& Ident,
                                           const std::string& Default) {
    std::string result = Default;
    ReadContent([&](const TIniContent& c) {
        if (const TIniContent::TLine* l = c.FindEntry(Section, Ident)) result = l->Value;
    });
    return result;
}

void TCustomIniFile_Dot::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    ChangeContent([&](TIniContent& c) { c.SetValue(Section, Ident, Value); });
}

int TCustomIniFile_Dot::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
    int v = 0;
    return ParseIniInteger(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TCustomIniFile_Dot::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

bool TCustomIniFile_Dot::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile_Dot::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile_Dot::ReadFloat(const std::string& Section, const std::string& Name, double Default) {
    static const std::string marker = "DefaultValue";
    const std::string s = ReadString(Section, Name, marker);
    if (s == marker) return Default;
    try {
        return StrToFloatDot(s);
    } catch (const std::invalid_argument&) {
        // A text that is no number with "." as its only decimal point ("1,5") reads as 0, and three
        // falling tones tell the user the file holds something it cannot read. The tones do not wait.
        IDialogService& d = FDialogs ? *FDialogs : DefaultDialogService();
        for (const int hz : {2300, 2000, 1800}) d.BeepTone(hz, 1000);
        return 0;
    }
}

void TCustomIniFile_Dot::WriteFloat(const std::string& Section, const std::string& Name, double Value) {
    WriteString(Section, Name, FloatToStrDot(Value));
}

bool TCustomIniFile_Dot::SectionExists(const std::string& Section) {
    bool found = false;
    ReadContent([&](const TIniContent& c) { found = c.FindSection(Section) != nullptr; });
    return found;
}

bool TCustomIniFile_Dot::ValueExists(const std::string& Section, const std::string& Ident) {
    bool found = false;
    ReadContent([&](const TIniContent& c) { found = c.FindEntry(Section, Ident) != nullptr; });
    return found;
}

std::vector<std::string> TCustomIniFile_Dot::ReadSection(const std::string& Section) {
    std::vector<std::string> keys;
    for (auto& kv : ReadSectionValues(Section)) keys.push_back(std::move(kv.first));
    return keys;
}

std::vector<std::string> TCustomIniFile_Dot::ReadSections() {
    std::vector<std::string> names;
    ReadContent([&](const TIniContent& c) {
        for (const auto& s : c.Sections()) names.push_back(s.Name);
    });
    return names;
}

std::vector<std::pair<std::string, std::string>> TCustomIniFile_Dot::ReadSectionValues(const std::string& Section) {
    std::vector<std::pair<std::string, std::string>> values;
    ReadContent([&](const TIniContent& c) {
        const TIniContent::TSection* s = c.FindSection(Section);
        if (!s) return;
        for (const auto& l : s->Lines) {
            if (!l.IsEntry) continue;
            // A key written twice counts once, with its first value, as reads see it.
            const bool seen =
                std::any_of(values.begin(), values.end(), [&](const auto& kv) { return SameName(kv.first, l.Key); });
            if (!seen) values.emplace_back(l.Key, l.Value);
        }
    });
    return values;
}

void TCustomIniFile_Dot::EraseSection(const std::string& Section) {
    ChangeContent([&](TIniContent& c) { c.EraseSection(Section); });
}

void TCustomIniFile_Dot::DeleteKey(const std::string& Section, const std::string& Ident) {
    ChangeContent([&](TIniContent& c) { c.DeleteKey(Section, Ident); });
}

TMemIniFile_Dot::TMemIniFile_Dot(const std::string& fileName, IDialogService* dialogs)
    : TCustomIniFile_Dot(fileName, dialogs), FContent(LoadIniContent(fileName, &FReadProblem)) {
    // A missing file is an empty one here, as it always was.
    if (FReadProblem.Missing) FReadProblem = {};
}

void TMemIniFile_Dot::UpdateFile() { SaveIniContent(FileName(), FContent); }

void TIniFile_Dot::ReadContent(const std::function<void(const TIniContent&)>& reader) const {
    reader(LoadIniContent(FileName()));
}

void TIniFile_Dot::ChangeContent(const std::function<void(TIniContent&)>& change) {
    TIniContent c = LoadIniContent(FileName());
    const std::string before = c.Text();
    change(c);
    // Nothing to store: leave the file (or its absence) alone.
    if (c.Text() != before) SaveIniContent(FileName(), c);
}

bool IsAtomicWriteTemporaryName(std::string_view n) {
    constexpr std::string_view kTmp = ".tmp-";
    constexpr size_t kRandom = 6;  // mkstemp's XXXXXX
    if (n.size() < 1 + 1 + kTmp.size() + kRandom || n[0] != '.') return false;
    if (n.substr(n.size() - kRandom - kTmp.size(), kTmp.size()) != kTmp) return false;
    for (const char c : n.substr(n.size() - kRandom))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace zs
