#pragma once
// What the math side menu shows of the function it edits, without its widgets: the group its controls
// bind under, the one category sub-panel in view, the factor label of the trigonometric operations, the
// TDR/TDT note, the low-jitter group and the formula line; the exclusive function buttons and the
// "Measure.." and "Save.." buttons.
#include <string>

namespace zs {

struct TAnalysisTier;

// The sub-panels of the "Function" page, in the order of the category selector's items; the debug panel
// is never chosen by the selector (its seventh item shows the formula panel).
enum TMathMenuPanel : int { mmpArithm, mmpAlgebra, mmpTrigonom, mmpFFT, mmpBitOp, mmpMisc, mmpDebug, mmpFormula };

struct TMathMenuBinding {
    std::string Group;  // "F1" .. "F4"
    int SubPanel = mmpArithm;
    std::string TrigFactorLabel;  // "1 / Vert div" or "Radian / Vert div"
    bool TdrPanel = false;        // F1 or F2 with its special operation on
    bool LowJitterGroup = false;  // the third debug item is selected
    std::string FormulaLine;      // "F2=" followed by the formula
};

// fn = 0..3.
TMathMenuBinding MathMenuBinding(TAnalysisTier& st, int fn);

// The function whose select button is on (the lowest), F2 when none is.
int MathMenuSelectedFunction(TAnalysisTier& st);
// The function buttons are exclusive: a button turned on other than active's makes its function the
// active one; then only the active button stays on. Returns the active function.
int FollowMathFunctionButtons(TAnalysisTier& st, int active);

// "Save..": the function's waveform is saved with the dialog at the next repaint step.
void RequestSaveOfFunction(TAnalysisTier& st, int fn);
// "Measure..": the measurement page shows the parameters of `source`, whose first five time and first
// five amplitude parameters are switched on.
void MeasureSource(TAnalysisTier& st, int source);

}  // namespace zs
