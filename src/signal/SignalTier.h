#pragma once
// The program state up to the signal model and the acquisition settings.
#include "core/CoreTier.h"
#include "signal/SignalState.h"

namespace zs {

struct TSignalTier : TCoreTier {
    TSignalState Signal;
};

}  // namespace zs
