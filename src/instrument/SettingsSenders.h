#pragma once
// The instrument's own commands: the calibrator output, probe and service commands, the acquisition
// start, and the instrument queries of the trigger, system-information, calibration and service
// features. Each formats its command and sends it with the typed routines of the text protocol over
// the current link (nothing goes out without an instrument). The commands that settings of the
// channels, trigger, holdoff and timebase lead to are sent by the settings themselves
// (signal/SettingsCommands.h).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/TextCommands.h"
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
// The same reading in steps the main loop makes (the periodic ones): starts it, or looks whether its
// answer has come, never waiting; true once it is over, with the smoothed temperature (the last one
// stands when the answer did not come or was no temperature).
bool StepInstrumentTemperature(TInstrumentTier& st, TLinkExchange& x, bool reset, double& temperature);
std::string ReadDebugInfo(TInstrumentTier& st, int n);  // n 0..3
// 1 locked, -256 not locked.
int TestPllInitial(TInstrumentTier& st);
// The report of the modules that did not answer; empty when all did (shown as a message otherwise).
std::string RunHardwareSelfTest(TInstrumentTier& st);
void SendProbeCommand(TInstrumentTier& st, const std::string& text);
// A command of the front-panel probe module and its answer of n bytes: the command, delayMs (0..500) for
// the module, then the answer's query; with `wait` asked again while the module answers all "FF", up to
// the pass limit. Made at once (the answer empty without an instrument or after a failed exchange, which
// sets the communication-error flag) or in steps (TProbeExchange).
void ProbeCommandWithAnswer(TInstrumentTier& st, const std::string& text, int n, bool wait, std::string& answer,
                            int delayMs);
// The same in steps the main loop makes, never waiting: the module's delay is a due time, the answer an
// exchange.
class TProbeExchange {
public:
    void Start(const std::string& text, int n, bool wait, int delayMs);
    // True once over, with Answer(); false while the module's delay or the answer is still to come.
    bool Step(TInstrumentTier& st);
    bool Idle() const { return FPhase == TPhase::Idle; }
    // The next step is not due before this (the module's delay), or now.
    std::chrono::steady_clock::time_point Due() const { return FDue; }
    const std::string& Answer() const { return FAnswer; }
    void Reset();

private:
    enum class TPhase : uint8_t { Idle, Command, Delay, Answer, Done };
    TPhase FPhase = TPhase::Idle;
    std::string FText, FEmpty, FQuery, FAnswer;
    int FDelayMs = 0;
    bool FWait = false;
    int FPass = 0;
    std::chrono::steady_clock::time_point FDue{};
    TLinkExchange FX;
};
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
