#pragma once
// The catalogue of automatic measurements: 53 parameters in 7 groups, each with its console mnemonic,
// the language key of its display name and the kind of unit its value carries.
#include <cstdint>
#include <string>

namespace zs {

class TCustomSignalObj;

enum TParamGroup : uint8_t {
    tpgXParams,
    tpgYParams,
    tpgDualSignDelay,
    tpgDualSignPhase,
    tpgDualSignGain,
    tpgFFTFreq,
    tpgFFTMagn,
};
inline constexpr int kParamGroupCount = 7;
inline constexpr int kMeasSourceCount = 12;  // Ch1..Ch4, F1..F4, M1..M4
inline constexpr int kMeasSlotCount = 10;
inline constexpr int kMeasAllSources = 16;  // "every source" for the statistics resets

// Numbers of the parameters the algorithms branch on.
enum TXParam : uint8_t {
    xpPeriod,
    xpFrequency,
    xpPosWidth,
    xpNegWidth,
    xpRiseTime,
    xpFallTime,
    xpPosDutyCycle,
    xpNegDutyCycle,
    xpPosCrossing,
    xpNegCrossing,
    xpBurstWidth,
    xpCycles,
    xpTimeOfMax,
    xpTimeOfMin,
    xpPosJitterPp,
    xpPosJitterRMS,
    xpNegJitterPp,
    xpNegJitterRMS,
};
enum TYParam : uint8_t {
    ypMax,
    ypMin,
    ypTop,
    ypBase,
    ypPeakPeak,
    ypAmplitude,
    ypMiddle,
    ypMean,
    ypCycleMean,
    ypDcRMS,
    ypCycleDcRMS,
    ypAcRMS,
    ypCycleAcRMS,
    ypPosOvershoot,
    ypNegOvershoot,
    ypArea,
    ypCycleArea,
};

// The unit a parameter's value carries.
enum class TMeasUnitKind : uint8_t {
    Time,
    Vertical,
    VerticalTime,
    Hertz,
    Percent,
    Degree,
    Radian,
    Decibel,
    None,
    FFTMagnitude,
    FFTDeltaMagnitude
};

// Number of parameters of a group (18, 17, 8, 3, 2, 2, 3).
int ParamCountOfGroup(int group);
// Suffix of the group's check-list mnemonic ("XParam", "YParam", "DualParDelay", ...).
const char* GroupListName(int group);
// The group's console items, comma separated.
const char* GroupConsoleItems(int group);
// Language key of the display name; empty outside the catalogue.
std::string ParamNameKey(int group, int number);
TMeasUnitKind ParamUnitKind(int group, int number);
// The unit text of a parameter measured on a signal.
std::string ParamUnitText(int group, int number, const TCustomSignalObj& signal);
// The group of a list name suffix, or -1.
int GroupOfListName(const std::string& name);

inline bool IsTwoSourceGroup(int group) {
    return group == tpgDualSignDelay || group == tpgDualSignPhase || group == tpgDualSignGain;
}
inline bool IsSpectrumGroup(int group) { return group == tpgFFTFreq || group == tpgFFTMagn; }
inline bool IsJitterParam(int group, int number) {
    return group == tpgXParams && number >= xpPosJitterPp && number <= xpNegJitterRMS;
}

// Mnemonic of a measurable source ("Ch1".."M4").
std::string MeasSourceMnemonic(int source);

}  // namespace zs
