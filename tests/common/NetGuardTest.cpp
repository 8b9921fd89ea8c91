// The connection guard refuses every address outside loopback while the tests run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/NetGuard.h"

namespace zs {
namespace {

TEST(NetGuard, TestsRunLoopbackOnly) { EXPECT_TRUE(LoopbackOnly()); }

TEST(NetGuard, RefusesNonLoopbackWithClearError) {
    for (const char* addr : {"192.168.1.10", "10.0.0.1", "8.8.8.8", "0.0.0.0"}) {
        TConnectResult r = ConnectTcp(addr, 55594, 100);
        EXPECT_EQ(r.fd, -1) << addr;
        EXPECT_NE(r.error.find("only loopback"), std::string::npos) << r.error;
    }
}

TEST(NetGuard, RawConnectIsGuardedToo) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(80);
    inet_pton(AF_INET, "172.16.0.1", &sa.sin_addr);
    std::string err;
    // The guard takes the place of a plain connect on a socket the caller already owns. It returns
    // -1 and leaves the reason in errno, as connect does, so errno is read straight after the
    // call.
    EXPECT_EQ(GuardedConnect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa, &err), -1);
    EXPECT_EQ(errno, EACCES);
    ::close(fd);
}

TEST(NetGuard, ConnectsToALoopbackListener) {
    const int ls = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(ls, 0);
    sockaddr_in sa{};
    // The port stays 0 from the empty initializer, so bind picks a free one and getsockname reads
    // it back into sa.
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ASSERT_EQ(::bind(ls, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(ls, 1), 0);
    socklen_t len = sizeof sa;
    ::getsockname(ls, reinterpret_cast<sockaddr*>(&sa), &len);
    // Nobody calls accept: the kernel completes the handshake into the listen backlog, so one
    // thread is enough.
    TConnectResult r = ConnectTcp("127.0.0.1", ntohs(sa.sin_port), 1000);
    EXPECT_GE(r.fd, 0) << r.error;
    // A successful result hands over an open descriptor, which the caller must close.
    if (r.fd >= 0) ::close(r.fd);
    ::close(ls);
}

TEST(NetGuard, BadAddressText) {
    // Text that does not parse gets its own error, distinct from the loopback refusal.
    TConnectResult r = ConnectTcp("not.an.ip", 1, 10);
    EXPECT_EQ(r.fd, -1);
    EXPECT_NE(r.error.find("not an IPv4 address"), std::string::npos);
}

}  // namespace
}  // namespace zs
