#pragma once
// The program state up to the instrument link and acquisition.
#include "signal/SignalTier.h"
#include "instrument/InstrumentState.h"

namespace zs {

struct TInstrumentTier : TSignalTier {
    TInstrumentState Instrument;
};

}  // namespace zs
