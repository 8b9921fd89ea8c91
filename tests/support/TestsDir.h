#pragma once
// The tests' source folder, where their fixtures lie (and the program's resources beside it). The build
// puts a link to it beside the test programs, so that no source path is compiled into them: a checkout in
// another folder then compiles to the same objects, which the compiler cache gives back.
#include <filesystem>
#include <string>

namespace zs::test {

inline const std::string& TestsDir() {
    static const std::string dir = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // Resolved, so that a path going up from it ("/../resources") means the same read lexically.
        const std::filesystem::path link = exe.parent_path() / "tests-source";
        const std::filesystem::path dir = std::filesystem::canonical(link, ec);
        return (ec ? link : dir).string();
    }();
    return dir;
}

}  // namespace zs::test
