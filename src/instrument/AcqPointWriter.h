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
void ChannelCodeToVolts(const TInstrumentTier& st, int ch, double& gain, double& offset);

void SetupSignalsForAcquisition(TInstrumentTier& st, uint8_t channelMask);
// Gives each channel that holds no record yet (none acquired since the start or since its record was
// dropped) the view its settings give, so that what names a record's scales names the settings' until
// the first acquisition.
void ViewChannelsWithoutRecord(TInstrumentTier& st);
void SetupSignalForPainting(TInstrumentTier& st, int ch);
// The channels' records go, and each signal takes the view the settings give it now: a run that acquired
// for itself (a calibration) leaves no record of its own set-up for the screen, the Scales page, the
// analyses or a transfer to read.
void DropChannelRecords(TInstrumentTier& st);

void FlushInputBuffers(TInstrumentTier& st);
void FlushSegmentBuffers(TInstrumentTier& st);
void MoveChannelPoints(TInstrumentTier& st, int ch, bool paint);
// One value (a dithered code) at point i of the part (before the equivalent-time interleave).
void WriteAcquiredPoint(TInstrumentTier& st, int ch, int i, bool paint, double code);
void RollAppendPoints(TInstrumentTier& st, int n, uint8_t channelMask);
void ContinueRandomSignalParts(TInstrumentTier& st);

// Installs the acquisition start, the re-sending of the instrument state, the set-up, the writer and
// the interpolator into the acquisition hooks.
void InstallAcquisitionWriter(TInstrumentTier& st);

}  // namespace zs
