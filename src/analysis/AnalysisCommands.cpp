#include "analysis/AnalysisCommands.h"

#include "analysis/AnalysisTier.h"

namespace zs {

// The analysis settings are declared by their own modules as those modules arrive; until then the
// entry points file nothing, so that start-up can already call them in order. The measurement
// settings are filed in MeasCommands.cpp, the histogram settings in histogram/HistControl.cpp, the
// formula editor's keys in math/FormulaEditor.cpp, the markers' in Markers.cpp.

}  // namespace zs
