#pragma once
// The catalogue of automatic measurements: 53 parameters in 7 groups, each with its console mnemonic,
// the language key of its display name, the kind of unit its value carries, the sign class of its
// values, its picture and its side-menu caption.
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
inline constexpr int kMeasParamCount = 53;   // over all the groups
inline constexpr int kMeasSourceCount = 12;  // Ch1..Ch4, F1..F4, M1..M4
inline constexpr int kMeasSlotCount = 10;
inline constexpr int kMeasAllSources = 16;  // "every source" for the statistics resets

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

// The values a parameter can take, for the range its limits may span: any sign, positive only, or a
// duty cycle (0..100).
enum class TMeasSignClass : uint8_t { Free, Positive, Duty };

// One row per parameter, in the order of its group's check list (the row's place is its number):
// R(enumerator, console item, language key of the display name, unit kind, sign class, picture,
// side-menu caption). The enumerators, the console items, the display names, the units, the limit
// ranges, the pictures and the side-menu captions all come from these rows; what a parameter does
// (its algorithm and its marks on the screen) is a switch over the group's enum without a default,
// so the compiler names a parameter that lacks it. Delay numbers are bit coded: bit 1 the first
// source falling, bit 0 the second falling, bit 2 the last crossing of the second source.
#define ZS_MEAS_X_PARAMS(R)                                                                 \
    R(xpPeriod, "Period", "Period", Time, Positive, "Me_Period", "Period")                  \
    R(xpFrequency, "Freq", "Frequency", Hertz, Positive, "Me_Freq", "Frequency")            \
    R(xpPosWidth, "PosWidth", "PosWidth", Time, Positive, "Me_PWidth", "Pos Width")         \
    R(xpNegWidth, "NegWidth", "NegWidth", Time, Positive, "Me_NWidth", "Neg Width")         \
    R(xpRiseTime, "Rise", "RiseTime", Time, Positive, "Me_Rise", "Rise Time")               \
    R(xpFallTime, "Fall", "FallTime", Time, Positive, "Me_Fall", "Fall Time")               \
    R(xpPosDutyCycle, "PosDuty", "PosDutyCycle", Percent, Duty, "", "Pos DCycle")           \
    R(xpNegDutyCycle, "NegDuty", "NegDutyCycle", Percent, Duty, "", "Neg DCycle")           \
    R(xpPosCrossing, "PosCross", "PosCrossing", Time, Positive, "", "Pos Cross")            \
    R(xpNegCrossing, "NegCross", "NegCrossing", Time, Positive, "", "Neg Cross")            \
    R(xpBurstWidth, "BurstWidth", "BurstWidth", Time, Positive, "", "Burst Width")          \
    R(xpCycles, "Cycles", "Cycles", None, Positive, "", "Cycles")                           \
    R(xpTimeOfMax, "TimeOfMax", "Time_Maximum", Time, Positive, "", "Time@Max")             \
    R(xpTimeOfMin, "TimeOfMin", "Time_Minimum", Time, Positive, "", "Time@Min")             \
    R(xpPosJitterPp, "PosJitterPp", "PosJitterPp", Time, Positive, "", "Pos Jitter pp")     \
    R(xpPosJitterRMS, "PosJitterRMS", "PosJitterRMS", Time, Positive, "", "Pos Jitter rms") \
    R(xpNegJitterPp, "NegJitterPp", "NegJitterPp", Time, Positive, "", "Neg Jitter pp")     \
    R(xpNegJitterRMS, "NegJitterRMS", "NegJitterRMS", Time, Positive, "", "Neg Jitter rms")
#define ZS_MEAS_Y_PARAMS(R)                                                              \
    R(ypMax, "Max", "Maximum", Vertical, Free, "Me_Max", "Maximum")                      \
    R(ypMin, "Min", "Minimum", Vertical, Free, "Me_Min", "Minimum")                      \
    R(ypTop, "Top", "Top", Vertical, Positive, "Me_Top", "Top")                          \
    R(ypBase, "Base", "Base", Vertical, Free, "Me_Base", "Base")                         \
    R(ypPeakPeak, "PP", "PeakPeak", Vertical, Free, "Me_PP", "Peak-Peak")                \
    R(ypAmplitude, "Ampl", "Amplitude", Vertical, Positive, "", "Amplitude")             \
    R(ypMiddle, "Middle", "Middle", Vertical, Free, "", "Middle")                        \
    R(ypMean, "Mean", "Mean", Vertical, Free, "", "Mean")                                \
    R(ypCycleMean, "CycMean", "CycleMean", Vertical, Positive, "", "Cycle Mean")         \
    R(ypDcRMS, "dcRMS", "dcRMS", Vertical, Positive, "", "dc RMS")                       \
    R(ypCycleDcRMS, "CycDcRMS", "CycleDcRMS", Vertical, Free, "", "Cycle dc RMS")        \
    R(ypAcRMS, "acRMS", "acRMS", Vertical, Free, "", "ac RMS")                           \
    R(ypCycleAcRMS, "CycAcRMS", "CycleAcRMS", Vertical, Free, "", "Cycle ac RMS")        \
    R(ypPosOvershoot, "PosOver", "PosOvershoot", Percent, Positive, "", "Pos Overshoot") \
    R(ypNegOvershoot, "NegOver", "NegOvershoot", Percent, Positive, "", "Neg Overshoot") \
    R(ypArea, "Area", "Area", VerticalTime, Free, "", "Area")                            \
    R(ypCycleArea, "CycArea", "CycleArea", VerticalTime, Positive, "", "Cycle Area")
#define ZS_MEAS_DELAY_PARAMS(R)                                           \
    R(dpDelay1R1R, "Del1R1R", "Delay1R1R", Time, Free, "", "Delay 1R-1R") \
    R(dpDelay1R1F, "Del1R1F", "Delay1R1F", Time, Free, "", "Delay 1R-1F") \
    R(dpDelay1F1R, "Del1F1R", "Delay1F1R", Time, Free, "", "Delay 1F-1R") \
    R(dpDelay1F1F, "Del1F1F", "Delay1F1F", Time, Free, "", "Delay 1F-1F") \
    R(dpDelay1RnR, "Del1RnR", "Delay1RnR", Time, Free, "", "Delay 1R-nR") \
    R(dpDelay1RnF, "Del1RnF", "Delay1RnF", Time, Free, "", "Delay 1R-nF") \
    R(dpDelay1FnR, "Del1FnR", "Delay1FnR", Time, Free, "", "Delay 1F-nR") \
    R(dpDelay1FnF, "Del1FnF", "Delay1FnF", Time, Free, "", "Delay 1F-nF")
#define ZS_MEAS_PHASE_PARAMS(R)                                                   \
    R(phDegree, "PhaseDeg", "PhaseDeg", Degree, Free, "Me_Phase", "Phase Degree") \
    R(phRadian, "PhaseRad", "PhaseRad", Radian, Free, "Me_Phase", "Phase Radian") \
    R(phPercent, "PhasePerc", "PhasePerc", Percent, Free, "Me_Phase", "Phase %")
#define ZS_MEAS_GAIN_PARAMS(R)                                   \
    R(gpGain, "Gain", "Gain", None, Positive, "Me_Gain", "Gain") \
    R(gpGainDb, "DBGain", "Gain_dB", Decibel, Free, "Me_Gain", "Gain dB")
#define ZS_MEAS_FFT_FREQ_PARAMS(R)                                      \
    R(ffFreq, "Freq", "FFT_Freq", Hertz, Positive, "", "FFT Frequency") \
    R(ffDeltaFreq, "DFreq", "FFT_dFreq", Hertz, Positive, "", "FFT dFrequency")
#define ZS_MEAS_FFT_MAGN_PARAMS(R)                                                        \
    R(fmMagn, "Magn", "FFT_Magnit", FFTMagnitude, Positive, "", "FFT Magnitude")          \
    R(fmDeltaMagn, "DMagn", "FFT_dMagnit", FFTDeltaMagnitude, Free, "", "FFT dMagnitude") \
    R(fmTHD, "TDH", "THD", Percent, Positive, "", "THD")

#define ZS_MEAS_ENUMERATOR(name, ...) name,
enum TXParam : uint8_t { ZS_MEAS_X_PARAMS(ZS_MEAS_ENUMERATOR) };
enum TYParam : uint8_t { ZS_MEAS_Y_PARAMS(ZS_MEAS_ENUMERATOR) };
enum TDelayParam : uint8_t { ZS_MEAS_DELAY_PARAMS(ZS_MEAS_ENUMERATOR) };
enum TPhaseParam : uint8_t { ZS_MEAS_PHASE_PARAMS(ZS_MEAS_ENUMERATOR) };
enum TGainParam : uint8_t { ZS_MEAS_GAIN_PARAMS(ZS_MEAS_ENUMERATOR) };
enum TFFTFreqParam : uint8_t { ZS_MEAS_FFT_FREQ_PARAMS(ZS_MEAS_ENUMERATOR) };
enum TFFTMagnParam : uint8_t { ZS_MEAS_FFT_MAGN_PARAMS(ZS_MEAS_ENUMERATOR) };
#undef ZS_MEAS_ENUMERATOR

// Number of parameters of a group (18, 17, 8, 3, 2, 2, 3).
int ParamCountOfGroup(int group);
// Suffix of the group's check-list mnemonic ("XParam", "YParam", "DualParDelay", ...).
const char* GroupListName(int group);
// The group's console items, comma separated.
const char* GroupConsoleItems(int group);
// Language key of the display name; empty outside the catalogue.
std::string ParamNameKey(int group, int number);
TMeasUnitKind ParamUnitKind(int group, int number);
TMeasSignClass ParamSignClass(int group, int number);
// The parameter's picture in the side menu and the limit list (empty: none).
const char* ParamPictureName(int group, int number);
// The caption of the parameter's button in the side menu; empty outside the catalogue.
const char* ParamMenuCaption(int group, int number);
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
