#pragma once
// What one occasion asks of every module, as a list in the order the modules act: the core names the
// occasion with one hook, and the list says who does what.
#include <span>

#include "program/MainWindowLogic.h"

namespace zs {

struct TProgramState;

// "*ClrDispl": the run-state text, the acquisition break with its counter, the signals, and every
// screen, statistic and accumulation of the analyses.
std::span<const TNamedStep> ClearDisplayActions();
void ClearDisplayOfEveryModule(TProgramState& st);

}  // namespace zs
