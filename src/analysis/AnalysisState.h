#pragma once
// The state of the analysis module, one member of the program state.
#include "analysis/MeasState.h"
#include "analysis/SpectrumMeas.h"
#include "analysis/math/FormulaEditor.h"

namespace zs {

struct TAnalysisState {
    TMeasState Meas;  // automatic measurements
    TFormulaEditorState FormulaEditor;
    TJitterState Jitter;  // the hit histograms of the jitter parameters
};

}  // namespace zs
