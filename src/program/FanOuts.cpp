/*
 * Runs the clear-display command as a fixed table of named steps, executed from top to bottom on
 * the program state. ClearDisplayActions exposes the same table, so a caller can inspect the names
 * and order that ClearDisplayOfEveryModule follows.
 */
#include "program/FanOuts.h"

#include <array>

#include "analysis/Markers.h"
#include "analysis/Measurements.h"
#include "analysis/histogram/HistControl.h"
#include "analysis/math/LowJitter.h"
#include "analysis/math/MathFunctions.h"
#include "analysis/math/SignalDeveloper.h"
#include "core/MainCommands.h"
#include "display/DisplayPages.h"
#include "display/DisplayServices.h"
#include "display/StatusTexts.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcquisitionBreak.h"
#include "integrity/EyeUnit.h"
#include "integrity/MaskUnit.h"
#include "integrity/TdrMeas.h"
#include "program/ProgramState.h"
#include "signal/HoldoffSettings.h"
#include "signal/Recalculation.h"

namespace zs {

namespace {

// The order matters: the eye measurements and the bottom pages are cleared before the eye page's
// rows are rewritten, otherwise the new rows would be wiped. The array size is fixed at 18, so a
// new step needs a larger number, and too large a number would leave an empty step at the end.
const std::array<TNamedStep, 18> kClearDisplay{{
    {"run-state text",
     [](TProgramState& st) {
         // The run state is read here before the next step breaks the acquisition.
         if (GetRunControlState(st) != rcsStop) ShowRunStateText(st, false);
     }},
    {"acquisition break", [](TProgramState& st) { BreakAcquisition(st, true); }},  // the counter restarts
    {"scales of every signal", [](TProgramState& st) { RecalcScaleChangedSignals(st, true); }},
    {"trigger frequency", [](TProgramState& st) { UpdateTriggerFrequencyMeasurement(st, false); }},
    {"channels and functions absent", [](TProgramState& st) { MarkChannelAndFunctionSignalsAbsent(st.Signal); }},
    {"histogram", Step<RestartHistogram>},
    {"screens", Step<ClearAllScreens>},
    {"function trend statistics", Step<RestartAllFunctionTrendStats>},
    {"measurement statistics", Step<ClearAllMeasStatistics>},
    {"signal developers", Step<FreeSignalDevelopers>},
    {"eye diagram", Step<ClearEyeMeasurements>},
    {"TDR/TDT statistics", Step<ClearTdrMeasStatistics>},
    {"mask-test counters", Step<ClearMaskTestCounters>},
    {"marker readout", Step<ClearMarkerReadout>},
    {"bottom pages", Step<ClearAllBottomPages>},
    // The eye's page keeps its rows, the parameters undefined until the next cycle counts them; a cycle
    // that fails writes nothing.
    {"eye page rows", Step<RewriteEyePage>},
    {"colour-grade legend", [](TProgramState& st) { st.Display.Pages.Gradient.Clr(); }},
    {"low-jitter solver", Step<FreeLowJitterSolver>},
}};

}  // namespace

// The span points at a constant table with static lifetime, so callers may keep it.
std::span<const TNamedStep> ClearDisplayActions() { return kClearDisplay; }

void ClearDisplayOfEveryModule(TProgramState& st) {
    // Nothing is caught between steps, so an exception in one leaves the later ones undone.
    for (const TNamedStep& step : kClearDisplay) step.Run(st);
}

}  // namespace zs
