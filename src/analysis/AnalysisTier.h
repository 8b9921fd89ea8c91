#pragma once
// The program state up to measurements, histograms and math.
#include "display/DisplayTier.h"
#include "analysis/AnalysisState.h"

namespace zs {

struct TAnalysisTier : TDisplayTier {
    TAnalysisState Analysis;
};

}  // namespace zs
