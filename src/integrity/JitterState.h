#pragma once
// The state of the jitter unit: its settings, the selected parameters with their latest results, the
// engine while "Jitter:JitterOn" is on, and the plot windows' views.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/HookList.h"
#include "integrity/JitterEngine.h"
#include "integrity/JitterGraphs.h"

namespace zs {

class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TCheckSwApplHandler;
class TDoubleEditApplHandler;
class TApplStringHandler;

// One selected parameter.
struct TParameterOfJtrMeas {
    std::string ParamName;
    TMeasJtrParams JtrParams = JtrTotal;
    double Resultat = 0;  // NoPointValue until the first result
    std::string Razmernostj;
};

// The hooks of TJitterHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_JITTER_HOOKS(X)                                                                \
    X(OpenPlotWindow, void(int kind)) /* a window for the plot kind, when none is open */ \
    X(ClosePlotWindow, void(int kind)) /* frees the kind's window */
// clang-format on

// What the unit asks of the windows.
struct TJitterHooks {
    ZS_HOOK_GROUP(ZS_JITTER_HOOKS)
};

struct TJitterHandlers {
    TOnOffAppleHandler* JitterOn = nullptr;
    TRadioSwApplHandler* Source = nullptr;
    TCheckSwApplHandler* JParam = nullptr;
    TRadioSwApplHandler* Format = nullptr;
    TRadioSwApplHandler* Unit = nullptr;
    TCheckSwApplHandler* JPlots = nullptr;
    TRadioSwApplHandler* SmplLvl = nullptr;
    TDoubleEditApplHandler* PercAmpl = nullptr;
    TDoubleEditApplHandler* CustLevel = nullptr;
    TApplStringHandler* Res = nullptr;
};

struct TJitterUnitState {
    TJitterHandlers H;
    TJitterHooks Hooks;
    std::vector<TParameterOfJtrMeas> Params;  // at most ten, in selection order
    bool Changed = false;
    std::unique_ptr<TJ_Obj> Engine;
    int Channel = 0;                                       // the engine's channel
    bool TimerWasEnabled = false;                          // the register-reading timer before the engine started
    std::array<TJitterGraphView*, kJtrPlotCount> Views{};  // the open windows' views
};

}  // namespace zs
