#pragma once
// The remote server on the window system's loop: a socket notifier per listening socket and client
// wakes the loop as soon as a request arrives or a reply can go out, still on the GUI thread, as the
// command language requires. A pass serves one line per client; while lines wait, the next pass comes
// from the loop again, so the acquisition timer and the window keep their turns between the lines.
// A slow timer stays as a fallback (the closing deadlines, a wait that held requests back).
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "framework/CommandWait.h"

class QSocketNotifier;

namespace zs {
class TRemoteServer;
}

namespace zs::gui {

class TRemoteServing : public QObject {
public:
    // mayServe: false inside a wait for the instrument or an acquisition step (requests never run there).
    TRemoteServing(TRemoteServer& server, std::function<bool()> mayServe, int fallbackMs = 50);
    ~TRemoteServing() override;

    // Moves what is ready and, where allowed, serves one pass; then the notifiers follow the server.
    void ServeNow();
    // Between acquisition steps: the same, but only while a client is connected; a new connection waits
    // for the loop, so a tick with no client makes no system call for the sockets.
    void ServeBetweenSteps();
    // The descriptors watched now (for tests).
    size_t WatchedCount() const { return FWatched.size(); }

private:
    struct TWatch {
        QSocketNotifier* Read = nullptr;  // children of this object
        QSocketNotifier* Write = nullptr;
    };
    void Follow();

    TRemoteServer& FServer;
    std::function<bool()> FMayServe;
    std::map<int, TWatch> FWatched;
    QTimer FNextPass;
    QTimer FFallback;
    bool FInServe = false;
};

// Waits that no remote line carries (a side-menu button's command that waits for the instrument): the
// loop makes each next step once it is due, never inside a wait for the instrument nor inside an
// acquisition step (it tries again shortly then).
class TLoopWaits : public QObject {
public:
    explicit TLoopWaits(std::function<bool()> mayRun) : FMayRun(std::move(mayRun)) {}
    void Add(TCommandWait wait);
    // Waits not done yet (for tests).
    int Count() const { return FCount; }

private:
    void Schedule(const std::shared_ptr<TCommandWait>& w, int ms);
    std::function<bool()> FMayRun;
    int FCount = 0;
};

}  // namespace zs::gui
