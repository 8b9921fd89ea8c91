#pragma once
// The acquisition cycle: when no stream is open each step runs one turn, which counts the acquisition
// that just ended, and either starts the next one or finishes the cycle (an averaging or envelope
// cycle spans several acquisitions) and runs the end-of-acquisition processing. The processing is the
// program's table of stages (program/AfterAcquisition.h); the instrument's own stages are here.
#include <string>

namespace zs {

struct TInstrumentTier;

void AcqCycleTurn(TInstrumentTier& st);
// False when no channel is enabled: the cycle stays unprepared and the turn is skipped.
bool PrepareAcquisitionCycle(TInstrumentTier& st);
void CountAcquisition(TInstrumentTier& st);
bool CycleNeedsMore(const TInstrumentTier& st);
void StartNextAcquisition(TInstrumentTier& st);
void FinishAcquisitionCycle(TInstrumentTier& st);
// A stream given up before its end code (broken by a stop or a change, or lost with the link) is no
// completed acquisition: the next turn starts a new one instead of counting it.
void ForgetUnfinishedAcquisition(TInstrumentTier& st);
// The last acquisition started ended with its end code (in random equivalent time: with all its parts)
// and waits for the next turn to count it.
bool LastAcquisitionWhole(const TInstrumentTier& st);

// "An acquisition is complete" and the refresh that ends every pass (and runs alone while stopped).
void AfterAcquisitionProcessing(TInstrumentTier& st, bool fromTick);
void AfterAcquisitionUpdate(TInstrumentTier& st, bool refreshPages, bool skipPeriodic);
// Roll mode: every enabled channel has new data and is processed.
void FinishAcquisitionOfEnabledChannels(TInstrumentTier& st);

// The instrument's stages of the pass.
bool AutoSaveDue(const TInstrumentTier& st);  // Acq:RunUntil NAcq with Save among the actions
void AutoSaveAcquiredSignals(TInstrumentTier& st);
void UpdateSignalStatusAfterAcquisition(TInstrumentTier& st);
void MarkCalculatedChannelsPainted(TInstrumentTier& st);  // the channels ssCalculated become ssPainted
// Stops once Acq:NAcq acquisitions are counted (with a beep when asked), runs the stop after count
// outside Run, and ends the cycle's processing.
void StopAfterRunUntilCount(TInstrumentTier& st);
// The refresh's first stage: the counter restarts after a stop that was noted.
void ApplyPendingCounterReset(TInstrumentTier& st);

void RecalcScaleChangedSignals(TInstrumentTier& st, bool all);
void StopAcquisitionAfterCount(TInstrumentTier& st);
std::string AutoSaveFileName(const std::string& base, int counter, int channel);
void StartFlagRegisterReading(TInstrumentTier& st);
void StopFlagRegisterReading(TInstrumentTier& st);
void SwitchRunToSingle(TInstrumentTier& st);

// Acquisitions per cycle by the mode (0 Sample .. 7 Segmented as TAcqMode) and its counts.
int AcqCycleLengthFor(int mode, int nAvg, int nEnv);
// Words of the simulated instrument decoded per step.
int PerStepWordBudgetFor(bool randomEt, int recordLength, int channels);

// The acquisition step, the cycle's hooks, the roll-mode finishing and the settings' hooks.
void InstallAcquisitionEngine(TInstrumentTier& st);

}  // namespace zs
