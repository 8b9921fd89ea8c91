/*
 * Turns paths into open descriptors or whole file contents, accepting regular files alone.
 * OpenRegularFileForReading judges the path, opens it, then judges the descriptor it got;
 * ReadWholeFile builds on it and reads up to the end of the file. Every refusal is a TOpenFile
 * that is not open, with the cause put into the caller's TFileReadProblem if one was passed. The
 * descriptor belongs to the TOpenFile and moves with it.
 */
#include "common/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zs {

// mode needs the file type bits of st_mode; permission bits alone match no kind and give the last
// text.
std::string NotRegularFileReason(unsigned mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "Is a named pipe (FIFO), not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a file";
    if (S_ISSOCK(mode)) return "Is a socket, not a file";
    return "Is not a regular file";
}

std::string NotRegularFileReasonAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return NotRegularFileReason(st.st_mode);
}

TOpenFile::~TOpenFile() {
    if (FFd >= 0) ::close(FFd);
}

// Closes the descriptor held so far before taking the other one, and leaves the source at -1 so
// that only one object closes it. Assigning to itself must be skipped, or the descriptor would be
// closed and lost.
TOpenFile& TOpenFile::operator=(TOpenFile&& other) noexcept {
    if (this != &other) {
        if (FFd >= 0) ::close(FFd);
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

namespace {

TOpenFile Refuse(TFileReadProblem* problem, std::string reason, bool missing = false) {
    if (problem) *problem = {std::move(reason), missing};
    return {};
}

// ENOTDIR counts as missing too: a path such as "a/b" where "a" is a plain file leads to nothing.
// The error number comes in as a value, so later calls cannot change it.
TOpenFile RefuseErrno(TFileReadProblem* problem, int err) {
    return Refuse(problem, std::strerror(err), err == ENOENT || err == ENOTDIR);
}

}  // namespace

TOpenFile OpenRegularFileForReading(const std::string& path, TFileReadProblem* problem) {
    if (problem) *problem = {};
    // Looked at before it is opened: opening a device may already do something to it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return RefuseErrno(problem, errno);
    if (!S_ISREG(st.st_mode)) return Refuse(problem, NotRegularFileReason(st.st_mode));
    // Without blocking, and judged again by what was opened: the path may have changed in between.
    TOpenFile f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!f.IsOpen()) return RefuseErrno(problem, errno);
    if (::fstat(f.Fd(), &st) != 0) return RefuseErrno(problem, errno);
    if (!S_ISREG(st.st_mode)) return Refuse(problem, NotRegularFileReason(st.st_mode));
    // O_NONBLOCK was needed only for the open. The other status flags are read first and written
    // back, because F_SETFL replaces the whole set.
    const int flags = ::fcntl(f.Fd(), F_GETFL);
    if (flags < 0 || ::fcntl(f.Fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return RefuseErrno(problem, errno);
    return f;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, TFileReadProblem* problem) {
    bytes.clear();
    const TOpenFile f = OpenRegularFileForReading(path, problem);
    if (!f.IsOpen()) return false;
    struct stat st {};
    // The size is only a hint for the reservation; the loop below reads until the end, so a file
    // that grows or shrinks meanwhile is still taken as it is read.
    if (::fstat(f.Fd(), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.Fd(), buf, sizeof buf);
        // A signal interrupted the read before any byte arrived; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            // Drops the part already read, so a failure never leaves half a file behind.
            bytes.clear();
            if (problem) *problem = {std::strerror(err), false};
            return false;
        }
        if (n == 0) return true;
        bytes.append(buf, static_cast<size_t>(n));
    }
}

// why is written only on failure; after a success it keeps its earlier text.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why) {
    TFileReadProblem problem;
    const bool ok = ReadWholeFile(path, bytes, &problem);
    if (!ok && why) *why = problem.Reason;
    return ok;
}

}  // namespace zs
