/*
 * Talks to a probe module in text commands, works out from its converter codes which of four
 * inputs hold a probe, and passes that on to the settings and the module. DetectFrontPanel must
 * succeed first: polling, alarm handling and code reading ask nothing of an undetected module.
 * These works share one step machine: StepFrontPanel starts a work, StepWork carries it from phase
 * to phase, and EndWork stores the presence found. The main loop may step it, or RunFrontPanelWork
 * drives it to its end. Progress, presence, last codes and the absent flag live in the state FP
 * returns. The test functions run their own asks beside this machine.
 */
#include "calibration/FrontPanel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <thread>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "core/MainCommands.h"
#include "core/TextCommands.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/Connection.h"
#include "instrument/SettingsSenders.h"

namespace zs {

namespace {

TFrontPanelState& FP(TCalibrationTier& st) { return st.Calibration.FrontPanel; }

// The module stopped answering as it should: it is given up until the next detection, and the user is
// told once why.
void GiveUp(TCalibrationTier& st, const std::string& why) {
    TFrontPanelState& f = FP(st);
    // Updated even when the module is already absent, so ProbeTestAdcCodes can print the newest
    // reason although the message appears once.
    f.LastError = why;
    if (f.Absent) return;
    // Set before the message is shown, so a further failure in the meantime brings up no second
    // one.
    f.Absent = true;
    st.Env().DialogService().ShowMessage("Front Panel: " + why + " The probe inputs are no longer watched.");
}

// What an answer of n bytes to a command holds; none (and the module given up) when the answer has
// another count, stays the all-"FF" pattern after the bounded repeats, or the exchange failed.
std::optional<std::vector<int>> TakeProbeAnswer(TCalibrationTier& st, const std::string& command, size_t n,
                                                const std::string& answer) {
    // Checked before parsing: after a failed exchange the text is an error word, which would
    // otherwise be reported as a wrong count of numbers.
    if (IsCommError(st)) {
        GiveUp(st, "no answer to \"" + command + "\".");
        return std::nullopt;
    }
    auto bytes = ParseProbeBytes(answer, n);
    if (!bytes) {
        GiveUp(st, "the answer to \"" + command + "\" does not hold " + std::to_string(n) + " numbers.");
        return std::nullopt;
    }
    // FF is a valid number and passes the parser, but a full row of them would combine to codes of
    // 65535 and read as four empty inputs.
    if (std::all_of(bytes->begin(), bytes->end(), [](int b) { return b == 0xFF; })) {
        GiveUp(st, "the module answers \"" + command + "\" only with FF.");
        return std::nullopt;
    }
    return bytes;
}

// The waiting counterpart of StepAsk: it makes the exchange in one call, outside the shared Work
// state, and judges the answer by the same rules.
std::optional<std::vector<int>> Ask(TCalibrationTier& st, const std::string& command, size_t n) {
    std::string answer;
    ProbeCommandWithAnswer(st, command, static_cast<int>(n), true, answer, 2);
    return TakeProbeAnswer(st, command, n, answer);
}

// Ch1..Ch4's codes of "2 60 0" and "2 60 1", high byte first, in the slots' order.
std::array<int, 8> CombineCodes(const std::vector<int>& a, const std::vector<int>& b) {
    // The first answer fills slots 0..3 and the second 4..7, two bytes per slot. Bytes F2 30 at
    // the start of the first give slot 0 the code 0xF230 = 62000. Both vectors must hold 8 bytes,
    // which TakeProbeAnswer has checked.
    std::array<int, 8> codes{};
    for (size_t i = 0; i < 4; ++i) {
        codes[i] = a[2 * i] << 8 | a[2 * i + 1];
        codes[i + 4] = b[2 * i] << 8 | b[2 * i + 1];
    }
    return codes;
}

std::optional<std::array<int, 8>> ReadCodes(TCalibrationTier& st) {
    // The second part is asked only after a good first one, so a module just given up gets no
    // further command.
    const auto a = Ask(st, "2 60 0", 8);
    if (!a) return std::nullopt;
    const auto b = Ask(st, "2 60 1", 8);
    if (!b) return std::nullopt;
    return CombineCodes(*a, *b);
}

void StorePresence(TCalibrationTier& st, const std::array<bool, 4>& present) {
    // An unchanged result ends here, so repeated polling neither touches the settings nor sends
    // the supply command again.
    if (present == FP(st).Present) return;
    FP(st).Present = present;
    ApplyProbePresence(st);
}

// --- The module's work in steps ---------------------------------------------------------------------------

// The alarm query; the alarm, asked twice (the first answer may still be the one from before the
// alarm: the second counts); the converter codes, in two parts.
enum TWorkPhase : int { wpGetalarm, wpAlarm, wpAlarmAgain, wpCodes, wpCodesAgain };

// One ask of the work; false while it goes on, then its bytes (none: the module was given up).
bool StepAsk(TCalibrationTier& st, const std::string& command, size_t n, std::optional<std::vector<int>>& bytes) {
    TProbeExchange& x = FP(st).Work.Ask;
    // An idle exchange means this ask has not begun yet. Later calls find it running and only
    // advance it, so the caller must pass the same command until true comes back.
    if (x.Idle()) x.Start(command, static_cast<int>(n), true, 2);
    if (!x.Step(st)) return false;
    bytes = TakeProbeAnswer(st, command, n, x.Answer());
    // Back to idle, otherwise the next phase would go on with this finished exchange instead of
    // starting its own command.
    x.Reset();
    return true;
}

// The work is over: what it found of the inputs (none: nothing) is stored.
bool EndWork(TCalibrationTier& st, const std::optional<std::array<bool, 4>>& present) {
    // The query, the exchange and the kind are cleared before the presence is stored, so the next
    // StepFrontPanel call can start new work.
    TFrontPanelSteps& w = FP(st).Work;
    w.Getalarm.Release();
    w.Ask.Reset();
    w.Kind = TFrontPanelWork::None;
    if (present) StorePresence(st, *present);
    return true;
}

// The alarm's rounds are over. A module given up on tells nothing any more: every input counts as empty,
// as without the module.
bool EndAlarm(TCalibrationTier& st) {
    const TFrontPanelSteps& w = FP(st).Work;
    return EndWork(st, IsFrontPanelPresent(st) ? w.Present : std::array<bool, 4>{});
}

// Runs through as many phases as it can without waiting. It returns false when an answer is still
// due; the phase stays in Work, so the next call resumes at the same case. True comes only through
// EndWork, directly or by way of EndAlarm.
bool StepWork(TCalibrationTier& st) {
    TFrontPanelSteps& w = FP(st).Work;
    const bool probeState = w.Kind == TFrontPanelWork::ProbeState;
    for (;;) {
        std::optional<std::vector<int>> bytes;
        switch (w.Phase) {
            case wpGetalarm: {
                std::optional<bool> on;
                if (!StepQueryOnOff(st, w.Getalarm, "Probe:Getalarm", false, false, on)) return false;
                // No result, or no alarm reported: the work ends without a presence, and the
                // stored one stays as it was.
                if (!on || !*on) return EndWork(st, std::nullopt);
                w.Phase = wpAlarm;
                break;
            }
            case wpAlarm:
                if (!StepAsk(st, "2 07 0", 2, bytes)) return false;
                // Only a failure matters here. The bytes of a good first answer are dropped, and
                // wpAlarmAgain judges the second.
                if (!bytes) return EndAlarm(st);
                w.Phase = wpAlarmAgain;
                break;
            case wpAlarmAgain: {
                if (!StepAsk(st, "2 07 0", 2, bytes)) return false;
                if (!bytes) return EndAlarm(st);
                bool any = false;
                for (int ch = 0; ch < 4; ++ch) {
                    const int bit = kProbeSlotOfChannel[static_cast<size_t>(ch)];
                    // The alarm bit is the channel's slot: a first byte of 0x10 has bit 4 set and
                    // flags Ch1, 0x04 has bit 2 set and flags Ch3. A nonzero second byte flags all
                    // four. Force does the same, but in round 0 alone, or the alarm could never
                    // count as cleared.
                    const bool flagged = (w.Round == 0 && w.Force) || (*bytes)[1] != 0 || (((*bytes)[0] >> bit) & 1);
                    w.Flagged[static_cast<size_t>(ch)] = flagged;
                    any = any || flagged;
                }
                // No channel is flagged any more, so the presence gathered over the rounds is
                // stored.
                if (!any) return EndAlarm(st);
                // Round counts the finished window moves. With a limit of 4 the alarm is read a
                // fifth time, and only if it is still flagged then is the module given up, after
                // which EndAlarm reports the inputs as empty.
                if (w.Round == kFrontPanelAlarmRounds) {
                    GiveUp(st, "the probe alarm did not clear after " + std::to_string(kFrontPanelAlarmRounds) +
                                   " rounds.");
                    return EndAlarm(st);
                }
                w.Phase = wpCodes;
                break;
            }
            case wpCodes:
                if (!StepAsk(st, "2 60 0", 8, bytes)) return false;
                // The module has just been given up. Both branches end with four empty inputs;
                // EndAlarm gets there through IsFrontPanelPresent.
                if (!bytes) return probeState ? EndWork(st, std::array<bool, 4>{}) : EndAlarm(st);
                // Kept in Work because the second half may arrive in a later call, when the local
                // bytes are gone.
                w.FirstCodes = *bytes;
                w.Phase = wpCodesAgain;
                break;
            case wpCodesAgain: {
                if (!StepAsk(st, "2 60 1", 8, bytes)) return false;
                if (!bytes) return probeState ? EndWork(st, std::array<bool, 4>{}) : EndAlarm(st);
                const std::array<int, 8> codes = CombineCodes(w.FirstCodes, *bytes);
                TFrontPanelState& f = FP(st);
                // A presence reading takes the codes of all four channels and ends here; it moves
                // no alarm windows.
                if (probeState) {
                    std::array<bool, 4> present{};
                    for (size_t ch = 0; ch < 4; ++ch) {
                        const int code = codes[static_cast<size_t>(kProbeSlotOfChannel[ch])];
                        f.LastCode[ch] = code;
                        present[ch] = NextPresence(f.Present[ch], code);
                    }
                    return EndWork(st, present);
                }
                for (size_t ch = 0; ch < 4; ++ch) {
                    // A channel without an alarm keeps its window and its last code.
                    if (!w.Flagged[ch]) continue;
                    const int slot = kProbeSlotOfChannel[ch];
                    const int code = codes[static_cast<size_t>(slot)];
                    f.LastCode[ch] = code;
                    // The window is centred on the code just read. For 62000 it becomes
                    // 61900..62100, so the next alarm reading can show whether the input has
                    // settled.
                    SendProbeCommand(st, AlarmWindowCommand(slot, AlarmWindowLower(code), AlarmWindowUpper(code)));
                }
                // All four channels are judged from their last codes; for an unflagged one that is
                // the code stored earlier. The result stays in Work until the alarm clears, so the
                // settings and supplies do not follow each round.
                for (size_t ch = 0; ch < 4; ++ch) w.Present[ch] = NextPresence(w.Present[ch], f.LastCode[ch]);
                ++w.Round;
                // Back to the alarm query, to see whether the moved windows have cleared it.
                w.Phase = wpAlarm;
                break;
            }
        }
    }
}

// Starts the work of that kind when none runs, or goes on with the one that runs; true once the work of
// that kind is over (false while it, or the one before it, goes on).
bool StepFrontPanel(TCalibrationTier& st, TFrontPanelWork kind, bool force) {
    TFrontPanelSteps& w = FP(st).Work;
    if (w.Kind != TFrontPanelWork::None) {
        // The force flag must match too: a forced request is not satisfied by an unforced work
        // that is already running.
        if (w.Kind == kind && w.Force == force) return StepWork(st);
        // Another work holds the module. It is advanced by one step, and false is returned even if
        // that step ends it, so the requested work starts on a later call.
        StepWork(st);
        return false;
    }
    switch (kind) {
        case TFrontPanelWork::None: return true;
        case TFrontPanelWork::Poll:
            // With a communication error or no module, the poll counts as done and leaves the
            // presence alone. A forced poll skips the Getalarm query and goes straight to the
            // alarm.
            if (IsCommError(st) || !IsFrontPanelPresent(st)) return true;
            w.Phase = force ? wpAlarm : wpGetalarm;
            break;
        case TFrontPanelWork::Alarm:
            if (!IsFrontPanelPresent(st)) return true;
            w.Phase = wpAlarm;
            break;
        case TFrontPanelWork::ProbeState:
            if (!IsFrontPanelPresent(st)) {
                // Without a module this work still has a result: all four inputs are stored as
                // empty.
                StorePresence(st, {});
                return true;
            }
            w.Phase = wpCodes;
            break;
    }
    w.Kind = kind;
    w.Force = force;
    w.Round = 0;
    // Starts from the stored presence, so a code between the two thresholds keeps the input's
    // present state.
    w.Present = FP(st).Present;
    return StepWork(st);
}

// The same work made at once: each answer waited for (the loop goes on meanwhile where it may).
void RunFrontPanelWork(TCalibrationTier& st, TFrontPanelWork kind, bool force) {
    // May first finish a different work that is already running, because StepFrontPanel returns
    // false until the requested one is over.
    while (!StepFrontPanel(st, kind, force)) {
        if (AnswerAwaited(st))
            AwaitAnswers(st);
        else
            std::this_thread::sleep_until(FP(st).Work.Ask.Due());
    }
}

}  // namespace

// The inverse of kProbeSlotOfChannel: slot 4 gives 0 (Ch1) and slot 2 gives 2 (Ch3), while slots
// 0, 1, 6 and 7 give -1.
int ProbeChannelOfSlot(int slot) {
    for (int ch = 0; ch < 4; ++ch)
        if (kProbeSlotOfChannel[static_cast<size_t>(ch)] == slot) return ch;
    return -1;
}

std::optional<std::vector<int>> ParseProbeBytes(const std::string& answer, size_t n) {
    std::istringstream in(answer);
    std::vector<int> bytes;
    for (std::string word; in >> word;) {
        // Words of more than two characters or with a non-hex character reject the whole answer.
        // This also keeps std::stoi from throwing, and limits each number to 0..255.
        if (word.size() > 2 ||
            !std::all_of(word.begin(), word.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        bytes.push_back(std::stoi(word, nullptr, 16));
    }
    if (bytes.size() != n) return std::nullopt;
    return bytes;
}

// Codes 62000..62767 return the state passed in, so the caller must pass the input's previous
// state: 62400 leaves a present probe present and an empty input empty.
bool NextPresence(bool present, int code) {
    if (code < kProbePresentBelow) return true;
    if (code >= kProbeAbsentFrom) return false;
    return present;
}

bool DetectFrontPanel(TCalibrationTier& st) {
    TFrontPanelState& f = FP(st);
    // The old result is cleared before the connection check, so without a connection the module
    // counts as not detected. Clearing Absent gives a module that was given up another chance.
    f.Detected = false;
    f.Absent = false;
    f.LastError.clear();
    // A new link: what the old one was doing with the module is over.
    f.Work = TFrontPanelSteps{};
    if (!IsInstrumentConnected(st)) return false;
    std::string answer;
    ProbeCommandWithAnswer(st, "1", 8, true, answer, 2);
    // The answer is searched directly rather than through TakeProbeAnswer, so an instrument
    // without the module raises no message.
    f.Detected = !IsCommError(st) && answer.find("32 41") != std::string::npos;
    return f.Detected;
}

// False both for a module that was never detected and for one given up since; only a new
// DetectFrontPanel brings the latter back.
bool IsFrontPanelPresent(const TCalibrationTier& st) {
    const TFrontPanelState& f = st.Calibration.FrontPanel;
    return HasFrontPanel(st) && f.Detected && !f.Absent;
}

// The codes come in slot order, so Ch1 is at index kProbeSlotOfChannel[0] = 4. LastCode is not
// updated.
std::optional<std::array<int, 8>> ReadFrontPanelAdcCodes(TCalibrationTier& st) {
    if (!IsFrontPanelPresent(st)) return std::nullopt;
    return ReadCodes(st);
}

void ReadFrontPanelProbeState(TCalibrationTier& st) { RunFrontPanelWork(st, TFrontPanelWork::ProbeState, false); }

// Both limits are clamped, because the command carries 16-bit values: code 50 gives 0..150, and
// 65500 gives 65400..65535.
int AlarmWindowLower(int code) { return code < 100 ? 0 : code - 100; }
int AlarmWindowUpper(int code) { return code >= 65436 ? 65535 : code + 100; }

std::string AlarmWindowCommand(int slot, int lower, int upper) {
    return FormatDot("2 70 %X %X %X %X %X", slot, upper >> 8, upper & 0xFF, lower >> 8, lower & 0xFF);
}

// Goes straight to the alarm query, while PollFrontPanel first asks Getalarm unless forced. Both
// return only when the work is over.
void HandleFrontPanelAlarm(TCalibrationTier& st, bool force) { RunFrontPanelWork(st, TFrontPanelWork::Alarm, force); }

void PollFrontPanel(TCalibrationTier& st, bool force) { RunFrontPanelWork(st, TFrontPanelWork::Poll, force); }

bool StepFrontPanelPoll(TCalibrationTier& st) { return StepFrontPanel(st, TFrontPanelWork::Poll, false); }

bool StepFrontPanelAlarm(TCalibrationTier& st) { return StepFrontPanel(st, TFrontPanelWork::Alarm, false); }

void PollFrontPanelAfterBreak(TCalibrationTier& st) {
    BreakAcquisition(st, true);
    // Taken after the break has returned, so the 50 ms count from its end. Another call before
    // then moves the time further on.
    FP(st).AlarmAfterBreakDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
}

void ServeFrontPanelAlarmAfterBreak(TCalibrationTier& st) {
    auto& due = FP(st).AlarmAfterBreakDue;
    if (!due || std::chrono::steady_clock::now() < *due) return;
    // The due time is cleared only when the alarm work is over. Until then each call advances it
    // by a step, also when another work has to finish first.
    if (StepFrontPanel(st, TFrontPanelWork::Alarm, false)) due.reset();
}

void ApplyProbePresence(TCalibrationTier& st) {
    const TFrontPanelState& f = FP(st);
    int bits = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (TAppleHandler* h = FindSetting(&st.Env(), "Ch" + std::to_string(ch + 1) + ":Atten:Dongle"))
            h->SetInvisible(!f.Present[static_cast<size_t>(ch)]);
        // The supply bits are numbered apart from the converter slots: Ch1..Ch4 are 0x04, 0x08,
        // 0x10 and 0x20. Probes on Ch1 and Ch3 give 0x14, so the command is "2 93 0 14 3C 3C 3C".
        if (f.Present[static_cast<size_t>(ch)]) bits |= 1 << (ch + 2);
    }
    if (IsFrontPanelPresent(st)) SendProbeCommand(st, FormatDot("2 93 0 %.2X 3C 3C 3C", bits));
}

// ---- The test window's work ---------------------------------------------------------------------------
namespace {

// The window's asks, one after another as the loop carries them (CarryLinkWork: the window and the clients
// go on meanwhile): each answer as it came (an error word when the exchange failed) goes to `take`, which
// says whether the next ask follows; `then` runs once they are over.
struct TProbeTestAsks {
    std::vector<std::pair<std::string, int>> Asks;
    std::function<bool(size_t, const std::string&)> Take;
    size_t Next = 0;
    TProbeExchange X;

    // Returns false while an answer is due; Next and X keep the place for the following call. When
    // Take refuses an answer, the remaining asks are dropped and the work still counts as
    // finished.
    bool Step(TCalibrationTier& st) {
        for (; Next < Asks.size(); ++Next) {
            if (X.Idle()) X.Start(Asks[Next].first, Asks[Next].second, true, 2);
            if (!X.Step(st)) return false;
            // Copied before the reset, which readies the exchange for the next ask.
            const std::string answer = X.Answer();
            X.Reset();
            if (Take && !Take(Next, answer)) break;
        }
        return true;
    }
};

void AskProbeTest(TCalibrationTier& st, std::vector<std::pair<std::string, int>> asks,
                  std::function<bool(size_t, const std::string&)> take, std::function<void()> then) {
    // Held by shared pointer, because the asks go on after this function has returned. For the
    // same reason the callbacks must not capture its callers' locals by reference.
    auto w = std::make_shared<TProbeTestAsks>();
    w->Asks = std::move(asks);
    w->Take = std::move(take);
    CarryLinkWorkThen(st, std::move(w), std::move(then));
}

}  // namespace

void ProbeTestReadId(TCalibrationTier& st, TProbeTextThen then) {
    // Shared by both callbacks, which outlive this call. The first one always lets the next ask
    // follow, so both answers are there for the text.
    auto answers = std::make_shared<std::vector<std::string>>();
    AskProbeTest(
        st, {{"2 99", 16}, {"1", 8}},
        [answers](size_t, const std::string& a) {
            answers->push_back(a);
            return true;
        },
        [answers, then = std::move(then)] {
            std::string id = answers->at(0);
            // Adds a space between groups of four bytes. A byte takes three characters, so the
            // fifth starts at 12; with the added space the next group starts 13 further on, at 25.
            // The size check keeps a short answer from throwing.
            for (size_t at = 12, k = 0; k < 3 && at < id.size(); ++k, at += 13) id.insert(at, " ");
            if (then)
                then("Read device type (0x01):    " + answers->at(1) + "\r\nRead Unique ID (0x02 0x99): " + id +
                     "\r\r\n");
        });
}

std::string ProbeTestStartText(TProbeTestSession& s) {
    // A start during a run returns an empty text and leaves the readings gathered so far alone.
    if (s.Running) return {};
    s.Counter = 0;
    for (TStat& t : s.Sts) t.NewStat();
    s.Running = true;
    return "\r\nCmnds:   (0x02 0x60 0x00)          (0x02 0x60 0x01)\r\n";
}

// The answers are handed over unparsed. ProbeTestTick checks them, so a bad one stops the run
// without giving the module up.
void ProbeTestReadCodes(TCalibrationTier& st, std::function<void(const std::string& a, const std::string& b)> then) {
    auto answers = std::make_shared<std::vector<std::string>>();
    AskProbeTest(
        st, {{"2 60 0", 8}, {"2 60 1", 8}},
        [answers](size_t, const std::string& a) {
            answers->push_back(a);
            return true;
        },
        [answers, then = std::move(then)] {
            if (then) then(answers->at(0), answers->at(1));
        });
}

std::string ProbeTestTick(TProbeTestSession& s, const std::string& a, const std::string& b, bool& done) {
    done = false;
    std::string out = FormatDot("%.2d   ", s.Counter) + a + "   " + b + "   (";
    const auto ba = ParseProbeBytes(a, 8), bb = ParseProbeBytes(b, 8);
    if (!ba || !bb) {
        // A short or garbled answer ends the run with a note instead of a reading.
        s.Running = false;
        done = true;
        return out + "bad answer)\r\nThe answers do not hold 8 numbers each: the run is stopped.\r\n";
    }
    for (size_t i = 0; i < 8; ++i) {
        // Index i is the converter slot: slot 5 is j = 1 of the second answer, bytes 2 and 3. The
        // statistics are kept by slot too, not by channel.
        const std::vector<int>& v = i < 4 ? *ba : *bb;
        const size_t j = i % 4;
        const int code = v[2 * j] << 8 | v[2 * j + 1];
        s.Sts[i].AddItem(code);
        out += FormatDot("%.4X", code) + (i == 3 ? "  " : i == 7 ? "" : " ");
    }
    out += ")\r\n";
    // The counter was printed before this increment, so the readings show as 00..39 and the
    // fortieth goes on to the statistics.
    if (++s.Counter < kProbeTestReadings) return out;
    s.Running = false;
    done = true;
    out += "\r\nStatistics of " + std::to_string(s.Counter) + " measurements\r\n" + std::string(100, '-') + "\r\n";
    for (int slot = 0; slot < 8; ++slot) {
        const TStat& t = s.Sts[static_cast<size_t>(slot)];
        // Slots that belong to no channel get a dash as their label but are still listed.
        const int ch = ProbeChannelOfSlot(slot);
        const std::string label = ch < 0 ? "  -  " : " Ch" + std::to_string(ch + 1) + " ";
        char line[200];
        std::snprintf(line, sizeof line,
                      "   Channel %d (%s):  Mean = %7.1f; Min = %.5d; Max = %.5d; Max-Min = %.5d; StdDev = %fd\r\n",
                      slot + 1, label.c_str(), t.M(), static_cast<int>(t.Min()), static_cast<int>(t.Max()),
                      static_cast<int>(t.Max() - t.Min()), t.D());
        out += line;
        if (slot == 3) out += "\r\n";
    }
    return out;
}

void ProbeTestGetAlarm(TCalibrationTier& st, TProbeTextThen then) {
    auto raw = std::make_shared<std::string>();
    AskProbeTest(
        st, {{"2 07 0", 2}},
        [raw](size_t, const std::string& a) {
            *raw = a;
            return true;
        },
        [raw, then = std::move(then)] {
            std::string out = "\r\nCmnds: 0x02 0x07 0x00;  Answ = " + *raw + "   ";
            const auto b = ParseProbeBytes(*raw, 2);
            // A bad answer is only noted in the text; the module is not given up and LastError
            // does not change.
            if (!b) {
                if (then) then(out + " (bad answer)\r\n");
                return;
            }
            std::string bits, chans;
            // Bits are written lowest first: a first byte of 0x30 gives " 0 0 0 0 1 1 0 0" and
            // names Ch1 and Ch2. A set bit without a channel shows as "?".
            for (int i = 0; i < 8; ++i) {
                const bool set = ((*b)[0] >> i) & 1;
                bits += set ? " 1" : " 0";
                if (set) chans += ProbeChannelOfSlot(i) < 0 ? " ?" : " Ch" + std::to_string(ProbeChannelOfSlot(i) + 1);
            }
            if (then) then(out + " (" + bits + ") - " + chans + " - " + ((*b)[1] != 0 ? "Rst" : "NO Rst") + "\r\n");
        });
}

void ProbeTestAdcCodes(TCalibrationTier& st, TProbeTextThen then) {
    // The callbacks run after this call returns, so they hold a pointer, and the state must
    // outlive the asks.
    TCalibrationTier* p = &st;
    // Builds its text when called, so it shows the reason TakeProbeAnswer has stored by then.
    auto failed = [p] { return "\r\nADC Codes: no valid answer (" + FP(*p).LastError + ")"; };
    // As ReadCodes: each answer taken (a bad one gives the module up), the second asked only after a good first.
    auto parts = std::make_shared<std::vector<std::vector<int>>>();
    static const char* const kCommands[] = {"2 60 0", "2 60 1"};
    AskProbeTest(
        st, {{kCommands[0], 8}, {kCommands[1], 8}},
        [p, parts](size_t i, const std::string& a) {
            const auto bytes = TakeProbeAnswer(*p, kCommands[i], 8, a);
            if (!bytes) return false;
            parts->push_back(*bytes);
            return true;
        },
        [p, parts, failed, then = std::move(then)] {
            if (parts->size() < 2) {
                if (then) then(failed());
                return;
            }
            const std::array<int, 8> codes = CombineCodes(parts->at(0), parts->at(1));
            std::string out = "\r\nADC Codes:";
            for (int ch = 0; ch < 4; ++ch) {
                const int code = codes[static_cast<size_t>(kProbeSlotOfChannel[static_cast<size_t>(ch)])];
                // Stored for ProbeTestSetFrames, which centres the windows on these codes.
                // Presence and supplies are not touched.
                FP(*p).LastCode[static_cast<size_t>(ch)] = code;
                out += FormatDot("%sCh%d=0x%.4X (%d)%s", ch ? "    " : "   ", ch + 1, code, code, ch < 3 ? ";" : "");
            }
            if (then) then(out);
        });
}

std::string ProbeTestSetFrames(TCalibrationTier& st) {
    std::string out;
    for (int slot = 0; slot < 8; ++slot) {
        const int ch = ProbeChannelOfSlot(slot);
        // The widest window, for slots without a channel. The others use the last stored code
        // without asking the module again, so the codes should be read first.
        int lower = 0, upper = 65535;
        if (ch >= 0) {
            const int code = FP(st).LastCode[static_cast<size_t>(ch)];
            lower = AlarmWindowLower(code);
            upper = AlarmWindowUpper(code);
        }
        SendProbeCommand(st, AlarmWindowCommand(slot, lower, upper));
        out += FormatDot("\r\nLimits for ADC[%d] Setted:  %d .. %d", slot, lower, upper);
    }
    return out;
}

void ProbeTestSetSupply(TCalibrationTier& st, bool on) {
    FP(st).Supply12V = on;
    // 3C holds the bits of all four channels as ApplyProbePresence sets them, so "on" supplies
    // every input whether or not it has a probe.
    SendProbeCommand(st, std::string("2 93 0 ") + (on ? "3C" : "00") + " 3C 3C 3C");
}

void ShowProbeTestWindow(TCalibrationTier& st) {
    // Read before the stop, since afterwards the state to return to would be lost.
    const int run = GetRunControlState(st);
    SetRunControlStop(st);
    // The run state comes back also when the window's work throws.
    try {
        CallHook(st.Calibration.Hooks.ShowProbeTestWindowModal);
    } catch (...) {
        SetRunControlState(st, run);
        throw;
    }
    SetRunControlState(st, run);
}

void InstallFrontPanel(TCalibrationTier& st) {
    // The hooks keep this pointer, so the state must outlive them. The acquisition engine gets the
    // stepping form, which returns instead of waiting for the module.
    TCalibrationTier* p = &st;
    st.Core.Hooks.FindFrontPanel = [p] { return DetectFrontPanel(*p); };
    st.Instrument.Acq.Engine.StepFrontPanelAlarm = [p] { return StepFrontPanelAlarm(*p); };
}

}  // namespace zs
