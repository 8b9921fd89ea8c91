/*
 * Sends the points of one signal to a drawing layer and fades live traces on those layers. The
 * repaint functions check display hooks, fetch a layer through a hook and end in Paint, which
 * works out the scales, opens the signal on the layer, adds its points one by one and closes it.
 * Zone 0 stands for the main layer; zones 1 to 4 apply their own factors and offsets. Signal data,
 * statuses and hooks all come from the shared TSignalState, and a hook that isn't set either gives
 * a neutral value or ends the call without painting.
 */
#include "signal/SignalPainter.h"

#include "signal/Recalculation.h"
#include "signal/SignalLayer.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

void Paint(TSignalState& sg, ISignalLayer& layer, int sn, int zone, bool complexSpectrum) {
    const TSignalHooks& h = sg.Hooks;
    TSignalObj& o = sg.YT(sn);
    // A spectrum uses the first half of its record, so 1000 points give L = 500, and T, a tenth of
    // the painted span, shrinks with it.
    const int L = o.Spectrum() ? o.KolPointsAbs() / 2 : o.KolPointsAbs();
    const double zero = o.SmartVertOffset();
    double position = o.SmartVertPosition();
    double perDiv = o.VoltByDivZoom();
    const double interval = o.ArgNaTchkMain();
    double T = L * interval / 10;
    double left = o.Time_LeftScreen_Main();
    double factor = 1;
    // The left edge must move before T is divided, because the zone edge counts in unzoomed tenths
    // of the span. With T = 1e-7, an edge of 3 and a factor of 5, left grows by 3e-7 and T becomes
    // 2e-8. Vertically, the zone position is scaled by f and added to the signal's own position,
    // while perDiv shrinks by f.
    if (zone >= 1 && zone <= 4) {
        factor = h.ZoneHorFactor ? h.ZoneHorFactor(zone) : 1;
        left += T * (h.ZoneLeftEdge ? h.ZoneLeftEdge(zone) : 0);
        T /= factor;
        const double f = h.ZoneVertFactor ? h.ZoneVertFactor(zone, sn) : 1;
        position = f * (h.ZoneVertPosition ? h.ZoneVertPosition(zone, sn) : 0) + position;
        perDiv /= f;
    }
    const bool channel = !complexSpectrum && IsChannelSignal(sn);
    const double label = channel && h.GetTriggerLevelRaw ? h.GetTriggerLevelRaw(sn) : 0;
    layer.NewBeginSignalPainting(L, channel, factor, 0, left, T, label, perDiv, position, zero);
    layer.FillAbscissDensityArray(sn);
    layer.BeginUpdate();
    // The source is asked about once per paint rather than once per point, and both mask hooks
    // must be set before either is used.
    const bool maskTest = !complexSpectrum && h.IsMaskTestSource && h.TestPointAgainstMask && h.IsMaskTestSource(sn);
    const double first = o.FactFirstPointTime();
    for (int i = 0; i < L; ++i) {
        // Each time is computed from the index instead of by repeated adding, so rounding errors
        // don't build up over a long record.
        layer.NewAddPoint_Or_NaN_OfSignal(i, o.GetZoomPointValue(i), first + i * interval);
        if (maskTest) h.TestPointAgainstMask(sn, i, 1);
    }
    layer.FinishOfSignal(0);
    layer.EndUpdate();
}

bool Absent(TSignalState& sg, int sn) { return sg.SignalStatus.GetSigStatus(sn) == ssIsAbsent; }

bool PainterShownOnScreen(TSignalState& sg, int sn) {
    return sg.Hooks.IsSourceShownOnScreen && sg.Hooks.IsSourceShownOnScreen(sn);
}

// The spectrum test comes first, so a complex spectrum is painted whatever its status. The absence
// test repeats the one in PaintSignalOnLayer because that function returns nothing, and the caller
// needs to know whether a paint took place.
bool PaintOn(TSignalState& sg, ISignalLayer* layer, int sn, int zone) {
    if (!layer) return false;
    if (sg.YT(sn).IsComplexSpectrum()) {
        PaintComplexSpectrumOnLayer(sg, layer, sn, zone);
        return true;
    }
    if (Absent(sg, sn)) return false;
    PaintSignalOnLayer(sg, layer, sn, zone);
    return true;
}

int PainterZoneCount(TSignalState& sg) { return sg.Hooks.GetZoomZoneCount ? sg.Hooks.GetZoomZoneCount() : 0; }

}  // namespace

void PaintSignalOnLayer(TSignalState& sg, ISignalLayer* layer, int sn, int zone) {
    if (!layer || Absent(sg, sn)) return;
    Paint(sg, *layer, sn, zone, false);
}

void PaintComplexSpectrumOnLayer(TSignalState& sg, ISignalLayer* layer, int sn, int zone) {
    if (!layer) return;
    Paint(sg, *layer, sn, zone, true);
}

bool RepaintSignalOnMainLayer(TSignalState& sg, int sn) {
    if (!sg.Hooks.IsSourceDisplayOn || !sg.Hooks.IsSourceDisplayOn(sn) || !sg.Hooks.GetSignalLayer) return false;
    return PaintOn(sg, sg.Hooks.GetSignalLayer(sn), sn, 0);
}

bool RepaintSignalOnZoomLayer(TSignalState& sg, int sn, int zone) {
    if (Absent(sg, sn)) return false;
    // The settings signature is stored before the visibility and layer tests, so it is updated
    // even when this call goes on to paint nothing.
    sg.ScreenSignalStatus(zone).SetIntegralArgumena(sn, ZoomSettingsSignature(sg, sn, zone));
    if (!PainterShownOnScreen(sg, sn) || !sg.Hooks.GetZoomSignalLayer) return false;
    return PaintOn(sg, sg.Hooks.GetZoomSignalLayer(sn, zone), sn, zone);
}

void RepaintSignalAndZooms(TSignalState& sg, int sn) {
    if (Absent(sg, sn) || !PainterShownOnScreen(sg, sn)) return;
    RepaintSignalOnMainLayer(sg, sn);
    const int zones = PainterZoneCount(sg);
    // Results are ignored, so a main layer that can't be painted doesn't stop the zooms. The
    // hook's zone count is capped at 4, the highest zone Paint scales for.
    for (int z = 1; z <= zones && z <= 4; ++z) RepaintSignalOnZoomLayer(sg, sn, z);
}

void ClearOnlyLiveSignal(TSignalState& sg, int sn) {
    if (sg.YT(sn).IsComplexSpectrum()) {
        ShowErrorMessage(sg, "ClearOnlyLiveSignal don't work with spectrum");
        return;
    }
    if (!sg.Hooks.IsSourceDisplayOn || !sg.Hooks.IsSourceDisplayOn(sn) || !sg.Hooks.GetSignalLayer) return;
    if (ISignalLayer* l = sg.Hooks.GetSignalLayer(sn)) l->FadeLiveGraph();
}

void ClearOnlyLiveZoomZoneOfSignal(TSignalState& sg, int sn, int zone) {
    if (sg.YT(sn).IsComplexSpectrum()) {
        ShowErrorMessage(sg, "ClearOnlyLiveZoomZoneOfSignal don't work with spectrum");
        return;
    }
    if (!PainterShownOnScreen(sg, sn) || !sg.Hooks.GetZoomSignalLayer) return;
    if (ISignalLayer* l = sg.Hooks.GetZoomSignalLayer(sn, zone)) l->FadeLiveGraph();
}

void ClearLiveSignalAndZooms(TSignalState& sg, int sn) {
    // Testing here gives one error message for a spectrum; otherwise the main call and each zone
    // call would report it separately.
    if (sg.YT(sn).IsComplexSpectrum()) {
        ShowErrorMessage(sg, "ClearOnlyLiveSignal don't work with spectrum");
        return;
    }
    ClearOnlyLiveSignal(sg, sn);
    const int zones = PainterZoneCount(sg);
    for (int z = 1; z <= zones && z <= 4; ++z) ClearOnlyLiveZoomZoneOfSignal(sg, sn, z);
}

}  // namespace zs
