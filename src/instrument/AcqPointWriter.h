#pragma once
// The per-signal set-up before each acquisition and the writer that moves buffered converter codes
// into the channel signals: each code is dithered, turned into volts and combined with the stored
// point by the acquisition mode, then painted on the channel's layers. Roll mode shifts the record
// and appends instead. The writer allocates nothing: it works on the signals' own point arrays.
#include <cstdint>

#include "instrument/AcquisitionState.h"

namespace zs {

struct TInstrumentTier;

// The point-combining rule of an acquisition mode; the envelopes store plainly on the first
// acquisition of a cycle.
int AcqPointModeFor(TAcqMode mode, bool firstOfCycle);

// volts = code x gain + offset, from the channel's converter description, offset and attenuation.
void ChannelCodeToVolts(const TInstrumentTier& state, int ch, double& gain, double& offset);

void SetupSignalsForAcquisition(TInstrumentTier& state, uint8_t channelMask);
void SetupSignalForPainting(TInstrumentTier& state, int ch);

void FlushInputBuffers(TInstrumentTier& state);
void FlushSegmentBuffers(TInstrumentTier& state);
void MoveChannelPoints(TInstrumentTier& state, int ch, bool paint);
// One value (a dithered code) at point i of the part (before the equivalent-time interleave).
void WriteAcquiredPoint(TInstrumentTier& state, int ch, int i, bool paint, double code);
void RollAppendPoints(TInstrumentTier& state, int n, uint8_t channelMask);
void ContinueRandomSignalParts(TInstrumentTier& state);

// Installs the acquisition start, the re-sending of the instrument state, the set-up, the writer and
// the interpolator into the acquisition hooks.
void InstallAcquisitionWriter(TInstrumentTier& state);

}  // namespace zs
