// The remote server on the window system's loop: a request is answered as soon as it arrives, woken by
// its socket, with no timer tick involved.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QTimer>

#include "common/NetGuard.h"
#include "core/RemoteServer.h"
#include "gui/core/RemoteServing.h"
#include "support/TempDir.h"

namespace zs {
namespace {

// Starts the server's socket in the test's folder.
void StartIn(TRemoteServer& server, const test::TempDir& dir) {
    TRemoteServerOptions options;
    options.SocketDir = dir.Path() + "/s";
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;
}

int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
    if (GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return fd;
    ::close(fd);
    return -1;
}

// What the server sent until `lines` replies have come, running the loop meanwhile (a deadline only so
// that a broken server cannot hang the test).
std::string RepliesOf(int fd, long lines) {
    std::string in;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    giveUp.start(20000);
    while (giveUp.isActive() && std::count(in.begin(), in.end(), '\n') < lines) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        char buf[256];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) in.append(buf, static_cast<size_t>(n));
    }
    return in;
}

TEST(RemoteServing, RequestsAreAnsweredWhenTheirSocketWakesTheLoop) {
    test::TempDir dir;
    TRemoteServer server([](const std::string& line) { return "got " + line; });
    ASSERT_NO_FATAL_FAILURE(StartIn(server, dir));
    // The fallback timer would come after the test's end: only the sockets can wake the loop.
    gui::TRemoteServing serving(
        server, [] { return true; }, 3600 * 1000);

    const int fd = ConnectTo(server.SocketPath());
    ASSERT_GE(fd, 0);
    // Pipelined lines: after the first pass the loop comes back for the rest by itself.
    const std::string lines = "one\ntwo\nthree\n";
    ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lines.size()));

    EXPECT_EQ(RepliesOf(fd, 3), "got one\ngot two\ngot three\n");
    EXPECT_EQ(server.ClientCount(), 1u);
    EXPECT_EQ(serving.WatchedCount(), 2u);  // the listening socket and the client

    // The client leaves: its descriptor is no longer watched.
    ::close(fd);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    giveUp.start(20000);
    while (giveUp.isActive() && server.ClientCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(server.ClientCount(), 0u);
    EXPECT_EQ(serving.WatchedCount(), 1u);
}

// A line that waits for the instrument names when it has work again: the loop comes back for it then,
// neither spinning meanwhile nor waiting for the fallback timer.
TEST(RemoteServing, ALineThatWaitsIsSteppedWhenItsWaitIsDue) {
    test::TempDir dir;
    TRemoteServer server([](const std::string& line) { return line; });
    int steps = 0;
    server.SetLineStarter([&](const std::string& line) -> TRemoteServer::TLineStep {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        return [&steps, line, due](TRemoteServer::TLineReply& reply, TRemoteServer::TWakeFunction& wake) {
            ++steps;
            if (std::chrono::steady_clock::now() < due) {
                wake = [due] { return due; };
                return false;
            }
            reply.Text = "waited " + line;
            return true;
        };
    });
    ASSERT_NO_FATAL_FAILURE(StartIn(server, dir));
    gui::TRemoteServing serving(
        server, [] { return true; }, 3600 * 1000);

    const int fd = ConnectTo(server.SocketPath());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, "one\n", 4, MSG_NOSIGNAL), 4);
    EXPECT_EQ(RepliesOf(fd, 1), "waited one\n");
    EXPECT_LE(steps, 3) << "the line was stepped again and again before its wait was due";
    ::close(fd);
}

// A wait no line carries (a button's command) is stepped by the loop once it is due, and not while
// the loop may not run it.
TEST(LoopWaits, AWaitIsSteppedWhenDueAndOnlyWhenTheLoopMayRunIt) {
    bool mayRun = false;
    gui::TLoopWaits waits([&] { return mayRun; });
    int steps = 0;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    waits.Add({.Step = [&](std::string&) { return ++steps == 2; }, .Due = [&] { return due; }});
    EXPECT_EQ(waits.Count(), 1);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    giveUp.start(200);
    while (giveUp.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(steps, 0) << "stepped while the loop may not run it";
    mayRun = true;
    giveUp.start(20000);
    while (giveUp.isActive() && waits.Count() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(waits.Count(), 0);
}

}  // namespace
}  // namespace zs
