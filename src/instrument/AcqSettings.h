#pragma once
// The Acq:* settings: how acquisitions are combined (sample, average, envelopes, peak detect, high
// resolution, segmented), when running stops and what happens then, and the segmented-acquisition
// parameters. Their change procedures keep the engine's mirror of the values in step.
#include <cstdint>
#include <string>

#include "instrument/AcquisitionState.h"

namespace zs {

struct TInstrumentTier;

void RegisterAcqCommands(TInstrumentTier& st);
void RefreshAcqHandlers(TInstrumentTier& st);

void ApplyAcqMode(TInstrumentTier& st);
void ApplyHiRes(TInstrumentTier& st);
// Sampling mode 0 real time, 1 random equivalent time, 2 roll: the modes it can't do are disabled.
void DisableAcqModesForSampling(TInstrumentTier& st, int samplingMode);
void SetAcqModeAverage(TInstrumentTier& st);
void SetAcqModeSample(TInstrumentTier& st);
// The segment count's maximum from the room in the signal objects.
void CalcMaxNSegments(TInstrumentTier& st);
// The points a segment takes in the instrument's memory: p rounded to the nearest of 1, 2, 10, 20,
// 100, ... (by ratio) and doubled when that falls below p.
int64_t SegmentMemoryPoints(int64_t p);

int AcqModeIndexNoSegmented(const TInstrumentTier& st);
bool IsAcqModeAverage(const TInstrumentTier& st);
bool IsAcqModeSegmented(const TInstrumentTier& st);
uint8_t HiResChannelMask(const TInstrumentTier& st);
int HiResWindowPoints(const TInstrumentTier& st);
bool IsHiResChannel(const TInstrumentTier& st, int ch);
// Points per acquisition: the record length (divided by the interleave step in random equivalent
// time); withReserve adds the deskew points and their margins.
double AcqModePointCount(TInstrumentTier& st, bool withReserve);
double PeakDetectRatio(TInstrumentTier& st);
// The interleave step of random equivalent time (1 otherwise).
int RandomEtInterleaveStep(const TInstrumentTier& st);

// The first input buffers of a cycle: high resolution for the HighRes channels, simple otherwise.
void PrepareInputBuffers(TInstrumentTier& st);

// Segment settings, 0-based.
int GetSelectedSegment(const TInstrumentTier& st);
void SetSelectedSegment(TInstrumentTier& st, int index);
int GetFirstSegment(const TInstrumentTier& st);
void SetFirstSegment(TInstrumentTier& st, int index);
int GetLastSegment(const TInstrumentTier& st);
void SetLastSegment(TInstrumentTier& st, int index);
// The segments acquired bound SelectedSeg, FirstSegm and LastSegm.
void SetAcquiredSegmentCount(TInstrumentTier& st, int count);

// The autosave base and the extension of Acq:FileFormat.
std::string AcqFileNameBase(const TInstrumentTier& st);
std::string AcqFileExtension(const TInstrumentTier& st);
int AcqFileFormat(const TInstrumentTier& st);

}  // namespace zs
