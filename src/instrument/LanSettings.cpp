/*
 * Keeps the LAN zone in which instruments may live, searches that zone for instruments, and reads
 * or changes the network values of the connected one. A TLanScan starts its first probes on
 * construction and then moves on only through repeated Step calls, which poll non-blocking
 * sockets. The set-up functions queue their queries in a TNetworkAsks, hand it to the link's work
 * carrier and return; their results live in shared objects until the callback gets them. Addresses
 * are compared as 32-bit numbers and stored as text.
 */
#include "instrument/LanSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "common/DotFormat.h"
#include "common/IniFileDot.h"
#include "common/NetGuard.h"
#include "core/TextCommands.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/InstrumentTier.h"

namespace zs {

namespace {

constexpr const char* kSection = "Common_LAN_Settings";
constexpr size_t kMaxAnswerBytes = 256;
constexpr uint32_t kMaxScanAddresses = 65536;

// On failure the caller's variable keeps its value.
bool ParseIp(const std::string& text, uint32_t& a) {
    uint32_t v = 0;
    if (!StrToIpAddress(text, v)) return false;
    a = v;
    return true;
}

// The parser's success flag is dropped here; StepInstrumentNetworkValue reads the property's own
// correct member instead.
TTcpIpProperty PropertyOf(const std::string& text) {
    TTcpIpProperty p;
    bool ok = false;
    ParseIpAddressText(text, ok, p);
    return p;
}

// The network set-up's exchanges one after another: each query's answer (none when the exchange failed)
// is taken once it has come and at least its wait has passed since it went out; a step never waits.
struct TNetworkAsks {
    struct TAsk {
        std::string Query;
        int WaitMs = 0;
    };
    std::vector<TAsk> Asks;
    // Takes the answer of ask i; false ends the asks there.
    std::function<bool(size_t, const std::optional<std::string>&)> Take;
    // After the last ask, a pause before the work is over.
    int PauseMs = 0;
    // Progress through the asks lives in these members, because Step returns to its caller in the
    // middle of an exchange or a wait and must resume there on the next call.
    size_t Next = 0;
    TLinkExchange X;
    bool Asked = false, Answered = false, Pausing = false;
    std::optional<std::string> Answer;
    std::chrono::steady_clock::time_point Due{};

    // Returns false while there is more to do and true once the work is over. Without asks it goes
    // straight to the pause.
    bool Step(TInstrumentTier& st) {
        const auto now = std::chrono::steady_clock::now();
        for (; Next < Asks.size(); ++Next) {
            const TAsk& a = Asks[Next];
            // The wait is counted from the first attempt to send the query, so Due is set once per
            // ask and not on each call.
            if (!Asked) {
                Asked = true;
                Due = now + std::chrono::milliseconds(std::max(a.WaitMs, 0));
            }
            if (!Answered) {
                if (!StepQueryLine(st, X, a.Query, false, Answer)) return false;
                Answered = true;
            }
            // The clock is read again because the exchange above may have taken time. An answer
            // that came early is held until the wait is over.
            if (std::chrono::steady_clock::now() < Due) return false;
            // The flags are reset before the answer is handed over, so that the next ask starts
            // afresh.
            Asked = Answered = false;
            if (Take && !Take(Next, Answer)) {
                // A refusal skips the remaining asks and the final pause as well.
                Next = Asks.size();
                return true;
            }
        }
        if (PauseMs > 0) {
            if (!Pausing) {
                Pausing = true;
                Due = now + std::chrono::milliseconds(PauseMs);
            }
            if (std::chrono::steady_clock::now() < Due) return false;
        }
        return true;
    }
};

void CarryNetworkAsks(TInstrumentTier& st, std::shared_ptr<TNetworkAsks> w, std::function<void()> then) {
    CarryLinkWorkThen(st, std::move(w), std::move(then));
}

}  // namespace

// The masks run from the smallest subnet (14 usable hosts) to the largest (1022).
// PreselectedSubnetMaskIndex refers to a position in this list, so a change of order must be
// carried over there.
const std::array<const char*, 7> kOfferedSubnetMasks{"255.255.255.240", "255.255.255.224", "255.255.255.192",
                                                     "255.255.255.128", "255.255.255.0",   "255.255.254.0",
                                                     "255.255.252.0"};

// The members' initial values serve as defaults for missing keys. The texts are taken as they are;
// IsLanZoneUsable tells whether they parse.
TCommonLAN_Settings::TCommonLAN_Settings(std::string iniPath) : FPath(std::move(iniPath)) {
    TMemIniFile_Dot ini(FPath);
    FSubnetMask = ini.ReadString(kSection, "SubnetMask", FSubnetMask);
    FFirstIP = ini.ReadString(kSection, "FirstIP", FFirstIP);
    FLastIP = ini.ReadString(kSection, "LastIP", FLastIP);
    FGateway = ini.ReadString(kSection, "Gateway", FGateway);
}

void TCommonLAN_Settings::Update() const {
    TMemIniFile_Dot ini(FPath);
    ini.WriteString(kSection, "SubnetMask", FSubnetMask);
    ini.WriteString(kSection, "FirstIP", FFirstIP);
    ini.WriteString(kSection, "LastIP", FLastIP);
    ini.WriteString(kSection, "Gateway", FGateway);
    ini.UpdateFile();
}

int PreselectedSubnetMaskIndex(const std::string& stored) {
    for (size_t i = 0; i < kOfferedSubnetMasks.size(); ++i)
        if (stored == kOfferedSubnetMasks[i]) return static_cast<int>(i);
    return 4;
}

bool IsValidIpAddressText(const std::string& text) {
    uint32_t a = 0;
    return ParseIp(text, a);
}

// An empty result means the zone is usable. The two addresses may come in either order.
std::string CheckLanZone(const std::string& maskText, const std::string& first, const std::string& last) {
    uint32_t mask = 0, a = 0, b = 0;
    if (!ParseIp(maskText, mask)) return "the subnet mask " + maskText + " is not an IP address";
    if (!ParseIp(first, a)) return "the first IP address " + first + " is not an IP address";
    if (!ParseIp(last, b)) return "the last IP address " + last + " is not an IP address";
    const uint32_t host = ~mask;
    for (const auto& [addr, text] : {std::pair{a, first}, std::pair{b, last}}) {
        const uint32_t h = addr & host;
        if (h == 0 || h == host) return "for Subnet Mask = " + maskText + " IP address = " + text + " is unallowed";
    }
    // Both ends must share the subnet bits. For the same mask the text offers last bytes 1 to 254,
    // computed as 0 + 1 and 255 - 1.
    if ((a & mask) != (b & mask))
        return "for Subnet Mask = " + maskText + " and first IP address = " + first +
               "\r\nthe last IP address must be from " + IpToStr((a & mask) + 1) + " to " + IpToStr((a | host) - 1);
    return std::string();
}

std::string StoreLanZone(const std::string& iniPath, const std::string& mask, const std::string& first,
                         const std::string& last, const std::string& gateway) {
    // All checks come before the settings object is touched, so a refused zone leaves the file as
    // it was.
    const std::string why = CheckLanZone(mask, first, last);
    if (!why.empty()) return why;
    if (!IsValidIpAddressText(gateway)) return "the gateway " + gateway + " is not an IP address";
    uint32_t a = 0, b = 0;
    ParseIp(first, a);
    ParseIp(last, b);
    TCommonLAN_Settings s(iniPath);
    s.FSubnetMask = mask;
    // The ends are ordered by number, not by text, in which a last byte of 10 would sort before 9.
    s.FFirstIP = IpToStr(std::min(a, b));
    s.FLastIP = IpToStr(std::max(a, b));
    s.FGateway = gateway;
    s.Update();
    return std::string();
}

std::string CorruptedLanSettingsText(const std::string& intro) {
    return "Common LAN settings is corrupted.\r\r\n" + intro +
           "\r\r\n   1. Cancel this dialog;\r\n   2. Open the \"System\"->\"Common LAN Settings\" Menu;\r\n"
           "   3. Set the necessary common LAN settings;\r\n   4. Run this dialog again.\r\n";
}

bool IsInstrumentSignatureAnswer(const std::string& line) {
    // The scan cuts the line at the line feed, which can leave a carriage return at its end. After
    // trimming, the whole line has to match a signature; a prefix is not enough.
    std::string s = line;
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s == kSignatureTavik || s == kSignatureZarn;
}

// --- Scan -----------------------------------------------------------------------------------------------

TLanScan::TLanScan(const std::string& first, const std::string& last, const std::string& linkAddress, TOptions options)
    : FOptions(options), FStart(std::chrono::steady_clock::now()) {
    // At least one probe must be allowed, or the scan would never advance; the upper limit bounds
    // the sockets open at once.
    FOptions.MaxParallel = std::clamp(FOptions.MaxParallel, 1, 32);
    uint32_t a = 0, b = 0;
    if (!ParseIp(first, a) || !ParseIp(last, b)) return;
    if (b < a) std::swap(a, b);
    // A zone lies inside one subnet; a corrupted file must not make the scan list billions of hosts.
    if (b - a >= kMaxScanAddresses) return;
    // Bounds that do not parse or span too many addresses have returned above, leaving the scan
    // invalid and its list empty.
    FValid = true;
    uint32_t link = 0;
    const bool haveLink = !linkAddress.empty() && ParseIp(linkAddress, link);
    // The 64-bit counter ends the loop even when the last address is the highest 32-bit value,
    // where a 32-bit counter would wrap to 0.
    for (uint64_t x = a; x <= b; ++x) {
        const std::string text = IpToStr(static_cast<uint32_t>(x));
        FAddresses.push_back(text);
    }
    // The connected instrument answers on its link only: it is listed without a probe.
    if (haveLink && link >= a && link <= b) {
        const std::string text = IpToStr(link);
        FAddresses.erase(std::find(FAddresses.begin(), FAddresses.end(), text));
        FAddresses.insert(FAddresses.begin(), text);
        // The linked address now stands first and already counts as probed and found, so probing
        // starts with the second entry.
        FNext = 1;
        FProbed = 1;
        FFound.push_back(text);
    }
    StartProbes();
}

TLanScan::~TLanScan() {
    for (TProbe& p : FActive)
        if (p.Fd >= 0) ::close(p.Fd);
}

// Fills the free slots up to the parallel limit. Addresses that fail at once take no slot, so one
// call can work through many of them.
void TLanScan::StartProbes() {
    while (!FTerminated && FActive.size() < static_cast<size_t>(FOptions.MaxParallel) && FNext < FAddresses.size()) {
        TProbe p;
        p.Address = FAddresses[FNext++];
        p.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FOptions.ConnectTimeoutMs);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(FOptions.Port);
        // A non-blocking socket lets connect return at once, so that one thread can carry all
        // probes.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        bool ok = fd >= 0 && inet_pton(AF_INET, p.Address.c_str(), &sa.sin_addr) == 1;
        if (ok) {
            const int rc = GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
            // EINPROGRESS is the normal case. A connection made at once takes the same path, since
            // poll then reports the socket writable. errno has to be read before another call can
            // change it.
            ok = rc == 0 || errno == EINPROGRESS;
        }
        if (!ok) {
            // An address the guard refuses or that cannot be reached counts as probed.
            if (fd >= 0) ::close(fd);
            ++FProbed;
            continue;
        }
        p.Fd = fd;
        FActive.push_back(std::move(p));
        FPeakRunning = std::max(FPeakRunning, static_cast<int>(FActive.size()));
    }
}

void TLanScan::Finish(size_t i, bool found) {
    // This reference dies with the erase below, so the socket is closed and the address copied
    // first. Later probes move down by one index.
    TProbe& p = FActive[i];
    if (p.Fd >= 0) ::close(p.Fd);
    if (found) FFound.push_back(p.Address);
    ++FProbed;
    FActive.erase(FActive.begin() + static_cast<long>(i));
}

// Moves one probe on by what poll reported. It closes nothing itself: done asks Step to call
// Finish, and found says whether an instrument answered.
void TLanScan::Advance(TProbe& p, short revents, bool& done, bool& found) {
    done = found = false;
    if (p.Phase == TProbe::Connecting) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        // Writability only says that the connection attempt has ended. SO_ERROR holds its result,
        // and 0 means connected.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(p.Fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            done = true;
            return;
        }
        static const std::string query = "Info:GetSign?\r\n";
        // The query is 15 bytes, so a partial send on a fresh connection is treated as a failure
        // and not continued. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
        if (::send(p.Fd, query.data(), query.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(query.size())) {
            done = true;
            return;
        }
        p.Phase = TProbe::Answering;
        // The answer gets its own time-out, independent of how long the connection took.
        p.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FOptions.AnswerTimeoutMs);
        return;
    }
    if (!(revents & (POLLIN | POLLERR | POLLHUP))) return;
    char buf[128];
    const ssize_t n = ::recv(p.Fd, buf, sizeof buf, 0);
    // The peer closed the connection or the read failed before a full line came.
    if (n <= 0) {
        done = true;
        return;
    }
    // TCP may deliver the line in pieces, so they are gathered until a line feed turns up.
    p.Line.append(buf, static_cast<size_t>(n));
    const size_t lf = p.Line.find('\n');
    if (lf != std::string::npos) {
        done = true;
        found = IsInstrumentSignatureAnswer(p.Line.substr(0, lf));
    } else if (p.Line.size() > kMaxAnswerBytes) {
        done = true;  // a stream of bytes without a line end is no instrument's answer
    }
}

// Returns true while the scan goes on. waitMs bounds the wait for socket events; 0 or less only
// looks.
bool TLanScan::Step(int waitMs) {
    if (Finished()) return false;
    StartProbes();
    // Every remaining address may have failed at once, which leaves nothing to poll.
    if (FActive.empty()) return !Finished();
    // The entries match FActive by index, so no probe may be added or removed until the results
    // have been taken.
    std::vector<pollfd> fds;
    for (const TProbe& p : FActive)
        fds.push_back({p.Fd, static_cast<short>(p.Phase == TProbe::Connecting ? POLLOUT : POLLIN), 0});
    ::poll(fds.data(), fds.size(), std::max(waitMs, 0));
    const auto now = std::chrono::steady_clock::now();
    // Walking backwards keeps the lower indices valid while Finish erases entries.
    for (size_t i = FActive.size(); i-- > 0;) {
        bool done = false, found = false;
        Advance(FActive[i], fds[i].revents, done, found);
        // The deadline is checked after the events, so an answer that arrived in this poll still
        // counts when it is late.
        if (!done && now >= FActive[i].Deadline) done = true;
        if (done) Finish(i, found);
    }
    // Freed slots are refilled at once, so new connections are already under way before the next
    // call.
    StartProbes();
    return !Finished();
}

// Probes in flight are dropped without counting as probed, while instruments found so far stay in
// the result.
void TLanScan::Terminate() {
    FTerminated = true;
    for (TProbe& p : FActive)
        if (p.Fd >= 0) ::close(p.Fd);
    FActive.clear();
}

std::vector<std::string> TLanScan::Found() const {
    std::vector<std::string> f = FFound;
    // The order is that of text, so a last byte of 10 comes before 9.
    std::sort(f.begin(), f.end());
    return f;
}

// Multiplying first keeps the fraction: 50 of 200 gives 25. The largest product, 65536 * 100, fits
// an int. An empty scan reads as complete.
int TLanScan::ProgressPercent() const { return Total() > 0 ? FProbed * 100 / Total() : 100; }

std::string TLanScan::ProgressText() const {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - FStart).count();
    return FormatDot("Time: %.2d:%.2d   (%d/%d checked)", static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
                     FProbed, Total());
}

std::string TLanScan::ResultText() const {
    return FormatDot("The scanning is %s.\r\r\n %d Instruments was found.",
                     FTerminated ? "terminated by user" : "finished", static_cast<int>(FFound.size()));
}

// --- The instrument's network set-up -------------------------------------------------------------------

void ReadInstrumentTcpIp(TInstrumentTier& st, std::function<void(const TInstrumentTcpIp&)> then) {
    // The result is shared between the answer handler and the final callback, which both outlive
    // this call. Without a connection the callback runs at once with default properties.
    auto r = std::make_shared<TInstrumentTcpIp>();
    if (!IsInstrumentConnected(st)) {
        if (then) then(*r);
        return;
    }
    auto w = std::make_shared<TNetworkAsks>();
    // The handler assigns answers by position, so this order must stay address, mask, gateway.
    w->Asks = {{"Info:TCPIP:MyIP?"}, {"Info:TCPIP:SubMask?"}, {"Info:TCPIP:Gateway?"}};
    w->Take = [r](size_t i, const std::optional<std::string>& a) {
        TTcpIpProperty& v = i == 0 ? r->Address : i == 1 ? r->Mask : r->Gateway;
        // A failed exchange is parsed as empty text and the next query still goes out.
        v = PropertyOf(a.value_or(std::string()));
        return true;
    };
    w->PauseMs = st.Instrument.LanSetupWaits.RefreshMs;
    CarryNetworkAsks(st, w, [r, then = std::move(then)] {
        if (then) then(*r);
    });
}

// Returns true when the matter is settled, with ok telling whether value is usable. On false, call
// again with the same x and which. value and ok are reset on each call, so they mean nothing
// before that.
bool StepInstrumentNetworkValue(TInstrumentTier& st, TLinkExchange& x, int which, TTcpIpProperty& value, bool& ok) {
    static const char* const queries[] = {"Info:TCPIP:MyIP?", "Info:TCPIP:SubMask?", "Info:TCPIP:Gateway?"};
    value = TTcpIpProperty{};
    ok = false;
    if (which < 0 || which > 2) return true;
    if (!IsInstrumentConnected(st)) {
        // The link is gone, so an exchange begun on an earlier call is given up.
        x.Release();
        // Without the instrument's answer the address its LAN link names is the best one.
        const TInstrument& i = st.Instrument.Selection.Current;
        // Only the address can be known this way; mask and gateway end with ok false.
        if (which == 0 && i.IsLan()) value = PropertyOf(i.Addr);
        ok = value.correct;
        return true;
    }
    std::optional<std::string> a;
    if (!StepQueryLine(st, x, queries[which], false, a)) return false;
    value = PropertyOf(a.value_or(std::string()));
    ok = value.correct;
    return true;
}

bool ReadInstrumentNetworkValue(TInstrumentTier& st, int which, TTcpIpProperty& value) {
    TLinkExchange x;
    bool ok = false;
    while (!StepInstrumentNetworkValue(st, x, which, value, ok)) AwaitAnswers(st);
    return ok;
}

// Checks that all four texts parse, which is less than CheckLanZone asks.
bool IsLanZoneUsable(const TCommonLAN_Settings& zone) {
    return IsValidIpAddressText(zone.FSubnetMask) && IsValidIpAddressText(zone.FGateway) &&
           IsValidIpAddressText(zone.FFirstIP) && IsValidIpAddressText(zone.FLastIP);
}

std::string NewTcpIpPropertiesQuestion(const TCommonLAN_Settings& zone) {
    return "Any IP address in the interval from " + zone.FFirstIP + " to " + zone.FLastIP +
           " can be set\r\n(Subnet Mask = " + zone.FSubnetMask + ", Gateway = " + zone.FGateway +
           ").\r\r\nSet new TCP/IP properties?";
}

bool IsAddressInZone(const std::string& text, const TCommonLAN_Settings& zone) {
    uint32_t a = 0, lo = 0, hi = 0;
    if (!ParseIp(text, a) || !ParseIp(zone.FFirstIP, lo) || !ParseIp(zone.FLastIP, hi)) return false;
    // A settings file may hold the ends in reverse order. Both ends belong to the zone.
    if (hi < lo) std::swap(lo, hi);
    return a >= lo && a <= hi;
}

// Checks all three values, then sends them one by one. The callback gets an empty text on success,
// or the key of the value that was malformed or refused.
void StoreInstrumentTcpIp(TInstrumentTier& st, const std::string& address, const std::string& mask,
                          const std::string& gateway, std::function<void(const std::string& error)> then) {
    struct TStoreStep {
        std::string Text;
        const char* BadText;
        const char* Command;
        const char* Refused;
    };
    // The order is also the order of sending: a refused gateway leaves mask and address unsent,
    // but values accepted before a refusal stay in the instrument.
    const std::vector<TStoreStep> steps = {{gateway, "incorrSubnetGateway", "Info:TCPIP:Gateway? ", "ERR_WrGateway"},
                                           {mask, "incorrSubnetMask", "Info:TCPIP:SubMask? ", "ERR_WrSubnetMask"},
                                           {address, "incorrIPAddress", "Info:TCPIP:MyIP? ", "ERR_WrIPAddress"}};
    for (const TStoreStep& s : steps)
        if (!IsValidIpAddressText(s.Text)) {
            if (then) then(s.BadText);
            return;
        }
    // Without a connection nothing is sent and the callback gets the same empty text as after
    // success.
    if (!IsInstrumentConnected(st)) {
        if (then) then(std::string());
        return;
    }
    auto error = std::make_shared<std::string>();
    auto values = std::make_shared<std::vector<std::string>>();
    auto w = std::make_shared<TNetworkAsks>();
    for (const TStoreStep& s : steps) {
        // The text sent is kept so that the answer can be compared with exactly that spelling.
        values->push_back(IpPropertyToStr(PropertyOf(s.Text), 0));
        w->Asks.push_back({s.Command + values->back(), st.Instrument.LanSetupWaits.StoreMs});
    }
    // Each answer must repeat the value sent; a refusal ends the store there.
    w->Take = [error, values, refused = std::vector<std::string>{steps[0].Refused, steps[1].Refused, steps[2].Refused}](
                  size_t i, const std::optional<std::string>& a) {
        // No answer at all counts as a refusal too.
        if (a && *a == (*values)[i]) return true;
        *error = refused[i];
        return false;
    };
    CarryNetworkAsks(st, w, [error, then = std::move(then)] {
        if (then) then(*error);
    });
}

void RestoreInstrumentTcpIpDefaults(TInstrumentTier& st, std::function<void()> then) {
    if (!IsInstrumentConnected(st)) {
        if (then) then();
        return;
    }
    SendCommand(st, "Info:TCPIP:SetDefault", false);
    // The instrument is given its time to take its defaults before anything else goes on.
    auto w = std::make_shared<TNetworkAsks>();
    // This work has no asks, so it consists of the pause alone, and the callback runs after it.
    w->PauseMs = st.Instrument.LanSetupWaits.StoreMs;
    CarryNetworkAsks(st, w, std::move(then));
}

// Accepts six hexadecimal groups separated by dashes, spaces or runs of them, in either letter
// case if the digit helper takes it. mac is written only when the whole text is valid.
bool ParseMacEditText(const std::string& text, TMACAdr& mac) {
    std::string s = text;
    std::replace(s.begin(), s.end(), '-', ' ');
    TMACAdr m{};
    size_t i = 0;
    int count = 0;
    while (true) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        // A seventh group is an error; this also keeps the index below within the array.
        if (count == 6) return false;
        unsigned v = 0;
        size_t e = i;
        while (e < s.size() && s[e] != ' ') {
            bool ok = false;
            const int d = HexDigitValue(s[e], ok);
            if (!ok) return false;
            v = v * 16 + static_cast<unsigned>(d);
            // Checking after each digit keeps v small however long the group is. "1A" gives 1 * 16
            // + 10 = 26, and "100" fails at its third digit.
            if (v > 255) return false;
            ++e;
        }
        m[static_cast<size_t>(count++)] = static_cast<uint8_t>(v);
        i = e;
    }
    if (count != 6) return false;
    mac = m;
    return true;
}

std::string MacToEditText(const TMACAdr& m) {
    return FormatDot("%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", m[0], m[1], m[2], m[3], m[4], m[5]);
}

void ReadInstrumentMac(TInstrumentTier& st, std::function<void(const TMACAdr&)> then) {
    auto mac = std::make_shared<TMACAdr>();
    // Six bytes of 255 are what the callback gets when there is no connection or no readable
    // answer.
    mac->fill(255);
    if (!IsInstrumentConnected(st)) {
        if (then) then(*mac);
        return;
    }
    auto w = std::make_shared<TNetworkAsks>();
    w->Asks = {{"Info:TCPIP:GETMAC?"}};
    w->Take = [mac](size_t, const std::optional<std::string>& a) {
        TMACAdr read{};
        // Parsing goes into a separate variable, so a bad answer cannot leave the result half
        // filled.
        if (ParseMacAddress(a.value_or(std::string()), read)) *mac = read;
        return true;
    };
    CarryNetworkAsks(st, w, [mac, then = std::move(then)] {
        if (then) then(*mac);
    });
}

// In Ethernet the lowest bit of the first byte marks a group address, which no single device may
// use as its own. 1 is warned about, 2 is not.
bool MacNeedsEvenWarning(const TMACAdr& mac) { return (mac[0] & 1) != 0; }

void StoreInstrumentMac(TInstrumentTier& st, const TMACAdr& m, std::function<void(bool stored)> then) {
    if (!IsInstrumentConnected(st)) {
        if (then) then(true);
        return;
    }
    // The instrument takes the bytes in decimal: 1A in the edit text goes out as 26.
    const std::string value = FormatDot("%d %d %d %d %d %d", m[0], m[1], m[2], m[3], m[4], m[5]);
    auto stored = std::make_shared<bool>(false);
    auto w = std::make_shared<TNetworkAsks>();
    w->Asks = {{"Info:TCPIP:GETMAC? " + value, st.Instrument.LanSetupWaits.MacStoreMs}};
    // The store counts as done only when the instrument repeats the value exactly. The flag starts
    // false, so a failed exchange reports false.
    w->Take = [stored, value](size_t, const std::optional<std::string>& a) {
        *stored = a && *a == value;
        return true;
    };
    CarryNetworkAsks(st, w, [stored, then = std::move(then)] {
        if (then) then(*stored);
    });
}

}  // namespace zs
