#pragma once
// The state of the core module, one member of the program state.
#include "core/InstrumentIdentity.h"

namespace zs {

struct TCoreState {
    TIdentityState Identity;  // the instrument's identity and versions
};

}  // namespace zs
