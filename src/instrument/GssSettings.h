#pragma once
// The GSS settings: which simulated generator feeds each channel, the five generators' waveforms,
// timing, levels, noise, jitter, edges, TDR/TDT circuits and patterns, and the service settings under
// Shadow:GSS. They are ordinary settings, stored with setups; their changes flag the simulated source.
namespace zs {

struct TInstrumentTier;

void RegisterGssCommands(TInstrumentTier& st);
// After a setup was loaded: the standard frequencies again, and the enabling that follows the
// channels' outputs.
void RefreshGssHandlers(TInstrumentTier& st);

// Generator of a channel 0..4, or 5 (Off); the trigger's "none" channel (16) reads as Off.
int GetSimGeneratorOfChannel(const TInstrumentTier& st, int ch);
int GetSimOutputKindOfChannel(const TInstrumentTier& st, int ch);
bool IsSimCablePhaseMode(const TInstrumentTier& st, int ch);
// Absolute 0, Relative 1; Off reads as A.
int GetSimParamModeOfGenerator(const TInstrumentTier& st, int gen);
// NRZ 0, RZ 1, PAM4 2; Off gives NRZ.
int GetSimPrbsModeOfGenerator(const TInstrumentTier& st, int gen);
// The cable delay of a channel: a fraction of the period in phase mode, else the cable length.
double CableDelayOf(const TInstrumentTier& st, int ch, double period);
// Sets the circuit of the generator that feeds a channel, when it has one.
void SetSimTdrCircuitOfChannel(TInstrumentTier& st, int ch, int circuit);
void SetSimTdtCircuitOfChannel(TInstrumentTier& st, int ch, int circuit);

}  // namespace zs
