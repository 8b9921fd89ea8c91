#pragma once
// The vertical scales of the math functions: per function the linear, dB and phase scale settings, the
// decision whether a worker's proposed scale replaces the user's (only when the result's kind or size
// changed noticeably), and the copy of the settings into the function's signal.
#include <cstdint>
#include <string>

#include "analysis/math/Operations.h"

namespace zs {

class TDoubleEditApplHandler;
class TRadioSwApplHandler;
struct TAnalysisTier;

// The last automatic scale of one function.
struct TScalesCoefficients {
    double Scale = 0;      // last proposed units per division (0: none yet)
    double MiddleVal = 0;  // last accepted middle value
    double KScale = 0;
    double DOffset = 0;
    int Operation = -1;  // none yet: the first proposal always rescales
    int Trend = -1;
    std::string Dimens;
};

struct TFunctionScaleHandlers {
    TRadioSwApplHandler* ComplexScale = nullptr;
    TRadioSwApplHandler* VScaleType = nullptr;
    TDoubleEditApplHandler* VoltScale = nullptr;
    TDoubleEditApplHandler* VoltPosit = nullptr;
    TDoubleEditApplHandler* VoltOffset = nullptr;
    TDoubleEditApplHandler* DBScale = nullptr;
    TDoubleEditApplHandler* DBPosit = nullptr;
    TDoubleEditApplHandler* DBOffset = nullptr;
    TDoubleEditApplHandler* PhaseScale = nullptr;
    TDoubleEditApplHandler* PhasePosit = nullptr;
    TDoubleEditApplHandler* PhaseOffset = nullptr;
};

// The smallest scale a proposal is taken as: a zero, tiny or broken proposal would divide by zero.
inline constexpr double kSmallestProposedScale = 1e-12;

// Files the scale settings of function n = 0..3 (after its own settings).
void CreateFunctionScaleCommands(TAnalysisTier& st, int n);
// A worker's proposal for function n: middle value and units per division.
void ApplyFunctionScale(TAnalysisTier& st, int n, double mid, double newValue);
// Copies function signal 4..7's scale settings into the signal.
void ApplyFunctionScaleSettings(TAnalysisTier& st, int signal);
// Enabling and showing of the scale settings of source 4..7 (other sources are ignored).
void UpdateFunctionScaleControls(TAnalysisTier& st, int source);

}  // namespace zs
