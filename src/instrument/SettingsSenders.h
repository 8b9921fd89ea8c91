#pragma once
// The instrument commands that settings lead to. Each sender formats its command and sends it with the
// typed routines of the text protocol over the current link (nothing goes out without an instrument),
// and hands the value to the simulated instrument of demo mode. A few values are remembered after
// sending (TOldValueOfPriborParameters) so that an unchanged value is not sent again; ClearAll makes
// every one go out again. Also here: the acquisition start and the instrument queries of the trigger,
// system-information, calibration and service features.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zs {

struct TInstrumentTier;

// Fills every hook of TInstrumentState::SettingsSenders, and the instrument hooks that clear the cache
// and re-send what the instrument loses.
void InstallSettingsSenders(TInstrumentTier& state);
// The cache of values last sent is forgotten, so that every value is sent again.
void ClearOldSentValues(TInstrumentTier& state);

// --- Senders (channel 0..3) ---
void SendHoldoffMode(TInstrumentTier& state, int mode);  // 0 Time, 1 Random, 2 Events
void SendHoldoffTime(TInstrumentTier& state, double seconds);
void SendHoldoffRandomLimit(TInstrumentTier& state, bool isMax, double seconds);
void SendHoldoffPatternLength(TInstrumentTier& state, int n);
void SendHoldoffEventsDelay(TInstrumentTier& state, int n, bool noRecalc);
void SendHoldoffAddDelay(TInstrumentTier& state, bool on);
void SendHoldoffSetCount(TInstrumentTier& state, int a, int b);
void SendTrigChannel(TInstrumentTier& state, int ch);
void SendTrigIntClkPeriod(TInstrumentTier& state, double seconds);
void SendTrigSlope(TInstrumentTier& state, int ch, int slope);  // 0 Pos, 1 Neg, 2 BiSlope
void SendTrigHfMode(TInstrumentTier& state, int style);         // 0 Edge .. 4 ExtPrescal
void SendTrigLevel(TInstrumentTier& state, int ch, double volts);
void SendTrigHysteresis(TInstrumentTier& state, int ch, double percent);
void SendTrigMode(TInstrumentTier& state, bool triggered);
void SendRecordLength(TInstrumentTier& state, int n, bool keep);
void SendRandKExpand(TInstrumentTier& state, int k);
void SendSegmentCount(TInstrumentTier& state, int n);
void SendPeakDetectRatio(TInstrumentTier& state, int n);
void SendTbModeCommand(TInstrumentTier& state, int mode, bool segmented);  // 0 real time, 1 random, 2 roll
void SendTimeByPoint(TInstrumentTier& state, double seconds);
void SendPreTrigPoints(TInstrumentTier& state, int n);
void SendFrameIpDisable(TInstrumentTier& state, bool on);
void SendTbPhasing(TInstrumentTier& state, bool on, int n);
void SendAcqChannels(TInstrumentTier& state, uint8_t set, bool keep);  // bit 0 = Ch1
void SendCalVoltage(TInstrumentTier& state, int ch, double volts);
void SendChannelOffset(TInstrumentTier& state, int ch, double volts);
void SendChannelBand(TInstrumentTier& state, int ch, int band);  // 0 Full, 1 Middle, 2 Narrow
void SendChannelInvert(TInstrumentTier& state, int ch, bool on);
void SendCalibratorWaveform(TInstrumentTier& state, const std::string& waveform);
void SendCalibratorLevels(TInstrumentTier& state, double high, double low);
void SendCalibratorPeriod(TInstrumentTier& state, double seconds);
void SendProbeInterruptEnable(TInstrumentTier& state, bool on);
void SendAdcCommand(TInstrumentTier& state, bool flag);
void SendRunDebug(TInstrumentTier& state, bool on);

// --- Queries and service commands ---
// 0..255 (0 without an instrument); no value when the answer is not a code of that range.
std::optional<int> QueryTrigComparatorValue(TInstrumentTier& state);
void SendTrigCheckComparator(TInstrumentTier& state, bool on);
double QueryEventsTrigFreq(TInstrumentTier& state, bool force);
void StartTrigFreqMeasurement(TInstrumentTier& state, bool force);
bool IsTrigFreqReady(TInstrumentTier& state, bool force);
double QueryTrigFreqResult(TInstrumentTier& state, bool force);
void BreakTrigFreqMeasurement(TInstrumentTier& state);
std::optional<int> QueryTrigFreqMaxDivider(TInstrumentTier& state);
void ReadAdcInfoOfChannels(TInstrumentTier& state, bool force);
// Degrees C, smoothed over the readings since the last reset.
double ReadInstrumentTemperature(TInstrumentTier& state, bool reset, bool keep);
std::string ReadDebugInfo(TInstrumentTier& state, int n);  // n 0..3
// 1 locked, -256 not locked.
int TestPllInitial(TInstrumentTier& state);
// The report of the modules that did not answer; empty when all did (shown as a message otherwise).
std::string RunHardwareSelfTest(TInstrumentTier& state);
void SendProbeCommand(TInstrumentTier& state, const std::string& text);
void ProbeCommandWithAnswer(TInstrumentTier& state, const std::string& text, int n, bool wait, std::string& answer,
                            int delayMs);
// The channel set, then the start; sets AcqStreamingFlag when the instrument took it.
bool StartAcquisition(TInstrumentTier& state, uint8_t channelSet);
// A substitute converter code, 85..114.
int RandomCode85to114(TInstrumentTier& state);

// --- The self-test module lists ---
struct TDACsInfo {
    int ARM_Index = 0;
    std::string Caption;
    double FullScaleVoltage = 2.5;
    bool Bipolar = false;
    bool Invert = false;
};
using TDACsInfoForTest = std::vector<TDACsInfo>;
TDACsInfoForTest GetSelfTestDacList(uint8_t modelCode);

}  // namespace zs
