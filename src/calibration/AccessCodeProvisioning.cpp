/*
 * Reads an access code from a terminal or a pipe and stores it under the kind named on the command
 * line. The arguments are checked in full before any input is read, so bad usage asks for nothing.
 * Prompts and errors go to the error stream and the confirmation to the output stream. The code is
 * wiped from its string on the paths that follow reading, whether or not it was stored.
 */
#include "calibration/AccessCodeProvisioning.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "calibration/AccessCodes.h"
#include "common/ErrorLines.h"

namespace zs {

namespace {

constexpr const char* kUsage =
    "usage: zarnsample --set-access-code adjustment|privileged|probe [--access-codes-file PATH]";
// Longer than any code; a longer line is refused rather than cut.
constexpr size_t kMaxInput = 256;

// One line from the descriptor, byte by byte so that nothing after it is taken. False at an error, at the
// end of input before any byte, or for a line longer than kMaxInput.
bool ReadOneLine(int fd, std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        // A signal may interrupt the read before any byte arrives; that is no failure, so the read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A last line without a newline still counts, while immediate end of input does not.
        if (n == 0) return any;
        any = true;
        if (c == '\n') break;
        // 256 characters fit; one more before the newline wipes the line and refuses it.
        if (line.size() >= kMaxInput) {
            WipeString(line);
            return false;
        }
        line.push_back(c);
    }
    // Drops the carriage return of a line that ends in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Reads a line from a terminal with its echo switched off.
bool ReadHidden(int fd, std::ostream& err, const std::string& prompt, std::string& line) {
    termios saved{};
    // A descriptor that is no terminal fails here, and its settings are then left alone.
    const bool terminal = ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    err << kErrorLinePrefix << prompt << std::flush;
    const bool ok = ReadOneLine(fd, line);
    // Restored whether or not the read succeeded, or the user's shell would stay without echo.
    if (terminal) ::tcsetattr(fd, TCSAFLUSH, &saved);
    err << "\n";
    return ok;
}

}  // namespace

int SetAccessCodeCommand(const std::vector<std::string>& args, int inputFd, std::ostream& out, std::ostream& err) {
    std::string path;
    TAccessCodeKind kind{};
    bool haveKind = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A repeated option or one without its value falls through to the refusal at the end of
        // the chain.
        if (a == kSetAccessCodeOption && i + 1 < args.size() && !haveKind) {
            if (!ParseAccessCodeKind(args[++i], kind)) {
                err << ErrorLines("unknown access-code kind \"" + args[i] + "\"\n" + kUsage);
                return 2;
            }
            haveKind = true;
        } else if (a == "--access-codes-file" && i + 1 < args.size() && path.empty()) {
            path = args[++i];
        } else {
            err << ErrorLines("unexpected \"" + a + "\"\n" + kUsage);
            return 2;
        }
    }
    if (!haveKind) {
        err << ErrorLines(kUsage);
        return 2;
    }
    path = AccessCodesFilePath(path);

    std::string code;
    bool ok = false;
    if (::isatty(inputFd)) {
        std::string again;
        // A failed first entry skips the second prompt.
        ok = ReadHidden(inputFd, err, std::string("Access code (") + AccessCodeKindWord(kind) + "): ", code) &&
             ReadHidden(inputFd, err, "The same again: ", again);
        if (ok && !ConstantTimeEquals(code, again)) {
            err << ErrorLines("the two entries differ; nothing was stored");
            WipeString(code);
            WipeString(again);
            return 1;
        }
        WipeString(again);
    } else {
        ok = ReadOneLine(inputFd, code);
    }
    if (!ok) {
        // A read error can leave the first part of the code in the string.
        WipeString(code);
        err << ErrorLines("no access code could be read from the standard input; nothing was stored");
        return 1;
    }
    std::string error;
    const bool stored = StoreAccessCode(path, kind, code, 0, error);
    // Wiped before the result is looked at, so both outcomes are covered.
    WipeString(code);
    if (!stored) {
        err << ErrorLines(error);
        return 1;
    }
    out << "zarnsample: the " << AccessCodeKindWord(kind) << " access code is stored in " << path << "\n";
    return 0;
}

}  // namespace zs
