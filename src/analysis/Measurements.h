#pragma once
// The automatic measurements as the program runs them: the parameter slots and their check lists, the
// recount after each acquisition, the statistics, the "Measure" result table with its pop-up menu,
// the annotations and definition lines of the measured parameters, and the remote answers of
// "Meas:Res".
#include <chrono>
#include <string>
#include <vector>

#include "analysis/MeasState.h"

namespace zs {

struct TAnalysisTier;

// ---- settings and slots ----
// After a settings load: rebuilds the table and re-applies the orders and actions of every source.
void RefreshMeasSettings(TAnalysisTier& st);

void AddMeasParameter(TAnalysisTier& st, int source, int group, int number);
void RemoveMeasParameter(TAnalysisTier& st, int source, int group, int number);
// Unticks slot k's item in its check list, which removes the slot.
void UncheckMeasParameter(TAnalysisTier& st, int slot, bool newUndoStep);
void RemoveAllMeasParameters(TAnalysisTier& st);

std::string MeasParamRowName(const TAnalysisTier& st, int slot);
// The row names of all slots, quoted and comma separated; empty while measurements are off.
std::string MeasParamNamesList(const TAnalysisTier& st);

int GetMeasDisplayMode(const TAnalysisTier& st);
int GetMeasDisplaySource(const TAnalysisTier& st);
int GetFreqMeterParam(const TAnalysisTier& st);
bool MeasSlotsFull(const TAnalysisTier& st);
bool IsMeasuredAlready(const TAnalysisTier& st, int group, int number, int source);
bool IsTimeMeasurable(const TAnalysisTier& st, int source);
bool IsSpectrumMeasurable(const TAnalysisTier& st, int source);
bool SourceHasJitterParameter(const TAnalysisTier& st, int source);
// The enabling of a source's settings (after display or source changes, or its spectrum state).
void UpdateMeasSourceEnabling(TAnalysisTier& st, int source);

// ---- evaluation ----
// The recount after an acquisition. Given a time, it goes in parts (one at least) until that time has
// come and returns false while it has more to do; the next call goes on with it. A call without a time
// ends a recount left unfinished before it does its own.
bool RecalcMeasurementsAfterAcquisition(
    TAnalysisTier& st, std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
// Level 3 recounts everything, 2 Top/Base and thresholds, 1 the thresholds, 0 margins and parameters.
void RecountSourceMeasurements(TAnalysisTier& st, int source, int level);
void ComputeSourceParameters(TAnalysisTier& st, int source, bool all = false);

// ---- result table ----
void FillMeasResultTable(TAnalysisTier& st);
void BuildMeasTableHeader(TAnalysisTier& st, bool statistic, bool limit);
void WriteMeasStatisticsRow(TAnalysisTier& st, int slot);
// The user closed the "Measure" page.
void MeasurePageClosedByUser(TAnalysisTier& st);
std::vector<TMeasPopupItem> MeasPopupMenu(TAnalysisTier& st, int row);
void ExecuteMeasPopupItem(TAnalysisTier& st, const std::string& name);

// ---- statistics ----
// Source s (kMeasAllSources for every slot).
void ResetMeasStatisticsOfSource(TAnalysisTier& st, int source);
void ClearAllMeasStatistics(TAnalysisTier& st);
// Re-modes every slot's statistics after "Meas:StatMode", "Meas:Window" or "Meas:Weight" changed.
void ApplyStatModeToAllSlots(TAnalysisTier& st);

// ---- annotations and definition lines ----
void SetMeasAnnotation(TAnalysisTier& st, int slot);
void ShowMeasAnnotation(TAnalysisTier& st);
void RefreshMeasAnnotation(TAnalysisTier& st);
// The slot is gone: the annotated index follows the slots that move down.
void AnnotatedParamRemoved(TAnalysisTier& st, int slot);
void ShowMeasDefinition(TAnalysisTier& st, int source);
void RemoveMeasDefinitionLayer(TAnalysisTier& st);

// ---- remote answers ----
// "Meas:Res": "LIST", or a slot number (1..) with an optional ":" and statistic keyword.
std::string MeasResAnswer(TAnalysisTier& st, const std::string& argument);
// The answer of slot k (also the limit slots' "Res"): its value, or the statistic the keyword names.
std::string MeasSlotAnswer(TAnalysisTier& st, int slot, const std::string& keyword);

}  // namespace zs
