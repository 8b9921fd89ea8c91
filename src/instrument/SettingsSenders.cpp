#include "instrument/SettingsSenders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "core/InstrumentIdentity.h"
#include "core/MainWindowState.h"
#include "instrument/InstrumentTier.h"
#include "framework/EditApplHandler.h"
#include "instrument/Connection.h"
#include "instrument/TextProtocol.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

template <size_t N>
const char* Item(const char* const (&items)[N], int i) {
    return (i >= 0 && static_cast<size_t>(i) < N) ? items[i] : items[0];
}

TInstrumentCommandsState& Cmd(TInstrumentTier& s) { return s.Instrument.Acq.Commands; }
TOldValueOfPriborParameters& Old(TInstrumentTier& s) { return s.Instrument.Acq.Commands.OldSent; }
TSimulatedInstrumentHooks& Sim(TInstrumentTier& s) { return s.Instrument.Sim; }
bool Connected(const TInstrumentTier& s) { return IsInstrumentConnected(s); }
bool AtLeastA(const TInstrumentTier& s) { return IsVersionAtLeastA(s.Core.Identity.InstrumentIdentity); }

// A value for the cache of values last sent: false when it was sent already, else it is remembered.
bool IsNewValue(int& last, int v) {
    if (v == last) return false;
    last = v;
    return true;
}
// Levels within a millionth of the one sent are the same level.
bool IsNewValue(double& last, double v) {
    if (!(std::fabs(v - last) > 1e-6)) return false;
    last = v;
    return true;
}

// An answer the program cannot use: the link counts as failed, and the reason is kept for the report.
void RefuseAnswer(TInstrumentTier& s, const std::string& query, const std::string& answer, const std::string& why) {
    Cmd(s).LastAnswerError = "The instrument answered \"" + answer + "\" to \"" + query + "\": " + why;
    SetCommError(s);
}

// One query line and its answer; no answer without an instrument.
std::optional<std::string> AskLine(TInstrumentTier& s, const std::string& query, bool keep) {
    if (!Connected(s)) return std::nullopt;
    SendCommand(s, query, keep);
    const std::string a = ReadAnswerLine(s, false);
    if (IsLinkErrorAnswer(a)) {
        SetCommError(s);
        return std::nullopt;
    }
    return a;
}

std::mt19937& Rng() {
    static thread_local std::mt19937 r{std::random_device{}()};
    return r;
}

// A hook that calls F with the program state in front of the hook's arguments.
template <auto F>
auto OnState(TInstrumentTier* s) {
    return [s](auto... args) { return F(*s, args...); };
}

}  // namespace

void ClearOldSentValues(TInstrumentTier& state) { Old(state).ClearAll(); }

// --- Holdoff -----------------------------------------------------------------------------------------
void SendHoldoffMode(TInstrumentTier& s, int mode) {
    static const char* const names[] = {"Time", "Random", "Events"};
    if (AtLeastA(s)) SendCommand(s, std::string("Trig:Holdoff:Mode ") + Item(names, mode), false);
}

void SendHoldoffTime(TInstrumentTier& s, double x) {
    SendDouble(s, AtLeastA(s) ? "Trig:HoldOff:Time" : "Trig:HoldOff", false, x);
    CallHook(Sim(s).SetHoldoffTime, x);
}

void SendHoldoffRandomLimit(TInstrumentTier& s, bool isMax, double x) {
    if (AtLeastA(s)) SendDouble(s, std::string("Trig:HoldOff:") + (isMax ? "RandTMax" : "RandTMin"), false, x);
}

void SendHoldoffPatternLength(TInstrumentTier& s, int n) {
    if (!IsNewValue(Old(s).FEvents, n)) return;
    SendCommandInt(s, "Trig:Holdoff:Events:PatLength", n, false);
    CallHook(Sim(s).SetHoldoffPatternLength, n);
}

void SendHoldoffEventsDelay(TInstrumentTier& s, int n, bool noRecalc) {
    if (!noRecalc) CallHook(s.Core.Hooks.RecalcScaleChangedSignals);
    SendCommandInt(s, "Trig:Holdoff:Events:Delay", n, true);
}

void SendHoldoffAddDelay(TInstrumentTier& s, bool on) { SendOnOff(s, "Trig:Holdoff:Events:AddDelay", on); }

void SendHoldoffSetCount(TInstrumentTier& s, int a, int b) {
    // The answer carries nothing the program uses.
    QueryIntArg(s, "Trig:Holdoff:Events:Setcount", (a & 255) * 65536 + (b & 65535));
}

// --- Trigger -----------------------------------------------------------------------------------------
void SendTrigChannel(TInstrumentTier& s, int ch) {
    if (Connected(s)) SendCommand(s, "Trig:HF:Channel " + ChannelMnemonicPrefix(ch, false), false);
}

void SendTrigIntClkPeriod(TInstrumentTier& s, double x) {
    if (Connected(s)) SendDouble(s, "Trig:HF:IntClkPeriod", false, x);
    CallHook(Sim(s).SetTriggerInternalClockPeriod, x);
}

void SendTrigSlope(TInstrumentTier& s, int ch, int slope) {
    static const char* const names[] = {"Pos", "Neg", "BiSlope"};
    if (Connected(s)) SendCommand(s, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Slope " + Item(names, slope), false);
}

void SendTrigHfMode(TInstrumentTier& s, int style) {
    static const char* const names[] = {"Edge", "Divider", "CDR", "IntClk", "ExtPrescal"};
    if (Connected(s)) SendCommand(s, std::string("Trig:HF:Mode ") + Item(names, style), false);
    CallHook(Sim(s).SetTriggerHfMode, style);
}

void SendTrigLevel(TInstrumentTier& s, int ch, double x) {
    if (Connected(s)) SendDouble(s, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Level", false, x);
    CallHook(Sim(s).TriggerLevelChanged);
}

void SendTrigHysteresis(TInstrumentTier& s, int ch, double x) {
    if (Connected(s)) SendDouble(s, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Hyst", false, x);
}

void SendTrigMode(TInstrumentTier& s, bool trig) {
    SendCommand(s, trig ? "Trig:Mode Trig" : "Trig:Mode Free", true);
    CallHook(Sim(s).SetTriggerFreeRun, !trig);
}

// --- Timebase and acquisition ------------------------------------------------------------------------
void SendRecordLength(TInstrumentTier& s, int n, bool keep) {
    if (!IsNewValue(Old(s).FRecLen, n)) return;
    SendCommandInt(s, "Acq:RecordLen", n, keep);
    CallHook(Sim(s).SetRecordLength, n);
}

void SendRandKExpand(TInstrumentTier& s, int k) {
    if (!IsNewValue(Old(s).FK_Rast, k)) return;
    SendCommandInt(s, "Acq:RandKExpand", k, false);
    CallHook(Sim(s).SetRandKExpand, k);
}

void SendSegmentCount(TInstrumentTier& s, int n) {
    SendCommandInt(s, "Acq:NSegments", n, false);
    CallHook(Sim(s).SetSegmentCount, n);
}

void SendPeakDetectRatio(TInstrumentTier& s, int n) {
    SendCommandInt(s, "Acq:PeakDetKrat", n, false);
    CallHook(Sim(s).SetPeakDetectRatio, n);
}

void SendTbModeCommand(TInstrumentTier& s, int mode, bool segmented) {
    static const char* const names[] = {"RealTime", "Random", "Roll"};
    const std::string m = (mode == 0 && segmented) ? "Segmented" : Item(names, mode);
    SendCommand(s, "TB:MODE " + m, false);
    CallHook(Sim(s).SetTimeBaseMode, mode, segmented);
}

void SendTimeByPoint(TInstrumentTier& s, double x) {
    SendDouble(s, "TB:TIMEBYPOINT", false, x);
    CallHook(Sim(s).SetSamplePeriod, x);
}

void SendPreTrigPoints(TInstrumentTier& s, int n) {
    if (!IsNewValue(Old(s).FPreTrigPnts, n)) return;
    Cmd(s).LastPreTrigPoints = n;
    SendCommandInt(s, "TB:PRETRIGPNT", n, false);
    CallHook(Sim(s).SetPretriggerPoints, n);
}

void SendFrameIpDisable(TInstrumentTier& s, bool on) { SendOnOff(s, "TB:Frame:IpDis", on); }

void SendTbPhasing(TInstrumentTier& s, bool on, int n) { SendCommandInt(s, "Flash:TB:Phasing", on ? n + 1 : 0, false); }

void SendAcqChannels(TInstrumentTier& s, uint8_t set, bool keep) {
    set &= 0x0F;
    if (set == Old(s).FChannels) return;
    if (set == 0) {
        // No channel: channel 1 is switched on, and its change sends the set again.
        if (TOnOffAppleHandler* d = s.Signal.Channels.H[0].Display) d->ChangeValueFromProgram(true);
        return;
    }
    Old(s).FChannels = set;
    std::string cmd = "Acq:Channels?";
    for (int ch = 0; ch < 4; ++ch)
        if (set & (1u << ch)) cmd += " " + std::to_string(ch + 1);
    SendCommand(s, cmd, keep);
    if (Connected(s)) ReadAnswerLine(s, false);
    CallHook(Sim(s).SetAcqChannelMask, set);
}

// --- Channels ----------------------------------------------------------------------------------------
void SendCalVoltage(TInstrumentTier& s, int ch, double x) {
    SendDouble(s, ChannelMnemonicPrefix(ch) + "CalVoltage", false, x);
}

void SendChannelOffset(TInstrumentTier& s, int ch, double x) {
    SendDouble(s, ChannelMnemonicPrefix(ch) + "Offset", false, x);
    CallHook(Sim(s).SetChannelOffset, ch, x);
}

void SendChannelBand(TInstrumentTier& s, int ch, int band) {
    static const char* const names[] = {"Full", "Middle", "Narrow"};
    SendCommand(s, ChannelMnemonicPrefix(ch) + "Band " + Item(names, band), false);
}

void SendChannelInvert(TInstrumentTier& s, int ch, bool on) {
    SendOnOff(s, ChannelMnemonicPrefix(ch) + "Invert", on);
    CallHook(Sim(s).SetChannelInvert, ch, on);
}

// --- Calibrator output, probe, service ---------------------------------------------------------------
void SendCalibratorWaveform(TInstrumentTier& s, const std::string& waveform) { SendCommand(s, "InOut:Wfm " + waveform, false); }

void SendCalibratorLevels(TInstrumentTier& s, double high, double low) {
    if (IsNewValue(Old(s).FHiL, high)) SendDouble(s, "InOut:Level", false, high);
    if (IsNewValue(Old(s).FLoL, low)) SendDouble(s, "InOut:Lvl2", false, low);
}

void SendCalibratorPeriod(TInstrumentTier& s, double x) { SendDouble(s, "InOut:Period", false, x); }
void SendProbeInterruptEnable(TInstrumentTier& s, bool on) { SendOnOff(s, "Probe:IntrptEnbl", on); }
void SendAdcCommand(TInstrumentTier& s, bool flag) { SendCommandInt(s, "Test:ComndADC", flag ? 10 : 11, false); }
void SendRunDebug(TInstrumentTier& s, bool on) { SendOnOff(s, "Test:Other:RunDebug", on); }

// --- Queries -----------------------------------------------------------------------------------------
std::optional<int> QueryTrigComparatorValue(TInstrumentTier& s) {
    static const char* const q = "Trig:Hf:ComparValue?";
    const auto a = AskLine(s, q, false);
    if (!a) return Connected(s) ? std::nullopt : std::optional<int>(0);
    int32_t v = 0;
    if (!ParseAnswerInt(*a, v)) {
        RefuseAnswer(s, q, *a, "not a number");
        return std::nullopt;
    }
    if (v < 0 || v > 255) {
        RefuseAnswer(s, q, *a, "a comparator value is 0 to 255");
        return std::nullopt;
    }
    return v;
}

void SendTrigCheckComparator(TInstrumentTier& s, bool on) {
    if (Connected(s)) SendOnOff(s, "Trig:Hf:Chkcomparat", on);
}

double QueryEventsTrigFreq(TInstrumentTier& s, bool) {
    if (!Connected(s)) return 0.0;
    return TryQueryDouble(s, "Trig:Holdoff:Events:TrigFreq? 0", true, true).value_or(0.0);
}

void StartTrigFreqMeasurement(TInstrumentTier& s, bool) {
    if (Connected(s)) SendCommand(s, "Freq:Start", true);
    Cmd(s).FreqStart = std::chrono::steady_clock::now();
    Cmd(s).FreqTimedOut = false;
}

bool IsTrigFreqReady(TInstrumentTier& s, bool) {
    if (!Connected(s)) return true;
    if (TryQueryOnOff(s, "Freq:Ready", false, true).value_or(false)) return true;
    if (std::chrono::steady_clock::now() - Cmd(s).FreqStart > std::chrono::seconds(20)) {
        Cmd(s).FreqTimedOut = true;
        SendCommand(s, "Freq:Break", true);
        return true;
    }
    return false;
}

double QueryTrigFreqResult(TInstrumentTier& s, bool) {
    if (Cmd(s).FreqTimedOut || !Connected(s)) return 0.0;
    return TryQueryDouble(s, "Freq:Result", false, true).value_or(0.0);
}

void BreakTrigFreqMeasurement(TInstrumentTier& s) {
    if (Connected(s)) SendCommand(s, "Freq:Break", true);
}

std::optional<int> QueryTrigFreqMaxDivider(TInstrumentTier& s) {
    TInstrumentCommandsState& c = Cmd(s);
    if (c.FreqMaxDivider != 0) return c.FreqMaxDivider;
    if (!Connected(s) || !IsVersionAtLeast(s.Core.Identity.InstrumentIdentity.FW_Ver, {4, 2, 2, 6})) return 16;
    const auto m = TryQueryInt(s, "Freq:MaxDivider? 0", 0, true, false);
    if (m) c.FreqMaxDivider = *m;
    return m;
}

void ReadAdcInfoOfChannels(TInstrumentTier& s, bool force) {
    if (IsReloadingSettings(s) && !force) return;
    for (int ch = 0; ch <= s.Core.Identity.ModelTables.MaxChannelIndex(); ++ch) {
        const std::string query = ChannelMnemonicPrefix(ch) + "GetAdcInfo?";
        std::string answer;
        if (Connected(s)) {
            const auto a = AskLine(s, query, false);
            if (!a) break;
            answer = *a;
        } else if (!Sim(s).AnswerSimulatedQuery || !Sim(s).AnswerSimulatedQuery(query, answer)) {
            continue;
        }
        std::string error;
        if (!ParseAdcInfoAnswer(s, ch, answer, error)) s.Env().DialogService().ShowMessage(error);
    }
    CheckChannelCodeRanges(s);
}

double ReadInstrumentTemperature(TInstrumentTier& s, bool reset, bool keep) {
    TInstrumentCommandsState& c = Cmd(s);
    double reading;
    if (c.HardwareTestRunning) {
        reading = 55.55;
    } else if (Connected(s)) {
        static const char* const q = "Info:GetTemp?";
        const auto a = AskLine(s, q, keep);
        if (!a) return c.Temperature;
        if (!ParseAnswerReal(*a, reading)) {
            // A reading of 0 would pull the smoothed value far off; the last value stands.
            RefuseAnswer(s, q, *a, "not a temperature");
            return c.Temperature;
        }
    } else {
        reading = 20 + std::uniform_int_distribution<int>(0, 79)(Rng()) / 4.0;
    }
    if (reset || c.Temperature < -100)
        c.Temperature = reading;
    else
        c.Temperature = (7 * c.Temperature + reading) / 8;
    return c.Temperature;
}

std::string ReadDebugInfo(TInstrumentTier& s, int n) {
    ZS_ASSERT(n >= 0 && n <= 3, "ReadDebugInfo: n must be 0..3, not " + std::to_string(n));
    return AskLine(s, "TEST:OTHER:DEBUGINF? " + std::to_string(11 + n), false).value_or("");
}

int TestPllInitial(TInstrumentTier& s) {
    if (!Connected(s)) return 1;
    for (const char* q : {"Test:PLL:Initial?", "Test:PLL:Initial? 1"}) {
        const auto a = AskLine(s, q, false);
        if (!a) return -256;
        bool ok = false;
        const uint32_t v = HexTextToInt(TrimBlanks(*a), ok);
        if (!ok) {
            RefuseAnswer(s, q, *a, "not a hexadecimal number");
            return -256;
        }
        if (v & 1u) return 1;
    }
    return -256;
}

TDACsInfoForTest GetSelfTestDacList(uint8_t model) {
    struct TRow {
        int Index;
        const char* Name;
        const char* Ref;
        bool Expander;
    };
    static const TRow one[] = {{1, "HPD_Dly", "D37.1", false},
                               {2, "Ch1 Calibrator", "D37.2", false},
                               {3, "Ch1 Offset", "D37.4", false},
                               {4, "Ch1 Trigger Level", "D37.5", false},
                               {5, "Interp. Offset", "D32.1", false},
                               {6, "Interp. Zero", "D32.2", false},
                               {7, "VCXO Tune", "D32.4", false},
                               {8, "Ext Trigger Level", "D32.5", false},
                               {9, "Ch1 Trig Hyst", "D35.02-03-04", false},
                               {10, "Ext Trig Hyst", "D35.14-15-16", false},
                               {11, "RG PCA9555A /0x", "D63: 1 .. 8", true},
                               {12, "RG PCA9555A /1x", "D63: 10 .. 17", true}};
    static const TRow two[] = {{1, "N/C Ch1", "D92.1", false},
                               {2, "Ch1 Calibrator", "D92.2", false},
                               {3, "Ch1 Offset", "D92.4", false},
                               {4, "Ch1 Trigger Level", "D92.5", false},
                               {5, "N/C Ch2", "D102.1", false},
                               {6, "Ch2 Calibrator", "D102.2", false},
                               {7, "Ch2 Offset", "D102.4", false},
                               {8, "Ch2 Trigger Level", "D102.5", false},
                               {9, "N/C Ext Trig", "D107.1", false},
                               {10, "N/C Ext Trig", "D107.2", false},
                               {11, "N/C Ext Trig", "D107.4", false},
                               {12, "Ext Trigger Level", "D107.5", false},
                               {13, "Interp. Offset", "D84.1", false},
                               {14, "Interp. Zero", "D84.2", false},
                               {15, "NC Interp", "D84.4", false},
                               {16, "VCXO Tune", "D84.5", false},
                               {17, "Trig Hyst Not Use", "D91.02-03-04", false},
                               {18, "Ch1 Trig Hyst", "D91.14-15-16", false},
                               {19, "Ch2 Trig Hyst", "D105.02-03-04", false},
                               {20, "Ch4 Trig Hyst", "D105.14-15-16", false},
                               {21, "RG PCA9555A /0x", "D193: 1 .. 8", true},
                               {22, "RG PCA9555A /1x", "D193: 10 .. 17", true},
                               {23, "RG PCA9554A", "D194: 2..5, 7..10", true}};
    static const TRow high[] = {{1, "N/C Ch1", "D94.1", false},
                                {2, "Ch1 Calibrator", "D94.2", false},
                                {3, "Ch1 Offset", "D94.4", false},
                                {4, "N/C Ch1", "D94.5", false},
                                {5, "N/C Ch2", "D101.1", false},
                                {6, "Ch2 Calibrator", "D101.2", false},
                                {7, "Ch2 Offset", "D101.4", false},
                                {8, "N/C Ch2", "D101.5", false},
                                {9, "Chs12 Clk Control", "D104.1", false},
                                {10, "Ch3 Calibrator", "D104.2", false},
                                {11, "Ch3 Offset", "D104.4", false},
                                {12, "Ch3 Trigger Level", "D104.5", false},
                                {13, "N/C Ch4", "D111.1", false},
                                {14, "Ch4 Calibrator", "D111.2", false},
                                {15, "Ch4 Offset", "D111.4", false},
                                {16, "Ch4 Trigger Level", "D111.5", false},
                                {17, "Interp. Offset", "D91.1", false},
                                {18, "Interp. Zero", "D91.2", false},
                                {19, "NC", "D91.4", false},
                                {20, "NC", "D91.5", false},
                                {21, "VCXO Tune", "D80.1", false},
                                {22, "VCXO Future", "D80.2", false},
                                {25, "Ch3 Trig Hyst", "D108.02-03-04", false},
                                {26, "Ch4 Trig Hyst", "D108.14-15-16", false},
                                {27, "RG PCA9555A /0x", "D145: 1 .. 8", true},
                                {28, "RG PCA9555A /1x", "D145: 10 .. 17", true},
                                {29, "RG PCA9554A", "D146: 2..5, 7..10", true}};
    auto row = [](const TRow& r) {
        std::string caption = r.Name;
        caption.resize(std::max<size_t>(caption.size(), 22), ' ');
        return TDACsInfo{r.Index, caption + r.Ref, r.Expander ? 0.0 : 2.5, false, false};
    };
    auto make = [&row](const auto& rows) {
        TDACsInfoForTest l;
        for (const TRow& r : rows) l.push_back(row(r));
        return l;
    };
    if (IsOneChannelModel(model)) return make(one);
    if (IsTwoChannelModel(model)) return make(two);
    TDACsInfoForTest l = make(high);
    if (Is25GHzModel(model)) return l;
    // The other models: the same boards, with their trigger levels, the calibrator output levels and
    // the trigger hysteresis of Ch1 and Ch2 in place of the unused rows.
    static const TRow changed[] = {{4, "Ch1 Trigger Level", "D94.5", false},  {8, "Ch2 Trigger Level", "D101.5", false},
                                   {9, "N/C Ch3", "D104.1", false},           {19, "Cal. Out - Low Lvl", "D91.4", false},
                                   {20, "Cal. Out - High Lvl", "D91.5", false}};
    for (const TRow& r : changed) l[static_cast<size_t>(r.Index - 1)] = row(r);
    const auto at25 = l.begin() + 22;
    l.insert(at25, {row({23, "Ch1 Trig Hyst", "D98.02-03-04", false}), row({24, "Ch2 Trig Hyst", "D98.14-15-16", false})});
    return l;
}

std::string RunHardwareSelfTest(TInstrumentTier& s) {
    const uint8_t model = s.Core.Identity.ModelCode;
    const TDACsInfoForTest list = GetSelfTestDacList(model);
    std::string report = "Next equipment:\r\r\n";
    bool missing = false;
    const auto i2c = AskLine(s, "Test:I2C:Response?", false);
    if (!i2c) return {};
    if (i2c->size() < 3 || (*i2c)[2] != '1') {
        report += "  - Main EPROM; \r\n";
        missing = true;
    }
    std::vector<int> ask;
    if (IsOneChannelModel(model)) ask = {1, 5, 9, 11};
    else if (IsTwoChannelModel(model)) ask = {1, 5, 9, 13, 17, 19, 21, 23};
    else if (Is5or16GHzModel(model)) {
        ask = {1, 5, 17, 21, 23, 27, 29};
        if (s.Core.Identity.ModelTables.HasFourChannels()) ask.insert(ask.end(), {9, 13, 25});
    } else if (Is25GHzModel(model)) ask = {1, 5, 9, 13, 17, 21, 25, 27, 29};
    for (const TDACsInfo& row : list) {
        if (std::find(ask.begin(), ask.end(), row.ARM_Index) == ask.end()) continue;
        const auto a = AskLine(s, "Test:RgDAC:Response? " + std::to_string(row.ARM_Index), false);
        if (!a) return {};
        if (UpperAscii(*a) != "YES") {
            report += row.Caption + "\r\n";
            missing = true;
        }
    }
    if (!missing) return {};
    report += "\r\r\n        not responded";
    s.Env().DialogService().ShowMessage(report);
    return report;
}

void SendProbeCommand(TInstrumentTier& s, const std::string& text) { SendCommand(s, "Probe:Sendcommand " + text, true); }

void ProbeCommandWithAnswer(TInstrumentTier& s, const std::string& text, int n, bool wait, std::string& answer,
                            int delayMs) {
    delayMs = std::clamp(delayMs, 0, 500);
    std::string empty;
    if (wait)
        for (int i = 0; i < n; ++i) empty += i ? " FF" : "FF";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(n));
    const int passes = std::max(1, Cmd(s).ProbeAnswerPassLimit);
    for (int pass = 0; pass < passes; ++pass) {
        SendProbeCommand(s, text);
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        SendCommand(s, std::string("Probe:GetAnswer? ") + hex, true);
        answer = Connected(s) ? ReadAnswerLine(s, false) : std::string();
        if (!wait || answer != empty || IsCommError(s)) break;
    }
}

bool StartAcquisition(TInstrumentTier& s, uint8_t channelSet) {
    TInstrumentState& in = s.Instrument;
    TAcquisitionState& a = in.Acq;
    if (s.Core.Link.CurrentInterface.Get() == "LAN") in.LastLanDataTime = std::chrono::steady_clock::now();
    if (in.AcqStreamingFlag) return true;
    CheckAndCorrectFreqForPatternLockMode(s);
    SendAcqChannels(s, channelSet, true);
    in.ByteRing.ClearBuffer();
    if (!a.AcqStartTimeStamped) {
        a.AcqStartTime = std::chrono::steady_clock::now();
        a.AcqStartTimeStamped = true;
    }
    if (a.LinkIsDataSource) {
        if (!SendCommand(s, "Run:GO", true)) SetCommError(s);
    } else {
        CallHook(Sim(s).StartSimulatedAcquisition);
    }
    // The caller shows the communication-error hint when the start failed.
    if (IsCommError(s)) return false;
    in.AcqStreamingFlag = true;
    return true;
}

int RandomCode85to114(TInstrumentTier&) { return std::uniform_int_distribution<int>(85, 114)(Rng()); }

// ---------------------------------------------------------------------------------------------------
void InstallSettingsSenders(TInstrumentTier& state) {
    TSettingsSenderHooks& h = state.Signal.SettingsSenders;
    TInstrumentTier* s = &state;
    h.SendHoldoffMode = OnState<SendHoldoffMode>(s);
    h.SendHoldoffTime = OnState<SendHoldoffTime>(s);
    h.SendHoldoffRandomLimit = OnState<SendHoldoffRandomLimit>(s);
    h.SendHoldoffPatternLength = OnState<SendHoldoffPatternLength>(s);
    h.SendHoldoffEventsDelay = OnState<SendHoldoffEventsDelay>(s);
    h.SendHoldoffAddDelay = OnState<SendHoldoffAddDelay>(s);
    h.SendHoldoffSetCount = OnState<SendHoldoffSetCount>(s);
    h.SendTrigChannel = OnState<SendTrigChannel>(s);
    h.SendTrigIntClkPeriod = OnState<SendTrigIntClkPeriod>(s);
    h.SendTrigSlope = OnState<SendTrigSlope>(s);
    h.SendTrigHfMode = OnState<SendTrigHfMode>(s);
    h.SendTrigLevel = OnState<SendTrigLevel>(s);
    h.SendTrigHysteresis = OnState<SendTrigHysteresis>(s);
    h.SendTrigMode = OnState<SendTrigMode>(s);
    h.SendRecordLength = OnState<SendRecordLength>(s);
    h.SendRandKExpand = OnState<SendRandKExpand>(s);
    h.SendSegmentCount = OnState<SendSegmentCount>(s);
    h.SendPeakDetectRatio = OnState<SendPeakDetectRatio>(s);
    h.SendTbModeCommand = OnState<SendTbModeCommand>(s);
    h.SendTimeByPoint = OnState<SendTimeByPoint>(s);
    h.SendPreTrigPoints = OnState<SendPreTrigPoints>(s);
    h.SendAcqChannels = OnState<SendAcqChannels>(s);
    h.SendCalVoltage = OnState<SendCalVoltage>(s);
    h.SendChannelOffset = OnState<SendChannelOffset>(s);
    h.SendChannelBand = OnState<SendChannelBand>(s);
    h.SendChannelInvert = OnState<SendChannelInvert>(s);
    h.QueryEventsTrigFreq = OnState<QueryEventsTrigFreq>(s);
    h.StartTrigFreqMeasurement = OnState<StartTrigFreqMeasurement>(s);
    h.IsTrigFreqReady = OnState<IsTrigFreqReady>(s);
    h.QueryTrigFreqResult = OnState<QueryTrigFreqResult>(s);
    h.BreakTrigFreqMeasurement = OnState<BreakTrigFreqMeasurement>(s);
    h.QueryTrigFreqMaxDivider = OnState<QueryTrigFreqMaxDivider>(s);
    h.ReadAdcInfoOfChannels = OnState<ReadAdcInfoOfChannels>(s);
    h.QueryVcxoAmplitude = [s](int arg) -> std::optional<int> {
        if (!Connected(*s)) return std::nullopt;
        return TryQueryInt(*s, "TB:AMPLVCXO? " + std::to_string(arg), 0, true, false);
    };

    // What the link asks when the instrument must get its state again.
    TInstrumentHooks& ih = state.Instrument.Hooks;
    ih.ClearOldSentValues = OnState<ClearOldSentValues>(s);
    ih.SendChannelOffset = [s](int ch) { SendChannelOffset(*s, ch, GetChannelOffset(*s, ch)); };
    ih.GetHoldoffPeriod = [s] {
        const TDoubleEditApplHandler* h = s->Signal.Holdoff.HoldoffTime;
        return ValueOr(h, 0.0);
    };
    ih.SetHoldoffTime = OnState<SetHoldoffTime>(s);
    ih.GetTimePerDiv = [s] { return s->Signal.TimeBase.TimeBaser ? GetTimeScaleValue(*s) : 0.0; };
    ih.SetTimePerDiv = [s](double t) {
        if (s->Signal.TimeBase.TimeBaser) SetTimeScale(*s, t);
    };

    TCoreHooks& ch = state.Core.Hooks;
    ch.IsPllLocked = [s] { return TestPllInitial(*s) == 1; };
    ch.RunHardwareSelfTest = OnState<RunHardwareSelfTest>(s);
    ch.ReadChannelsAdcInfo = OnState<ApplyAdcInfoToChannelHandlers>(s);
    state.Instrument.Selection.ReadInstrumentTemperature = [s] { ReadInstrumentTemperature(*s, true, false); };
}

}  // namespace zs
