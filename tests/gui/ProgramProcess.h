/*
 * Spawns the program with an environment built from scratch, then drives it over a Unix socket
 * that lies in the test's own folder. The constructor does the spawning, and Started() tells
 * whether it worked; Connect and Terminate use the pid as it stands, so check that first. Connect
 * must succeed before Send, Ask or ReadLine, which share its descriptor. Connect, Terminate and
 * the destructor share FExited, so that the child is reaped once.
 */
#pragma once
// The real program as a child process: started on temporary user folders without a display (unless the
// caller gives another platform), its output kept in files, and a client of its remote socket.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/NetGuard.h"
#include "core/UserDataFolders.h"
#include "support/TempDir.h"

extern char** environ;

namespace zs::test {

// Two levels up from the running test: /b/tests/x gives /b/zarnsample.
inline std::string ProgramPath() {
    return (std::filesystem::path(RunningProgramPath()).parent_path().parent_path() / "zarnsample").string();
}

class ProgramProcess {
public:
    // extraEnv may replace QT_QPA_PLATFORM (a later entry wins).
    ProgramProcess(const TempDir& dir, std::vector<std::string> args, const std::vector<std::string>& extraEnv = {})
        : FDir(dir) {
        // Existing folders are accepted, so a second process on the same dir finds what the first
        // one left there.
        for (const char* d : {"home", "data", "config", "run"}) std::filesystem::create_directories(dir / d);
        ::chmod((dir / "run").c_str(), 0700);
        std::vector<std::string> env{"HOME=" + dir / "home", "XDG_DATA_HOME=" + dir / "data",
                                     "XDG_CONFIG_HOME=" + dir / "config", "XDG_RUNTIME_DIR=" + dir / "run",
                                     "ZARNSAMPLE_LOOPBACK_ONLY=1"};
        bool platform = false;
        for (const std::string& e : extraEnv) platform = platform || e.rfind("QT_QPA_PLATFORM=", 0) == 0;
        // Added only when the caller names no platform, so the default never stands beside the
        // caller's entry.
        if (!platform) env.push_back("QT_QPA_PLATFORM=offscreen");
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // Of the test's own environment only PATH and the sanitizer options pass; rfind(x, 0) == 0
        // is a prefix test.
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("ASAN_", 0) == 0 || v.rfind("UBSAN_", 0) == 0 || v.rfind("PATH=", 0) == 0) env.push_back(v);
        }
        args.insert(args.begin(), ProgramPath());
        // These pointers lead into the strings of args and env, so neither vector may change until
        // the spawn is done.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn does no PATH search and returns an error number instead of setting errno.
        if (posix_spawn(&FPid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) FPid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~ProgramProcess() {
        // A reaped pid may already belong to another process, hence the check of FExited before
        // the kill.
        if (FPid > 0 && !FExited) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FFd >= 0) ::close(FFd);
    }
    bool Started() const { return FPid > 0; }
    std::string SocketPath() const { return FDir / "run/zarnsample/remote.sock"; }

    bool Connect(int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            // The file can exist before the server accepts, so a refused connection is simply
            // tried again 50 ms later.
            if (std::filesystem::exists(SocketPath())) {
                FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un sa{};
                sa.sun_family = AF_UNIX;
                std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", SocketPath().c_str());
                if (GuardedConnect(FFd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
                    // Generous: a loaded machine running the sanitizer build can take long to reach its main loop.
                    timeval tv{120, 0};
                    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                    return true;
                }
                ::close(FFd);
                // Back to -1, or the destructor would close the number a second time.
                FFd = -1;
            }
            int status = 0;
            // WNOHANG returns 0 while the child runs; a child that has ended stops the wait early.
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FExited = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Send(const std::string& line) {
        const std::string l = line + "\n";
        // MSG_NOSIGNAL turns a closed peer into a failed assertion instead of a SIGPIPE that would
        // end the test.
        ASSERT_EQ(::send(FFd, l.data(), l.size(), MSG_NOSIGNAL), static_cast<ssize_t>(l.size()));
    }
    std::string Ask(const std::string& line) {
        Send(line);
        // Takes one line only; the rest of a longer reply stays for further ReadLine calls.
        return ReadLine();
    }
    // One piece of the replies, up to its LF (empty when the socket closed or timed out).
    std::string ReadLine() {
        std::string r;
        // Reading byte by byte leaves whatever follows the LF in the socket, so no buffer is
        // needed between calls.
        char c = 0;
        while (::recv(FFd, &c, 1, 0) == 1 && c != '\n') r += c;
        return r;
    }
    // Sends the signal and waits for the end; the exit status, or -1 when it did not end in time.
    int Terminate(int sn, int seconds) {
        ::kill(FPid, sn);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FExited = true;
                // Death by a signal follows the shell's convention: SIGKILL (9) gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // FExited stays false here, so the destructor still kills and reaps the child.
        return -1;
    }

private:
    // Held by reference: the folder must outlive this object.
    const TempDir& FDir;
    pid_t FPid = -1;
    int FFd = -1;
    bool FExited = false;
};

}  // namespace zs::test
