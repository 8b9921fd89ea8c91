#include "analysis/AnalysisCommands.h"

#include "core/ProgramState.h"

namespace zs {

// The analysis settings are declared by their own modules as those modules arrive; until then the
// entry points file nothing, so that start-up can already call them in order.
void CreateMarkerCommands(TProgramState&) {}
void CreateMeasCommands(TProgramState&) {}
void CreateLimitCommands(TProgramState&) {}
void CreateMathCommands(TProgramState&) {}
void CreateHistCommands(TProgramState&) {}
void CreateFormulaEditorCommands(TProgramState&) {}

}  // namespace zs
