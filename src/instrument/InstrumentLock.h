#pragma once
// One running copy of the program per instrument: while connected, a copy holds an exclusive flock()
// on a lock file named after the instrument, in the per-user runtime folder. The lock goes with the
// process, so a crashed copy never leaves the instrument locked.
#include <string>

namespace zs {

// The upper-cased "{4B497963-C83A-414C-BB43-000000005800}" followed by the instrument's specifier.
std::string InstrumentLockName(const std::string& specifier);

class TInstrumentLock {
public:
    enum class TResult { Acquired, HeldElsewhere, Failed };

    TInstrumentLock() = default;
    ~TInstrumentLock() { Release(); }
    TInstrumentLock(const TInstrumentLock&) = delete;
    TInstrumentLock& operator=(const TInstrumentLock&) = delete;

    // Takes the lock of the instrument (a lock held so far is released first). Failed: the lock file
    // could not be made (error says why).
    TResult Acquire(const std::string& specifier, std::string& error);
    void Release();
    bool Held() const { return FFd >= 0; }
    const std::string& Path() const { return FPath; }

    // The folder of the lock files; empty: the runtime folder of the remote server.
    std::string Folder;

private:
    int FFd = -1;
    std::string FPath;
};

}  // namespace zs
