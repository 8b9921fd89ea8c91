#pragma once
// The automatic measurements as the program runs them: the parameter slots and their check lists, the
// recount after each acquisition, the statistics, the "Measure" result table with its pop-up menu,
// the annotations and definition lines of the measured parameters, and the remote answers of
// "Meas:Res".
#include <string>
#include <vector>

#include "analysis/MeasState.h"

namespace zs {

struct TAnalysisTier;

// ---- settings and slots ----
// After a settings load: rebuilds the table and re-applies the orders and actions of every source.
void RefreshMeasSettings(TAnalysisTier& state);

void AddMeasParameter(TAnalysisTier& state, int source, int group, int number);
void RemoveMeasParameter(TAnalysisTier& state, int source, int group, int number);
// Unticks slot k's item in its check list, which removes the slot.
void UncheckMeasParameter(TAnalysisTier& state, int slot, bool newUndoStep);
void RemoveAllMeasParameters(TAnalysisTier& state);

std::string MeasParamRowName(const TAnalysisTier& state, int slot);
// The row names of all slots, quoted and comma separated; empty while measurements are off.
std::string MeasParamNamesList(const TAnalysisTier& state);

int GetMeasDisplayMode(const TAnalysisTier& state);
int GetMeasDisplaySource(const TAnalysisTier& state);
int GetFreqMeterParam(const TAnalysisTier& state);
bool MeasSlotsFull(const TAnalysisTier& state);
bool IsMeasuredAlready(const TAnalysisTier& state, int group, int number, int source);
bool IsTimeMeasurable(const TAnalysisTier& state, int source);
bool IsSpectrumMeasurable(const TAnalysisTier& state, int source);
bool SourceHasJitterParameter(const TAnalysisTier& state, int source);
// The enabling of a source's settings (after display or source changes, or its spectrum state).
void UpdateMeasSourceEnabling(TAnalysisTier& state, int source);

// ---- evaluation ----
void RecalcMeasurementsAfterAcquisition(TAnalysisTier& state);
// Level 3 recounts everything, 2 Top/Base and thresholds, 1 the thresholds, 0 margins and parameters.
void RecountSourceMeasurements(TAnalysisTier& state, int source, int level);
void ComputeSourceParameters(TAnalysisTier& state, int source, bool all = false);

// ---- result table ----
void FillMeasResultTable(TAnalysisTier& state);
void BuildMeasTableHeader(TAnalysisTier& state, bool statistic, bool limit);
void WriteMeasStatisticsRow(TAnalysisTier& state, int slot);
// The user closed the "Measure" page.
void MeasurePageClosedByUser(TAnalysisTier& state);
std::vector<TMeasPopupItem> MeasPopupMenu(TAnalysisTier& state, int row);
void ExecuteMeasPopupItem(TAnalysisTier& state, const std::string& name);

// ---- statistics ----
// Source s (kMeasAllSources for every slot).
void ResetMeasStatisticsOfSource(TAnalysisTier& state, int source);
void ClearAllMeasStatistics(TAnalysisTier& state);
// Re-modes every slot's statistics after "Meas:StatMode", "Meas:Window" or "Meas:Weight" changed.
void ApplyStatModeToAllSlots(TAnalysisTier& state);

// ---- annotations and definition lines ----
void SetMeasAnnotation(TAnalysisTier& state, int slot);
void ShowMeasAnnotation(TAnalysisTier& state);
void RefreshMeasAnnotation(TAnalysisTier& state);
// The slot is gone: the annotated index follows the slots that move down.
void AnnotatedParamRemoved(TAnalysisTier& state, int slot);
void ShowMeasDefinition(TAnalysisTier& state, int source);
void RemoveMeasDefinitionLayer(TAnalysisTier& state);

// ---- remote answers ----
// "Meas:Res": "LIST", or a slot number (1..) with an optional ":" and statistic keyword.
std::string MeasResAnswer(TAnalysisTier& state, const std::string& argument);
// The answer of slot k (also the limit slots' "Res"): its value, or the statistic the keyword names.
std::string MeasSlotAnswer(TAnalysisTier& state, int slot, const std::string& keyword);

}  // namespace zs
