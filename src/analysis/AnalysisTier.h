#pragma once
// The program state up to measurements, histograms and math.
#include "analysis/AnalysisState.h"
#include "display/DisplayTier.h"

namespace zs {

struct TAnalysisTier : TDisplayTier {
    TAnalysisState Analysis;
};

}  // namespace zs
