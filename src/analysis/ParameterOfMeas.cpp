/*
 * Keeps one measured parameter's identity, latest result and unit, and feeds valid results to its
 * statistics, which are optional.
 */
#include "analysis/ParameterOfMeas.h"

#include "signal/SignalTypes.h"

namespace zs {

TParameterOfMeas::TParameterOfMeas(int source, int number, TParamGroup group, int source2)
    : FParamsGroup(group),
      FParamsNumber(static_cast<uint8_t>(number)),
      FIstoch(static_cast<uint8_t>(source)),
      FIstoch2(static_cast<uint8_t>(source2)),
      FResultat(NoPointValue) {}

void TParameterOfMeas::CreateStatisticForParameter(int slot, const std::string& rowName, TStatisticMode mode,
                                                   uint16_t coefficient) {
    // A repeated call discards the previous object with its collected items; the mode is set last
    // because SetModeForStatOfParam does nothing without an object.
    FStatOfParam = std::make_unique<TStatH>();
    FStatOfParam->SetNumberOfMeasures(slot);
    FStatOfParam->SetName(rowName);
    SetModeForStatOfParam(mode, coefficient);
}

void TParameterOfMeas::SetModeForStatOfParam(TStatisticMode mode, uint16_t coefficient) {
    if (FStatOfParam) FStatOfParam->SetMode(mode, coefficient);
}

void TParameterOfMeas::AddNextMeasure(const std::string& unit, double value) {
    FResultat = value;
    FRazmernostj = unit;
    // NoPointValue, anything below it and NaN still replace the result above but stay out of the
    // statistics.
    if (FStatOfParam && value > NoPointValue) FStatOfParam->AddItem(value, 1);
}

}  // namespace zs
