#pragma once
// One measured parameter slot: which parameter of which source, its latest value with its unit, the
// statistics of its values, the limit-test counts and the annotation labels its algorithm places.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/MeasCatalogue.h"
#include "analysis/StatH.h"

namespace zs {

// An annotation label as the measurement places it: screen quanta of what was found, and the text,
// colour and view the result page gives it. The display draws it.
struct TMeasAnnLabel {
    int QuantX = 0;
    int QuantY = 0;
    int QuantX2 = 0;
    bool SinglePeriod = false;
    bool On = false;
    bool Defined = false;  // defined for the annotated slot
    int Layer = 1;         // 1: the slot's source, 2: its second source
    bool Yellow = false;
    int View = 0;
    std::string Text;
};
inline constexpr int kMeasAnnCount = 8;
// Labels 1..8 are elements 0..7.
using TMeasAnns = std::array<TMeasAnnLabel, kMeasAnnCount>;
// QuantX of a label whose place has not been found yet.
inline constexpr int kAnnQuantUnset = -1000000;

class TParameterOfMeas {
public:
    TParameterOfMeas(int source, int number, TParamGroup group, int source2);

    TParamGroup ParamsGroup() const { return FParamsGroup; }
    int ParamsNumber() const { return FParamsNumber; }
    int Istoch() const { return FIstoch; }
    int Istoch2() const { return FIstoch2; }
    double Resultat() const { return FResultat; }
    const std::string& Razmernostj() const { return FRazmernostj; }
    // The display name's language key.
    std::string ParamNameKey() const { return zs::ParamNameKey(FParamsGroup, FParamsNumber); }

    TStatH* StatOfParam() const { return FStatOfParam.get(); }
    // Frees old statistics and starts new ones for the slot, in the given mode.
    void CreateStatisticForParameter(int slot, const std::string& rowName, TStatisticMode mode, uint16_t coefficient);
    void SetModeForStatOfParam(TStatisticMode mode, uint16_t coefficient);
    // Stores the value and its unit; a value is added to the statistics (which must exist).
    void AddNextMeasure(const std::string& unit, double value);

    bool LimitPossible() const { return FLimitPossible; }
    void SetLimitPossible(bool v) { FLimitPossible = v; }
    bool LimitsUpLowCenterSpecified() const { return FLimitsUpLowCenterSpecified; }
    void SetLimitsUpLowCenterSpecified(bool v) { FLimitsUpLowCenterSpecified = v; }
    uint32_t CheckedWfms() const { return FCheckedWfms; }
    uint32_t FailedWfms() const { return FFailedWfms; }
    void SetCheckedWfms(uint32_t v) { FCheckedWfms = v; }
    void SetFailedWfms(uint32_t v) { FFailedWfms = v; }

    // Kept with the slot; they have no effect here.
    bool HisticonOn() const { return FHisticonOn; }
    uint8_t IconResourceIndex() const { return FIconResourceIndex; }
    const std::string& IconResourceName() const { return FIconResourceName; }

    TMeasAnns Anns{};

private:
    TParamGroup FParamsGroup;
    uint8_t FParamsNumber;
    uint8_t FIstoch;
    uint8_t FIstoch2;
    double FResultat;
    std::string FRazmernostj;
    std::unique_ptr<TStatH> FStatOfParam;
    bool FLimitPossible = false;
    bool FLimitsUpLowCenterSpecified = false;
    uint32_t FCheckedWfms = 0;
    uint32_t FFailedWfms = 0;
    bool FHisticonOn = false;
    uint8_t FIconResourceIndex = 0;
    std::string FIconResourceName;
};

}  // namespace zs
