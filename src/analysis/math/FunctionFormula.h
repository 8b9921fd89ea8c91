#pragma once
// The Formula category of a math function: its typed formula, parsed by the formula evaluator and
// evaluated over the signals that are ready whenever the function is computed.
#include <string>

#include "analysis/math/FormulaEditor.h"

namespace zs {

struct TAnalysisTier;

// Parses text as function n's formula. On a syntax error the formula in force stays and error takes the
// message with its position; an empty text clears the formula.
bool SetFunctionFormula(TAnalysisTier& st, int n, const std::string& text, std::string& error);
// True while function n has a parsed formula it may compute from.
bool FunctionHasFormula(TAnalysisTier& st, int n);
// Frees the parsed formula; the text stays unless dropText.
void ClearFunctionFormula(TAnalysisTier& st, int n, bool dropText);
// Computes function n from its formula; false (the function absent) without a valid formula or when
// the evaluation fails, its message kept as the function's last error.
bool CalcFormulaFunction(TAnalysisTier& st, int n);
// What the formula editor of function n works on: its parsed formula (made when it has none yet), its
// stored text, and the signals its preview reads.
TFormulaEditorTarget FunctionFormulaEditorTarget(TAnalysisTier& st, int n);

}  // namespace zs
