/*
 * Carries settings changes to the instrument and reads a few answers back. Commands go down the
 * road to the link and the simulator; some are first compared with the value last sent and dropped
 * when equal. Queries do not take the road: they ask the link when an instrument is connected and
 * otherwise use the simulator's hooks or a fixed answer. The Step functions return false while an
 * answer is pending and must be called again with the same exchange. A frequency measurement runs
 * as start, ready, result, sharing its start time and timeout flag in the senders' state.
 */
#include "signal/SettingsCommands.h"

#include <memory>
#include <string>

#include "common/DialogService.h"
#include "core/CoreHooks.h"
#include "core/InstrumentIdentity.h"
#include "core/MainWindowState.h"
#include "core/TextCommands.h"
#include "framework/HandlerKinds.h"
#include "signal/ChannelSettings.h"
#include "signal/InstrumentCommands.h"
#include "signal/SignalTier.h"

namespace zs {

namespace {

TSettingsSendersState& Mem(TSignalTier& st) { return st.Signal.Senders; }
TOldValueOfPriborParameters& Old(TSignalTier& st) { return st.Signal.Senders.OldSent; }
TSimulatedInstrumentHooks& Sim(TSignalTier& st) { return st.Signal.Sim; }
TInstrumentRoad& Road(TSignalTier& st) { return st.Signal.Senders.Road; }
bool Connected(const TSignalTier& st) { return IsInstrumentConnected(st); }

// The test also stores v, so it must be made once per send: a second call with the same v answers
// false.
bool IsNewValue(int& last, int v) { return TOldValueOfPriborParameters::IsNewValue(last, v); }

// Without an instrument the frequency meter of the simulated one answers.
double SimulatedTrigFreq(TSignalTier& st) {
    // The hook may be empty, and then the frequency is 0.
    const auto& f = Sim(st).SimTriggerFreqMeterHz;
    return f ? f() : 0.0;
}

}  // namespace

void ClearOldSentValues(TSignalTier& st) { Old(st).ClearAll(); }

TInstrumentRoad& InstrumentRoad(TSignalTier& st) { return Road(st); }

// --- Holdoff -----------------------------------------------------------------------------------------
void SendHoldoffMode(TSignalTier& st, int mode) { Road(st).Send(&TInstrumentCommands::SendHoldoffMode, mode); }

void SendHoldoffTime(TSignalTier& st, double x) { Road(st).Send(&TInstrumentCommands::SendHoldoffTime, x); }

void SendHoldoffRandomLimit(TSignalTier& st, bool isMax, double x) {
    Road(st).Send(&TInstrumentCommands::SendHoldoffRandomLimit, isMax, x);
}

void SendHoldoffPatternLength(TSignalTier& st, int n) {
    // The value is remembered before it is sent, so a repeat of the same length ends here until
    // ClearOldSentValues is called.
    if (!IsNewValue(Old(st).FEvents, n)) return;
    Road(st).Send(&TInstrumentCommands::SendHoldoffPatternLength, n);
}

void SendHoldoffEventsDelay(TSignalTier& st, int n, bool noRecalc) {
    // The recalculation comes before the command goes out; callers that pass noRecalc skip it but
    // still send the delay.
    if (!noRecalc) CallHook(st.Core.Hooks.RecalcScaleChangedSignals);
    Road(st).Send(&TInstrumentCommands::SendHoldoffEventsDelay, n);
}

void SendHoldoffAddDelay(TSignalTier& st, bool on) { Road(st).Send(&TInstrumentCommands::SendHoldoffAddDelay, on); }

void SendHoldoffSetCount(TSignalTier& st, int a, int b) {
    Road(st).Send(&TInstrumentCommands::SendHoldoffSetCount, a, b);
}

// --- Trigger -----------------------------------------------------------------------------------------
void SendTrigChannel(TSignalTier& st, int ch) { Road(st).Send(&TInstrumentCommands::SendTrigChannel, ch); }

void SendTrigIntClkPeriod(TSignalTier& st, double x) { Road(st).Send(&TInstrumentCommands::SendTrigIntClkPeriod, x); }

void SendTrigSlope(TSignalTier& st, int ch, int slope) {
    Road(st).Send(&TInstrumentCommands::SendTrigSlope, ch, slope);
}

void SendTrigHfMode(TSignalTier& st, int style) { Road(st).Send(&TInstrumentCommands::SendTrigHfMode, style); }

void SendTrigLevel(TSignalTier& st, int ch, double x) { Road(st).Send(&TInstrumentCommands::SendTrigLevel, ch, x); }

void SendTrigHysteresis(TSignalTier& st, int ch, double x) {
    Road(st).Send(&TInstrumentCommands::SendTrigHysteresis, ch, x);
}

void SendTrigMode(TSignalTier& st, bool trig) { Road(st).Send(&TInstrumentCommands::SendTrigMode, trig); }

// --- Timebase and acquisition ------------------------------------------------------------------------
void SendRecordLength(TSignalTier& st, int n, bool keep) {
    // Only n is compared: a call that differs from the last one in keep alone sends nothing.
    if (!IsNewValue(Old(st).FRecLen, n)) return;
    Road(st).Send(&TInstrumentCommands::SendRecordLength, n, keep);
}

void SendRandKExpand(TSignalTier& st, int k) {
    if (!IsNewValue(Old(st).FK_Rast, k)) return;
    Road(st).Send(&TInstrumentCommands::SendRandKExpand, k);
}

void SendSegmentCount(TSignalTier& st, int n) { Road(st).Send(&TInstrumentCommands::SendSegmentCount, n); }

void SendPeakDetectRatio(TSignalTier& st, int n) { Road(st).Send(&TInstrumentCommands::SendPeakDetectRatio, n); }

void SendTbModeCommand(TSignalTier& st, int mode, bool segmented) {
    Road(st).Send(&TInstrumentCommands::SendTbModeCommand, mode, segmented);
}

void SendTimeByPoint(TSignalTier& st, double x) { Road(st).Send(&TInstrumentCommands::SendTimeByPoint, x); }

void SendPreTrigPoints(TSignalTier& st, int n) {
    if (!IsNewValue(Old(st).FPreTrigPnts, n)) return;
    // Kept apart from the cache, because ClearAll puts -555555 there, which is no usable number of
    // points.
    Mem(st).LastPreTrigPoints = n;
    Road(st).Send(&TInstrumentCommands::SendPreTrigPoints, n);
}

void SendAcqChannels(TSignalTier& st, uint8_t set, bool keep) {
    // Masked before the comparison, so bits above the four channels cannot make a set look new:
    // 0x15 counts as 0x05.
    set &= 0x0F;
    if (set == Old(st).FChannels) return;
    if (set == 0) {
        // No channel: channel 1 is switched on, and its change sends the set again.
        if (TOnOffAppleHandler* d = st.Signal.Channels.H[0].Display) d->ChangeValueFromProgram(true);
        // The cache is left as it was. If the last set sent was 1, switching channel 1 back on
        // yields 1 again and nothing needs to go out.
        return;
    }
    Old(st).FChannels = set;
    Road(st).Send(&TInstrumentCommands::SendAcqChannels, set, keep);
}

// --- Channels ----------------------------------------------------------------------------------------
void SendCalVoltage(TSignalTier& st, int ch, double x) { Road(st).Send(&TInstrumentCommands::SendCalVoltage, ch, x); }

void SendChannelOffset(TSignalTier& st, int ch, double x) {
    Road(st).Send(&TInstrumentCommands::SendChannelOffset, ch, x);
}

void SendChannelBand(TSignalTier& st, int ch, int band) {
    Road(st).Send(&TInstrumentCommands::SendChannelBand, ch, band);
}

void SendChannelInvert(TSignalTier& st, int ch, bool on) {
    Road(st).Send(&TInstrumentCommands::SendChannelInvert, ch, on);
}

namespace {

// The channels' converter descriptions, one query after another, as steps the loop may carry.
struct TAdcInfoRead {
    // Channel and X live in the object rather than in Step, so that a later call resumes at the
    // channel whose answer is still pending.
    int Channel = 0;
    TLinkExchange X;

    // False means an answer is pending; the next call builds the same query for the same channel
    // and continues with X. True means the whole read is over, successful or not.
    bool Step(TSignalTier& st) {
        for (; Channel <= st.Core.Identity.ModelTables.MaxChannelIndex(); ++Channel) {
            const int ch = Channel;
            const std::string query = ChannelMnemonicPrefix(ch) + "GetAdcInfo?";
            std::string answer;
            if (Connected(st)) {
                std::optional<std::string> a;
                if (!StepQueryLine(st, X, query, false, a)) return false;
                // A failed exchange gives up the remaining channels too, but the code ranges are
                // still checked below.
                if (!a) break;
                answer = *a;
            } else if (!Sim(st).AnswerSimulatedQuery || !Sim(st).AnswerSimulatedQuery(query, answer)) {
                // When the simulator has no answer for this channel, the next one is still tried.
                continue;
            }
            std::string error;
            std::string& shown = Mem(st).AdcInfoErrorShown[static_cast<size_t>(ch) & 3u];
            if (ParseAdcInfoAnswer(st, ch, answer, error)) {
                // Forgetting the old error lets the same message appear again if the fault returns
                // after a good reading.
                shown.clear();
            } else if (error != shown) {
                st.Env().DialogService().ShowMessage(error);
                shown = error;
            }
        }
        // Reached once per read, after the last channel or a failed exchange, so the check sees
        // every description taken so far.
        CheckChannelCodeRanges(st);
        return true;
    }
};

}  // namespace

void ReadAdcInfoOfChannels(TSignalTier& st, bool force) {
    // While settings are reloaded only a forced read goes through.
    if (IsReloadingSettings(st) && !force) return;
    auto r = std::make_shared<TAdcInfoRead>();
    if (force) {
        // The caller goes on with the descriptions (the channels take them at once).
        while (!r->Step(st)) AwaitAnswers(st);
        return;
    }
    TSignalTier* p = &st;
    // The lambda holds its own share of r, which keeps the channel and the exchange alive after
    // this function returns. The tier is held by plain pointer and must outlive the carried work.
    CarryLinkWork(st, [p, r] { return r->Step(*p); });
}

// --- Trigger frequency counter -----------------------------------------------------------------------
double QueryEventsTrigFreq(TSignalTier& st, bool) {
    if (!Connected(st)) return SimulatedTrigFreq(st);
    return TryQueryDouble(st, "Trig:Holdoff:Events:TrigFreq? 0", true, true).value_or(0.0);
}

bool StepEventsTrigFreq(TSignalTier& st, TLinkExchange& x, double& hz) {
    if (!Connected(st)) {
        // The instrument may have gone between two steps, so the exchange is released before the
        // simulator answers.
        x.Release();
        hz = SimulatedTrigFreq(st);
        return true;
    }
    std::optional<double> v;
    if (!StepQueryDouble(st, x, "Trig:Holdoff:Events:TrigFreq? 0", true, true, v)) return false;
    hz = v.value_or(0.0);
    return true;
}

void StartTrigFreqMeasurement(TSignalTier& st, bool) {
    if (Connected(st)) SendCommand(st, "Freq:Start", true);
    // StepTrigFreqReady measures its 20 second limit from here; clearing the flag lets
    // StepTrigFreqResult read a new result after an earlier timeout.
    Mem(st).FreqStart = std::chrono::steady_clock::now();
    Mem(st).FreqTimedOut = false;
}

// The return value says whether the question is settled, ready whether the counter has finished. A
// caller keeps polling while either is false.
bool StepTrigFreqReady(TSignalTier& st, TLinkExchange& x, bool& ready) {
    ready = true;
    if (!Connected(st)) return true;
    std::optional<bool> on;
    if (!StepQueryOnOff(st, x, "Freq:Ready", false, true, on)) return false;
    // A failed exchange counts as not ready, so it is asked again until the time limit ends the
    // wait.
    if (on.value_or(false)) return true;
    if (std::chrono::steady_clock::now() - Mem(st).FreqStart > std::chrono::seconds(20)) {
        // ready is still true from the top, which ends the caller's polling; the flag then makes
        // StepTrigFreqResult give 0 without asking.
        Mem(st).FreqTimedOut = true;
        SendCommand(st, "Freq:Break", true);
        return true;
    }
    ready = false;
    return true;
}

bool StepTrigFreqResult(TSignalTier& st, TLinkExchange& x, double& hz) {
    hz = 0.0;
    if (Mem(st).FreqTimedOut) return true;
    if (!Connected(st)) {
        hz = SimulatedTrigFreq(st);
        return true;
    }
    std::optional<double> v;
    if (!StepQueryDouble(st, x, "Freq:Result", false, true, v)) return false;
    hz = v.value_or(0.0);
    return true;
}

void BreakTrigFreqMeasurement(TSignalTier& st) {
    if (Connected(st)) SendCommand(st, "Freq:Break", true);
}

// Waiting form of StepTrigFreqMaxDivider; the exchange is kept outside the loop so that each pass
// continues the same question.
std::optional<int> QueryTrigFreqMaxDivider(TSignalTier& st) {
    TLinkExchange x;
    std::optional<int> m;
    while (!StepTrigFreqMaxDivider(st, x, m)) AwaitAnswers(st);
    return m;
}

bool StepTrigFreqMaxDivider(TSignalTier& st, TLinkExchange& x, std::optional<int>& divider) {
    TSettingsSendersState& c = Mem(st);
    divider = c.FreqMaxDivider;
    // A divider once read is returned from the cache before the connection is looked at.
    if (c.FreqMaxDivider != 0) return true;
    // This 16 is not cached, so an instrument connected later is still asked. It also stands in
    // divider while the function returns false, and is not an answer then.
    divider = 16;
    if (!Connected(st) || !IsVersionAtLeast(st.Core.Identity.InstrumentIdentity.FW_Ver, {4, 2, 2, 6})) return true;
    std::optional<std::string> a;
    if (!StepQueryLine(st, x, "Freq:MaxDivider? 0", false, a)) return false;
    int32_t v = 0;
    // Drops the provisional 16, so that a failed exchange or an unreadable answer leaves no value.
    // The cache stays 0 in both cases and the next call asks again.
    divider.reset();
    if (!a) return true;
    if (!ParseAnswerInt(*a, v)) {
        SetCommError(st);
        return true;
    }
    c.FreqMaxDivider = v;
    divider = v;
    return true;
}

}  // namespace zs
