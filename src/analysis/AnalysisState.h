#pragma once
// The state of the analysis module, one member of the program state.
#include "analysis/MeasState.h"
#include "analysis/math/MathFunctions.h"

namespace zs {

struct TAnalysisState {
    TMeasState Meas;  // automatic measurements
    TMathState Math;  // the math functions F1..F4
};

}  // namespace zs
