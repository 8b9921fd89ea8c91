#pragma once
// The program state up to the display.
#include "display/DisplayState.h"
#include "instrument/InstrumentTier.h"

namespace zs {

struct TDisplayTier : TInstrumentTier {
    TDisplayState Display;
};

}  // namespace zs
