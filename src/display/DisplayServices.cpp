#include "display/DisplayServices.h"

#include <algorithm>
#include <stdexcept>

#include "common/DotFormat.h"
#include "core/CoreHooks.h"
#include "core/MainCommands.h"
#include "display/DisplayTier.h"
#include "display/DisplaySettings.h"
#include "display/DisplayState.h"
#include "display/ScopeCRT.h"
#include "display/ZoomScreenLayout.h"
#include "signal/SignalPainter.h"
#include "framework/SettingsAccess.h"

namespace zs {

namespace {

const TDisplaySettings& S(const TDisplayTier& st) { return st.Display.Settings; }

bool Setting(const TDisplayTier& st, const std::string& mnemonic, bool& v) {
    return OnOffSettingValue(&const_cast<TDisplayTier&>(st).Env(), mnemonic, v);
}

}  // namespace

// --- Queries ------------------------------------------------------------------------------------------
bool IsSourceDisplayOn(const TDisplayTier& st, int source) {
    if (source < 0 || source > snDB) throw std::out_of_range("Source " + std::to_string(source) + " is outside 0..13");
    const TSignalSources& src = st.Signal.SignalSources;
    if (IsChannelSignal(source) && source <= src.LastChannelOfModel()) {
        bool on = false;
        if (Setting(st, SignalChannelName(source) + ":Display", on)) return on;
        return src.GetEnablity(source);
    }
    if (!src.GetEnablity(source)) return false;
    const TDisplayHooks& h = st.Display.Hooks;
    if (IsFunctionSignal(source)) {
        const int i = source - snF1;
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

TInkKind InkKindOfSource(const TDisplayTier& st, int source) {
    const int m = PersistenceOfSource(st, source);
    if (m == pmSimple) return tikSimple;
    if (m == pmVarPersist || m == pmInfinPers) return tikPersist;
    return tikGradient;
}

TPlotterKind PlotterKindOfSource(const TDisplayTier& st, int source) {
    return InkKindOfSource(st, source) != tikGradient && StyleOfSource(st, source) == 1 ? tpkVector : tpkPoint;
}

int ScreenOf2YTFormat(const TDisplayTier& st, int source) {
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
    if (st.Display.ZoomScreenFormat >= sfz0_5YT1Z && st.Display.ZoomScreenFormat <= sfz2Z) return st.Display.ZoomScreenFormat;
    const TRadioSwApplHandler* h = S(st).Format;
    return ValueOr(h, sfYT);
}

bool IsXYScreenFormat(int format) { return format == sfXY || format == sfYTXY || format == sf2YTXY; }

int FirstSourceInSet(uint32_t set) {
    for (int i = 0; i <= 16; ++i)
        if (set & (1u << i)) return i;
    return 16;
}

// --- Side menus -----------------------------------------------------------------------------------------
int GetSideMenuPlacement(TDisplayTier& state) {
    const auto* h = dynamic_cast<const TRadioSwApplHandler*>(state.Root().FindHandlerOfFullMnemonic("Displ:SideMenu"));
    return ValueOr(h, smpNone);
}

void GetSideMenuSides(TDisplayTier& state, bool& left, bool& right) {
    const int v = GetSideMenuPlacement(state);
    left = v == smpLeft || v == smpBoth;
    right = v == smpRight || v == smpBoth;
}

bool IsSideMenuShownOn(TDisplayTier& state, bool rightSide) {
    bool l = false, r = false;
    GetSideMenuSides(state, l, r);
    return rightSide ? r : l;
}

void SetSideMenuSides(TDisplayTier& state, bool left, bool right) {
    auto* h = dynamic_cast<TRadioSwApplHandler*>(state.Root().FindHandlerOfFullMnemonic("Displ:SideMenu"));
    if (!h) return;
    h->ChangeValueFromProgram(left && right ? smpBoth : left ? smpLeft : right ? smpRight : smpNone);
}

void ShowSideMenuSide(TDisplayTier& state, bool rightSide, bool show) {
    bool l = false, r = false;
    GetSideMenuSides(state, l, r);
    bool nl = l, nr = r;
    (rightSide ? nr : nl) = show;
    if (nl != l || nr != r) SetSideMenuSides(state, nl, nr);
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

void HideKingSizeEditor(TDisplayTier& state) {
    CallHook(state.Display.Hooks.HideFixedBigEditor);
    state.Display.KingSizeShown = false;
}

void ShowKingSizeEditor(TDisplayTier& state) {
    TDisplayState& d = state.Display;
    if (!d.Hooks.MainWindowVisible || !d.Hooks.MainWindowVisible()) return;
    CallHook(d.Hooks.HideFixedBigEditor);
    CallHook(d.Hooks.FreeFloatingBigEditor);
    d.KingSizeShown = false;
    if (!IsTouchScreenOn(state) || !d.ActiveEditorSet) return;
    const TValueEditorInfo& e = d.ActiveEditor;
    if (IsTouchScreenFixedEditor(state)) CallHook(d.Hooks.ShowFixedBigEditor, e.KingSizeLabel, e.FullMnemonic);
    else CallHook(d.Hooks.ShowFloatingBigEditor, e.KingSizeLabel, e.ScreenLeft + 50, e.ScreenTop - 50, e.FullMnemonic);
    d.KingSizeShown = true;
}

void KingSizeFocusHandler(TDisplayTier& state, bool HasFocus, const TValueEditorInfo& Editor, bool MnemonicChanged,
                          bool KingSizeInUse, bool LabelChanged) {
    TDisplayState& d = state.Display;
    if (Editor.ComponentName.rfind("edKingSizeEditor", 0) == 0) return;
    const bool same = d.ActiveEditorSet && d.ActiveEditor.UniqueName == Editor.UniqueName;
    if (HasFocus) {
        if (!MnemonicChanged && same && !(IsTouchScreenOn(state) && !d.KingSizeShown)) return;
        d.ActiveEditor = Editor;
        d.ActiveEditorSet = true;
        ShowKingSizeEditor(state);
        return;
    }
    if ((MnemonicChanged || LabelChanged) && !same) return;
    if (KingSizeInUse) return;
    d.ActiveEditorSet = false;
    d.ActiveEditor = {};
    HideKingSizeEditor(state);
}

// --- Painting through the panel ----------------------------------------------------------------------------
void FinishAllSignalLayers(TDisplayTier& state) {
    if (TScopeCRT* p = state.Display.Panel.get()) p->FinishAllSignalLayers();
}

void UpdateAllSignalScreens(TDisplayTier& state) {
    if (TScopeCRT* p = state.Display.Panel.get()) p->UpdateAllSignalScreens();
}

void CheckMousedSignalOnScreens(TDisplayTier& state) {
    if (TScopeCRT* p = state.Display.Panel.get()) p->CheckMousedSignalOnScreens();
}

void PersistenceTimerTick(TDisplayTier& state) {
    TScopeCRT* p = state.Display.Panel.get();
    if (!p) return;
    const int run = GetRunControlState(state);
    if (run == rcsSingle || run == rcsRun) p->OtrabotatjPreryvaniePoTajmeru();
}

void PaintSourceOnScreens(TDisplayTier& state, int source) {
    TScopeCRT* p = state.Display.Panel.get();
    if (!p || !IsYTSignal(source)) return;
    p->BeginUpdate();
    RepaintSignalAndZooms(state.Signal, source);
    p->EndUpdate();
}

void PaintXYSignal(TDisplayTier& state) {
    TScopeCRT* p = state.Display.Panel.get();
    const TDisplaySettings& d = S(state);
    if (!p || !p->IndexOfXYScreen() || !d.XAxis || !d.YAxis) return;
    const int xs = d.XAxis->GetValueForProgram(), ys = d.YAxis->GetValueForProgram();
    if (!IsYTSignal(xs) || !IsYTSignal(ys)) return;
    const TSignalObj& x = state.Signal.YT(xs);
    const TSignalObj& y = state.Signal.YT(ys);
    TTotalSignalLayer* l = p->Get_XY_SignalLayer(InkKindOfSource(state, snXY));
    l->BeginXY_SignalPainting(y.KolPointsAbs(), y.SmartVertOffset(), y.SmartVertPosition(), y.VoltByDivZoom(),
                              x.KolPointsAbs(), x.SmartVertOffset(), x.SmartVertPosition(), x.VoltByDivZoom());
    l->FillOne_XY_AbscissDensityArray();
    const int n = std::min(x.KolPointsAbs(), y.KolPointsAbs());
    l->BeginUpdate();
    for (int i = 0; i < n; ++i) {
        const double vy = y.GetZoomPointValue(i), vx = x.GetZoomPointValue(i);
        if (vy == NoPointValue || vx == NoPointValue) continue;
        l->Add_XY_PointOfSignal(i, vy, i, vx);
    }
    l->EndUpdate();
    p->BeginUpdate();
    l->FinishOfSignal(0);
    p->EndUpdate();
}

// --- Wiring ------------------------------------------------------------------------------------------------
void InitDisplayUnit(TDisplayTier& state) {
    TDisplayTier* st = &state;
    TDisplayState& d = state.Display;
    TDisplayEnv& env = d.Env;
    auto panel = [st]() { return st->Display.Panel.get(); };

    state.Core.Hooks.ClearScreens = [st, panel] {
        if (TScopeCRT* p = panel()) {
            p->ClearScreens();
            AssignAllSourcesToScreens(*st);
        }
    };

    // The screens and layers.
    env.Dot3x3Enabled = [st] { return S(*st).Dot3x3 && S(*st).Dot3x3->GetValueForProgram(); };
    env.MarkSignalForRepaint = [st](int s, int zone) {
        if (s < 0 || s >= TStatusSignalov::kStatusCount) return;
        if (zone >= 1 && zone <= 4) st->Signal.ScreenSignalStatus(zone).SetSigStatus(s, ssMustRepainting);
        else st->Signal.SignalStatus.SetSigStatus(s, ssMustRepainting);
    };
    env.TriggerPositionPercent = [st] {
        double v = 0;
        return SettingNumber(&st->Env(), "TB:TrigPos", v) ? v : 0.0;
    };
    env.SignalTimeAxis = [st](int s, int& count, double& first, double& step) {
        if (!IsYTSignal(s)) return false;
        const TSignalObj& o = st->Signal.YT(s);
        count = o.KolPointsAbs();
        first = o.FactFirstPointTime();
        step = o.ArgNaTchkMain();
        return true;
    };
    env.MaxChannelIndex = [st] { return st->Signal.SignalSources.LastChannelOfModel(); };
    env.StartUndoStep = [st] { st->Undo().StartPutting(); };
    env.ZoomZoneCount = [st] {
        const auto& h = st->Signal.Hooks.GetZoomZoneCount;
        return h ? h() : 0;
    };
    env.ZoomDisplaySeparate = [st] {
        double v = 0;
        return SettingNumber(&st->Env(), "Zooms:Display", v) && v == 1;
    };
    d.ZoomDefinedScales.Hooks.ZoneDimmed = [st](int zone) {
        const auto& h = st->Signal.Hooks.GetZoomZoneCount;
        double sep = 0;
        SettingNumber(&st->Env(), "Zooms:Display", sep);
        return ZoneIsSecondOnItsScreen(zone, h ? h() : 0, sep == 1);
    };

    // The signal module.
    TSignalHooks& sh = state.Signal.Hooks;
    sh.DestroySignalLayer = [panel](int s) {
        if (TScopeCRT* p = panel()) p->DestroySignalLayer(s);
    };
    sh.IsSourceDisplayOn = [st](int s) { return s >= 0 && s <= snDB && IsSourceDisplayOn(*st, s); };
    sh.IsSourceShownOnScreen = [st](int s) { return s >= 0 && s <= snDB && IsSourceShownOnScreen(*st, s); };
    sh.GetSignalLayer = [st, panel](int s) -> ISignalLayer* {
        TScopeCRT* p = panel();
        if (!p || s < 0 || s > snDB || s == snXY) return nullptr;
        return p->GetSignalLayer(s, PlotterKindOfSource(*st, s), InkKindOfSource(*st, s));
    };
    sh.GetZoomSignalLayer = [st, panel](int s, int zone) -> ISignalLayer* {
        TScopeCRT* p = panel();
        if (!p || !IsYTSignal(s)) return nullptr;
        return p->GetZoomSignalLayer(s, zone, PlotterKindOfSource(*st, s), InkKindOfSource(*st, s));
    };
    sh.PersistenceOfSource = [st](int s) { return s >= 0 && s <= snDB ? PersistenceOfSource(*st, s) : 0; };

    TSignalSourceHooks& src = state.Signal.SignalSources.Hooks;
    src.SourceSwitchedOff = [panel](int s) {
        if (TScopeCRT* p = panel()) p->DestroyLayersOfSource(s);
    };
    src.UpdateScreenAssignmentAccess = [st] { UpdateScreenAssignmentAccess(*st); };
    src.ApplyAutoScreenFormat = [st](int s) { ApplyAutoScreenFormat(*st, false, s); };

    state.Instrument.Hooks.FinishAllSignalLayers = [st] { FinishAllSignalLayers(*st); };
}

TScopeCRT& CreateScopeCRT(TDisplayTier& state) {
    TDisplayState& d = state.Display;
    if (!d.Panel) d.Panel = std::make_unique<TScopeCRT>(state);
    TScopeCRT& p = *d.Panel;
    const TDisplaySettings& s = d.Settings;
    for (int src = 0; src <= snDB; ++src) {
        const int m = PersistenceOfSource(state, src);
        if (s.PersistTime[static_cast<size_t>(src)])
            p.SetPersistanceTime(src, m == pmInfinPers ? 1000000 : s.PersistTime[static_cast<size_t>(src)]->GetValueForProgram());
        if (s.RefreshTime[static_cast<size_t>(src)])
            p.SetRefreshTime(src, m == pmInfGrayScal || m == pmIColorGrad ? 0 : s.RefreshTime[static_cast<size_t>(src)]->GetValueForProgram());
        p.SetGrayScaling(src, m == pmVarGrayScal || m == pmInfGrayScal);
    }
    for (int n = 1; n <= 5; ++n)
        if (s.GradeClr[static_cast<size_t>(n - 1)])
            p.SetColorGradeZoneColor(6 - n, static_cast<uint32_t>(s.GradeClr[static_cast<size_t>(n - 1)]->GetValue64()));
    if (s.TwoColumns) p.SetTwoColumnsMayBe(s.TwoColumns->GetValueForProgram());
    if (s.Gratic)
        for (int n = 1; n <= 4; ++n) p.SetScreenGratic(n, static_cast<TGraticule>(s.Gratic->GetValueForProgram()));
    if (d.ZoomScreenFormat != sfzOff) p.SetZoomScreenFormat(d.ZoomScreenFormat);
    if (s.Format && s.Format->GetValueForProgram() == sfAuto) ApplyAutoScreenFormat(state, true, -1);
    p.SetScreenFormat(ValueOr(s.Format, sfYT));
    AssignAllSourcesToScreens(state);
    return p;
}

void FreeScopeCRT(TDisplayTier& state) { state.Display.Panel.reset(); }

}  // namespace zs
