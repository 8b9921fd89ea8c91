/*
 * Puts a TPeerInstrument behind a TCP socket on a loopback address, with one thread doing the
 * client's socket work. The thread polls a wake pipe, the listening socket and a single client;
 * received bytes go to the instrument, its answers wait in a queue until due, and stream chunks
 * join the same output buffer. Other threads do not touch the client socket: they leave a request
 * under FLock, or set FStop, and write to the wake pipe.
 */
#include "peer/PeerServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace zs::peer {

namespace {

using TClock = std::chrono::steady_clock;
constexpr uint16_t kPort = 55594;

int Listen(const std::string& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPort);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TPeerServer::TPeerServer(TPeerInstrument& instrument, int n, int chunkIntervalMs)
    : FInstrument(instrument), FChunkIntervalMs(chunkIntervalMs) {
    for (int k = 0; k < 8 && FListen < 0; ++k) {
        FAddress =
            k == 0 ? "127.0.0." + std::to_string(n) : "127." + std::to_string(k) + "." + std::to_string(n) + ".1";
        FListen = Listen(FAddress);
    }
    if (FListen < 0) throw std::runtime_error("peer: cannot listen on any loopback address for " + std::to_string(n));
    // The destructor does not run when a constructor throws, so the listening socket has to be
    // closed by hand.
    if (::pipe2(FWake, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(FListen);
        throw std::runtime_error("peer: pipe");
    }
    FThread = std::thread([this] { Run(); });
}

TPeerServer::~TPeerServer() {
    // The flag must be set before the wake-up, and the thread joined before the descriptors are
    // closed, since Run polls them until it ends.
    FStop = true;
    Wake();
    FThread.join();
    ::close(FListen);
    ::close(FWake[0]);
    ::close(FWake[1]);
}

void TPeerServer::Wake() {
    const char c = 1;
    // The result can be ignored: the pipe is non-blocking, and if it is full, unread bytes are
    // already there to wake poll.
    [[maybe_unused]] ssize_t r = ::write(FWake[1], &c, 1);
}

void TPeerServer::DropClient() {
    {
        std::lock_guard<std::mutex> g(FLock);
        FDropRequested = true;
    }
    Wake();
}

void TPeerServer::SendRaw(const std::string& bytes) {
    {
        std::lock_guard<std::mutex> g(FLock);
        FRaw += bytes;
    }
    Wake();
}

// The condition is tested at least once, even with ms 0.
bool TPeerServer::WaitFor(const std::function<bool()>& cond, int ms) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (TClock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void TPeerServer::Run() {
    int client = -1;
    std::string out;
    std::deque<std::pair<TClock::time_point, TPeerOutput>> delayed;
    bool closeWhenFlushed = false;
    auto lastChunk = TClock::now();

    auto closeClient = [&] {
        if (client < 0) return;
        // Stamped before the close, so the time is not later than the moment the other end can
        // notice it.
        FLastClosedNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        ::close(client);
        client = -1;
        out.clear();
        delayed.clear();
        closeWhenFlushed = false;
        FConnected = false;
        FInstrument.OnDisconnect();
    };

    while (!FStop) {
        const auto now = TClock::now();
        // The wait in milliseconds when nothing is due sooner. For a delayed answer, the 1 added
        // below makes up for truncation: 0.4 ms left would give 0 and make the loop spin.
        int timeout = 100;
        if (!delayed.empty())
            timeout = std::max<int>(
                0, static_cast<int>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(delayed.front().first - now).count()) +
                       1);
        if (client >= 0 && FInstrument.Streaming()) timeout = std::min(timeout, FChunkIntervalMs);

        pollfd fds[3] = {{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}, {client, POLLIN, 0}};
        // POLLOUT is asked for only with bytes left over; an idle socket is usually writable, and
        // poll would return at once.
        if (client >= 0 && !out.empty()) fds[2].events |= POLLOUT;
        ::poll(fds, client >= 0 ? 3 : 2, timeout);

        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (::read(FWake[0], buf, sizeof buf) > 0) {}
        }
        {
            std::lock_guard<std::mutex> g(FLock);
            if (FDropRequested) {
                FDropRequested = false;
                // This runs with FLock held and takes the instrument's lock in OnDisconnect, so
                // the instrument must not call into the server under its own lock.
                closeClient();
            }
            // Raw bytes overtake answers still waiting in the queue; without a client they are
            // discarded.
            if (!FRaw.empty() && client >= 0) out += FRaw;
            FRaw.clear();
        }
        if (fds[1].revents & POLLIN) {
            const int c = ::accept4(FListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c >= 0) {
                closeClient();
                client = c;
                int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                FInstrument.OnConnect();
                FConnected = true;
                ++FAccepted;
            }
        }
        if (client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            // If the client was replaced just above, the events belong to the old socket; the new
            // one is non-blocking and reports EAGAIN when it has no data.
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n > 0) {
                for (auto& o : FInstrument.OnBytes(buf, static_cast<size_t>(n))) {
                    // Answers leave in order: a late one holds back those after it.
                    auto due = TClock::now() + std::chrono::milliseconds(o.DelayMs);
                    if (!delayed.empty() && delayed.back().first > due) due = delayed.back().first;
                    delayed.emplace_back(due, std::move(o));
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeClient();
            }
        }
        while (client >= 0 && !delayed.empty() && delayed.front().first <= TClock::now() && !closeWhenFlushed) {
            TPeerOutput o = std::move(delayed.front().second);
            delayed.pop_front();
            out += o.Bytes;
            if (o.Close) closeWhenFlushed = true;
        }
        // A record's first transfer (none of its words sent yet) leaves at once; the interval paces the
        // transfers within a record.
        if (client >= 0 && !closeWhenFlushed && out.size() < 65536 && FInstrument.Streaming() &&
            (FInstrument.StreamWordsSent() == 0 ||
             TClock::now() - lastChunk >= std::chrono::milliseconds(FChunkIntervalMs))) {
            // Reached only with less than 64 KiB unsent, so a slow reader holds back the stream
            // instead of letting the buffer grow.
            lastChunk = TClock::now();
            TPeerOutput chunk = FInstrument.NextStreamChunk();
            out += chunk.Bytes;
            if (chunk.Close) closeWhenFlushed = true;
        }
        while (client >= 0 && !out.empty()) {
            const ssize_t n = ::send(client, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                out.erase(0, static_cast<size_t>(n));
                continue;
            }
            // The rest stays in the buffer, and POLLOUT wakes the loop when there is room.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            closeClient();
        }
        if (client >= 0 && closeWhenFlushed && out.empty()) closeClient();
    }
    closeClient();
}

}  // namespace zs::peer
