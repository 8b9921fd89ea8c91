#pragma once
// The state of the integrity module, one member of the program state.
#include "integrity/EyeState.h"
#include "integrity/JitterState.h"
#include "integrity/MaskState.h"
#include "integrity/TdrState.h"

namespace zs {

struct TIntegrityState {
    TEyeState Eye;
    TTdrState Tdr;
    TJitterUnitState Jitter;
    TMaskState Mask;
};

}  // namespace zs
