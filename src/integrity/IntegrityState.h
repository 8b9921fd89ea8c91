#pragma once
// The state of the integrity module, one member of the program state.
#include "integrity/EyeState.h"
#include "integrity/MaskState.h"

namespace zs {

struct TIntegrityState {
    TEyeState Eye;
    TMaskState Mask;
};

}  // namespace zs
