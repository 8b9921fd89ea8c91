#pragma once
// The state of the jitter unit: its settings, the selected parameters with their latest results, the
// engine while "Jitter:JitterOn" is on, and the plot windows' views.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// What the unit asks of the windows.
struct TJitterHooks {
    std::function<void(int kind)> OpenPlotWindow;   // a window for the plot kind, when none is open
    std::function<void(int kind)> ClosePlotWindow;  // frees the kind's window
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
    int Channel = 0;                      // the engine's channel
    bool TimerWasEnabled = false;         // the register-reading timer before the engine started
    std::array<TJitterGraphView*, kJtrPlotCount> Views{};  // the open windows' views
};

}  // namespace zs
