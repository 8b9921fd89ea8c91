#pragma once
// The one place the program opens a TCP connection. With ZARNSAMPLE_LOOPBACK_ONLY=1 in the environment
// (every test and CI run sets it) any address outside 127.0.0.0/8 is refused with a clear error.
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace zs {

bool LoopbackOnly();
// True for 127.0.0.0/8; `addr` in host byte order.
bool IsLoopbackIPv4(uint32_t addr);

// Like ::connect(2); refuses with -1 and errno EACCES (and `error` filled) when the guard forbids the
// address. Non-IPv4 families other than AF_UNIX are refused while the guard is on.
int GuardedConnect(int fd, const sockaddr* addr, socklen_t len, std::string* error = nullptr);

struct TConnectResult {
    int fd = -1;        // a connected, non-blocking socket, or -1
    std::string error;  // why not
};

// Opens a non-blocking TCP connection to a dotted IPv4 address, waiting at most timeoutMs.
TConnectResult ConnectTcp(const std::string& ipv4, uint16_t port, int timeoutMs);

}  // namespace zs
