/*
 * Asks the instrument for values and sends it settings as lines of text, through the callbacks
 * held in TLinkState. A blocking query sends its text, reads the marked answer, cuts it to its
 * first line and parses it in one call. TLinkExchange and the StepQuery functions spread the same
 * work over repeated calls, and CarryLinkWork repeats such a step until it is done, either on the
 * spot or through a timed wait. Failures meet in CommErrorFlag: queries set it but do not clear
 * it, so a caller who wants to judge one query calls ClearCommError first.
 */
#include "core/TextCommands.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <memory>
#include <thread>

#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "core/CoreTier.h"
#include "framework/CommandWait.h"
#include "framework/SettingsEnv.h"

namespace zs {

// Both marks are two bytes long in UTF-8, so they are searched for and appended as strings, not as
// single characters.
const char* const kAnswerEndMark = "\xC2\xB6";  // ¶
const char* const kAnswerCrMark = "\xC2\xAC";   // ¬

bool IsInstrumentConnected(const TLinkState& link) { return link.CurrentInterface.IsLink(); }
bool IsInstrumentConnected(const TCoreTier& st) { return IsInstrumentConnected(st.Core.Link); }
bool IsCommError(const TCoreTier& st) { return st.Core.Link.CommErrorFlag; }
void SetCommError(TCoreTier& st) { st.Core.Link.CommErrorFlag = true; }
void ClearCommError(TCoreTier& st) { st.Core.Link.CommErrorFlag = false; }

void DefineInterface(TCoreTier& st, const std::string& aInterface) {
    TLinkState& link = st.Core.Link;
    link.CurrentInterface.Define(aInterface);
    // The interface is defined before the hook runs, so the hook is told about the new connection
    // and not the previous one.
    CallHook(link.SetSimulatedGenerators, IsInstrumentConnected(link));
}

// ---------------------------------------------------------------------------------------------------
// Line format.

namespace {

// Bytes of the form 10xxxxxx continue a character: 0xB6 & 0xC0 is 0x80, while a lead byte such as
// 0xC2 gives 0xC0.
bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string MarkAnswer(const std::string& text) {
    // An empty answer still gets its end mark; returning here also keeps size() - 1 below from
    // wrapping around.
    if (text.empty()) return kAnswerEndMark;
    size_t last = text.size() - 1;
    while (last > 0 && IsUtf8Continuation(static_cast<unsigned char>(text[last]))) --last;
    // The last character is replaced by the end mark, whatever it is, and a CR before it becomes
    // the CR mark: "ON\r\n" turns into "ON¬¶". The loop above steps back to the lead byte, so that
    // a multi-byte last character goes as a whole.
    std::string r = text.substr(0, last);
    if (last >= 1 && r.back() == '\r') {
        r.pop_back();
        r += kAnswerCrMark;
    }
    return r + kAnswerEndMark;
}

std::string CutAnswerLine(const std::string& marked) {
    const size_t p = marked.find(kAnswerCrMark);
    // "ON¬¶" gives "ON". Without a CR mark the text comes back whole, end mark included, so "12¶"
    // is not accepted as a number later.
    return p == std::string::npos ? marked : marked.substr(0, p);
}

std::string FormatCommandReal(double x) { return FloatToStrFDot(ffGeneral, 8, 0, x); }

bool ParseAnswerInt(const std::string& text, int32_t& value) {
    const char* p = text.data();
    const char* last = p + text.size();
    const bool plus = p < last && *p == '+';
    if (plus) ++p;
    // std::from_chars takes no "+", so the plus is skipped by hand. A minus is then looked for
    // only if there was no plus, which keeps "+-5" from being read as -5.
    const char* digits = (!plus && p < last && *p == '-') ? p + 1 : p;
    if (digits == last || !std::isdigit(static_cast<unsigned char>(*digits))) return false;
    int32_t v = 0;
    auto r = std::from_chars(p, last, v);
    // The whole text must be used up and fit 32 bits: "12 V" and "2147483648" are both refused.
    // value is written on success alone, so a caller's default survives a failure.
    if (r.ec != std::errc() || r.ptr != last) return false;
    value = v;
    return true;
}

bool ParseAnswerReal(const std::string& text, double& value) {
    // Sign, digits with an optional "." (at least one digit), optional exponent; nothing else.
    size_t i = 0;
    const size_t n = text.size();
    // Moves the position past a run of digits and returns how many there were.
    auto digitsAt = [&](size_t& p) {
        const size_t s = p;
        while (p < n && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
        return p - s;
    };
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = digitsAt(i);
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digitsAt(i);
    }
    // The digits before and after the point are counted together, so "5." and ".5" pass while "."
    // and "-" do not.
    if (mantissa == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digitsAt(i) == 0) return false;
    }
    // The shape is checked by hand before the conversion because std::from_chars would also accept
    // words such as "inf" and "nan".
    if (i != n) return false;
    const char* first = text.data();
    if (*first == '+') ++first;
    double v = 0;
    auto r = std::from_chars(first, text.data() + n, v);
    // A well-formed number can still fail here by its size: "1e999" does not fit a double and is
    // refused, with value left alone.
    if (r.ec != std::errc() || r.ptr != text.data() + n) return false;
    value = v;
    return true;
}

bool IsLinkErrorAnswer(const std::string& answer) {
    // The whole line is compared, in any letter case, so the answer has to be cut by CutAnswerLine
    // first; with an end mark still attached no text matches.
    const std::string u = UpperAscii(answer);
    return u == "TIMEOUT" || u == "DISCONNECT" || u == "DISCONNECTION" || u == "NOT PRIBOR" ||
           u == "STOP BUSY LAN DEVICE" || u == "STOP DEVICE AND CLOSE SW";
}

// ---------------------------------------------------------------------------------------------------
// Send and read.

bool SendCommand(TCoreTier& st, const std::string& Text, bool KeepSeries) {
    const TLinkState& link = st.Core.Link;
    // With no callback set, the send counts as successful and the text goes nowhere.
    return link.SendCommand ? link.SendCommand(Text, KeepSeries) : true;
}

std::string ReadAnswer(TCoreTier& st, bool Interactive) {
    const TLinkState& link = st.Core.Link;
    // The substitute text is one that IsLinkErrorAnswer recognizes, and it is neither a number nor
    // On or Off, so every parser here rejects it.
    return link.ReadAnswer ? link.ReadAnswer(Interactive) : "Not Pribor";
}

std::string ReadAnswerLine(TCoreTier& st, bool Interactive) { return CutAnswerLine(ReadAnswer(st, Interactive)); }

// ---------------------------------------------------------------------------------------------------
// Typed routines.

namespace {

// HasQuestionMark says that Cmd already carries its "?", as it must when an argument follows the
// mark.
std::string QueryText(const std::string& Cmd, bool HasQuestionMark) { return HasQuestionMark ? Cmd : Cmd + "?"; }

// Sends a query and reads its answer line without dialogs; no line without an instrument.
std::optional<std::string> Exchange(TCoreTier& st, const std::string& text, bool KeepSeries, uint16_t WaitMs) {
    // The send and the wait take place even without an instrument; only the reading is skipped.
    // The result of the send is not looked at, so a failed send shows up through the answer that
    // is read.
    SendCommand(st, text, KeepSeries);
    if (WaitMs > 0) {
        auto& cursor = st.Core.Link.WaitCursor;
        if (cursor) cursor(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(WaitMs));
        if (cursor) cursor(false);
    }
    if (!IsInstrumentConnected(st)) return std::nullopt;
    return ReadAnswerLine(st, false);
}

template <class T, class Parse>
std::optional<T> ParseOrFlag(TCoreTier& st, const std::string& line, Parse&& parse) {
    T v{};
    // Texts such as "Timeout" need no test of their own: they are not numbers, so they fail the
    // parse and set the flag like other unreadable answers.
    if (parse(line, v)) return v;
    SetCommError(st);
    return std::nullopt;
}

std::optional<bool> ParseOnOff(const std::string& line) {
    const std::string u = UpperAscii(line);
    if (u == "ON") return true;
    if (u == "OFF") return false;
    // Sets no flag itself; the callers do that, because they know whether there was a line to read
    // at all.
    return std::nullopt;
}

}  // namespace

void SendCommandInt(TCoreTier& st, const std::string& Cmd, int32_t N, bool KeepSeries) {
    SendCommand(st, Cmd + " " + std::to_string(N), KeepSeries);
}

void SendOnOff(TCoreTier& st, const std::string& Cmd, bool On) { SendCommand(st, Cmd + (On ? " On" : " Off"), false); }

void SendDouble(TCoreTier& st, const std::string& Cmd, bool KeepSeries, double X) {
    SendCommand(st, Cmd + " " + FormatCommandReal(X), KeepSeries);
}

std::optional<int32_t> TryQueryInt(TCoreTier& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark,
                                   bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, WaitMs);
    // An empty result has two causes that the flag tells apart: without an instrument the flag is
    // left as it was, with an unreadable answer it is set.
    if (!line) return std::nullopt;
    return ParseOrFlag<int32_t>(st, *line, ParseAnswerInt);
}

int32_t QueryInt(TCoreTier& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark, bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, WaitMs);
    // Without an instrument the result is a plain 0 and no error; kQueryIntError stands for an
    // answer that could not be read.
    if (!line) return 0;
    return ParseOrFlag<int32_t>(st, *line, ParseAnswerInt).value_or(kQueryIntError);
}

int32_t QueryIntArg(TCoreTier& st, const std::string& Cmd, int32_t N) {
    // The argument follows the question mark, so the text is built complete and passed as already
    // having one: "CMD" with 3 is sent as "CMD? 3".
    return QueryInt(st, Cmd + "? " + std::to_string(N), 0, true, false);
}

std::optional<bool> TryQueryOnOff(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, 0);
    if (!line) return std::nullopt;
    const auto v = ParseOnOff(*line);
    if (!v) SetCommError(st);
    return v;
}

bool QueryOnOff(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries) {
    SendCommand(st, QueryText(Cmd, HasQuestionMark), KeepSeries);
    // Without an instrument the answer is "Not Pribor": neither word, so the flag is set as well.
    const auto v = ParseOnOff(ReadAnswerLine(st, false));
    if (!v) SetCommError(st);
    // False can mean Off or a failed query, so a caller who needs the difference looks at the flag
    // or uses TryQueryOnOff.
    return v.value_or(false);
}

bool QueryOnOffArg(TCoreTier& st, const std::string& Cmd, bool On) {
    return QueryOnOff(st, Cmd + (On ? "? On" : "? Off"), true, false);
}

std::optional<double> TryQueryDouble(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, 0);
    if (!line) return std::nullopt;
    return ParseOrFlag<double>(st, *line, ParseAnswerReal);
}

std::optional<std::string> TryQueryLine(TCoreTier& st, const std::string& Query, bool KeepSeries) {
    // Unlike the typed queries, this one sends nothing without an instrument. The query is also
    // sent exactly as given, with no "?" added.
    if (!IsInstrumentConnected(st)) return std::nullopt;
    SendCommand(st, Query, KeepSeries);
    const std::string a = ReadAnswerLine(st, false);
    // Any text is a valid line here, so there is no parse to catch a link failure and its texts
    // have to be tested for directly.
    if (IsLinkErrorAnswer(a)) {
        SetCommError(st);
        return std::nullopt;
    }
    return a;
}

double QueryDouble(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, 0);
    if (!line) return 0.0;
    return ParseOrFlag<double>(st, *line, ParseAnswerReal).value_or(kQueryDoubleError);
}

double QueryDoubleArg(TCoreTier& st, const std::string& Cmd, bool KeepSeries, double X) {
    return QueryDouble(st, Cmd + "? " + FormatCommandReal(X), true, KeepSeries);
}

}  // namespace zs

// ---------------------------------------------------------------------------------------------------
// Exchanges the main loop carries.

namespace zs {

TLinkExchange::TLinkExchange(TLinkExchange&& o) noexcept
    : FLink(o.FLink), FId(o.FId), FState(o.FState), FLine(std::move(o.FLine)) {
    // The source gives up the id, so that exactly one object ends the exchange; otherwise both
    // destructors or a later Release could end it twice.
    o.FLink = nullptr;
    o.FId = 0;
    o.FState = TExchangeState::Idle;
}

TLinkExchange& TLinkExchange::operator=(TLinkExchange&& o) noexcept {
    if (this != &o) {
        // The exchange this object still holds is ended before its id is overwritten, since
        // nothing else here keeps that id. The self-assignment test above keeps this from ending
        // the very exchange being moved.
        Release();
        FLink = o.FLink;
        FId = o.FId;
        FState = o.FState;
        FLine = std::move(o.FLine);
        o.FLink = nullptr;
        o.FId = 0;
        o.FState = TExchangeState::Idle;
    }
    return *this;
}

bool TLinkExchange::Start(TCoreTier& st, const std::string& Query, bool KeepSeries) {
    // A new start gives up whatever this object was still waiting for, along with its old line.
    Release();
    TLinkState& link = st.Core.Link;
    // All three callbacks are needed to begin, watch and end an exchange. If one is absent the
    // query is still sent, and the object goes straight to Failed, so callers see an exchange that
    // is over rather than one that never ends.
    if (!link.BeginExchange || !link.PollExchange || !link.EndExchange) {
        // No transport: as a query without an instrument.
        SendCommand(st, Query, KeepSeries);
        FState = TExchangeState::Failed;
        FLine = "Not Pribor";
        return true;
    }
    const uint64_t id = link.BeginExchange(Query, KeepSeries);
    // An id of 0 means the link did not take the query. The object stays Idle, so the same Start
    // can be tried again later.
    if (id == 0) return false;
    // The object keeps a pointer into st, so st has to outlive the exchange or the exchange has to
    // be released first.
    FLink = &link;
    FId = id;
    FState = TExchangeState::Waiting;
    // An answer that is already there is taken at once, so the state may be past Waiting when
    // Start returns.
    Poll();
    return true;
}

TExchangeState TLinkExchange::Poll() {
    // Once the exchange is over the link is not asked again; later calls return the stored state,
    // and the line stays until Release or the next Start.
    if (FState != TExchangeState::Waiting || !FLink) return FState;
    std::string marked;
    const TExchangeState s = FLink->PollExchange(FId, marked);
    if (s == TExchangeState::Waiting) return FState;
    FState = s;
    // Only a real answer has marks to cut; for other outcomes the text is kept as the link gave
    // it.
    FLine = s == TExchangeState::Answered ? CutAnswerLine(marked) : marked;
    // The link is told of the end once, here, and clearing the id afterwards makes a later Release
    // clear just the local fields.
    FLink->EndExchange(FId, false);
    FLink = nullptr;
    FId = 0;
    return FState;
}

void TLinkExchange::Release() {
    // Ends an exchange that is still waiting. After Poll has finished one, or on a second call,
    // the id is 0 and the link is not touched.
    if (FLink && FId != 0) FLink->EndExchange(FId, false);
    FLink = nullptr;
    FId = 0;
    FState = TExchangeState::Idle;
    FLine.clear();
}

namespace {

// Starts the exchange, or looks at it; true once it is over. Without a link that carries exchanges,
// `fallback` asks the query at once and is over.
template <class F>
bool StepExchange(TCoreTier& st, TLinkExchange& x, const std::string& query, bool keep, F&& fallback) {
    const TLinkState& link = st.Core.Link;
    if (!link.BeginExchange) {
        fallback();
        return true;
    }
    // A refused Start leaves x Idle and reports "not over", so the next call with the same query
    // tries again. Once started, later calls skip this line and just poll.
    if (x.State() == TExchangeState::Idle && !x.Start(st, query, keep)) return false;
    return x.Poll() != TExchangeState::Waiting;
}

// The answer line of an exchange that is over; nothing (and the flag set) when it failed.
std::optional<std::string> AnswerOf(TCoreTier& st, const TLinkExchange& x) {
    if (x.State() != TExchangeState::Answered) {
        // A failure with no instrument connected is expected and leaves the flag alone, as in the
        // blocking queries.
        if (IsInstrumentConnected(st)) SetCommError(st);
        return std::nullopt;
    }
    // An exchange can count as answered and still carry a link error text, so the line is tested
    // as well as the state.
    if (IsLinkErrorAnswer(x.Line())) {
        SetCommError(st);
        return std::nullopt;
    }
    return x.Line();
}

}  // namespace

bool StepQueryLine(TCoreTier& st, TLinkExchange& x, const std::string& Query, bool KeepSeries,
                   std::optional<std::string>& value) {
    // Callers repeat the call with the same x and query until it returns true, and read value only
    // then. Without an instrument it is true at once with an empty value.
    if (!IsInstrumentConnected(st)) {
        value.reset();
        return true;
    }
    const bool done = StepExchange(st, x, Query, KeepSeries, [&] { value = TryQueryLine(st, Query, KeepSeries); });
    // Without BeginExchange the fallback has already filled value, and x was never started; going
    // on would overwrite that result with a failure.
    if (!done || !st.Core.Link.BeginExchange) return done;
    value = AnswerOf(st, x);
    // The line is copied out before Release clears it, and x is Idle again afterwards, ready for
    // another query.
    x.Release();
    return true;
}

bool StepQueryInt(TCoreTier& st, TLinkExchange& x, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries,
                  std::optional<int32_t>& value) {
    if (!IsInstrumentConnected(st)) {
        value.reset();
        return true;
    }
    const std::string q = QueryText(Cmd, HasQuestionMark);
    const bool done =
        StepExchange(st, x, q, KeepSeries, [&] { value = TryQueryInt(st, Cmd, 0, HasQuestionMark, KeepSeries); });
    if (!done || !st.Core.Link.BeginExchange) return done;
    const auto line = AnswerOf(st, x);
    x.Release();
    // A missing line was already dealt with in AnswerOf, so the parser, which sets the flag on
    // failure, runs only on a line that exists.
    value = line ? ParseOrFlag<int32_t>(st, *line, ParseAnswerInt) : std::nullopt;
    return true;
}

bool StepQueryDouble(TCoreTier& st, TLinkExchange& x, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries,
                     std::optional<double>& value) {
    if (!IsInstrumentConnected(st)) {
        value.reset();
        return true;
    }
    const std::string q = QueryText(Cmd, HasQuestionMark);
    // The fallback gets Cmd and HasQuestionMark rather than q, since TryQueryDouble adds the
    // question mark itself; passing q with a false flag would double it.
    const bool done =
        StepExchange(st, x, q, KeepSeries, [&] { value = TryQueryDouble(st, Cmd, HasQuestionMark, KeepSeries); });
    if (!done || !st.Core.Link.BeginExchange) return done;
    const auto line = AnswerOf(st, x);
    x.Release();
    value = line ? ParseOrFlag<double>(st, *line, ParseAnswerReal) : std::nullopt;
    return true;
}

bool StepQueryOnOff(TCoreTier& st, TLinkExchange& x, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries,
                    std::optional<bool>& value) {
    if (!IsInstrumentConnected(st)) {
        value.reset();
        return true;
    }
    const std::string q = QueryText(Cmd, HasQuestionMark);
    const bool done =
        StepExchange(st, x, q, KeepSeries, [&] { value = TryQueryOnOff(st, Cmd, HasQuestionMark, KeepSeries); });
    if (!done || !st.Core.Link.BeginExchange) return done;
    const auto line = AnswerOf(st, x);
    x.Release();
    value = line ? ParseOnOff(*line) : std::nullopt;
    // The flag is set here for a line that is neither On nor Off; ParseOnOff does not do it, and a
    // missing line has been handled by AnswerOf.
    if (line && !value) SetCommError(st);
    return true;
}

void SendQueryWithoutWaiting(TCoreTier& st, const std::string& Query, bool KeepSeries, bool mustBeInteger) {
    const TLinkState& link = st.Core.Link;
    if (link.BeginExchange && link.EndExchange) {
        if (const uint64_t id = link.BeginExchange(Query, KeepSeries)) {
            // Ending the exchange right after its start tells the link that nobody will poll this
            // id. mustBeInteger goes along, since the answer is not seen here.
            link.EndExchange(id, mustBeInteger);
            return;
        }
    }
    // As many answers awaited as the link keeps (or no transport carries exchanges): asked and answered here.
    SendCommand(st, Query, KeepSeries);
    if (!IsInstrumentConnected(st)) return;
    const std::string a = ReadAnswerLine(st, false);
    int32_t v = 0;
    // The integer test applies only on request; otherwise any line that is not a link error is
    // accepted. The value itself is dropped.
    if (IsLinkErrorAnswer(a) || (mustBeInteger && !ParseAnswerInt(a, v))) SetCommError(st);
}

bool AnswerAwaited(const TCoreTier& st) {
    const TLinkState& link = st.Core.Link;
    // A link without this callback has nothing awaited, so the answer is false and waiting loops
    // fall back to sleeping.
    return link.AnswerAwaited && link.AnswerAwaited();
}

void AwaitAnswers(TCoreTier& st) {
    const TLinkState& link = st.Core.Link;
    if (link.AwaitAnswers) link.AwaitAnswers();
}

bool LinkWorkRunsInPlace(const TCoreTier& st) {
    const TSettingsEnv& env = st.Env();
    // Until the start-up has finished, or while a setup is under way, the work must be complete
    // when the call returns.
    if (!st.Core.Startup.StartupFinished || st.Core.Link.SetupDepth > 0) return true;
    if (env.ReapplyAllSettings || env.RestoreFlag != 0 || env.UndoReplayFlag) return true;
    // Work is put off only if there is some way to carry it: either WaitsCarried is set or a
    // RunWaitLater callback exists. With neither, it runs in place.
    return !env.WaitsCarried && !env.RunWaitLater;
}

void CarryLinkWork(TCoreTier& st, TLinkWorkStep step) {
    // The first look is made at once, so work that finishes immediately schedules nothing. If it
    // does not finish, step may run again after this function has returned, so it must not refer
    // to the caller's local variables.
    if (step()) return;
    if (LinkWorkRunsInPlace(st)) {
        // Blocks the caller until step reports true; a step that never does would hold it here.
        // With answers awaited the link does the waiting, otherwise the one-millisecond sleep
        // keeps the loop from spinning.
        while (!step()) {
            if (AnswerAwaited(st))
                AwaitAnswers(st);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return;
    }
    // The next look is due a fixed time after the last one: a due time counted from each asking would
    // never come.
    auto shared = std::make_shared<TLinkWorkStep>(std::move(step));
    // Step and Due both need this time, and the wait may be copied or moved on, so it lives in
    // shared storage: what Step writes is what Due reads next.
    auto due = std::make_shared<TCommandWait::TClock::time_point>(TCommandWait::TClock::now() +
                                                                  std::chrono::milliseconds(kLinkWorkLookMs));
    TCommandWait wait{.Step =
                          [shared, due](std::string&) {
                              // Each unfinished look moves the due time on by kLinkWorkLookMs from
                              // now, so a slow step delays the next look instead of causing
                              // several in a row.
                              if ((*shared)()) return true;
                              *due = TCommandWait::TClock::now() + std::chrono::milliseconds(kLinkWorkLookMs);
                              return false;
                          },
                      .Due = [due] { return *due; }};
    TSettingsEnv* env = &st.Env();
    // Taking a place among the waits already carried comes first; RunWaitLater gets the wait when
    // that is declined. It must not be moved from before this test, because the second path still
    // needs it.
    if (HandOverWaitInTurn(env, wait)) return;
    env->RunWaitLater(std::move(wait));
}

}  // namespace zs
