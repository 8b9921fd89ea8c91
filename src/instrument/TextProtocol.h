#pragma once
// The instrument's side of the text-command protocol: a command line goes out over USB or the LAN
// (CR LF at the end, in the instrument's single-byte code page) after any running acquisition stream
// is stopped, and an answer line comes back with its time-out and, when asked, the busy-instrument
// and lost-communication dialogs. The modules send and query through core/TextCommands.h, which this
// transport is wired into.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/TextCommands.h"

namespace zs {

struct TInstrumentTier;

// The exchanges behind TLinkExchange: those sent whose answers are awaited, in the order they were sent
// (the instrument answers in that order, so the next answer that comes is the first one's), and those
// over whose answer or error word waits for its taker.
struct TLinkExchangeSlot {
    struct TAwaited {
        uint64_t Id = 0;
        std::chrono::steady_clock::time_point Deadline{};
        bool Dropped = false;  // nobody takes the answer: the link drops it when it comes
        bool MustBeInteger = false;
    };
    // A few at most: more are not sent before the first are answered.
    static constexpr size_t kAwaitedMost = 8;
    std::deque<TAwaited> Awaited;
    uint64_t LastId = 0;
    struct TFinished {
        uint64_t Id = 0;
        TExchangeState State = TExchangeState::Failed;
        std::string Answer;  // marked, or the error word
    };
    // A few at most: a taker that never came back loses its answer to the newer ones.
    static constexpr size_t kFinishedKept = 8;
    std::vector<TFinished> Finished;
};

// A command line as the instrument's single-byte code page has it (characters it lacks become "?").
std::string ToAnsiCodePage(const std::string& utf8);

// The transport behind SendCommand and ReadAnswer. A read waits for its answer in place, with its
// time-out; work that must not hold the loop asks through the exchanges below instead.
bool SendCommandOverLink(TInstrumentTier& st, const std::string& Text, bool KeepSeries);
std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive);
// The same, waiting over LAN at most lanWaitMs instead of the answer time-out.
std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive, int lanWaitMs);

// The exchanges behind TLinkExchange. Begin sends the query and answers its number (0 while as many
// answers are awaited as are kept); Poll and Service never wait. Each answer's time-out is the one of a
// read (over LAN 5 s, over USB 20 s), counted from its query or from the answer before it; once it has
// passed the link counts as lost: the LAN link is closed, every awaited answer fails, and the
// communication-error flag is set. An answer cut off by the time-out is no answer: its rest could only
// be taken for the next query's.
uint64_t BeginExchangeOverLink(TInstrumentTier& st, const std::string& Text, bool KeepSeries);
TExchangeState PollExchangeOverLink(TInstrumentTier& st, uint64_t id, std::string& marked);
void EndExchangeOverLink(TInstrumentTier& st, uint64_t id, bool mustBeInteger);
bool AnswerAwaitedOverLink(const TInstrumentTier& st);
// Takes the awaited answers that have come, waiting at most waitMs (0: only looks; more: until every
// awaited answer has come or failed) and never past the first one's time-out.
void ServiceLinkExchange(TInstrumentTier& st, int waitMs);
// The link is gone (closed, switched): an awaited answer can no longer come.
void FailAwaitedAnswer(TInstrumentTier& st);

// Waits in place until the exchange `id` is over (and so every one sent before it), each answer with its
// time-out, as a read does: for work that runs to its end where it is asked for. 0: the exchanges
// awaited now.
void AwaitExchangeOverLink(TInstrumentTier& st, uint64_t id = 0);

// While it stands a link is being set up: work with the instrument waits for its answers in place
// (TLinkState::SetupDepth).
class TLinkSetupScope {
public:
    explicit TLinkSetupScope(TInstrumentTier& st);
    ~TLinkSetupScope();
    TLinkSetupScope(const TLinkSetupScope&) = delete;
    TLinkSetupScope& operator=(const TLinkSetupScope&) = delete;

private:
    TInstrumentTier& FSt;
};

}  // namespace zs
