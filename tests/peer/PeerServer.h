#pragma once
#include <cstdint>
// The instrument's TCP side for the tests: a server on 127.0.0.N:55594 in a thread of the test
// process, playing a TPeerInstrument. One client at a time; a new connection replaces the old one,
// as after a reconnection. Stopped and joined by its destructor.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "peer/PeerInstrument.h"

namespace zs::peer {

class TPeerServer {
public:
    // Listens on 127.0.0.n:55594; when another process holds that address, on another loopback
    // address (127.k.n.1), so that parallel runs do not collide. Address() tells which. A record's
    // transfers leave chunkIntervalMs apart, its first one as soon as the record is asked for.
    TPeerServer(TPeerInstrument& instrument, int n, int chunkIntervalMs = 2);
    ~TPeerServer();
    TPeerServer(const TPeerServer&) = delete;
    TPeerServer& operator=(const TPeerServer&) = delete;

    const std::string& Address() const { return FAddress; }
    int Accepted() const { return FAccepted.load(); }
    // When the last connection ended, on the steady clock (nanoseconds since its epoch; 0: none has).
    int64_t LastClosedNs() const { return FLastClosedNs.load(); }
    bool ClientConnected() const { return FConnected.load(); }
    // The link breaks: the server closes the client's connection.
    void DropClient();
    // Bytes the instrument sends unasked.
    void SendRaw(const std::string& bytes);
    // Waits at most ms for cond, checking every few milliseconds.
    static bool WaitFor(const std::function<bool()>& cond, int ms);

private:
    void Run();
    void Wake();

    TPeerInstrument& FInstrument;
    int FChunkIntervalMs;
    std::string FAddress;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAccepted{0};
    std::atomic<int64_t> FLastClosedNs{0};
    std::atomic<bool> FConnected{false};
    std::mutex FLock;  // the requests below
    bool FDropRequested = false;
    std::string FRaw;
};

}  // namespace zs::peer
