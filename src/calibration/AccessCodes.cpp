/*
 * Keeps access codes as salted yescrypt hashes in a small text file and decides from them whether
 * a service entry opens. Storing a code checks its shape, reads the present file, hashes the code
 * and renames a complete new file into place. A try reads the file afresh, hashes the typed text
 * with the stored strings and sets grants in a TAccessState that the caller owns. Both ways go
 * through ReadAccessCodeFile, so a file that one refuses is refused by the other. BeginAccess
 * decides whether a prompt opens; TryAccessCode then runs once per entered text, since it raises
 * the try count and empties the text.
 */
#include "calibration/AccessCodes.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/RegularFile.h"
#include "core/UserDataFolders.h"

namespace zs {

namespace {

// Indexed by the value of TAccessCodeKind, so the order must follow the enum. The words also stand
// before the colon in the file: changing one makes existing files fail to parse.
const char* const kKindWords[kAccessCodeKindCount] = {"adjustment", "privileged", "probe"};
// A code file is a few lines; anything larger is not one.
constexpr off_t kMaxFileBytes = 16 * 1024;

// The ranges are spelled out because isalpha depends on the locale and is undefined for negative
// char values.
bool CodeIsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// The 64 characters of crypt's own base-64 alphabet: 52 letters, 10 digits, '.' and '/'.
bool IsCryptChar(char c) { return CodeIsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '/'; }

// An empty string passes, so callers have to check the length as well.
bool AllLetters(const std::string& s) {
    for (char c : s)
        if (!CodeIsAsciiLetter(c)) return false;
    return true;
}

// '\r' counts as blank, so a file with CRLF line ends parses like one with LF. A string of nothing
// but blanks ends with b == e and gives an empty result.
std::string CodeTrimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// The whole file, at most kMaxFileBytes; refuses what is not a regular file or may be changed by others
// (a link is followed: the file it leads to is the one checked).
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error) {
    // A named pipe or a device in its place is refused before it could hold the program.
    TFileReadProblem problem;
    const TOpenFile file = OpenRegularFileForReading(path, &problem);
    if (!file.IsOpen()) {
        error = problem.Missing ? "The access-code file " + path + " does not exist"
                                : "The access-code file " + path + " can't be read: " + problem.Reason;
        return false;
    }
    const int fd = file.Fd();
    struct stat info {};
    // Asks about the open descriptor, not the path, so mode and size belong to the very file read
    // below, even if the path is pointed elsewhere meanwhile.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        error = "The access-code file " + path + " can't be read: " + std::strerror(errno);
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = "The access-code file " + path +
                " is writable by other users and is not used: only its owner may change it (chmod go-w)";
        ok = false;
    } else if (info.st_size > kMaxFileBytes) {
        error = "The access-code file " + path + " is too large to be one";
        ok = false;
    }
    if (ok) {
        // One byte more than the limit, so that a file which grew after fstat is noticed: 16384
        // bytes are accepted, 16385 are too many. The buffer keeps its size throughout, which
        // leaves a single block to wipe.
        std::string buf(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
        size_t got = 0;
        while (got < buf.size()) {
            const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            // A signal interrupted the read before any byte came; that is no error, and the same
            // read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "The access-code file " + path + " can't be read: " + std::strerror(errno);
                ok = false;
                break;
            }
            // Only 0 means the end of the file. A read may bring fewer bytes than asked for, so a
            // short one just continues the loop.
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        if (ok && got > static_cast<size_t>(kMaxFileBytes)) {
            error = "The access-code file " + path + " is too large to be one";
            ok = false;
        }
        // `text` is touched only on success; it is then a second copy, which the caller has to
        // wipe.
        if (ok) text.assign(buf.data(), got);
        WipeString(buf);
    }
    return ok;
}

}  // namespace

// There is no range check: the kind must be one of the enumerators, as it is used directly as an
// index.
const char* AccessCodeKindWord(TAccessCodeKind kind) { return kKindWords[static_cast<int>(kind)]; }

// The match is exact, upper and lower case included; `kind` keeps its value when the word is
// unknown.
bool ParseAccessCodeKind(const std::string& word, TAccessCodeKind& kind) {
    for (int k = 0; k < kAccessCodeKindCount; ++k)
        if (word == kKindWords[k]) {
            kind = static_cast<TAccessCodeKind>(k);
            return true;
        }
    return false;
}

bool AccessCodeShapeValid(TAccessCodeKind kind, const std::string& code) {
    switch (kind) {
        case ackAdjustment: {
            // The size is tested first, so the indexes up to 6 below are in range. "A1b-2C3"
            // passes, while "A1b2C3d" fails because its fourth character is no dash.
            if (code.size() != 7 || code[3] != '-') return false;
            for (size_t i : {0u, 1u, 2u, 4u, 5u, 6u})
                if (!CodeIsAsciiLetter(code[i]) && !IsAsciiDigit(code[i])) return false;
            return true;
        }
        case ackPrivileged: return code.size() == 8 && AllLetters(code);
        case ackProbeTest: return code.size() == 6 && AllLetters(code);
    }
    // Reached only with a value outside the enumerators, for which no code is valid.
    return false;
}

const char* AccessCodeShapeText(TAccessCodeKind kind) {
    switch (kind) {
        case ackAdjustment: return "7 characters: three letters or digits, a dash, three letters or digits";
        case ackPrivileged: return "one word of 8 letters";
        case ackProbeTest: return "one word of 6 letters";
    }
    return "";
}

// The folder and the name are joined without a separator, so ProgramResourcesFolder has to supply
// the trailing one.
std::string AccessCodesFilePath(const std::string& overridePath) {
    return overridePath.empty() ? ProgramResourcesFolder() + kAccessCodesFileName : overridePath;
}

bool IsYescryptString(const std::string& s) {
    // "$y$" params "$" salt "$" 43 characters of hash.
    if (s.rfind("$y$", 0) != 0) return false;
    size_t pos = 3;
    // Fields 0 and 1 end at the next '$', field 2 at the end of the string. For "$y$j9T$salt$hash"
    // pos goes 3, 7, 12, and the last field is then refused for having 4 characters instead of 43.
    for (int field = 0; field < 3; ++field) {
        const size_t end = field < 2 ? s.find('$', pos) : s.size();
        // Catches a missing '$' and an empty field, and must come before the loop, which would
        // otherwise run up to npos.
        if (end == std::string::npos || end == pos) return false;
        // '$' is not in the alphabet, so a surplus field shows up here as a bad character in the
        // hash.
        for (size_t i = pos; i < end; ++i)
            if (!IsCryptChar(s[i])) return false;
        if (field == 2 && end - pos != 43) return false;
        pos = end + 1;
    }
    return true;
}

bool ReadAccessCodeFile(const std::string& path, TAccessCodeFile& file, std::string& error) {
    // Emptied first and filled only after the last line has passed, so the caller never gets part
    // of a file.
    file = {};
    std::string text;
    if (!ReadSmallFile(path, text, error)) return false;
    TAccessCodeFile read;
    bool any = false, ok = true;
    int lineNo = 0;
    size_t pos = 0;
    while (ok && pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without '\n' runs to the end of the text; pos then lands one past the size
        // and ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = CodeTrimmed(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') {
            WipeString(line);
            continue;
        }
        const size_t colon = line.find(':');
        TAccessCodeKind kind{};
        // The first colon splits the line. A hash can't contain one, so a second colon makes the
        // line invalid.
        std::string hash = colon == std::string::npos ? std::string() : CodeTrimmed(line.substr(colon + 1));
        // The order of the tests matters: a missing colon stops before the substr, and an unknown
        // word stops before `kind` is used as an index. A repeated kind is recognised by the hash
        // already stored for it.
        if (colon == std::string::npos || !ParseAccessCodeKind(CodeTrimmed(line.substr(0, colon)), kind) ||
            !IsYescryptString(hash) || !read.Hashes[static_cast<size_t>(kind)].empty()) {
            error = "Line " + std::to_string(lineNo) + " of the access-code file " + path + " is not a valid line";
            ok = false;
        } else {
            read.Hashes[static_cast<size_t>(kind)] = hash;
            any = true;
        }
        WipeString(hash);
        WipeString(line);
    }
    WipeString(text);
    // A file of comments alone is an error too, so StoreAccessCode also refuses to replace an
    // existing file without codes.
    if (ok && !any) {
        error = "The access-code file " + path + " holds no code";
        ok = false;
    }
    // The caller receives its own copy of the hashes and has to wipe it; the loop below covers
    // only the local one.
    if (ok) file = read;
    for (std::string& h : read.Hashes) WipeString(h);
    return ok;
}

// Lines come out in enum order and parse back through ReadAccessCodeFile if at least one valid
// hash is set. Comments a user added to an earlier file are not carried over, since
// TAccessCodeFile holds hashes only.
std::string AccessCodeFileText(const TAccessCodeFile& file) {
    std::string text = "# zarnsample access codes: salted yescrypt hashes, one line per kind\n";
    for (int k = 0; k < kAccessCodeKindCount; ++k)
        if (!file.Hashes[static_cast<size_t>(k)].empty())
            text += std::string(kKindWords[k]) + ": " + file.Hashes[static_cast<size_t>(k)] + "\n";
    return text;
}

std::string HashAccessCode(const std::string& code, int cost, std::string& error) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Random bytes come from the system when none are given.
    if (!crypt_gensalt_rn("$y$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting)) {
        error = std::string("No salt for the access code could be made: ") + std::strerror(errno);
        return {};
    }
    // crypt_data is too large to put on the stack lightly, and make_unique zeroes it, as crypt_r
    // requires before the first use.
    auto data = std::make_unique<crypt_data>();
    std::string hash;
    // crypt_r can report failure with a null pointer or with a string that starts with '*', so the
    // result counts only if it has the full yescrypt form.
    const char* out = crypt_r(code.c_str(), setting, data.get());
    if (out && IsYescryptString(out))
        hash = out;
    else
        error = "The access code could not be hashed";
    // `out` points into this block, so the hash had to be copied before the block is overwritten.
    explicit_bzero(data.get(), sizeof(crypt_data));
    return hash;
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    // The length is not hidden: strings of different sizes return at once.
    if (a.size() != b.size()) return false;
    // Differences are collected with OR and judged only after the last byte: 'a' (0x61) against
    // 'c' (0x63) leaves 0x02 set to the end. volatile keeps the compiler from turning the loop
    // into one that stops early.
    volatile unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

bool AccessCodeMatches(const std::string& storedHash, const std::string& typed) {
    // Anything but a whole yescrypt string would make crypt_r pick a weaker method, or fail.
    if (!IsYescryptString(storedHash)) return false;
    auto data = std::make_unique<crypt_data>();
    // The stored string serves as the setting: crypt_r takes the parameters and salt from its
    // front, so the right text reproduces the whole string, hash included.
    const char* out = crypt_r(typed.c_str(), storedHash.c_str(), data.get());
    bool match = false;
    if (out) {
        std::string computed(out);
        match = IsYescryptString(computed) && ConstantTimeEquals(computed, storedHash);
        WipeString(computed);
    }
    explicit_bzero(data.get(), sizeof(crypt_data));
    return match;
}

void WipeString(std::string& s) {
    // Must come before clear(), after which the size is 0 and nothing would be overwritten.
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

bool StoreAccessCode(const std::string& path, TAccessCodeKind kind, const std::string& code, int cost,
                     std::string& error) {
    if (!AccessCodeShapeValid(kind, code)) {
        error = std::string("An access code of kind \"") + AccessCodeKindWord(kind) + "\" must be " +
                AccessCodeShapeText(kind);
        return false;
    }
    TAccessCodeFile file;
    // Without a file the hashes start out empty and the first code creates it. An existing file
    // must parse completely, because the other kinds' lines are written back from what was read
    // here.
    if (::access(path.c_str(), F_OK) == 0 && !ReadAccessCodeFile(path, file, error)) {
        error += "; it was left as it is";
        return false;
    }
    std::string hash = HashAccessCode(code, cost, error);
    if (hash.empty()) return false;
    file.Hashes[static_cast<size_t>(kind)] = hash;
    std::string text = AccessCodeFileText(file);

    // Beside the target and thus in the same directory, where rename can replace the old file in
    // one step: a reader finds either the old content or the new.
    const std::string temp = path + ".new";
    bool ok = false;
    // Without blocking: a named pipe planted in the temporary file's place would wait for a reader.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        // With fd at -1 the whole writing block is skipped, unlink included, so whatever stands at
        // the temporary path stays there.
        fd = -1;
        error =
            "The access-code file " + path + " can't be written: " + temp + ": " + NotRegularFileReason(info.st_mode);
    } else if (fd < 0) {
        error = "The access-code file " + path + " can't be written: " + std::strerror(errno);
    }
    if (fd >= 0) {
        // The mode given to open is cut by the umask and has no effect on a leftover temporary
        // file; this sets 0644 in both cases. ReadSmallFile would refuse a file with group or
        // other write permission.
        ok = ::fchmod(fd, 0644) == 0;
        size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                ok = false;
            else
                done += static_cast<size_t>(n);
        }
        // The data has to reach the disk before the rename, or a crash could leave the final name
        // on an incomplete file.
        ok = ok && ::fsync(fd) == 0;
        // errno is read here because close and unlink below may change it.
        if (!ok) error = "The access-code file " + path + " can't be written: " + std::strerror(errno);
        // The descriptor is closed in either case, but a failing close is reported only if nothing
        // failed earlier, so the first error survives.
        if (::close(fd) != 0 && ok) {
            error = "The access-code file " + path + " can't be written: " + std::strerror(errno);
            ok = false;
        }
        if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
            error = "The access-code file " + path + " can't be replaced: " + std::strerror(errno);
            ok = false;
        }
        if (!ok) ::unlink(temp.c_str());
    }
    WipeString(text);
    WipeString(hash);
    for (std::string& h : file.Hashes) WipeString(h);
    return ok;
}

// ---- The prompts' state ----

TAccessStep BeginAccess(TAccessState& state, TAccessMode mode, bool demo) {
    // Asked before the tries: a grant won on the third try leaves the count at 3, which would
    // otherwise answer with a beep.
    if (AccessGranted(state, mode)) return asGranted;
    // Demo mode sets the same flag as a right code, so DropAccessGrants ends it the same way. It
    // works even after three failed tries and leaves Privileged alone.
    if (demo) {
        (mode == amProbeTest ? state.ProbeTestGranted : state.AdjustmentGranted) = true;
        return asGranted;
    }
    const uint8_t tries = mode == amProbeTest ? state.ProbeTestTries : state.AdjustmentTries;
    return tries >= 3 ? asBeep : asPrompt;
}

TAccessTry TryAccessCode(TAccessState& state, TAccessMode mode, std::string& typed) {
    uint8_t& tries = mode == amProbeTest ? state.ProbeTestTries : state.AdjustmentTries;
    // Counted before the file is read, so a try against an unusable file is spent too. The count
    // stops at 255, since wrapping to 0 would open the prompt again.
    if (tries < 255) ++tries;
    TAccessCodeFile file;
    std::string error;
    // A file that can't be used grants nothing; the hashes of one that can are wiped once compared.
    const bool read = ReadAccessCodeFile(AccessCodesFilePath(state.HashFilePath), file, error);
    if (read) {
        const auto& h = file.Hashes;
        if (mode == amProbeTest) {
            if (!h[ackProbeTest].empty() && AccessCodeMatches(h[ackProbeTest], typed)) state.ProbeTestGranted = true;
        } else {
            if (!h[ackAdjustment].empty() && AccessCodeMatches(h[ackAdjustment], typed)) state.AdjustmentGranted = true;
            // The privileged code opens the adjustment entry as well; the adjustment code alone
            // leaves Privileged as it was.
            if (!h[ackPrivileged].empty() && AccessCodeMatches(h[ackPrivileged], typed)) {
                state.AdjustmentGranted = true;
                state.Privileged = true;
            }
        }
    }
    for (std::string& h : file.Hashes) WipeString(h);
    WipeString(typed);
    TAccessTry t;
    t.Granted = AccessGranted(state, mode);
    // The same limit as tries >= 3 in BeginAccess: wrong texts 1 and 2 leave the prompt open, the
    // third closes it.
    t.ClosePrompt = t.Granted || tries > 2;
    if (!read) t.FileProblem = error;
    return t;
}

// Goes through the full read only for its verdict and changes neither tries nor grants. The answer
// holds for this moment, as TryAccessCode reads the file again.
std::string AccessCodeFileProblem(const TAccessState& state) {
    TAccessCodeFile file;
    std::string error;
    const bool read = ReadAccessCodeFile(AccessCodesFilePath(state.HashFilePath), file, error);
    for (std::string& h : file.Hashes) WipeString(h);
    return read ? std::string() : error;
}

bool AccessGranted(const TAccessState& state, TAccessMode mode) {
    return mode == amProbeTest ? state.ProbeTestGranted : state.AdjustmentGranted;
}

// Worked out at each call, not stored, so a later grant enables the entry again without any reset.
bool AccessEntryDisabled(const TAccessState& state, TAccessMode mode) {
    const uint8_t tries = mode == amProbeTest ? state.ProbeTestTries : state.AdjustmentTries;
    return tries >= 3 && !AccessGranted(state, mode);
}

void DropAccessGrants(TAccessState& state) {
    // Tries that ended in a grant were no failures: the next instrument asks with three tries again.
    // Failed tries keep counting, so that switching does not buy more guesses.
    if (state.AdjustmentGranted) state.AdjustmentTries = 0;
    if (state.ProbeTestGranted) state.ProbeTestTries = 0;
    // Cleared only after the resets above, which look at these flags. Two wrong texts and a right
    // one give 3 tries and a grant, so the count returns to 0; three wrong ones stay at 3.
    state.AdjustmentGranted = false;
    state.ProbeTestGranted = false;
    state.Privileged = false;
}

}  // namespace zs
