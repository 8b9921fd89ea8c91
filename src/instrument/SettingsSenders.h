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

struct TProgramState;

// Fills every hook of TInstrumentState::SettingsSenders, and the instrument hooks that clear the cache
// and re-send what the instrument loses.
void InstallSettingsSenders(TProgramState& state);
// The cache of values last sent is forgotten, so that every value is sent again.
void ClearOldSentValues(TProgramState& state);

// --- Senders (channel 0..3) ---
void SendHoldoffMode(TProgramState& state, int mode);  // 0 Time, 1 Random, 2 Events
void SendHoldoffTime(TProgramState& state, double seconds);
void SendHoldoffRandomLimit(TProgramState& state, bool isMax, double seconds);
void SendHoldoffPatternLength(TProgramState& state, int n);
void SendHoldoffEventsDelay(TProgramState& state, int n, bool noRecalc);
void SendHoldoffAddDelay(TProgramState& state, bool on);
void SendHoldoffSetCount(TProgramState& state, int a, int b);
void SendTrigChannel(TProgramState& state, int ch);
void SendTrigIntClkPeriod(TProgramState& state, double seconds);
void SendTrigSlope(TProgramState& state, int ch, int slope);  // 0 Pos, 1 Neg, 2 BiSlope
void SendTrigHfMode(TProgramState& state, int style);         // 0 Edge .. 4 ExtPrescal
void SendTrigLevel(TProgramState& state, int ch, double volts);
void SendTrigHysteresis(TProgramState& state, int ch, double percent);
void SendTrigMode(TProgramState& state, bool triggered);
void SendRecordLength(TProgramState& state, int n, bool keep);
void SendRandKExpand(TProgramState& state, int k);
void SendSegmentCount(TProgramState& state, int n);
void SendPeakDetectRatio(TProgramState& state, int n);
void SendTbModeCommand(TProgramState& state, int mode, bool segmented);  // 0 real time, 1 random, 2 roll
void SendTimeByPoint(TProgramState& state, double seconds);
void SendPreTrigPoints(TProgramState& state, int n);
void SendFrameIpDisable(TProgramState& state, bool on);
void SendTbPhasing(TProgramState& state, bool on, int n);
void SendAcqChannels(TProgramState& state, uint8_t set, bool keep);  // bit 0 = Ch1
void SendCalVoltage(TProgramState& state, int ch, double volts);
void SendChannelOffset(TProgramState& state, int ch, double volts);
void SendChannelBand(TProgramState& state, int ch, int band);  // 0 Full, 1 Middle, 2 Narrow
void SendChannelInvert(TProgramState& state, int ch, bool on);
void SendCalibratorWaveform(TProgramState& state, const std::string& waveform);
void SendCalibratorLevels(TProgramState& state, double high, double low);
void SendCalibratorPeriod(TProgramState& state, double seconds);
void SendProbeInterruptEnable(TProgramState& state, bool on);
void SendAdcCommand(TProgramState& state, bool flag);
void SendRunDebug(TProgramState& state, bool on);

// --- Queries and service commands ---
// 0..255 (0 without an instrument); no value when the answer is not a code of that range.
std::optional<int> QueryTrigComparatorValue(TProgramState& state);
void SendTrigCheckComparator(TProgramState& state, bool on);
double QueryEventsTrigFreq(TProgramState& state, bool force);
void StartTrigFreqMeasurement(TProgramState& state, bool force);
bool IsTrigFreqReady(TProgramState& state, bool force);
double QueryTrigFreqResult(TProgramState& state, bool force);
void BreakTrigFreqMeasurement(TProgramState& state);
std::optional<int> QueryTrigFreqMaxDivider(TProgramState& state);
void ReadAdcInfoOfChannels(TProgramState& state, bool force);
// Degrees C, smoothed over the readings since the last reset.
double ReadInstrumentTemperature(TProgramState& state, bool reset, bool keep);
std::string ReadDebugInfo(TProgramState& state, int n);  // n 0..3
// 1 locked, -256 not locked.
int TestPllInitial(TProgramState& state);
// The report of the modules that did not answer; empty when all did (shown as a message otherwise).
std::string RunHardwareSelfTest(TProgramState& state);
void SendProbeCommand(TProgramState& state, const std::string& text);
void ProbeCommandWithAnswer(TProgramState& state, const std::string& text, int n, bool wait, std::string& answer,
                            int delayMs);
// The channel set, then the start; sets AcqStreamingFlag when the instrument took it.
bool StartAcquisition(TProgramState& state, uint8_t channelSet);
// A substitute converter code, 85..114.
int RandomCode85to114(TProgramState& state);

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
