#include "gui/core/RemoteServing.h"

#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <set>

#include "common/ScopedValue.h"
#include "core/RemoteServer.h"

namespace zs::gui {

TRemoteServing::TRemoteServing(TRemoteServer& server, std::function<bool()> mayServe, int fallbackMs)
    : FServer(server), FMayServe(std::move(mayServe)) {
    FNextPass.setSingleShot(true);
    FNextPass.setInterval(0);
    FNextPass.setTimerType(Qt::PreciseTimer);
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
    // events already due), or when the next step of a line that waits for the instrument is due. Held
    // back by a wait, they are picked up by the fallback timer.
    if (!more || (FMayServe && !FMayServe())) return;
    const auto due = FServer.NextRequestDue();
    if (!due) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now()).count();
    const int ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, 60000));
    if (!FNextPass.isActive() || FNextPass.remainingTime() > ms) FNextPass.start(ms);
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

namespace {

int MsUntil(std::chrono::steady_clock::time_point t) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60000));
}

}  // namespace

void TLoopWaits::Add(TCommandWait wait) {
    auto w = std::make_shared<TCommandWait>(std::move(wait));
    ++FCount;
    Schedule(w, MsUntil(w->Due()));
}

void TLoopWaits::Schedule(const std::shared_ptr<TCommandWait>& w, int ms) {
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, w] {
        if (FMayRun && !FMayRun()) {
            Schedule(w, 5);
            return;
        }
        std::string reply;
        if (w->Step(reply)) {
            --FCount;
            return;
        }
        Schedule(w, MsUntil(w->Due()));
    });
}

}  // namespace zs::gui
