#pragma once
// The disk is full for the writers of common/IniFileDot while one of these lives: their data writes
// fail with ENOSPC, as the kernel's would, and every old file stays as it was.
#include <cerrno>

#include "common/IniFileDot.h"

namespace zs::test {

class ScopedDiskFull {
public:
    ScopedDiskFull() { SetFileWriteFaultForTests(ENOSPC); }
    ~ScopedDiskFull() { SetFileWriteFaultForTests(0); }
    ScopedDiskFull(const ScopedDiskFull&) = delete;
    ScopedDiskFull& operator=(const ScopedDiskFull&) = delete;
};

}  // namespace zs::test
