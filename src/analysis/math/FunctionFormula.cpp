#include "analysis/math/FunctionFormula.h"

#include <algorithm>
#include <memory>

#include "analysis/AnalysisTier.h"
#include "analysis/math/Formula.h"
#include "analysis/math/MathFunctions.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

TMathFunctionState& FS(TAnalysisTier& st, int n) { return st.Analysis.Math.F.at(static_cast<size_t>(n)); }

bool FormulaIsValid(tSigStatus s) { return s >= ssCalculated; }

// The function's parsed formula object stays the same object for the whole run once made: an open
// formula editor works on it.
TExpression& FormulaObject(TMathFunctionState& f) {
    if (!f.Formula) f.Formula = std::make_unique<TExpression>();
    return *f.Formula;
}

// The signals a formula of function n reads: every enabled, computed signal but the function's own.
// Returns the first channel among them (-1 for none).
int FormulaSourceViews(TAnalysisTier& st, int n, std::array<TMathOperand, kFormulaSignalCount>& views,
                       TFormulaSources& sources) {
    const int self = snF1 + n;
    int firstChannel = -1;
    for (int s = 0; s < kFormulaSignalCount; ++s) {
        if (s == self || !st.Signal.SignalSources.GetEnablity(s) ||
            !FormulaIsValid(st.Signal.SignalStatus.GetSigStatus(s)))
            continue;
        views[static_cast<size_t>(s)] = MathOperandOfSignal(st, s, static_cast<size_t>(s), self);
        sources.Signals[static_cast<size_t>(s)] = &views[static_cast<size_t>(s)];
        if (firstChannel < 0 && s < kChannelCount) firstChannel = s;
    }
    return firstChannel;
}

}  // namespace

TFormulaEditorTarget FunctionFormulaEditorTarget(TAnalysisTier& st, int n) {
    TMathFunctionState& f = FS(st, n);
    FormulaObject(f);
    TAnalysisTier* p = &st;
    // The preview reads point 0 of the signals as they are when it runs; the views live with the target.
    auto views = std::make_shared<std::array<TMathOperand, kFormulaSignalCount>>();
    return {n, f.Formula.get(), &f.FormulaText, [p, n, views] {
                TFormulaSources sources;
                FormulaSourceViews(*p, n, *views, sources);
                return sources;
            }};
}

bool SetFunctionFormula(TAnalysisTier& st, int n, const std::string& text, std::string& error) {
    TMathFunctionState& f = FS(st, n);
    if (text.empty()) {
        ClearFunctionFormula(st, n, true);
        ApplyMathEnablementRules(st);
        return true;
    }
    // Checked on a scratch object first: a bad text leaves the formula in force as it is.
    try {
        TExpression check;
        check.LoadFromString(text);
    } catch (const EDFEvalLoadError& x) {
        error = x.what();
        return false;
    }
    TExpression& e = FormulaObject(f);
    e.LoadFromString(text);
    e.SetEquationValid(true);
    f.FormulaText = text;
    error.clear();
    ApplyMathEnablementRules(st);
    return true;
}

bool FunctionHasFormula(TAnalysisTier& st, int n) {
    const TMathFunctionState& f = FS(st, n);
    return f.Formula && f.Formula->EquationValid();
}

void ClearFunctionFormula(TAnalysisTier& st, int n, bool dropText) {
    TMathFunctionState& f = FS(st, n);
    if (f.Formula) {
        f.Formula->Clear();
        f.Formula->SetEquationValid(false);
    }
    if (dropText) f.FormulaText.clear();
}

bool CalcFormulaFunction(TAnalysisTier& st, int n) {
    TMathFunctionState& f = FS(st, n);
    // The formula text survives a change of category: it is parsed again when the formula comes back.
    if ((!f.Formula || f.Formula->IsEmpty()) && !f.FormulaText.empty()) {
        TExpression& e = FormulaObject(f);
        try {
            e.LoadFromString(f.FormulaText);
            e.SetEquationValid(true);
        } catch (const EDFEvalLoadError&) {
            e.Clear();
            e.SetEquationValid(false);
            return false;
        }
    }
    if (!FunctionHasFormula(st, n)) return false;
    const int self = snF1 + n;
    TFormulaSources sources;
    std::array<TMathOperand, kFormulaSignalCount> views;
    const int firstChannel = FormulaSourceViews(st, n, views, sources);
    TFormulaVector out;
    std::string error;
    if (!CalculateFormulaPoints(*f.Formula, sources, firstChannel, out, &error)) {
        f.LastArgumentError = error;
        return false;
    }
    f.LastArgumentError.clear();
    TSignalObj& res = st.Signal.YT(self);
    const int labels = out.Source >= 0 && out.Source < kFormulaSignalCount ? out.Source : firstChannel;
    if (labels >= 0 && labels != self) CopySignalEtiketka(res, st.Signal.YT(labels));
    const auto count = std::min<size_t>(out.Re.size(), kSignalCapacity);
    res.SetTDRTDT_SuppressionVerticalScale(true);
    res.SetKolPointsAbs(static_cast<int32_t>(count));
    std::copy_n(out.Re.begin(), count, res.ReVAW().begin());
    const bool complex = out.Im.size() >= count && !out.Im.empty();
    if (complex) {
        std::copy_n(out.Im.begin(), count, res.ImVAW().begin());
        res.SetSpectrum(true);
        res.SetSpectrFormat(sfComplex);
    } else if (res.IsComplexSpectrum()) {
        res.SetSpectrFormat(sfRe);
    }
    res.Set_Non_TDR_OsnEdinicaY(out.Unit);
    res.SetArgNaTchkMain(out.Dt);
    res.SetFactFirstPointTime(out.FirstTime);
    res.SetVoltNaDelenieAbs(out.VoltNaDelenie);
    res.SetMiddle_Y_Value(out.Middle);
    ApplyFunctionScale(st, n, out.Middle, out.VoltNaDelenie);
    return true;
}

}  // namespace zs
