// Round trip of one query through the remote server: one client, 10,000 requests in a row, over the
// Unix socket and over TCP loopback. The server runs its own main loop in a second thread, as the
// program's main loop would. Reported: median, 99th percentile and mean per request.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "common/NetGuard.h"
#include "core/RemoteServer.h"
#include "program/ProgramState.h"

namespace {

// Sizes the sample array, bounds the request loop and fixes the percentile indices, so all of them
// change together.
constexpr int kRequests = 10000;

int ConnectUnix(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
    if (zs::GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request and its reply, blocking.
bool RoundTrip(int fd, const std::string& request, std::string& buffer) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
    // would by default end the process. A short send counts as failure too.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    buffer.clear();
    char chunk[256];
    // A stream socket may deliver the reply in pieces, so reading goes on until the last byte is a
    // newline. Testing only the last byte is enough because one request is outstanding at a time.
    while (buffer.empty() || buffer.back() != '\n') {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

void BM_RemoteQueryRoundTrip(benchmark::State& st, bool tcp) {
    ::setenv("ZARNSAMPLE_LOOPBACK_ONLY", "1", 1);
    std::string dir = (std::filesystem::temp_directory_path() / "zs-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so dir holds the real name from here on.
    if (!::mkdtemp(dir.data())) {
        st.SkipWithError("mkdtemp failed");
        return;
    }
    zs::TProgramState state;
    zs::TRemoteServerOptions options;
    options.SocketDir = dir + "/zarnsample";
    options.TcpPort = tcp ? 0 : -1;
    std::string error;
    if (!zs::StartRemoteServer(state, options, error)) {
        st.SkipWithError(error.c_str());
        return;
    }
    zs::TRemoteServer& server = *state.Core.Remote;
    std::atomic<bool> stop{false};
    // The thread captures stop and server by reference, so it must be joined before either goes
    // away.
    std::thread loop([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            server.Poll(5);
            server.ServeRequests();
        }
    });

    int fd = -1;
    if (tcp) {
        fd = zs::ConnectTcp("127.0.0.1", static_cast<uint16_t>(server.TcpPort()), 2000).fd;
        // RoundTrip needs a blocking socket: with O_NONBLOCK set, recv could return -1 before the
        // reply arrives, which would count as a failed trip.
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else {
        fd = ConnectUnix(server.SocketPath());
    }

    const std::string request = "Header?\n";
    std::string reply;
    std::vector<double> us(kRequests);
    bool ok = fd >= 0;
    for (auto _ : st) {
        // The first failure clears ok and ends the run, leaving the remaining samples at zero; the
        // statistics below are then skipped.
        for (int i = 0; i < kRequests && ok; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            ok = RoundTrip(fd, request, reply);
            us[static_cast<size_t>(i)] =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    if (!ok || reply != "HEADER ON\n") st.SkipWithError("the round trip failed");
    if (ok) {
        const double mean = std::accumulate(us.begin(), us.end(), 0.0) / kRequests;
        std::sort(us.begin(), us.end());
        // The percentiles index the sorted samples: with 10,000 requests, the median is element
        // 5000 and the 99th percentile element 9900.
        st.counters["median_us"] = us[kRequests / 2];
        st.counters["p99_us"] = us[kRequests * 99 / 100];
        st.counters["mean_us"] = mean;
        st.counters["requests"] = kRequests;
    }
    if (fd >= 0) ::close(fd);
    stop = true;
    // Joining first ensures that the loop is no longer inside Poll or ServeRequests when Stop
    // runs.
    loop.join();
    server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// One iteration already holds the full series of requests, so the library must not repeat it.
BENCHMARK_CAPTURE(BM_RemoteQueryRoundTrip, unix_socket, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoteQueryRoundTrip, tcp_loopback, true)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
