#include "program/DisplayOverlayWiring.h"

#include "analysis/ParameterOfMeas.h"
#include "display/Annotations.h"
#include "program/ProgramState.h"

namespace zs {

namespace {

// A measurement's labels as the annotation layers take them: layer 1 on the slot's source, layer 2 on
// its second source; a label not defined for the slot, or not yet placed, has no position.
TAnnsAray FromMeasAnns(const TMeasAnns& m, int source, int source2) {
    TAnnsAray a{};
    for (int n = 1; n <= kAnnLabels; ++n) {
        const TMeasAnnLabel& l = m[static_cast<size_t>(n - 1)];
        if (!l.Defined) continue;
        const int src = l.Layer == 2 ? source2 : source;
        if (l.Layer == 2)
            DefineAnnLabelOfLayer2(a, n, src, l.Yellow, l.Text, l.View);
        else
            DefineAnnLabelOfLayer1(a, n, src, l.Yellow, l.Text, l.View);
        SetAnnLabelOn(a, n, l.On);
        SetAnnLabelQuantX(a, n, l.QuantX);
        SetAnnLabelQuantX2(a, n, l.QuantX2);
        SetAnnLabelQuantY(a, n, l.QuantX == kAnnQuantUnset ? 0 : l.QuantY);
        SetAnnLabelSinglePeriod(a, n, l.SinglePeriod);
    }
    return a;
}

}  // namespace

void InstallMeasAnnotations(TProgramState& st) {
    TProgramState* p = &st;
    TMeasHooks& h = st.Analysis.Meas.Hooks;
    h.ClearAnnotations = [p] { ClearAnnotations(*p); };
    h.ShowAnnLabels = [p](const TMeasAnns& anns, int source, int source2) {
        if (source < 0 || source > snDB) return;
        ShowAnnLabels(*p, FromMeasAnns(anns, source, source2 >= 0 && source2 <= snDB ? source2 : source));
    };
}

}  // namespace zs
