#include "instrument/TextProtocol.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "common/DialogService.h"
#include "common/TextUtil.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/InstrumentTier.h"
#include "instrument/LanTransport.h"
#include "instrument/UsbTransport.h"

namespace zs {

namespace {

bool ProtocolIsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

using TClock = std::chrono::steady_clock;

}  // namespace

std::string ToAnsiCodePage(const std::string& utf8) {
    std::string r;
    r.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {
            // One "?" per character the code page lacks: skip the rest of its sequence.
            while (i + 1 < utf8.size() && ProtocolIsUtf8Continuation(static_cast<unsigned char>(utf8[i + 1]))) ++i;
            r += '?';
        }
    }
    return r;
}

bool SendCommandOverLink(TInstrumentTier& st, const std::string& Text, bool KeepSeries) {
    TInstrumentState& s = st.Instrument;
    std::string line = ToAnsiCodePage(Text);
    // The answer an exchange awaits comes before that of anything sent now: it stays where it is.
    const bool awaited = AnswerAwaitedOverLink(st);
    if (!awaited) s.LanAnswer.Count = 0;
    // Before the connection test: a send stops a running acquisition in demo mode too.
    BreakAcquisition(st, !KeepSeries);
    line += "\r\n";
    if (!IsInstrumentConnected(st)) return true;
    if (st.Core.Link.CurrentInterface.IsLan()) {
        // What arrived before this command cannot be its answer; left in place it would be read as the
        // answer and put every later answer one line behind. During a stream or a drain the bytes
        // belong to the ring.
        if (!s.AcqStreamingFlag && !s.BreakDrainFlag && !awaited) DiscardLanInput(st);
        if (!SendLanBytes(st, line)) {
            SetCommError(st);
            return false;
        }
        return true;
    }
    return SendBufferToUSB(st, reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive) {
    return ReadAnswerOverLink(st, Interactive, st.Instrument.Timeouts.LanAnswerMs);
}

std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive, int lanWaitMs) {
    TInstrumentState& s = st.Instrument;
    if (!IsInstrumentConnected(st)) return "Not Pribor";
    // A caller that waits: the answer an exchange awaits comes first and goes to it.
    if (AnswerAwaitedOverLink(st)) ServiceLinkExchange(st, INT_MAX);
    if (st.Core.Link.CurrentInterface.IsLan()) {
        bool cut = false;
        std::string answer = ReadLanAnswer(st, lanWaitMs, &cut);
        if (UpperAscii(answer) == "DISCONNECT") {
            if (Interactive) {
                const std::string& a = s.InstrumentAddressText;
                st.Env().DialogService().Ask("TavikScope 1k/2k with IP Address = " + a,
                                             "Sorry, the TavikScope 1k/2k (IP = " + a +
                                                 ") is busy.\r\n"
                                                 "It probably works with another program.\r\r\n"
                                                 "Perhaps another program is no longer in use\r\n"
                                                 "and can it be closed?",
                                             {"OK"}, 0);
                return "Stop Busy LAN Device";
            }
            CloseLanLink(st);
            SetCommError(st);
        } else if (cut && !Interactive) {
            // Cut off by the time-out: the rest of that line could only be read as the next answer.
            CloseLanLink(st);
            SetCommError(st);
        }
        return answer;
    }
    std::string answer = ReadUsbAnswer(st);
    if (Interactive && UpperAscii(answer) == "TIMEOUT") {
        st.Env().DialogService().Ask("Communication error",
                                     "Communication with the instrument hardware\r\n"
                                     "has been lost.\r\r\n"
                                     "Please check and re-establish the connection.\r\n"
                                     "A software or hardware re-start may berequired.",
                                     {"Close"}, 0);
        return "Stop Device and Close SW";
    }
    return answer;
}

// --- Exchanges the main loop carries ----------------------------------------------------------------

namespace {

int AnswerTimeoutMs(const TInstrumentTier& st) {
    const TLinkTimeouts& t = st.Instrument.Timeouts;
    return st.Core.Link.CurrentInterface.IsUsb() ? t.UsbAnswerMs : t.LanAnswerMs;
}

// The first awaited exchange is over: its result waits for its taker, or is dropped when nobody takes it
// (an integer was asked for: checked first). The next one's answer is given its time from now on.
void EndFirstAwaited(TInstrumentTier& st, TExchangeState state, std::string answer) {
    TLinkExchangeSlot& x = st.Instrument.Exchange;
    if (x.Awaited.empty()) return;
    const TLinkExchangeSlot::TAwaited first = x.Awaited.front();
    x.Awaited.pop_front();
    if (first.Dropped) {
        int32_t v = 0;
        if (state == TExchangeState::Answered && first.MustBeInteger && !ParseAnswerInt(CutAnswerLine(answer), v))
            SetCommError(st);
    } else {
        if (x.Finished.size() >= TLinkExchangeSlot::kFinishedKept) x.Finished.erase(x.Finished.begin());
        x.Finished.push_back({first.Id, state, std::move(answer)});
    }
    if (!x.Awaited.empty()) {
        auto& next = x.Awaited.front().Deadline;
        next = std::max(next, TClock::now() + std::chrono::milliseconds(AnswerTimeoutMs(st)));
    }
}

void FailAllAwaited(TInstrumentTier& st, const std::string& word) {
    while (!st.Instrument.Exchange.Awaited.empty()) EndFirstAwaited(st, TExchangeState::Failed, word);
}

// An answer did not come in time (or came cut off): the link counts as lost.
void AnswerTimedOut(TInstrumentTier& st, const std::string& word) {
    FailAllAwaited(st, word);
    if (st.Core.Link.CurrentInterface.IsLan()) CloseLanLink(st);
    SetCommError(st);
}

int ProtocolMsLeft(TClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
}

// Takes the first awaited answer if it comes within waitMs; false when nothing more can be taken now.
bool ServiceFirstAwaited(TInstrumentTier& st, int waitMs) {
    TInstrumentState& s = st.Instrument;
    TLinkExchangeSlot& x = s.Exchange;
    if (x.Awaited.empty()) return false;
    const TClock::time_point deadline = x.Awaited.front().Deadline;
    const TCurrentInterface& i = st.Core.Link.CurrentInterface;
    if (i.IsLan()) {
        if (!s.LanLink) {
            FailAllAwaited(st, "Disconnection");
            return false;
        }
        if (LanAnswerArrived(st, std::min(std::max(waitMs, 0), ProtocolMsLeft(deadline)))) {
            bool cut = false;
            std::string answer = ReadLanAnswer(st, 0, &cut);
            if (cut || UpperAscii(answer) == "DISCONNECT") {
                // The instrument closed the link before its answer was whole.
                AnswerTimedOut(st, "Disconnect");
                return false;
            }
            EndFirstAwaited(st, TExchangeState::Answered, std::move(answer));
            return true;
        }
        if (TClock::now() >= deadline) AnswerTimedOut(st, "Disconnect");
        return false;
    }
    if (i.IsUsb()) {
        const int wait = std::max(std::min(std::max(waitMs, 0), ProtocolMsLeft(deadline)), s.Timeouts.UsbPollMs);
        std::string answer;
        switch (PollUsbAnswer(st, wait, answer)) {
            case TUsbPoll::Done: EndFirstAwaited(st, TExchangeState::Answered, std::move(answer)); return true;
            case TUsbPoll::Failed: FailAllAwaited(st, "Timeout"); return false;
            case TUsbPoll::Nothing:
                if (TClock::now() >= deadline) AnswerTimedOut(st, "Timeout");
                return false;
        }
        return false;
    }
    // Demo, or no link any more.
    FailAllAwaited(st, "Not Pribor");
    return false;
}

}  // namespace

bool AnswerAwaitedOverLink(const TInstrumentTier& st) { return !st.Instrument.Exchange.Awaited.empty(); }

uint64_t BeginExchangeOverLink(TInstrumentTier& st, const std::string& Text, bool KeepSeries) {
    TLinkExchangeSlot& x = st.Instrument.Exchange;
    if (x.Awaited.size() >= TLinkExchangeSlot::kAwaitedMost) return 0;
    // During a break's drain whatever arrives belongs to the stream being ended: an answer would be lost in
    // it. The exchange is begun again once the break is over.
    if (st.Instrument.BreakDrainFlag) return 0;
    const bool sent = SendCommandOverLink(st, Text, KeepSeries);
    if (x.Awaited.size() >= TLinkExchangeSlot::kAwaitedMost) return 0;
    if (++x.LastId == 0) ++x.LastId;
    const uint64_t id = x.LastId;
    x.Awaited.push_back({id, TClock::now() + std::chrono::milliseconds(AnswerTimeoutMs(st)), false, false});
    if (!IsInstrumentConnected(st)) {
        FailAllAwaited(st, "Not Pribor");
    } else if (!sent) {
        // The line did not go out: no answer of this link will come for any of them.
        FailAllAwaited(st, st.Core.Link.CurrentInterface.IsUsb() ? "Timeout" : "Disconnection");
    }
    return id;
}

void ServiceLinkExchange(TInstrumentTier& st, int waitMs) {
    if (waitMs <= 0) {
        // Answers that came together are taken together.
        while (ServiceFirstAwaited(st, 0)) {}
        return;
    }
    // A caller that waits: until none is awaited (each answer's time-out ends its wait at the latest).
    while (AnswerAwaitedOverLink(st)) ServiceFirstAwaited(st, waitMs);
}

TExchangeState PollExchangeOverLink(TInstrumentTier& st, uint64_t id, std::string& marked) {
    TLinkExchangeSlot& x = st.Instrument.Exchange;
    const auto awaited = [&] {
        return std::any_of(x.Awaited.begin(), x.Awaited.end(), [id](const auto& a) { return a.Id == id; });
    };
    if (id != 0 && awaited()) ServiceLinkExchange(st, 0);
    if (id != 0 && awaited()) return TExchangeState::Waiting;
    for (const auto& f : x.Finished)
        if (f.Id == id) {
            marked = f.Answer;
            return f.State;
        }
    marked = "Disconnection";
    return TExchangeState::Failed;
}

void EndExchangeOverLink(TInstrumentTier& st, uint64_t id, bool mustBeInteger) {
    TLinkExchangeSlot& x = st.Instrument.Exchange;
    if (id == 0) return;
    for (auto& a : x.Awaited)
        if (a.Id == id) {
            a.Dropped = true;
            a.MustBeInteger = mustBeInteger;
            return;
        }
    std::erase_if(x.Finished, [id](const TLinkExchangeSlot::TFinished& f) { return f.Id == id; });
}

void FailAwaitedAnswer(TInstrumentTier& st) { FailAllAwaited(st, "Disconnection"); }

void AwaitExchangeOverLink(TInstrumentTier& st, uint64_t id) {
    const auto& awaited = st.Instrument.Exchange.Awaited;
    if (id == 0) {
        if (awaited.empty()) return;
        id = awaited.back().Id;
    }
    const auto isAwaited = [&] {
        return std::any_of(awaited.begin(), awaited.end(), [id](const auto& w) { return w.Id == id; });
    };
    while (isAwaited()) ServiceFirstAwaited(st, INT_MAX);
}

TLinkSetupScope::TLinkSetupScope(TInstrumentTier& st) : FSt(st) { ++st.Core.Link.SetupDepth; }
TLinkSetupScope::~TLinkSetupScope() { --FSt.Core.Link.SetupDepth; }

}  // namespace zs
