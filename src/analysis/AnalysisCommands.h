#pragma once
// Registration entry points of the measurement, marker, limit-test, math, histogram and formula-editor
// settings ("Mark:", "Meas:", "Limit:", "F1".."F4", "Hist:", "Shadow:Formula:"). Start-up calls them in
// its registration order.
namespace zs {

struct TAnalysisTier;

void CreateMarkerCommands(TAnalysisTier& st);
// Also installs the measurement services of the core (result table, statistics, annotations).
void CreateMeasCommands(TAnalysisTier& st);
void CreateLimitCommands(TAnalysisTier& st);
void CreateMathCommands(TAnalysisTier& st);
void CreateHistCommands(TAnalysisTier& st);
void CreateFormulaEditorCommands(TAnalysisTier& st);

}  // namespace zs
