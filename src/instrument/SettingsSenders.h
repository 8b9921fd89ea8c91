#pragma once
// The instrument's own commands: the calibrator output, probe and service commands, the acquisition
// start, and the instrument queries of the trigger, system-information, calibration and service
// features. Each formats its command and sends it with the typed routines of the text protocol over
// the current link (nothing goes out without an instrument). The commands that settings of the
// channels, trigger, holdoff and timebase lead to are sent by the settings themselves
// (signal/SettingsCommands.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "signal/SettingsCommands.h"

namespace zs {

struct TInstrumentTier;

// Installs the instrument hooks that clear the senders' cache and re-send what the instrument loses,
// and the core's hooks of the PLL test, the module self-test and the converter descriptions.
void InstallSettingsSenders(TInstrumentTier& st);

// --- Senders ---
void SendFrameIpDisable(TInstrumentTier& st, bool on);
void SendTbPhasing(TInstrumentTier& st, bool on, int n);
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
