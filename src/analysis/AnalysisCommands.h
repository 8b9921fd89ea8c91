#pragma once
// Registration entry points of the measurement, marker, limit-test, math, histogram and formula-editor
// settings ("Mark:", "Meas:", "Limit:", "F1".."F4", "Hist:", "Shadow:Formula:"). Start-up calls them in
// its registration order.
namespace zs {

struct TProgramState;

void CreateMarkerCommands(TProgramState& state);
// Also installs the measurement services of the core (result table, statistics, annotations).
void CreateMeasCommands(TProgramState& state);
void CreateLimitCommands(TProgramState& state);
void CreateMathCommands(TProgramState& state);
void CreateHistCommands(TProgramState& state);
void CreateFormulaEditorCommands(TProgramState& state);

}  // namespace zs
