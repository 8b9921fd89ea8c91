#pragma once
// The tests' source folder, where their fixtures lie. The build puts a link to it beside the test programs,
// so that no source path is compiled into them: a checkout in another folder then compiles to the same
// objects, which the compiler cache gives back. (The program's resources are ProgramResourcesFolder()'s.)
#include <filesystem>
#include <string>

#include "core/UserDataFolders.h"

namespace zs::test {

inline const std::string& TestsDir() {
    static const std::string dir =
        (std::filesystem::path(RunningProgramPath()).parent_path() / "tests-source").string();
    return dir;
}

}  // namespace zs::test
