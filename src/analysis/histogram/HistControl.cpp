/*
 * Ties the Hist commands to one TFullHist object and shows it as a bar layer, a window box on the
 * source's screen, a result page and texts for remote queries. HistogramAfterAcquisition passes
 * new signals to UpdateHistogram, which sets the window, adds the signal, paints the layer and has
 * RewriteHistPage refill the texts that HistResAnswer returns. Changed settings redraw along the
 * same route without adding. The histogram object exists only while the axis is not off, so its
 * users test the pointer first. Handlers are created one after another, and HistVal supplies
 * defaults for those not there yet.
 */
#include "analysis/histogram/HistControl.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisCommands.h"
#include "analysis/AnalysisTier.h"
#include "analysis/histogram/DataBase.h"
#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "display/DisplayPages.h"
#include "display/DisplaySettings.h"
#include "display/ScopeCRT.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalSources.h"

namespace zs {

namespace {

// The enumerators of these six enums follow the item order of the matching radio commands in
// CreateHistCommands, for example "StopSingle,Wfms,Samples". The code compares raw item numbers,
// so an item moved in one place must be moved in the other.
enum { huStopSingle, huWfms, huSamples };
enum { hmNormal, hmExponent };
enum { hlParied, hlIndepend };
enum { hunAbsolute, hunPercent };
enum { hsLinear, hsLogarith };
enum { hsmAuto, hsmManual };
enum TEdge { edTop, edBottom, edLeft, edRight };

// An item's place in the list, counted from 0, is its source number. "Don't Care" is item 16,
// which is why the mask of disabled items sets bit 16 for it.
const char kHistSourceItems[] = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,\"Don't Care\"";
// XY, Hist, Constant and "Don't Care" cannot be histogrammed.
constexpr uint64_t kNotHistSources = (1u << snXY) | (1u << snHist) | (1u << snConst) | (1u << 16);

// The remote result names, in the order an argument is tested against them.
const char* const kResultNames[13] = {"InBox",  "Wfm",  "Peak",   "PP",  "Median",  "Mean1S", "Mean2S",
                                      "Mean3S", "Mean", "StdDev", "Min", "Max-Max", "Max"};
// Same order as kResultNames, because one index serves both the name and ResultTexts. A name that
// begins with another one has to stand before it: the first match wins, so with Mean ahead of
// Mean1S a query for Mean1S would get the plain mean.
enum TResult { rInBox, rWfm, rPeak, rPP, rMedian, rMean1S, rMean2S, rMean3S, rMean, rStdDev, rMin, rMaxMax, rMax };

THistState& HS(TAnalysisTier& st) { return st.Analysis.Histogram; }
const THistState& HS(const TAnalysisTier& st) { return st.Analysis.Histogram; }
std::string HistText(const TAnalysisTier& st, const char* key) { return st.Framework.Env.Text(key); }

// The fallback answers for a handler that has not been created, which lets callbacks run while the
// commands are still being built.
template <class H>
int HistVal(const H* h, int fallback) {
    return h ? static_cast<int>(h->GetValueForProgram()) : fallback;
}

void HistDisable(TAppleHandler* h, bool disabled) {
    if (h) h->SetDisabled(disabled);
}

// Index 0 holds the vertical histogram's window and 1 the horizontal one's; off counts as
// vertical.
int AxisIndex(THistAxis a) { return a == haHoriz ? 1 : 0; }

const TCustomSignalObj& SourceObj(const TAnalysisTier& st) { return st.Signal.Signal(GetHistSourceIndex(st)); }

std::string ValueText(const TAnalysisTier& st, double v, int digits, TAMegaMicro kind = ammBoth) {
    return FormatValueWithPrefix(kind, digits, false, v, false, false, true, HistText(st, "Undefined"));
}

// Linear results are fractions of the peak, logarithmic ones are decibels. A manual scale of 20
// percent becomes 0.20, so a peak of 5000 hits gives 1000 hits per division. In automatic mode the
// logarithmic range of 60 dB, from -60 to 0, takes five divisions at 12 dB or four at 15 dB.
void ScaleAndOffset(const TAnalysisTier& st, double& scale, double& offset) {
    const THistHandlers& h = HS(st).H;
    const bool vert = GetHistWindowAxis(st) == haVertic;
    const bool log = HistVal(h.ScaleType, hsLinear) == hsLogarith;
    if (HistVal(h.ScaleMode, hsmAuto) == hsmManual) {
        if (log) {
            scale = HistVal(vert ? h.VertDBScale : h.HorDBScale, vert ? 12 : 15);
            offset = HistVal(vert ? h.VertDBOffset : h.HorDBOffset, -60);
        } else {
            scale = HistVal(vert ? h.VertScale : h.HorScale, vert ? 20 : 25) / 100.0;
            offset = HistVal(vert ? h.VertOffset : h.HorOffset, 0) / 100.0;
        }
    } else if (log) {
        scale = vert ? 12 : 15;
        offset = -60;
    } else {
        scale = vert ? 0.20 : 0.25;
        offset = 0;
    }
}

void DestroyHistLayers(TAnalysisTier& st) {
    if (TScopeCRT* p = st.Display.Panel.get()) {
        p->DestroyHistLayer();
        // Marker slot 1 is shared with other measurements, so it is cleared only when this unit's
        // own box is in it.
        if (HS(st).FrameShown) p->DestroyMarkerLayer(1);
    }
    HS(st).FrameShown = false;
}

// The box of the window on the source's screen, while the page's markers are in view and the histogram
// and its window are shown.
void UpdateHistWindowFrame(TAnalysisTier& st) {
    THistState& s = HS(st);
    TScopeCRT* panel = st.Display.Panel.get();
    const TPagesStack& stack = st.Display.Pages.PagesStack;
    // Without the rule of which pages show markers, the open page shows them.
    const bool markers = stack.KindHasMarkers ? stack.IsTheMarkerVisibleOnTheScreen(mrtHist, true)
                                              : GetResultPage(st, mrtHist) != nullptr;
    // The box needs all of these at once: a histogram, a panel, markers in view, and both the
    // Visible and the Display switch on. The two switches count as on before their handlers exist.
    if (s.Hist && panel && markers && HistVal(s.H.Visible, 1) && HistVal(s.H.Display, 1)) {
        // The marker slot may hold another kind's layer (measurement lines): the window's box replaces it.
        if (TScreenLayer* l = panel->MarkerLayer(1); l && !dynamic_cast<THistWindowLayer*>(l))
            panel->DestroyMarkerLayer(1);
        TMarkerLayerServices* services = &st.Display.Pages.MarkerServices;
        auto make = [services](TDisplayEnv* env, int w, int h, bool xy) -> std::unique_ptr<TScreenLayer> {
            return std::make_unique<THistWindowLayer>(env, "HistWind Layer", w, h, lrMarker1, xy, services);
        };
        // The box is painted only when the slot really yields a window layer; otherwise control
        // falls through to the removal below.
        if (auto* f = dynamic_cast<THistWindowLayer*>(panel->GetMarkerSlotLayer(1, GetHistSourceIndex(st), make))) {
            const THistRect r = GetHistWindowRect(st, GetHistWindowAxis(st));
            f->PaintFrame4000(r.Left, r.Top, r.Right, r.Bottom);
            s.FrameShown = true;
            return;
        }
    }
    // Reached when the box must not be shown or could not be made. FrameShown keeps this from
    // removing a marker layer that belongs to another measurement.
    if (s.FrameShown && panel) panel->DestroyMarkerLayer(1);
    s.FrameShown = false;
}

// ---- enabling ----
void EnableRunUntil(TAnalysisTier& st) {
    THistHandlers& h = HS(st).H;
    const bool on = GetHistAxis(st) != haOff;
    const int ru = HistVal(h.RunUntil, huStopSingle);
    // Only the count that the chosen stop condition compares with can be edited; with StopSingle
    // both are disabled.
    HistDisable(h.NWfm, !(on && ru == huWfms));
    HistDisable(h.NSample, !(on && ru == huSamples));
    HistDisable(h.RunReset, !on);
}

void EnableScales(TAnalysisTier& st) {
    THistHandlers& h = HS(st).H;
    // Of the eight scale controls one scale and offset pair at most is enabled, the one for the
    // present axis and scale type. In automatic mode, or with the axis off, all eight are
    // disabled.
    const bool manual = GetHistAxis(st) != haOff && HistVal(h.ScaleMode, hsmAuto) == hsmManual;
    const bool vert = GetHistWindowAxis(st) == haVertic, log = HistVal(h.ScaleType, hsLinear) == hsLogarith;
    HistDisable(h.VertScale, !(manual && vert && !log));
    HistDisable(h.VertOffset, !(manual && vert && !log));
    HistDisable(h.VertDBScale, !(manual && vert && log));
    HistDisable(h.VertDBOffset, !(manual && vert && log));
    HistDisable(h.HorScale, !(manual && !vert && !log));
    HistDisable(h.HorOffset, !(manual && !vert && !log));
    HistDisable(h.HorDBScale, !(manual && !vert && log));
    HistDisable(h.HorDBOffset, !(manual && !vert && log));
}

void EnableAll(TAnalysisTier& st) {
    THistHandlers& h = HS(st).H;
    const bool off = GetHistAxis(st) == haOff;
    // The Axis switch is left out of the list on purpose of use: it is the control that turns the
    // histogram on again, so it must stay enabled while everything else is off.
    for (TAppleHandler* x :
         std::initializer_list<TAppleHandler*>{h.Source, h.Visible, h.RunUntil, h.Mode, h.Display, h.SetDefWind,
                                               h.Limits, h.Units, h.ScaleType, h.ScaleMode})
        HistDisable(x, off);
    for (const THistEdgeHandlers& e : h.Edges)
        for (TAppleHandler* x : std::initializer_list<TAppleHandler*>{e.Top, e.Bottom, e.Left, e.Right})
            HistDisable(x, off);
    // The weight is used in exponential mode only. It is set here and not in the list above
    // because it depends on the mode as well as on the axis.
    HistDisable(h.Weight, off || HistVal(h.Mode, hmNormal) != hmExponent);
    EnableRunUntil(st);
    EnableScales(st);
}

// ---- window edges ----
void SetEdgeLimits(TAnalysisTier& st, int a) {
    THistEdgeHandlers& e = HS(st).H.Edges[static_cast<size_t>(a)];
    // Top is the first edge to be created; without it the axis has no edges to limit.
    if (!e.Top) return;
    // With independent limits each edge stops at its opposite: for a window of columns 1000 to
    // 3000, Left may go up to 3000. With paired limits Left and Top may travel over the whole
    // range, because OnEdge makes Right and Bottom follow them.
    if (HistVal(HS(st).H.Limits, hlParied) == hlIndepend) {
        e.Left->SetMax(e.Right->GetValueForProgram());
        e.Top->SetMin(e.Bottom->GetValueForProgram());
    } else {
        e.Left->SetMax(kHistColumns - 1);
        e.Top->SetMin(1);
    }
    // Right and Bottom are bounded by their opposite edges in both modes, which keeps Left at or
    // below Right and Bottom at or below Top.
    e.Right->SetMin(e.Left->GetValueForProgram());
    e.Bottom->SetMax(e.Top->GetValueForProgram());
}

void LiftEdgeLimits(THistEdgeHandlers& e) {
    e.Left->SetMax(kHistColumns - 1);
    e.Top->SetMin(1);
    e.Right->SetMin(0);
    e.Bottom->SetMax(kHistRows - 1);
}

// Stores the size that a paired move has to keep. For the default vertical window, columns
// 1000..3000 and rows 1..1023, that is a width of 2000 and a height of 1022. The height is held at
// 0 or above because it goes into an unsigned 16-bit field.
void RememberWindowSize(TAnalysisTier& st, int a) {
    THistState& s = HS(st);
    const THistEdgeHandlers& e = s.H.Edges[static_cast<size_t>(a)];
    s.WindowWidth[static_cast<size_t>(a)] = e.Right->GetValueForProgram() - e.Left->GetValueForProgram();
    s.WindowHeight[static_cast<size_t>(a)] =
        static_cast<uint16_t>(std::max(0, e.Top->GetValueForProgram() - e.Bottom->GetValueForProgram()));
}

// Both axes start with columns 1000..3000. The vertical histogram takes nearly all rows, the
// horizontal one a thin band of rows 504..520 around the middle of the screen. The size is
// remembered here because OnEdge normally skips that step for changes made by the program.
void ApplyDefaultWindow(TAnalysisTier& st, int a) {
    THistEdgeHandlers& e = HS(st).H.Edges[static_cast<size_t>(a)];
    LiftEdgeLimits(e);
    e.Top->ChangeValueFromProgram(a == 0 ? 1023 : 520);
    e.Bottom->ChangeValueFromProgram(a == 0 ? 1 : 504);
    e.Left->ChangeValueFromProgram(1000);
    e.Right->ChangeValueFromProgram(3000);
    RememberWindowSize(st, a);
    SetEdgeLimits(st, a);
}

void OnEdge(TAnalysisTier& st, int a, TEdge edge, TAppleHandler* changed) {
    THistState& s = HS(st);
    THistEdgeHandlers& e = s.H.Edges[static_cast<size_t>(a)];
    // The callback can run while the edges are still being created. Right is the last of the four,
    // so once it exists they all do.
    if (!e.Right || !e.Bottom) return;  // still being filed
    const bool fromProgram = changed->GetWhoChangedVariableWithoutAssert() == wcvFromProgramA;
    // A change made by the program normally leaves the remembered size alone, since the code that
    // moves several edges stores the size itself when it is done. Dragging on the screen also sets
    // the edges from the program but has to behave like a user's move.
    if (!fromProgram || s.DraggingEdges) {
        // In paired mode Left and Top move the whole window. With a width of 2000, Left at 1500
        // puts Right at 3500, while Left at 2500 would need 4500 and Right stops at 4000. Moving
        // Right or Bottom instead changes the size, which is then remembered.
        if (HistVal(s.H.Limits, hlParied) == hlParied && (edge == edLeft || edge == edTop)) {
            LiftEdgeLimits(e);
            if (edge == edLeft)
                e.Right->ChangeValueFromProgram(std::min<int64_t>(
                    kHistColumns - 1, e.Left->GetValueForProgram() + int64_t{s.WindowWidth[static_cast<size_t>(a)]}));
            else
                e.Bottom->ChangeValueFromProgram(std::max<int64_t>(
                    1, e.Top->GetValueForProgram() - int64_t{s.WindowHeight[static_cast<size_t>(a)]}));
        } else {
            RememberWindowSize(st, a);
        }
    }
    SetEdgeLimits(st, AxisIndex(GetHistWindowAxis(st)));
    // The new window only changes which hits are counted in it; no signal is added.
    UpdateHistogram(st, false);
    UpdateHistWindowFrame(st);
}

// Edge texts: percent of the screen, or the source's time of a column and value of a row.
void SetEdgeDisplay(TAnalysisTier& st, TIntEditApplHandler* h, bool column) {
    TAnalysisTier* p = &st;
    // Positions are stored as columns and rows, and only the text depends on the units. In
    // percent, column 1000 reads 25 (1000 / 40) and row 512 reads 50. Unit and source are looked
    // up at each call, so the text follows later changes of either.
    h->SetFuncVarToStr([p, column](TAppleHandler*, double q) {
        if (HistVal(HS(*p).H.Units, hunAbsolute) == hunPercent)
            return ValueText(*p, column ? q / 40 : q / 1024 * 100, 3, ammNone) + "%";
        const TCustomSignalObj& o = SourceObj(*p);
        return column ? ValueText(*p, o.GetAuxTimeOf_X_Quantum(q), 5) + o.Dimens_X_Auxiliary()
                      : ValueText(*p, o.GetVoltOf_Y_MarkerZoom(q), 5) + o.OsnEdinicaYZoom();
    });
    // The inverse of the text above, for typed values: 25 percent gives column 1000 and 50 percent
    // gives row 512. Both conversions must be changed together.
    h->SetFuncReturnValue([p, column](double& v, TAppleHandler*) {
        if (HistVal(HS(*p).H.Units, hunAbsolute) == hunPercent) {
            v = column ? v * 40 : v / 100 * 1024;
            return;
        }
        const TCustomSignalObj& o = SourceObj(*p);
        v = column ? o.Get_X_QuantumOf_AuxTime(v) : o.Get_Y_MarkerOfVoltZoom(v);
    });
}

void RefreshEdgeControls(TAnalysisTier& st, int a) {
    const THistEdgeHandlers& e = HS(st).H.Edges[static_cast<size_t>(a)];
    for (TAppleHandler* x : std::initializer_list<TAppleHandler*>{e.Top, e.Bottom, e.Left, e.Right})
        if (x) x->UpdateAllSwitchers();
}

// ---- the actions ----
void OnSource(TAnalysisTier& st) {
    THistState& s = HS(st);
    // Hits of the former source must not be mixed with those of the new one, so counting starts
    // again.
    if (s.Hist) s.Hist->ClearOldAndStartNewHistogramm();
    RewriteHistPage(st);
    SyncHistScreenWithSource(st);
    const uint64_t colour = SignalColorBits(GetHistSourceIndex(st), true, false);
    for (TAppleHandler* x : std::initializer_list<TAppleHandler*>{s.H.NWfm, s.H.NSample, s.H.Weight})
        if (x) x->SetColorBits(colour);
    for (const THistEdgeHandlers& e : s.H.Edges)
        for (TAppleHandler* x : std::initializer_list<TAppleHandler*>{e.Top, e.Bottom, e.Left, e.Right})
            if (x) x->SetColorBits(colour);
}

void ApplyMode(TAnalysisTier& st) {
    THistState& s = HS(st);
    const bool on = GetHistAxis(st) != haOff;
    const bool expo = HistVal(s.H.Mode, hmNormal) == hmExponent;
    HistDisable(s.H.Weight, !(on && expo));
    // A weight of 0 is how the histogram is told to work in normal mode; with a positive weight
    // TFullHist gathers the window's new hits in its separate exponential bins.
    if (s.Hist) s.Hist->SetWeightOfExponential(expo ? HistVal(s.H.Weight, 32) : 0);
    if (on) UpdateHistogram(st, false);
}

void HistSwitchOffTdrMeasure(TAnalysisTier& st) {
    // The command is looked up by name and may be an on/off switch, a radio switch or absent. A
    // dynamic_cast of a null pointer gives null, so an absent command passes both tests without
    // effect.
    TAppleHandler* h = st.Root().FindHandlerOfFullMnemonic("TDR:Measure");
    if (auto* onOff = dynamic_cast<TOnOffAppleHandler*>(h)) onOff->ChangeValueFromProgram(false);
    if (auto* radio = dynamic_cast<TRadioSwApplHandler*>(h)) radio->ChangeValueFromProgram(0);
}

// The "Histogram" result page: six columns, the labels right-aligned, the lines in the source's colour.
// The cells are written again whenever the page lost its lines (a display clear, a new opening).
void WriteHistPage(TAnalysisTier& st) {
    // While the user closes the page it is being freed: nothing is written into it any more.
    if (HS(st).PageClosingByUser) return;
    TBottomPage* page = GetResultPage(st, mrtHist);
    if (!page) return;
    const THistPageTexts& texts = HS(st).Page;
    // The layout is built only when the page has lost its lines; otherwise just the colours and
    // cell texts are renewed.
    if (page->AllLinesWasDestroyed()) {
        page->AllHots("Columns=6");
        page->ColumnWidths("100,100,100,100,130,100");
        page->SetRightAlign("0,2,4");
        for (int line = 1; line <= 5; ++line) page->AddNewLine_if_Absent(line);
        page->ReBuildPage();
        page->AllLinesCreated();
    }
    for (int line = 1; line <= 5; ++line)
        page->SetStringColorBit(line, SignalColorBits(GetHistSourceIndex(st), false, false));
    for (int line = 1; line <= 5; ++line)
        for (int column = 0; column < 6; ++column)
            page->WriteCellValue(line, column, false,
                                 texts[static_cast<size_t>(line - 1)][static_cast<size_t>(column)]);
}

void OpenHistPage(TAnalysisTier& st) {
    TBottomPage* page = OpenResultPage(st, mrtHist, true);
    if (!page) return;
    TAnalysisTier* p = &st;
    // The user closing the page switches the histogram off; the page is gone then, so it is not closed again.
    page->ProcedureDuringDestroy = [p] {
        THistState& s = HS(*p);
        // While this flag is set, OnAxis does not close the page and WriteHistPage does not write
        // to it. It has to cover the whole axis change, because OnAxis runs inside that call.
        s.PageClosingByUser = true;
        if (s.H.Axis) s.H.Axis->ChangeValueFromProgram(haOff);
        s.PageClosingByUser = false;
    };
    WriteHistPage(st);
}

// Brings everything in line with the Axis setting. Switching off removes the layers, the histogram
// object and the page; switching on creates what is needed. OnSource below clears the hits in
// either case, so going from vertical to horizontal also starts counting from nothing.
void OnAxis(TAnalysisTier& st) {
    THistState& s = HS(st);
    const THistAxis axis = GetHistAxis(st);
    if (axis == haOff) {
        DestroyHistLayers(st);
        s.Hist.reset();
        if (!s.PageClosingByUser) CloseResultPage(st, mrtHist);
    } else {
        // Going from one axis to the other keeps the object; SetAxis below turns it to the new
        // direction.
        if (!s.Hist) s.Hist = std::make_unique<TFullHist>();
        OpenHistPage(st);
        HistSwitchOffTdrMeasure(st);
        s.Hist->SetAxis(GetHistWindowAxis(st));
    }
    OnSource(st);
    EnableAll(st);
    // A newly made histogram has weight 0, which is normal mode, so the present Mode and Weight
    // settings have to be handed to it again.
    if (s.Hist) s.Hist->SetWeightOfExponential(HistVal(s.H.Mode, hmNormal) == hmExponent ? HistVal(s.H.Weight, 32) : 0);
    if (axis != haOff) {
        SetEdgeLimits(st, AxisIndex(GetHistWindowAxis(st)));
        UpdateHistogram(st, false);
    }
}

// Hiding removes only the layers. UpdateHistogram goes on adding signals while the histogram is
// hidden, so the hits are there when it is shown again.
void OnVisible(TAnalysisTier& st) {
    if (!HistVal(HS(st).H.Visible, 1))
        DestroyHistLayers(st);
    else
        UpdateHistogram(st, false);
}

void OnRunReset(TAnalysisTier& st) {
    if (THistState& s = HS(st); s.Hist) s.Hist->ClearOldAndStartNewHistogramm();
    RewriteHistPage(st);
}

void OnLimits(TAnalysisTier& st) {
    for (int a = 0; a < 2; ++a) {
        if (!HS(st).H.Edges[static_cast<size_t>(a)].Top) continue;
        // Done for both axes, because the Limits setting is shared: from here on a paired move
        // keeps the size each window has now.
        RememberWindowSize(st, a);
        SetEdgeLimits(st, a);
    }
}

void CreateEdgeCommands(TAnalysisTier& st, int a) {
    TRootTreeSpider& root = st.Root();
    THistEdgeHandlers& e = HS(st).H.Edges[static_cast<size_t>(a)];
    const std::string p = a == 0 ? "Hist:WVert:" : "Hist:WHor:";
    TAnalysisTier* ps = &st;
    // Each edge gets the same callback with its own name bound in, so OnEdge can tell which edge
    // moved and for which axis.
    auto after = [ps, a](TEdge edge) { return [ps, a, edge](TAppleHandler* h) { OnEdge(*ps, a, edge, h); }; };
    e.Top = root.AddIntNewEditSwCommand(p + "Top", {.InitVal = 1023,
                                                    .AfterChange = after(edTop),
                                                    .FineStep = 1,
                                                    .CoarseStep = 32,
                                                    .Max = 1023,
                                                    .Mid = 512,
                                                    .Min = 1});
    e.Bottom = root.AddIntNewEditSwCommand(p + "Bottom", {.InitVal = 1,
                                                          .AfterChange = after(edBottom),
                                                          .FineStep = 1,
                                                          .CoarseStep = 32,
                                                          .Max = 1023,
                                                          .Mid = 512,
                                                          .Min = 1});
    e.Left = root.AddIntNewEditSwCommand(p + "Left", {.InitVal = 0,
                                                      .AfterChange = after(edLeft),
                                                      .FineStep = 1,
                                                      .CoarseStep = 200,
                                                      .Max = 4000,
                                                      .Mid = 2000,
                                                      .Min = 0});
    e.Right = root.AddIntNewEditSwCommand(p + "Right", {.InitVal = 4000,
                                                        .AfterChange = after(edRight),
                                                        .FineStep = 1,
                                                        .CoarseStep = 200,
                                                        .Max = 4000,
                                                        .Mid = 2000,
                                                        .Min = 0});
    SetEdgeDisplay(st, e.Top, false);
    SetEdgeDisplay(st, e.Bottom, false);
    SetEdgeDisplay(st, e.Left, true);
    SetEdgeDisplay(st, e.Right, true);
    // The initial values above span the whole screen; the window actually in force at the start is
    // the default one set here, with its size and limits.
    ApplyDefaultWindow(st, a);
}

// A scale runs from 10 to 100 percent per division and so never reaches zero; an offset runs from
// 0 to 100 percent. ScaleAndOffset divides both by 100.
TIntEditApplHandler* AddPercentScale(TAnalysisTier& st, const std::string& name, int init, bool offset,
                                     TApplChangeProc after) {
    const std::string unit = offset ? "%" : "%" + HistText(st, "ByDiv");
    return st.Root().AddIntNewEditSwCommand(name, {.InitVal = init,
                                                   .AfterChange = std::move(after),
                                                   .FineStep = 1,
                                                   .CoarseStep = 10,
                                                   .Max = offset ? 100.0 : 100.0,
                                                   .Mid = 50,
                                                   .Min = offset ? 0.0 : 10.0,
                                                   .Dimension = unit});
}

// An offset lies between -60 and 0 dB, that is, at or below the peak; a scale lies between 6 and
// 60 dB per division.
TIntEditApplHandler* AddDbScale(TAnalysisTier& st, const std::string& name, int init, bool offset,
                                TApplChangeProc after) {
    const std::string unit = offset ? "dB" : "dB" + HistText(st, "ByDiv");
    return st.Root().AddIntNewEditSwCommand(name, {.InitVal = init,
                                                   .AfterChange = std::move(after),
                                                   .FineStep = 1,
                                                   .CoarseStep = 1,
                                                   .CoarseStepMode = tasm6101520,
                                                   .Max = offset ? 0.0 : 60.0,
                                                   .Mid = offset ? -30.0 : 30.0,
                                                   .Min = offset ? -60.0 : 6.0,
                                                   .Dimension = unit});
}

// ---- result texts ----
std::string Unit(const TAnalysisTier& st) {
    const TCustomSignalObj& o = SourceObj(st);
    // A vertical histogram counts over rows, so its results carry the unit of the signal's value;
    // a horizontal one counts over columns and uses the unit of time.
    return GetHistWindowAxis(st) == haVertic ? o.OsnEdinicaYZoom() : o.Dimens_X_Auxiliary();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
THistAxis GetHistAxis(const TAnalysisTier& st) {
    return static_cast<THistAxis>(std::clamp(HistVal(HS(st).H.Axis, haOff), 0, 2));
}

// Unlike GetHistAxis this never answers haOff: with the histogram off the vertical window is used,
// so callers always get an axis that has edges.
THistAxis GetHistWindowAxis(const TAnalysisTier& st) { return GetHistAxis(st) == haHoriz ? haHoriz : haVertic; }

// Any number outside Ch1..M4 and the database is read as Ch1, so callers never receive one of the
// sources that cannot be histogrammed.
int GetHistSourceIndex(const TAnalysisTier& st) {
    const int s = HistVal(HS(st).H.Source, Ch1);
    return (s >= Ch1 && s <= snM4) || s == snDB ? s : Ch1;
}

THistRect GetHistWindowRect(const TAnalysisTier& st, THistAxis axis) {
    const THistEdgeHandlers& e = HS(st).H.Edges[static_cast<size_t>(AxisIndex(axis))];
    // The default vertical window, used until the edge commands exist.
    if (!e.Top) return {1000, 1023, 3000, 1};
    return {e.Left->GetValueForProgram(), e.Top->GetValueForProgram(), e.Right->GetValueForProgram(),
            e.Bottom->GetValueForProgram()};
}

// The common path of new signals and changed settings; add tells the two apart. With add false the
// hits collected so far are only counted and shown again under the present window and scales.
void UpdateHistogram(TAnalysisTier& st, bool add) {
    THistState& s = HS(st);
    if (!s.Hist) return;
    TFullHist& h = *s.Hist;
    const THistAxis axis = GetHistWindowAxis(st);
    // The window is set before anything is added or read, since both the sample limit below and
    // the new hits are counted against it.
    h.SetWindowHistogram(GetHistWindowRect(st, axis));
    if (add) {
        // The limit is tested before a signal is added. With 10 waveforms the tenth still goes in,
        // as the count is 9 then, and the next is refused. A sample limit can be passed by part of
        // a signal: at 9900 of 10000 a waveform with 500 hits in the window is taken whole and
        // makes 10400. StopSingle never blocks here.
        const int ru = HistVal(s.H.RunUntil, huStopSingle);
        const bool full =
            (ru == huWfms && h.GetN_Wfms() >= static_cast<uint32_t>(HistVal(s.H.NWfm, 10))) ||
            (ru == huSamples && h.GetN_Hits(hpWind) >= static_cast<uint64_t>(HistVal(s.H.NSample, 10000)));
        if (!full) h.AddNewSignal(st.Signal.Signal(GetHistSourceIndex(st)));
    }
    TScopeCRT* panel = st.Display.Panel.get();
    // Only the painting depends on Visible; adding above and the result texts below go on without
    // it.
    if (HistVal(s.H.Visible, 1) && panel) {
        if (THistLayer* l = panel->GetHistLayer()) {
            const int n = h.GetHistogram(std::span<uint32_t>(s.PaintBins), hpWind);
            if (n > 2) {
                double scale = 0, offset = 0;
                ScaleAndOffset(st, scale, offset);
                // The bins were copied as 32-bit counts that stop at kMaxCellCount, so the 64-bit
                // peak is held to the same ceiling. A plain cast could wrap to a small number and
                // throw the scale off.
                const uint32_t peak =
                    static_cast<uint32_t>(std::min<uint64_t>(h.GetMaxPeak_Hits(hpWind), kMaxCellCount));
                l->HistPainting(axis == haHoriz, n, 4000,
                                std::span<const uint32_t>(s.PaintBins.data(), static_cast<size_t>(n)),
                                HistVal(s.H.ScaleType, hsLinear) == hsLogarith, offset, scale, peak);
            }
            UpdateHistWindowFrame(st);
        }
    }
    // The texts are renewed even when nothing is painted, because remote queries read them.
    RewriteHistPage(st);
}

void UpdateHistogramAfterAcquisition(TAnalysisTier& st) {
    TScopeCRT* panel = st.Display.Panel.get();
    // Repaints only when the bar layer is gone, for instance after the display was cleared; a
    // layer still in place is left as it is.
    if (HistVal(HS(st).H.Visible, 1) && panel && !panel->HistLayerExists()) UpdateHistogram(st, false);
}

void CopyDatabaseToHistogram(TAnalysisTier& st) {
    THistState& s = HS(st);
    if (!s.Hist) return;
    TDataBaseObj& db = GetDatabaseObj(st);
    // The copy is skipped only when both sides agree: the database has been copied since its mark
    // was last reset, and this histogram still holds that copy. A histogram object made anew has
    // DB_Source false and is filled again.
    if (db.HistBuilded() && s.Hist->DB_Source()) return;
    // The database is the whole collection: it replaces what the histogram held, so no hit is counted twice.
    s.Hist->ClearOldAndStartNewHistogramm();
    UpdateHistogram(st, true);
    // Both marks are set after the copy; the clear and the update have to come first.
    db.SetHistBuilded(true);
    s.Hist->SetDB_Source(true);
}

void ClearHistogramDbSource(TAnalysisTier& st) {
    // Once signals of another source were added, the histogram is no longer a copy of the
    // database. Dropping the mark makes a later return to the database source copy it again.
    if (HS(st).Hist) HS(st).Hist->SetDB_Source(false);
}

void RestartHistogram(TAnalysisTier& st) {
    if (HS(st).Hist) HS(st).Hist->ClearOldAndStartNewHistogramm();
}

// Sets up source, axis and window from a rectangle chosen on the screen. The coordinates are
// columns and rows, as in the edge handlers.
void SetHistogramFromScreen(TAnalysisTier& st, int source, int left, int top, bool vertical, int bottom, int right) {
    THistState& s = HS(st);
    st.Framework.Undo.StartPutting();
    // Source and axis go first: their callbacks clear the histogram or create it, so the edge
    // changes that follow act on the right object and the right axis.
    if (s.H.Source) s.H.Source->ChangeValueFromProgram(source);
    if (s.H.Axis) s.H.Axis->ChangeValueFromProgram(vertical ? haVertic : haHoriz);
    THistEdgeHandlers& e = s.H.Edges[vertical ? 0 : 1];
    if (!e.Top) return;
    // The limits still belong to the old window and have to be lifted before the four edges move
    // one by one. Size and limits are taken anew once all are in place.
    LiftEdgeLimits(e);
    e.Left->ChangeValueFromProgram(left);
    e.Right->ChangeValueFromProgram(right);
    e.Top->ChangeValueFromProgram(top);
    e.Bottom->ChangeValueFromProgram(bottom);
    RememberWindowSize(st, vertical ? 0 : 1);
    SetEdgeLimits(st, vertical ? 0 : 1);
}

void SyncHistScreenWithSource(TAnalysisTier& st) {
    TScopeCRT* panel = st.Display.Panel.get();
    if (!panel) return;
    const int screen = ScreenOfSource(st, GetHistSourceIndex(st));
    // Only screens 1 to 4 can be assigned; for any other answer the histogram stays on the screen
    // it has.
    if (screen >= 1 && screen <= 4) panel->SetDisplayScreenForSignal(snHist, screen);
}

void UpdateHistWindowSwitchersOnScaleChange(TAnalysisTier& st, THistAxis axis) {
    if (axis == haOff) return;
    if (!st.Signal.FlagOfScalesChange.GetSignalScaleChanged(GetHistSourceIndex(st))) return;
    // The edges keep their columns and rows when the source's scales change, but the values and
    // times those stand for are different, so the shown texts must be made again.
    RefreshEdgeControls(st, AxisIndex(axis));
}

void RefreshHistSettings(TAnalysisTier& st) {
    // OnAxis also clears the hits, so applying the settings again begins a new histogram.
    OnAxis(st);
    ApplyMode(st);
}

void HistogramAfterAcquisition(TAnalysisTier& st) {
    if (GetHistAxis(st) == haOff) return;
    const int src = GetHistSourceIndex(st);
    // The database is copied as a whole, while any other source adds its current signal to what is
    // already counted. With the database chosen but not open, or with a disabled source, nothing
    // happens.
    if (src == snDB && GetDatabaseObj(st).DB_Open()) {
        CopyDatabaseToHistogram(st);
    } else if (src != snDB && st.Signal.SignalSources.GetEnablity(src)) {
        UpdateHistogram(st, true);
        ClearHistogramDbSource(st);
    }
}

// Runs on a repaint, where no new acquisition has to be present. For ordinary sources it therefore
// adds nothing, or the same waveform would be counted twice; the database is copied only if its
// copy is out of date.
void HistogramInRepaintPass(TAnalysisTier& st) {
    if (GetHistAxis(st) == haOff) return;
    if (GetHistSourceIndex(st) == snDB && GetDatabaseObj(st).DB_Open()) CopyDatabaseToHistogram(st);
    UpdateHistogramAfterAcquisition(st);
    UpdateHistWindowFrame(st);
}

std::string HistDataAnswer(TAnalysisTier& st) {
    THistState& s = HS(st);
    if (GetHistAxis(st) == haOff || !s.Hist) return " OFF";
    TFullHist& h = *s.Hist;
    const bool vert = h.Axis() == haVertic;
    std::string r = "\r\n";
    const int last = vert ? kHistRows - 1 : kHistColumns - 1;
    for (int b = 1; b <= last; ++b) {
        const uint64_t c = h.GetHistPointInWindow(b, hpWind);
        // Empty bins are left out, so a reader must take the position from the first field of a
        // line and not from the line's number.
        if (c == 0) continue;
        r += FloatToStrFDot(ffGeneral, vert ? 4 : 6, 3, h.GetAbsoluteValueOfPoint(b)) + ",\t" +
             FloatToStrFDot(ffGeneral, 6, 0, static_cast<double>(c)) + "\r\n";
    }
    return r;
}

std::string HistResAnswer(TAnalysisTier& st, const std::string& argument) {
    const std::string arg = TrimBlanks(argument);
    std::string r = EchoedItem(st.Env(), arg);
    // The first name that the argument begins with decides: "Mean2S" stops at index 6 and never
    // gets as far as the plain "Mean". The answer is the text stored by the last RewriteHistPage;
    // nothing is calculated here.
    for (int k = 0; k < 13; ++k)
        if (StartsWithAscii(arg, kResultNames[k])) return r + HS(st).ResultTexts[static_cast<size_t>(k)];
    return r + "BAD PARAMETER";
}

// Fills the result texts once and uses them both for the page and for remote answers, so the two
// always agree. In the page array the columns 0, 2 and 4 hold labels and 1, 3 and 5 their values.
void RewriteHistPage(TAnalysisTier& st) {
    THistState& s = HS(st);
    THistPageTexts& p = s.Page;
    auto& res = s.ResultTexts;
    p[0][0] = HistText(st, "Scale");
    p[1][0] = HistText(st, "Offset");
    p[2][0] = HistText(st, "HitsInBox");
    p[3][0] = HistText(st, "Waveforms");
    p[4][0] = HistText(st, "Min");
    p[0][2] = HistText(st, "PeakHits");
    p[1][2] = HistText(st, "PkPk");
    p[2][2] = HistText(st, "Median");
    p[3][2] = HistText(st, "Mean");
    p[4][2] = HistText(st, "MaxMax");
    p[0][4] = HistText(st, "StdDeviation");
    for (int n = 1; n <= 3; ++n) p[static_cast<size_t>(n)][4] = FormatTextWithInt(HistText(st, "MeanNStdDev"), n);
    p[4][4] = HistText(st, "Max");
    const std::string none = "_____ ";
    const std::string hits = HistText(st, "Hits");
    uint64_t inBox = 0, peak = 0;
    uint32_t wfms = 0;
    bool any = false;
    if (s.Hist) {
        inBox = s.Hist->GetN_Hits(hpWind);
        peak = s.Hist->GetMaxPeak_Hits(hpWind);
        wfms = s.Hist->GetN_Wfms();
        // A window without hits has no statistics; the functions would return zeros that look like
        // measured values. This flag selects the placeholder text for them, while the hit and
        // waveform counts are shown in any case.
        any = peak > 0;
    }
    const std::string unit = Unit(st);
    res[rInBox] = ValueText(st, static_cast<double>(inBox), 6) + hits;
    res[rWfm] = ValueText(st, wfms, 6, ammNone) + HistText(st, "Wfms");
    if (any) {
        TFullHist& h = *s.Hist;
        res[rPeak] = ValueText(st, static_cast<double>(peak), 6) + hits;
        res[rPP] = ValueText(st, h.GetAmplitudeOfArg_Abs(hpWind), 5) + unit;
        res[rMedian] = ValueText(st, h.GetMedianOfArg_Abs(hpWind), 5) + unit;
        res[rMean] = ValueText(st, h.GetExpectat_Abs(hpWind), 5) + unit;
        res[rStdDev] = ValueText(st, h.GetDispers_Abs(hpWind), 5) + unit;
        res[rMin] = ValueText(st, h.GetMinOfArg_Abs(hpWind), 5) + unit;
        res[rMax] = ValueText(st, h.GetMaxOfArg_Abs(hpWind), 5) + unit;
        res[rMaxMax] = ValueText(st, h.GetMax_Max_Abs(hpWind), 5) + unit;
        res[rMean1S] = ValueText(st, h.GetProbabilityInGateNSigma(1, hpWind), 5) + "%";
        res[rMean2S] = ValueText(st, h.GetProbabilityInGateNSigma(2, hpWind), 5) + "%";
        res[rMean3S] = ValueText(st, h.GetProbabilityInGateNSigma(3, hpWind), 5) + "%";
    } else {
        for (int k : {rPeak, rPP, rMedian, rMean, rStdDev, rMin, rMax, rMaxMax, rMean1S, rMean2S, rMean3S})
            res[static_cast<size_t>(k)] = none;
    }
    std::string scaleText = none, offsetText = none;
    double scale = 0, offset = 0;
    ScaleAndOffset(st, scale, offset);
    // Decibel settings are relative to the peak and can be shown without hits. Linear ones are
    // converted into hits, so they need a peak: 5000 hits at 0.20 read as 1000 hits per division.
    // Without one the placeholder stays.
    if (HistVal(s.H.ScaleType, hsLinear) == hsLogarith) {
        scaleText = ValueText(st, scale, 5) + "dB" + HistText(st, "ByDiv");
        offsetText = ValueText(st, offset, 5) + "dB";
    } else if (any) {
        scaleText = ValueText(st, static_cast<double>(peak) * scale, 5) + hits + HistText(st, "ByDiv");
        offsetText = ValueText(st, static_cast<double>(peak) * offset, 5) + hits;
    }
    const std::string eq = "  =   ";
    p[0][1] = eq + scaleText;
    p[1][1] = eq + offsetText;
    p[2][1] = eq + res[rInBox];
    p[3][1] = eq + res[rWfm];
    p[4][1] = eq + res[rMin];
    p[0][3] = eq + res[rPeak];
    p[1][3] = eq + res[rPP];
    p[2][3] = eq + res[rMedian];
    p[3][3] = eq + res[rMean];
    p[4][3] = eq + res[rMaxMax];
    p[0][5] = eq + res[rStdDev];
    p[1][5] = eq + res[rMean1S];
    p[2][5] = eq + res[rMean2S];
    p[3][5] = eq + res[rMean3S];
    p[4][5] = eq + res[rMax];
    // The texts are stored by now whether or not a page is open; with none open this call returns
    // without writing.
    WriteHistPage(st);
}

void CreateHistCommands(TAnalysisTier& st) {
    THistHandlers& h = HS(st).H;
    TRootTreeSpider& root = st.Root();
    TAnalysisTier* p = &st;
    // Both string commands only answer queries; when sent as a setting they return an empty text
    // and change nothing.
    h.Data = root.AddGpibStringHandler(
        "Hist:Data",
        [p](TApplStringHandler*, const std::string&, bool query, uint8_t) {
            return query ? HistDataAnswer(*p) : std::string();
        },
        0);
    h.Res = root.AddGpibStringHandler(
        "Hist:Res",
        [p](TApplStringHandler*, const std::string& arg, bool query, uint8_t) {
            return query ? HistResAnswer(*p, arg) : std::string();
        },
        0);
    h.Res->SetAnswersOnlyWithArgument(true);
    h.Axis = root.AddRadioSwCommand(
        "Hist:Axis",
        {.InitVal = haOff, .AfterChange = [p](TAppleHandler*) { OnAxis(*p); }, .ItemMnemonics = "Off,Vert,Horiz"});
    h.Source =
        root.AddSourceListBoxHandler("Hist:Source", {.InitVal = Ch1,
                                                     .DisabledItems = kNotHistSources,
                                                     .AfterChange = [p](TAppleHandler*) { OnSource(*p); },
                                                     .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                     .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                     .ItemMnemonics = kHistSourceItems});
    h.Visible = root.AddOnOffCommand("Hist:Visible", true, nullptr, [p](TAppleHandler*) { OnVisible(*p); });
    h.RunUntil = root.AddRadioSwCommand("Hist:RunUntil", {.AfterChange = [p](TAppleHandler*) { EnableRunUntil(*p); },
                                                          .ItemMnemonics = "StopSingle,Wfms,Samples"});
    h.NWfm = root.AddIntNewEditSwCommand("Hist:NWfm", {.InitVal = 10,
                                                       .FineStep = 1,
                                                       .CoarseStep = 1,
                                                       .CoarseStepMode = tasm12510,
                                                       .Max = 1000000,
                                                       .Mid = 100,
                                                       .Min = 1,
                                                       .Dimension = "wfm"});
    h.NSample = root.AddIntNewEditSwCommand("Hist:NSample", {.InitVal = 10000,
                                                             .FineStep = 500,
                                                             .CoarseStep = 1,
                                                             .CoarseStepMode = tasm12510,
                                                             .Max = 10000000,
                                                             .Mid = 10000,
                                                             .Min = 500});
    h.RunReset = root.AddSideMenuCommand("Hist:RunReset", [p](TAppleHandler*) { OnRunReset(*p); });
    // Mode and Weight share ApplyMode, because the histogram receives the two as one number: the
    // weight, or 0 for normal mode.
    h.Mode = root.AddRadioSwCommand(
        "Hist:Mode", {.AfterChange = [p](TAppleHandler*) { ApplyMode(*p); }, .ItemMnemonics = "Normal,Exponent"});
    h.Weight = root.AddIntNewEditSwCommand("Hist:Weight", {.InitVal = 32,
                                                           .AfterChange = [p](TAppleHandler*) { ApplyMode(*p); },
                                                           .FineStep = 1,
                                                           .CoarseStep = 2,
                                                           .CoarseStepMode = tasm24816,
                                                           .Max = 4096,
                                                           .Mid = 256,
                                                           .Min = 8});
    h.Display = root.AddOnOffCommand("Hist:Display", true, nullptr, [p](TAppleHandler*) { UpdateHistWindowFrame(*p); });
    h.SetDefWind = root.AddSideMenuCommand("Hist:SetDefWind", [p](TAppleHandler*) {
        const int a = AxisIndex(GetHistWindowAxis(*p));
        ApplyDefaultWindow(*p, a);
        UpdateHistogram(*p, false);
    });
    h.Limits = root.AddRadioSwCommand(
        "Hist:Limits", {.AfterChange = [p](TAppleHandler*) { OnLimits(*p); }, .ItemMnemonics = "Paried,Independ"});
    // A change of units redraws only the texts of the present axis's edges. The stored columns and
    // rows, and so the histogram, stay as they are.
    h.Units = root.AddRadioSwCommand(
        "Hist:Units",
        {.AfterChange = [p](TAppleHandler*) { RefreshEdgeControls(*p, AxisIndex(GetHistWindowAxis(*p))); },
         .ItemMnemonics = "Absolute,Percent"});
    // The edge callbacks can run before the scale commands further down exist; the reads in
    // ScaleAndOffset then take their defaults from HistVal.
    CreateEdgeCommands(st, 0);
    CreateEdgeCommands(st, 1);
    // Shared by all ten scale settings: first the controls that now apply are enabled, then the
    // bars and the page follow the new scale. No signal is added.
    auto update = [p](TAppleHandler*) {
        EnableScales(*p);
        UpdateHistogram(*p, false);
    };
    h.ScaleType = root.AddRadioSwCommand("Hist:ScaleType", {.AfterChange = update, .ItemMnemonics = "Linear,Logarith"});
    h.ScaleMode = root.AddRadioSwCommand("Hist:ScaleMode", {.AfterChange = update, .ItemMnemonics = "Auto,Manual"});
    h.VertScale = AddPercentScale(st, "Hist:VertScale", 20, false, update);
    h.VertOffset = AddPercentScale(st, "Hist:VertOffset", 0, true, update);
    h.VertDBScale = AddDbScale(st, "Hist:VertDBScale", 12, false, update);
    h.VertDBOffset = AddDbScale(st, "Hist:VertDBOffset", -60, true, update);
    h.HorScale = AddPercentScale(st, "Hist:HorScale", 25, false, update);
    h.HorOffset = AddPercentScale(st, "Hist:HorOffset", 0, true, update);
    h.HorDBScale = AddDbScale(st, "Hist:HorDBScale", 15, false, update);
    h.HorDBOffset = AddDbScale(st, "Hist:HorDBOffset", -60, true, update);
    // The axis starts as off, so this disables every control that has no use until it is switched
    // on; the page texts below get their first contents.
    EnableAll(st);
    RewriteHistPage(st);
}

void InstallHistogramUnit(TAnalysisTier& st) {
    TAnalysisTier* p = &st;
    st.Display.Hooks.SyncHistScreenWithSource = [p] { SyncHistScreenWithSource(*p); };
    // -1 tells the display that no source is being histogrammed.
    st.Display.Hooks.HistogramSource = [p] { return GetHistAxis(*p) == haOff ? -1 : GetHistSourceIndex(*p); };
    // The hook passes left, right, top, bottom, vertical, while the function takes left, top,
    // vertical, bottom, right. The edges are all plain integers, so the compiler would accept a
    // mixed-up order without a word.
    st.Display.Env.SetHistogramFromScreen = [p](int source, int left, int right, int top, int bottom, bool vertical) {
        SetHistogramFromScreen(*p, source, left, top, vertical, bottom, right);
    };
}

}  // namespace zs
