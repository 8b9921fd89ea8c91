#include "signal/SignalPainter.h"

#include "signal/Recalculation.h"
#include "signal/SignalLayer.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

void Paint(TSignalState& st, ISignalLayer& layer, int s, int zone, bool complexSpectrum) {
    const TSignalHooks& h = st.Hooks;
    TSignalObj& o = st.YT(s);
    const int L = o.Spectrum() ? o.KolPointsAbs() / 2 : o.KolPointsAbs();
    const double zero = o.SmartVertOffset();
    double position = o.SmartVertPosition();
    double perDiv = o.VoltByDivZoom();
    const double interval = o.ArgNaTchkMain();
    double T = L * interval / 10;
    double left = o.Time_LeftScreen_Main();
    double factor = 1;
    if (zone >= 1 && zone <= 4) {
        factor = h.ZoneHorFactor ? h.ZoneHorFactor(zone) : 1;
        left += T * (h.ZoneLeftEdge ? h.ZoneLeftEdge(zone) : 0);
        T /= factor;
        const double f = h.ZoneVertFactor ? h.ZoneVertFactor(zone, s) : 1;
        position = f * (h.ZoneVertPosition ? h.ZoneVertPosition(zone, s) : 0) + position;
        perDiv /= f;
    }
    const bool channel = !complexSpectrum && IsChannelSignal(s);
    const double label = channel && h.GetTriggerLevelRaw ? h.GetTriggerLevelRaw(s) : 0;
    layer.NewBeginSignalPainting(L, channel, factor, 0, left, T, label, perDiv, position, zero);
    layer.FillAbscissDensityArray(s);
    layer.BeginUpdate();
    const bool maskTest = !complexSpectrum && h.IsMaskTestSource && h.TestPointAgainstMask && h.IsMaskTestSource(s);
    const double first = o.FactFirstPointTime();
    for (int i = 0; i < L; ++i) {
        layer.NewAddPoint_Or_NaN_OfSignal(i, o.GetZoomPointValue(i), first + i * interval);
        if (maskTest) h.TestPointAgainstMask(s, i, 1);
    }
    layer.FinishOfSignal(0);
    layer.EndUpdate();
}

bool Absent(TSignalState& st, int s) { return st.SignalStatus.GetSigStatus(s) == ssIsAbsent; }

bool ShownOnScreen(TSignalState& st, int s) {
    return st.Hooks.IsSourceShownOnScreen && st.Hooks.IsSourceShownOnScreen(s);
}

bool PaintOn(TSignalState& st, ISignalLayer* layer, int s, int zone) {
    if (!layer) return false;
    if (st.YT(s).IsComplexSpectrum()) {
        PaintComplexSpectrumOnLayer(st, layer, s, zone);
        return true;
    }
    if (Absent(st, s)) return false;
    PaintSignalOnLayer(st, layer, s, zone);
    return true;
}

int ZoneCount(TSignalState& st) { return st.Hooks.GetZoomZoneCount ? st.Hooks.GetZoomZoneCount() : 0; }

}  // namespace

void PaintSignalOnLayer(TSignalState& st, ISignalLayer* layer, int s, int zone) {
    if (!layer || Absent(st, s)) return;
    Paint(st, *layer, s, zone, false);
}

void PaintComplexSpectrumOnLayer(TSignalState& st, ISignalLayer* layer, int s, int zone) {
    if (!layer) return;
    Paint(st, *layer, s, zone, true);
}

bool RepaintSignalOnMainLayer(TSignalState& st, int s) {
    if (!st.Hooks.IsSourceDisplayOn || !st.Hooks.IsSourceDisplayOn(s) || !st.Hooks.GetSignalLayer) return false;
    return PaintOn(st, st.Hooks.GetSignalLayer(s), s, 0);
}

bool RepaintSignalOnZoomLayer(TSignalState& st, int s, int zone) {
    if (Absent(st, s)) return false;
    st.ScreenSignalStatus(zone).SetIntegralArgumena(s, ZoomSettingsSignature(st, s, zone));
    if (!ShownOnScreen(st, s) || !st.Hooks.GetZoomSignalLayer) return false;
    return PaintOn(st, st.Hooks.GetZoomSignalLayer(s, zone), s, zone);
}

void RepaintSignalAndZooms(TSignalState& st, int s) {
    if (Absent(st, s) || !ShownOnScreen(st, s)) return;
    RepaintSignalOnMainLayer(st, s);
    const int zones = ZoneCount(st);
    for (int z = 1; z <= zones && z <= 4; ++z) RepaintSignalOnZoomLayer(st, s, z);
}

void ClearOnlyLiveSignal(TSignalState& st, int s) {
    if (st.YT(s).IsComplexSpectrum()) {
        ShowErrorMessage(st, "ClearOnlyLiveSignal don't work with spectrum");
        return;
    }
    if (!st.Hooks.IsSourceDisplayOn || !st.Hooks.IsSourceDisplayOn(s) || !st.Hooks.GetSignalLayer) return;
    if (ISignalLayer* l = st.Hooks.GetSignalLayer(s)) l->FadeLiveGraph();
}

void ClearOnlyLiveZoomZoneOfSignal(TSignalState& st, int s, int zone) {
    if (st.YT(s).IsComplexSpectrum()) {
        ShowErrorMessage(st, "ClearOnlyLiveZoomZoneOfSignal don't work with spectrum");
        return;
    }
    if (!ShownOnScreen(st, s) || !st.Hooks.GetZoomSignalLayer) return;
    if (ISignalLayer* l = st.Hooks.GetZoomSignalLayer(s, zone)) l->FadeLiveGraph();
}

void ClearLiveSignalAndZooms(TSignalState& st, int s) {
    if (st.YT(s).IsComplexSpectrum()) {
        ShowErrorMessage(st, "ClearOnlyLiveSignal don't work with spectrum");
        return;
    }
    ClearOnlyLiveSignal(st, s);
    const int zones = ZoneCount(st);
    for (int z = 1; z <= zones && z <= 4; ++z) ClearOnlyLiveZoomZoneOfSignal(st, s, z);
}

}  // namespace zs
