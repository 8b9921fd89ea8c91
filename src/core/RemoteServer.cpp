#include "core/RemoteServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "common/NetGuard.h"
#include "common/ScopedValue.h"
#include "common/Unicode.h"
#include "core/CommonCommands.h"
#include "core/CoreTier.h"
#include "framework/TreeSpider.h"

namespace zs {

namespace {

constexpr size_t kReadChunk = 64 * 1024;
// A client with this many requests waiting is not read from until they are served.
constexpr size_t kMaxQueuedRequests = 1024;

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Instrument names come from the command line: only file-name characters go into the socket name.
std::string SafeFileNamePart(const std::string& s) {
    std::string r;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        r += ok ? c : '_';
    }
    if (r.empty() || r[0] == '.') r = "_" + r;
    return r;
}

// The socket folder must be ours alone: a folder another user made (in /tmp, say) is refused.
bool EnsurePrivateDir(const std::string& dir, std::string& error) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = ErrnoText("cannot create the socket folder " + dir, errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        error = ErrnoText("cannot read the socket folder " + dir, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "the socket folder " + dir + " is not a folder";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        error = "the socket folder " + dir + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        error = ErrnoText("cannot make the socket folder " + dir + " private", errno);
        return false;
    }
    return true;
}

bool FillUnixAddress(const std::string& path, sockaddr_un& sa) {
    sa = {};
    sa.sun_family = AF_UNIX;
    if (path.size() >= sizeof sa.sun_path) return false;
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    return true;
}

enum class TSocketFile { Absent, Served, Stale, NotASocket, Unknown };

TSocketFile ProbeSocketFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? TSocketFile::Absent : TSocketFile::Unknown;
    if (!S_ISSOCK(st.st_mode)) return TSocketFile::NotASocket;
    sockaddr_un sa;
    if (!FillUnixAddress(path, sa)) return TSocketFile::Unknown;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return TSocketFile::Unknown;
    const int rc = GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    const int err = errno;
    ::close(fd);
    if (rc == 0 || err == EAGAIN || err == EINPROGRESS) return TSocketFile::Served;  // a full queue is alive too
    if (err == ECONNREFUSED) return TSocketFile::Stale;
    return TSocketFile::Unknown;
}

// Reads a file the kernel writes as it is read (its size shows as 0).
std::string ReadProcFile(const char* path) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

template <typename T>
bool ParseHex(std::string_view s, T& v) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

// An "ADDRESS:PORT" of the table against an IPv4 end. The kernel prints each 32-bit word of the address
// as the number its bytes in network order make in memory, so a word read back compares with s_addr as
// it stands, on any byte order.
bool SameEnd(std::string_view field, const sockaddr_in& end) {
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view addr = field.substr(0, colon);
    uint16_t port = 0;
    if (!ParseHex(field.substr(colon + 1), port) || port != ntohs(end.sin_port)) return false;
    uint32_t words[4] = {};
    if (addr.size() != 8 && addr.size() != 32) return false;
    for (size_t i = 0; i < addr.size() / 8; ++i)
        if (!ParseHex(addr.substr(i * 8, 8), words[i])) return false;
    if (addr.size() == 8) return words[0] == end.sin_addr.s_addr;
    // An IPv6 socket reaches the IPv4 listener through its mapped form ::ffff:a.b.c.d.
    return words[0] == 0 && words[1] == 0 && words[2] == htonl(0xFFFF) && words[3] == end.sin_addr.s_addr;
}

// The kernel's tables of TCP sockets, each read once for the clients accepted together (every one of
// them is in a table read after its accept).
struct TTcpTables {
    std::optional<std::string> V4, V6;
};

std::optional<uid_t> TcpPeerOwner(int fd, TTcpTables& tables) {
    sockaddr_in peer{}, ours{};
    socklen_t peerLen = sizeof peer, oursLen = sizeof ours;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursLen) != 0 || peer.sin_family != AF_INET ||
        ours.sin_family != AF_INET)
        return std::nullopt;
    if (!tables.V4) tables.V4 = ReadProcFile("/proc/net/tcp");
    if (const auto uid = FindTcpPeerOwner(*tables.V4, peer, ours)) return uid;
    if (!tables.V6) tables.V6 = ReadProcFile("/proc/net/tcp6");
    return FindTcpPeerOwner(*tables.V6, peer, ours);
}

// Answers a TCP client that is not served with an error line and closes it at once.
void RefuseTcpClient(int fd, const std::string& why) {
    const std::string line = "ERROR: " + why + "\n";
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // What it sent is dropped unread. Closing over unread input would reset the connection, which can
    // cost the client the line it has yet to read; a client that goes on sending gets the reset.
    char buf[4096];
    for (int i = 0; i < 16 && ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0; ++i) {}
    ::close(fd);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
std::string ExecRemoteCommand(TCoreTier& st, const std::string& Command) {
    if (std::string failure; TakeRemoteFailureDue(st, Command, failure)) throw std::runtime_error(failure);
    CallHook(st.Core.Hooks.FinishAcquisitionPass);
    const TRemoteClientScope client(st, 0);
    std::string reply;
    st.Root().ExecuteStringOfCommands(Command, false, reply);
    return reply;
}

std::string DefaultRemoteSocketDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/zarnsample";
    return "/tmp/zarnsample-" + std::to_string(::getuid());
}

bool ParseRemoteTcpPort(const std::string& text, uint16_t& port, std::string& error) {
    unsigned v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < 1 || v > 65535) {
        error = "--remote-tcp needs a port number from 1 to 65535, not \"" + text + "\"";
        return false;
    }
    port = static_cast<uint16_t>(v);
    return true;
}

namespace {

struct TTcpRow {
    uid_t Uid = 0;
    uint64_t Inode = 0;
};

// The line of the kernel's table whose local end is `peer` and whose remote end is `ours`.
std::optional<TTcpRow> FindTcpRow(std::string_view table, const sockaddr_in& peer, const sockaddr_in& ours) {
    while (!table.empty()) {
        const size_t eol = table.find('\n');
        std::string_view line = table.substr(0, eol);
        table = eol == std::string_view::npos ? std::string_view() : table.substr(eol + 1);
        // sl, local, remote, st, tx:rx, tr:when, retrnsmt, uid, timeout, inode
        std::string_view f[10];
        size_t n = 0;
        while (n < 10) {
            const size_t b = line.find_first_not_of(' ');
            if (b == std::string_view::npos) break;
            line.remove_prefix(b);
            const size_t e = std::min(line.find(' '), line.size());
            f[n++] = line.substr(0, e);
            line.remove_prefix(e);
        }
        if (n < 10 || !SameEnd(f[1], peer) || !SameEnd(f[2], ours)) continue;
        uint64_t uid = 0, inode = 0;
        const auto [up, uec] = std::from_chars(f[7].data(), f[7].data() + f[7].size(), uid);
        const auto [ip, iec] = std::from_chars(f[9].data(), f[9].data() + f[9].size(), inode);
        if (uec != std::errc() || up != f[7].data() + f[7].size() || iec != std::errc() ||
            ip != f[9].data() + f[9].size() || inode == 0 || uid > static_cast<uid_t>(-1))
            continue;
        return TTcpRow{static_cast<uid_t>(uid), inode};
    }
    return std::nullopt;
}

}  // namespace

std::optional<uid_t> FindTcpPeerOwner(std::string_view table, const sockaddr_in& peer, const sockaddr_in& ours) {
    const auto row = FindTcpRow(table, peer, ours);
    return row ? std::optional<uid_t>(row->Uid) : std::nullopt;
}

namespace {

// The process of the program's user that holds the socket with this inode open; 0 when none is found.
pid_t ProcessHoldingSocket(uint64_t inode) {
    const std::string link = "socket:[" + std::to_string(inode) + "]";
    std::error_code ec;
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = proc.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code fdEc;
        for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", fdEc)) {
            std::error_code linkEc;
            if (std::filesystem::read_symlink(fd.path(), linkEc).string() == link)
                return static_cast<pid_t>(std::atoi(name.c_str()));
        }
    }
    return 0;
}

// "name (process N)" as the system's process list names it, or "process N" without a name.
std::string ProcessText(pid_t pid) {
    std::string comm = ReadProcFile(("/proc/" + std::to_string(pid) + "/comm").c_str());
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
    const std::string number = "process " + std::to_string(pid);
    return comm.empty() ? number : comm + " (" + number + ")";
}

std::string DescribeUnixClient(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0)
        return "a client of the Unix socket";
    return ProcessText(cred.pid);
}

std::string DescribeTcpClient(int fd) {
    sockaddr_in peer{}, ours{};
    socklen_t peerLen = sizeof peer, oursLen = sizeof ours;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursLen) != 0 || peer.sin_family != AF_INET)
        return "a TCP client";
    const std::string port = "TCP port " + std::to_string(ntohs(peer.sin_port));
    std::optional<TTcpRow> row = FindTcpRow(ReadProcFile("/proc/net/tcp"), peer, ours);
    if (!row) row = FindTcpRow(ReadProcFile("/proc/net/tcp6"), peer, ours);
    const pid_t pid = row ? ProcessHoldingSocket(row->Inode) : 0;
    if (pid <= 0) return "a client on " + port;
    std::string text = ProcessText(pid);
    if (text.back() == ')')
        text.insert(text.size() - 1, ", " + port);
    else
        text += " (" + port + ")";
    return text;
}

}  // namespace

bool StartRemoteServer(TCoreTier& st, const TRemoteServerOptions& options, std::string& error) {
    auto server =
        std::make_unique<TRemoteServer>([&st](const std::string& line) { return ExecRemoteCommand(st, line); });
    // A line of many commands gives way to the other clients every 2 ms, between its commands; a
    // command that waits for the instrument lets them run until its next step is due.
    server->SetLineStarter([&st](const std::string& line) -> TRemoteServer::TLineStep {
        if (std::string failure; TakeRemoteFailureDue(st, line, failure))
            return [failure](TRemoteServer::TLineReply&, TRemoteServer::TWakeFunction&) -> bool {
                throw std::runtime_error(failure);
            };
        auto run = std::make_shared<TCommandLineRun>(st.Root(), line, false, true);
        return [run, &st](TRemoteServer::TLineReply& reply, TRemoteServer::TWakeFunction& wake) {
            TFlagScope remote(st.Core.RemoteLineRunning);
            // A client reads and sets what the last acquisition's whole pass has left.
            CallHook(st.Core.Hooks.FinishAcquisitionPass);
            const TRemoteClientScope client(st, st.Core.Remote ? st.Core.Remote->ServingClient() : 0);
            if (!run->Run(std::chrono::milliseconds(2))) {
                wake = [run] { return run->WakeAt(); };
                return false;
            }
            reply.Text = run->TakeRespond();
            reply.HeldQuery = run->HeldQuery();
            return true;
        };
    });
    server->SetClientGone([&st](uint64_t client) { ForgetRemoteClient(st, client); });
    if (!server->Start(options, error)) return false;
    st.Core.Remote = std::move(server);
    return true;
}

// ---------------------------------------------------------------------------------------------------
TRemoteServer::TRemoteServer(TExecFunction exec) {
    auto shared = std::make_shared<TExecFunction>(std::move(exec));
    FStart = [shared](const std::string& line) -> TLineStep {
        return [shared, line](TLineReply& reply, TWakeFunction&) {
            reply.Text = (*shared)(line);
            reply.HeldQuery = line.find('?') != std::string::npos;
            return true;
        };
    };
}

TRemoteServer::~TRemoteServer() { Stop(); }

bool TRemoteServer::Start(const TRemoteServerOptions& options, std::string& error) {
    Stop();
    FOptions = options;
    const std::string dir = options.SocketDir.empty() ? DefaultRemoteSocketDir() : options.SocketDir;
    FTcpError.clear();
    if (!EnsurePrivateDir(dir, error) || !BindUnixSocket(dir, error)) {
        Stop();
        return false;
    }
    // The owner's socket never depends on the TCP port, which any local user may have taken first.
    if (options.TcpPort >= 0) BindTcp(options.TcpPort, FTcpError);
    return true;
}

bool TRemoteServer::BindUnixSocket(const std::string& dir, std::string& error) {
    // The first copy serves remote.sock; another one, for another instrument, serves a name beside it.
    const std::string second =
        "remote-" + SafeFileNamePart(FOptions.Instrument.empty() ? std::to_string(::getpid()) : FOptions.Instrument) +
        ".sock";
    std::string path;
    for (const std::string& name : {std::string("remote.sock"), second}) {
        const std::string candidate = dir + "/" + name;
        const TSocketFile probe = ProbeSocketFile(candidate);
        if (probe == TSocketFile::Served) continue;
        if (probe == TSocketFile::NotASocket || probe == TSocketFile::Unknown) {
            error = candidate + " exists and is not a socket this program can replace";
            return false;
        }
        if (probe == TSocketFile::Stale && ::unlink(candidate.c_str()) != 0 && errno != ENOENT) {
            error = ErrnoText("cannot remove the stale socket " + candidate, errno);
            return false;
        }
        path = candidate;
        break;
    }
    if (path.empty()) {
        error = "another copy of the program already serves " + dir + "/" + second;
        return false;
    }
    sockaddr_un sa;
    if (!FillUnixAddress(path, sa)) {
        error = "the socket path " + path + " is too long";
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = ErrnoText("socket", errno);
        return false;
    }
    // Created with mode 0600 from the start, so no other user can ever open it.
    const mode_t old = ::umask(0177);
    const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    const int bindErr = errno;
    ::umask(old);
    if (rc != 0 || ::listen(fd, 16) != 0) {
        error = ErrnoText("cannot listen on " + path, rc != 0 ? bindErr : errno);
        ::close(fd);
        return false;
    }
    ::chmod(path.c_str(), 0600);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        FSocketDev = st.st_dev;
        FSocketIno = st.st_ino;
    }
    FUnixFd = fd;
    FSocketPath = path;
    return true;
}

bool TRemoteServer::BindTcp(int port, std::string& error) {
    if (port > 65535) {
        error = "TCP port " + std::to_string(port) + " is out of range";
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = ErrnoText("socket", errno);
        return false;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never another address
    // A long queue: a client beyond the slots waits there for one to free instead of having its
    // connection attempts dropped and retried seconds apart.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        error = ErrnoText("cannot listen on 127.0.0.1:" + std::to_string(port), errno);
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    FTcpFd = fd;
    FTcpPort = ntohs(sa.sin_port);
    return true;
}

void TRemoteServer::Stop() {
    for (auto& c : FClients) {
        if (c->Fd >= 0) ::close(c->Fd);
        c->Fd = -1;
        c->Dead = true;
    }
    if (!FServing) FClients.clear();
    if (FUnixFd >= 0) {
        ::close(FUnixFd);
        FUnixFd = -1;
        // Only our own socket: another copy may have replaced the file meanwhile.
        struct stat st {};
        if (::stat(FSocketPath.c_str(), &st) == 0 && st.st_dev == FSocketDev && st.st_ino == FSocketIno)
            ::unlink(FSocketPath.c_str());
    }
    if (FTcpFd >= 0) ::close(FTcpFd);
    FTcpFd = -1;
    FTcpPort = -1;
    FSocketPath.clear();
}

size_t TRemoteServer::ClientCount() const {
    return static_cast<size_t>(std::count_if(FClients.begin(), FClients.end(), [](const auto& c) { return !c->Dead; }));
}

std::vector<std::string> TRemoteServer::ClientDescriptions() const {
    std::vector<std::string> out;
    for (const auto& c : FClients)
        if (!c->Dead && c->Fd >= 0) out.push_back(c->Tcp ? DescribeTcpClient(c->Fd) : DescribeUnixClient(c->Fd));
    return out;
}

size_t TRemoteServer::ClientCount(bool tcp) const {
    return static_cast<size_t>(
        std::count_if(FClients.begin(), FClients.end(), [tcp](const auto& c) { return !c->Dead && c->Tcp == tcp; }));
}

std::chrono::steady_clock::time_point TRemoteServer::QuietDeadline(const TClient& c) const {
    return c.QuietSince + std::chrono::milliseconds(c.HadLine ? FOptions.TcpIdleMs : FOptions.TcpFirstLineMs);
}

bool TRemoteServer::HasPendingRequests() const {
    return std::any_of(FClients.begin(), FClients.end(),
                       [](const auto& c) { return c->Running || (!c->Dead && !c->Requests.empty()); });
}

std::optional<std::chrono::steady_clock::time_point> TRemoteServer::NextRequestDue() const {
    std::optional<std::chrono::steady_clock::time_point> due;
    for (const auto& c : FClients) {
        std::chrono::steady_clock::time_point t;
        if (c->Running)
            t = c->WakeAt();
        else if (!c->Dead && !c->Requests.empty())
            t = {};
        else
            continue;
        if (!due || t < *due) due = t;
    }
    return due;
}

// ---------------------------------------------------------------------------------------------------
std::vector<pollfd> TRemoteServer::PollFds() const {
    std::vector<pollfd> fds;
    if (FUnixFd >= 0 && ClientCount(false) < FOptions.MaxUnixClients) fds.push_back({FUnixFd, POLLIN, 0});
    if (FTcpFd >= 0 && (ClientCount(true) < FOptions.MaxTcpClients || TcpClientsWithoutLine() > 0))
        fds.push_back({FTcpFd, POLLIN, 0});
    for (const auto& c : FClients) {
        if (c->Dead) continue;
        short events = 0;
        if (!c->Closing && c->Requests.size() < kMaxQueuedRequests) events |= POLLIN;
        if (c->Pending() > 0) events |= POLLOUT;
        // A client is always watched, so that a hang-up is seen.
        fds.push_back({c->Fd, events, 0});
    }
    return fds;
}

bool TRemoteServer::Poll(int timeoutMs) {
    std::vector<pollfd> fds = PollFds();
    // Closing clients have a deadline: wake for it.
    if (std::any_of(FClients.begin(), FClients.end(), [](const auto& c) { return c->Closing && !c->Dead; }))
        timeoutMs = (timeoutMs < 0 || timeoutMs > 50) ? 50 : timeoutMs;
    // So do quiet TCP clients, and a line that waits for its next step.
    const auto now = std::chrono::steady_clock::now();
    if (const auto due = NextRequestDue()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
        const int ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1000 * 1000));
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
    }
    for (const auto& c : FClients) {
        if (c->Dead || c->Closing || !c->Tcp || c->Busy()) continue;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(QuietDeadline(*c) - now).count();
        const int ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1000 * 1000));
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
    }
    const int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n < 0 && errno != EINTR) return HasPendingRequests();
    HandlePollResult(fds);
    return HasPendingRequests();
}

void TRemoteServer::HandlePollResult(const std::vector<pollfd>& fds) {
    bool unixReady = false, tcpReady = false;
    for (const pollfd& p : fds) {
        if (!p.revents) continue;
        if (p.fd == FUnixFd || p.fd == FTcpFd) {
            (p.fd == FUnixFd ? unixReady : tcpReady) = true;
            continue;
        }
        for (size_t i = 0; i < FClients.size(); ++i) {
            TClient& c = *FClients[i];
            if (c.Fd != p.fd || c.Dead) continue;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c);
            // A hang-up shows whether the last replies can still go out.
            if (!c.Dead && (p.revents & (POLLOUT | POLLHUP | POLLERR))) Flush(c);
            break;
        }
    }
    // After the clients' own events: a client closed to make way frees its descriptor, which a new one
    // may be given.
    if (unixReady) AcceptUnix();
    if (tcpReady) AcceptTcp();
    const auto now = std::chrono::steady_clock::now();
    for (auto& c : FClients) {
        if (c->Dead) continue;
        if (c->Closing) {
            if ((!c->Busy() && c->Pending() == 0) || now >= c->CloseBy) c->Dead = true;
        } else if (c->Tcp && !c->Busy() && now >= QuietDeadline(*c)) {
            // A TCP client that holds a slot and does nothing would lock the others out.
            c->Dead = true;
        }
    }
    Sweep();
}

void TRemoteServer::AddClient(int fd, bool tcp) {
    if (tcp) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    auto c = std::make_unique<TClient>();
    c->Id = ++FClientsAdded;
    c->Fd = fd;
    c->Tcp = tcp;
    c->QuietSince = c->HeardAt = std::chrono::steady_clock::now();
    FClients.push_back(std::move(c));
}

void TRemoteServer::AcceptUnix() {
    while (ClientCount(false) < FOptions.MaxUnixClients) {
        const int fd = ::accept4(FUnixFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN, or out of descriptors: the client waits in the queue
        AddClient(fd, false);
    }
}

size_t TRemoteServer::TcpClientsWithoutLine() const {
    return static_cast<size_t>(std::count_if(FClients.begin(), FClients.end(),
                                             [](const auto& c) { return !c->Dead && c->Tcp && !c->HadLine; }));
}

TRemoteServer::TClient* TRemoteServer::TcpClientToMakeWay() {
    // The longest silent of those that have completed no line. Each is read once before it goes: a line
    // that came meanwhile keeps it, and bytes that came make it less silent than the others.
    std::vector<const TClient*> read;
    for (;;) {
        TClient* v = nullptr;
        for (auto& c : FClients)
            if (!c->Dead && c->Tcp && !c->HadLine && (!v || c->HeardAt < v->HeardAt)) v = c.get();
        if (!v || std::find(read.begin(), read.end(), v) != read.end()) return v;
        read.push_back(v);
        ReadFrom(*v);
        if (v->Dead) return nullptr;  // it went by itself: its slot is free
    }
}

void TRemoteServer::AcceptTcp() {
    // The queue is drained at once, as far as there is room: a new client never waits behind a backlog
    // of connections that say nothing. Room is the free slots and those of clients without a line.
    const size_t free = FOptions.MaxTcpClients - std::min(FOptions.MaxTcpClients, ClientCount(true));
    const size_t room = free + TcpClientsWithoutLine();
    std::vector<int> fresh;
    while (fresh.size() < room) {
        const int fd = ::accept4(FTcpFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;  // EAGAIN, or out of descriptors: the client waits in the queue
        fresh.push_back(fd);
    }
    TTcpTables tables;
    for (const int fd : fresh) {
        // Over loopback the kernel knows whose socket the other end is: the port serves the program's
        // own user, as the Unix socket does.
        const std::optional<uid_t> owner = TcpPeerOwner(fd, tables);
        if (!owner) {
            RefuseTcpClient(fd, "the user of this connection cannot be found in the kernel's table of TCP sockets");
            continue;
        }
        if (*owner != ::geteuid()) {
            RefuseTcpClient(fd, "this port serves only the user who runs the program");
            continue;
        }
        if (ClientCount(true) >= FOptions.MaxTcpClients) {
            TClient* v = TcpClientToMakeWay();
            if (ClientCount(true) >= FOptions.MaxTcpClients) {
                if (!v) {
                    RefuseTcpClient(fd, "every TCP client slot is taken by a client that has sent a line");
                    continue;
                }
                // Closed at once, and with a reset: it has said nothing that waits for an answer, and a
                // reset leaves no TIME_WAIT socket behind. Thousands of those, from connections opened
                // again as fast as they are closed, would make every read of the kernel's table slow.
                const linger reset{1, 0};
                ::setsockopt(v->Fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(v->Fd);
                v->Fd = -1;
                v->Dead = true;
            }
        }
        AddClient(fd, true);
    }
}

void TRemoteServer::ReadFrom(TClient& c) {
    // One bounded read per readiness, and none while enough requests wait: a client that floods the
    // server gets no more of its lines queued than it gets served.
    if (c.Closing || c.Dead || c.Requests.size() >= kMaxQueuedRequests) return;
    char buf[kReadChunk];
    const ssize_t n = ::recv(c.Fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
        c.HeardAt = std::chrono::steady_clock::now();
        if (c.Tcp) {
            // Acknowledge at once: a set sends no reply to carry the ACK, and a client that keeps Nagle on
            // holds its next line until the ACK comes. The kernel drops quick-ack mode by itself, so it is
            // asked for again after every read.
            int one = 1;
            ::setsockopt(c.Fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        }
        c.In.append(buf, static_cast<size_t>(n));
        const size_t queued = c.Requests.size();
        SplitLines(c);
        if (c.Requests.size() != queued) {
            c.HadLine = true;
            c.QuietSince = std::chrono::steady_clock::now();
        }
        return;
    }
    if (n == 0) {
        // The client hung up (or closed its sending side): a line it did not finish is dropped, the
        // requests it completed are still answered.
        c.In.clear();
        StartClosing(c);
        return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    c.Dead = true;
}

void TRemoteServer::SplitLines(TClient& c) {
    size_t start = 0;
    for (;;) {
        const size_t lf = c.In.find('\n', start);
        if (lf == std::string::npos) break;
        size_t end = lf;
        if (end > start && c.In[end - 1] == '\r') --end;
        if (end - start > FOptions.MaxLineLength) {
            c.Requests.push_back({{}, true});
            c.In.clear();
            StartClosing(c);
            return;
        }
        c.Requests.push_back({c.In.substr(start, end - start), false});
        start = lf + 1;
    }
    c.In.erase(0, start);
    // A CR may still be followed by its LF.
    const size_t partial = c.In.size() - (!c.In.empty() && c.In.back() == '\r' ? 1 : 0);
    if (partial > FOptions.MaxLineLength) {
        c.Requests.push_back({{}, true});
        c.In.clear();
        StartClosing(c);
    }
}

void TRemoteServer::StartClosing(TClient& c) {
    if (c.Closing) return;
    c.Closing = true;
    c.CloseBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(FOptions.CloseLingerMs);
}

void TRemoteServer::Flush(TClient& c) {
    while (c.Pending() > 0) {
        const ssize_t n = ::send(c.Fd, c.Out.data() + c.OutPos, c.Pending(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.OutPos += static_cast<size_t>(n);
            c.QuietSince = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        c.Dead = true;  // the client is gone
        return;
    }
    if (c.OutPos == c.Out.size()) {
        c.Out.clear();
        c.OutPos = 0;
    } else if (c.OutPos > 64 * 1024 && c.OutPos * 2 > c.Out.size()) {
        c.Out.erase(0, c.OutPos);
        c.OutPos = 0;
    }
}

void TRemoteServer::Reply(TClient& c, const std::string& text, bool evenEmpty) {
    // A client that leaves its replies unread would make the program hold them without end.
    if (c.Pending() > FOptions.MaxPendingOutput) {
        c.Dead = true;
        return;
    }
    if (text.empty() && !evenEmpty) return;
    c.Out += text;
    c.Out += '\n';
    Flush(c);
}

void TRemoteServer::ServeOne(TClient& c) {
    if (!c.Running) {
        TRequest r = std::move(c.Requests.front());
        c.Requests.pop_front();
        if (r.TooLong) {
            Reply(c, "ERROR: line too long");
            c.Requests.clear();
            StartClosing(c);
            return;
        }
        if (!IsValidUtf8(r.Line)) {
            Reply(c, "ERROR: the request is not valid UTF-8");
            return;
        }
        // A control character (a NUL, say) would cut the line short where the value is read, so that
        // "Ch1:Scale 0.\0..." would set 0; such a line is refused whole. A tab is a blank.
        if (std::any_of(r.Line.begin(), r.Line.end(), [](char ch) {
                const auto u = static_cast<unsigned char>(ch);
                return (u < 0x20 && u != '\t') || u == 0x7F;
            })) {
            Reply(c, "ERROR: the request holds a control character");
            return;
        }
        c.Running = FStart(r.Line);
    }
    TLineReply reply;
    bool done = true;
    const TScopedValue<uint64_t> serving(FServingClient, c.Id);
    try {
        c.Wake = nullptr;
        done = c.Running(reply, c.Wake);
    } catch (const std::exception& e) {
        reply.Text = std::string("ERROR: ") + e.what();
    } catch (...) {
        reply.Text = "ERROR: unknown failure";
    }
    if (!done) return;
    c.Running = nullptr;
    c.QuietSince = std::chrono::steady_clock::now();  // the time its line took is not the client's
    if (!c.Dead) Reply(c, reply.Text, reply.HeldQuery);
}

void TRemoteServer::ServeRequests() {
    if (FServing) return;  // requests run at the top of the main loop only, never nested
    while (ServePass()) {
        const auto due = NextRequestDue();
        if (!due || *due > std::chrono::steady_clock::now()) return;  // only lines that wait are left
    }
}

bool TRemoteServer::ServePass() {
    if (FServing) return false;  // requests run at the top of the main loop only, never nested
    {
        const TFlagScope serving(FServing);
        ServeRound();
        for (auto& c : FClients)
            if (!c->Dead && c->Closing && !c->Busy() && c->Pending() == 0) c->Dead = true;
    }
    Sweep();
    return HasPendingRequests();
}

bool TRemoteServer::ServeReadable() {
    Poll(0);
    return ServePass();
}

void TRemoteServer::ServeRound() {
    // One request per client, so that a busy client does not hold up the others. A client that connects
    // meanwhile waits for the next pass.
    const size_t count = FClients.size();
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i) {
        TClient& c = *FClients[i];
        // A line that waits for the instrument has its turn once its next step is due; its client's
        // later lines wait behind it.
        if (c.Running && c.WakeAt() > now) continue;
        // A client that went away meanwhile still has its line finished, never cut in the middle.
        if (c.Running || (!c.Dead && !c.Requests.empty())) ServeOne(c);
    }
}

void TRemoteServer::Sweep() {
    if (FServing) return;  // a request in progress may still refer to its client
    std::erase_if(FClients, [this](const std::unique_ptr<TClient>& c) {
        if (!c->Dead || c->Running) return false;
        if (c->Fd >= 0) ::close(c->Fd);
        if (FClientGone) FClientGone(c->Id);
        return true;
    });
}

}  // namespace zs
