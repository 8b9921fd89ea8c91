#include "instrument/SettingsSenders.h"

#include <chrono>
#include <memory>
#include <string>

#include "common/DialogService.h"
#include "core/InstrumentIdentity.h"
#include "core/ProgramState.h"
#include "instrument/TextProtocol.h"
#include "signal/ChannelSettings.h"

namespace zs {

namespace {

std::string ChPrefix(int ch) { return "Ch" + std::to_string(ch + 1) + ":"; }

template <size_t N>
const char* Item(const char* const (&items)[N], int i) {
    return (i >= 0 && static_cast<size_t>(i) < N) ? items[i] : items[0];
}

// The frequency counter's state between its commands.
struct TCounterState {
    std::chrono::steady_clock::time_point Start{};
    bool TimedOut = false;
    int MaxDivider = 0;  // 0 until asked
};

}  // namespace

void InstallSettingsSenders(TProgramState& state) {
    TSettingsSenderHooks& h = state.Instrument.SettingsSenders;
    TProgramState* s = &state;
    auto atLeastA = [s] { return IsVersionAtLeastA(s->Core.Identity.InstrumentIdentity); };
    auto connected = [s] { return IsInstrumentConnected(*s); };
    auto counter = std::make_shared<TCounterState>();

    h.SendHoldoffMode = [s, atLeastA](int mode) {
        static const char* const names[] = {"Time", "Random", "Events"};
        if (atLeastA()) SendCommand(*s, std::string("Trig:Holdoff:Mode ") + Item(names, mode), false);
    };
    h.SendHoldoffTime = [s, atLeastA](double x) { SendDouble(*s, atLeastA() ? "Trig:HoldOff:Time" : "Trig:HoldOff", false, x); };
    h.SendHoldoffRandomLimit = [s, atLeastA](bool isMax, double x) {
        if (atLeastA()) SendDouble(*s, std::string("Trig:HoldOff:") + (isMax ? "RandTMax" : "RandTMin"), false, x);
    };
    h.SendHoldoffPatternLength = [s](int n) { SendCommandInt(*s, "Trig:Holdoff:Events:PatLength", n, false); };
    h.SendHoldoffEventsDelay = [s](int n, bool noRecalc) {
        if (!noRecalc) CallHook(s->Core.Hooks.RecalcScaleChangedSignals);
        SendCommandInt(*s, "Trig:Holdoff:Events:Delay", n, true);
    };
    h.SendHoldoffAddDelay = [s](bool on) { SendOnOff(*s, "Trig:Holdoff:Events:AddDelay", on); };
    h.SendHoldoffSetCount = [s](int a, int b) {
        // The answer carries nothing the program uses.
        QueryIntArg(*s, "Trig:Holdoff:Events:Setcount", (a & 255) * 65536 + (b & 65535));
    };

    h.SendTrigChannel = [s, connected](int ch) {
        if (connected()) SendCommand(*s, "Trig:HF:Channel Ch" + std::to_string(ch + 1), false);
    };
    h.SendTrigIntClkPeriod = [s, connected](double x) {
        if (connected()) SendDouble(*s, "Trig:HF:IntClkPeriod", false, x);
    };
    h.SendTrigSlope = [s, connected](int ch, int slope) {
        static const char* const names[] = {"Pos", "Neg", "BiSlope"};
        if (connected()) SendCommand(*s, "Trig:HF:" + ChPrefix(ch) + "Slope " + Item(names, slope), false);
    };
    h.SendTrigHfMode = [s, connected](int style) {
        static const char* const names[] = {"Edge", "Divider", "CDR", "IntClk", "ExtPrescal"};
        if (connected()) SendCommand(*s, std::string("Trig:HF:Mode ") + Item(names, style), false);
    };
    h.SendTrigLevel = [s, connected](int ch, double x) {
        if (connected()) SendDouble(*s, "Trig:HF:" + ChPrefix(ch) + "Level", false, x);
    };
    h.SendTrigHysteresis = [s, connected](int ch, double x) {
        if (connected()) SendDouble(*s, "Trig:HF:" + ChPrefix(ch) + "Hyst", false, x);
    };
    h.SendTrigMode = [s](bool trig) { SendCommand(*s, trig ? "Trig:Mode Trig" : "Trig:Mode Free", true); };

    h.SendRecordLength = [s](int n, bool keep) { SendCommandInt(*s, "Acq:RecordLen", n, keep); };
    h.SendPeakDetectRatio = [s](int n) { SendCommandInt(*s, "Acq:PeakDetKrat", n, false); };
    h.SendTbModeCommand = [s](int mode, bool segmented) {
        static const char* const names[] = {"RealTime", "Random", "Roll"};
        const std::string m = (mode == 0 && segmented) ? "Segmented" : Item(names, mode);
        SendCommand(*s, "TB:MODE " + m, false);
    };
    h.SendTimeByPoint = [s](double x) { SendDouble(*s, "TB:TIMEBYPOINT", false, x); };
    h.SendPreTrigPoints = [s](int n) { SendCommandInt(*s, "TB:PRETRIGPNT", n, false); };
    h.SendAcqChannels = [s](uint8_t set, bool keep) {
        if ((set & 0x0F) == 0) {
            // No channel: channel 1 is switched on, and its change sends the set again.
            if (TOnOffAppleHandler* d = s->Signal.Channels.H[0].Display) d->ChangeValueFromProgram(true);
            return;
        }
        std::string cmd = "Acq:Channels?";
        for (int ch = 0; ch < 4; ++ch)
            if (set & (1u << ch)) cmd += " " + std::to_string(ch + 1);
        SendCommand(*s, cmd, keep);
        if (IsInstrumentConnected(*s)) ReadAnswerLine(*s, false);
    };

    h.SendCalVoltage = [s](int ch, double x) { SendDouble(*s, ChPrefix(ch) + "CalVoltage", false, x); };
    h.SendChannelOffset = [s](int ch, double x) { SendDouble(*s, ChPrefix(ch) + "Offset", false, x); };
    h.SendChannelBand = [s](int ch, int band) {
        static const char* const names[] = {"Full", "Middle", "Narrow"};
        SendCommand(*s, ChPrefix(ch) + "Band " + Item(names, band), false);
    };
    h.SendChannelInvert = [s](int ch, bool on) { SendOnOff(*s, ChPrefix(ch) + "Invert", on); };

    h.QueryEventsTrigFreq = [s, connected](bool) {
        if (!connected()) return 0.0;
        return TryQueryDouble(*s, "Trig:Holdoff:Events:TrigFreq? 0", true, true).value_or(0.0);
    };
    h.StartTrigFreqMeasurement = [s, connected, counter](bool) {
        if (connected()) SendCommand(*s, "Freq:Start", true);
        counter->Start = std::chrono::steady_clock::now();
        counter->TimedOut = false;
    };
    h.IsTrigFreqReady = [s, connected, counter](bool) {
        if (!connected()) return true;
        if (TryQueryOnOff(*s, "Freq:Ready", false, true).value_or(false)) return true;
        if (std::chrono::steady_clock::now() - counter->Start > std::chrono::seconds(20)) {
            counter->TimedOut = true;
            SendCommand(*s, "Freq:Break", true);
            return true;
        }
        return false;
    };
    h.QueryTrigFreqResult = [s, connected, counter](bool) {
        if (counter->TimedOut || !connected()) return 0.0;
        return TryQueryDouble(*s, "Freq:Result", false, true).value_or(0.0);
    };
    h.BreakTrigFreqMeasurement = [s, connected] {
        if (connected()) SendCommand(*s, "Freq:Break", true);
    };
    h.QueryTrigFreqMaxDivider = [s, connected, counter]() -> std::optional<int> {
        if (counter->MaxDivider != 0) return counter->MaxDivider;
        if (!connected() || !IsVersionAtLeast(s->Core.Identity.InstrumentIdentity.FW_Ver, {4, 2, 2, 6})) return 16;
        const auto m = TryQueryInt(*s, "Freq:MaxDivider? 0", 0, true, false);
        if (m) counter->MaxDivider = *m;
        return m;
    };
    h.ReadAdcInfoOfChannels = [s, connected](bool force) {
        if (s->Env().ReapplyAllSettings && !force) return;
        for (int ch = 0; ch < ModelChannelCount(*s); ++ch) {
            // The simulated instrument's answers come with the demo mode.
            if (!connected()) break;
            SendCommand(*s, ChPrefix(ch) + "GetAdcInfo?", false);
            const std::string answer = ReadAnswerLine(*s, false);
            if (IsLinkErrorAnswer(answer)) {
                SetCommError(*s);
                break;
            }
            std::string error;
            if (!ParseAdcInfoAnswer(*s, ch, answer, error)) s->Env().DialogService().ShowMessage(error);
        }
        CheckChannelCodeRanges(*s);
    };
    h.QueryVcxoAmplitude = [s, connected](int arg) -> std::optional<int> {
        if (!connected()) return std::nullopt;
        return TryQueryInt(*s, "TB:AMPLVCXO? " + std::to_string(arg), 0, true, false);
    };
}

}  // namespace zs
