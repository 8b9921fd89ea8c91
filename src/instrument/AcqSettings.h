#pragma once
// The Acq:* settings: how acquisitions are combined (sample, average, envelopes, peak detect, high
// resolution, segmented), when running stops and what happens then, and the segmented-acquisition
// parameters. Their change procedures keep the engine's mirror of the values in step.
#include <cstdint>
#include <string>

#include "instrument/AcquisitionState.h"

namespace zs {

struct TProgramState;

void RegisterAcqCommands(TProgramState& st);
void RefreshAcqHandlers(TProgramState& st);

void ApplyAcqMode(TProgramState& st);
void ApplyHiRes(TProgramState& st);
// Sampling mode 0 real time, 1 random equivalent time, 2 roll: the modes it can't do are disabled.
void DisableAcqModesForSampling(TProgramState& st, int samplingMode);
void SetAcqModeAverage(TProgramState& st);
// The segment count's maximum from the room in the signal objects.
void CalcMaxNSegments(TProgramState& st);

int AcqModeIndexNoSegmented(const TProgramState& st);
bool IsAcqModeAverage(const TProgramState& st);
bool IsAcqModeSegmented(const TProgramState& st);
uint8_t HiResChannelMask(const TProgramState& st);
int HiResWindowPoints(const TProgramState& st);
bool IsHiResChannel(const TProgramState& st, int ch);
// Points per acquisition: the record length (divided by the interleave step in random equivalent
// time); withReserve adds the deskew points and their margins.
double AcqModePointCount(TProgramState& st, bool withReserve);
double PeakDetectRatio(TProgramState& st);
// The interleave step of random equivalent time (1 otherwise).
int RandomEtInterleaveStep(const TProgramState& st);

// The first input buffers of a cycle: high resolution for the HighRes channels, simple otherwise.
void PrepareInputBuffers(TProgramState& st);

// Segment settings, 0-based.
int GetSelectedSegment(const TProgramState& st);
void SetSelectedSegment(TProgramState& st, int index);
int GetFirstSegment(const TProgramState& st);
void SetFirstSegment(TProgramState& st, int index);
int GetLastSegment(const TProgramState& st);
void SetLastSegment(TProgramState& st, int index);
// The segments acquired bound SelectedSeg, FirstSegm and LastSegm.
void SetAcquiredSegmentCount(TProgramState& st, int count);

// The autosave base and the extension of Acq:FileFormat.
std::string AcqFileNameBase(const TProgramState& st);
std::string AcqFileExtension(const TProgramState& st);
int AcqFileFormat(const TProgramState& st);

}  // namespace zs
