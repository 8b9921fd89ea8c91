#pragma once
// Shared helpers of the measurement units: the state, the signals, setting values with their
// defaults while the settings are not filed, and language texts.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/AnalysisTier.h"
#include "analysis/MeasState.h"

namespace zs::meas {

inline TMeasState& M(TAnalysisTier& st) { return st.Analysis.Meas; }
inline const TMeasState& M(const TAnalysisTier& st) { return st.Analysis.Meas; }
inline TMeasSourceHandlers& SH(TAnalysisTier& st, int src) {
    return st.Analysis.Meas.H.Src.at(static_cast<size_t>(src));
}
inline const TMeasSourceHandlers& SH(const TAnalysisTier& st, int src) {
    return st.Analysis.Meas.H.Src.at(static_cast<size_t>(src));
}

// The nearest integer (halves to even), kept inside int32; NaN gives 0.
inline int32_t RoundToInt(double x) {
    if (!(x == x)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(x, -2147483647.0, 2147483647.0)));
}

inline void SetInt(TIntEditApplHandler* h, double v) {
    if (h) h->ChangeValueFromProgram(RoundToInt(v));
}

// A language text; an unknown key stands for itself.
std::string Text(const TAnalysisTier& st, const std::string& key);

inline int DisplayMode(const TAnalysisTier& st) { return ValueOr(M(st).H.Display, static_cast<int>(mdOff)); }
inline bool MeasOn(const TAnalysisTier& st) { return DisplayMode(st) != mdOff; }
inline bool SourceEnabled(const TAnalysisTier& st, int src) { return st.Signal.SignalSources.GetEnablity(src); }
inline TSignalObj& Sig(const TAnalysisTier& st, int src) { return st.Signal.YT(src); }

// The rounded Y quantum of a value and the value of a Y quantum.
inline int YQuant(const TCustomSignalObj& o, double v) { return RoundToInt(o.Get_Y_MarkerOfVoltZoom(v)); }
inline double ValueOfYQuant(const TCustomSignalObj& o, double q) { return o.GetVoltOf_Y_MarkerZoom(q); }

// Measurement values as the table and the remote answers show them: four significant digits with an
// SI prefix, "  Undefined" for no value.
std::string FormatMeasValue(const TAnalysisTier& st, double v);
// A threshold's Y quantum in divisions from the screen centre, with the text "div".
std::string DivisionsText(const TAnalysisTier& st, double q);

}  // namespace zs::meas
