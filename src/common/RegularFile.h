#pragma once
// Reading the files a user or a client names. Opening a named pipe for reading waits until somebody
// writes into it, and a device may send data without end: either would stop the one thread of the
// program. So a file is opened without blocking, and anything but a regular file (a folder, a named pipe,
// a device, a socket) is refused with the reason. A link is followed: the file it leads to is judged.
#include <string>

namespace zs {

// What is at a path instead of a regular file, in the words the system uses for its own reasons ("Is a
// directory", "Is a named pipe (FIFO), not a file"); empty for a regular file. mode: st_mode of a stat.
std::string NotRegularFileReason(unsigned mode);
// The same for what is at path now; empty for a regular file, and when nothing (or nothing that can be
// looked at) is there.
std::string NotRegularFileReasonAt(const std::string& path);

// A file descriptor, closed with the scope.
class TOpenFile {
public:
    TOpenFile() = default;
    explicit TOpenFile(int fd) : FFd(fd) {}
    ~TOpenFile();
    TOpenFile(TOpenFile&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    TOpenFile& operator=(TOpenFile&& other) noexcept;
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }

private:
    int FFd = -1;
};

// Why a file could not be read.
struct TFileReadProblem {
    std::string Reason;    // the system's words ("Permission denied"), or what the path is instead of a file
    bool Missing = false;  // nothing is at the path
};

// Opens the regular file at path for reading, close-on-exec, its reads blocking again as usual for a
// file. Not open, with the problem, when it cannot be or is no regular file.
TOpenFile OpenRegularFileForReading(const std::string& path, TFileReadProblem* problem = nullptr);

// The bytes of the regular file at path; false and no bytes, with the problem, when it is missing, is no
// regular file or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, TFileReadProblem* problem = nullptr);
// The same with only the reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why);

}  // namespace zs
