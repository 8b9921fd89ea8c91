#pragma once
// Demo mode's simulated instrument in the program: creates the simulated source and instrument,
// lets them read the GSS, trigger and interpolator settings, and installs the hooks through which
// the senders, the acquisition start, the stream decoder and the trigger settings reach them.
namespace zs {

struct TInstrumentTier;

void InstallSimulatedInstrument(TInstrumentTier& st);

}  // namespace zs
