#include "analysis/math/FunctionFormula.h"

#include <algorithm>

#include "analysis/AnalysisTier.h"
#include "analysis/math/Formula.h"
#include "analysis/math/MathFunctions.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

TMathFunctionState& FS(TAnalysisTier& st, int n) { return st.Analysis.Math.F.at(static_cast<size_t>(n)); }

bool IsValid(tSigStatus s) { return s >= ssCalculated; }

}  // namespace

bool SetFunctionFormula(TAnalysisTier& st, int n, const std::string& text, std::string& error) {
    TMathFunctionState& f = FS(st, n);
    if (text.empty()) {
        ClearFunctionFormula(st, n, true);
        ApplyMathEnablementRules(st);
        return true;
    }
    auto e = std::make_unique<TExpression>();
    try {
        e->LoadFromString(text);
    } catch (const EDFEvalLoadError& x) {
        error = x.what();
        return false;
    }
    e->SetEquationValid(true);
    f.Formula = std::move(e);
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
    f.Formula.reset();
    if (dropText) f.FormulaText.clear();
}

bool CalcFormulaFunction(TAnalysisTier& st, int n) {
    TMathFunctionState& f = FS(st, n);
    // The formula text survives a change of category: it is parsed again when the formula comes back.
    if (!f.Formula && !f.FormulaText.empty()) {
        auto e = std::make_unique<TExpression>();
        try {
            e->LoadFromString(f.FormulaText);
            e->SetEquationValid(true);
            f.Formula = std::move(e);
        } catch (const EDFEvalLoadError&) {
            return false;
        }
    }
    if (!FunctionHasFormula(st, n)) return false;
    const int self = snF1 + n;
    TFormulaSources sources;
    std::array<TMathOperand, kFormulaSignalCount> views;
    int firstChannel = -1;
    for (int s = 0; s < kFormulaSignalCount; ++s) {
        if (s == self || !st.Signal.SignalSources.GetEnablity(s) || !IsValid(st.Signal.SignalStatus.GetSigStatus(s)))
            continue;
        views[static_cast<size_t>(s)] = MathOperandOfSignal(st, s, static_cast<size_t>(s), self);
        sources.Signals[static_cast<size_t>(s)] = &views[static_cast<size_t>(s)];
        if (firstChannel < 0 && s < kChannelCount) firstChannel = s;
    }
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
