#pragma once
// The instrument commands as the simulated instrument of demo mode takes them: each value goes to the
// simulator (instrument/SimInstrument.h) or to the demo generators' settings; what the simulator has
// no counterpart for is left, each with its reason.
#include "signal/InstrumentCommands.h"

namespace zs {

struct TInstrumentTier;

// Gives the road the simulated instrument (done when the simulator is made).
void InstallSimulatedCommands(TInstrumentTier& st);

}  // namespace zs
