#include "core/UserDataFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/IniFileDot.h"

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

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

std::string UserDataRoot() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "Korvane SW/TS_1k-2k/"; }

std::string OthersFolderPath() { return UserDataRoot() + "Others/"; }

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserDesktopFolder() { return XdgFolder("XDG_DESKTOP_DIR", "Desktop"); }

std::string RunningProgramPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ProgramResourcesFolder(const std::string& executable) {
    namespace fs = std::filesystem;
    const fs::path exeDir = fs::path(executable).parent_path();
    const fs::path installed = exeDir.parent_path() / "share" / "zarnsample";
    std::error_code ec;
    // A build tree keeps the program in its top folder and the tests one below; its share/zarnsample
    // points at the source tree's resources, so both reach it without a path compiled in.
    for (const fs::path& p : {exeDir / "share" / "zarnsample", installed})
        if (fs::is_directory(p, ec)) return WithSlash(p.string());
    return WithSlash(installed.string());
}

std::string ProgramResourcesFolder() { return ProgramResourcesFolder(RunningProgramPath()); }

TUserDataFolders MakeUserDataFolders(std::string root, std::string programFolder) {
    TUserDataFolders f;
    f.Root = WithSlash(root.empty() ? UserDataRoot() : std::move(root));
    const std::string program = programFolder.empty() ? ProgramResourcesFolder() : WithSlash(std::move(programFolder));
    const std::string& r = f.Root;
    f[SetupFilesFolder] = r + "Setup Files/";
    f[StandardMasksFolder] = program + "Masks/Standard/";
    f[UserMasksFolder] = r + "User Masks/";
    f[AcquisitionLimitFilesFolder] = r + "Waveforms/Acquisition Limit Files/";
    f[WaveformFilesFolder] = r + "Waveforms/Waveform Files/";
    f[DatabaseFilesFolder] = r + "Waveforms/Database Files/";
    f[LimitTestFilesFolder] = r + "Waveforms/Limit Test Files/";
    f[MaskTestFilesFolder] = r + "Waveforms/Mask Test Files/";
    f[DatabaseFolder] = r + "Database/";
    f[OthersFolder] = r + "Others/";
    return f;
}

void CreateUserDataFolders(const TUserDataFolders& folders) {
    for (const std::string& slot : folders.Slots) {
        std::error_code ec;
        std::filesystem::create_directories(slot, ec);
    }
}

int RemoveLeftoverTemporaryFiles(const TUserDataFolders& folders) {
    namespace fs = std::filesystem;
    int removed = 0;
    for (const std::string& slot : folders.Slots) {
        // The standard masks lie in the program's folder: not the user's data.
        if (folders.Root.empty() || slot.rfind(folders.Root, 0) != 0) continue;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(slot, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code sec;
            // symlink_status: a link is never taken for what it points to (directory links are not entered).
            if (!fs::is_regular_file(it->symlink_status(sec)) ||
                !IsAtomicWriteTemporaryName(it->path().filename().string()))
                continue;
            const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) continue;
            // A save in progress holds its lock until it renames the file.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                ::close(fd);
                continue;
            }
            if (::unlink(it->path().c_str()) == 0) ++removed;
            ::close(fd);
        }
    }
    return removed;
}

}  // namespace zs
