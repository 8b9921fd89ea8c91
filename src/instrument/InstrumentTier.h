#pragma once
// The program state up to the instrument link and acquisition.
#include "instrument/InstrumentState.h"
#include "signal/SignalTier.h"

namespace zs {

struct TInstrumentTier : TSignalTier {
    TInstrumentState Instrument;
};

}  // namespace zs
