#pragma once
// The program state up to the display.
#include "instrument/InstrumentTier.h"
#include "display/DisplayState.h"

namespace zs {

struct TDisplayTier : TInstrumentTier {
    TDisplayState Display;
};

}  // namespace zs
