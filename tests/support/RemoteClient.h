#pragma once
// A remote client on a real socket of the program's remote server. The server runs in the test's
// thread, so every wait pumps it the way the main loop does.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/NetGuard.h"
#include "core/RemoteServer.h"

namespace zs::test {

class RemoteClient {
public:
    static RemoteClient Unix(const std::string& path) {
        RemoteClient c;
        c.FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
        if (GuardedConnect(c.FFd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(c.FFd);
            c.FFd = -1;
        }
        return c;
    }
    static RemoteClient Tcp(int port) {
        RemoteClient c;
        c.FFd = ConnectTcp("127.0.0.1", static_cast<uint16_t>(port), 2000).fd;
        return c;
    }
    RemoteClient() = default;
    RemoteClient(RemoteClient&& o) noexcept : FFd(o.FFd), FIn(std::move(o.FIn)), FEof(o.FEof) { o.FFd = -1; }
    RemoteClient& operator=(RemoteClient&&) = delete;
    ~RemoteClient() { Close(); }

    bool Connected() const { return FFd >= 0; }
    void Close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    void ShutdownWrite() { ::shutdown(FFd, SHUT_WR); }
    // Sends as a plain script's socket does, small writes held back while one is unacknowledged.
    void KeepNagle() {
        int zero = 0;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &zero, sizeof zero);
    }

    // Sends everything, pumping the server while the socket is full; false when the server closed us.
    bool Send(TRemoteServer& server, const std::string& bytes) {
        size_t done = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (done < bytes.size() && std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::send(FFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            Pump(server);
        }
        return done == bytes.size();
    }

    // The next reply: up to the first LF that no CR precedes. Empty optional on end of stream.
    std::optional<std::string> Reply(TRemoteServer& server, int timeoutMs = 3000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (auto r = TakeLine()) return r;
            if (FEof || std::chrono::steady_clock::now() >= until) return std::nullopt;
            Pump(server);
            ReadAvailable();
        }
    }
    // The next reply when it has come, without moving the server.
    std::optional<std::string> ReplyIfThere() {
        ReadAvailable();
        return TakeLine();
    }
    // True once the server has closed the connection (after any replies still to read).
    bool ClosedByServer(TRemoteServer& server, int timeoutMs = 3000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!FEof && std::chrono::steady_clock::now() < until) {
            Pump(server);
            ReadAvailable();
        }
        return FEof;
    }
    // True once the server's end of the connection was seen, without moving the server.
    bool EndSeen() {
        ReadAvailable();
        return FEof;
    }
    const std::string& Unread() const { return FIn; }

    std::string Request(TRemoteServer& server, const std::string& line, int timeoutMs = 3000) {
        if (!Send(server, line + "\n")) return "<send failed>";
        return Reply(server, timeoutMs).value_or("<no reply>");
    }

private:
    std::optional<std::string> TakeLine() {
        for (size_t i = 0; i < FIn.size(); ++i) {
            if (FIn[i] == '\n' && (i == 0 || FIn[i - 1] != '\r')) {
                std::string r = FIn.substr(0, i);
                FIn.erase(0, i + 1);
                return r;
            }
        }
        return std::nullopt;
    }
    static void Pump(TRemoteServer& server) {
        server.Poll(2);
        server.ServeRequests();
    }
    void ReadAvailable() {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                FIn.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) FEof = true;
            return;
        }
    }

    int FFd = -1;
    std::string FIn;
    bool FEof = false;
};

}  // namespace zs::test
