/*
 * Opens TCP connections to numeric IPv4 addresses and can confine them to loopback. ConnectTcp
 * parses the address, creates a non-blocking socket and hands it to GuardedConnect, which consults
 * the environment on each call before it reaches ::connect. A refusal by the guard is recognised
 * by errno EACCES together with a filled error text, so the two must be set together. The result
 * holds either an open descriptor or -1 with a reason.
 */
#include "common/NetGuard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zs {

bool LoopbackOnly() {
    const char* v = std::getenv("ZARNSAMPLE_LOOPBACK_ONLY");
    return v && std::strcmp(v, "1") == 0;
}

bool IsLoopbackIPv4(uint32_t addr) { return (addr >> 24) == 127; }

int GuardedConnect(int fd, const sockaddr* addr, socklen_t len, std::string* error) {
    if (LoopbackOnly() && addr->sa_family != AF_UNIX) {
        bool allowed = false;
        std::string shown = "?";
        // The length is checked before the cast; a shorter address stays "?" and is refused.
        if (addr->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
            const uint32_t a = ntohl(in->sin_addr.s_addr);
            allowed = IsLoopbackIPv4(a);
            char buf[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
            shown = buf;
        }
        if (!allowed) {
            if (error)
                *error = "connection to " + shown + " refused: only loopback addresses (127.0.0.0/8) are allowed";
            errno = EACCES;
            return -1;
        }
    }
    return ::connect(fd, addr, len);
}

TConnectResult ConnectTcp(const std::string& ipv4, uint16_t port, int timeoutMs) {
    TConnectResult r;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, ipv4.c_str(), &sa.sin_addr) != 1) {
        r.error = "not an IPv4 address: \"" + ipv4 + "\"";
        return r;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        r.error = std::string("socket: ") + std::strerror(errno);
        return r;
    }
    std::string err;
    int rc = GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa, &err);
    // ::connect can report EACCES too, but then err is empty and the next branch handles it.
    if (rc != 0 && errno == EACCES && !err.empty()) {
        ::close(fd);
        r.error = err;
        return r;
    }
    if (rc != 0 && errno != EINPROGRESS) {
        // The message is built before the close, which may change errno.
        r.error = ipv4 + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return r;
    }
    if (rc != 0) {
        pollfd p{fd, POLLOUT, 0};
        // poll would wait without limit on a negative timeout, so it becomes 0.
        const int n = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        int soerr = 0;
        socklen_t sl = sizeof soerr;
        if (n <= 0) {
            r.error = ipv4 + ":" + std::to_string(port) + ": connection timed out";
            ::close(fd);
            return r;
        }
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &sl);
        // A failed connection also makes the socket writable; only SO_ERROR tells the two apart.
        if (soerr != 0) {
            r.error = ipv4 + ":" + std::to_string(port) + ": " + std::strerror(soerr);
            ::close(fd);
            return r;
        }
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    r.fd = fd;
    return r;
}

}  // namespace zs
