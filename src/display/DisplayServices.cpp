/*
 * Answers how each source is displayed, from the registered settings or a fallback while a setting
 * is absent, and passes painting requests on to the screen panel. InitDisplayUnit installs these
 * answers as callbacks in the signal, core and instrument parts; CreateScopeCRT makes the panel
 * and loads it with the current settings. The callbacks look up the panel and the settings at the
 * moment they run, so they may be installed before the panel exists. Painting calls do nothing
 * without a panel. The screen-update bracket shares a depth counter and a panel serial in the
 * display state.
 */
#include "display/DisplayServices.h"

#include <algorithm>
#include <stdexcept>

#include "common/DotFormat.h"
#include "core/CoreHooks.h"
#include "core/MainCommands.h"
#include "display/DisplaySettings.h"
#include "display/DisplayState.h"
#include "display/DisplayTier.h"
#include "display/ScopeCRT.h"
#include "display/ZoomScreenLayout.h"
#include "framework/SettingsAccess.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/SignalPainter.h"

namespace zs {

namespace {

const TDisplaySettings& S(const TDisplayTier& st) { return st.Display.Settings; }

// The result tells whether the setting gave a value; on false the caller applies its own default.
// The cast is there because the environment is reached through a non-const tier.
bool Setting(const TDisplayTier& st, const std::string& mnemonic, bool& v) {
    return OnOffSettingValue(&const_cast<TDisplayTier&>(st).Env(), mnemonic, v);
}

}  // namespace

// --- Queries ------------------------------------------------------------------------------------------
bool IsSourceDisplayOn(const TDisplayTier& st, int source) {
    if (source < 0 || source > snDB) throw std::out_of_range("Source " + std::to_string(source) + " is outside 0..13");
    const TSignalSources& src = st.Signal.SignalSources;
    // For a channel of the model its own Display setting decides, and the enabled state counts
    // just when that setting gives no value. A channel above the model's last one falls through to
    // the end and is reported as off.
    if (IsChannelSignal(source) && source <= src.LastChannelOfModel()) {
        bool on = false;
        if (Setting(st, SignalChannelName(source) + ":Display", on)) return on;
        return src.GetEnablity(source);
    }
    if (!src.GetEnablity(source)) return false;
    const TDisplayHooks& h = st.Display.Hooks;
    if (IsFunctionSignal(source)) {
        const int i = source - snF1;
        // The hook has the last word on a function. Without it the setting is read, for example
        // "F1:On" for source snF1, and the function counts as displayed when there is no such
        // setting.
        if (h.IsFunctionDisplayOn) return h.IsFunctionDisplayOn(i);
        bool on = true;
        Setting(st, FormatDot("F%d:On", i + 1), on);
        return on;
    }
    if (IsMemorySignal(source)) return h.IsMemoryDisplayOn ? h.IsMemoryDisplayOn(source - snM1) : true;
    if (source == snDB) return src.SignalVisible(snDB);
    return false;
}

bool IsSourceShownOnScreen(const TDisplayTier& st, int source) {
    // Sources up to M4 vanish from the screens while the hook says that the single segment is not
    // shown; the database is not affected by it. A number above 13 gives false here instead of the
    // exception of IsSourceDisplayOn.
    if (source <= snM4) {
        const auto& single = st.Display.Hooks.IsSingleSegmentShown;
        if (single && !single()) return false;
        return IsSourceDisplayOn(st, source);
    }
    return source <= snDB && IsSourceDisplayOn(st, source);
}

int PersistenceOfSource(const TDisplayTier& st, int source) {
    if (source < 0 || source > snDB) throw std::out_of_range("Source " + std::to_string(source) + " is outside 0..13");
    const TRadioSwApplHandler* h = S(st).Persistence[static_cast<size_t>(source)];
    return ValueOr(h, pmSimple);
}

int StyleOfSource(const TDisplayTier& st, int source) {
    if (source < 0 || source > snDB) throw std::out_of_range("Source " + std::to_string(source) + " is outside 0..13");
    if (source == snDB) return 0;
    const TRadioSwApplHandler* h = S(st).Style[static_cast<size_t>(source)];
    return ValueOr(h, 0);
}

// Simple has its own ink, the two persistence modes share one, and the remaining modes, gray scale
// and colour grade, use gradient ink.
TInkKind InkKindOfSource(const TDisplayTier& st, int source) {
    const int m = PersistenceOfSource(st, source);
    if (m == pmSimple) return tikSimple;
    if (m == pmVarPersist || m == pmInfinPers) return tikPersist;
    return tikGradient;
}

TPlotterKind PlotterKindOfSource(const TDisplayTier& st, int source) {
    // Vectors need both the style 1 and an ink other than gradient; a graded source is plotted as
    // points whatever its style says.
    return InkKindOfSource(st, source) != tikGradient && StyleOfSource(st, source) == 1 ? tpkVector : tpkPoint;
}

int ScreenOf2YTFormat(const TDisplayTier& st, int source) {
    // The setting counts screens from 0 and the result from 1. Without the setting the sources
    // alternate: source 0 goes to screen 1, source 1 to screen 2, source 4 to screen 1. A source
    // outside the array throws.
    const TRadioSwApplHandler* h = S(st).Screen2.at(static_cast<size_t>(source));
    return ValueOr(h, source % 2) + 1;
}

int ScreenOf4YTFormat(const TDisplayTier& st, int source) {
    const TRadioSwApplHandler* h = S(st).Screen4.at(static_cast<size_t>(source));
    return ValueOr(h, source % 4) + 1;
}

int ScreenOfAutoFormat(const TDisplayTier& st, int source) {
    const TRadioSwApplHandler* h = S(st).ScrAuto.at(static_cast<size_t>(source));
    return ValueOr(h, 0) + 1;
}

int GetEffectiveScreenFormat(const TDisplayTier& st) {
    // A zoom layout in this range takes precedence over the format setting; any other value leaves
    // the setting in force, or YT while it is not registered.
    if (st.Display.ZoomScreenFormat >= sfz0_5YT1Z && st.Display.ZoomScreenFormat <= sfz2Z)
        return st.Display.ZoomScreenFormat;
    const TRadioSwApplHandler* h = S(st).Format;
    return ValueOr(h, sfYT);
}

bool IsXYScreenFormat(int format) { return format == sfXY || format == sfYTXY || format == sf2YTXY; }

int FirstSourceInSet(uint32_t set) {
    // The set 0x12 has bits 1 and 4 and gives 1. Bits above 16 are not looked at, and a set
    // holding just bit 16 gives the same answer as an empty one.
    for (int i = 0; i <= 16; ++i)
        if (set & (1u << i)) return i;
    return 16;
}

// --- Side menus -----------------------------------------------------------------------------------------
int GetSideMenuPlacement(TDisplayTier& st) {
    // The cast gives null both for a missing handler and for one of another type, and either case
    // reads as None.
    const auto* h = dynamic_cast<const TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("Displ:SideMenu"));
    return ValueOr(h, smpNone);
}

void GetSideMenuSides(TDisplayTier& st, bool& left, bool& right) {
    const int v = GetSideMenuPlacement(st);
    left = v == smpLeft || v == smpBoth;
    right = v == smpRight || v == smpBoth;
}

bool IsSideMenuShownOn(TDisplayTier& st, bool rightSide) {
    bool l = false, r = false;
    GetSideMenuSides(st, l, r);
    return rightSide ? r : l;
}

void SetSideMenuSides(TDisplayTier& st, bool left, bool right) {
    auto* h = dynamic_cast<TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("Displ:SideMenu"));
    if (!h) return;
    h->ChangeValueFromProgram(left && right ? smpBoth : left ? smpLeft : right ? smpRight : smpNone);
}

void ShowSideMenuSide(TDisplayTier& st, bool rightSide, bool show) {
    bool l = false, r = false;
    GetSideMenuSides(st, l, r);
    bool nl = l, nr = r;
    (rightSide ? nr : nl) = show;
    // The setting is written just when a side really changes, since a write runs its action, which
    // resizes the form. With Left in force, showing the right side gives Both; hiding the left
    // side then gives Right.
    if (nl != l || nr != r) SetSideMenuSides(st, nl, nr);
}

// --- Big-value editor ------------------------------------------------------------------------------------
bool IsTouchScreenOn(const TDisplayTier& st) {
    const TOnOffAppleHandler* h = S(st).TouchScreen;
    return h && h->GetValueForProgram();
}

bool IsTouchScreenFixedEditor(const TDisplayTier& st) {
    const TOnOffAppleHandler* h = S(st).TouchScrFix;
    return IsTouchScreenOn(st) && h && h->GetValueForProgram();
}

void HideKingSizeEditor(TDisplayTier& st) {
    CallHook(st.Display.Hooks.HideFixedBigEditor);
    st.Display.KingSizeShown = false;
}

void ShowKingSizeEditor(TDisplayTier& st) {
    TDisplayState& d = st.Display;
    // While the main window is not visible nothing is touched, not even the shown flag.
    if (!d.Hooks.MainWindowVisible || !d.Hooks.MainWindowVisible()) return;
    // Both forms of the editor are taken down first, so a switch between fixed and floating cannot
    // leave two of them on the screen.
    CallHook(d.Hooks.HideFixedBigEditor);
    CallHook(d.Hooks.FreeFloatingBigEditor);
    d.KingSizeShown = false;
    if (!IsTouchScreenOn(st) || !d.ActiveEditorSet) return;
    const TValueEditorInfo& e = d.ActiveEditor;
    if (IsTouchScreenFixedEditor(st))
        CallHook(d.Hooks.ShowFixedBigEditor, e.KingSizeLabel, e.FullMnemonic);
    else
        CallHook(d.Hooks.ShowFloatingBigEditor, e.KingSizeLabel, e.ScreenLeft + 50, e.ScreenTop - 50, e.FullMnemonic);
    d.KingSizeShown = true;
}

void KingSizeFocusHandler(TDisplayTier& st, bool HasFocus, const TValueEditorInfo& Editor, bool MnemonicChanged,
                          bool KingSizeInUse, bool LabelChanged) {
    TDisplayState& d = st.Display;
    // The big editor's own input field reports focus too. Taking it as the active editor would
    // make the big editor serve itself.
    if (Editor.ComponentName.rfind("edKingSizeEditor", 0) == 0) return;
    const bool same = d.ActiveEditorSet && d.ActiveEditor.UniqueName == Editor.UniqueName;
    if (HasFocus) {
        // A repeated focus on the same editor needs no work, unless the touch screen is on and the
        // big editor is not shown; then it is shown now.
        if (!MnemonicChanged && same && !(IsTouchScreenOn(st) && !d.KingSizeShown)) return;
        d.ActiveEditor = Editor;
        d.ActiveEditorSet = true;
        ShowKingSizeEditor(st);
        return;
    }
    // A late notice from an editor that is no longer the active one must not clear its successor.
    if ((MnemonicChanged || LabelChanged) && !same) return;
    // The focus has moved into the big editor itself, which still works for this setting, so it
    // stays open.
    if (KingSizeInUse) return;
    d.ActiveEditorSet = false;
    d.ActiveEditor = {};
    HideKingSizeEditor(st);
}

// --- Painting through the panel ----------------------------------------------------------------------------
void FinishAllSignalLayers(TDisplayTier& st) {
    if (TScopeCRT* p = st.Display.Panel.get()) p->FinishAllSignalLayers();
}

void BeginScreenUpdate(TDisplayTier& st) {
    TDisplayState& d = st.Display;
    // Just the outermost bracket reaches the panel; inner ones count the depth.
    if (d.ScreenUpdateDepth++ > 0) return;
    // The serial records which panel received BeginUpdate, 0 when there was none.
    d.ScreenUpdatePanel = d.Panel ? d.PanelSerial : 0;
    if (d.Panel) d.Panel->BeginUpdate();
}

void EndScreenUpdate(TDisplayTier& st) {
    TDisplayState& d = st.Display;
    // An end without a beginning is ignored, so the depth cannot drop below 0.
    if (d.ScreenUpdateDepth == 0 || --d.ScreenUpdateDepth > 0) return;
    // A panel created or replaced inside the bracket has another serial and had no BeginUpdate
    // from here, so it gets no EndUpdate either.
    if (d.Panel && d.ScreenUpdatePanel == d.PanelSerial) d.Panel->EndUpdate();
    d.ScreenUpdatePanel = 0;
}

void FinishChannelPainting(TDisplayTier& st, int channel) {
    TScopeCRT* p = st.Display.Panel.get();
    if (!p) return;
    if (TTotalSignalLayer* l = p->GetLayerOfSignal(channel)) l->FinishOfSignal(0);
    for (int zone = 1; zone <= 4; ++zone)
        if (TTotalSignalLayer* l = p->ZoomLayerOf(channel, zone)) l->FinishOfSignal(0);
}

void ClearSignalLayerOf(TDisplayTier& st, int source) {
    if (TScopeCRT* p = st.Display.Panel.get())
        if (TTotalSignalLayer* l = p->GetLayerOfSignal(source)) l->ClearMe();
}

void UpdateAllSignalScreens(TDisplayTier& st) {
    if (TScopeCRT* p = st.Display.Panel.get()) p->UpdateAllSignalScreens();
}

void CheckMousedSignalOnScreens(TDisplayTier& st) {
    if (TScopeCRT* p = st.Display.Panel.get()) p->CheckMousedSignalOnScreens();
}

void PersistenceTimerTick(TDisplayTier& st, const std::function<void()>& between) {
    TScopeCRT* p = st.Display.Panel.get();
    // Without a panel, or in another run state, `between` is not called from here either.
    if (!p) return;
    const int run = GetRunControlState(st);
    if (run == rcsSingle || run == rcsRun) p->OtrabotatjPreryvaniePoTajmeru(between);
}

void PaintSourceOnScreens(TDisplayTier& st, int source) {
    TScopeCRT* p = st.Display.Panel.get();
    if (!p || !IsYTSignal(source)) return;
    // The bracket makes the main layer and the zoom layers of the source appear together.
    p->BeginUpdate();
    RepaintSignalAndZooms(st.Signal, source);
    p->EndUpdate();
}

void PaintXYSignal(TDisplayTier& st) {
    TScopeCRT* p = st.Display.Panel.get();
    const TDisplaySettings& d = S(st);
    // Needs a panel, an XY screen on it and both axis settings; the axes must also name YT
    // signals, since the points are read from their records.
    if (!p || !p->IndexOfXYScreen() || !d.XAxis || !d.YAxis) return;
    const int xs = d.XAxis->GetValueForProgram(), ys = d.YAxis->GetValueForProgram();
    if (!IsYTSignal(xs) || !IsYTSignal(ys)) return;
    const TSignalObj& x = st.Signal.YT(xs);
    const TSignalObj& y = st.Signal.YT(ys);
    TTotalSignalLayer* l = p->Get_XY_SignalLayer(InkKindOfSource(st, snXY));
    // The vertical signal comes first in this call and the horizontal one second, the same order
    // as in Add_XY_PointOfSignal.
    l->BeginXY_SignalPainting(y.KolPointsAbs(), y.SmartVertOffset(), y.SmartVertPosition(), y.VoltByDivZoom(),
                              x.KolPointsAbs(), x.SmartVertOffset(), x.SmartVertPosition(), x.VoltByDivZoom());
    l->FillOne_XY_AbscissDensityArray();
    // Points are paired by index, so the shorter record sets the end: 500 and 1000 points give 500
    // pairs. A pair is left out if either signal has no value there.
    const int n = std::min(x.KolPointsAbs(), y.KolPointsAbs());
    l->BeginUpdate();
    for (int i = 0; i < n; ++i) {
        const double vy = y.GetZoomPointValue(i), vx = x.GetZoomPointValue(i);
        if (vy == NoPointValue || vx == NoPointValue) continue;
        l->Add_XY_PointOfSignal(i, vy, i, vx);
    }
    l->EndUpdate();
    // The points were collected inside the layer's own bracket; this one covers the finished pass
    // on the screens.
    p->BeginUpdate();
    l->FinishOfSignal(0);
    p->EndUpdate();
}

// --- Wiring ------------------------------------------------------------------------------------------------
void ClearAllScreens(TDisplayTier& st) {
    if (TScopeCRT* p = st.Display.Panel.get()) {
        p->ClearScreens();
        // Clearing is followed by a new assignment, which puts the sources back on the screens of
        // the current format.
        AssignAllSourcesToScreens(st);
    }
}

void InitDisplayUnit(TDisplayTier& st) {
    TDisplayTier* ps = &st;
    TDisplayState& d = st.Display;
    TDisplayEnv& env = d.Env;
    // Fetches the panel anew at each call. A pointer stored here would be null, as the panel may
    // not exist yet.
    auto panel = [ps]() { return ps->Display.Panel.get(); };

    // The screens and layers.
    env.Dot3x3Enabled = [ps] { return S(*ps).Dot3x3 && S(*ps).Dot3x3->GetValueForProgram(); };
    env.MarkSignalForRepaint = [ps](int sn, int zone) {
        // A source without a status entry is ignored. Zones 1 to 4 have their own status sets; any
        // other zone number means the main screen.
        if (sn < 0 || sn >= TStatusSignalov::kStatusCount) return;
        if (zone >= 1 && zone <= 4)
            ps->Signal.ScreenSignalStatus(zone).SetSigStatus(sn, ssMustRepainting);
        else
            ps->Signal.SignalStatus.SetSigStatus(sn, ssMustRepainting);
    };
    env.TriggerPositionPercent = [ps] {
        double v = 0;
        return SettingNumber(&ps->Env(), "TB:TrigPos", v) ? v : 0.0;
    };
    env.SignalTimeAxis = [ps](int sn, int& count, double& first, double& step) {
        // On false the three outputs are left untouched, so the caller must look at the result
        // first.
        if (!IsYTSignal(sn)) return false;
        const TSignalObj& o = ps->Signal.YT(sn);
        count = o.KolPointsAbs();
        first = o.FactFirstPointTime();
        step = o.ArgNaTchkMain();
        return true;
    };
    env.MaxChannelIndex = [ps] { return ps->Signal.SignalSources.LastChannelOfModel(); };
    env.StartUndoStep = [ps] { ps->Undo().StartPutting(); };
    env.ZoomZoneCount = [ps] {
        const auto& h = ps->Signal.Hooks.GetZoomZoneCount;
        return h ? h() : 0;
    };
    env.ZoomDisplaySeparate = [ps] {
        double v = 0;
        return SettingNumber(&ps->Env(), "Zooms:Display", v) && v == 1;
    };
    d.ZoomDefinedScales.Hooks.ZoneDimmed = [ps](int zone) {
        const auto& h = ps->Signal.Hooks.GetZoomZoneCount;
        double sep = 0;
        SettingNumber(&ps->Env(), "Zooms:Display", sep);
        return ZoneIsSecondOnItsScreen(zone, h ? h() : 0, sep == 1);
    };

    // The signal module.
    TSignalHooks& sh = st.Signal.Hooks;
    sh.DestroySignalLayer = [panel](int sn) {
        if (TScopeCRT* p = panel()) p->DestroySignalLayer(sn);
    };
    // The signal module may pass numbers outside 0 to 13. They are answered with false here, where
    // the query itself would throw.
    sh.IsSourceDisplayOn = [ps](int sn) { return sn >= 0 && sn <= snDB && IsSourceDisplayOn(*ps, sn); };
    sh.IsSourceShownOnScreen = [ps](int sn) { return sn >= 0 && sn <= snDB && IsSourceShownOnScreen(*ps, sn); };
    sh.GetSignalLayer = [ps, panel](int sn) -> ISignalLayer* {
        TScopeCRT* p = panel();
        // The XY signal has no layer by this way; PaintXYSignal gets its own from the panel.
        if (!p || sn < 0 || sn > snDB || sn == snXY) return nullptr;
        return p->GetSignalLayer(sn, PlotterKindOfSource(*ps, sn), InkKindOfSource(*ps, sn));
    };
    sh.GetZoomSignalLayer = [ps, panel](int sn, int zone) -> ISignalLayer* {
        TScopeCRT* p = panel();
        if (!p || !IsYTSignal(sn)) return nullptr;
        return p->GetZoomSignalLayer(sn, zone, PlotterKindOfSource(*ps, sn), InkKindOfSource(*ps, sn));
    };
    sh.PersistenceOfSource = [ps](int sn) { return sn >= 0 && sn <= snDB ? PersistenceOfSource(*ps, sn) : 0; };
    sh.ScreenFormat = [ps] { return ValueOr(S(*ps).Format, 0); };
    sh.XYAxisSources = [ps] {
        double x = 0, y = 0;
        SettingNumber(&ps->Env(), "Displ:XAxis", x);
        SettingNumber(&ps->Env(), "Displ:YAxis", y);
        return std::pair{x, y};
    };
    st.Signal.AcqHooks->Display.SetDisplayForRollMode = [ps](bool roll) { SetDisplayForRollMode(*ps, roll); };
    st.Core.Hooks.SideMenusShown = [ps] { return GetSideMenuPlacement(*ps) != smpNone; };

    TSignalSourceHooks& src = st.Signal.SignalSources.Hooks;
    src.SourceSwitchedOff = [panel](int sn) {
        if (TScopeCRT* p = panel()) p->DestroyLayersOfSource(sn);
    };
    src.UpdateScreenAssignmentAccess = [ps] { UpdateScreenAssignmentAccess(*ps); };
    src.ApplyAutoScreenFormat = [ps](int sn) {
        // With false, a single source finds a screen and the others keep theirs, unless the number
        // of displayed sources asks for another layout.
        if (S(*ps).Format && S(*ps).Format->GetValueForProgram() == sfAuto) ApplyAutoScreenFormat(*ps, false, sn);
    };

    st.Instrument.Hooks.FinishAllSignalLayers = [ps] { FinishAllSignalLayers(*ps); };
}

TScopeCRT& CreateScopeCRT(TDisplayTier& st) {
    TDisplayState& d = st.Display;
    // A further call keeps the panel and loads the settings into it once more; the serial grows
    // just with a new panel.
    if (!d.Panel) {
        d.Panel = std::make_unique<TScopeCRT>(st);
        ++d.PanelSerial;
    }
    TScopeCRT& p = *d.Panel;
    const TDisplaySettings& s = d.Settings;
    for (int src = 0; src <= snDB; ++src) {
        const int m = PersistenceOfSource(st, src);
        // Infinite persistence is passed as 1000000, far above the 10000 the setting allows, and
        // the infinite graded modes below as a refresh time of 0. The stored times themselves are
        // not changed.
        if (s.PersistTime[static_cast<size_t>(src)])
            p.SetPersistanceTime(
                src, m == pmInfinPers ? 1000000 : s.PersistTime[static_cast<size_t>(src)]->GetValueForProgram());
        if (s.RefreshTime[static_cast<size_t>(src)])
            p.SetRefreshTime(src, m == pmInfGrayScal || m == pmIColorGrad
                                      ? 0
                                      : s.RefreshTime[static_cast<size_t>(src)]->GetValueForProgram());
        p.SetGrayScaling(src, m == pmVarGrayScal || m == pmInfGrayScal);
    }
    // The setting and the panel count the grades in opposite directions: colour 1 goes to zone 5,
    // colour 5 to zone 1.
    for (int n = 1; n <= 5; ++n)
        if (s.GradeClr[static_cast<size_t>(n - 1)])
            p.SetColorGradeZoneColor(6 - n,
                                     static_cast<uint32_t>(s.GradeClr[static_cast<size_t>(n - 1)]->GetValue64()));
    if (s.TwoColumns) p.SetTwoColumnsMayBe(s.TwoColumns->GetValueForProgram());
    if (s.Gratic)
        for (int n = 1; n <= 4; ++n) p.SetScreenGratic(n, static_cast<TGraticule>(s.Gratic->GetValueForProgram()));
    if (d.ZoomScreenFormat != sfzOff) p.SetZoomScreenFormat(d.ZoomScreenFormat);
    if (s.Format && s.Format->GetValueForProgram() == sfAuto) ApplyAutoScreenFormat(st, true, -1);
    p.SetScreenFormat(ValueOr(s.Format, sfYT));
    // Comes after the formats, because the screen of a source depends on the format in force.
    AssignAllSourcesToScreens(st);
    return p;
}

}  // namespace zs
