#include "analysis/MeasCatalogue.h"

#include <array>

#include "signal/SignalObj.h"

namespace zs {

namespace {

struct TGroupInfo {
    const char* List;
    const char* Items;
    int Count;
};

const std::array<TGroupInfo, kParamGroupCount> kGroups = {{
    {"XParam",
     "Period,Freq,PosWidth,NegWidth,Rise,Fall,PosDuty,NegDuty,PosCross,NegCross,BurstWidth,Cycles,TimeOfMax,"
     "TimeOfMin,PosJitterPp,PosJitterRMS,NegJitterPp,NegJitterRMS",
     18},
    {"YParam",
     "Max,Min,Top,Base,PP,Ampl,Middle,Mean,CycMean,dcRMS,CycDcRMS,acRMS,CycAcRMS,PosOver,NegOver,Area,CycArea", 17},
    {"DualParDelay", "Del1R1R,Del1R1F,Del1F1R,Del1F1F,Del1RnR,Del1RnF,Del1FnR,Del1FnF", 8},
    {"DualParPhase", "PhaseDeg,PhaseRad,PhasePerc", 3},
    {"DualParGain", "Gain,DBGain", 2},
    {"XFFTPar", "Freq,DFreq", 2},
    {"YFFTPar", "Magn,DMagn,TDH", 3},
}};

const char* const kXKeys[] = {"Period",       "Frequency",    "PosWidth",     "NegWidth",     "RiseTime",
                              "FallTime",     "PosDutyCycle", "NegDutyCycle", "PosCrossing",  "NegCrossing",
                              "BurstWidth",   "Cycles",       "Time_Maximum", "Time_Minimum", "PosJitterPp",
                              "PosJitterRMS", "NegJitterPp",  "NegJitterRMS"};
const char* const kYKeys[] = {"Maximum",    "Minimum",      "Top",          "Base",  "PeakPeak",   "Amplitude",
                              "Middle",     "Mean",         "CycleMean",    "dcRMS", "CycleDcRMS", "acRMS",
                              "CycleAcRMS", "PosOvershoot", "NegOvershoot", "Area",  "CycleArea"};
const char* const kPhaseKeys[] = {"PhaseDeg", "PhaseRad", "PhasePerc"};
const char* const kGainKeys[] = {"Gain", "Gain_dB"};
const char* const kFFTFreqKeys[] = {"FFT_Freq", "FFT_dFreq"};
const char* const kFFTMagnKeys[] = {"FFT_Magnit", "FFT_dMagnit", "THD"};

const std::array<const char*, kMeasSourceCount> kSourceMnemonics = {"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2",
                                                                    "F3",  "F4",  "M1",  "M2",  "M3", "M4"};

bool InGroup(int group, int number) {
    return group >= 0 && group < kParamGroupCount && number >= 0 && number < ParamCountOfGroup(group);
}

}  // namespace

int ParamCountOfGroup(int group) {
    if (group < 0 || group >= kParamGroupCount) return 0;
    return kGroups[static_cast<size_t>(group)].Count;
}

const char* GroupListName(int group) { return kGroups.at(static_cast<size_t>(group)).List; }
const char* GroupConsoleItems(int group) { return kGroups.at(static_cast<size_t>(group)).Items; }

int GroupOfListName(const std::string& name) {
    for (int g = 0; g < kParamGroupCount; ++g)
        if (name == kGroups[static_cast<size_t>(g)].List) return g;
    return -1;
}

std::string ParamNameKey(int group, int number) {
    if (!InGroup(group, number)) return {};
    const size_t n = static_cast<size_t>(number);
    switch (group) {
        case tpgXParams: return kXKeys[n];
        case tpgYParams: return kYKeys[n];
        case tpgDualSignDelay: {
            // Bit 1: source 1 falling; bit 0: source 2 falling; bit 2: the last crossing of source 2.
            std::string k = "Delay1";
            k += (number & 2) ? 'F' : 'R';
            k += (number & 4) ? 'n' : '1';
            k += (number & 1) ? 'F' : 'R';
            return k;
        }
        case tpgDualSignPhase: return kPhaseKeys[n];
        case tpgDualSignGain: return kGainKeys[n];
        case tpgFFTFreq: return kFFTFreqKeys[n];
        default: return kFFTMagnKeys[n];
    }
}

TMeasUnitKind ParamUnitKind(int group, int number) {
    using K = TMeasUnitKind;
    switch (group) {
        case tpgXParams:
            switch (number) {
                case xpFrequency: return K::Hertz;
                case xpPosDutyCycle:
                case xpNegDutyCycle: return K::Percent;
                case xpCycles: return K::None;
                default: return K::Time;
            }
        case tpgYParams:
            if (number == ypPosOvershoot || number == ypNegOvershoot) return K::Percent;
            if (number == ypArea || number == ypCycleArea) return K::VerticalTime;
            return K::Vertical;
        case tpgDualSignDelay: return K::Time;
        case tpgDualSignPhase: return number == 0 ? K::Degree : number == 1 ? K::Radian : K::Percent;
        case tpgDualSignGain: return number == 0 ? K::None : K::Decibel;
        case tpgFFTFreq: return K::Hertz;
        default: return number == 0 ? K::FFTMagnitude : number == 1 ? K::FFTDeltaMagnitude : K::Percent;
    }
}

std::string ParamUnitText(int group, int number, const TCustomSignalObj& signal) {
    using K = TMeasUnitKind;
    switch (ParamUnitKind(group, number)) {
        case K::Time: return signal.Dimens_X_Auxiliary();
        case K::Vertical:
        case K::FFTMagnitude: return signal.OsnEdinicaYZoom();
        case K::FFTDeltaMagnitude: {
            // A difference of two levels in dBV is a ratio.
            const std::string u = signal.OsnEdinicaYZoom();
            return u == "dBV" ? std::string("dB") : u;
        }
        case K::VerticalTime: return signal.OsnEdinicaYZoom() + signal.Dimens_X_Auxiliary();
        case K::Hertz: return "Hz";
        case K::Percent: return "%";
        case K::Degree: return "\xC2\xB0";
        case K::Radian: return "rad";
        case K::Decibel: return "dB";
        case K::None: return {};
    }
    return {};
}

std::string MeasSourceMnemonic(int source) { return kSourceMnemonics.at(static_cast<size_t>(source)); }

}  // namespace zs
