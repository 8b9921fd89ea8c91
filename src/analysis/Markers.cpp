/*
 * Runs the markers M1 and M2, from their "Mark:" settings to the lines drawn on the screen, the
 * readout page and the remote answers. A changed setting enters through OnType, OnSource,
 * OnPosition or OnRefer, which adjust the controls, redraw the layers and rewrite the page. For
 * the page, MarkerReadoutInput takes a snapshot, BuildMarkerReadout turns it into cells and texts,
 * and WriteMarkerPage stores the texts in TMarkerState, where MarkerResultAnswer later reads them.
 * Positions are kept as fractions from 0 to 1 and converted through the source signal when used.
 * CreateMarkerCommands has to file the handlers before a marker can be switched on.
 */
#include "analysis/Markers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "analysis/AnalysisCommands.h"
#include "analysis/AnalysisTier.h"
#include "common/TextUtil.h"
#include "display/DisplayPages.h"
#include "display/DisplayServices.h"
#include "display/MarkerLayers.h"
#include "display/ScopeCRT.h"
#include "display/TotalSignalLayer.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalSources.h"
#include "signal/TdrSettings.h"

namespace zs {

namespace {

// The order of the names is the order of the item numbers. "Don't Care" is the 17th entry, hence
// item 16 and bit 16 in the mask of disabled items below.
const char kMarkerSourceItems[] = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,\"Don't Care\"";
// Markers sit on the YT signals and the database only.
constexpr uint64_t kNotMarkerSources = (1u << snXY) | (1u << snHist) | (1u << snConst) | (1u << 16);
// A ratio equal to this has no value.
constexpr double kNoRatio = 1.234567e95;

TMarkerState& MS(TAnalysisTier& st) { return st.Analysis.Markers; }
const TMarkerState& MS(const TAnalysisTier& st) { return st.Analysis.Markers; }
std::string MarkerText(const TAnalysisTier& st, const char* key) { return st.Framework.Env.Text(key); }
// Markers are numbered 1 and 2, the arrays from 0. Nothing is checked here, and 0 would wrap to a
// huge index.
size_t Ix(int n) { return static_cast<size_t>(n - 1); }

// Guards the functions that use the number as an array index or a layer slot; anything but 1 or 2
// throws.
void CheckMarker(int n) {
    if (n != 1 && n != 2) throw std::out_of_range("??? Bad marker Number !!!");
}

bool ShowsX(TMarkerType t) { return t == mtX || t == mtXY; }
bool ShowsY(TMarkerType t) { return t == mtY || t == mtXY; }

// Until the handler is filed the answer is the same 0.25 or 0.75 that CreateMarkerCommands gives
// as the initial value, so early callers see the default position.
double XPos(const TAnalysisTier& st, int n) {
    const TDoubleEditApplHandler* h = MS(st).H.XPos[Ix(n)];
    return h ? h->GetValueForProgram() : (n == 1 ? 0.25 : 0.75);
}

double YPos(const TAnalysisTier& st, int n) {
    const TDoubleEditApplHandler* h = MS(st).H.YPos[Ix(n)];
    return h ? h->GetValueForProgram() : (n == 1 ? 0.25 : 0.75);
}

const TCustomSignalObj& SourceObj(const TAnalysisTier& st, int n) { return st.Signal.Signal(GetMarkerSource(st, n)); }

// The comparison is negated on purpose: NaN fails every comparison and so counts as no value. Plus
// infinity passes the first test and is caught by the second.
bool IsNoValue(double v) { return !(v > -3e38) || !std::isfinite(v); }

// Numbers: kind 3 (prefixes) with 6 digits unless said otherwise; no value shows the language's text alone.
std::string Number(const TMarkerReadoutInput& in, double v, const std::string& unit, int digits = 6,
                   TAMegaMicro kind = ammBoth) {
    // The limit lies slightly below kNoRatio so that rounding cannot let the "no ratio" mark
    // through as a number. The text for no value comes back without a unit.
    if (IsNoValue(v) || std::fabs(v) >= kNoRatio * 0.999999) return in.Undefined;
    return FormatValueWithPrefix(kind, digits, false, v, false, false, true, in.Undefined) + unit;
}

std::string ValueOfY(const TMarkerReadoutInput& in, double v, const std::string& unit) {
    if (unit == "dBV") return Number(in, IsNoValue(v) || std::fabs(v) >= 0.001 ? v : 0.0, unit, 4, ammNone);
    return Number(in, v, unit);
}

// A difference of two values, no value when either has none.
double Difference(double a, double b) { return IsNoValue(a) || IsNoValue(b) ? NoPointValue : b - a; }
// A zero divisor gives kNoRatio instead of infinity, which callers compare for exactly; the
// constant is returned untouched, so the equality holds.
double Ratio(double a, double b) { return IsNoValue(a) || IsNoValue(b) || b == 0 ? kNoRatio : a / b; }

// The controls are refreshed through this while some of them may not be filed yet, so a null
// handler is skipped.
void MarkerDisable(TAppleHandler* h, bool disabled) {
    if (h) h->SetDisabled(disabled);
}

// The source chosen in another module's source list (-1 when it is not filed).
int SourceSetting(const TAnalysisTier& st, const char* mnemonic) {
    const auto* h = dynamic_cast<const TSourceApplHandler*>(FindSetting(&st.Env(), mnemonic));
    return h ? h->GetValueForProgram() : -1;
}

// ---- layers ----
template <class L>
bool IsKind(const TScreenLayer* l) {
    // Compares the exact class, not the inheritance: a class derived from L does not count as L.
    // The null test has to come first, because typeid of a dereferenced null pointer throws.
    return l && typeid(*l) == typeid(L);
}

// Asked before a slot is cleared, so that a layer of some other kind found there is left alone.
bool IsMarkerKind(const TScreenLayer* l) {
    return IsKind<T_X_MarkerLayer>(l) || IsKind<T_Y_MarkerLayer>(l) || IsKind<T_XY_MarkerLayer>(l) ||
           IsKind<T_Krest_MarkerLayer_XY_Scr>(l);
}

// Builds a marker layer for the three slot families (main, zoom zone, XY screen). The layer gets
// the shared marker services and is told which of the two markers it stands for.
template <class L>
std::unique_ptr<TScreenLayer> MakeLayer(TAnalysisTier& st, int n, TDisplayEnv* env, int w, int h, bool xy, int rank) {
    static const char* const kNames[] = {"X_Mrk%d Layer", "Y_Mrk%d Layer", "XY_Mrk%d Layer",
                                         "krest_Mrk%d for XY scr. Lyr"};
    // The index into kNames is picked from the template argument at compile time; a class not
    // tested for falls through to the X name at 0.
    const char* name = kNames[std::is_same_v<L, T_Y_MarkerLayer>              ? 1
                              : std::is_same_v<L, T_XY_MarkerLayer>           ? 2
                              : std::is_same_v<L, T_Krest_MarkerLayer_XY_Scr> ? 3
                                                                              : 0];
    auto l = std::make_unique<L>(env, FormatTextWithInt(name, n), w, h, rank, xy, &st.Display.Pages.MarkerServices);
    l->SetFirstMarker(n == 1);
    return l;
}

// The marker's layer of kind L in the main slot n over the source's signal layer.
template <class L>
L* MainLayer(TAnalysisTier& st, int n, int source) {
    // A slot keeps its layer between redraws, but a layer of another kind must go first: the slot
    // would otherwise hand back the old object, the cast below would give null and the marker
    // would not be painted.
    TScopeCRT* panel = st.Display.Panel.get();
    if (TScreenLayer* l = panel->MarkerLayer(n); l && !IsKind<L>(l)) panel->DestroyMarkerLayer(n);
    TAnalysisTier* p = &st;
    auto* l = dynamic_cast<L*>(panel->GetMarkerSlotLayer(n, source, [p, n](TDisplayEnv* env, int w, int h, bool xy) {
        return MakeLayer<L>(*p, n, env, w, h, xy, n == 1 ? lrMarker1 : lrMarker2);
    }));
    // Set on each call, not just at creation, because a reused layer may have to follow another
    // signal layer.
    if (l) l->SetParentSignalLayer(panel->GetLayerOfSignal(source));
    return l;
}

// The same scheme as MainLayer for one zoom zone, with the rank supplied by the panel and the
// source's layer in that zone as parent.
template <class L>
L* ZoneLayer(TAnalysisTier& st, int n, int zone, int source) {
    TScopeCRT* panel = st.Display.Panel.get();
    if (TScreenLayer* l = panel->ZZoneMarkerLayer(n, zone); l && !IsKind<L>(l)) panel->DestroyZZoneMarkerLayer(n, zone);
    TAnalysisTier* p = &st;
    auto* l = dynamic_cast<L*>(
        panel->GetZZoneMarkerSlotLayer(n, zone, source, [p, n](TDisplayEnv* env, int w, int h, bool xy, int rank) {
            return MakeLayer<L>(*p, n, env, w, h, xy, rank);
        }));
    if (l) l->SetParentSignalLayer(panel->ZoomLayerOf(source, zone));
    return l;
}

// The variant for the XY screen. The parent is the layer of the XY signal, not that of the
// marker's own source, since the source has no curve of its own there.
template <class L>
L* XYLayer(TAnalysisTier& st, int n, int source) {
    TScopeCRT* panel = st.Display.Panel.get();
    if (TScreenLayer* l = panel->XYMarkerLayer(n); l && !IsKind<L>(l)) panel->DestroyMarkerLayer_XY(n);
    TAnalysisTier* p = &st;
    auto* l = dynamic_cast<L*>(
        panel->GetXYMarkerSlotLayer(n, source, [p, n](TDisplayEnv* env, int w, int h, bool xy, int rank) {
            return MakeLayer<L>(*p, n, env, w, h, xy, rank);
        }));
    if (l) l->SetParentSignalLayer(panel->GetLayerOfSignal(snXY));
    return l;
}

// The static casts are valid only because the layer was obtained through LayerOfType with the same
// e. Pass e and the layer as a pair. The combined marker takes its value first and its time
// second.
void PaintOn(TScreenLayer* layer, TMarkerType e, double t, double y, double yValue) {
    if (!layer) return;
    if (e == mtX)
        static_cast<T_X_MarkerLayer*>(layer)->PaintXMarkerOfTime(t);
    else if (e == mtY)
        static_cast<T_Y_MarkerLayer*>(layer)->PaintYMarkerOfVoltage(yValue);
    else if (e == mtXY)
        static_cast<T_XY_MarkerLayer*>(layer)->PaintXYMarkerOfTimeAndVoltage(y, t);
}

// Turns the run-time type into a compile-time layer class: the typed null pointer is just a tag
// from which the caller's generic lambda reads the class. Off would end up as XY here, so
// DrawMarker returns before calling it.
template <class Get>
TScreenLayer* LayerOfType(TMarkerType e, Get get) {
    if (e == mtX) return get(static_cast<T_X_MarkerLayer*>(nullptr));
    if (e == mtY) return get(static_cast<T_Y_MarkerLayer*>(nullptr));
    return get(static_cast<T_XY_MarkerLayer*>(nullptr));
}

bool SourceIsDrawn(const TAnalysisTier& st, int s) {
    const tSigStatus status = st.Signal.SignalStatus.GetSigStatus(s);
    return status == ssCalculated || status == ssPainted || status == ssMustRepainting;
}

void DrawOnXYScreen(TAnalysisTier& st, int n, TMarkerType e, int s) {
    TMarkerState& m = MS(st);
    TScopeCRT* panel = st.Display.Panel.get();
    const int xs = SourceSetting(st, "Displ:XAxis"), ys = SourceSetting(st, "Displ:YAxis");
    // The marker appears on the XY screen only while such a format is active, the screen and its
    // signal layer exist, and the source feeds one of the two axes.
    const bool onXY = IsXYScreenFormat(GetEffectiveScreenFormat(st)) && panel->IndexOfXYScreen() != 0 &&
                      panel->GetLayerOfSignal(snXY) && (s == xs || s == ys);
    if (!onXY) {
        // ShownOnXY remembers whether this marker was put there, so the slot is destroyed once and
        // not on each redraw without an XY screen.
        if (m.ShownOnXY[Ix(n)]) panel->DestroyMarkerLayer_XY(n);
        m.ShownOnXY[Ix(n)] = false;
        return;
    }
    m.ShownOnXY[Ix(n)] = true;
    // A level on the source of the Y axis is drawn as a Y marker at its voltage. If the source
    // feeds the X axis, its voltage runs horizontally, so the same level becomes an X marker at
    // the YPos fraction. A source on both axes takes the first branch.
    if (e == mtY) {
        if (s == ys) {
            if (auto* l = XYLayer<T_Y_MarkerLayer>(st, n, s))
                l->PaintYMarkerOfVoltage(st.Signal.Signal(s).GetVoltOf_Y_MarkerZoom_0_1(YPos(st, n)));
        } else if (auto* l = XYLayer<T_X_MarkerLayer>(st, n, s)) {
            l->PaintXMarkerInMarkerPos(YPos(st, n));
        }
        return;
    }
    // A time has no axis on this screen. It is turned into the nearest sample index, and the
    // marker is painted at the XY point of that sample.
    if (auto* l = XYLayer<T_Krest_MarkerLayer_XY_Scr>(st, n, s))
        l->PaintKrest_MarkerLayer_XY_Scr(
            static_cast<int>(std::nearbyint(st.Signal.YT(s).GetPointOfSignal_for_X_Marker_0_1(XPos(st, n)))));
}

void DrawMarker(TAnalysisTier& st, int n) {
    TScopeCRT* panel = st.Display.Panel.get();
    const TMarkerType e = EffectiveMarkerType(st, n);
    const int s = GetMarkerSource(st, n);
    // A marker that is off, or whose source has no computed or painted curve, loses its layers
    // here; otherwise the old line would stay on the screen.
    if (e == mtOff || !SourceIsDrawn(st, s)) {
        RemoveMarkerLayers(st, n);
        return;
    }
    const double t = MarkerTime(st, n);
    // Just one of the two values is filled: y is the curve's value at the marker's time for the
    // combined type, yValue the level of a pure Y marker. PaintOn picks the matching one.
    const double y = e == mtXY ? MarkerValue(st, n) : 0;
    const double yValue = e == mtY ? MarkerValue(st, n) : 0;
    // BeginUpdate and EndUpdate must stay paired around the painting on the main screen, in the
    // zones and on the XY screen. An early return added in between would leave the update open.
    panel->BeginUpdate();
    PaintOn(
        LayerOfType(
            e, [&](auto* kind) -> TScreenLayer* { return MainLayer<std::remove_pointer_t<decltype(kind)>>(st, n, s); }),
        e, t, y, yValue);
    for (int z = 1; z <= 4; ++z) {
        // Sources numbered above M4, here the database, get no zone markers. A zone that does not
        // show the source may still hold a marker from before, which is removed.
        if (s > snM4 || !panel->ZoomLayerOf(s, z)) {
            if (IsMarkerKind(panel->ZZoneMarkerLayer(n, z))) panel->DestroyZZoneMarkerLayer(n, z);
            continue;
        }
        PaintOn(LayerOfType(e,
                            [&](auto* kind) -> TScreenLayer* {
                                return ZoneLayer<std::remove_pointer_t<decltype(kind)>>(st, n, z, s);
                            }),
                e, t, y, yValue);
    }
    DrawOnXYScreen(st, n, e, s);
    panel->EndUpdate();
}

// ---- the page ----
void WriteMarkerPage(TAnalysisTier& st) {
    TMarkerState& m = MS(st);
    // While the user is closing the page it is already being destroyed and must not be written.
    if (m.PageClosingByUser || GetMarkerType(st) == mtOff) return;
    TBottomPage* page = GetResultPage(st, mrtMarker);
    TMarkerReadoutInput in = MarkerReadoutInput(st);
    const TMarkerReadout r = BuildMarkerReadout(in);
    // The texts are stored before the page is looked at, so "Mark:Result" has fresh answers even
    // when no page is open.
    m.Texts = r.Texts;
    // The request is cleared only once it was met. If the readout had no differences, for instance
    // because a source is hidden, TakeReference stays set and the next usable readout takes the
    // reference.
    if (r.ReferenceTaken) {
        m.RefDX = r.RefDX;
        m.RefDY = r.RefDY;
        m.TakeReference = false;
    }
    if (!page) return;
    const int lines = r.ReferenceLine ? 3 : 2;
    // Switching the reference on or off changes the page between 2 and 3 lines. The layout is
    // rebuilt only then, or when the lines were destroyed; otherwise just the cells are rewritten.
    if (page->AllLinesWasDestroyed() || page->LineCount() != lines) {
        page->ClearAllLines();
        page->AllHots("Columns=8");
        page->ColumnWidths("100,100,50,100,50,100,80,100");
        page->SetRightAlign("0,2,4,6");
        for (int line = 1; line <= lines; ++line) page->AddNewLine_if_Absent(line);
        page->ReBuildPage();
        page->AllLinesCreated();
    }
    const int s1 = GetMarkerSource(st, 1), s2 = GetMarkerSource(st, 2);
    const uint64_t c1 = SignalColorBits(s1, false, false), c2 = SignalColorBits(s2, false, false);
    // Differences belong to both markers, so they carry a source colour only when the two sources
    // share it; otherwise the colour bits are 0.
    const uint64_t common = st.Signal.Colors.SignalColor(s1, false) == st.Signal.Colors.SignalColor(s2, false) ? c1 : 0;
    for (int line = 1; line <= lines; ++line)
        for (int c = 0; c < 8; ++c) {
            // Columns 0 and 1 belong to marker 1, columns 2 and 3 to marker 2, and columns 4 to 7
            // hold differences. The third line consists of differences throughout.
            page->SetCellColorBit(line, c, line == 3 || c >= 4 ? common : c < 2 ? c1 : c2);
            page->WriteCellValue(line, c, false, r.Cells[static_cast<size_t>(line - 1)][static_cast<size_t>(c)]);
        }
}

void OpenMarkerPage(TAnalysisTier& st) {
    TBottomPage* page = OpenResultPage(st, mrtMarker, true);
    if (!page) return;
    TAnalysisTier* p = &st;
    // The user closing the page switches the markers off; the page is gone then, so it is not closed again.
    page->ProcedureDuringDestroy = [p] {
        TMarkerState& m = MS(*p);
        // The flag is held just for the type change: meanwhile OnType does not close the page and
        // WriteMarkerPage returns at once.
        m.PageClosingByUser = true;
        if (m.H.Type) m.H.Type->ChangeValueFromProgram(mtOff);
        m.PageClosingByUser = false;
    };
}

void SwitchOffTdrMeasure(TAnalysisTier& st) { SetOnOffSetting(&st.Env(), "TDR:Measure", false); }

// ---- the actions ----
void OnType(TAnalysisTier& st) {
    TMarkerState& m = MS(st);
    // The page has to be opened before it is written, because WriteMarkerPage fills cells only on
    // a page that exists.
    if (GetMarkerType(st) == mtOff) {
        if (!m.PageClosingByUser) CloseResultPage(st, mrtMarker);
    } else {
        OpenMarkerPage(st);
        WriteMarkerPage(st);
    }
    UpdateMarkerControls(st);
    // The layers of both markers are dropped before redrawing, since a new type needs layers of
    // another class and Off needs none.
    RemoveMarkerLayers(st, 1);
    RemoveMarkerLayers(st, 2);
    UpdateMarkerReadout(st, 1);
    UpdateMarkerReadout(st, 2);
    ConditionOfHeterogeneityChanged(st);
}

void OnSource(TAnalysisTier& st, int n) {
    WriteMarkerPage(st);
    if (GetMarkerType(st) == mtOff) return;
    MS(st).EnabledSources = -1;
    UpdateMarkerControls(st);
    // The old layers hang on the previous source's signal layer, so they are removed before the
    // marker is drawn on the new one.
    RemoveMarkerLayers(st, n);
    UpdateMarkerReadout(st, n);
    ConditionOfHeterogeneityChanged(st);
}

void OnPosition(TAnalysisTier& st, int n, TAppleHandler* changed) {
    TMarkerState& m = MS(st);
    TMarkerHandlers& h = m.H;
    if (!h.XPos[1] || !h.YPos[1]) return;  // still being filed
    TMarkerLayerServices& services = st.Display.Pages.MarkerServices;
    // A drag on the screen may arrive as a change by the program, so the drag flag makes it count
    // as the user's. It is used up here, before marker 2 is moved below, so that a follow-up
    // change is not mistaken for another drag.
    const bool byUser = changed->GetWhoChangedVariableWithoutAssert() != wcvFromProgramA || services.DragInProgress;
    services.DragInProgress = false;
    const bool paired = h.Motion && h.Motion->GetValueForProgram() == 1;
    // Marker 1 leads the pair. With an offset of 0.5, moving M1 from 0.25 to 0.30 puts M2 at 0.80.
    if (byUser && paired && n == 1) {
        h.XPos[1]->ChangeValueFromProgram(h.XPos[0]->GetValueForProgram() + m.OffsetX);
        h.YPos[1]->ChangeValueFromProgram(h.YPos[0]->GetValueForProgram() + m.OffsetY);
    } else {
        // In the other cases the distance is measured anew: moving M2 to 0.60 while M1 stands at
        // 0.25 leaves an offset of 0.35, which the next paired move of M1 keeps.
        m.OffsetX = h.XPos[1]->GetValueForProgram() - h.XPos[0]->GetValueForProgram();
        m.OffsetY = h.YPos[1]->GetValueForProgram() - h.YPos[0]->GetValueForProgram();
    }
    if (GetMarkerType(st) == mtOff) return;
    UpdateMarkerReadout(st, n);
    WriteMarkerPage(st);
    if (st.Signal.Tdr.Heterogeneity.FHeterogeneityEnable) ReDrawHotAndDigit(st);
}

void OnRefer(TAnalysisTier& st) {
    TMarkerState& m = MS(st);
    // Switching on asks for the present differences as reference; the WriteMarkerPage below
    // carries it out. Switching off leaves the stored reference as it is.
    if (m.H.Refer && m.H.Refer->GetValueForProgram()) m.TakeReference = true;
    // "Mark:SetRef" is enabled only while "Mark:Refer" is on, so the controls follow this switch.
    UpdateMarkerControls(st);
    WriteMarkerPage(st);
}

// Positions in the source's units: XPos as the time at that fraction, YPos as the value there.
void SetPositionTexts(TAnalysisTier& st, int n) {
    // The editors hold fractions but show and accept the source's units. The signal is looked up
    // inside each callback, so after a change of source the texts use the new scale without being
    // installed again. Both editors of marker n must already be filed, as they are dereferenced
    // here.
    TMarkerHandlers& h = MS(st).H;
    TAnalysisTier* p = &st;
    auto number = [p](double v) {
        return FormatValueWithPrefix(ammBoth, 6, false, v, false, false, true, MarkerText(*p, "Undefined"));
    };
    h.XPos[Ix(n)]->SetFuncVarToStr([p, n, number](TAppleHandler*, double x) {
        const TCustomSignalObj& o = SourceObj(*p, n);
        return number(o.GetAuxTimeOf_X_Marker0_1(x)) + o.Dimens_X_Auxiliary();
    });
    // The inverse of the text above. The signal answers in quanta, and dividing by 4000 gives the
    // stored position: 1000 becomes 0.25. The Y conversion below already returns a fraction.
    h.XPos[Ix(n)]->SetFuncReturnValue(
        [p, n](double& v, TAppleHandler*) { v = SourceObj(*p, n).Get_X_QuantumOf_AuxTime(v) / 4000; });
    h.YPos[Ix(n)]->SetFuncVarToStr([p, n, number](TAppleHandler*, double y) {
        const TCustomSignalObj& o = SourceObj(*p, n);
        return number(o.GetVoltOf_Y_MarkerZoom_0_1(y)) + o.OsnEdinicaYZoom();
    });
    h.YPos[Ix(n)]->SetFuncReturnValue(
        [p, n](double& v, TAppleHandler*) { v = SourceObj(*p, n).Get_Y_Marker_0_1_OfVoltZoom(v); });
}

std::string MarkerTrimmed(const std::string& s) { return TrimBlanks(s); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
TMarkerType GetMarkerType(const TAnalysisTier& st) {
    // A missing handler counts as Off, and the clamp to 0..3 keeps the cast within the
    // enumeration.
    const TRadioSwApplHandler* h = MS(st).H.Type;
    return static_cast<TMarkerType>(std::clamp(h ? h->GetValueForProgram() : 0, 0, 3));
}

int GetMarkerSource(const TAnalysisTier& st, int n) {
    CheckMarker(n);
    const TSourceApplHandler* h = MS(st).H.Source[Ix(n)];
    const int s = h ? h->GetValueForProgram() : Ch1;
    // Whatever is neither a YT signal nor the database falls back to Ch1, so callers can look the
    // result up as a signal without checking it.
    return (s >= Ch1 && s <= snM4) || s == snDB ? s : Ch1;
}

// The combined type needs a curve value at a time, which is asked of YT signals only. On the
// database it is reduced to a plain X marker, so the two markers can differ in effective type
// under one setting.
TMarkerType EffectiveMarkerType(const TAnalysisTier& st, int n) {
    const TMarkerType t = GetMarkerType(st);
    return t == mtXY && GetMarkerSource(st, n) == snDB ? mtX : t;
}

double MarkerTime(const TAnalysisTier& st, int n) { return SourceObj(st, n).GetMainTimeOf_X_Marker_0_1(XPos(st, n)); }

// A Y marker takes its value from its own YPos, a combined marker from the curve at its time,
// where YPos plays no part. An X marker gets 0, which is not a measurement; test with ShowsY
// first.
double MarkerValue(const TAnalysisTier& st, int n) {
    const TMarkerType e = EffectiveMarkerType(st, n);
    const int s = GetMarkerSource(st, n);
    if (e == mtY) return st.Signal.Signal(s).GetVoltOf_Y_MarkerZoom_0_1(YPos(st, n));
    if (e == mtXY) return st.Signal.YT(s).CalcVoltageZoomForTime(MarkerTime(st, n));
    return 0;
}

TMarkerReadoutInput MarkerReadoutInput(const TAnalysisTier& st) {
    const TMarkerState& m = MS(st);
    TMarkerReadoutInput in;
    in.Type = GetMarkerType(st);
    for (int n = 1; n <= 2; ++n) {
        const TCustomSignalObj& o = SourceObj(st, n);
        const size_t i = Ix(n);
        in.Effective[i] = EffectiveMarkerType(st, n);
        // The main time is scaled to the auxiliary unit, so that T agrees with the unit text in
        // DimX.
        in.T[i] = MarkerTime(st, n) * o.KSecToAux();
        in.Y[i] = ShowsY(in.Effective[i]) ? MarkerValue(st, n) : NoPointValue;
        in.DimX[i] = o.Dimens_X_Auxiliary();
        in.DimY[i] = o.OsnEdinicaYZoom();
        in.Shown[i] = IsSourceShownOnScreen(st, GetMarkerSource(st, n));
    }
    in.Refer = m.H.Refer && m.H.Refer->GetValueForProgram();
    in.TakeReference = m.TakeReference;
    in.RefDX = m.RefDX;
    in.RefDY = m.RefDY;
    in.Undefined = MarkerText(st, "Undefined");
    return in;
}

// Works from its input alone and changes no state: a new reference is returned in the result, and
// WriteMarkerPage stores it. Texts start as "Undefined" and are replaced only where a value
// applies, so each early return leaves a complete set.
TMarkerReadout BuildMarkerReadout(const TMarkerReadoutInput& in) {
    TMarkerReadout r;
    TMarkerTexts& x = r.Texts;
    for (std::string* t : {&x.X[0], &x.X[1], &x.Y[0], &x.Y[1], &x.DX, &x.InvDX, &x.DY, &x.Slope, &x.RefDXPercent,
                           &x.RefDXDegrees, &x.RefDYPercent, &x.RefDYdB})
        *t = in.Undefined;
    r.RefDX = in.RefDX;
    r.RefDY = in.RefDY;
    if (in.Type == mtOff) return r;
    auto& c = r.Cells;
    const bool typeX = ShowsX(in.Type), typeY = ShowsY(in.Type);
    const std::string& dimX = in.DimX[0];
    const bool timeOrFrequency = dimX == "s" || dimX == "Hz";
    // Labels.
    for (int n = 1; n <= 2; ++n) {
        if (typeX) c[0][static_cast<size_t>(2 * n - 2)] = FormatTextWithInt("XM%d =", n);
        if (typeY) c[1][static_cast<size_t>(2 * n - 2)] = FormatTextWithInt("YM%d =", n);
    }
    // Values of each marker.
    for (size_t i = 0; i < 2; ++i) {
        // Marker values stand to the right of their labels: i = 0 gives column 1, i = 1 gives
        // column 3.
        const size_t col = 2 * i + 1;
        if (ShowsX(in.Effective[i])) c[0][col] = x.X[i] = Number(in, in.T[i], in.DimX[i]);
        if (ShowsY(in.Effective[i])) c[1][col] = x.Y[i] = ValueOfY(in, in.Y[i], in.DimY[i]);
    }
    // Subtracting makes sense only when both sources are on the screen and share the unit of each
    // quantity the type shows. Without that, the values stay but the differences, the slope and
    // the reference line are left out.
    r.Differences =
        in.Shown[0] && in.Shown[1] && (!typeX || in.DimX[0] == in.DimX[1]) && (!typeY || in.DimY[0] == in.DimY[1]);
    if (!r.Differences) return r;
    const TMarkerType e2 = in.Effective[1];
    // Marker 2 decides which differences appear. If marker 1 alone lacks a Y value, its mark for
    // no value passes through Difference and the result reads "Undefined".
    const bool dxShown = ShowsX(e2), dyShown = ShowsY(e2);
    const double dX = in.T[1] - in.T[0];
    const double dY = dyShown ? Difference(in.Y[0], in.Y[1]) : NoPointValue;
    // The difference of two levels in dBV is a ratio and therefore in dB.
    const std::string dyUnit = in.DimY[0] == "dBV" ? "dB" : in.DimY[0];
    if (typeX) {
        c[0][4] = "dXM =";
        if (timeOrFrequency) c[0][6] = "1 / dXM =";
    }
    if (dxShown) {
        c[0][5] = x.DX = Number(in, dX, dimX);
        // The reciprocal is made positive and swaps the units: 2 ns between the markers gives 500
        // MHz, and a distance in Hz gives seconds. Markers at the same place give "Undefined"
        // instead of a division by zero.
        if (timeOrFrequency)
            c[0][7] = x.InvDX = dX == 0 ? in.Undefined : Number(in, std::fabs(1 / dX), dimX == "s" ? "Hz" : "s");
    }
    if (typeY) c[1][4] = "dYM =";
    if (in.Type == mtXY) c[1][6] = "dYM / dXM =";
    if (dyShown) c[1][5] = x.DY = Number(in, dY, dyUnit);
    if (e2 == mtXY) {
        const double slope = dX == 0 ? kNoRatio : Ratio(dY, dX);
        // The slope is scaled to a handier unit. For times, 0.2 V over 1 µs is 200000 V/s, divided
        // by 1e6 to read 0.2 V / µs; for frequencies the value per Hz is multiplied by 1e9 to be
        // per GHz.
        if (slope == kNoRatio)
            x.Slope = in.Undefined;
        else if (dimX == "Hz")
            x.Slope = Number(in, slope * 1e9, dyUnit + " / GHz", 5);
        else if (dimX == "s")
            x.Slope = Number(in, slope / 1e6, dyUnit + " / \xC2\xB5s", 5);
        else
            x.Slope = Number(in, slope, in.DimY[0] + " / " + dimX, 5);
        c[1][7] = x.Slope;
    }
    // Done before the reference line is worked out, so a reference just taken compares with itself
    // and reads 100 %, 360° and 0 dB. A part that has no value now keeps its earlier reference.
    if (in.TakeReference) {
        r.RefDX = dxShown ? dX : r.RefDX;
        r.RefDY = dyShown && !IsNoValue(dY) ? dY : r.RefDY;
        r.ReferenceTaken = true;
    }
    if (!in.Refer) return r;
    r.ReferenceLine = true;
    if (dxShown) {
        c[2][0] = "dXM =";
        c[2][2] = "dXM =";
        // The reference distance counts as one full period: with a reference of 10 ns, a distance
        // of 2.5 ns reads 25 % and 90°. A zero reference leaves both undefined.
        const double q = r.RefDX == 0 ? kNoRatio : Ratio(dX, r.RefDX);
        c[2][1] = x.RefDXPercent = q == kNoRatio ? in.Undefined : Number(in, q * 100, "%");
        c[2][3] = x.RefDXDegrees = q == kNoRatio ? in.Undefined : Number(in, q * 360, "\xC2\xB0");
    }
    if (dyShown) {
        c[2][4] = "dYM =";
        c[2][6] = "dYM =";
        // With half the reference difference the cells read 50 % and about -6.02 dB. The logarithm
        // takes the magnitude, so a change of sign shows only in the percentage.
        const double q = r.RefDY == 0 ? kNoRatio : Ratio(dY, r.RefDY);
        c[2][5] = x.RefDYPercent = q == kNoRatio ? in.Undefined : Number(in, q * 100, "%");
        // No difference has no level in dB (the logarithm of 0).
        c[2][7] = x.RefDYdB =
            q == kNoRatio || q == 0 ? in.Undefined : Number(in, 20 * std::log10(std::fabs(q)), "dB", 3, ammNone);
    }
    return r;
}

std::string MarkerResultAnswer(const TAnalysisTier& st, const std::string& argument) {
    std::string a = UpperAscii(TrimBlanks(argument));
    // An empty argument means M1. Case and surrounding blanks do not matter.
    if (a.empty()) a = "M1";
    std::string r = EchoedItem(st.Env(), a, "  ");
    const TMarkerType type = GetMarkerType(st);
    // Checked before the argument is examined, so even an unknown argument gets this answer while
    // the markers are off.
    if (type == mtOff) return r + "Markers OFF";
    // The answer repeats the texts stored by the last WriteMarkerPage; nothing is calculated here.
    const TMarkerTexts& t = MS(st).Texts;
    auto join = [](const std::string& xPart, const std::string& yPart) {
        return xPart.empty() ? yPart : yPart.empty() ? xPart : xPart + "; " + yPart;
    };
    if (a == "M1" || a == "M2") {
        const int n = a == "M1" ? 1 : 2;
        const TMarkerType e = EffectiveMarkerType(st, n);
        const std::string xPart = ShowsX(e) ? FormatTextWithInt("XM%d = ", n) + MarkerTrimmed(t.X[Ix(n)]) : "";
        const std::string yPart = ShowsY(e) ? FormatTextWithInt("YM%d = ", n) + MarkerTrimmed(t.Y[Ix(n)]) : "";
        return r + join(xPart, yPart);
    }
    // Marker 2 decides which parts are given, as it does in BuildMarkerReadout; keep the two in
    // step.
    const TMarkerType e2 = EffectiveMarkerType(st, 2);
    if (a == "DM") {
        const std::string xPart =
            ShowsX(e2) ? "dXM = " + MarkerTrimmed(t.DX) + "; 1/dXM = " + MarkerTrimmed(t.InvDX) : "";
        std::string yPart = ShowsY(e2) ? "dYM = " + MarkerTrimmed(t.DY) : "";
        if (e2 == mtXY) yPart += "; dYM/dXM = " + MarkerTrimmed(t.Slope);
        return r + join(xPart, yPart);
    }
    if (a == "REF") {
        if (!(MS(st).H.Refer && MS(st).H.Refer->GetValueForProgram())) return r + "Reference OFF";
        const std::string xPart =
            ShowsX(e2) ? "dXM = " + MarkerTrimmed(t.RefDXPercent) + "; dXM = " + MarkerTrimmed(t.RefDXDegrees) : "";
        const std::string yPart =
            ShowsY(e2) ? "dYM = " + MarkerTrimmed(t.RefDYPercent) + "; dYM = " + MarkerTrimmed(t.RefDYdB) : "";
        return r + join(xPart, yPart);
    }
    return r + "Argument Error";
}

// Calculated at the time of the query, unlike MarkerResultAnswer. A marker without a Y value, also
// when the markers are off, answers 0 in the unit of its source.
std::string MarkerYValAnswer(const TAnalysisTier& st, int n, bool header) {
    const double y = ShowsY(EffectiveMarkerType(st, n)) ? MarkerValue(st, n) : 0;
    const std::string undefined = MarkerText(st, "Undefined");
    const std::string unit = SourceObj(st, n).OsnEdinicaYZoom();
    const std::string v =
        IsNoValue(y) ? undefined : FormatValueWithPrefix(ammBoth, 6, false, y, false, false, true, undefined) + unit;
    return (header ? " " : "") + v;
}

void RemoveMarkerLayers(TAnalysisTier& st, int n) {
    CheckMarker(n);
    TScopeCRT* panel = st.Display.Panel.get();
    if (!panel) return;
    // The main and zone slots are cleared only of marker layers. The XY slot relies on ShownOnXY
    // instead, which is reset so that a second call does nothing there.
    if (IsMarkerKind(panel->MarkerLayer(n))) panel->DestroyMarkerLayer(n);
    for (int z = 1; z <= 4; ++z)
        if (IsMarkerKind(panel->ZZoneMarkerLayer(n, z))) panel->DestroyZZoneMarkerLayer(n, z);
    TMarkerState& m = MS(st);
    if (m.ShownOnXY[Ix(n)]) panel->DestroyMarkerLayer_XY(n);
    m.ShownOnXY[Ix(n)] = false;
}

// The single way to bring one marker's layers up to date: it is drawn if the stack of pages lets
// it be seen and removed if not.
void UpdateMarkerReadout(TAnalysisTier& st, int n) {
    CheckMarker(n);
    if (!st.Display.Panel) return;
    if (st.Display.Pages.PagesStack.IsTheMarkerVisibleOnTheScreen(mrtMarker, n == 1))
        DrawMarker(st, n);
    else
        RemoveMarkerLayers(st, n);
}

void UpdateMarkersAfterAcquisition(TAnalysisTier& st) {
    // Renews the page and the texts behind "Mark:Result". The layers are not touched;
    // RefreshMarkerReadouts redraws those.
    if (EffectiveMarkerType(st, 1) != mtOff) WriteMarkerPage(st);
}

void UpdateMarkerControls(TAnalysisTier& st) {
    TMarkerState& m = MS(st);
    TMarkerHandlers& h = m.H;
    const TMarkerType type = GetMarkerType(st);
    const bool on = type != mtOff;
    for (TAppleHandler* x :
         std::initializer_list<TAppleHandler*>{h.Source[0], h.Source[1], h.Motion, h.Refer, h.Result})
        MarkerDisable(x, !on);
    // Setting a reference needs the markers and "Mark:Refer" both on.
    MarkerDisable(h.SetRef, !(on && h.Refer && h.Refer->GetValueForProgram()));
    int enabled = 0;
    for (int n = 1; n <= 2; ++n) {
        const int s = GetMarkerSource(st, n);
        const bool shown = IsSourceShownOnScreen(st, s);
        // One bit per marker whose source is on the screen: 1 for marker 1 alone, 2 for marker 2
        // alone, 3 for both.
        enabled |= shown ? 1 << (n - 1) : 0;
        // YPos can be set only for the pure Y type. The combined type takes its height from the
        // curve, so there XPos alone moves the marker.
        MarkerDisable(h.XPos[Ix(n)], !(on && shown && type != mtY));
        MarkerDisable(h.YPos[Ix(n)], !(on && shown && type == mtY));
        const uint64_t colour = SignalColorBits(s, true, false);
        if (h.XPos[Ix(n)]) h.XPos[Ix(n)]->SetColorBits(colour);
        if (h.YPos[Ix(n)]) h.YPos[Ix(n)]->SetColorBits(colour);
    }
    m.EnabledSources = enabled;
    // The markers and the TDR measurement exclude each other. This runs on each refresh of the
    // controls while the markers are on.
    if (on) SwitchOffTdrMeasure(st);
}

void UpdateMarkerSwitchersOnScaleChange(TAnalysisTier& st) {
    if (GetMarkerType(st) == mtOff) return;
    TMarkerHandlers& h = MS(st).H;
    for (int n = 1; n <= 2; ++n) {
        // The stored fraction stays the same when the scale changes, but its text in the source's
        // units does not, so the editors have to be shown anew.
        if (!st.Signal.FlagOfScalesChange.GetSignalScaleChanged(GetMarkerSource(st, n))) continue;
        if (h.XPos[Ix(n)]) h.XPos[Ix(n)]->UpdateAllSwitchers();
        if (h.YPos[Ix(n)]) h.YPos[Ix(n)]->UpdateAllSwitchers();
    }
}

// Loaded settings are applied like a change of type: the page is opened or closed and the controls
// and layers are rebuilt.
void RefreshMarkerSettings(TAnalysisTier& st) { OnType(st); }

void ClearMarkerReadout(TAnalysisTier& st) {
    TMarkerReadoutInput none;
    none.Undefined = MarkerText(st, "Undefined");
    // The builder fills the texts with "Undefined" before it looks at the values, so an empty
    // input is enough to reset them.
    MS(st).Texts = BuildMarkerReadout(none).Texts;
}

std::array<std::string, 2> MarkerPositionMnemonics(const TAnalysisTier& st) {
    // Off, X and combined markers are moved by XPos; only the pure Y type uses YPos.
    const std::string axis = GetMarkerType(st) == mtY ? "YPos" : "XPos";
    return {"M1:" + axis, "M2:" + axis};
}

void CreateMarkerCommands(TAnalysisTier& st) {
    TMarkerHandlers& h = MS(st).H;
    TRootTreeSpider& root = st.Root();
    TAnalysisTier* p = &st;
    h.Type = root.AddRadioSwCommand(
        "Mark:Type",
        {.InitVal = mtOff, .AfterChange = [p](TAppleHandler*) { OnType(*p); }, .ItemMnemonics = "Off,MX,MY,XY"});
    for (int n = 1; n <= 2; ++n) {
        const std::string prefix = FormatTextWithInt("Mark:M%d:", n);
        const double init = n == 1 ? 0.25 : 0.75;
        h.Source[Ix(n)] = root.AddSourceListBoxHandler(
            prefix + "Source", {.InitVal = Ch1,
                                .DisabledItems = kNotMarkerSources,
                                .AfterChange = [p, n](TAppleHandler*) { OnSource(*p, n); },
                                .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                .ItemMnemonics = kMarkerSourceItems});
        // Shared by XPos and YPos of this marker. OnPosition ignores calls until both editors of
        // marker 2 exist, which covers the time spent in this loop.
        auto position = [p, n](TAppleHandler* changed) { OnPosition(*p, n, changed); };
        h.XPos[Ix(n)] = root.AddDoubleNewEditSwCommand(prefix + "XPos", {.AfterChange = position,
                                                                         .Atom = 1e-6,
                                                                         .FineStep = 0.0005,
                                                                         .CoarseStep = 0.005,
                                                                         .Max = 1,
                                                                         .Mid = 0.5,
                                                                         .Min = 0,
                                                                         .ResultDigits = 6,
                                                                         .IncType = itHorizontal,
                                                                         .InitVal = init});
        h.YPos[Ix(n)] = root.AddDoubleNewEditSwCommand(prefix + "YPos", {.AfterChange = position,
                                                                         .Atom = 1e-6,
                                                                         .FineStep = 0.001,
                                                                         .CoarseStep = 0.01,
                                                                         .Max = 1,
                                                                         .Mid = 0.5,
                                                                         .Min = 0,
                                                                         .ResultDigits = 6,
                                                                         .IncType = itVertical,
                                                                         .InitVal = init});
        h.YVal[Ix(n)] = root.AddGpibStringHandler(
            prefix + "YVal",
            [p, n](TApplStringHandler* self, const std::string&, bool query, uint8_t) {
                const bool header = self->IsHeaderWanted(false);
                return query ? MarkerYValAnswer(*p, n, header) : std::string(header ? " " : "");
            },
            0);
        // Comes after both editors were filed, because SetPositionTexts uses them without a null
        // test.
        SetPositionTexts(st, n);
    }
    TMarkerState& m = MS(st);
    // OnPosition keeps no offsets while the handlers are being filed, so they are taken here; the
    // initial 0.25 and 0.75 give 0.5.
    m.OffsetX = h.XPos[1]->GetValueForProgram() - h.XPos[0]->GetValueForProgram();
    m.OffsetY = h.YPos[1]->GetValueForProgram() - h.YPos[0]->GetValueForProgram();
    h.Motion = root.AddRadioSwCommand("Mark:Motion", {.ItemMnemonics = "Independ,Paired"});
    h.Refer = root.AddOnOffCommand("Mark:Refer", false, nullptr, [p](TAppleHandler*) { OnRefer(*p); });
    h.SetRef = root.AddSideMenuCommand("Mark:SetRef", [p](TAppleHandler*) {
        // Sets the request and has the page written at once, so the reference is normally taken by
        // this very call.
        MS(*p).TakeReference = true;
        WriteMarkerPage(*p);
    });
    h.Result = root.AddGpibStringHandler(
        "Mark:Result",
        [p](TApplStringHandler*, const std::string& arg, bool query, uint8_t) {
            return query ? MarkerResultAnswer(*p, arg) : std::string();
        },
        0);
    // Keyed by its argument, like the other result queries: not part of a group's listing.
    h.Result->SetAnswersOnlyWithArgument(true);
    // Gives "Mark:Result" defined texts before the first readout is written.
    ClearMarkerReadout(st);
    UpdateMarkerControls(st);
}

void RefreshMarkerReadouts(TAnalysisTier& st) {
    if (GetMarkerType(st) == mtOff) return;
    UpdateMarkerReadout(st, 1);
    UpdateMarkerReadout(st, 2);
}

void FollowMarkerSources(TAnalysisTier& st) {
    int enabled = 0;
    for (int n = 1; n <= 2; ++n) enabled |= IsSourceShownOnScreen(st, GetMarkerSource(st, n)) ? 1 << (n - 1) : 0;
    // The controls are refreshed only when a source appeared or vanished. That keeps repeated
    // calls cheap and avoids switching the TDR measurement off each time.
    if (enabled != MS(st).EnabledSources) UpdateMarkerControls(st);
}

void InstallMarkerUnit(TAnalysisTier& st) {
    // The hooks keep this pointer, so st has to outlive their use.
    TAnalysisTier* p = &st;
    st.Signal.Tdr.Hooks.GetMarkerState = [p] {
        TTdrMarkerState m;
        m.Mode = GetMarkerType(*p);
        m.Source1 = GetMarkerSource(*p, 1);
        m.Source2 = GetMarkerSource(*p, 2);
        // Main time as the signal gives it, without the scaling to the auxiliary unit that the
        // readout applies.
        m.X1 = MarkerTime(*p, 1);
        m.X2 = MarkerTime(*p, 2);
        return m;
    };
    st.Display.Pages.MarkerServices.ZoneOfMarkerLayer = [p](const TScreenLayer* layer, int marker) {
        // The panel is looked up at each call, as it may not exist; the zone is then 0.
        return p->Display.Panel ? p->Display.Panel->ZoneOfMarkerLayer(layer, marker) : 0;
    };
}

}  // namespace zs
