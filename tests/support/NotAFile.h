#pragma once
// What can stand where the program looks for a file and is no file: a named pipe (opening it for reading
// waits for a writer), a folder and a device. A test names one to a reader or a writer and checks that
// it is refused with its reason, at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace zs::test {

enum class TNotAFile { NamedPipe, Folder, Device };

struct TNotAFileKind {
    TNotAFile Kind;
    const char* What;
    const char* Reason;  // what the program says it is
};

inline constexpr TNotAFileKind kNotAFileKinds[] = {
    {TNotAFile::NamedPipe, "a named pipe", "Is a named pipe (FIFO), not a file"},
    {TNotAFile::Folder, "a folder", "Is a directory"},
    {TNotAFile::Device, "a device", "Is a device, not a file"},
};

// Makes it at path (its folder too). The device is the null device's node where the test may make one,
// else a link to /dev/null: true when it is such a link (a writer that refuses links says so instead).
inline bool MakeNotAFile(const std::string& path, TNotAFile kind) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove_all(path);
    switch (kind) {
        case TNotAFile::NamedPipe:
            if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path);
            return false;
        case TNotAFile::Folder: std::filesystem::create_directory(path); return false;
        case TNotAFile::Device:
            if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return false;
            std::filesystem::create_symlink("/dev/null", path);
            return true;
    }
    return false;
}

// While it lives, a reader that blocks in the open of the named pipe at path is let go after `after`
// (an end of file from a writer that opens and closes at once), so that a test of such a reader fails
// instead of hanging; Rescued() says whether it had to.
class TPipeRescue {
public:
    explicit TPipeRescue(std::string path, std::chrono::milliseconds after = std::chrono::seconds(10))
        : FPath(std::move(path)), FThread([this, after] { Run(after); }) {}
    ~TPipeRescue() {
        FStop = true;
        FThread.join();
    }
    TPipeRescue(const TPipeRescue&) = delete;
    TPipeRescue& operator=(const TPipeRescue&) = delete;
    bool Rescued() const { return FRescued; }

private:
    void Run(std::chrono::milliseconds after) {
        const auto due = std::chrono::steady_clock::now() + after;
        while (!FStop && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Opening for writing without blocking succeeds only while somebody has it open for reading.
        while (!FStop) {
            const int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                FRescued = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string FPath;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRescued{false};
    std::thread FThread;
};

}  // namespace zs::test
