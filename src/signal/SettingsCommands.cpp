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
#include "signal/SignalTier.h"

namespace zs {

namespace {

template <size_t N>
const char* Item(const char* const (&items)[N], int i) {
    return (i >= 0 && static_cast<size_t>(i) < N) ? items[i] : items[0];
}

TSettingsSendersState& Mem(TSignalTier& st) { return st.Signal.Senders; }
TOldValueOfPriborParameters& Old(TSignalTier& st) { return st.Signal.Senders.OldSent; }
TSimulatedInstrumentHooks& Sim(TSignalTier& st) { return st.Signal.Sim; }
bool Connected(const TSignalTier& st) { return IsInstrumentConnected(st); }
bool AtLeastA(const TSignalTier& st) { return IsVersionAtLeastA(st.Core.Identity.InstrumentIdentity); }

bool IsNewValue(int& last, int v) { return TOldValueOfPriborParameters::IsNewValue(last, v); }

// Without an instrument the frequency meter of the simulated one answers.
double SimulatedTrigFreq(TSignalTier& st) {
    const auto& f = Sim(st).SimTriggerFreqMeterHz;
    return f ? f() : 0.0;
}

}  // namespace

void ClearOldSentValues(TSignalTier& st) { Old(st).ClearAll(); }

// --- Holdoff -----------------------------------------------------------------------------------------
void SendHoldoffMode(TSignalTier& st, int mode) {
    static const char* const names[] = {"Time", "Random", "Events"};
    if (AtLeastA(st)) SendCommand(st, std::string("Trig:Holdoff:Mode ") + Item(names, mode), false);
}

void SendHoldoffTime(TSignalTier& st, double x) {
    SendDouble(st, AtLeastA(st) ? "Trig:HoldOff:Time" : "Trig:HoldOff", false, x);
    CallHook(Sim(st).SetHoldoffTime, x);
}

void SendHoldoffRandomLimit(TSignalTier& st, bool isMax, double x) {
    if (AtLeastA(st)) SendDouble(st, std::string("Trig:HoldOff:") + (isMax ? "RandTMax" : "RandTMin"), false, x);
}

void SendHoldoffPatternLength(TSignalTier& st, int n) {
    if (!IsNewValue(Old(st).FEvents, n)) return;
    SendCommandInt(st, "Trig:Holdoff:Events:PatLength", n, false);
    CallHook(Sim(st).SetHoldoffPatternLength, n);
}

void SendHoldoffEventsDelay(TSignalTier& st, int n, bool noRecalc) {
    if (!noRecalc) CallHook(st.Core.Hooks.RecalcScaleChangedSignals);
    SendCommandInt(st, "Trig:Holdoff:Events:Delay", n, true);
}

void SendHoldoffAddDelay(TSignalTier& st, bool on) { SendOnOff(st, "Trig:Holdoff:Events:AddDelay", on); }

void SendHoldoffSetCount(TSignalTier& st, int a, int b) {
    // The answer carries nothing the program uses: nothing waits for it.
    SendQueryWithoutWaiting(st, "Trig:Holdoff:Events:Setcount? " + std::to_string((a & 255) * 65536 + (b & 65535)),
                            false, true);
}

// --- Trigger -----------------------------------------------------------------------------------------
void SendTrigChannel(TSignalTier& st, int ch) {
    if (Connected(st)) SendCommand(st, "Trig:HF:Channel " + ChannelMnemonicPrefix(ch, false), false);
}

void SendTrigIntClkPeriod(TSignalTier& st, double x) {
    if (Connected(st)) SendDouble(st, "Trig:HF:IntClkPeriod", false, x);
    CallHook(Sim(st).SetTriggerInternalClockPeriod, x);
}

void SendTrigSlope(TSignalTier& st, int ch, int slope) {
    static const char* const names[] = {"Pos", "Neg", "BiSlope"};
    if (Connected(st)) SendCommand(st, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Slope " + Item(names, slope), false);
}

void SendTrigHfMode(TSignalTier& st, int style) {
    static const char* const names[] = {"Edge", "Divider", "CDR", "IntClk", "ExtPrescal"};
    if (Connected(st)) SendCommand(st, std::string("Trig:HF:Mode ") + Item(names, style), false);
    CallHook(Sim(st).SetTriggerHfMode, style);
}

void SendTrigLevel(TSignalTier& st, int ch, double x) {
    if (Connected(st)) SendDouble(st, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Level", false, x);
    CallHook(Sim(st).TriggerLevelChanged);
}

void SendTrigHysteresis(TSignalTier& st, int ch, double x) {
    if (Connected(st)) SendDouble(st, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Hyst", false, x);
}

void SendTrigMode(TSignalTier& st, bool trig) {
    SendCommand(st, trig ? "Trig:Mode Trig" : "Trig:Mode Free", true);
    CallHook(Sim(st).SetTriggerFreeRun, !trig);
}

// --- Timebase and acquisition ------------------------------------------------------------------------
void SendRecordLength(TSignalTier& st, int n, bool keep) {
    if (!IsNewValue(Old(st).FRecLen, n)) return;
    SendCommandInt(st, "Acq:RecordLen", n, keep);
    CallHook(Sim(st).SetRecordLength, n);
}

void SendRandKExpand(TSignalTier& st, int k) {
    if (!IsNewValue(Old(st).FK_Rast, k)) return;
    SendCommandInt(st, "Acq:RandKExpand", k, false);
    CallHook(Sim(st).SetRandKExpand, k);
}

void SendSegmentCount(TSignalTier& st, int n) {
    SendCommandInt(st, "Acq:NSegments", n, false);
    CallHook(Sim(st).SetSegmentCount, n);
}

void SendPeakDetectRatio(TSignalTier& st, int n) {
    SendCommandInt(st, "Acq:PeakDetKrat", n, false);
    CallHook(Sim(st).SetPeakDetectRatio, n);
}

void SendTbModeCommand(TSignalTier& st, int mode, bool segmented) {
    static const char* const names[] = {"RealTime", "Random", "Roll"};
    const std::string m = (mode == 0 && segmented) ? "Segmented" : Item(names, mode);
    SendCommand(st, "TB:MODE " + m, false);
    CallHook(Sim(st).SetTimeBaseMode, mode, segmented);
}

void SendTimeByPoint(TSignalTier& st, double x) {
    SendDouble(st, "TB:TIMEBYPOINT", false, x);
    CallHook(Sim(st).SetSamplePeriod, x);
}

void SendPreTrigPoints(TSignalTier& st, int n) {
    if (!IsNewValue(Old(st).FPreTrigPnts, n)) return;
    Mem(st).LastPreTrigPoints = n;
    SendCommandInt(st, "TB:PRETRIGPNT", n, false);
    CallHook(Sim(st).SetPretriggerPoints, n);
}

void SendAcqChannels(TSignalTier& st, uint8_t set, bool keep) {
    set &= 0x0F;
    if (set == Old(st).FChannels) return;
    if (set == 0) {
        // No channel: channel 1 is switched on, and its change sends the set again.
        if (TOnOffAppleHandler* d = st.Signal.Channels.H[0].Display) d->ChangeValueFromProgram(true);
        return;
    }
    Old(st).FChannels = set;
    std::string cmd = "Acq:Channels?";
    for (int ch = 0; ch < 4; ++ch)
        if (set & (1u << ch)) cmd += " " + std::to_string(ch + 1);
    // The answer carries nothing the program uses: nothing waits for it (a stream starts only once it
    // has come).
    SendQueryWithoutWaiting(st, cmd, keep, false);
    CallHook(Sim(st).SetAcqChannelMask, set);
}

// --- Channels ----------------------------------------------------------------------------------------
void SendCalVoltage(TSignalTier& st, int ch, double x) {
    SendDouble(st, ChannelMnemonicPrefix(ch) + "CalVoltage", false, x);
}

void SendChannelOffset(TSignalTier& st, int ch, double x) {
    SendDouble(st, ChannelMnemonicPrefix(ch) + "Offset", false, x);
    CallHook(Sim(st).SetChannelOffset, ch, x);
}

void SendChannelBand(TSignalTier& st, int ch, int band) {
    static const char* const names[] = {"Full", "Middle", "Narrow"};
    SendCommand(st, ChannelMnemonicPrefix(ch) + "Band " + Item(names, band), false);
}

void SendChannelInvert(TSignalTier& st, int ch, bool on) {
    SendOnOff(st, ChannelMnemonicPrefix(ch) + "Invert", on);
    CallHook(Sim(st).SetChannelInvert, ch, on);
}

namespace {

// The channels' converter descriptions, one query after another, as steps the loop may carry.
struct TAdcInfoRead {
    int Channel = 0;
    TLinkExchange X;

    bool Step(TSignalTier& st) {
        for (; Channel <= st.Core.Identity.ModelTables.MaxChannelIndex(); ++Channel) {
            const int ch = Channel;
            const std::string query = ChannelMnemonicPrefix(ch) + "GetAdcInfo?";
            std::string answer;
            if (Connected(st)) {
                std::optional<std::string> a;
                if (!StepQueryLine(st, X, query, false, a)) return false;
                if (!a) break;
                answer = *a;
            } else if (!Sim(st).AnswerSimulatedQuery || !Sim(st).AnswerSimulatedQuery(query, answer)) {
                continue;
            }
            std::string error;
            std::string& shown = Mem(st).AdcInfoErrorShown[static_cast<size_t>(ch) & 3u];
            if (ParseAdcInfoAnswer(st, ch, answer, error)) {
                shown.clear();
            } else if (error != shown) {
                st.Env().DialogService().ShowMessage(error);
                shown = error;
            }
        }
        CheckChannelCodeRanges(st);
        return true;
    }
};

}  // namespace

void ReadAdcInfoOfChannels(TSignalTier& st, bool force) {
    if (IsReloadingSettings(st) && !force) return;
    auto r = std::make_shared<TAdcInfoRead>();
    if (force) {
        // The caller goes on with the descriptions (the channels take them at once).
        while (!r->Step(st)) AwaitAnswers(st);
        return;
    }
    TSignalTier* p = &st;
    CarryLinkWork(st, [p, r] { return r->Step(*p); });
}

// --- Trigger frequency counter -----------------------------------------------------------------------
double QueryEventsTrigFreq(TSignalTier& st, bool) {
    if (!Connected(st)) return SimulatedTrigFreq(st);
    return TryQueryDouble(st, "Trig:Holdoff:Events:TrigFreq? 0", true, true).value_or(0.0);
}

bool StepEventsTrigFreq(TSignalTier& st, TLinkExchange& x, double& hz) {
    if (!Connected(st)) {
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
    Mem(st).FreqStart = std::chrono::steady_clock::now();
    Mem(st).FreqTimedOut = false;
}

bool StepTrigFreqReady(TSignalTier& st, TLinkExchange& x, bool& ready) {
    ready = true;
    if (!Connected(st)) return true;
    std::optional<bool> on;
    if (!StepQueryOnOff(st, x, "Freq:Ready", false, true, on)) return false;
    if (on.value_or(false)) return true;
    if (std::chrono::steady_clock::now() - Mem(st).FreqStart > std::chrono::seconds(20)) {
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

std::optional<int> QueryTrigFreqMaxDivider(TSignalTier& st) {
    TLinkExchange x;
    std::optional<int> m;
    while (!StepTrigFreqMaxDivider(st, x, m)) AwaitAnswers(st);
    return m;
}

bool StepTrigFreqMaxDivider(TSignalTier& st, TLinkExchange& x, std::optional<int>& divider) {
    TSettingsSendersState& c = Mem(st);
    divider = c.FreqMaxDivider;
    if (c.FreqMaxDivider != 0) return true;
    divider = 16;
    if (!Connected(st) || !IsVersionAtLeast(st.Core.Identity.InstrumentIdentity.FW_Ver, {4, 2, 2, 6})) return true;
    std::optional<std::string> a;
    if (!StepQueryLine(st, x, "Freq:MaxDivider? 0", false, a)) return false;
    int32_t v = 0;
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
