/*
 * Keeps the lists of TDR and TDT measurements, computes them from the signal records and reports
 * them as text. Check box masks become entries through SetTdrMeasParameters, and
 * UpdateTdrMeasurements measures the sources that have fresh data. ComputeMeasurement turns the
 * margins into a range of points and hands it to the numeric functions further down, which know
 * nothing of the tier. The lists, masks, warning flags and the source of the painted margins live
 * in the shared state that TdrMS returns. NoPointValue stands for a missing result throughout and
 * stays out of the statistics.
 */
#include "integrity/TdrMeas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/DialogService.h"
#include "common/NumericProcs.h"
#include "core/CoreHooks.h"
#include "display/DisplayServices.h"
#include "display/ParamLayers.h"
#include "display/ScopeCRT.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/RootTreeSpider.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "signal/SignalObj.h"

namespace zs {

namespace {

TTdrMeasState& TdrMS(TIntegrityTier& st) { return st.Integrity.Tdr.Meas; }
std::string TdrText(TIntegrityTier& st, const std::string& key) { return SignalText(&st.Env(), key); }

// Modes other than TDT, the off mode included, map to 0. Callers that must do nothing while off
// have to test for it themselves.
int ModeIndex(int mode) { return mode == trmdTDT ? 1 : 0; }

// Handlers may be absent; fallback then takes the place of the value and has the getter's own
// return type.
template <class H>
auto ValueOf(const H* h, decltype(h->GetValueForProgram()) fallback) {
    return h ? h->GetValueForProgram() : fallback;
}

// Indexed by ModeIndex and then by button; SetTdrMeasParameters uses two buttons for TDR and three
// for TDT.
const char* const kTdrParamKeys[2][3] = {{"MinReflect", "MaxReflect", ""}, {"tdtPropDelay", "tdtpGain", "tdtpGainDb"}};

TCheckSwApplHandler* CheckGroup(TIntegrityTier& st, int mode, int source) {
    const TTdrMeasHandlers& m = st.Signal.Tdr.Meas[static_cast<size_t>(source)];
    return mode == trmdTDT ? m.TdtParams : m.TdrParams;
}

// Rounds a screen position to a point index. -1 reports that there is none, though a position just
// left of the record can round to -1 as well.
int PointOfQuantum(const TSignalObj& o, double q) {
    const double p = std::nearbyint(o.GetPointOfSignal_for_X_Quantum(q));
    // Margins inside a screen give small indexes; a record without a time step gives none.
    if (!std::isfinite(p) || p < -32768 || p > 2147483647.0) return -1;
    // The test above also guards this cast, which is undefined for a double outside the range of
    // int.
    return static_cast<int>(p);
}

// The labels of the annotated measurement: its reference plane, level and peak or edge.
void DefineAnnotation(TIntegrityTier& st, TReflectParam& r) {
    TAnnotatedParametrs& a = st.Display.Annotations.Params;
    ClearAnnotations(st);
    const auto& params = TdrMS(st).Params[static_cast<size_t>(ModeIndex(r.FTypeOfTdr))];
    // The annotation refers to a measurement by its position in the list of its mode, so the entry
    // is looked up by address.
    int index = 0;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].get() == &r) index = static_cast<int>(i);
    a.SetKindOfAnnotation(tkaReflect);
    a.SetAnnotatedParametr(tkaReflect, index);
    r.Anns = TAnnsAray{};
    DefineAnnLabelOfLayer1(r.Anns, 1, r.FSn, false, TdrText(st, "an_RefPlane"), 0);
    // Only the reference plane is switched on here. ComputeMeasurement switches the other labels
    // according to whether there is a result.
    SetAnnLabelOn(r.Anns, 1, true);
    if (r.FTypeOfTdr == trmdTDR) {
        DefineAnnLabelOfLayer1(r.Anns, 2, r.FSn, false, TdrText(st, "an_Lvl50Ohm"), 4);
        DefineAnnLabelOfLayer1(r.Anns, 3, r.FSn, true,
                               TdrText(st, r.CheckButtonNumber == tdrpMinReflect ? "anMinusPeak" : "anPlusPeak"), 0);
    } else if (r.CheckButtonNumber == tdtpPropDelay) {
        // The delay has no level label, so its edge is label 2 where the other kinds have their
        // peak at 3. ComputeMeasurement counts on the same numbering.
        DefineAnnLabelOfLayer1(r.Anns, 2, r.FSn, true, TdrText(st, "an_Edge"), 0);
    } else {
        DefineAnnLabelOfLayer1(r.Anns, 2, r.FSn, false, TdrText(st, "an_Stimulus"), 4);
        DefineAnnLabelOfLayer1(r.Anns, 3, r.FSn, true, TdrText(st, "an_Gain"), 0);
    }
}

// Both modes number their lists from 0, so the index alone is not enough and the current mode must
// match too.
bool IsAnnotated(TIntegrityTier& st, int mode, int index) {
    const TAnnotatedParametrs& a = st.Display.Annotations.Params;
    return a.KindOfAnnotation() == tkaReflect && a.GetAnnotatedParametr(tkaReflect) == index &&
           GetTdrModeValue(st) == mode;
}

double Quant(const TSignalObj& o, double v) { return o.Get_Y_MarkerOfVoltZoom(v); }

// Computes measurement i of the current mode; the result stays NoPointValue when it cannot be had.
void ComputeMeasurement(TIntegrityTier& st, int mode, int i) {
    TReflectParam& r = *TdrMS(st).Params[static_cast<size_t>(ModeIndex(mode))][static_cast<size_t>(i)];
    const int s = r.FTDRSource;
    const int ch = TdrChannelOfSource(s);
    const TTdrChannelHandlers& c = st.Signal.Tdr.Ch[static_cast<size_t>(ch)];
    bool& warned = TdrMS(st).WarningShown[static_cast<size_t>(ch)];
    // While neither mark of the channel is set, the first call shows the message and returns
    // without measuring. Later calls measure anyway, until ResetTdrMeasFlag clears the flag.
    if (!c.Marked && !c.Marked2 && !warned) {
        warned = true;
        const std::string name = GetTdrTdtName(st);
        // The name goes into the text twice, followed by the channel counted from 1.
        std::string t = FormatTextWithString(TdrText(st, "CalCorBeforeMeas"), name);
        t = FormatTextWithString(t, name);
        st.Env().DialogService().ShowMessage(FormatTextWithInt(t, ch + 1));
        return;
    }
    const TSignalObj& o = st.Signal.YT(r.FSn);
    const TTdrMeasHandlers& m = st.Signal.Tdr.Meas[static_cast<size_t>(s)];
    const int n = o.KolPointsAbs();
    // Without margin handlers the window is the whole screen, quanta 0 to 4000.
    int left = PointOfQuantum(o, static_cast<double>(ValueOf(m.LeftMargins, int64_t{0})));
    int right = PointOfQuantum(o, static_cast<double>(ValueOf(m.RightMargins, int64_t{4000})));
    // The screen's edges lie on the record's first and last points (the right edge is one step past it).
    if (left >= -1 && left <= 0) left = 0;
    // For 1000 points, 999 and 1000 both become 999, while 1001 stays and makes the numeric
    // functions refuse the window. A right margin without a point stays at -1, left of any valid
    // left margin, and is refused as well.
    if (right >= n - 1 && right <= n) right = n - 1;
    const double* points = o.ReVAW().data();
    double result = NoPointValue;
    // Cleared before measuring, so no peak of an earlier record is left for the labels.
    r.FoundPoint = -1;
    double refPoint = 0, level = 0;
    const int scale = o.TDRTDT_Vert_Scale();
    if (mode == trmdTDR) {
        r.FDimens = "%";
        const bool negative = ValueOf(c.Polar, 0) == 1;
        const double baseline = ValueOf(c.BaseLineTDR, 0.0);
        result = TdrReflection(points, n, left, right, r.CheckButtonNumber == tdrpMaxReflect, negative, baseline,
                               ValueOf(c.RefAmplTDR, 0.0), r.FoundPoint);
        refPoint = o.GetPointOfSignal_for_MainTime(ValueOf(c.RefPlane, 0.0));
        // The label's level follows the vertical scale of the signal: 0 for rho, 50 for ohm,
        // otherwise the baseline.
        level = scale == tvsRho ? 0 : (scale == tvsOhm ? 50 : baseline);
    } else {
        const double a = o.TDRTDT_AmplitudeWithPolarity(), zero = o.TDRTDT_Zero();
        refPoint = o.GetPointOfSignal_for_AuxTime(ValueOf(c.RefPlane, 0.0));
        // The stimulus level is 1 on the gain scale, otherwise the amplitude on top of the zero
        // level.
        level = scale == tvsGane ? 1 : a + zero;
        if (r.CheckButtonNumber == tdtpPropDelay) {
            r.FDimens = "s";
            TTdrMeasState& ms = TdrMS(st);
            // The two work buffers live in the shared state, so their memory is reused from one
            // call to the next.
            const int k = TdtSteepestEdge(points, n, left, right, o.ArgNaTchkMain(), a, ms.Temp, ms.Smoothed);
            r.FoundPoint = k;
            // The delay is the time of the steepest edge less that of the reference plane. Without
            // an edge the result stays NoPointValue.
            if (k >= 0) result = o.GetMainTimeOf_PointOfSignal(k) - ValueOf(c.RefPlane, 0.0);
        } else {
            const double g = TdtGain(points, n, left, right, zero, a, r.FoundPoint);
            if (r.CheckButtonNumber == tdtpGain) {
                r.FDimens.clear();
                result = g;
            } else {
                r.FDimens = "dB";
                // A missing gain passes through as NoPointValue, and a gain of zero or below
                // becomes one.
                result = TdtDbGain(g);
            }
        }
    }
    if (IsAnnotated(st, mode, i)) {
        const bool valid = result != NoPointValue;
        // Order matters: this sets all labels by the result, then the next line turns the
        // reference plane back on, as it is shown even without one.
        SetAllAnnLabelsOn(r.Anns, valid);
        SetAnnLabelOn(r.Anns, 1, true);
        SetAnnLabelQuantXY(r.Anns, 1, o.GetX_Quantum_for_PointOfSignal(refPoint), Quant(o, level));
        const bool delay = mode == trmdTDT && r.CheckButtonNumber == tdtpPropDelay;
        const int peak = delay ? 2 : 3;
        // The level label sits at the left end of the screen. The delay is left out because label
        // 2 is its edge.
        if (!delay) SetAnnLabelQuantXY(r.Anns, 2, 0, Quant(o, level));
        if (r.FoundPoint >= 0)
            SetAnnLabelQuantXY(r.Anns, peak, o.GetX_Quantum_for_PointOfSignal(r.FoundPoint),
                               Quant(o, o.GetReAbs(r.FoundPoint)));
        ShowAnnLabels(st, r.Anns);
    }
    // A missing result carries no unit.
    if (result == NoPointValue) r.FDimens.clear();
    r.FResultat = result;
}

std::string FormatResult(double v, const std::string& unit, TIntegrityTier& st) {
    if (v == NoPointValue) return TdrText(st, "Undefined");
    // Only times take a prefix: "500 m%" would read badly.
    const TAMegaMicro prefix = unit == "s" ? ammBoth : ammNone;
    return FormatValueWithPrefix(prefix, 5, false, v, false, false, true, "") + unit;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

int TdrSourceToSignal(int source) {
    // Sources 0..3 stand for the two channels and then F1 and F2; anything else falls back to the
    // first channel.
    static const int sn[] = {Ch1, snCh2, snF1, snF2};
    return source >= 0 && source < 4 ? sn[source] : Ch1;
}
// F1 counts as part of the first channel and F2 of the second, so they share its handlers, warning
// flag and statistics restarts.
int TdrChannelOfSource(int source) { return source == tmsCh2 || source == tmsF2 ? 1 : 0; }

std::string TdrParamName(TIntegrityTier& st, int mode, int button) {
    if (mode == trmdOff || button < 0 || button > 2) return {};
    const char* key = kTdrParamKeys[ModeIndex(mode)][button];
    return *key ? TdrText(st, key) : std::string();
}

// Measuring needs a mode other than off, an existing switch and that switch turned on.
bool IsTdrMeasureOn(const TIntegrityTier& st) {
    const TOnOffAppleHandler* h = st.Signal.Tdr.Measure;
    return GetTdrModeValue(st) != trmdOff && h && h->GetValueForProgram();
}

// Appends a measurement, so the list runs from oldest to newest. A repeated source and button is
// ignored, as is a mode other than TDR or TDT.
void AddTdrMeasParameter(TIntegrityTier& st, int mode, int source, int button) {
    if (mode != trmdTDR && mode != trmdTDT) return;
    auto& params = TdrMS(st).Params[static_cast<size_t>(ModeIndex(mode))];
    for (const auto& p : params)
        if (p->FTDRSource == source && p->CheckButtonNumber == button) return;
    if (static_cast<int>(params.size()) >= kTdrMeasInUse) {
        // The oldest leaves through its button, so its check group shows what is measured.
        const TReflectParam& oldest = *params.front();
        // Copied before anything is removed: oldest refers to a list entry that is destroyed along
        // with its place in the list.
        const int os = oldest.FTDRSource, ob = oldest.CheckButtonNumber;
        // The shift binds tighter than the mask, so this tests bit ob alone: with value 6 and ob 1
        // the bit is set.
        if (TCheckSwApplHandler* g = CheckGroup(st, mode, os); g && (g->GetValueForProgram() >> ob & 1))
            g->SetValueOfCheckBoxVarFromProgram(ob, false);
        // Covers the cases where the button had no effect on the list: no check group, a button
        // already off, or a switch that left the entry in place. Without it the list could outgrow
        // its limit.
        if (static_cast<int>(params.size()) >= kTdrMeasInUse) RemoveTdrMeasParameter(st, mode, os, ob);
    }
    auto r = std::make_unique<TReflectParam>();
    r->FTypeOfTdr = static_cast<TReflectMode>(mode);
    // Reads as undefined until the first measurement, so the initial value cannot be taken for a
    // real zero.
    r->FResultat = NoPointValue;
    r->FStat.SetMode(smPermanent, 0);
    r->FSn = TdrSourceToSignal(source);
    r->FTDRSource = static_cast<TTdrMeasSource>(source);
    r->CheckButtonNumber = button;
    params.push_back(std::move(r));
    const int i = static_cast<int>(params.size()) - 1;
    // The newest measurement takes over the annotation, unless the annotation already stands at
    // this index.
    const TAnnotatedParametrs& a = st.Display.Annotations.Params;
    if (!(a.KindOfAnnotation() == tkaReflect && a.GetAnnotatedParametr(tkaReflect) == i))
        DefineAnnotation(st, *params.back());
}

// Drops the entry with this source and button; without a match nothing happens.
void RemoveTdrMeasParameter(TIntegrityTier& st, int mode, int source, int button) {
    auto& params = TdrMS(st).Params[static_cast<size_t>(ModeIndex(mode))];
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i]->FTDRSource != source || params[i]->CheckButtonNumber != button) continue;
        // Later entries move up by one place. As the annotation works with positions, the freed
        // index is reported afterwards.
        params.erase(params.begin() + static_cast<std::ptrdiff_t>(i));
        if (st.Display.Annotations.Params.KindOfAnnotation() == tkaReflect)
            AnnotatedParamRemoved(st, static_cast<int>(i));
        return;
    }
}

// Compares the new mask with the stored one and acts only on changed bits. From 1 to 2, button 0
// is removed and button 1 added; an unchanged mask does nothing.
void SetTdrMeasParameters(TIntegrityTier& st, int source, bool tdt, uint64_t mask) {
    if (source < 0 || source > 3) return;
    const int mode = tdt ? trmdTDT : trmdTDR;
    uint64_t& stored = TdrMS(st).Masks[static_cast<size_t>(ModeIndex(mode))][static_cast<size_t>(source)];
    const uint64_t before = stored;
    // Stored before the loops, so that if switching a check box in AddTdrMeasParameter leads back
    // here, the nested call compares with the new mask.
    stored = mask;
    const int buttons = tdt ? 3 : 2;
    // Removals go first to make room; otherwise an addition to a full list would push out its
    // oldest entry needlessly.
    for (int b = 0; b < buttons; ++b)
        if ((before >> b & 1) && !(mask >> b & 1)) RemoveTdrMeasParameter(st, mode, source, b);
    for (int b = 0; b < buttons; ++b)
        if (!(before >> b & 1) && (mask >> b & 1)) AddTdrMeasParameter(st, mode, source, b);
}

void ClearTdrMeasStatistics(TIntegrityTier& st) {
    for (auto& params : TdrMS(st).Params)
        for (size_t i = 0; i < params.size() && i < kTdrMeasInUse; ++i) params[i]->FStat.NewStat();
}

// Covers both modes and both sources of the channel: channel 1 restarts the entries of Ch2 and F2.
void RestartTdrChannelStatistics(TIntegrityTier& st, int channel) {
    for (auto& params : TdrMS(st).Params)
        for (auto& p : params)
            if (TdrChannelOfSource(p->FTDRSource) == channel) p->FStat.NewStat();
}

// Allows the calibration message again for both channels and marks all four sources as old, so the
// next update measures them even without a new acquisition.
void ResetTdrMeasFlag(TIntegrityTier& st) {
    TdrMS(st).WarningShown = {false, false};
    for (int s = 0; s < 4; ++s) st.Signal.YT(TdrSourceToSignal(s)).SetMeasureIsOld(true);
}

void MeasureTdrSource(TIntegrityTier& st, int source) {
    const int sn = TdrSourceToSignal(source);
    TSignalObj& o = st.Signal.YT(sn);
    // After a scale change the margin handlers are updated before the measurements below read
    // their values.
    if (sn < 14 && st.Signal.FlagOfScalesChange.GetSignalScaleChanged(sn)) {
        const TTdrMeasHandlers& m = st.Signal.Tdr.Meas[static_cast<size_t>(source)];
        if (m.LeftMargins) m.LeftMargins->UpdateAllSwitchers();
        if (m.RightMargins) m.RightMargins->UpdateAllSwitchers();
    }
    if (st.Signal.SignalSources.GetEnablity(sn)) {
        const int mode = GetTdrModeValue(st);
        auto& params = TdrMS(st).Params[static_cast<size_t>(ModeIndex(mode))];
        // The mode is tested in the loop because ModeIndex maps the off mode to the TDR list,
        // which would otherwise be measured.
        for (size_t i = 0; mode != trmdOff && i < params.size(); ++i) {
            if (params[i]->FTDRSource != source) continue;
            ComputeMeasurement(st, mode, static_cast<int>(i));
            // NoPointValue must not enter the statistics, where it would count as an ordinary
            // number.
            if (params[i]->FResultat != NoPointValue) params[i]->FStat.AddItem(params[i]->FResultat, 1);
        }
    }
    // The flag is cleared even if the signal is disabled or the mode is off.
    o.SetMeasureIsOld(false);
}

void UpdateTdrMeasurements(TIntegrityTier& st) {
    if (!IsTdrMeasureOn(st)) return;
    TTdrMeasState& ms = TdrMS(st);
    for (int s = 0; s < 4; ++s) {
        const int sn = TdrSourceToSignal(s);
        const TSignalObj& o = st.Signal.YT(sn);
        // The general measurements clear the same flag before this step; a new acquisition counts too.
        const bool fresh = o.MeasureIsOld() || ms.LastAcquisition[static_cast<size_t>(s)] != st.Instrument.AcqCounter;
        if (st.Signal.SignalSources.GetEnablity(sn) && fresh) {
            // The counter is kept per source and only stored when measuring. A source that was
            // disabled during an acquisition therefore still counts as fresh once it is enabled.
            ms.LastAcquisition[static_cast<size_t>(s)] = st.Instrument.AcqCounter;
            MeasureTdrSource(st, s);
        }
    }
    if (ValueOf(st.Signal.Tdr.ViewMargins, false)) PaintTdrMargins(st);
}

namespace {

T_TDR_MarginsLayer* MarginsLayer(TIntegrityTier& st, int source) {
    TScopeCRT* panel = st.Display.Panel.get();
    if (!panel) return nullptr;
    // Marker slot 2 may hold a layer of another kind. That layer is left alone and no margins are
    // drawn.
    if (TScreenLayer* l = panel->MarkerLayer(2); l && !dynamic_cast<T_TDR_MarginsLayer*>(l)) return nullptr;
    TMarkerLayerServices* services = &st.Display.Pages.MarkerServices;
    TScreenLayer* l =
        panel->GetMarkerSlotLayer(2, TdrSourceToSignal(source), [services](TDisplayEnv* env, int w, int h, bool xy) {
            return std::make_unique<T_TDR_MarginsLayer>(env, "TDR margins", w, h, lrMarker2, xy, services);
        });
    return dynamic_cast<T_TDR_MarginsLayer*>(l);
}

// Destroys the slot's layer only if it is a margins layer, but forgets the painted source in
// either case.
void RemoveMargins(TIntegrityTier& st) {
    TScopeCRT* panel = st.Display.Panel.get();
    if (panel && dynamic_cast<T_TDR_MarginsLayer*>(panel->MarkerLayer(2))) panel->DestroyMarkerLayer(2);
    TdrMS(st).MarginsSource = -1;
}

}  // namespace

// Paints only while measuring is on, the margins are switched on and the selected source is on
// screen. Otherwise it returns and leaves any painted layer as it is.
void PaintTdrMargins(TIntegrityTier& st) {
    const int source = ValueOf(st.Signal.Tdr.Source, 0);
    if (!IsTdrMeasureOn(st) || !ValueOf(st.Signal.Tdr.ViewMargins, false) ||
        !IsSourceShownOnScreen(st, TdrSourceToSignal(source)))
        return;
    const TTdrMeasHandlers& m = st.Signal.Tdr.Meas[static_cast<size_t>(source)];
    if (T_TDR_MarginsLayer* l = MarginsLayer(st, source)) {
        l->PaintTDR_Margins(static_cast<double>(ValueOf(m.LeftMargins, int64_t{0})),
                            static_cast<double>(ValueOf(m.RightMargins, int64_t{4000})));
        // Remembered so that NotifyTdrHiddenSources can tell which source the layer belongs to; -1
        // means none.
        TdrMS(st).MarginsSource = source;
    }
}

// Painting takes the source from its own handler, so the argument has no influence.
void ShowTdrMargins(TIntegrityTier& st, bool visible, int source) {
    (void)source;
    if (visible)
        PaintTdrMargins(st);
    else
        RemoveMargins(st);
}

// Takes the margins away once measuring is off or the source they were painted for has left the
// screen.
void NotifyTdrHiddenSources(TIntegrityTier& st) {
    const int s = TdrMS(st).MarginsSource;
    if (s >= 0 && (!IsTdrMeasureOn(st) || !IsSourceShownOnScreen(st, TdrSourceToSignal(s)))) RemoveMargins(st);
}

// ---------------------------------------------------------------------------------------------------

namespace {

// The index of the largest (or smallest) sign x point in [left, right]; absent points are no value and
// never the extreme. -1 when every point is absent.
int ExtremePoint(const double* points, int left, int right, double sign, bool maximum) {
    int found = -1;
    double best = 0;
    for (int i = left; i <= right; ++i) {
        if (points[i] == NoPointValue) continue;
        const double v = sign * points[i];
        // The first present point starts the search whatever best holds. The strict comparison
        // then keeps the leftmost of equal extremes.
        if (found < 0 || (maximum ? v > best : v < best)) {
            best = v;
            found = i;
        }
    }
    return found;
}

}  // namespace

// The extreme deviation from the baseline in percent of the amplitude. An extreme of 0.3 with
// baseline 0.2 and amplitude 0.5 gives 20. For negative polarity point and baseline change sign
// together, so -0.3 and -0.2 also give 20.
double TdrReflection(const double* points, int n, int left, int right, bool maximum, bool negative, double baseline,
                     double amplitude, int& found) {
    found = -1;
    // The window must lie inside the record and the amplitude, being the divisor, must not be
    // zero. On refusal found is -1.
    if (!points || left < 0 || right >= n || left > right || amplitude == 0) return NoPointValue;
    const double sign = negative ? -1 : 1;
    found = ExtremePoint(points, left, right, sign, maximum);
    if (found < 0) return NoPointValue;
    return (sign * points[found] - sign * baseline) / amplitude * 100;
}

double TdtGain(const double* points, int n, int left, int right, double zero, double amplitude, int& found) {
    found = -1;
    if (!points || left < 0 || right >= n || left > right || amplitude == 0) return NoPointValue;
    // With a negative amplitude the lowest point is the peak. For zero 0.1, amplitude -0.5 and a
    // point at -0.3 the gain is -0.4 / -0.5 = 0.8.
    found = ExtremePoint(points, left, right, amplitude < 0 ? -1 : 1, true);
    if (found < 0) return NoPointValue;
    return (points[found] - zero) / amplitude;
}

double TdtDbGain(double gain) {
    // The negated comparison also catches NaN, along with zero and negative gains, which have no
    // logarithm.
    if (gain == NoPointValue || !(gain >= 1e-200)) return NoPointValue;
    return AmplitudeToDb(gain);
}

// Takes the slope at the points, averages it over up to five neighbours and returns the index of
// the largest average within the margins, or -1. Slopes are computed over the whole record, so
// averages at the margins still use the points outside.
int TdtSteepestEdge(const double* points, int n, int left, int right, double dt, double amplitude,
                    std::vector<double>& work, std::vector<double>& smoothed) {
    if (!points || left < 0 || right >= n || left > right || n < 2 || !(dt != 0)) return -1;
    // Flips the slopes for a negative amplitude, so the wanted falling edge becomes the maximum.
    const double sign = amplitude < 0 ? -1 : 1;
    work.resize(static_cast<size_t>(n));
    // The slope per point (central where both neighbours exist), scaled to volts per nanosecond; no
    // slope beside an absent point.
    for (int i = 0; i < n; ++i) {
        // At the ends one neighbour is the point itself, so the divisor is one step instead of
        // two; n >= 2 keeps it from being zero. Inside, neighbours 0 and 0.4 with dt 1e-10 give
        // 1e-9 * 0.4 / 2e-10 = 2.
        const int a = std::max(i - 1, 0), b = std::min(i + 1, n - 1);
        work[static_cast<size_t>(i)] = points[a] == NoPointValue || points[b] == NoPointValue
                                           ? NoPointValue
                                           : sign * 1e-9 * (points[b] - points[a]) / ((b - a) * dt);
    }
    smoothed.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The window is cut short at the ends, and absent slopes are left out of both sum and
        // count, so they do not dilute the average.
        const int a = std::max(i - 2, 0), b = std::min(i + 2, n - 1);
        double s = 0;
        int count = 0;
        for (int k = a; k <= b; ++k)
            if (work[static_cast<size_t>(k)] != NoPointValue) {
                s += work[static_cast<size_t>(k)];
                ++count;
            }
        // An absent point is no edge, whatever its neighbours.
        smoothed[static_cast<size_t>(i)] = count > 0 && points[i] != NoPointValue ? s / count : NoPointValue;
    }
    // The sign is already in the slopes, so a plain maximum is sought.
    return ExtremePoint(smoothed.data(), left, right, 1, true);
}

// Gives one line per measurement of the current mode, in list order. The off mode and an empty
// list both give the undefined text.
std::string TdrResultsText(TIntegrityTier& st) {
    const int mode = GetTdrModeValue(st);
    static const char* const sources[] = {"Ch1", "Ch2", "NormCh1", "NormCh2"};
    std::string out;
    if (mode == trmdOff) return TdrText(st, "Undefined");
    for (const auto& p : TdrMS(st).Params[static_cast<size_t>(ModeIndex(mode))]) {
        if (!out.empty()) out += "\r\n";
        const TStat& s = p->FStat;
        out += TdrParamName(st, mode, p->CheckButtonNumber) + " " + sources[p->FTDRSource] + ": " +
               FormatResult(p->FResultat, p->FDimens, st);
        // The statistics are added only once they hold a value; until then the line ends with the
        // current result.
        if (s.n() > 0) {
            out += "; min " + FormatResult(s.Min(), p->FDimens, st) + "; max " + FormatResult(s.Max(), p->FDimens, st) +
                   "; mean " + FormatResult(s.M(), p->FDimens, st) + "; dev " + FormatResult(s.D(), p->FDimens, st) +
                   "; n " + std::to_string(s.n());
        }
    }
    return out.empty() ? TdrText(st, "Undefined") : out;
}

void RegisterTdrMeasCommands(TIntegrityTier& st) {
    // The handler keeps this pointer, so the tier must outlive the command tree's use of it.
    TIntegrityTier* p = &st;
    st.Root().AddGpibStringHandler(
        "TDR:Res",
        [p](TApplStringHandler*, const std::string&, bool query, uint8_t) {
            // The command only answers queries; the setting form changes nothing and returns an
            // empty text.
            if (!query) return std::string();
            // The tree puts the path in front while "Header" is on; the blank parts it from the reply.
            return (p->Env().IsHeaderOn() ? " " : "") + TdrResultsText(*p);
        },
        0);
}

}  // namespace zs
