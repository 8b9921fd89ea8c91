#pragma once
// The text-command protocol as every module uses it: one command line to the instrument and, for a
// query, one answer line back over the current link. The typed routines below are what every unit
// uses; a failed exchange sets the communication-error flag, which the acquisition step turns into a
// reconnection. The link itself (USB, LAN, the drain of a running stream) belongs to the instrument
// module, which is wired into TLinkState when the program state is made. Everything runs on the main
// thread and every read has its time-out.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/HookList.h"
#include "core/CurrentInterface.h"

namespace zs {

struct TCoreTier;

// Where an exchange carried by the main loop stands.
enum class TExchangeState : uint8_t { Idle, Waiting, Answered, Failed };

// The hooks of TLinkState as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_LINK_STATE_HOOKS(X)                                                                         \
    /* Sends one line (without its CR LF); KeepSeries: the command belongs to the running series of */ \
    /* acquisitions, false restarts the series. */                                                     \
    X(SendCommand, bool(const std::string& text, bool keepSeries))                                     \
    /* One marked answer; Interactive allows the busy-instrument and lost-communication dialogs. */    \
    X(ReadAnswer, std::string(bool interactive))                                                       \
    /* The hourglass during a query's fixed wait. */                                                   \
    X(WaitCursor, void(bool busy))                                                                     \
    /* An exchange the main loop carries (TLinkExchange): sends the query and answers its number, or 0 */ \
    /* while as many answers are awaited as the link keeps. */                                         \
    X(BeginExchange, uint64_t(const std::string& text, bool keepSeries))                               \
    /* What the exchange has come to, never waiting; once it is over, the marked answer or error word. */ \
    X(PollExchange, TExchangeState(uint64_t id, std::string& marked))                                  \
    /* The taker is done with it; an answer still to come is taken and dropped by the link (checked to */ \
    /* be an integer when asked, the communication-error flag set when it is not). */                  \
    X(EndExchange, void(uint64_t id, bool mustBeInteger))                                              \
    /* An exchange's answer is awaited: nothing may start a stream meanwhile. */                        \
    X(AnswerAwaited, bool())                                                                           \
    /* Waits in place until the exchanges awaited now are over. */                                      \
    X(AwaitAnswers, void())                                                                            \
    /* The simulated generators follow the link (installed with their settings): all Off with a real */ \
    /* instrument, otherwise channel n on generator n with Off disabled. */                            \
    X(SetSimulatedGenerators, void(bool instrumentConnected))
// clang-format on

// The link as the modules see it: which interface is in use, the communication-error flag, and the
// instrument module's line transport. Without a transport nothing is sent and every answer is
// "Not Pribor", as without an instrument.
struct TLinkState {
    TCurrentInterface CurrentInterface;
    bool CommErrorFlag = false;
    // A link is being set up (connected, identified, its settings applied again): nobody is served before
    // the set-up is whole, so its work with the instrument waits for each answer in place.
    int SetupDepth = 0;
    // How many works that ask one query after another (a calibration module's read) hold back the start
    // of a stream (TStreamStartHold).
    std::shared_ptr<int> StreamStartHolds = std::make_shared<int>(0);
    ZS_HOOK_GROUP(ZS_LINK_STATE_HOOKS)
};

// Held by work that asks the instrument many queries one after another while it goes on with their answers:
// no stream starts until it ends, since each of its queries would break one (and the acquisitions between
// them would bring nothing). The hold may outlive the link's state: it then holds nothing.
class TStreamStartHold {
public:
    explicit TStreamStartHold(TLinkState& link) : FHolds(link.StreamStartHolds) { ++*link.StreamStartHolds; }
    ~TStreamStartHold() {
        if (const auto n = FHolds.lock()) --*n;
    }
    TStreamStartHold(const TStreamStartHold&) = delete;
    TStreamStartHold& operator=(const TStreamStartHold&) = delete;

private:
    std::weak_ptr<int> FHolds;
};
// Whether such work holds the start of a stream back now.
inline bool StreamStartsHeld(const TLinkState& link) { return *link.StreamStartHolds > 0; }

// What the typed queries return when the answer is not a number.
constexpr int32_t kQueryIntError = -2147483647;
constexpr double kQueryDoubleError = -2147483647.0;

// The marks of an answer: its last character becomes "¶"; a CR just before it becomes "¬".
extern const char* const kAnswerEndMark;
extern const char* const kAnswerCrMark;

bool IsInstrumentConnected(const TLinkState& link);
bool IsInstrumentConnected(const TCoreTier& st);
bool IsCommError(const TCoreTier& st);
void SetCommError(TCoreTier& st);
void ClearCommError(TCoreTier& st);
// Stores the interface and sets the simulated-generator selectors to match.
void DefineInterface(TCoreTier& st, const std::string& aInterface);

// Marks an answer text (UTF-8): "123\r\n" reads "123¬¶"; no characters read "¶".
std::string MarkAnswer(const std::string& text);
// The answer cut before its first "¬".
std::string CutAnswerLine(const std::string& marked);
// A real in a command: at most 8 significant digits, "." and "E" whatever the locale ("2E-11", "0").
std::string FormatCommandReal(double x);
// A whole answer as a number: optional sign and digits (real: "." and an optional exponent).
bool ParseAnswerInt(const std::string& text, int32_t& value);
bool ParseAnswerReal(const std::string& text, double& value);

// KeepSeries: the command belongs to the running series of acquisitions; false restarts the series.
bool SendCommand(TCoreTier& st, const std::string& Text, bool KeepSeries);
// One marked answer over the current link. Interactive allows the busy-instrument and
// lost-communication dialogs.
std::string ReadAnswer(TCoreTier& st, bool Interactive);
std::string ReadAnswerLine(TCoreTier& st, bool Interactive);

void SendCommandInt(TCoreTier& st, const std::string& Cmd, int32_t N, bool KeepSeries);
void SendOnOff(TCoreTier& st, const std::string& Cmd, bool On);
void SendDouble(TCoreTier& st, const std::string& Cmd, bool KeepSeries, double X);
int32_t QueryInt(TCoreTier& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark, bool KeepSeries);
int32_t QueryIntArg(TCoreTier& st, const std::string& Cmd, int32_t N);
bool QueryOnOff(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
bool QueryOnOffArg(TCoreTier& st, const std::string& Cmd, bool On);
double QueryDouble(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
double QueryDoubleArg(TCoreTier& st, const std::string& Cmd, bool KeepSeries, double X);

// The same queries for code that adopts the answer as a setting or calibration value: no value
// (and the communication-error flag set) when the exchange failed, and no value without an
// instrument, so that an error value or a stand-in never becomes a setting.
std::optional<int32_t> TryQueryInt(TCoreTier& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark,
                                   bool KeepSeries);
std::optional<double> TryQueryDouble(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
std::optional<bool> TryQueryOnOff(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
// One query line and its answer line. Without an instrument nothing is sent and there is no value; an
// answer that stands for a failed exchange gives no value and sets the communication-error flag.
std::optional<std::string> TryQueryLine(TCoreTier& st, const std::string& Query, bool KeepSeries);

// --- Exchanges the main loop carries ---------------------------------------------------------------
// A query whose answer is taken when it has come instead of being waited for: Start sends the line,
// Poll looks without waiting, and the link counts the answer time-out meanwhile (once it has passed the
// link counts as lost, as after any unanswered query). The instrument answers in the order it was
// asked, so the link hands each answer to the exchange whose query it follows; a query made at once
// (TryQueryLine and the like) first waits for the answers still awaited, and never takes one of them.
// An exchange given up before its answer came leaves that answer to the link, which drops it.
class TLinkExchange {
public:
    TLinkExchange() = default;
    // Going away leaves an answer still to come to the link, which keeps it a while for nobody (the
    // link may be gone already: the states end in their own order).
    ~TLinkExchange() = default;
    TLinkExchange(TLinkExchange&& o) noexcept;
    TLinkExchange& operator=(TLinkExchange&& o) noexcept;
    TLinkExchange(const TLinkExchange&) = delete;
    TLinkExchange& operator=(const TLinkExchange&) = delete;

    // Sends the query: false while the link awaits as many answers as it keeps (try again later).
    // Without an instrument nothing is sent and the exchange is over at once, failed ("Not Pribor").
    bool Start(TCoreTier& st, const std::string& Query, bool KeepSeries);
    // Where it stands now; takes what has come without waiting.
    TExchangeState Poll();
    TExchangeState State() const { return FState; }
    // Once answered: the answer line (cut before its "¬"); once failed: the error word.
    const std::string& Line() const { return FLine; }
    // Back to Idle; an answer still to come is dropped by the link.
    void Release();

private:
    TLinkState* FLink = nullptr;
    uint64_t FId = 0;
    TExchangeState FState = TExchangeState::Idle;
    std::string FLine;
};

// One step of a typed query the loop carries: starts it once the link is free, or looks whether its
// answer has come; never waits. True once it is over, with `value` as TryQueryLine, TryQueryInt (without
// its wait), TryQueryDouble or TryQueryOnOff give it (nothing, and the communication-error flag set, when
// the exchange failed or the answer was not of its kind; nothing without an instrument). Without a link
// that carries exchanges the query is made at once, waiting.
bool StepQueryLine(TCoreTier& st, TLinkExchange& x, const std::string& Query, bool KeepSeries,
                   std::optional<std::string>& value);
bool StepQueryInt(TCoreTier& st, TLinkExchange& x, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries,
                  std::optional<int32_t>& value);
bool StepQueryDouble(TCoreTier& st, TLinkExchange& x, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries,
                     std::optional<double>& value);
bool StepQueryOnOff(TCoreTier& st, TLinkExchange& x, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries,
                    std::optional<bool>& value);

// A query whose answer carries nothing the program uses: sent at once, its answer taken and dropped by
// the link when it comes (mustBeInteger: an answer that is not an integer sets the communication-error
// flag), never waited for. While the link awaits as many answers as it keeps it is asked and answered
// here.
void SendQueryWithoutWaiting(TCoreTier& st, const std::string& Query, bool KeepSeries, bool mustBeInteger);

// An exchange's answer is awaited.
bool AnswerAwaited(const TCoreTier& st);
// Waits in place until the exchanges awaited now are over, each with its answer time-out: for code that
// makes its steps at once (work run to its end where it is asked for, a test).
void AwaitAnswers(TCoreTier& st);

// --- Work that goes on with its answers -------------------------------------------------------------
// One step of work that asks the instrument (a value written through and its answer adopted, converter
// descriptions read, a calibration's step): it starts its exchanges and takes their answers once they
// have come, never waits; true once the work is over.
using TLinkWorkStep = std::function<bool()>;

// Carries such work: its first step runs now, so that its first query goes out in the command's order,
// and the rest is carried by the remote client's line that runs the command (the line's later commands
// and the client's later lines wait for it; a second work of the same command follows the first), else
// by the main loop (a window's button, a calibration's step). Requests and window input never run inside
// it: they run at the top of the loop between its steps. Where the program must not go on before the
// answers have come (the start-up, a link's set-up, a setup replay or undo, every setting applied again)
// or nothing carries work (a test without a loop), it runs to its end here, each answer waited for in
// place.
void CarryLinkWork(TCoreTier& st, TLinkWorkStep step);
// Whether CarryLinkWork would run work to its end where it is asked for.
bool LinkWorkRunsInPlace(const TCoreTier& st);
// The same for a work object (bool Step(tier): true once it is over), then runs then.
template <class Tier, class Work>
void CarryLinkWorkThen(Tier& st, std::shared_ptr<Work> work, std::function<void()> then) {
    Tier* p = &st;
    CarryLinkWork(st, [p, work = std::move(work), then = std::move(then)] {
        if (!work->Step(*p)) return false;
        if (then) then();
        return true;
    });
}
// How often carried work looks for its answers.
constexpr int kLinkWorkLookMs = 2;

// The answer words that stand for a failed exchange ("Timeout", "Disconnect", "Disconnection",
// "Not Pribor"), compared without regard to case.
bool IsLinkErrorAnswer(const std::string& answer);

}  // namespace zs
