#pragma once
// The trigger settings under "Trig:": mode, the analog ("HF") trigger with its source, style and the
// per-channel level, slope, sensitivity and hysteresis, the shared/independent copy, the logic, pulse
// and advanced trigger trees (settings only), the level presets and the frequency queries. The holdoff
// and pattern-lock settings are filed by the same registration (HoldoffSettings.h).
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace zs {

class TAppleHandler;
class TDoubleEditApplHandler;
class TRadioSwApplHandler;
class TOnOffAppleHandler;
class TSourceApplHandler;
struct TSignalTier;

enum TTriggerStyle : int { tsEdge = 0, tsDivider = 1, tsClkRecovery = 2, tsIntClock = 3, tsExtPrescal = 4 };
enum TTriggerSensitivity : int { tsHigh = 0, tsLow = 1, tsVar = 2 };
enum TTriggerSlope : int { tslPos = 0, tslNeg = 1, tslBiSlope = 2 };

// The level presets of the logic and pulse triggers: "User", "Set50" and then the standards.
std::string TriggerLevelPresetItems();
// The volts of a preset item; false for User and Set50.
bool TriggerLevelPresetValue(int item, double& volts);

struct TTriggerChannelHandlers {
    TDoubleEditApplHandler* Level = nullptr;
    TRadioSwApplHandler* Slope = nullptr;
    TRadioSwApplHandler* Sensitivity = nullptr;
    TDoubleEditApplHandler* Hyst = nullptr;
    TDoubleEditApplHandler* LogicLevel = nullptr;
    TRadioSwApplHandler* LogicPreset = nullptr;
    TRadioSwApplHandler* Threshold = nullptr;
    TDoubleEditApplHandler* ClockLevel = nullptr;
    TDoubleEditApplHandler* DataLevel = nullptr;
    TDoubleEditApplHandler* PulseLevel = nullptr;
    TDoubleEditApplHandler* PulseLowLevel = nullptr;
};

struct TTriggerUnit {
    TRadioSwApplHandler* Mode = nullptr;
    TRadioSwApplHandler* Shared = nullptr;
    TRadioSwApplHandler* Source = nullptr;
    TRadioSwApplHandler* Style = nullptr;
    TDoubleEditApplHandler* IntClkPeriod = nullptr;
    std::array<TTriggerChannelHandlers, 4> Ch{};
    TOnOffAppleHandler* LowJitter = nullptr;
    TDoubleEditApplHandler* RefFreq = nullptr;
    TAppleHandler* RefFreqLabel = nullptr;
    TAppleHandler* RefDivider = nullptr;
    TRadioSwApplHandler* LogicStyle = nullptr;
    TRadioSwApplHandler* LogicClkSource = nullptr;
    TSourceApplHandler* LogicSrcForLvl = nullptr;
    TRadioSwApplHandler* TriggerWhen = nullptr;
    TDoubleEditApplHandler* PattTime = nullptr;
    TRadioSwApplHandler* StpHldClkSource = nullptr;
    TRadioSwApplHandler* StpHldDataSource = nullptr;
    TRadioSwApplHandler* StpHldPreset = nullptr;
    TRadioSwApplHandler* PulseStyle = nullptr;
    TRadioSwApplHandler* PulseSource = nullptr;
    TRadioSwApplHandler* PulseSlope = nullptr;
    TRadioSwApplHandler* PulsePreset = nullptr;

    // Levels as a user, a client or a setup last set them; the hysteresis kept when Var was left.
    std::array<double, 4> RememberedLevel{};
    std::array<double, 4> VarHysteresis{70, 70, 70, 70};
    std::array<int, 4> SensitivityBefore{};
    std::chrono::steady_clock::time_point LastTriggerTime{};
    bool TriggeredShown = false;
    bool CopyingShared = false;
};

// Registration: the trigger tree, then holdoff and pattern lock.
void CreateTriggerCommands(TSignalTier& st);

int GetTriggerMode(const TSignalTier& st);  // 0 Free, 1 Trig (always Trig with IntClock)
int GetTriggerStyle(const TSignalTier& st);
bool IsClockRecoveryTrigger(const TSignalTier& st);
// The source value; on models without four channels the fourth item reads as 4 (the external input).
int GetTriggerSource(const TSignalTier& st);
int GetTriggerInputIndex(const TSignalTier& st);
// The source channel, or snNone with IntClock, ExtPrescal or the external input.
int GetTriggerChannelOrNone(const TSignalTier& st);
bool IsTriggerChannel(const TSignalTier& st, int ch);
int GetTriggerSlope(const TSignalTier& st, int ch);
int GetTriggerSensitivity(const TSignalTier& st, int ch);
double GetTriggerHysteresis(const TSignalTier& st, int ch);
double GetTriggerLevelRaw(const TSignalTier& st, int ch);
// The level in the channel's attenuated units and back.
double GetTriggerLevel(const TSignalTier& st, int ch);
void SetTriggerLevel(TSignalTier& st, int ch, double volts);
int GetTriggerPrescaler(const TSignalTier& st);
double GetTriggerZeroTimeCorrection(TSignalTier& st, int input);
std::string GetTriggerSourceName(const TSignalTier& st);
int GetTriggerHardwareKind(const TSignalTier& st);
void UpdateTriggerStatusText(TSignalTier& st, bool triggered);
void UpdateTriggerSourceList(TSignalTier& st);
void RefreshTriggerHandlers(TSignalTier& st);
void DisableLowJitterTrigger(TSignalTier& st);
void RefreshTriggerAfterSamplingModeChange(TSignalTier& st, bool closeMenu);
void ApplyTriggerStyleEnablement(TSignalTier& st);

}  // namespace zs
