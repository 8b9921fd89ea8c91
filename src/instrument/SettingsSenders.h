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
void InstallSettingsSenders(TInstrumentTier& st);
// The cache of values last sent is forgotten, so that every value is sent again.
void ClearOldSentValues(TInstrumentTier& st);

// --- Senders (channel 0..3) ---
void SendHoldoffMode(TInstrumentTier& st, int mode);  // 0 Time, 1 Random, 2 Events
void SendHoldoffTime(TInstrumentTier& st, double seconds);
void SendHoldoffRandomLimit(TInstrumentTier& st, bool isMax, double seconds);
void SendHoldoffPatternLength(TInstrumentTier& st, int n);
void SendHoldoffEventsDelay(TInstrumentTier& st, int n, bool noRecalc);
void SendHoldoffAddDelay(TInstrumentTier& st, bool on);
void SendHoldoffSetCount(TInstrumentTier& st, int a, int b);
void SendTrigChannel(TInstrumentTier& st, int ch);
void SendTrigIntClkPeriod(TInstrumentTier& st, double seconds);
void SendTrigSlope(TInstrumentTier& st, int ch, int slope);  // 0 Pos, 1 Neg, 2 BiSlope
void SendTrigHfMode(TInstrumentTier& st, int style);         // 0 Edge .. 4 ExtPrescal
void SendTrigLevel(TInstrumentTier& st, int ch, double volts);
void SendTrigHysteresis(TInstrumentTier& st, int ch, double percent);
void SendTrigMode(TInstrumentTier& st, bool triggered);
void SendRecordLength(TInstrumentTier& st, int n, bool keep);
void SendRandKExpand(TInstrumentTier& st, int k);
void SendSegmentCount(TInstrumentTier& st, int n);
void SendPeakDetectRatio(TInstrumentTier& st, int n);
void SendTbModeCommand(TInstrumentTier& st, int mode, bool segmented);  // 0 real time, 1 random, 2 roll
void SendTimeByPoint(TInstrumentTier& st, double seconds);
void SendPreTrigPoints(TInstrumentTier& st, int n);
void SendFrameIpDisable(TInstrumentTier& st, bool on);
void SendTbPhasing(TInstrumentTier& st, bool on, int n);
void SendAcqChannels(TInstrumentTier& st, uint8_t set, bool keep);  // bit 0 = Ch1
void SendCalVoltage(TInstrumentTier& st, int ch, double volts);
void SendChannelOffset(TInstrumentTier& st, int ch, double volts);
void SendChannelBand(TInstrumentTier& st, int ch, int band);  // 0 Full, 1 Middle, 2 Narrow
void SendChannelInvert(TInstrumentTier& st, int ch, bool on);
// TDR/TDT step generator: one command with its argument, and the head detection of an output (0, 1).
void SendTdrGeneratorOnOff(TInstrumentTier& st, const std::string& command, bool on);
void SendTdrGeneratorValue(TInstrumentTier& st, const std::string& command, double value);
void SendTdrGeneratorText(TInstrumentTier& st, const std::string& command, const std::string& word);
std::optional<std::string> QueryTdHeads(TInstrumentTier& st, int output);

void SendCalibratorWaveform(TInstrumentTier& st, const std::string& waveform);
void SendCalibratorLevels(TInstrumentTier& st, double high, double low);
void SendCalibratorPeriod(TInstrumentTier& st, double seconds);
void SendProbeInterruptEnable(TInstrumentTier& st, bool on);
void SendAdcCommand(TInstrumentTier& st, bool flag);
void SendRunDebug(TInstrumentTier& st, bool on);

// --- Queries and service commands ---
// 0..255 (0 without an instrument); no value when the answer is not a code of that range.
std::optional<int> QueryTrigComparatorValue(TInstrumentTier& st);
void SendTrigCheckComparator(TInstrumentTier& st, bool on);
double QueryEventsTrigFreq(TInstrumentTier& st, bool force);
void StartTrigFreqMeasurement(TInstrumentTier& st, bool force);
bool IsTrigFreqReady(TInstrumentTier& st, bool force);
double QueryTrigFreqResult(TInstrumentTier& st, bool force);
void BreakTrigFreqMeasurement(TInstrumentTier& st);
std::optional<int> QueryTrigFreqMaxDivider(TInstrumentTier& st);
void ReadAdcInfoOfChannels(TInstrumentTier& st, bool force);
// Degrees C, smoothed over the readings since the last reset.
double ReadInstrumentTemperature(TInstrumentTier& st, bool reset, bool keep);
std::string ReadDebugInfo(TInstrumentTier& st, int n);  // n 0..3
// 1 locked, -256 not locked.
int TestPllInitial(TInstrumentTier& st);
// The report of the modules that did not answer; empty when all did (shown as a message otherwise).
std::string RunHardwareSelfTest(TInstrumentTier& st);
void SendProbeCommand(TInstrumentTier& st, const std::string& text);
void ProbeCommandWithAnswer(TInstrumentTier& st, const std::string& text, int n, bool wait, std::string& answer,
                            int delayMs);
// The channel set, then the start; sets AcqStreamingFlag when the instrument took it.
bool StartAcquisition(TInstrumentTier& st, uint8_t channelSet);
// A substitute converter code, 85..114.
int RandomCode85to114(TInstrumentTier& st);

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
