#include "gui/core/RemoteServing.h"

#include <QSocketNotifier>

#include <set>

#include "common/ScopedValue.h"
#include "core/RemoteServer.h"

namespace zs::gui {

TRemoteServing::TRemoteServing(TRemoteServer& server, std::function<bool()> mayServe, int fallbackMs)
    : FServer(server), FMayServe(std::move(mayServe)) {
    FNextPass.setSingleShot(true);
    FNextPass.setInterval(0);
    connect(&FNextPass, &QTimer::timeout, this, [this] { ServeNow(); });
    connect(&FFallback, &QTimer::timeout, this, [this] { ServeNow(); });
    FFallback.start(fallbackMs);
    Follow();
}

TRemoteServing::~TRemoteServing() = default;

void TRemoteServing::ServeNow() {
    // A notifier that fires inside a request's own wait only moves bytes: the server refuses to nest.
    if (FInServe) {
        FServer.Poll(0);
        Follow();
        return;
    }
    bool more = false;
    {
        const TFlagScope inServe(FInServe);
        if (FMayServe && !FMayServe()) {
            FServer.Poll(0);
            more = FServer.HasPendingRequests();
        } else {
            more = FServer.ServeReadable();
        }
    }
    Follow();
    // Lines still wait: the loop comes back for them after its other work (a zero timer runs after the
    // events already due). Held back by a wait, they are picked up by the fallback timer.
    if (more && (!FMayServe || FMayServe()) && !FNextPass.isActive()) FNextPass.start();
}

void TRemoteServing::ServeBetweenSteps() {
    if (FServer.ClientsConnected()) ServeNow();
}

void TRemoteServing::Follow() {
    std::set<int> seen;
    for (const pollfd& p : FServer.PollFds()) {
        seen.insert(p.fd);
        TWatch& w = FWatched[p.fd];
        if (!w.Read) {
            w.Read = new QSocketNotifier(p.fd, QSocketNotifier::Read, this);
            connect(w.Read, &QSocketNotifier::activated, this, [this] { ServeNow(); });
            w.Write = new QSocketNotifier(p.fd, QSocketNotifier::Write, this);
            connect(w.Write, &QSocketNotifier::activated, this, [this] { ServeNow(); });
        }
        // Level-triggered: a socket the server does not read from now (its requests pile up, it closes)
        // must not wake the loop again and again.
        const bool read = (p.events & POLLIN) != 0, write = (p.events & POLLOUT) != 0;
        if (w.Read->isEnabled() != read) w.Read->setEnabled(read);
        if (w.Write->isEnabled() != write) w.Write->setEnabled(write);
    }
    // A descriptor the server closed: its notifiers stop now and go later, as one of them may be the one
    // whose signal is being handled.
    for (auto it = FWatched.begin(); it != FWatched.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        for (QSocketNotifier* n : {it->second.Read, it->second.Write}) {
            n->setEnabled(false);
            n->deleteLater();
        }
        it = FWatched.erase(it);
    }
}

}  // namespace zs::gui
