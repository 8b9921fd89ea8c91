#pragma once
// The state of the analysis module, one member of the program state.
#include "analysis/Autoscale.h"
#include "analysis/LimitTest.h"
#include "analysis/MarkerState.h"
#include "analysis/MeasState.h"
#include "analysis/SpectrumMeas.h"
#include "analysis/histogram/HistState.h"
#include "analysis/math/FormulaEditor.h"
#include "analysis/math/MathFunctions.h"

namespace zs {

struct TAnalysisState {
    TMeasState Meas;                    // automatic measurements
    TMathState Math;                    // the math functions F1..F4
    THistState Histogram;               // the histogram function
    TDatabaseUnitState Database;        // the waveform database unit
    TFormulaEditorState FormulaEditor;  // the formula editor's text and keys
    TJitterState Jitter;                // the hit histograms of the jitter parameters
    TLimitTestState Limit;              // the limit test of the first four measured parameters
    TAutoscaleState Autoscale;          // the autoscale while it runs
    TMarkerState Markers;               // the markers M1 and M2
};

}  // namespace zs
