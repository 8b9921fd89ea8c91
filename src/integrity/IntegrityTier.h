#pragma once
// The program state up to the signal-integrity analyses.
#include "analysis/AnalysisTier.h"
#include "integrity/IntegrityState.h"

namespace zs {

struct TIntegrityTier : TAnalysisTier {
    TIntegrityState Integrity;
};

}  // namespace zs
