#pragma once
// The math functions F1..F4: the operation catalogue, the per-function settings ("F1:" .. "F4:") and the
// rules that enable them, the dispatch of an operation over the point calculators, and the entries the
// recalculation chain of the signals calls. The vertical scales are in MathScales.h, the low-jitter
// function in LowJitter.h, the branch-defect function in DebugFunctions.h.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/math/Formula.h"
#include "analysis/math/HisticonFunction.h"
#include "analysis/math/LowJitter.h"
#include "analysis/math/MathScales.h"
#include "analysis/math/Operations.h"
#include "analysis/math/PointCalculators.h"
#include "analysis/math/SignalDeveloper.h"

namespace zs {

class TAppleHandler;
class TCheckSwApplHandler;
class TDoubleEditApplHandler;
class TFlyListBoxHandler;
class TIntEditApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSourceApplHandler;
class TSourceButtonAppleHandler;
class TApplStringHandler;
struct TAnalysisTier;

inline constexpr int kFunctionCount = 4;
inline constexpr int kSignalDeveloperCount = 8;  // operands Ch1..F4 of the clean-signal function

// The operation lists in category order; code 6 (debug) is never produced by the category selector.
enum TMathCategory : uint8_t { mcArithm, mcAlgebra, mcTrigonom, mcFFT, mcBitOp, mcMisc, mcDebug, mcFormula };
inline constexpr int kOperationListCount = 7;

struct TMathFunctionHandlers {
    TSourceButtonAppleHandler* Select = nullptr;
    TOnOffAppleHandler* On = nullptr;
    TOnOffAppleHandler* Visible = nullptr;
    TRadioSwApplHandler* Category = nullptr;
    std::array<TRadioSwApplHandler*, kOperationListCount> OpList{};  // ArithmOp .. MiscOp, DebugFncOp
    TIntEditApplHandler* Operation = nullptr;                        // SHADOW:F<n>:Meas:Operation
    TOnOffAppleHandler* SpecOperat = nullptr;                        // F1 and F2 only
    std::array<TSourceApplHandler*, 4> Source{};
    TDoubleEditApplHandler* Const = nullptr;
    TDoubleEditApplHandler* RoundTo = nullptr;
    TDoubleEditApplHandler* ResMult = nullptr;
    TDoubleEditApplHandler* ResOffset = nullptr;
    TDoubleEditApplHandler* LogBase = nullptr;
    TDoubleEditApplHandler* PowerExp = nullptr;
    TDoubleEditApplHandler* YScaleRad = nullptr;
    TRadioSwApplHandler* Window = nullptr;
    TCheckSwApplHandler* Suppress = nullptr;
    TDoubleEditApplHandler* SupprLevel = nullptr;
    std::array<TDoubleEditApplHandler*, 4> Thresh{};
    TCheckSwApplHandler* SorceInvert = nullptr;
    TIntEditApplHandler* SmoothLen = nullptr;
    TIntEditApplHandler* SignalLen = nullptr;
    TIntEditApplHandler* NComponents = nullptr;
    TRadioSwApplHandler* TrendMeas = nullptr;
    TFlyListBoxHandler* MeasParams = nullptr;
    TRadioSwApplHandler* HistScale = nullptr;
    TApplStringHandler* HistParamSrc = nullptr;
    TApplStringHandler* Formula = nullptr;
    TLowJitterHandlers LJ;
    TFunctionScaleHandlers Scale;
};

struct TMathFunctionState {
    TMathFunctionHandlers H;
    std::string LastArgumentError;         // shown once when it first occurs
    std::string FormulaText;               // the typed formula (not part of the saved settings)
    std::unique_ptr<TExpression> Formula;  // parsed from FormulaText
    std::string HisticonParamName;         // the measured parameter last chosen in "MeasParams"
    TScalesCoefficients ScaleRecord;
    THisticonFunction Histicon;
    bool SpecOperatWasNorm = false;  // recorded before a change of "SpecOperat"
    bool SpecOperatBefore = false;
};

struct TMathState {
    std::array<TMathFunctionState, kFunctionCount> F;
    // A spectrum was not formed because a point of its operand is missing (cleared per acquisition).
    bool FftPointsMissing = false;
    int FftHintKey = -1;
    TLowJitterState LowJitter;
    // The clean-signal developers of operands Ch1..F4, made on first use, freed when the display clears.
    std::array<std::unique_ptr<TSignalDeveloper>, kSignalDeveloperCount> Developers;
    // Working arrays of the dispatch, kept so that an acquisition allocates nothing.
    std::array<std::vector<double>, 12> OperandRe, OperandIm;
    std::vector<double> Work;
    // True while the settings are being created: the after-change rules wait for the whole set.
    bool Creating = false;
};

// ---- the catalogue ----
// 2 below 8, 4 for 8..14, 3 for the low-jitter operation, 1 otherwise (also for codes past the catalogue).
int OperandCountOfOperation(int op);
// The operation of item `item` of category list `code`; t1oNOT for an item or a category that has none.
TOperations OperationOfCategoryItem(int code, int item);
// The language key (or literal) naming op; empty for codes without a name.
std::string OperationDisplayName(TAnalysisTier& st, int op);
inline constexpr bool IsFunctionSource(int source) { return source >= 4 && source <= 7; }

// ---- per function n = 0..3 ----
// The operation setting's value; codes outside the catalogue (the setting holds 0..1000) come back as
// they are, and CalculateFunction refuses them.
int GetFunctionOperation(TAnalysisTier& st, int n);
int GetFunctionCategory(TAnalysisTier& st, int n);
// Operand k = 1..4: the source index 0..16 (an operand number outside 1..4 is a range error).
int GetFunctionOperandSource(TAnalysisTier& st, int n, int k);
int GetFunctionSourceOperandCount(TAnalysisTier& st, int signal);
bool FunctionUsesSource(TAnalysisTier& st, int n, int source);
bool AnyFunctionUsesSource(TAnalysisTier& st, int source);

// Computes function n's points; false (the function is absent) when the operation gives no result or
// the operands are not usable.
bool CalculateFunction(TAnalysisTier& st, int n);
void AfterFunctionCalculated(TAnalysisTier& st, int signal);

// The operand view of YT signal sn: its points directly when they need no conversion, else a converted
// copy in working slot 0..11 (also when sn is the result signal), so an operand is never changed.
TMathOperand MathOperandOfSignal(TAnalysisTier& st, int sn, size_t slot, int resultSn);

// ---- settings ----
void CreateMathCommands(TAnalysisTier& st);
void RefreshMathSettings(TAnalysisTier& st);
void ResetMathSpecialModes(TAnalysisTier& st);
void UpdateFunctionOperandUnits(TAnalysisTier& st);
void SelectMathCategory(TAnalysisTier& st, int n);
void UpdateFormulaControls(TAnalysisTier& st, int n);
void RestartAllFunctionTrendStats(TAnalysisTier& st);
void UpdateFftHint(TAnalysisTier& st);
void RefreshHisticonMeasLists(TAnalysisTier& st);
// The enablement rules of all four functions.
void ApplyMathEnablementRules(TAnalysisTier& st);

}  // namespace zs
