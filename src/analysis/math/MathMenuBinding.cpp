/*
 * Gathers from the function settings what the math side menu displays, and turns its buttons into
 * setting changes. The settings are read afresh on each call and nothing is remembered here, so
 * the caller keeps the active function between calls and passes it back in.
 */
#include "analysis/math/MathMenuBinding.h"

#include "analysis/AnalysisTier.h"
#include "analysis/MeasCatalogue.h"
#include "analysis/math/MathFunctions.h"
#include "framework/HandlerKinds.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

TMathFunctionState& MenuFS(TAnalysisTier& st, int fn) { return st.Analysis.Math.F.at(static_cast<size_t>(fn)); }

bool On(const TOnOffAppleHandler* h) { return h && h->GetValueForProgram(); }

}  // namespace

TMathMenuBinding MathMenuBinding(TAnalysisTier& st, int fn) {
    TMathFunctionState& f = MenuFS(st, fn);
    TMathMenuBinding b;
    b.Group = "F" + std::to_string(fn + 1);
    const int item = ValueOr(f.H.Category, 0);
    // Items 0..5 equal their panel codes. Item 6 would land on the debug panel's code, so it is
    // moved on to the formula panel, code 7.
    b.SubPanel = item >= 6 ? mmpFormula : item;
    const int trig = ValueOr(f.H.OpList[mcTrigonom], 0);
    // ASine, ACosine and ATangent take their argument per vertical division, the others in radians.
    const TOperations top = OperationOfCategoryItem(mcTrigonom, trig);
    b.TrigFactorLabel = top == t1oASin || top == t1oACos || top == t1oATan ? "1 / Vert div" : "Radian / Vert div";
    b.TdrPanel = fn < 2 && On(f.H.SpecOperat);
    b.LowJitterGroup = ValueOr(f.H.OpList[mcDebug], 0) == 2;
    b.FormulaLine = b.Group + "=" + f.FormulaText;
    return b;
}

int MathMenuSelectedFunction(TAnalysisTier& st) {
    for (int fn = 0; fn < kFunctionCount; ++fn)
        if (On(MenuFS(st, fn).H.Select)) return fn;
    return 1;
}

int FollowMathFunctionButtons(TAnalysisTier& st, int active) {
    // With active 1 and buttons 1 and 3 on, 3 wins; among several newly set buttons the lowest
    // wins. If none is on, active stays and its button is switched on again below.
    int next = active;
    for (int fn = 0; fn < kFunctionCount; ++fn)
        if (fn != active && On(MenuFS(st, fn).H.Select)) {
            next = fn;
            break;
        }
    for (int fn = 0; fn < kFunctionCount; ++fn) {
        TSourceButtonAppleHandler* b = MenuFS(st, fn).H.Select;
        if (b && b->GetValueForProgram() != (fn == next)) b->ChangeValueFromProgram(fn == next);
    }
    return next;
}

void RequestSaveOfFunction(TAnalysisTier& st, int fn) { RequestSaveSourceToDisk(st, snF1 + fn, false); }

void MeasureSource(TAnalysisTier& st, int source) {
    TMeasHandlers& h = st.Analysis.Meas.H;
    if (h.Display) h.Display->ChangeValueFromProgram(mdParam);
    if (h.DisplSrc) h.DisplSrc->ChangeValueFromProgram(source);
    // The lists exist for a limited range of sources, so the index is checked before it is used.
    if (source < 0 || source >= kMeasSourceCount) return;
    for (int g : {tpgXParams, tpgYParams}) {
        TCheckSwApplHandler* list = h.Src.at(static_cast<size_t>(source)).Lists.at(static_cast<size_t>(g));
        // The OR sets bits 0..4 and keeps other choices: 0x60 becomes 0x7F.
        if (list) list->ChangeValueFromProgram(list->GetValueForProgram() | 0x1F);
    }
}

}  // namespace zs
