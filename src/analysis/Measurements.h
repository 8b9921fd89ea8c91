#pragma once
// The automatic measurements as the program runs them: the parameter slots and their check lists, the
// recount after each acquisition, the statistics, the "Measure" result table with its pop-up menu,
// the annotations and definition lines of the measured parameters, and the remote answers of
// "Meas:Res".
#include <string>
#include <vector>

#include "analysis/MeasState.h"

namespace zs {

struct TProgramState;

// ---- settings and slots ----
// After a settings load: rebuilds the table and re-applies the orders and actions of every source.
void RefreshMeasSettings(TProgramState& state);

void AddMeasParameter(TProgramState& state, int source, int group, int number);
void RemoveMeasParameter(TProgramState& state, int source, int group, int number);
// Unticks slot k's item in its check list, which removes the slot.
void UncheckMeasParameter(TProgramState& state, int slot, bool newUndoStep);
void RemoveAllMeasParameters(TProgramState& state);

std::string MeasParamRowName(const TProgramState& state, int slot);
// The row names of all slots, quoted and comma separated; empty while measurements are off.
std::string MeasParamNamesList(const TProgramState& state);

int GetMeasDisplayMode(const TProgramState& state);
int GetMeasDisplaySource(const TProgramState& state);
int GetFreqMeterParam(const TProgramState& state);
bool MeasSlotsFull(const TProgramState& state);
bool IsMeasuredAlready(const TProgramState& state, int group, int number, int source);
bool IsTimeMeasurable(const TProgramState& state, int source);
bool IsSpectrumMeasurable(const TProgramState& state, int source);
bool SourceHasJitterParameter(const TProgramState& state, int source);
// The enabling of a source's settings (after display or source changes, or its spectrum state).
void UpdateMeasSourceEnabling(TProgramState& state, int source);

// ---- evaluation ----
void RecalcMeasurementsAfterAcquisition(TProgramState& state);
// Level 3 recounts everything, 2 Top/Base and thresholds, 1 the thresholds, 0 margins and parameters.
void RecountSourceMeasurements(TProgramState& state, int source, int level);
void ComputeSourceParameters(TProgramState& state, int source, bool all = false);

// ---- result table ----
void FillMeasResultTable(TProgramState& state);
void BuildMeasTableHeader(TProgramState& state, bool statistic, bool limit);
void WriteMeasStatisticsRow(TProgramState& state, int slot);
// The user closed the "Measure" page.
void MeasurePageClosedByUser(TProgramState& state);
std::vector<TMeasPopupItem> MeasPopupMenu(TProgramState& state, int row);
void ExecuteMeasPopupItem(TProgramState& state, const std::string& name);

// ---- statistics ----
// Source s (kMeasAllSources for every slot).
void ResetMeasStatisticsOfSource(TProgramState& state, int source);
void ClearAllMeasStatistics(TProgramState& state);
// Re-modes every slot's statistics after "Meas:StatMode", "Meas:Window" or "Meas:Weight" changed.
void ApplyStatModeToAllSlots(TProgramState& state);

// ---- annotations and definition lines ----
void SetMeasAnnotation(TProgramState& state, int slot);
void ShowMeasAnnotation(TProgramState& state);
void RefreshMeasAnnotation(TProgramState& state);
// The slot is gone: the annotated index follows the slots that move down.
void AnnotatedParamRemoved(TProgramState& state, int slot);
void ShowMeasDefinition(TProgramState& state, int source);
void RemoveMeasDefinitionLayer(TProgramState& state);

// ---- remote answers ----
// "Meas:Res": "LIST", or a slot number (1..) with an optional ":" and statistic keyword.
std::string MeasResAnswer(TProgramState& state, const std::string& argument);
// The answer of slot k (also the limit slots' "Res"): its value, or the statistic the keyword names.
std::string MeasSlotAnswer(TProgramState& state, int slot, const std::string& keyword);

}  // namespace zs
