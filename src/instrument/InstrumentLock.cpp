/*
 * Guards an instrument by holding an exclusive flock() on a file named after its specifier; the
 * open descriptor carries the lock, so a successful Acquire keeps it until Release.
 */
#include "instrument/InstrumentLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/TextUtil.h"
#include "core/RemoteServer.h"

namespace zs {

std::string InstrumentLockName(const std::string& specifier) {
    return UpperAscii("{4B497963-C83A-414C-BB43-000000005800}" + specifier);
}

TInstrumentLock::TResult TInstrumentLock::Acquire(const std::string& specifier, std::string& error) {
    Release();
    const std::string dir = Folder.empty() ? DefaultRemoteSocketDir() : Folder;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return TResult::Failed;
    }
    std::string name = InstrumentLockName(specifier);
    // A slash in the name would otherwise be taken as a further folder level.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string path = dir + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return TResult::Failed;
    }
    // LOCK_NB makes a second copy get HeldElsewhere at once instead of waiting here for the first
    // to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close() may change errno, so the reason is saved first.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return TResult::HeldElsewhere;
        error = "cannot lock " + path + ": " + std::strerror(err);
        return TResult::Failed;
    }
    FFd = fd;
    FPath = path;
    return TResult::Acquired;
}

// Does nothing when no lock is held, so Acquire and the destructor call it unconditionally. The
// file itself stays on disk.
void TInstrumentLock::Release() {
    if (FFd < 0) return;
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
    FPath.clear();
}

}  // namespace zs
