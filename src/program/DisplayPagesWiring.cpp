/*
 * Connects the display's result pages and marker layers with the measurement, histogram, eye and
 * signal modules through callbacks. InstallDisplayPages sets up the pages first, then wraps the
 * page control's callbacks and fills the marker services, the page stack's queries and the
 * measurement hooks. Measurement results flow from the table in the analysis state to the bottom
 * page, either by a full rebuild or cell by cell. In the other direction, marker layers write back
 * through named settings. The callbacks share one raw pointer to the program state, which must
 * outlive them.
 */
#include "program/DisplayPagesWiring.h"

#include <cmath>

#include "analysis/Markers.h"
#include "analysis/MeasLevels.h"
#include "analysis/Measurements.h"
#include "analysis/histogram/HistControl.h"
#include "display/Annotations.h"
#include "display/DisplayPages.h"
#include "display/DisplayState.h"
#include "display/ParamLayers.h"
#include "display/ScopeCRT.h"
#include "display/StatusTexts.h"
#include "framework/AppleHandler.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "integrity/EyeUnit.h"
#include "program/ProgramState.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

bool OnOff(TProgramState& st, const std::string& mnemonic, bool fallback) {
    bool v = fallback;
    // The fallback is returned explicitly on failure, so the result doesn't depend on what a
    // failed lookup leaves in v.
    return OnOffSettingValue(&st.Env(), mnemonic, v) ? v : fallback;
}

int PageSourceSetting(TProgramState& st, const std::string& mnemonic) {
    // Source lists are no numbers to the settings access: read their ordinal here.
    if (auto* s = dynamic_cast<TSourceApplHandler*>(FindSetting(&st.Env(), mnemonic))) return s->GetValueForProgram();
    double v = -1;
    // A numeric setting is truncated towards zero, so 2.9 gives 2. A setting that can't be read
    // gives -1, which callers must handle before using the result as a source.
    return SettingNumber(&st.Env(), mnemonic, v) ? static_cast<int>(v) : -1;
}

std::string JoinWidths(const std::vector<int>& w) {
    std::string s;
    // The comma goes before each width except the first: 40, 60 and 80 become "40,60,80", and an
    // empty list gives an empty string.
    for (size_t i = 0; i < w.size(); ++i) s += (i ? "," : "") + std::to_string(w[i]);
    return s;
}

void RebuildMeasurePage(TProgramState& st) {
    TBottomPage* page = GetResultPage(st, mrtMeas);
    if (!page) return;
    const TMeasResultTable& t = st.Analysis.Meas.Table;
    page->ClearAllLines();
    // Row 0 of the table is the header and goes in through HeaderText, so the row loop below
    // starts at 1.
    page->AllHots(t.HeaderText());
    if (!t.ColumnWidths().empty()) page->ColumnWidths(JoinWidths(t.ColumnWidths()));
    for (int row = 1; row < t.RowCount() && row <= kPageMaxLines; ++row) {
        page->SetStringColorBit(row, t.RowColorBits(row));
        for (int c = 0; c < t.ColumnCount() && c < kPageMaxColumns; ++c)
            page->WriteCellValue(row, c, false, t.Cell(row, c));
    }
    page->ReBuildPage();
    page->AllLinesCreated();
}

// Creates the measurement page or reuses the open one. The callbacks are attached only on
// creation, so a page that is already open keeps those it has. The rows are not written here: the
// table's AllLinesWasDestroyed flag records that the page has none.
void OpenMeasurePage(TProgramState& st) {
    TProgramState* p = &st;
    TMeasResultTable& table = st.Analysis.Meas.Table;
    TBottomPage* page = GetResultPage(st, mrtMeas);
    if (!page) {
        page = OpenResultPage(st, mrtMeas, true);
        page->ProcedureDuringDestroy = [p] { MeasurePageClosedByUser(*p); };
        page->OnRightClick = [p](std::vector<TPageMenuItem>& menu, bool onHeader, int line, int) {
            // A right click on the header adds nothing to the menu. For other lines the items
            // depend on the line alone, as the column is not used.
            if (onHeader) return;
            for (const TMeasPopupItem& i : MeasPopupMenu(*p, line))
                menu.push_back({.Caption = i.Caption,
                                .Name = i.Name,
                                .Checked = i.Checked,
                                .Enabled = i.Enabled,
                                .Default = i.Default});
        };
        page->OnPopUpMenuItem = [p](const std::string& name) { ExecuteMeasPopupItem(*p, name); };
        page->OnUpdate = [p](TBottomPage&) { SyncMeasurePage(*p); };
        table.AllLinesWasDestroyed = true;
    } else if (page->AllLinesWasDestroyed()) {
        // The display was cleared: the table gives the rows again.
        table.AllLinesWasDestroyed = true;
    }
}

// The measurement definition lines live in marker slot 1 while the measurement page shows its markers.
template <class L>
L* DefinitionLayer(TProgramState& st, int source, const char* name) {
    TScopeCRT* panel = st.Display.Panel.get();
    if (!panel) return nullptr;
    // Slot 1 may hold a layer of another type, for example the FFT definition layer when the
    // ordinary one is wanted. It is destroyed first, because the cast at the end would otherwise
    // give null for a reused layer and nothing would be drawn.
    if (TScreenLayer* l = panel->MarkerLayer(1); l && !dynamic_cast<L*>(l)) panel->DestroyMarkerLayer(1);
    TMarkerLayerServices* services = &st.Display.Pages.MarkerServices;
    // The lambda tells the panel how to build the layer. It captures the address of the marker
    // services in the state, so the layer sees hooks that are installed or replaced later.
    TScreenLayer* l = panel->GetMarkerSlotLayer(1, source, [name, services](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<L>(env, name, w, h, lrMarker1, xy, services);
    });
    return dynamic_cast<L*>(l);
}

void DestroyDefinitionLayer(TProgramState& st) {
    TScopeCRT* panel = st.Display.Panel.get();
    if (!panel) return;
    TScreenLayer* l = panel->MarkerLayer(1);
    // The type test protects a layer that another page has put in slot 1. An empty slot passes
    // through harmlessly, since casting a null pointer gives null.
    if (dynamic_cast<T_Meas_ParamLayer*>(l) || dynamic_cast<T_FFT_Meas_ParamLayer*>(l)) panel->DestroyMarkerLayer(1);
}

// Tells the page stack whether a page kind has markers to show. The fallbacks decide when the
// setting can't be read: histogram and measurement markers then count as shown, the eye's as
// hidden.
bool KindHasMarkers(TProgramState& st, TOfMeasResultPage k) {
    switch (k) {
        case mrtMarker:
        case mrtScales: return true;
        case mrtHist: return OnOff(st, "Hist:Display", true);
        case mrtMeas: return OnOff(st, "Meas:View", true);
        case mrtEye: return OnOff(st, "Eye:DispayWind", false);
        default: return false;
    }
}

// Finds the screen on which a page kind's markers are drawn, from the source they belong to. The
// argument first matters only for the marker page, whose two markers can have different sources.
int KindMarkerScreen(TProgramState& st, TOfMeasResultPage k, bool first) {
    int src = -1;
    switch (k) {
        case mrtMarker: src = GetMarkerSource(st, first ? 1 : 2); break;
        case mrtHist: src = PageSourceSetting(st, "Hist:Source"); break;
        case mrtMeas: src = GetMeasDisplaySource(st); break;
        case mrtEye: src = PageSourceSetting(st, "Eye:Source"); break;
        default: break;
    }
    // Kinds without a source of their own, mrtScales among them, arrive here with -1 and get
    // screen 0, as does a source above 14 or a missing panel.
    if (!st.Display.Panel || src < 0 || src > 14) return 0;
    return st.Display.Panel->GetScreenDest(src);
}

void InstallMarkerServices(TProgramState& st) {
    TProgramState* p = &st;
    TMarkerLayerServices& s = st.Display.Pages.MarkerServices;
    auto write = [p](const std::string& m, double v) {
        // A write during a drag on the screen is the user's: the histogram's paired edges then move the box.
        bool& dragging = p->Analysis.Histogram.DraggingEdges;
        // The drag flag must be copied before the setting is written, because code that runs
        // during the write reads it from the histogram state. Both flags are cleared afterwards,
        // so a drag mark covers a single write and the layer has to set it again for the next.
        dragging = p->Display.Pages.MarkerServices.DragInProgress;
        SetSettingNumber(&p->Env(), m, v);
        p->Display.Pages.MarkerServices.DragInProgress = false;
        dragging = false;
    };
    // The measurement settings of a source: "Meas:Ch1:".."Meas:Ch4:", "Meas:F1:".., "Meas:M1:"..
    auto meas = [](int s, const std::string& name) {
        // Sources count from 0 in blocks of four: 0 to 3 are channels, 4 to 7 functions, and 8
        // onwards the M group. Source 5 gives "Meas:F2:" because 5 - 3 is 2, and source 8 gives
        // "Meas:M1:" because 8 - 7 is 1.
        return "Meas:" +
               std::string(s < 4   ? "Ch" + std::to_string(s + 1)
                           : s < 8 ? "F" + std::to_string(s - 3)
                                   : "M" + std::to_string(s - 7)) +
               ":" + name;
    };
    s.WriteSetting = write;
    // The setting's name is put together from the marker number and the axis: marker 2 moved
    // vertically writes "Mark:M2:YPos".
    s.MoveMarker = [write](int marker, bool vertical, double v) {
        write("Mark:M" + std::to_string(marker) + (vertical ? ":YPos" : ":XPos"), v);
    };
    s.MoveHistWindowEdge = [write](bool vertical, const std::string& edge, double v) {
        write((vertical ? "Hist:WVert:" : "Hist:WHor:") + edge, v);
    };
    s.WriteMeasSetting = [write, meas](int src, const std::string& name, double v) { write(meas(src, name), v); };
    s.ReadMeasSetting = [p, meas](int src, const std::string& name, double& v) {
        return SettingNumber(&p->Env(), meas(src, name), v);
    };
    // The zone hooks are tested at each call, so they may be installed later than these services.
    // Until then positions read as 0 and factors as 1, which leaves a coordinate unshifted and
    // unscaled.
    s.ZoneLeftEdge = [p](int z) { return p->Signal.Hooks.ZoneLeftEdge ? p->Signal.Hooks.ZoneLeftEdge(z) : 0.0; };
    s.ZoneHorFactor = [p](int z) { return p->Signal.Hooks.ZoneHorFactor ? p->Signal.Hooks.ZoneHorFactor(z) : 1.0; };
    s.ZoneVertFactor = [p](int z, int src) {
        return p->Signal.Hooks.ZoneVertFactor ? p->Signal.Hooks.ZoneVertFactor(z, src) : 1.0;
    };
    s.ZoneVertPosition = [p](int z, int src) {
        return p->Signal.Hooks.ZoneVertPosition ? p->Signal.Hooks.ZoneVertPosition(z, src) : 0.0;
    };
    s.MarkerSource = [p](int marker) { return GetMarkerSource(*p, marker); };
    s.HistWindowVertical = [p] { return GetHistWindowAxis(*p) == haVertic; };
    s.MeasDisplaySource = [p] { return GetMeasDisplaySource(*p); };
    s.PointOfSignalAtXQuantum = [p](int src, int xq) { return p->Signal.YT(src).GetPointOfSignal_for_X_Quantum(xq); };
    s.CountedMargins = [p](int src, double& l, double& r) {
        l = p->Analysis.Meas.Define.CountedMargins(src, mmlrLeft);
        r = p->Analysis.Meas.Define.CountedMargins(src, mmlrRight);
    };
    s.FindNearestCrossing = [p](int, int point, bool left) { return FindNearestCrossing(*p, point, left); };
    s.BuildCrossingTable = [p](int src) { BuildCrossingTable(*p, src); };
    s.SetMarginsChanged = [p](int src) { p->Analysis.Meas.Define.SetMarginsChanged(src); };
    s.ValueAtYQuantum = [p](int src, int yq) { return p->Signal.YT(src).GetVoltOf_Y_MarkerZoom(yq); };
    s.LogarithmicScale = [p](int src) { return p->Signal.YT(src).LogarithmicYScale(); };
    // A missing TDR source comes back as -1 and is raised to 0, so the layer gets the first source
    // instead of a negative index.
    s.TdrSource = [p] { return std::max(PageSourceSetting(*p, "TDR:Source"), 0); };
}

}  // namespace

void SyncMeasurePage(TProgramState& st) {
    TBottomPage* page = GetResultPage(st, mrtMeas);
    const TMeasResultTable& t = st.Analysis.Meas.Table;
    if (!page || !t.Opened) return;
    // The page has one line fewer than the table has rows because of the header: RowCount 4
    // matches LineCount 3. The maximum keeps an empty table at 0 instead of -1. Any difference in
    // shape leads to a full rebuild.
    if (page->LineCount() != std::max(t.RowCount() - 1, 0) || page->ColumnCount() != t.ColumnCount()) {
        RebuildMeasurePage(st);
        return;
    }
    for (int row = 1; row < t.RowCount() && row <= kPageMaxLines; ++row)
        for (int c = 0; c < t.ColumnCount() && c < kPageMaxColumns; ++c)
            if (page->CellValue(row, c) != t.Cell(row, c)) page->WriteCellValue(row, c, false, t.Cell(row, c));
}

// The eye page has annotations of its own as well, so there are three outcomes: measurement, eye,
// or cleared.
void RefreshAnnotationsOfTopPage(TProgramState& st) {
    const TPagesStack& stack = st.Display.Pages.PagesStack;
    if (stack.IsTheMeasAreaPageOnTheTop(mrtMeas))
        ShowMeasAnnotation(st);
    else if (stack.IsTheMeasAreaPageOnTheTop(mrtEye))
        SetEyeAnnotationKind(st);
    else
        ClearAnnotations(st);
}

void InstallDisplayPages(TProgramState& st) {
    TProgramState* p = &st;
    // This has to come before the wrapping below, which takes over whatever callbacks the page
    // control holds at that moment.
    InitDisplayPages(st);
    // The annotations belong to the page on top: each change of the top page shows its own or none.
    TMyPageControl& pc = st.Display.Pages.PageControl;
    // Wraps a page callback so that the top of the stack is compared before and after it runs. If
    // the top goes from mrtMeas to mrtHist the annotations are refreshed; selecting the page
    // already on top changes nothing. An empty callback is allowed.
    auto refreshOnNewTop = [p](std::function<void(const std::string&)> change) {
        return [p, change = std::move(change)](const std::string& caption) {
            const TOfMeasResultPage before = p->Display.Pages.PagesStack.Stack()[0];
            if (change) change(caption);
            if (p->Display.Pages.PagesStack.Stack()[0] != before) RefreshAnnotationsOfTopPage(*p);
        };
    };
    // The old callback is moved into the wrapper before the wrapper takes its place, so it still
    // runs, from inside. Assigning PutPageToTop or PageDeleted directly after this would lose the
    // annotation refresh.
    pc.PutPageToTop = refreshOnNewTop(std::move(pc.PutPageToTop));
    pc.PageDeleted = refreshOnNewTop(std::move(pc.PageDeleted));
    InstallTopTexts(st);
    InitTopTextZones(st);
    InstallMarkerServices(st);
    TPagesStack& stack = st.Display.Pages.PagesStack;
    stack.KindHasMarkers = [p](TOfMeasResultPage k, bool) { return KindHasMarkers(*p, k); };
    stack.KindMarkerScreen = [p](TOfMeasResultPage k, bool first) { return KindMarkerScreen(*p, k, first); };

    TMeasHooks& m = st.Analysis.Meas.Hooks;
    m.OpenMeasurePage = [p] { OpenMeasurePage(*p); };
    m.CloseMeasurePage = [p] { CloseResultPage(*p, mrtMeas); };
    m.RebuildMeasurePage = [p] { RebuildMeasurePage(*p); };
    m.IsMeasAnnotVisibleOnScreen = [p] { return p->Display.Pages.PagesStack.IsTheAnnotVisibleOnTheScreen(mrtMeas); };
    m.IsMeasMarkerVisibleOnScreen = [p] {
        return p->Display.Pages.PagesStack.IsTheMarkerVisibleOnTheScreen(mrtMeas, true);
    };
    m.PaintMeasParams = [p](int source, const TMeasDefinitionLines& l) {
        // DefinitionLayer gives null when there is no panel, and the painting is then skipped. The
        // FFT hook below uses the same slot, so painting one kind replaces the other.
        if (auto* layer = DefinitionLayer<T_Meas_ParamLayer>(*p, source, "MeasParamLayer"))
            layer->PaintMeas_Params(l.LeftX, l.TopY, l.RightX, l.BaseY, l.ThresholdY[0], l.ThresholdY[1],
                                    l.ThresholdY[2]);
    };
    m.PaintFftMeasParams = [p](int source, int level, int left, int right) {
        if (auto* layer = DefinitionLayer<T_FFT_Meas_ParamLayer>(*p, source, "FFTMeasParamLayer"))
            layer->PaintMeas_Params(level, left, right);
    };
    m.DestroyMeasDefinitionLayer = [p] { DestroyDefinitionLayer(*p); };
    m.RefreshFrequencyMeter = [p] { ShowTriggerFrequencyText(*p); };
}

}  // namespace zs
