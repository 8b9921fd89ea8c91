/*
 * Runs the TCP link to the instrument on a non-blocking socket, from connecting through sending
 * and receiving to closing. Received bytes take one of two paths, chosen by flags in the shared
 * instrument state: into the ring while signal data streams, otherwise into a fixed answer buffer
 * from which text lines are cut. Every wait is a poll against a steady-clock deadline. PeerClosed
 * marks a link that is finished but still held: sending and receiving refuse it, and closing or
 * reopening the link drops the object.
 */
#include "instrument/LanTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "common/NetGuard.h"
#include "core/ModelTable.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "instrument/TextProtocol.h"
#include "instrument/UsbTransport.h"

namespace zs {

namespace {

using TClock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait for ever".
int MsLeft(TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the events on fd, at most waitMs; restarts after a signal with the time that is left.
short PollFor(int fd, short events, int waitMs) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, MsLeft(deadline));
        // poll reports POLLERR and POLLHUP unasked, so the result may hold bits that were not in
        // events.
        if (n > 0) return p.revents;
        if (n == 0 || errno != EINTR) return 0;
    }
}

void SplashStatus(TInstrumentTier& st, const std::string& text) {
    if (st.Instrument.Hooks.SplashStatusText) st.Instrument.Hooks.SplashStatusText(text);
}

// The most the socket is read in one go when its content is thrown away; a peer that never stops
// sending cannot hold the program here.
constexpr size_t kDiscardLimit = 1 << 20;

}  // namespace

// ---------------------------------------------------------------------------------------------------
TMyTSPIPPribor::TMyTSPIPPribor(std::string aAddress, uint16_t aPort) : FAddress(std::move(aAddress)), FPort(aPort) {}

// Resetting the owning pointer is therefore enough to close the socket.
TMyTSPIPPribor::~TMyTSPIPPribor() {
    if (FFd >= 0) ::close(FFd);
}

// Runs both halves in one blocking call. A connect still pending after waitMs is reported as
// NotConnected, so the caller never sees InProgress.
TMyTSPIPPribor::TConnectResult TMyTSPIPPribor::Connect(int waitMs, std::string& error) {
    const TConnectResult r = BeginConnect(error);
    if (r != TConnectResult::InProgress) return r;
    const TConnectResult f = FinishConnect(waitMs, error);
    if (f != TConnectResult::InProgress) return f;
    error = FAddress + ": no connection within " + std::to_string(waitMs) + " ms";
    return TConnectResult::NotConnected;
}

// Failed means that no attempt could be made (bad address, no socket, refused by the guard);
// NotConnected means that the attempt itself went wrong. InProgress is the usual result on a
// non-blocking socket and has to be followed by FinishConnect. Call it once per object, since FFd
// holds a single descriptor.
TMyTSPIPPribor::TConnectResult TMyTSPIPPribor::BeginConnect(std::string& error) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(FPort);
    if (inet_pton(AF_INET, FAddress.c_str(), &sa.sin_addr) != 1) {
        error = "not an IPv4 address: \"" + FAddress + "\"";
        return TConnectResult::Failed;
    }
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FFd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return TConnectResult::Failed;
    }
    std::string guard;
    const int rc = GuardedConnect(FFd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa, &guard);
    // The system can return EACCES too, so only a guard text marks a refusal by the guard. This
    // test must precede the general one, which would turn the refusal into NotConnected.
    if (rc != 0 && errno == EACCES && !guard.empty()) {
        error = guard;
        return TConnectResult::Failed;
    }
    // Socket errors raise nothing: the link is simply not up.
    if (rc != 0 && errno != EINPROGRESS) {
        error = FAddress + ": " + std::strerror(errno);
        return TConnectResult::NotConnected;
    }
    if (rc != 0) return TConnectResult::InProgress;
    return Connected();
}

// May be called again and again, with waitMs 0 as well: InProgress leaves everything as it was,
// and an established link answers Connected at once.
TMyTSPIPPribor::TConnectResult TMyTSPIPPribor::FinishConnect(int waitMs, std::string& error) {
    if (FTCPIP_Yra) return TConnectResult::Connected;
    if (FFd < 0) return TConnectResult::NotConnected;
    // A refused connect also wakes the poll, so waking only says that the attempt is over;
    // SO_ERROR below tells how it ended.
    if ((PollFor(FFd, POLLOUT, waitMs) & (POLLOUT | POLLERR | POLLHUP)) == 0) return TConnectResult::InProgress;
    int soerr = 0;
    socklen_t sl = sizeof soerr;
    ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &soerr, &sl);
    if (soerr != 0) {
        error = FAddress + ": " + std::strerror(soerr);
        return TConnectResult::NotConnected;
    }
    return Connected();
}

TMyTSPIPPribor::TConnectResult TMyTSPIPPribor::Connected() {
    // Without TCP_NODELAY a short command could be held back until earlier data is acknowledged.
    int one = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FTCPIP_Yra = true;
    return TConnectResult::Connected;
}

// ---------------------------------------------------------------------------------------------------
namespace {

// One read of what the socket holds, routed as the read event of the link does. False when nothing
// was taken (nothing there, no room in the ring, or the peer has gone).
bool ClientSocketRead(TInstrumentState& in) {
    // The caller must have checked that LanLink is set.
    TMyTSPIPPribor& link = *in.LanLink;
    ssize_t n = 0;
    if (in.AcqStreamingFlag || in.BreakDrainFlag) {
        uint8_t* place = nullptr;
        const int room = in.ByteRing.PutBytesPlaceData(place);
        // Returning here also avoids a recv of length zero, whose result of 0 would be taken below
        // for a closed peer.
        if (room == 0) return false;  // the socket keeps the bytes until the ring has room
        n = ::recv(link.Fd(), place, static_cast<size_t>(room), MSG_DONTWAIT);
        if (n > 0) in.ByteRing.Putting_N_Bytes(static_cast<int>(n));
    } else {
        TLanAnswerBuffer& b = in.LanAnswer;
        const int room = TLanAnswerBuffer::kSize - b.Count;
        if (room > 0) {
            n = ::recv(link.Fd(), b.Bytes.data() + b.Count, static_cast<size_t>(room), MSG_DONTWAIT);
            if (n > 0) b.Count += static_cast<int>(n);
        } else {
            // An answer longer than the buffer: the excess is dropped.
            uint8_t scratch[4096];
            n = ::recv(link.Fd(), scratch, sizeof scratch, MSG_DONTWAIT);
        }
    }
    if (n > 0) return true;
    // A result of 0 is the peer's orderly close. EAGAIN and EINTR only mean nothing was read this
    // time; any other error ends the link.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) link.PeerClosed = true;
    return false;
}

}  // namespace

// One wait and at most one read. False covers a timeout as well as a lost link, so a caller that
// needs the difference looks at PeerClosed.
bool PumpSocketMessage(TInstrumentTier& st, int waitMs) {
    TInstrumentState& s = st.Instrument;
    if (!s.LanLink || s.LanLink->PeerClosed) return false;
    const short ev = PollFor(s.LanLink->Fd(), POLLIN, waitMs);
    if (ev == 0) return false;
    return ClientSocketRead(s);
}

// Leaves the new link out of the state: the caller owns it, completes it with FinishConnect and
// then installs it. The link returned may be connected already or still pending; on nullptr the
// reason is in LastLanConnectError.
std::unique_ptr<TMyTSPIPPribor> BeginOpenLanInstrument(TInstrumentTier& st, const std::string& Address) {
    TInstrumentState& s = st.Instrument;
    s.LastLanConnectError.clear();
    auto link = std::make_unique<TMyTSPIPPribor>(Address, kInstrumentLanPort);
    std::string error;
    TMyTSPIPPribor::TConnectResult r = TMyTSPIPPribor::TConnectResult::Failed;
    in_addr parsed{};
    if (inet_pton(AF_INET, Address.c_str(), &parsed) == 1) {
        SplashStatus(st, st.Env().Text("WaitTCP_IP"));
        r = link->BeginConnect(error);
    } else {
        error = "not an IPv4 address: \"" + Address + "\"";
    }
    s.LastLanConnectError = error;
    if (r == TMyTSPIPPribor::TConnectResult::Failed) {
        SplashStatus(st, GetCurrentModelName(st) + st.Env().Text("_not_found"));
        return nullptr;
    }
    if (r == TMyTSPIPPribor::TConnectResult::NotConnected) return nullptr;
    return link;
}

// The old link is closed first, so a failed open leaves no LAN link at all. The pointer returned
// is borrowed; the state owns the object.
TMyTSPIPPribor* OpenLanInstrument(TInstrumentTier& st, const std::string& Address, int waitMs) {
    TInstrumentState& s = st.Instrument;
    CloseLanLink(st);
    auto link = BeginOpenLanInstrument(st, Address);
    if (!link) return nullptr;
    std::string error;
    const TMyTSPIPPribor::TConnectResult r = link->FinishConnect(waitMs, error);
    if (r != TMyTSPIPPribor::TConnectResult::Connected) {
        // FinishConnect sets no error text for InProgress, so the time-out message is made here.
        s.LastLanConnectError = r == TMyTSPIPPribor::TConnectResult::InProgress
                                    ? Address + ": no connection within " + std::to_string(waitMs) + " ms"
                                    : error;
        return nullptr;
    }
    // Bytes left from the former link must not be read as the first answer on the new one.
    s.LanAnswer.Count = 0;
    s.LanLink = std::move(link);
    return s.LanLink.get();
}

void CloseLanLink(TInstrumentTier& st) {
    // An awaited answer is failed only when LAN is the current interface; a wait on another
    // interface is left alone.
    if (st.Instrument.LanLink && st.Core.Link.CurrentInterface.IsLan()) FailAwaitedAnswer(st);
    st.Instrument.LanLink.reset();
}

void CloseInstrumentLink(TInstrumentTier& st) {
    AbandonReconnectAttempt(st);
    CloseUsb(st);
    CloseLanLink(st);
}

// ---------------------------------------------------------------------------------------------------
namespace {

// The length of the first complete line in the buffer (through its LF), or 0.
int FirstLineLength(const TLanAnswerBuffer& b) {
    // The count includes the LF, so a bare LF gives 1 and stays distinct from 0, no line.
    for (int i = 0; i < b.Count; ++i)
        if (b.Bytes[static_cast<size_t>(i)] == 10) return i + 1;
    return 0;
}

}  // namespace

// True means that further waiting is pointless, not that a line is there: a missing link, a closed
// peer and a full buffer count too.
bool LanAnswerArrived(TInstrumentTier& st, int waitMs) {
    TInstrumentState& s = st.Instrument;
    if (!s.LanLink) return true;
    TLanAnswerBuffer& b = s.LanAnswer;
    // A full buffer can take nothing more: the excess of an over-long answer is dropped.
    auto complete = [&] {
        return FirstLineLength(b) != 0 || s.LanLink->PeerClosed || b.Count >= TLanAnswerBuffer::kSize;
    };
    const auto deadline = TClock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    // What is there already is taken in whole; only then is there reason to wait.
    while (!complete() && PumpSocketMessage(st, 0)) {}
    // An answer arriving in pieces shares one deadline; a new piece does not extend the wait.
    while (!complete()) {
        const int left = MsLeft(deadline);
        if (left == 0) break;
        PumpSocketMessage(st, left);
    }
    return complete();
}

// Failures come back as text: "Disconnection" without a link, "Disconnect" when nothing arrived.
// Otherwise one line is removed from the buffer and passed through MarkAnswer.
std::string ReadLanAnswer(TInstrumentTier& st, int waitMs, bool* cut) {
    TInstrumentState& s = st.Instrument;
    if (cut) *cut = false;
    if (!s.LanLink) return "Disconnection";
    TLanAnswerBuffer& b = s.LanAnswer;
    LanAnswerArrived(st, waitMs);
    if (b.Count == 0) return "Disconnect";
    // One line per answer; a second line that came with it stays for the next read.
    int n = FirstLineLength(b);
    // Without an LF everything held is handed over. "12.5" left alone at the deadline sets cut; a
    // full buffer does not, since it is over-long rather than interrupted.
    if (n == 0) {
        n = b.Count;
        if (cut) *cut = b.Count < TLanAnswerBuffer::kSize;
    }
    std::string text;
    text.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint8_t c = b.Bytes[static_cast<size_t>(i)];
        // Bytes outside ASCII become '_', which keeps the length of the answer.
        text += c < 0x80 ? static_cast<char>(c) : '_';
    }
    // The ranges may overlap, hence memmove. With 10 bytes held and a line of 6, the last 4 move
    // to the front and Count becomes 4.
    std::memmove(b.Bytes.data(), b.Bytes.data() + n, static_cast<size_t>(b.Count - n));
    b.Count -= n;
    return MarkAnswer(text);
}

// True with ReadyPoints 0 means the link is up but no point is complete yet. False means the
// communication error is set and no LAN link remains.
bool ReadLanSignalData(TInstrumentTier& st, int& ReadyPoints) {
    TInstrumentState& s = st.Instrument;
    ReadyPoints = 0;
    if (!s.LanLink) {
        SetCommError(st);
        return false;
    }
    // Take in what has arrived, without waiting.
    for (int i = 0; i < 64 && PumpSocketMessage(st, 0); ++i) {}
    ReadyPoints = s.ByteRing.ReadyAllPoints();
    const auto now = TClock::now();
    // Points are looked at before PeerClosed, so what the ring still holds is delivered before a
    // closed link is reported.
    if (ReadyPoints >= 1) {
        s.LastLanDataTime = now;
        return true;
    }
    // The silence is measured from the last call that found a ready point, not from the last byte
    // received.
    const bool silent = now - s.LastLanDataTime > std::chrono::milliseconds(s.Timeouts.LanDataWatchdogMs);
    if (silent || s.LanLink->PeerClosed) {
        CloseLanLink(st);
        SetCommError(st);
        return false;
    }
    return true;
}

// Sends the whole text or fails; one deadline of LanAnswerMs covers all partial sends.
bool SendLanBytes(TInstrumentTier& st, const std::string& bytes) {
    TInstrumentState& s = st.Instrument;
    if (!s.LanLink || s.LanLink->PeerClosed) return false;
    const int fd = s.LanLink->Fd();
    size_t done = 0;
    const auto deadline = TClock::now() + std::chrono::milliseconds(s.Timeouts.LanAnswerMs);
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && MsLeft(deadline) > 0 &&
            (PollFor(fd, POLLOUT, MsLeft(deadline)) & POLLOUT))
            continue;
        // Part of a command may already be out, so a time-out here gives up the link just as an
        // error does.
        s.LanLink->PeerClosed = true;
        return false;
    }
    return true;
}

// Empties the answer buffer and the socket; the ring is not touched.
void DiscardLanInput(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    s.LanAnswer.Count = 0;
    if (!s.LanLink || s.LanLink->PeerClosed) return;
    uint8_t scratch[4096];
    size_t dropped = 0;
    // Full reads of 4096 bytes reach the limit after 256 rounds; what is still in the socket then
    // stays there.
    while (dropped < kDiscardLimit) {
        const ssize_t n = ::recv(s.LanLink->Fd(), scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0) {
            dropped += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) s.LanLink->PeerClosed = true;
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
std::string ExtractIpAddress(const std::string& Text) {
    auto inRun = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    size_t b = 0;
    while (b < Text.size() && !inRun(Text[b])) ++b;
    if (b == Text.size()) throw std::runtime_error("IP not found");
    size_t e = b;
    while (e < Text.size() && inRun(Text[e])) ++e;
    if (e < Text.size()) return Text.substr(b, e - b);
    if (b == 0) return Text;
    throw std::runtime_error("IP not found");
}

}  // namespace zs
