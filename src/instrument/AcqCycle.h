#pragma once
// The acquisition cycle: when no stream is open each step runs one turn, which counts the acquisition
// that just ended, and either starts the next one or finishes the cycle (an averaging or envelope
// cycle spans several acquisitions) and runs the end-of-acquisition processing in its fixed order.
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

void AfterAcquisitionProcessing(TInstrumentTier& st, bool fromTick);
void AfterAcquisitionUpdate(TInstrumentTier& st, bool refreshPages, bool skipPeriodic);
// Roll mode: every enabled channel has new data and is processed.
void FinishAcquisitionOfEnabledChannels(TInstrumentTier& st);

void UpdateSignalStatusAfterAcquisition(TInstrumentTier& st);
void RecalcScaleChangedSignals(TInstrumentTier& st, bool all);
void StopAcquisitionAfterCount(TInstrumentTier& st);
void AutoSaveAcquiredSignals(TInstrumentTier& st);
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
