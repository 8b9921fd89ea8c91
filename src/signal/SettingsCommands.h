#pragma once
// The instrument commands that settings changes lead to. The change procedures call these senders
// directly; each hands its command to the instrument road (InstrumentCommands.h), which gives it to the
// text link and to the simulated instrument of demo mode alike. A few values are remembered after
// sending so that an unchanged value is not sent again: that rule is kept here, above both, and
// ClearOldSentValues makes every one go out again. The commands of the calibrator, probe and service
// features, and the acquisition start, are the instrument module's (instrument/SettingsSenders.h).
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zs {

struct TSignalTier;
class TLinkExchange;
class TInstrumentCommands;  // signal/InstrumentCommands.h

// Where the commands go: the current link (which sends nothing without an instrument), then the
// simulated instrument. The simulator follows every value, so that demo mode takes over with the
// settings as they stand. Either may be missing (a bare test state); a missing one is skipped. A caller
// names a command as &TInstrumentCommands::SendFoo, so it includes signal/InstrumentCommands.h.
struct TInstrumentRoad {
    std::shared_ptr<TInstrumentCommands> Link;
    std::shared_ptr<TInstrumentCommands> Simulated;

    template <class... P, class... A>
    void Send(void (TInstrumentCommands::*command)(P...), const A&... args) {
        if (Link) (Link.get()->*command)(args...);
        if (Simulated) (Simulated.get()->*command)(args...);
    }
};

// The values last sent to the instrument, so that an unchanged value is not sent again. ClearAll makes
// every one of them differ from anything a setting can hold.
struct TOldValueOfPriborParameters {
    int FRecLen = 0;
    uint8_t FChannels = 0;  // bit 0 = Ch1
    int FPreTrigPnts = 0;
    int FEvents = 0;
    double FHiL = 0;
    double FLoL = 0;
    int FK_Rast = 0;
    void ClearAll() {
        FRecLen = 0;
        FChannels = 0;
        FPreTrigPnts = -555555;
        FEvents = -555;
        FHiL = 555.0;
        FLoL = 555.0;
        FK_Rast = -1;
    }
    // False when v was sent already; else v is remembered.
    static bool IsNewValue(int& last, int v) {
        if (v == last) return false;
        last = v;
        return true;
    }
    // Levels within a millionth of the one sent are the same level.
    static bool IsNewValue(double& last, double v) {
        if (!(std::fabs(v - last) > 1e-6)) return false;
        last = v;
        return true;
    }
};

// What the senders keep between calls.
struct TSettingsSendersState {
    TOldValueOfPriborParameters OldSent;
    // The pretrigger points the instrument holds (the time offsets are reckoned from them); unlike the
    // cache it survives ClearAll.
    int LastPreTrigPoints = 0;
    // Frequency counter.
    std::chrono::steady_clock::time_point FreqStart{};
    bool FreqTimedOut = false;
    int FreqMaxDivider = 0;  // 0 until asked
    // The error each channel's converter description gave last and was told of: the same one is not told
    // again at every sampling-mode change; a description read well clears it.
    std::array<std::string, 4> AdcInfoErrorShown{};
    // The implementations every command goes to (installed at start-up and with the simulator).
    TInstrumentRoad Road;
};

// The road every instrument command of the settings takes.
TInstrumentRoad& InstrumentRoad(TSignalTier& st);

// The cache of values last sent is forgotten, so that every value is sent again.
void ClearOldSentValues(TSignalTier& st);

// --- Holdoff and pattern lock ---
void SendHoldoffMode(TSignalTier& st, int mode);  // 0 Time, 1 Random, 2 Events
void SendHoldoffTime(TSignalTier& st, double seconds);
void SendHoldoffRandomLimit(TSignalTier& st, bool isMax, double seconds);
void SendHoldoffPatternLength(TSignalTier& st, int n);
void SendHoldoffEventsDelay(TSignalTier& st, int n, bool noRecalc);
void SendHoldoffAddDelay(TSignalTier& st, bool on);
void SendHoldoffSetCount(TSignalTier& st, int a, int b);

// --- Trigger (channel 0..3) ---
void SendTrigChannel(TSignalTier& st, int ch);
void SendTrigIntClkPeriod(TSignalTier& st, double seconds);
void SendTrigSlope(TSignalTier& st, int ch, int slope);  // 0 Pos, 1 Neg, 2 BiSlope
void SendTrigHfMode(TSignalTier& st, int style);         // 0 Edge .. 4 ExtPrescal
void SendTrigLevel(TSignalTier& st, int ch, double volts);
void SendTrigHysteresis(TSignalTier& st, int ch, double percent);
void SendTrigMode(TSignalTier& st, bool triggered);

// --- Timebase and acquisition ---
void SendRecordLength(TSignalTier& st, int n, bool keep);
void SendRandKExpand(TSignalTier& st, int k);
void SendSegmentCount(TSignalTier& st, int n);
void SendPeakDetectRatio(TSignalTier& st, int n);
void SendTbModeCommand(TSignalTier& st, int mode, bool segmented);  // 0 real time, 1 random, 2 roll
void SendTimeByPoint(TSignalTier& st, double seconds);
void SendPreTrigPoints(TSignalTier& st, int n);
void SendAcqChannels(TSignalTier& st, uint8_t set, bool keep);  // bit 0 = Ch1

// --- Channels (0..3; band 0 Full, 1 Middle, 2 Narrow) ---
void SendCalVoltage(TSignalTier& st, int ch, double volts);
void SendChannelOffset(TSignalTier& st, int ch, double volts);
void SendChannelBand(TSignalTier& st, int ch, int band);
void SendChannelInvert(TSignalTier& st, int ch, bool on);
// Asks every channel of the model for its converter description (the simulated instrument answers in
// demo mode) and hands it to the channels. A sampling mode's change (not force) goes on meanwhile: the
// answers are taken as they come (CarryLinkWork); force (the channels take the descriptions at once, and
// while settings are reloaded too) waits for each answer.
void ReadAdcInfoOfChannels(TSignalTier& st, bool force);

// --- Trigger frequency counter (without an instrument the simulated one answers) ---
double QueryEventsTrigFreq(TSignalTier& st, bool force);
// The same asked without waiting: false while the answer has not come (ask again with the same
// exchange), then the frequency (0 when the exchange failed).
bool StepEventsTrigFreq(TSignalTier& st, TLinkExchange& x, double& hz);
void StartTrigFreqMeasurement(TSignalTier& st, bool force);
// Whether the counter is ready, and its result (0 after the counter timed out), asked without waiting:
// each answers false while the instrument's answer has not come (ask again with the same exchange) and
// true once the value is there.
bool StepTrigFreqReady(TSignalTier& st, TLinkExchange& x, bool& ready);
bool StepTrigFreqResult(TSignalTier& st, TLinkExchange& x, double& hz);
void BreakTrigFreqMeasurement(TSignalTier& st);
// Cached once asked; 16 without an instrument or below software 4.2.2.6; no value when the exchange failed.
std::optional<int> QueryTrigFreqMaxDivider(TSignalTier& st);
// The same asked without waiting: false while the answer has not come, then the divider.
bool StepTrigFreqMaxDivider(TSignalTier& st, TLinkExchange& x, std::optional<int>& divider);

}  // namespace zs
