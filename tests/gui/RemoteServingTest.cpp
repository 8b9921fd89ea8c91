// The remote server on the window system's loop: a request is answered as soon as it arrives, woken by
// its socket, with no timer tick involved.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include <QCoreApplication>
#include <QTimer>

#include "common/NetGuard.h"
#include "core/RemoteServer.h"
#include "gui/core/RemoteServing.h"
#include "support/TempDir.h"

namespace zs {
namespace {

TEST(RemoteServing, RequestsAreAnsweredWhenTheirSocketWakesTheLoop) {
    test::TempDir dir;
    TRemoteServer server([](const std::string& line) { return "got " + line; });
    TRemoteServerOptions options;
    options.SocketDir = dir.Path() + "/s";
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;
    // The fallback timer would come after the test's end: only the sockets can wake the loop.
    gui::TRemoteServing serving(server, [] { return true; }, 3600 * 1000);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", server.SocketPath().c_str());
    ASSERT_EQ(GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    // Pipelined lines: after the first pass the loop comes back for the rest by itself.
    const std::string lines = "one\ntwo\nthree\n";
    ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lines.size()));

    std::string in;
    QTimer giveUp;  // only so that a broken server cannot hang the test
    giveUp.setSingleShot(true);
    giveUp.start(20000);
    while (giveUp.isActive() && std::count(in.begin(), in.end(), '\n') < 3) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        char buf[256];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) in.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(in, "got one\ngot two\ngot three\n");
    EXPECT_EQ(server.ClientCount(), 1u);
    EXPECT_EQ(serving.WatchedCount(), 2u);  // the listening socket and the client

    // The client leaves: its descriptor is no longer watched.
    ::close(fd);
    giveUp.start(20000);
    while (giveUp.isActive() && server.ClientCount() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(server.ClientCount(), 0u);
    EXPECT_EQ(serving.WatchedCount(), 1u);
}

}  // namespace
}  // namespace zs
