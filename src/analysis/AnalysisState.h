#pragma once
// The state of the analysis module, one member of the program state.
#include "analysis/MeasState.h"
#include "analysis/math/FormulaEditor.h"

namespace zs {

struct TAnalysisState {
    TMeasState Meas;  // automatic measurements
    TFormulaEditorState FormulaEditor;
};

}  // namespace zs
