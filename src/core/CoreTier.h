#pragma once
// The program state up to the application core (see framework/FrameworkTier.h).
#include "core/CoreState.h"
#include "framework/FrameworkTier.h"

namespace zs {

struct TCoreTier : TFrameworkTier {
    TCoreState Core;
};

}  // namespace zs
