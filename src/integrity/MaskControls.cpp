#include "integrity/MaskUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/RegularFile.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "display/DisplayPages.h"
#include "display/ParamLayers.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/StatusTexts.h"
#include "framework/HandlerKinds.h"
#include "framework/RootTreeSpider.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "integrity/MaskUnitParts.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

// The side menu of the mask: which commands and editors are enabled, their colours and units, and the
// edit view that draws the polygons being edited.

namespace zs {

namespace fs = std::filesystem;
using namespace maskunit;

namespace maskunit {

void Message(TIntegrityTier& st, const std::string& text) {
    if (st.Env().Dialogs)
        st.Env().Dialogs->ShowMessage(text);
    else
        WriteToStderr(text);
}

std::string Damaged(TIntegrityTier& st, const std::string& file) {
    return FormatTextWithString(T(st, "ErrMask6S"), file);
}

// The mask's own signal: Ch1..M4 carry the layers (the database shows none).
int LayerSource(const TIntegrityTier& st) {
    const int s = MaskMS(st).Current.FMask_MasterSignal;
    return IsYTSignal(s) ? s : -1;
}

void RemoveMaskLayer(TIntegrityTier& st) {
    if (TScopeCRT* p = Panel(st)) {
        p->DestroyMaskLayer();
        p->DestroyMaskErrorLayer();
    }
}

TMaskEditLayer* EditLayer(TIntegrityTier& st, bool create) {
    TScopeCRT* p = Panel(st);
    const int s = LayerSource(st);
    if (!p || s < 0) return nullptr;
    if (!create) return dynamic_cast<TMaskEditLayer*>(p->MaskEditSlotLayer());
    return dynamic_cast<TMaskEditLayer*>(p->GetMaskEditSlotLayer(s, [](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<TMaskEditLayer>(env, "MaskEditLayer", w, h, lrMaskEdit, xy);
    }));
}

TMaskErrorLayer* ErrorLayer(TIntegrityTier& st, int source) {
    TScopeCRT* p = Panel(st);
    if (!p || !(IsYTSignal(source) || source == snDB)) return nullptr;
    return dynamic_cast<TMaskErrorLayer*>(p->GetMaskErrorSlotLayer(source, [](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<TMaskErrorLayer>(env, "MaskErrorLayer", w, h, lrMaskError, xy);
    }));
}

void ShowTopText(TIntegrityTier& st) { ShowMaskNameText(st); }

void RefreshEditCommands(TIntegrityTier& st) {
    TMaskHandlers& h = MaskMS(st).H;
    const TCurrentMask& m = MaskMS(st).Current;
    const bool edit = MaskVal(h.CreateAs, 0) == mcaEdit;
    const bool editing = edit && MaskVal(h.Editing, false);
    if (h.AddPoly) {
        h.AddPoly->SetDisabled(!(editing && m.FQuantityOfPolyGons < 8));
        if (MaskVal(h.AddPoly, false) != m.FEnteringPolygonMode)
            h.AddPoly->ChangeValueFromProgram(m.FEnteringPolygonMode);
    }
    if (h.DelAll) h.DelAll->SetDisabled(!(editing && m.FQuantityOfPolyGons > 0));
    if (h.DelPoly) h.DelPoly->SetDisabled(!(editing && m.FSelectedPoly >= 0));
    const bool point = editing && m.FSelectedPoly >= 0 && m.FSelectedVertex >= 0 && !m.FEnteringPolygonMode;
    if (h.AddPoint) h.AddPoint->SetDisabled(!point);
    if (h.DelPoint) h.DelPoint->SetDisabled(!point);
}

void UpdateCountEditors(TIntegrityTier& st) {
    TMaskHandlers& h = MaskMS(st).H;
    const int v = MaskVal(h.RunUntil, 0);
    const bool enabled = h.RunUntil && !h.RunUntil->Disabled();
    TIntEditApplHandler* e[4] = {h.FailWfms, h.FailSmpls, h.NWfms, h.NSamples};
    for (int i = 0; i < 4; ++i)
        if (e[i]) e[i]->SetDisabled(!(enabled && v == i + 1));
}

void UpdateFailedFileSettings(TIntegrityTier& st) {
    TMaskHandlers& h = MaskMS(st).H;
    const bool save = h.Action && !h.Action->Disabled() && (MaskVal(h.Action, uint64_t{0}) & 2u) != 0;
    if (h.FileFormat) h.FileFormat->SetDisabled(!save);
    if (h.FileName) h.FileName->SetDisabled(!save);
}

// The editors take the colours of their signals: the count editors the tested source's, the deltas the
// auto mask's source's.
void ColourMaskEditors(TIntegrityTier& st) {
    TMaskHandlers& h = MaskMS(st).H;
    const uint64_t tested = SignalColorBits(Source(st), false, false);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.FailWfms, h.FailSmpls, h.NWfms, h.NSamples})
        if (a) a->SetColorBits(tested);
    const int src = MaskVal(h.AutoSource, 0);
    const uint64_t autoBits = SignalColorBits(IsYTSignal(src) ? src : Ch1, false, false);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.AutoDeltaX, h.AutoDeltay})
        if (a) a->SetColorBits(autoBits);
}

// One division of the auto mask's source in the unit "Current" shows: its horizontal unit's span of a
// division, or its units per division; 0 without a scale.
double AutoDeltaPerDivision(const TIntegrityTier& st, bool horizontal, std::string& unit) {
    const int src = MaskVal(MaskMS(st).H.AutoSource, 0);
    if (!IsYTSignal(src)) return 0;
    const TSignalObj& o = st.Signal.YT(src);
    if (horizontal) {
        unit = o.Dimens_X_Auxiliary();
        return o.GetAuxTimeOf_X_Quantum(400) - o.GetAuxTimeOf_X_Quantum(0);
    }
    unit = o.OsnEdinicaYZoom();
    return o.VoltByDivZoom();
}

// "Current" shows the deltas as spans of the source (a delta, so the screen's left time plays no part)
// and reads typed spans back into divisions; "Division" shows plain divisions.
void ApplyAutoDeltaUnits(TIntegrityTier& st) {
    TMaskHandlers& h = MaskMS(st).H;
    const bool current = MaskVal(h.AutoUnit, 0) == 1;
    TIntegrityTier* p = &st;
    for (const bool horizontal : {true, false}) {
        TDoubleEditApplHandler* e = horizontal ? h.AutoDeltaX : h.AutoDeltay;
        if (!e) continue;
        if (!current) {
            e->SetFuncReturnValue(nullptr);
            e->SetFuncStrToVar(nullptr);
            e->SetFuncVarToStr(nullptr);
            continue;
        }
        e->SetFuncReturnValue([p, horizontal](double& v, TAppleHandler*) {
            std::string unit;
            const double per = AutoDeltaPerDivision(*p, horizontal, unit);
            if (per > 0) v /= per;
        });
        e->SetFuncStrToVar([p, horizontal](TAppleHandler*, const std::string& text, double& v) {
            std::string unit;
            AutoDeltaPerDivision(*p, horizontal, unit);
            v = ParseValueWithPrefix(text, unit);
            return true;
        });
        e->SetFuncVarToStr([p, horizontal](TAppleHandler*, double v) {
            std::string unit;
            const double per = AutoDeltaPerDivision(*p, horizontal, unit);
            if (!(per > 0)) return FormatValueWithPrefix(ammBoth, 3, false, v, false, false, true, "") + "div";
            return FormatValueWithPrefix(ammBoth, 3, false, v * per, false, false, true, "") + unit;
        });
    }
}

// After an acquisition: the "Current" texts follow a new scale of the source ("Division" texts have
// none to follow; switching to "Current" repaints them). The scales are compared with those the editors
// last showed: the shared scale-change flags are renewed at every start of an acquisition, and one
// acquisition may take several starts.
void UpdateAutoMaskDeltaSwitchers(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    TMaskHandlers& h = s.H;
    const int src = MaskVal(h.AutoSource, 0);
    if (MaskVal(h.AutoUnit, 0) != 1 || !IsYTSignal(src)) return;
    TMaskDeltaScales now;
    now.Source = src;
    now.PerDivX = AutoDeltaPerDivision(st, true, now.UnitX);
    now.PerDivY = AutoDeltaPerDivision(st, false, now.UnitY);
    if (now == s.AutoDeltaScales) return;
    s.AutoDeltaScales = now;
    if (h.AutoDeltaX) h.AutoDeltaX->UpdateAllSwitchers();
    if (h.AutoDeltay) h.AutoDeltay->UpdateAllSwitchers();
}

// A new image for the current polygons (none while editing or without polygons), then the layer.
void MakeImageAndLayer(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    RemoveMaskLayer(st);
    s.Image = s.Current.MakeImage();
    if (s.H.EraseMask) s.H.EraseMask->SetDisabled(!s.Image);
    UpdateMaskLayer(st);
    UpdateMaskTestSwitchers(st);
    ShowTopText(st);
}

void FreeImage(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    std::optional<TBusyWindow> busy;
    if (s.Image) busy.emplace(st.Core.MainWindow);
    RemoveMaskLayer(st);
    s.Image.reset();
    if (s.H.EraseMask) s.H.EraseMask->SetDisabled(true);
    UpdateMaskTestSwitchers(st);
    ShowTopText(st);
}

void RecordUndo(TIntegrityTier& st) {
    if (MaskMS(st).H.CurrentMask && !MaskMS(st).ReadingSetup) MaskMS(st).H.CurrentMask->UpdateUndo(false);
}

void DisplayEditMask(TIntegrityTier& st) {
    TMaskEditLayer* l = EditLayer(st, true);
    if (!l) return;
    const TCurrentMask& m = MaskMS(st).Current;
    for (int k = 0; k < m.FQuantityOfPolyGons; ++k) {
        const TMaskRow& r = m.FPolygons[static_cast<size_t>(k)];
        if (r.N > 0)
            l->ReBulildAndPaintPoly(k, r.N, r.X.data(), r.Y.data(), k == m.FSelectedPoly,
                                    k == m.FSelectedPoly ? m.FSelectedVertex : -1);
    }
}

void InstallEditView(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    TCurrentMask& m = MaskMS(st).Current;
    m.View.Paint = [p](int slot, const TMaskRow& r, bool selected, int v) {
        if (TMaskEditLayer* l = EditLayer(*p, true))
            if (slot >= 0 && slot < TMaskEditLayer::kPolygons && r.N > 0)
                l->ReBulildAndPaintPoly(slot, r.N, r.X.data(), r.Y.data(), selected, v);
    };
    m.View.Clear = [p](int slot) {
        if (TMaskEditLayer* l = EditLayer(*p, false))
            if (slot >= 0 && slot < TMaskEditLayer::kPolygons) l->ClearAndDestroyPolygon(slot);
    };
    m.View.Remove = [p] {
        if (TScopeCRT* c = Panel(*p)) c->DestroyMaskEditLayer();
    };
    m.View.Show = [p] { DisplayEditMask(*p); };
    m.EditCommandsChanged = [p] { RefreshEditCommands(*p); };
}

}  // namespace maskunit

// The side menu's rules for its groups.
TMaskCountEditor MaskCountEditorFor(int runUntil) {
    switch (runUntil) {
        case mruFailedSmpls: return {"FailSmpls", "NOFFAILEDSMPL"};
        case mruWfms: return {"NWfms", "NOFWAVEFORMS"};
        case mruSamples: return {"NSamples", "NOFSAMPLES"};
        default: return {"FailWfms", "NOFFAILEDWFM"};
    }
}

bool MaskSaveUserEnabled(const TIntegrityTier& st) { return MaskMS(st).Image != nullptr; }

}  // namespace zs
