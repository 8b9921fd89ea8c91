#include "core/UserDataFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zs {

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (the standard says to ignore a
// relative one), else the default below the home folder.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* v = std::getenv(variable);
    std::string folder = (v && v[0] == '/') ? std::string(v) : HomeFolder() + "/" + fallbackBelowHome;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string UserDataRoot() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "Korvane SW/TS_1k-2k/"; }

std::string OthersFolderPath() { return UserDataRoot() + "Others/"; }

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string RunningProgramPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace zs
