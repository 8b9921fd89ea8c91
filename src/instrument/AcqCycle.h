#pragma once
// The acquisition cycle: when no stream is open each step runs one turn, which counts the acquisition
// that just ended, and either starts the next one or finishes the cycle (an averaging or envelope
// cycle spans several acquisitions) and runs the end-of-acquisition processing in its fixed order.
#include <string>

namespace zs {

struct TProgramState;

void AcqCycleTurn(TProgramState& st);
// False when no channel is enabled: the cycle stays unprepared and the turn is skipped.
bool PrepareAcquisitionCycle(TProgramState& st);
void CountAcquisition(TProgramState& st);
bool CycleNeedsMore(const TProgramState& st);
void StartNextAcquisition(TProgramState& st);
void FinishAcquisitionCycle(TProgramState& st);

void AfterAcquisitionProcessing(TProgramState& st, bool fromTick);
void AfterAcquisitionUpdate(TProgramState& st, bool refreshPages, bool skipPeriodic);
// Roll mode: every enabled channel has new data and is processed.
void FinishAcquisitionOfEnabledChannels(TProgramState& st);

void UpdateSignalStatusAfterAcquisition(TProgramState& st);
void RecalcScaleChangedSignals(TProgramState& st, bool all);
void StopAcquisitionAfterCount(TProgramState& st);
void AutoSaveAcquiredSignals(TProgramState& st);
std::string AutoSaveFileName(const std::string& base, int counter, int channel);
void StartFlagRegisterReading(TProgramState& st);
void StopFlagRegisterReading(TProgramState& st);
void SwitchRunToSingle(TProgramState& st);

// Acquisitions per cycle by the mode (0 Sample .. 7 Segmented as TAcqMode) and its counts.
int AcqCycleLengthFor(int mode, int nAvg, int nEnv);
// Words of the simulated instrument decoded per step.
int PerStepWordBudgetFor(bool randomEt, int recordLength, int channels);

// The acquisition step, the cycle's hooks, the roll-mode finishing and the settings' hooks.
void InstallAcquisitionEngine(TProgramState& st);

}  // namespace zs
