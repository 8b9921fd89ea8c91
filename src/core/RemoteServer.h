#pragma once
// The remote command server: clients on the same computer send command-language lines and read the
// replies, as they would drive the instrument over a raw socket. It listens on a Unix domain socket
// that only the same user may open ($XDG_RUNTIME_DIR/zarnsample/remote.sock) and, when asked, on TCP
// at 127.0.0.1 for the same user only. One request per line (LF or CR LF); a non-empty reply is sent
// and LF, an empty one sends nothing for a line of sets and an empty line for a line that held a query,
// a failure sends "ERROR: ", its message and LF. A reply may hold
// CR LF between the replies of one line, so it ends at the first LF that no CR precedes.
//
// The main loop drives it: Poll (or PollFds/HandlePollResult inside the loop's own wait) only moves
// bytes; ServeRequests and ServePass run the requests, at the top of the loop, never nested and never
// inside a wait for the instrument (a command that waits hands its wait to its line, which carries it
// between its slices). A window system's loop watches PollFds() and calls ServeReadable when one of them
// is ready; a pass serves one line per client, round robin, so that other work (the acquisition steps)
// runs between the lines and no client holds up another.
#include <netinet/in.h>
#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

struct TCoreTier;

// One request line run as a remote client's command (origin "from remote", no setup replay); a
// failure raises with its message, and the commands of the line before it keep their effects.
std::string ExecRemoteCommand(TCoreTier& st, const std::string& Command);

// $XDG_RUNTIME_DIR/zarnsample, or /tmp/zarnsample-<uid> when XDG_RUNTIME_DIR is not set.
std::string DefaultRemoteSocketDir();
// Reads the port of "--remote-tcp PORT" (1..65535).
bool ParseRemoteTcpPort(const std::string& text, uint16_t& port, std::string& error);

// The user of the socket at the far end of a loopback TCP connection: the line of `table` (the text of
// /proc/net/tcp, or of /proc/net/tcp6, where an IPv4 address shows mapped) whose local end is `peer` and
// whose remote end is `ours`. Nothing when no socket still held open by a process matches: a socket its
// program has closed, or one in TIME_WAIT, shows no inode, and no true user.
std::optional<uid_t> FindTcpPeerOwner(std::string_view table, const sockaddr_in& peer, const sockaddr_in& ours);

struct TRemoteServerOptions {
    std::string SocketDir;   // empty: DefaultRemoteSocketDir()
    std::string Instrument;  // names the socket when another copy serves remote.sock
    int TcpPort = -1;        // -1 no TCP; 0 any free port
    size_t MaxLineLength = 64 * 1024;
    // A client whose unread replies exceed this when another reply is due is dropped.
    size_t MaxPendingOutput = 1024 * 1024;
    // Each socket has slots of its own, so that TCP clients never take the owner's Unix-socket slots.
    // When the TCP slots are full, a new client takes the slot of the longest-silent one that has
    // completed no line; only when every slot holder has completed a line do new clients wait in the
    // listen queue. More Unix-socket clients wait there.
    size_t MaxUnixClients = 64;
    size_t MaxTcpClients = 64;
    // A TCP client is closed when it completes no line this long after it was accepted, or, once it has,
    // when it sends no line and reads none of its replies for this long (its running line not counted).
    // Unix-socket clients are the owner's and stay as long as they like.
    int TcpFirstLineMs = 5000;
    int TcpIdleMs = 10 * 60 * 1000;
    int CloseLingerMs = 5000;  // how long a closing client may take to read its last replies
};

class TRemoteServer {
public:
    using TExecFunction = std::function<std::string(const std::string& line)>;
    // A request line in progress: each call runs a slice of it and answers true once the line is done,
    // with its reply. A long line so runs over several passes, and the other clients have their turn
    // between its slices. A line that waits (a command of it waits for the instrument, or for the
    // operations its client started) says in `wake` when its next slice is due; until then the passes
    // leave it alone.
    // A line's reply. A line that held a query answers a line even when its reply is empty (a branch whose
    // settings are all disabled lists nothing), so that a script reading one line per query stays in step;
    // a line of sets with nothing to say sends nothing.
    struct TLineReply {
        std::string Text;
        bool HeldQuery = false;
    };
    // When the next slice of a line that waits is due, asked again at every pass: a wait for the
    // instrument names its time, a wait for the program's own operations to end ("*OPC?") answers now
    // once they have ended. Empty: now.
    using TWakeFunction = std::function<std::chrono::steady_clock::time_point()>;
    using TLineStep = std::function<bool(TLineReply& reply, TWakeFunction& wake)>;
    using TStartFunction = std::function<TLineStep(const std::string& line)>;

    // Each line runs whole in one pass.
    explicit TRemoteServer(TExecFunction exec);
    // Lines run in slices from here on.
    void SetLineStarter(TStartFunction start) { FStart = std::move(start); }
    ~TRemoteServer();
    TRemoteServer(const TRemoteServer&) = delete;
    TRemoteServer& operator=(const TRemoteServer&) = delete;

    // Starts listening; false with `error` filled when the Unix socket cannot be served (nothing is left
    // open then). A TCP port that cannot be served leaves the Unix socket served, and TcpError() says why.
    bool Start(const TRemoteServerOptions& options, std::string& error);
    // Closes every connection and removes the socket file.
    void Stop();
    bool Listening() const { return FUnixFd >= 0; }
    const std::string& SocketPath() const { return FSocketPath; }
    int TcpPort() const { return FTcpPort; }
    // Why the TCP port asked for is not served; empty when it is, or when none was asked for.
    const std::string& TcpError() const { return FTcpError; }

    // The descriptors to wait for, and what the wait found.
    std::vector<pollfd> PollFds() const;
    void HandlePollResult(const std::vector<pollfd>& fds);
    // Waits at most timeoutMs for I/O and handles it; runs no request. True when requests wait.
    bool Poll(int timeoutMs);
    bool HasPendingRequests() const;
    // When a pass next has work: now (or earlier) while a request can run, the earliest wake of the
    // lines that wait otherwise; nothing when no request waits.
    std::optional<std::chrono::steady_clock::time_point> NextRequestDue() const;
    // Runs the requests that can run now, each client's in order; it leaves the lines that wait for
    // later. Called from inside a request it does nothing.
    void ServeRequests();
    // One round: at most one request of each client, in the order they connected. True when requests
    // still wait. Called from inside a request it does nothing.
    bool ServePass();
    // Moves what is ready now without waiting (accepts, reads, writes), then serves one pass. True when
    // requests still wait.
    bool ServeReadable();

    // A connected client counts as a client holding objects.
    bool ClientsConnected() const { return ClientCount() > 0; }
    size_t ClientCount() const;
    // The client whose line runs now (each connection has its own number, from 1); 0 outside a line.
    uint64_t ServingClient() const { return FServingClient; }
    // Called with a client's number once the connection has gone and its last line has ended.
    void SetClientGone(std::function<void(uint64_t client)> gone) { FClientGone = std::move(gone); }
    // Who the connected clients are, one text each: the program of the user's own that holds the
    // connection, by name and process number ("python3 (process 4242)", with the port of a TCP client),
    // for the message that tells the user what keeps the program open.
    std::vector<std::string> ClientDescriptions() const;

private:
    struct TRequest {
        std::string Line;
        bool TooLong = false;  // stands for the line that was too long; the connection ends after it
    };
    struct TClient {
        int Fd = -1;
        std::string In;
        std::deque<TRequest> Requests;
        std::string Out;
        size_t OutPos = 0;
        bool Closing = false;  // no more input: close once the replies are out
        bool Dead = false;
        bool Tcp = false;
        bool HadLine = false;  // it has completed a line
        std::chrono::steady_clock::time_point CloseBy;
        std::chrono::steady_clock::time_point QuietSince;  // its last line, reply read, or line done
        std::chrono::steady_clock::time_point HeardAt;     // the last bytes it sent, or its accept
        uint64_t Id = 0;
        TLineStep Running;   // the line in progress, whose reply is still due
        TWakeFunction Wake;  // when its next slice is due
        size_t Pending() const { return Out.size() - OutPos; }
        bool Busy() const { return !Requests.empty() || Running; }
        std::chrono::steady_clock::time_point WakeAt() const {
            return Wake ? Wake() : std::chrono::steady_clock::time_point{};
        }
    };

    bool BindUnixSocket(const std::string& dir, std::string& error);
    bool BindTcp(int port, std::string& error);
    void AcceptUnix();
    void AcceptTcp();
    void AddClient(int fd, bool tcp);
    // The TCP client to close for a new one when the slots are full, or nullptr when every slot holder
    // has completed a line.
    TClient* TcpClientToMakeWay();
    size_t TcpClientsWithoutLine() const;
    void ReadFrom(TClient& c);
    void SplitLines(TClient& c);
    void Flush(TClient& c);
    void StartClosing(TClient& c);
    void Reply(TClient& c, const std::string& text, bool evenEmpty = false);
    void ServeOne(TClient& c);
    // At most one request of each client that connected before the round.
    void ServeRound();
    void Sweep();
    size_t ClientCount(bool tcp) const;
    // When a quiet TCP client is to be closed.
    std::chrono::steady_clock::time_point QuietDeadline(const TClient& c) const;

    TStartFunction FStart;
    TRemoteServerOptions FOptions;
    int FUnixFd = -1;
    int FTcpFd = -1;
    int FTcpPort = -1;
    std::string FTcpError;
    std::string FSocketPath;
    dev_t FSocketDev = 0;
    ino_t FSocketIno = 0;
    std::vector<std::unique_ptr<TClient>> FClients;
    bool FServing = false;
    uint64_t FClientsAdded = 0;
    uint64_t FServingClient = 0;
    std::function<void(uint64_t)> FClientGone;
};

// Creates and starts the program's server on its settings tree (state.Core.Remote).
bool StartRemoteServer(TCoreTier& st, const TRemoteServerOptions& options, std::string& error);

}  // namespace zs
