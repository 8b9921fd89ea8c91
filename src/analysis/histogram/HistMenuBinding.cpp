/*
 * Builds the names afresh from the current handler values on each call and keeps no state, so a
 * caller must ask again after the axis, the run condition or the scale type has changed.
 */
#include "analysis/histogram/HistMenuBinding.h"

#include "analysis/AnalysisTier.h"
#include "analysis/histogram/HistControl.h"
#include "framework/HandlerKinds.h"

namespace zs {

THistMenuBinding HistMenuBinding(TAnalysisTier& st) {
    const THistHandlers& h = st.Analysis.Histogram.H;
    THistMenuBinding b;
    const bool samples = ValueOr(h.RunUntil, 0) == 2;
    b.CountMnemonic = samples ? "NSample" : "NWfm";
    b.CountLabel = samples ? "# of Samples" : "# of Waveforms";
    const bool horizontal = GetHistAxis(st) == haHoriz;
    b.WindowPrefix = horizontal ? "WHor:" : "WVert:";
    const bool log = ValueOr(h.ScaleType, 0) == 1;
    const std::string axis = horizontal ? "Hor" : "Vert";
    // A horizontal axis with ScaleType 1 gives "HorDBScale" and "HorDBOffset"; any axis other than
    // haHoriz takes the "Vert" names.
    b.ScaleMnemonic = axis + (log ? "DBScale" : "Scale");
    b.OffsetMnemonic = axis + (log ? "DBOffset" : "Offset");
    return b;
}

}  // namespace zs
