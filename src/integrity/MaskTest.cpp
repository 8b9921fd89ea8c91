/*
 * Runs the mask test: it builds a mask from a standard, the waveform, a user file or the editor,
 * draws it, and counts the samples falling inside. A new mask goes the same way from each origin:
 * a shape is read or computed first, the old mask is destroyed, the shape assigned, then image and
 * layer are made. Live acquisitions are counted once after they end, the database cell by cell.
 * Everything shares one mask state, reached by control handlers and by hooks that other units
 * call. Handlers must be registered before the state of the controls can be refreshed.
 */
#include "integrity/MaskTest.h"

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
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace fs = std::filesystem;

namespace {

TMaskState& MS(TIntegrityTier& st) { return st.Integrity.Mask; }
const TMaskState& MS(const TIntegrityTier& st) { return st.Integrity.Mask; }
std::string T(const TIntegrityTier& st, const char* key) { return st.Framework.Env.Text(key); }

// The fallback's type is taken from the handler's getter and not deduced from the argument, so a
// plain 0 converts to whatever the control returns. A control not yet registered yields the
// fallback.
template <class H>
auto MaskVal(const H* h, decltype(h->GetValueForProgram()) fallback) {
    return h ? h->GetValueForProgram() : fallback;
}

// These three tell who made the last change of a control. Handlers use them to answer a remote
// client by an exception, to open a dialog only for the user, and to ignore changes that the
// program itself made.
bool MaskFromRemote(const TAppleHandler* h) { return h && h->GetWhoChangedVariableWithoutAssert() == wcvFromGPIBA; }
bool MaskFromControl(const TAppleHandler* h) {
    return h && h->GetWhoChangedVariableWithoutAssert() == wcvFromSwitcherA;
}
bool MaskFromProgram(const TAppleHandler* h) { return h && h->GetWhoChangedVariableWithoutAssert() == wcvFromProgramA; }

// The position of a name is the source's number, and both source lists share the string; each list
// then disables the entries it cannot use.
const char* const kMaskSourceItems = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Const,None";
const char* const kFailedFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";
const char* const kMaskFilter = "Mask file (*.zcm)|*.zcm";
// Indexed by "Mask:FileFormat". The order has to match the items "Binary,Verbose,YOnly" and the
// filters above, whose dialog index is one higher.
const char* const kFailedExt[3] = {".wfm", ".txt", ".txty"};

int Source(const TIntegrityTier& st) { return MaskVal(MS(st).H.CompareWith, 0); }
bool TestOn(const TIntegrityTier& st) { return MaskVal(MS(st).H.TestOn, false); }
bool Testing(const TIntegrityTier& st) { return MaskVal(MS(st).H.Testing, false); }

TScopeCRT* Panel(TIntegrityTier& st) { return st.Display.Panel.get(); }

// Without a dialog service the text goes to the error stream, so a message is not lost and nothing
// waits for a click.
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
    const int s = MS(st).Current.FMask_MasterSignal;
    return IsYTSignal(s) ? s : -1;
}

void RemoveMaskLayer(TIntegrityTier& st) {
    if (TScopeCRT* p = Panel(st)) {
        p->DestroyMaskLayer();
        p->DestroyMaskErrorLayer();
    }
}

// With create false this only looks for an existing layer, so clearing a polygon or checking for
// the layer does not bring one into being. A result of null means no panel, a source that carries
// no layers, or no edit layer.
TMaskEditLayer* EditLayer(TIntegrityTier& st, bool create) {
    TScopeCRT* p = Panel(st);
    const int s = LayerSource(st);
    if (!p || s < 0) return nullptr;
    if (!create) return dynamic_cast<TMaskEditLayer*>(p->MaskEditSlotLayer());
    return dynamic_cast<TMaskEditLayer*>(p->GetMaskEditSlotLayer(s, [](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<TMaskEditLayer>(env, "MaskEditLayer", w, h, lrMaskEdit, xy);
    }));
}

// Accepts the database as well as the waveform sources, unlike the mask's own layer, since
// database hits are marked too.
TMaskErrorLayer* ErrorLayer(TIntegrityTier& st, int source) {
    TScopeCRT* p = Panel(st);
    if (!p || !(IsYTSignal(source) || source == snDB)) return nullptr;
    return dynamic_cast<TMaskErrorLayer*>(p->GetMaskErrorSlotLayer(source, [](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<TMaskErrorLayer>(env, "MaskErrorLayer", w, h, lrMaskError, xy);
    }));
}

void ShowTopText(TIntegrityTier& st) { ShowMaskNameText(st); }

// Derives every edit control from the current mask. Adding a polygon needs fewer than eight,
// deleting one needs a selection, and the vertex commands need a selected vertex with no polygon
// half entered.
void RefreshEditCommands(TIntegrityTier& st) {
    TMaskHandlers& h = MS(st).H;
    const TCurrentMask& m = MS(st).Current;
    const bool edit = MaskVal(h.CreateAs, 0) == mcaEdit;
    const bool editing = edit && MaskVal(h.Editing, false);
    if (h.AddPoly) {
        h.AddPoly->SetDisabled(!(editing && m.FQuantityOfPolyGons < 8));
        // The switch follows the entering mode, not the other way round. Its handler ignores
        // changes made by the program, so this update does not begin another polygon.
        if (MaskVal(h.AddPoly, false) != m.FEnteringPolygonMode)
            h.AddPoly->ChangeValueFromProgram(m.FEnteringPolygonMode);
    }
    if (h.DelAll) h.DelAll->SetDisabled(!(editing && m.FQuantityOfPolyGons > 0));
    if (h.DelPoly) h.DelPoly->SetDisabled(!(editing && m.FSelectedPoly >= 0));
    const bool point = editing && m.FSelectedPoly >= 0 && m.FSelectedVertex >= 0 && !m.FEnteringPolygonMode;
    if (h.AddPoint) h.AddPoint->SetDisabled(!point);
    if (h.DelPoint) h.DelPoint->SetDisabled(!point);
}

void LayOutMaskPage(TIntegrityTier& st);

void UpdateCountEditors(TIntegrityTier& st) {
    TMaskHandlers& h = MS(st).H;
    const int v = MaskVal(h.RunUntil, 0);
    const bool enabled = h.RunUntil && !h.RunUntil->Disabled();
    // Kept in the order of TMaskRunUntil after mruStopBtn: value 1 enables the failed-waveform
    // limit, value 4 the sample limit, and value 0 none of them.
    TIntEditApplHandler* e[4] = {h.FailWfms, h.FailSmpls, h.NWfms, h.NSamples};
    for (int i = 0; i < 4; ++i)
        if (e[i]) e[i]->SetDisabled(!(enabled && v == i + 1));
}

void UpdateFailedFileSettings(TIntegrityTier& st) {
    TMaskHandlers& h = MS(st).H;
    // Bit 1 of the action, mask 2, is "Save"; the format and the name matter only while it is
    // chosen and the action itself is enabled.
    const bool save = h.Action && !h.Action->Disabled() && (MaskVal(h.Action, uint64_t{0}) & 2u) != 0;
    if (h.FileFormat) h.FileFormat->SetDisabled(!save);
    if (h.FileName) h.FileName->SetDisabled(!save);
}

// The editors take the colours of their signals: the count editors the tested source's, the deltas the
// auto mask's source's.
void ColourMaskEditors(TIntegrityTier& st) {
    TMaskHandlers& h = MS(st).H;
    const uint64_t tested = SignalColorBits(Source(st), false, false);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.FailWfms, h.FailSmpls, h.NWfms, h.NSamples})
        if (a) a->SetColorBits(tested);
    const int src = MaskVal(h.AutoSource, 0);
    // The auto mask can only be built from a waveform source; for anything else the editors take
    // the colour of Ch1.
    const uint64_t autoBits = SignalColorBits(IsYTSignal(src) ? src : Ch1, false, false);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.AutoDeltaX, h.AutoDeltay})
        if (a) a->SetColorBits(autoBits);
}

// One division of the auto mask's source in the unit "Current" shows: its horizontal unit's span of a
// division, or its units per division; 0 without a scale.
double AutoDeltaPerDivision(const TIntegrityTier& st, bool horizontal, std::string& unit) {
    const int src = MaskVal(MS(st).H.AutoSource, 0);
    if (!IsYTSignal(src)) return 0;
    const TSignalObj& o = st.Signal.YT(src);
    if (horizontal) {
        unit = o.Dimens_X_Auxiliary();
        // The screen is 4000 quanta wide with 400 to a division. Taking the difference of two
        // times cancels the time at the left edge, which has no meaning in a width.
        return o.GetAuxTimeOf_X_Quantum(400) - o.GetAuxTimeOf_X_Quantum(0);
    }
    unit = o.OsnEdinicaYZoom();
    return o.VoltByDivZoom();
}

// "Current" shows the deltas as spans of the source (a delta, so the screen's left time plays no part)
// and reads typed spans back into divisions; "Division" shows plain divisions.
void ApplyAutoDeltaUnits(TIntegrityTier& st) {
    TMaskHandlers& h = MS(st).H;
    const bool current = MaskVal(h.AutoUnit, 0) == 1;
    TIntegrityTier* p = &st;
    for (const bool horizontal : {true, false}) {
        TDoubleEditApplHandler* e = horizontal ? h.AutoDeltaX : h.AutoDeltay;
        if (!e) continue;
        if (!current) {
            // Empty functions put the editor back to plain divisions, so choosing "Division"
            // undoes what "Current" installed.
            e->SetFuncReturnValue(nullptr);
            e->SetFuncStrToVar(nullptr);
            e->SetFuncVarToStr(nullptr);
            continue;
        }
        // The editor's stored value stays in divisions. With 2 ns per division a typed 0.6 ns
        // becomes 0.3 here, and a stored 0.2 is shown as 0.4 ns. The scale is asked for at each
        // call, so a change of time base needs no new functions.
        e->SetFuncReturnValue([p, horizontal](double& v, TAppleHandler*) {
            std::string unit;
            const double per = AutoDeltaPerDivision(*p, horizontal, unit);
            if (per > 0) v /= per;
        });
        e->SetFuncStrToVar([p, horizontal](TAppleHandler*, const std::string& text, double& v) {
            std::string unit;
            // Called only for the unit, which the parser needs to recognise the text; the scale it
            // returns is applied in the function above.
            AutoDeltaPerDivision(*p, horizontal, unit);
            v = ParseValueWithPrefix(text, unit);
            return true;
        });
        e->SetFuncVarToStr([p, horizontal](TAppleHandler*, double v) {
            std::string unit;
            const double per = AutoDeltaPerDivision(*p, horizontal, unit);
            // Written as a negation so that a scale that is not a number also falls back to
            // divisions, as zero does.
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
    TMaskState& s = MS(st);
    TMaskHandlers& h = s.H;
    const int src = MaskVal(h.AutoSource, 0);
    if (MaskVal(h.AutoUnit, 0) != 1 || !IsYTSignal(src)) return;
    TMaskDeltaScales now;
    now.Source = src;
    now.PerDivX = AutoDeltaPerDivision(st, true, now.UnitX);
    now.PerDivY = AutoDeltaPerDivision(st, false, now.UnitY);
    // Repainting is skipped when source, both scales and both units are the same as last time,
    // which spares the editors a repaint after every acquisition.
    if (now == s.AutoDeltaScales) return;
    // Stored even if an editor is missing, so the next acquisition compares with what was handled
    // here.
    s.AutoDeltaScales = now;
    if (h.AutoDeltaX) h.AutoDeltaX->UpdateAllSwitchers();
    if (h.AutoDeltay) h.AutoDeltay->UpdateAllSwitchers();
}

// A new image for the current polygons (none while editing or without polygons), then the layer.
void MakeImageAndLayer(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    // The old layer has to go first: it was painted from a raw pointer to the old image, which the
    // next line frees, and UpdateMaskLayer draws nothing while a mask layer exists.
    RemoveMaskLayer(st);
    s.Image = s.Current.MakeImage();
    if (s.H.EraseMask) s.H.EraseMask->SetDisabled(!s.Image);
    UpdateMaskLayer(st);
    UpdateMaskTestSwitchers(st);
    ShowTopText(st);
}

// Counterpart of MakeImageAndLayer: it drops the layers and the image but leaves the polygons of
// the current mask, which is what entering the editor needs.
void FreeImage(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    std::optional<TBusyWindow> busy;
    // The busy window appears only when there is an image to free, and lasts until the end of the
    // function.
    if (s.Image) busy.emplace(st.Core.MainWindow);
    RemoveMaskLayer(st);
    s.Image.reset();
    if (s.H.EraseMask) s.H.EraseMask->SetDisabled(true);
    UpdateMaskTestSwitchers(st);
    ShowTopText(st);
}

// Does nothing before the handler is registered or while a setup is being read;
// CurrentMaskSetupText records its own step, and the switches it turns must not add more.
void RecordUndo(TIntegrityTier& st) {
    if (MS(st).H.CurrentMask && !MS(st).ReadingSetup) MS(st).H.CurrentMask->UpdateUndo(false);
}

// Paints all polygons that have vertices, creating the layer if necessary. With no polygons it
// still leaves an empty edit layer on the screen, on which a first polygon can be entered.
void DisplayEditMask(TIntegrityTier& st) {
    TMaskEditLayer* l = EditLayer(st, true);
    if (!l) return;
    const TCurrentMask& m = MS(st).Current;
    for (int k = 0; k < m.FQuantityOfPolyGons; ++k) {
        const TMaskRow& r = m.FPolygons[static_cast<size_t>(k)];
        if (r.N > 0)
            l->ReBulildAndPaintPoly(k, r.N, r.X.data(), r.Y.data(), k == m.FSelectedPoly,
                                    k == m.FSelectedPoly ? m.FSelectedVertex : -1);
    }
}

// Gives the current mask its means of drawing without its knowing the display. Painting may create
// the edit layer, clearing may not. Installing twice is harmless, since the functions are simply
// replaced.
void InstallEditView(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    TCurrentMask& m = MS(st).Current;
    m.View.Paint = [p](int slot, const TMaskRow& r, bool selected, int v) {
        // Slots outside the layer's range and rows without vertices are skipped before the layer
        // sees them.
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

// --- The standard selection ---
std::function<bool(double)> Bandwidth(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    return [p](double f) { return p->Core.Identity.ModelTables.ExceedsBandwidthLimit(f); };
}

// Brings the two margin controls into line with the mask on the screen. They are usable only while
// the mask shown belongs to the selected standard and its margin type allows margins; their values
// are taken over only if the selected mask is the one shown as well.
void RefreshMarginsControls(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    TMaskHandlers& h = s.H;
    const int stdSel = MaskVal(h.StdIndex, 0), mskSel = MaskVal(h.MaskIndex, 0);
    const bool built = s.Current.StandardMaskAtTheScreen() && s.Image && s.Current.FStandardIndex == stdSel;
    const TTypeOfMargins t = s.Current.FMarginsType;
    const bool can = built && t != tomNone && t != tom5000NoneMargins;
    const bool std = MaskVal(h.CreateAs, 0) == mcaStd;
    if (h.MarginsOn) h.MarginsOn->SetDisabled(!(std && can));
    const bool assigned = built && s.Current.FMskIndex == mskSel;
    if (h.MarginsOn) {
        const bool on = assigned && t != tomNone && s.Current.FMaskMargins != 0;
        // A change by the program is ignored by the handler of "MarginsOn" as far as loading goes,
        // so this does not load the mask again.
        if (MaskVal(h.MarginsOn, false) != on) h.MarginsOn->ChangeValueFromProgram(on);
    }
    if (h.MarginsVal) {
        if (assigned && s.Current.FMaskMargins != 0 && h.MarginsVal->GetValueForProgram() != s.Current.FMaskMargins)
            h.MarginsVal->ChangeValueFromProgram(static_cast<int64_t>(s.Current.FMaskMargins));
        // Must follow the update of "MarginsOn" above, whose new value decides whether the
        // percentage can be edited.
        h.MarginsVal->SetDisabled(!(std && can && MaskVal(h.MarginsOn, false)));
    }
}

void ApplyStdMaskMargins(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    TMaskHandlers& h = s.H;
    const bool marginsOn = h.MarginsOn && !h.MarginsOn->Disabled() && MaskVal(h.MarginsOn, false);
    const int v = marginsOn && h.MarginsVal ? static_cast<int>(h.MarginsVal->GetValueForProgram()) : 0;
    const int stdSel = MaskVal(h.StdIndex, 0), mskSel = MaskVal(h.MaskIndex, 0);
    // Leaves early when the screen already shows this standard and mask with this margin, so that
    // choosing the same item again does not read the file or throw away the counts.
    if (s.Image && s.Current.StandardMaskAtTheScreen() && s.Current.FStandardIndex == stdSel &&
        s.Current.FMskIndex == mskSel && s.Current.FMaskMargins == v)
        return;
    LoadFromFileAndDrawStandardMask(st, stdSel, mskSel);
    // A first build with margins possible keeps asking: apply the value now that they are enabled.
    RefreshMarginsControls(st);
}

void OnMaskSelected(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    if (MaskVal(s.H.BuildImmediate, false)) {
        // The undo record is taken before the old mask is replaced; afterwards there would be
        // nothing to return to.
        RecordUndo(st);
        ApplyStdMaskMargins(st);
    }
    RefreshMarginsControls(st);
}

void OnStandardSelected(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    const int sel = MaskVal(s.H.StdIndex, 0);
    // An empty list or a stale selection leaves no masks to choose from, so the list is emptied
    // instead of keeping those of an earlier standard.
    if (sel >= s.Standards.QuantityOfNotEmptyStandards()) {
        s.Masks.Clear();
        if (s.H.MaskIndex) s.H.MaskIndex->SetItemsDelimitedStrings("");
        return;
    }
    std::string error;
    s.Masks.FindMaskInDirOrFillListOfMasks(s.Standards.GetStdMaskDir(sel), false, Bandwidth(st), &error);
    if (!error.empty()) Message(st, error);
    std::string items;
    // Items are quoted and separated by commas, with a tab between the name and the bit rate, so a
    // comma inside a name does not split an item.
    for (int i = 0; i < s.Masks.QuantityOfMasks(); ++i)
        items += (i ? "," : "") + std::string("\"") + s.Masks.MaskName(i) + "\t" + s.Masks.BitRateS(i) + "\"";
    if (s.H.MaskIndex) {
        s.H.MaskIndex->SetItemsDelimitedStrings(items);
        // Moving the index to 0 runs OnMaskSelected through the control's own handler. If it is 0
        // already nothing would change and no handler would run, so the function is called
        // directly; an empty list takes this way too.
        if (s.H.MaskIndex->GetValueForProgram() != 0 && s.Masks.QuantityOfMasks() > 0)
            s.H.MaskIndex->ChangeValueFromProgram(0);
        else
            OnMaskSelected(st);
    }
}

void RefillStandardItems(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    std::string items;
    for (int n = 0; n < s.Standards.QuantityOfNotEmptyStandards(); ++n)
        items += (n ? "," : "") + std::string("\"") + s.Standards.FilledName(n) + "\"";
    if (s.H.StdIndex) s.H.StdIndex->SetItemsDelimitedStrings(items);
}

// Each way of making a mask has its own group of controls, and only the chosen group stays
// enabled.
void OnCreateAs(TIntegrityTier& st) {
    TMaskHandlers& h = MS(st).H;
    const int v = MaskVal(h.CreateAs, 0);
    for (TAppleHandler* a :
         std::initializer_list<TAppleHandler*>{h.AutoSource, h.AutoUnit, h.AutoDeltaX, h.AutoDeltay, h.AutoBuild})
        if (a) a->SetDisabled(v != mcaAuto);
    if (h.Editing) h.Editing->SetDisabled(v != mcaEdit);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.StdIndex, h.MaskIndex, h.BuildImmediate, h.Align})
        if (a) a->SetDisabled(v != mcaStd);
    // Leaving the editor and stopping immediate building come before the two refreshes, which read
    // both the edit state and the mask on the screen.
    if (h.Editing && MaskVal(h.Editing, false)) h.Editing->ChangeValueFromProgram(false);
    if (h.BuildImmediate && MaskVal(h.BuildImmediate, false)) h.BuildImmediate->ChangeValueFromProgram(false);
    RefreshEditCommands(st);
    RefreshMarginsControls(st);
}

void SetScalesOfChannelsForCurrentMask(TIntegrityTier& st) {
    TCurrentMask& m = MS(st).Current;
    // Scales are touched only for a standard mask and only while alignment is switched on; user
    // and auto masks leave the channels as they are.
    if (!m.StandardMaskAtTheScreen() || !MaskVal(MS(st).H.Align, false)) return;
    TRootTreeSpider& root = st.Root();
    if (m.FKindOfMask == komStdPulse) {
        // The limits are written back to the mask itself, so the stored scale and offset are those
        // sent to the channels.
        m.FVoltDiv = std::clamp(m.FVoltDiv, 0.001, 0.255);
        m.FVolt128 = std::clamp(m.FVolt128, -1.0, 1.0);
        for (int c = 1; c <= 4; ++c) {
            root.Exec("Ch" + std::to_string(c) + ":Scale " + FloatToStrDot(m.FVoltDiv));
            root.Exec("Ch" + std::to_string(c) + ":Offset " + FloatToStrDot(m.FVolt128));
        }
    }
    // An eye mask lies on fixed places of the screen: a bit over six divisions with its crossings at
    // quanta 800 and 3200, the zero level two divisions below the middle and the one level two above.
    // The time scale alone leaves the eye where the signal happens to be, so the source's eye (from the
    // waveform on the screen, before anything moves it) gives the delay and the vertical scale too.
    const int src = m.FMask_MasterSignal;
    TEyeForMask eye;
    if (m.FKindOfMask == komStdEye && IsYTSignal(src)) {
        const TSignalObj& o = st.Signal.YT(src);
        std::vector<std::pair<double, double>> pts;
        pts.reserve(static_cast<size_t>(std::max(0, o.KolPointsZoom())));
        for (int i = 0; i < o.KolPointsZoom(); ++i) {
            const double v = o.GetZoomPointValue(i);
            // Absent points are left out, because the marker value would otherwise be measured as
            // a voltage level.
            if (v != NoPointValue) pts.emplace_back(o.GetMainTimeOf_PointOfSignal(i), v);
        }
        // Measured before any scale is changed, as the points are those of the waveform now on the
        // screen.
        eye = MeasureEyeForMask(pts, m.FBitPeriod);
        // Only the four channels have a scale to set; for a function or a memory the eye still
        // gives the delay below.
        if (eye.Levels && src <= snCh4) {
            // The levels are to lie four divisions apart. With a zero of 0 V and a one of 0.4 V
            // the scale becomes 0.1 V per division, and the middle 0.2 V, moved by the trace's
            // vertical position times that scale.
            const double perDiv = (eye.One - eye.Zero) / 4;
            const double middle = (eye.One + eye.Zero) / 2 + o.SmartVertPosition() * perDiv;
            const std::string ch = "Ch" + std::to_string(src + 1);
            try {
                root.Exec(ch + ":Scale " + FloatToStrDot(perDiv));
                root.Exec(ch + ":Offset " + FloatToStrDot(middle));
            } catch (const std::exception& e) {
                // Beyond the channel's range: the eye stays as large as the channel can show it.
                Message(st, ch + ": " + e.what());
            }
        }
    }
    // Comes before the delay, since the earliest delay further down is computed from the new time
    // scale.
    SetTimeScaleFlagged(st, m.FRazv);
    UpdateScaleInUnits(st);
    if (eye.Crossing) {
        // The screen's middle is the eye's centre, half a bit after a crossing; of the centres, the one
        // nearest to the present delay keeps the view where the user had it.
        const double T = m.FBitPeriod;
        const double centre = eye.CrossingPhase + T / 2;
        const double now = GetTriggerDelay(st);
        // Steps by whole bits from the measured centre. With a period of 100 ps, a centre at 30 ps
        // and a present delay of 270 ps, the distance of 2.4 bits rounds to 2 and the delay
        // becomes 230 ps.
        double delay = centre + std::nearbyint((now - centre) / T) * T;
        // The delay may not go below five divisions before the trigger. At 50 ps per division the
        // limit is -250 ps, so -270 ps moves on by one bit of 100 ps to -170 ps, which is still a
        // centre of an eye.
        const double earliest = -5 * GetTimeScaleValue(st);
        while (delay < earliest) delay += T;
        try {
            root.Exec("TB:Delay " + FloatToStrDot(delay));
        } catch (const std::exception& e) {
            Message(st, std::string("TB:Delay: ") + e.what());
        }
    }
}

// --- Failed waveform files ---
std::string FailedBaseName(const TIntegrityTier& st) {
    const TMaskState& s = MS(st);
    return s.FailedFileName.empty() ? st.Core.Folders[MaskTestFilesFolder] + "Noname" : s.FailedFileName;
}

// Zero adds nothing and other numbers are padded to five digits: 0 gives "Noname", 1 gives
// "Noname-00001". Larger numbers just grow longer, and the buffer holds any int.
std::string CounterSuffix(int counter) {
    if (counter == 0) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%.5d", counter);
    return buf;
}

void SaveFailedWaveform(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    // The clamp keeps the format inside the table of extensions.
    const int type = std::clamp(MaskVal(s.H.FileFormat, 0), 0, 2);
    const int source = Source(st);
    if (!IsYTSignal(source)) return;
    // An earlier file of that name (another session's) is never overwritten: the counter moves on.
    std::error_code ec;
    // The extension is part of the check, so a file of another format with the same number does
    // not move the counter. An error of the file system counts as "does not exist" and ends the
    // loop.
    while (fs::exists(FailedBaseName(st) + CounterSuffix(s.FailedFileCounter) + kFailedExt[type], ec))
        ++s.FailedFileCounter;
    const std::string name = FailedBaseName(st) + CounterSuffix(s.FailedFileCounter);
    // Advanced at once, before the save, so the next failure tries a new number even if this file
    // was not written.
    ++s.FailedFileCounter;
    SaveWaveformToFile(st, source, name, type);
}

void AskFailedWaveformFile(TIntegrityTier& st, TAppleHandler* action) {
    TMaskState& s = MS(st);
    // Dialog filters count from 1 and the format from 0; the index is shifted here and back again
    // after the dialog.
    int index = MaskVal(s.H.FileFormat, 0) + 1;
    std::string name = FailedBaseName(st);
    std::string folder = fs::path(name).parent_path().string() + "/";
    if (!ExecuteSaveFileDialog(st, T(st, "SaveWaveformAs"), kFailedFilter, index, name, folder)) {
        // Cancelling takes back the "Save" choice but keeps "Beep". The change comes from the
        // program, so the handler does not open the dialog a second time.
        if (auto* c = dynamic_cast<TCheckSwApplHandler*>(action))
            c->ChangeValueFromProgram(MaskVal(s.H.Action, uint64_t{0}) & ~uint64_t{2});
        return;
    }
    const int type = std::clamp(index - 1, 0, 2);
    // The name is kept without extension, because the counter suffix has to be placed between the
    // two.
    if (EndsWithNoCase(name, kFailedExt[type])) name.resize(name.size() - std::string(kFailedExt[type]).size());
    s.FailedFileName = name;
    s.FailedFileCounter = 0;
    // The filter picked in the dialog becomes the format setting, so later files are written in
    // the format the user saw.
    if (s.H.FileFormat) s.H.FileFormat->ChangeValueFromProgram(type);
    st.Env().DialogService().Beep();
}

// --- Result page ---
std::string Number(double v, int digits) {
    return TrimBlanks(FormatValueWithPrefix(ammBoth, digits, true, v, false, false, true, ""));
}

// Starts from a cleared page and writes captions only, so a caller that wants numbers has to run
// WriteMaskResults afterwards. It does nothing while the test is off.
void LayOutMaskPage(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    if (!TestOn(st) || !s.Image) return;
    TBottomPage* page = GetResultPage(st, mrtMask);
    if (!page) return;
    const bool margins = s.Current.FMaskMargins != 0;
    page->ClearAllLines();
    if (margins) {
        page->AllHots("Columns=6");
        page->ColumnWidths("120,120,120,120,120,120");
        page->SetRightAlign("0,2,4");
    } else {
        page->AllHots("Columns=4");
        page->ColumnWidths("150,150,150,150");
        page->SetRightAlign("0,2");
    }
    const uint32_t colour = st.Signal.Colors.SignalColorOpaque(Source(st), true);
    // Colours five lines in the tint of the tested source before any text is written, including
    // cells that stay empty.
    for (int l = 1; l <= 5; ++l) {
        page->AddNewLine_if_Absent(l);
        for (int c = 0; c < (margins ? 6 : 4); ++c) page->SetCellColor(l, c, colour);
    }
    page->WriteCellValue(1, 0, false, T(st, "TotalWfms"));
    page->WriteCellValue(2, 0, false, T(st, "FailedSamples"));
    const int n = s.Image->QuantityOfPolyGons();
    if (margins) {
        page->WriteCellValue(2, 2, false, T(st, "MaskHits"));
        page->WriteCellValue(1, 4, false, T(st, "Margin"));
        page->WriteCellValue(1, 5, false, std::to_string(s.Current.FMaskMargins) + "%");
        page->WriteCellValue(2, 4, false, T(st, "MarginHits"));
        for (int k = 1; k <= n; ++k) {
            page->AddNewLine_if_Absent(k + 2);
            for (int c : {0, 2, 4}) page->WriteCellValue(k + 2, c, false, FormatTextWithInt(T(st, "InPolygonN"), k));
        }
    } else {
        for (int k = 1; k <= n; ++k) {
            const int line = k <= 3 ? k + 2 : k - 3, col = k <= 3 ? 0 : 2;
            page->AddNewLine_if_Absent(line);
            page->WriteCellValue(line, col, false, FormatTextWithInt(T(st, "InPolygonN"), k));
        }
    }
    page->AllLinesCreated();
    page->ReBuildPage();
}

// Safe to call at any time, as it returns without a page or an image; only the value cells next to
// the captions are rewritten.
void WriteMaskResults(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    TBottomPage* page = GetResultPage(st, mrtMask);
    if (!page || !s.Image) return;
    if (page->AllLinesWasDestroyed()) LayOutMaskPage(st);
    const TMaskCounters& c = s.Counters;
    const std::string hits = " " + T(st, "Hits");
    page->WriteCellValue(1, 1, true, Number(static_cast<double>(c.TotalWfms), 6));
    page->WriteCellValue(2, 1, true, Number(static_cast<double>(c.FailedSamples), 6) + hits);
    const int n = s.Image->QuantityOfPolyGons();
    const bool margins = s.Current.FMaskMargins != 0;
    for (int k = 1; k <= n; ++k) {
        const double own = static_cast<double>(c.Hits[static_cast<size_t>(k - 1)]);
        if (margins) {
            // Slots 4 to 7 hold the margin polygons, so only polygons 1 to 4 have one; a larger k
            // reads nothing.
            const double mar = k + 3 < 8 ? static_cast<double>(c.Hits[static_cast<size_t>(k + 3)]) : 0;
            // For a positive margin the last cell is the part hit in the margin alone: 20 hits in
            // the margin polygon with 8 in the mask show 20, 8 and 12.
            double m0 = mar, m1 = own, m2 = mar - own;
            if (s.Current.FMaskMargins < 0) m0 = m1 = own, m2 = mar;
            page->WriteCellValue(k + 2, 1, true, Number(m0, 7) + hits);
            page->WriteCellValue(k + 2, 3, true, Number(m1, 7) + hits);
            page->WriteCellValue(k + 2, 5, true, Number(m2, 7) + hits);
        } else {
            const int line = k <= 3 ? k + 2 : k - 3, col = k <= 3 ? 1 : 3;
            page->WriteCellValue(line, col, true, Number(own, 7) + hits);
        }
    }
}

void UpdateMaskTestResults(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    if (!s.Image || s.Image->QuantityOfPolyGons() == 0) return;
    const int src = Source(st);
    // A live source counts only while "Testing" is on; the database is judged whenever it is the
    // source.
    if (!(Testing(st) || src == snDB)) return;
    TMaskCounters& c = s.Counters;
    if (src != snDB) {
        c.TotalWfms += 1;
        // A negative point count is taken as zero, since the conversion to an unsigned number
        // would turn it into an enormous one.
        c.TotalSamples += static_cast<uint64_t>(std::max(0, st.Signal.Signal(src).KolPointsZoom()));
    } else if (const TDataBaseObj* db = st.Signal.DataBaseObj()) {
        c.TotalWfms = static_cast<uint64_t>(std::max(0, db->GetSignalsCount()));
        c.TotalSamples = db->GetNumberOfSamples();
    }
    // At most one failed waveform is added per call, however many samples fell into the mask.
    if (s.AcquisitionFailed) c.FailedWfms += 1;
    WriteMaskResults(st);
}

void ShowMaskPage(TIntegrityTier& st, bool on) {
    TMaskState& s = MS(st);
    if (!on) {
        // Closing is skipped when the request comes from the page's own destruction, which the
        // callback below marks with both flags.
        if (!s.MaskPageClosedByUser && !s.PageClosing) CloseResultPage(st, mrtMask);
        // Reset here so that the next time the test is switched off by its control, the page is
        // closed normally.
        s.MaskPageClosedByUser = false;
        return;
    }
    s.MaskPageClosedByUser = false;
    TBottomPage* page = OpenResultPage(st, mrtMask, true);
    if (!page) return;
    TIntegrityTier* p = &st;
    page->ProcedureDuringDestroy = [p] {
        TMaskState& m = MS(*p);
        m.MaskPageClosedByUser = true;
        m.PageClosing = true;
        if (m.H.TestOn) m.H.TestOn->ChangeValueFromProgram(false);
        m.PageClosing = false;
    };
    LayOutMaskPage(st);
}

void OnTestOn(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    const bool on = TestOn(st);
    if (s.H.Testing && MaskVal(s.H.Testing, false)) s.H.Testing->ChangeValueFromProgram(false);
    // Immediate building would switch the test on again at the next choice, so it goes off
    // together with the test.
    if (!on && s.H.BuildImmediate && MaskVal(s.H.BuildImmediate, false))
        s.H.BuildImmediate->ChangeValueFromProgram(false);
    ShowMaskPage(st, on);
    UpdateMaskTestSwitchers(st);
    UpdateCountEditors(st);
    UpdateMaskLayer(st);
    ShowTopText(st);
}

std::string StdsList(const TIntegrityTier& st) {
    const TMaskState& s = MS(st);
    std::string r = " =";
    for (int n = 0; n < s.Standards.QuantityOfNotEmptyStandards(); ++n)
        r += "\r\n" + std::to_string(n) + ": " + s.Standards.FilledName(n) + ";";
    return r;
}

std::string MasksList(const TIntegrityTier& st) {
    const TMaskState& s = MS(st);
    std::string r = " =";
    for (int i = 0; i < s.Masks.QuantityOfMasks(); ++i) {
        r += "\r\n" + std::to_string(i) + ": " + s.Masks.MaskName(i) + ";   " + s.Masks.BitRateS(i);
        r += s.Masks.TypeofLine(i).empty() ? ";" : ";   " + s.Masks.TypeofLine(i) + ";";
    }
    return r;
}

std::string UserMaskPath(const TIntegrityTier& st) {
    const TMaskState& s = MS(st);
    return (s.UserMaskFileName.empty() ? st.Core.Folders[UserMasksFolder] + "Noname" : s.UserMaskFileName) + ".zcm";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
TMaskCountEditor MaskCountEditorFor(int runUntil) {
    // Names the count editor that belongs to a stop condition. "StopBtn", which has no limit of
    // its own, and unknown values get the failed-waveform editor.
    switch (runUntil) {
        case mruFailedSmpls: return {"FailSmpls", "NOFFAILEDSMPL"};
        case mruWfms: return {"NWfms", "NOFWAVEFORMS"};
        case mruSamples: return {"NSamples", "NOFSAMPLES"};
        default: return {"FailWfms", "NOFFAILEDWFM"};
    }
}

bool MaskSaveUserEnabled(const TIntegrityTier& st) { return MS(st).Image != nullptr; }

// The database needs no "Testing" switch to be a test source; a live waveform does.
bool IsMaskTestSource(const TIntegrityTier& st, int source) {
    return TestOn(st) && source == Source(st) && (Testing(st) || source == snDB);
}

// Resets the counts, the failure mark and the painted hits together, so the page and the screen do
// not disagree, and then writes the zeros to the page.
void ClearMaskTestCounters(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    s.Counters = TMaskCounters{};
    s.AcquisitionFailed = false;
    if (TScopeCRT* p = Panel(st)) p->DestroyMaskErrorLayer();
    WriteMaskResults(st);
}

namespace {

// The mask slots a point of the source enters where the screen shows it (0 for none), with its screen
// place; points off the screen's width and absent points enter none.
uint8_t MaskSlotsOfPoint(const TMask_Image& image, const TSignalObj& o, int index, int& X, int& Y) {
    const double v = o.GetZoomPointValue(index);
    // Returns before X and Y are set, so callers may use the place only when the result is not
    // zero.
    if (v == NoPointValue) return 0;
    X = NearestInt(o.GetX_Quantum_for_PointOfSignal(index));
    if (X < 0 || X > 4000) return 0;
    // Points above or below the screen are tested at its edge rows: a marker at 1100 counts as row
    // 1023 and one at -20 as row 1. A mask polygon reaching the edge therefore catches a clipped
    // signal.
    Y = NearestInt(std::clamp(o.Get_Y_MarkerOfVoltZoom(v), 1.0, 1023.0));
    return image.GetMaskOfPoint(X, Y);
}

// The counts of one acquisition: every point of the source's record once, as it stands when the
// acquisition has ended. The per-point tests of the writing and of every repaint only draw.
void CountAcquisitionAgainstMask(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    const int source = Source(st);
    // A source without a present signal leaves the counters alone, and the layer is not created
    // for it either.
    if (!s.Image || !IsYTSignal(source) || st.Signal.SignalStatus.GetSigStatus(source) == ssIsAbsent) return;
    const TSignalObj& o = st.Signal.YT(source);
    TMaskErrorLayer* l = ErrorLayer(st, source);
    for (int i = 0; i < o.KolPointsZoom(); ++i) {
        int X = 0, Y = 0;
        const uint8_t bits = MaskSlotsOfPoint(*s.Image, o, i, X, Y);
        if (bits == 0) continue;
        // One sample counts once as failed, however many polygons hold it, but once for each of
        // them in Hits: bits 0 and 2 add 1 to FailedSamples, Hits[0] and Hits[2].
        s.AcquisitionFailed = true;
        s.Counters.FailedSamples += 1;
        for (int k = 0; k < 8; ++k)
            if (bits & (1u << k)) s.Counters.Hits[static_cast<size_t>(k)] += 1;
        // Painting is optional; the counting goes on without a panel.
        if (l) l->PaintErrorPoint4000(X, Y);
    }
}

}  // namespace

// Only marks the point on the screen. It can run many times for the same sample during repaints,
// so it must not change a counter; CountAcquisitionAgainstMask does that.
void TestPointAgainstMask(TIntegrityTier& st, int source, int index, int /*weight*/) {
    TMaskState& s = MS(st);
    if (!s.Image || !IsYTSignal(source)) return;
    int X = 0, Y = 0;
    if (MaskSlotsOfPoint(*s.Image, st.Signal.YT(source), index, X, Y) == 0) return;
    if (TMaskErrorLayer* l = ErrorLayer(st, source)) l->PaintErrorPoint4000(X, Y);
}

void TestDatabaseAgainstMask(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    const TDataBaseObj* db = st.Signal.DataBaseObj();
    if (!db || !db->DB_Open() || !s.Image) return;
    // The database holds everything collected so far, so hits are counted afresh from its cells;
    // adding to earlier counts would count the same cells again.
    s.Counters.FailedSamples = 0;
    s.Counters.Hits = {};
    // A failed waveform is counted only when a cell with hits lies in the mask.
    s.AcquisitionFailed = false;
    TMaskErrorLayer* l = ErrorLayer(st, snDB);
    const TCustomSignalObj& o = st.Signal.Signal(snDB);
    // The smaller of the two sizes bounds the loop, so neither the columns nor the signal's points
    // are read past their end.
    const int points = std::min(db->PointCount(), std::max(0, o.KolPointsZoom()));
    for (int ps = 0; ps < points; ++ps) {
        const int X = NearestInt(o.GetX_Quantum_for_PointOfSignal(ps));
        // Positions grow with the point number, so the first one beyond the right edge ends the
        // loop, while those left of the screen are only skipped.
        if (X > 4000) break;
        if (X < 0) continue;
        const uint32_t* col = db->Column(ps);
        for (int row = 0; row < kDbRows; ++row) {
            const uint32_t c = col[row];
            if (c == 0) continue;
            const uint8_t bits = s.Image->GetMaskOfPoint(X, row);
            if (bits == 0) continue;
            s.AcquisitionFailed = true;
            // A cell counts with the number of samples collected in it: a cell of 7 inside two
            // polygons adds 7 to the failed samples and 7 to each polygon's hits.
            s.Counters.FailedSamples += c;
            for (int k = 0; k < 8; ++k)
                if (bits & (1u << k)) s.Counters.Hits[static_cast<size_t>(k)] += c;
            if (l) l->PaintErrorPoint4000(X, row);
        }
    }
    // Cleared just before the update, which adds one if any cell failed, so the database reports 0
    // or 1 failed waveforms and never a sum over repeated tests.
    s.Counters.FailedWfms = 0;
    UpdateMaskTestResults(st);
    LayOutMaskPage(st);
    WriteMaskResults(st);
}

// Judges one finished acquisition: counts it, shows the result, stops at the limit and then beeps
// or saves. The database is left to MaskTestOnDatabase.
void CheckMaskTestRunUntil(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    // The started flag guards against a second call for the same record; without a new start
    // nothing is counted.
    if (!TestOn(st) || !Testing(st) || !s.Image || Source(st) == snDB || !s.AcquisitionStarted) return;
    // Has to come before the update, which reads the failure mark it sets, and before the limits,
    // which must include this acquisition.
    CountAcquisitionAgainstMask(st);
    UpdateMaskTestResults(st);
    const TMaskHandlers& h = s.H;
    const TMaskCounters& c = s.Counters;
    const int v = MaskVal(h.RunUntil, 0);
    bool reached = false;
    auto limit = [](const TIntEditApplHandler* e) {
        // A missing editor or a value below 1 counts as 1; with a limit of 0 the test would stop
        // before anything had happened.
        return static_cast<uint64_t>(std::max<int64_t>(1, MaskVal(e, int64_t{1})));
    };
    switch (v) {
        case mruFailedWfms: reached = c.FailedWfms >= limit(h.FailWfms); break;
        case mruFailedSmpls: reached = c.FailedSamples >= limit(h.FailSmpls); break;
        case mruWfms: reached = c.TotalWfms >= limit(h.NWfms); break;
        case mruSamples: reached = c.TotalSamples >= limit(h.NSamples); break;
        default: break;
    }
    if (reached) {
        // Switching off does not clear the counters, since the handler does so only when testing
        // begins; the final counts stay readable.
        s.H.Testing->ChangeValueFromProgram(false);
        SetRunControlStop(st);
    }
    if (s.AcquisitionFailed) {
        const uint64_t action = MaskVal(h.Action, uint64_t{0});
        if (action & 1u) st.Env().DialogService().Beep();
        // Done after the stop, so the waveform that reached the limit is saved too.
        if (action & 2u) SaveFailedWaveform(st);
    }
    // Cleared after use, as the next acquisition must fail by its own samples.
    s.AcquisitionFailed = false;
    s.AcquisitionStarted = false;
}

// Testing, its limit and its action make sense only with an image, the test switched on and a live
// source; saving a user mask needs just the image. The dependent editors follow at the end because
// they look at whether their parents are disabled.
void UpdateMaskTestSwitchers(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    const bool on = s.Image && Source(st) != snDB && TestOn(st);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{s.H.Testing, s.H.RunUntil, s.H.Action})
        if (a) a->SetDisabled(!on);
    if (s.H.SaveUser) s.H.SaveUser->SetDisabled(!s.Image);
    UpdateCountEditors(st);
    UpdateFailedFileSettings(st);
}

// Brings the screen into line with the state: the edit layer while editing, the mask layer for an
// image, nothing when the test is off. It can be called after every acquisition, because an
// existing mask layer makes it return at once.
void UpdateMaskLayer(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    if (TestOn(st)) {
        if (s.Current.FEditindMode) return DisplayEditMask(st);
        TScopeCRT* p = Panel(st);
        const int src = LayerSource(st);
        if (!s.Image || !p || src < 0 || p->MaskSlotLayer()) return;
        const TBusyWindow busy(st.Core.MainWindow);
        auto* l = dynamic_cast<TMaskLayer*>(p->GetMaskSlotLayer(src, [](TDisplayEnv* env, int w, int h, bool xy) {
            return std::make_unique<TMaskLayer>(env, "MaskLayer", w, h, lrMask, xy);
        }));
        if (l) l->PaintMaskObject(s.Image.get());
        // A newly drawn mask has not been compared with the database yet, so the mark is cleared
        // and MaskTestOnDatabase runs again.
        s.Image->SetDataBaseMaskTestRealized(false);
        ShowTopText(st);
        UpdateMaskTestSwitchers(st);
    } else if (s.Current.FEditindMode) {
        // Editing needs the test on. Switching the editor off leads through SetEditingMode, which
        // closes the polygon being entered and removes the edit layer.
        if (s.H.Editing) s.H.Editing->ChangeValueFromProgram(false);
    } else {
        RemoveMaskLayer(st);
    }
}

// Testing stops first, so no sample is compared with an image about to be freed. The polygons and
// margins are reset last; a caller that needs any of them must read them before.
void DestroyMask(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    if (s.H.Testing && MaskVal(s.H.Testing, false)) s.H.Testing->ChangeValueFromProgram(false);
    FreeImage(st);
    if (TScopeCRT* p = Panel(st)) p->DestroyMaskEditLayer();
    s.Current.SetInitValueOfCurrentMask();
    ShowTopText(st);
}

void SetEditingMode(TIntegrityTier& st, bool on) {
    TMaskState& s = MS(st);
    TCurrentMask& m = s.Current;
    if (on && !m.FEditindMode) {
        // Set before the image is freed, because the text shown from there asks for the mask's
        // kind, which is 0 while editing.
        m.FEditindMode = true;
        FreeImage(st);
        m.FSelectedPoly = m.FSelectedVertex = -1;
        m.FEnteringPolygonMode = m.FEnteringPolygonBegin = false;
        DisplayEditMask(st);
    } else if (!on && m.FEditindMode) {
        // A polygon still being entered is completed or dropped while the mask is in editing mode;
        // after that the mode ends, as no image is made during editing.
        m.CheckAndCloseOrDeleteLastEnteringPolygon();
        m.FEditindMode = false;
        if (TScopeCRT* p = Panel(st)) p->DestroyMaskEditLayer();
        // With all polygons deleted there is nothing to build, and the unit stays without an
        // image.
        if (m.FQuantityOfPolyGons > 0) MakeImageAndLayer(st);
    }
    RefreshEditCommands(st);
}

bool LoadFromFileAndDrawStandardMask(TIntegrityTier& st, int Std, int Msk) {
    TMaskState& s = MS(st);
    const TMaskRecord* r = s.Masks.Record(Msk);
    const std::string dir = s.Standards.GetStdMaskDir(Std);
    // An unknown mask or standard is a quiet failure that leaves the present mask untouched.
    if (!r || dir.empty()) return false;
    const std::string path = dir + r->FMaskFileName;
    TMaskShape shape;
    std::string error;
    // The margin comes from the current mask, not from the control, so the margin handlers store
    // their value there before they call this.
    const int margins = s.Current.FMaskMargins;
    // The file is read into a shape of its own: a damaged file leaves the current mask as it was.
    if (!BuildStandardMask(path, *r, margins, shape, error)) {
        if (!error.empty()) Message(st, Damaged(st, path));
        return false;
    }
    // From here on the old mask is gone. The indexes go into the shape first, so that the
    // assignment marks which standard and mask are on the screen.
    DestroyMask(st);
    shape.FStandardIndex = Std;
    shape.FMskIndex = Msk;
    s.Current.AssignShape(shape);
    // Runs after the assignment, since it reads the kind, the period and the scales of the new
    // mask, and before the drawing.
    SetScalesOfChannelsForCurrentMask(st);
    MakeImageAndLayer(st);
    LayOutMaskPage(st);
    return true;
}

// Opens the file, builds a shape and only then replaces the mask, so a failure leaves everything
// as it was. With a place for the reason no dialog appears; without one the user sees a message.
bool LoadUserMask(TIntegrityTier& st, const std::string& fname, std::string* why) {
    TMaskState& s = MS(st);
    TMaskShape shape;
    std::string error;
    // What cannot be read as a file is named for what it is, not as a damaged mask.
    TFileReadProblem unread;
    if (!OpenRegularFileForReading(fname, &unread).IsOpen()) {
        if (why)
            *why = "cannot load the user mask " + fname + ": " + unread.Reason;
        else
            Message(st, FormatTextWithString(T(st, "File___NotFound"), fname) + ": " + unread.Reason);
        return false;
    }
    if (!BuildUserMask(fname, shape, error)) {
        if (why)
            *why = Damaged(st, fname);
        else if (!error.empty())
            Message(st, Damaged(st, fname));
        return false;
    }
    // Only a file that was read completely reaches this line, so a failed load leaves no undo step
    // behind.
    RecordUndo(st);
    DestroyMask(st);
    s.Current.AssignShape(shape);
    MakeImageAndLayer(st);
    LayOutMaskPage(st);
    return true;
}

bool StoreCurrentMaskAsUser(TIntegrityTier& st, const std::string& fname, std::string* why) {
    TMaskState& s = MS(st);
    const int src = s.Current.FMask_MasterSignal;
    double vdiv = 0, off = 0;
    // A mask whose source is no channel is stored with the scale and offset of Ch1.
    const int ch = src >= Ch1 && src <= snCh4 ? src + 1 : 1;
    SettingNumber(&st.Env(), "Ch" + std::to_string(ch) + ":Scale", vdiv);
    SettingNumber(&st.Env(), "Ch" + std::to_string(ch) + ":Offset", off);
    // Writing reports failure by an exception, which is turned into a text here; callers see only
    // false and the reason.
    try {
        WriteFileReplacing(st, fname, UserMaskFileText(s.Current, GetTimeScaleValue(st), vdiv, off), "user mask");
    } catch (const std::exception& e) {
        const std::string text = T(st, "DontCreateFile") + fname + ": " + WriteFailureReason(e);
        if (why)
            *why = text;
        else
            Message(st, text);
        return false;
    }
    // The lists are read again after writing, which also refills the masks of the selected
    // standard.
    FillMaskStandardsList(st);
    return true;
}

void CreateAutoMask(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    const int src = MaskVal(s.H.AutoSource, 0);
    if (!IsYTSignal(src)) throw std::out_of_range("auto-mask source out of Ch1..M4");
    // Divisions become screen units, 128 rows and 400 quanta to each: the default deltas of 0.25
    // and 0.2 give 32 rows and 80 quanta.
    const int dy = NearestInt(MaskVal(s.H.AutoDeltay, 0.25) * 128), dx = NearestInt(MaskVal(s.H.AutoDeltaX, 0.2) * 400);
    const TSignalObj& o = st.Signal.YT(src);
    // Ends at the right edge of the screen or at the last point, whichever comes first. A record
    // without points gives -1 and the loop does not run.
    const int last = std::min(NearestInt(o.GetPointOfSignal_for_X_Quantum(4000)), o.KolPointsZoom() - 1);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= last; ++i) {
        const double v = o.GetZoomPointValue(i);
        if (v == NoPointValue) continue;
        pts.emplace_back(o.GetX_Quantum_for_PointOfSignal(i), o.Get_Y_MarkerOfVoltZoom(v));
    }
    std::vector<int> w;
    // Everything the build needs is taken from the waveform before the old mask is destroyed, so
    // an empty screen leaves the mask in place.
    if (!AutoMaskColumns(pts, w)) {
        Message(st, "No waveform points on the screen to build the auto mask from");
        return;
    }
    TMaskShape shape;
    BuildAutoMask(w, dx, dy, shape);
    s.Current.MarkMaskAsUser();
    DestroyMask(st);
    s.Current.AssignShape(shape);
    MakeImageAndLayer(st);
    LayOutMaskPage(st);
}

void FillMaskStandardsList(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    const bool any = s.Standards.FillList(st.Core.Folders[StandardMasksFolder], Bandwidth(st));
    RefillStandardItems(st);
    // Without any standard the list of masks is not touched; with one, the selection is applied
    // again because its directory may have changed.
    if (any) OnStandardSelected(st);
}

void RecallUserMask(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    int index = 1;
    std::string name = s.UserMaskFileName.empty() ? std::string() : s.UserMaskFileName + ".zcm";
    // Cancelling returns before the name or the mask changes.
    if (!ExecuteOpenFileDialog(st, T(st, "RecallMask"), kMaskFilter, index, name, st.Core.Folders[UserMasksFolder]))
        return;
    if (EndsWithNoCase(name, ".zcm")) name.resize(name.size() - 4);
    s.UserMaskFileName = name;
    // The test goes on before the load, as the mask layer is drawn only while it is on.
    if (s.H.TestOn) s.H.TestOn->ChangeValueFromProgram(true);
    LoadUserMask(st, name + ".zcm");
    if (s.H.CreateAs) s.H.CreateAs->ChangeValueFromProgram(mcaEdit);
    ShowTopText(st);
}

void SaveUserMaskAs(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    if (!s.Image) return;  // as "Save User Mask": only while a mask is in force
    int index = 1;
    std::string name = s.UserMaskFileName.empty() ? std::string("Noname") : s.UserMaskFileName;
    if (!ExecuteSaveFileDialog(st, T(st, "SaveMaskAs"), kMaskFilter, index, name, st.Core.Folders[UserMasksFolder]))
        return;
    // The extension is cut from the name and added again when writing, so "a" and "a.zcm" name the
    // same file.
    if (EndsWithNoCase(name, ".zcm")) name.resize(name.size() - 4);
    s.UserMaskFileName = name;
    StoreCurrentMaskAsUser(st, name + ".zcm");
}

// Returns the echo and the value as one text. Unknown items and polygon numbers get an error text
// in place of the value, not an exception.
std::string MaskResAnswer(TIntegrityTier& st, const std::string& argument) {
    const TMaskState& s = MS(st);
    const std::string item = UpperAscii(TrimBlanks(argument));
    const TMaskCounters& c = s.Counters;
    // The item echoes as sent, a polygon's as "POLY" + its digit (+ "MAR" or "ALL"), before a value and
    // before an error text alike.
    std::string echoed = item;
    std::string value;
    if (StartsWithAscii(item, "ALLWFM"))
        value = std::to_string(c.TotalWfms);
    else if (StartsWithAscii(item, "FAILWFM"))
        value = std::to_string(c.FailedWfms);
    else if (StartsWithAscii(item, "ALLSMPL"))
        value = std::to_string(c.TotalSamples);
    else if (StartsWithAscii(item, "FAILSMPL"))
        value = std::to_string(c.FailedSamples);
    else if (StartsWithAscii(item, "POLY") && item.size() >= 5 && item[4] >= '1' && item[4] <= '8') {
        const int n = item[4] - '0';
        // Without an image, as during editing, the number of polygons comes from the mask itself.
        const int polys = s.Image ? s.Image->QuantityOfPolyGons() : s.Current.FQuantityOfPolyGons;
        echoed = item.substr(0, 5);
        if (n > polys) {
            // Checked before the counters are read: with two polygons "POLY3" gets this text,
            // although slot 2 exists and holds a number.
            value = "BAD POLYGON'S NUMBER";
        } else {
            const uint64_t own = c.Hits[static_cast<size_t>(n - 1)];
            if (s.Current.FMaskMargins == 0 || n > 4) {
                value = std::to_string(own);
            } else {
                // Needs all three letters: "POLY2MAR" has the 8 characters required, while
                // "POLY2MA" is answered with the polygon's own hits.
                const std::string sel = item.size() >= 8 ? item.substr(5, 3) : std::string();
                const uint64_t mar = c.Hits[static_cast<size_t>(n + 3)];
                if (sel == "MAR")
                    value = std::to_string(mar), echoed += "MAR";
                else if (sel == "ALL")
                    value = std::to_string(own + mar), echoed += "ALL";
                else
                    value = std::to_string(own);
            }
        }
    } else {
        value = "BAD PARAMETR";
    }
    return EchoedItem(st.Env(), echoed) + value;
}

// Runs the handlers' work again from the values the controls now hold. The standards' items are
// refilled before the selection is applied, so the index refers to the present list.
void RefreshMaskSettings(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    OnTestOn(st);
    OnCreateAs(st);
    RefillStandardItems(st);
    OnStandardSelected(st);
    RefreshEditCommands(st);
    UpdateMaskTestSwitchers(st);
    UpdateCountEditors(st);
    UpdateFailedFileSettings(st);
    ColourMaskEditors(st);
    ApplyAutoDeltaUnits(st);
    (void)s;
}

namespace {

// The mask on the screen in a setup: written as its shape, read back by rebuilding it (a bad text changes
// nothing).
void CurrentMaskSetupText(TIntegrityTier& st, std::string& text, bool write) {
    TMaskState& s = MS(st);
    if (!write) {
        text = MaskSetupText(s.Current);
        return;
    }
    TMaskShape shape;
    std::string error;
    // A bad text is refused before anything changes.
    if (!ReadMaskSetupText(UnquotedArgument(text), shape, error)) throw std::invalid_argument(error);
    // Cleared first, so that leaving the editor below does not try to complete a polygon that the
    // setup is about to replace.
    s.Current.FEnteringPolygonMode = s.Current.FEnteringPolygonBegin = false;
    // The undo record is made once here; the flag set next keeps the steps that follow from adding
    // their own.
    if (s.H.CurrentMask) s.H.CurrentMask->UpdateUndo(true);
    s.ReadingSetup = true;
    if (s.H.Editing && MaskVal(s.H.Editing, false)) s.H.Editing->ChangeValueFromProgram(false);
    DestroyMask(st);
    // Must be off before the list indexes are changed below, whose handlers would otherwise load a
    // standard mask over the one just restored.
    if (s.H.BuildImmediate && MaskVal(s.H.BuildImmediate, false)) s.H.BuildImmediate->ChangeValueFromProgram(false);
    s.Current.AssignShape(shape);
    s.ReadingSetup = false;
    if (s.Current.FQuantityOfPolyGons > 0) MakeImageAndLayer(st);
    if (s.Current.StandardMaskAtTheScreen()) {
        // The standard goes first: its handler fills the list of masks and sets the mask index
        // back to 0, so an index set earlier would be lost.
        if (s.H.StdIndex && s.H.StdIndex->GetValueForProgram() != shape.FStandardIndex)
            s.H.StdIndex->ChangeValueFromProgram(shape.FStandardIndex);
        if (s.H.MaskIndex && s.H.MaskIndex->GetValueForProgram() != shape.FMskIndex)
            s.H.MaskIndex->ChangeValueFromProgram(shape.FMskIndex);
    }
    LayOutMaskPage(st);
    ShowTopText(st);
}

// "Mask:FileName": the name failed waveforms are saved under, a remote name resolved inside its data folder.
std::string FailedFileNameRequest(TIntegrityTier& st, const std::string& arg, bool q) {
    TMaskState& m = MS(st);
    // The query answers with the name the next file would take by the counter, extension included,
    // before the search for an existing file.
    const int type = std::clamp(MaskVal(m.H.FileFormat, 0), 0, 2);
    // The answer is the name; the blank that parts it from the path in front comes only with "Header".
    if (q)
        return (st.Env().IsHeaderOn() ? " " : "") + FailedBaseName(st) + CounterSuffix(m.FailedFileCounter) +
               kFailedExt[type];
    std::string name, folder, error;
    if (!ResolveRemoteFileName(st, MaskTestFilesFolder, arg, kFailedExt[type], name, folder, error,
                               FailedBaseName(st) + CounterSuffix(m.FailedFileCounter)))
        throw std::runtime_error(error);
    st.Core.Folders[MaskTestFilesFolder] = folder;
    m.FailedFileName = name;
    // A new name starts a new series, so its first file has no suffix.
    m.FailedFileCounter = 0;
    return std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
void RegisterCurrentMaskHandler(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    MS(st).H.CurrentMask = st.Root().AddComplexObjectHandler(
        "NOGPIB:Mask:CurrentMask", [p](std::string& text, bool, bool write) { CurrentMaskSetupText(*p, text, write); });
}

// Creates the controls of the unit and their handlers. The handlers keep a pointer to the tier,
// which must outlive them, and look the controls up in the shared state when they run, so one may
// refer to another that is registered later.
void RegisterMaskCommands(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    TMaskHandlers& h = s.H;
    TRootTreeSpider& root = st.Root();
    TIntegrityTier* p = &st;
    InstallEditView(st);

    root.AddGpibStringHandler(
        "Mask:MaskFile",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
            TMaskState& m = MS(*p);
            if (q) return " " + UserMaskPath(*p);
            std::string name, folder, error;
            if (!ResolveRemoteFileName(*p, UserMasksFolder, arg, ".zcm", name, folder, error,
                                       WithoutExt(UserMaskPath(*p), ".zcm")))
                throw std::runtime_error(error);
            p->Core.Folders[UserMasksFolder] = folder;
            m.UserMaskFileName = name;
            return std::string();
        },
        0);
    h.SaveUser = root.AddSideMenuCommand("Mask:SaveUser", [p](TAppleHandler* a) {
        TMaskState& m = MS(*p);
        const std::string path = UserMaskPath(*p);
        std::error_code ec;
        // A remote client may not replace an existing file, while the same command from the screen
        // may.
        if (MaskFromRemote(a) && fs::exists(path, ec))
            throw std::runtime_error("the user mask " + path + " exists already; name another file (Mask:MaskFile)");
        if (!m.Image) throw std::runtime_error("no mask to save");
        // A remote client gets the reason in its answer; no dialog waits on the program's screen.
        std::string why;
        if (!StoreCurrentMaskAsUser(*p, path, &why)) {
            if (MaskFromRemote(a)) throw std::runtime_error(why);
            Message(*p, why);
        }
    });
    h.LoadUser = root.AddSideMenuCommand("Mask:LoadUser", [p](TAppleHandler*) {
        const std::string path = UserMaskPath(*p);
        std::error_code ec;
        if (!fs::exists(path, ec)) throw std::runtime_error("no user mask file " + path);
        std::string why;
        // The reason travels as an exception, so the caller learns it whether the command came
        // from the screen or from a remote client.
        if (!LoadUserMask(*p, path, &why)) throw std::runtime_error(why);
    });
    h.TestOn = root.AddOnOffCommand("Mask:TestOn", false, nullptr, [p](TAppleHandler*) { OnTestOn(*p); });
    // Bits 0 to 7 and the database's bit stay clear in the disabled set, so Ch1 to F4 and "DB" can
    // be tested, while memories and the rest cannot.
    h.CompareWith = root.AddSourceListBoxHandler(
        "Mask:CompareWith", {.InitVal = Ch1,
                             .DisabledItems = ~uint64_t{0} & ~((uint64_t{1} << 8) - 1) & ~(uint64_t{1} << snDB),
                             .AfterChange =
                                 [p](TAppleHandler*) {
                                     TMaskState& m = MS(*p);
                                     const int src = Source(*p);
                                     // The mask moves to the new source: its layers belong to the
                                     // old one and are removed before the master signal changes,
                                     // then drawn again for the new.
                                     if (m.Current.FMask_MasterSignal != src) {
                                         RemoveMaskLayer(*p);
                                         if (TScopeCRT* c = Panel(*p)) c->DestroyMaskEditLayer();
                                         m.Current.FMask_MasterSignal = src;
                                         UpdateMaskLayer(*p);
                                     }
                                     LayOutMaskPage(*p);
                                     // Counts of the old source mean nothing for the new one. They
                                     // are cleared after the layout, so the zeros land on a page
                                     // that has its captions.
                                     ClearMaskTestCounters(*p);
                                     if (m.Image) m.Image->SetDataBaseMaskTestRealized(false);
                                     UpdateMaskTestSwitchers(*p);
                                     ColourMaskEditors(*p);
                                 },
                             .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                             .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                             .ItemMnemonics = kMaskSourceItems});
    h.Testing = root.AddOnOffCommand("Mask:Testing", false, nullptr, [p](TAppleHandler*) {
        // The acquisition is interrupted on either change, so a test does not begin or end in the
        // middle of a record.
        CallHook(p->Core.Hooks.BreakAcquisition, true);
        if (TestOn(*p) && Testing(*p)) {
            // Only a start clears the counts; after the end they remain on the page.
            ClearMaskTestCounters(*p);
            LayOutMaskPage(*p);
        }
    });
    h.EraseMask = root.AddSideMenuCommand("Mask:EraseMask", [p](TAppleHandler*) {
        RecordUndo(*p);
        DestroyMask(*p);
        // With immediate building left on, the next choice in the lists would bring a mask back at
        // once.
        if (MS(*p).H.BuildImmediate) MS(*p).H.BuildImmediate->ChangeValueFromProgram(false);
    });
    h.EraseMask->SetDisabled(true);
    h.RunUntil =
        root.AddRadioSwCommand("Mask:RunUntil", {.AfterChange = [p](TAppleHandler*) { UpdateCountEditors(*p); },
                                                 .ItemMnemonics = "StopBtn,FailedWfms,FailedSmpls,Wfms,Samples"});
    // The four limits differ only in name and unit and run from 1 to 1000000.
    auto count = [&](const char* name, const char* unit) {
        return root.AddIntNewEditSwCommand(
            name,
            {.InitVal = 1, .FineStep = 1, .CoarseStep = 25, .Max = 1000000, .Mid = 1000, .Min = 1, .Dimension = unit});
    };
    h.FailWfms = count("Mask:FailWfms", "Wfm");
    h.FailSmpls = count("Mask:FailSmpls", "Smpl");
    h.NWfms = count("Mask:NWfms", "Wfm");
    h.NSamples = count("Mask:NSamples", "Smpl");
    h.Action = root.AddCheckSwCommand("Mask:Action", {.AfterChange =
                                                          [p](TAppleHandler* a) {
                                                              TMaskState& m = MS(*p);
                                                              const bool save =
                                                                  (MaskVal(m.H.Action, uint64_t{0}) & 2u) != 0;
                                                              // The file dialog opens only when the user ticks the
                                                              // box; a remote command or a recalled setup uses the
                                                              // name already known.
                                                              if (save && MaskFromControl(a))
                                                                  AskFailedWaveformFile(*p, a);
                                                              UpdateFailedFileSettings(*p);
                                                          },
                                                      .ItemMnemonics = "Beep,Save"});
    h.CreateAs = root.AddRadioSwCommand(
        "Mask:CreateAs", {.AfterChange = [p](TAppleHandler*) { OnCreateAs(*p); }, .ItemMnemonics = "Std,Auto,Edit"});
    h.FileFormat = root.AddRadioSwCommand("Mask:FileFormat", {.ItemMnemonics = "Binary,Verbose,YOnly"});
    h.FileName = root.AddGpibStringHandler(
        "Mask:FileName",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) { return FailedFileNameRequest(*p, arg, q); },
        0);
    // Bits 0 to 11 stay clear, so Ch1 to M4 can be chosen, the same range that CreateAutoMask
    // accepts.
    h.AutoSource = root.AddSourceListBoxHandler("Mask:Auto:Source",
                                                {.InitVal = Ch1,
                                                 .DisabledItems = ~uint64_t{0} & ~((uint64_t{1} << 12) - 1),
                                                 .AfterChange =
                                                     [p](TAppleHandler*) {
                                                         ColourMaskEditors(*p);
                                                         ApplyAutoDeltaUnits(*p);
                                                     },
                                                 .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                 .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                 .ItemMnemonics = kMaskSourceItems});
    h.AutoUnit = root.AddRadioSwCommand(
        "Mask:Auto:Unit",
        {.AfterChange = [p](TAppleHandler*) { ApplyAutoDeltaUnits(*p); }, .ItemMnemonics = "Division,Current"});
    h.AutoDeltaX = root.AddDoubleNewEditSwCommand("Mask:Auto:DeltaX", {.Atom = 0.002,
                                                                       .FineStep = 0.02,
                                                                       .CoarseStep = 0.1,
                                                                       .Max = 2,
                                                                       .Mid = 0.2,
                                                                       .Min = 0.02,
                                                                       .ResultDigits = 3,
                                                                       .Dimension = "div",
                                                                       .IncType = itHorizontal,
                                                                       .InitVal = 0.2});
    // The steps are whole rows of the screen: at 128 rows to a division 0.03125 is 4 rows, and the
    // default of 0.25 is 32.
    h.AutoDeltay = root.AddDoubleNewEditSwCommand("Mask:Auto:Deltay", {.Atom = 0.003125,
                                                                       .FineStep = 0.03125,
                                                                       .CoarseStep = 0.125,
                                                                       .Max = 2,
                                                                       .Mid = 0.25,
                                                                       .Min = 0.03125,
                                                                       .ResultDigits = 3,
                                                                       .Dimension = "div",
                                                                       .InitVal = 0.25});
    h.AutoBuild = root.AddSideMenuCommand("Mask:Auto:Build", [p](TAppleHandler*) {
        TMaskState& m = MS(*p);
        // The test is switched on first, so that the layer of the new mask is drawn; the undo
        // record comes before the mask is marked as the user's.
        if (m.H.TestOn) m.H.TestOn->ChangeValueFromProgram(true);
        RecordUndo(*p);
        m.Current.MarkMaskAsUser();
        CreateAutoMask(*p);
    });
    h.StdIndex = root.AddFlyListBoxHandler("Mask:Std:StdIndex", "Standards List", 0, nullptr,
                                           [p](TAppleHandler*) { OnStandardSelected(*p); });
    h.MaskIndex = root.AddFlyListBoxHandler("Mask:Std:MaskIndex", "Masks List", 0, nullptr,
                                            [p](TAppleHandler*) { OnMaskSelected(*p); });
    h.BuildImmediate = root.AddOnOffCommand("Mask:Std:BuildImmediate", false, nullptr, [p](TAppleHandler*) {
        TMaskState& m = MS(*p);
        // Switching off changes no mask; only switching on builds the selected one.
        if (!MaskVal(m.H.BuildImmediate, false)) return;
        if (m.H.TestOn && !TestOn(*p)) m.H.TestOn->ChangeValueFromProgram(true);
        OnMaskSelected(*p);
    });
    h.Align = root.AddOnOffCommand("Mask:Std:Align", false, nullptr, [p](TAppleHandler*) {
        // Switching on applies the scales of the mask already shown; switching off does not put
        // the former scales back.
        if (MaskVal(MS(*p).H.Align, false)) SetScalesOfChannelsForCurrentMask(*p);
    });
    // True when the mask on the screen is the one selected in both lists. Only then may a change
    // of the margin rebuild it; otherwise it would replace a mask the user had not asked to
    // change.
    auto builtSelected = [p] {
        const TMaskState& m = MS(*p);
        return m.Image && m.Current.StandardMaskAtTheScreen() && m.Current.FStandardIndex == MaskVal(m.H.StdIndex, 0) &&
               m.Current.FMskIndex == MaskVal(m.H.MaskIndex, 0);
    };
    h.MarginsOn = root.AddOnOffCommand("Mask:Std:MarginsOn", false, nullptr, [p, builtSelected](TAppleHandler* a) {
        TMaskState& m = MS(*p);
        if (m.H.MarginsVal)
            m.H.MarginsVal->SetDisabled(
                !(m.H.MarginsOn && !m.H.MarginsOn->Disabled() && MaskVal(m.H.MarginsOn, false)));
        // RefreshMarginsControls sets this switch from the program, and reacting to that would
        // load the mask again from inside its own refresh.
        if (!MaskFromProgram(a) && builtSelected()) {
            {
                const bool on = MaskVal(m.H.MarginsOn, false);
                // Stored before the load, which takes its margin from the current mask; switching
                // off stores 0 and gives the mask without margins.
                m.Current.FMaskMargins =
                    on && m.H.MarginsVal ? static_cast<int>(m.H.MarginsVal->GetValueForProgram()) : 0;
                LoadFromFileAndDrawStandardMask(*p, MaskVal(m.H.StdIndex, 0), MaskVal(m.H.MaskIndex, 0));
                RefreshMarginsControls(*p);
            }
        }
    });
    h.MarginsOn->SetDisabled(true);
    h.MarginsVal = root.AddIntNewEditSwCommand(
        "Mask:Std:MarginsVal", {.InitVal = 0,
                                .AfterChange =
                                    [p, builtSelected](TAppleHandler* a) {
                                        TMaskState& m = MS(*p);
                                        if (MaskFromProgram(a) || !builtSelected()) return;
                                        // With margins off the percentage is just remembered by
                                        // the control and takes effect when they are switched on.
                                        if (!MaskVal(m.H.MarginsOn, false)) return;
                                        m.Current.FMaskMargins = static_cast<int>(m.H.MarginsVal->GetValueForProgram());
                                        LoadFromFileAndDrawStandardMask(*p, MaskVal(m.H.StdIndex, 0),
                                                                        MaskVal(m.H.MaskIndex, 0));
                                        RefreshMarginsControls(*p);
                                    },
                                .FineStep = 1,
                                .CoarseStep = 5,
                                .Max = 100,
                                .Mid = 0,
                                .Min = -100,
                                .ResultDigits = 3,
                                .Dimension = "%"});
    h.MarginsVal->SetDisabled(true);
    root.AddGpibStringHandler(
        "Mask:Std:StdsList",
        [p](TApplStringHandler*, const std::string&, bool q, uint8_t) { return q ? StdsList(*p) : std::string(); }, 0);
    root.AddGpibStringHandler(
        "Mask:Std:MasksList",
        [p](TApplStringHandler*, const std::string&, bool q, uint8_t) { return q ? MasksList(*p) : std::string(); }, 0);
    h.Editing = root.AddOnOffCommand("NOGPIB:Mask:Edit:Editing", false, nullptr, [p](TAppleHandler*) {
        TMaskState& m = MS(*p);
        const bool on = MaskVal(m.H.Editing, false);
        if (on) {
            // The edit layer is shown only with the test on, so the test comes first; the undo
            // record is taken while the old mask is still complete.
            if (m.H.TestOn && !TestOn(*p)) m.H.TestOn->ChangeValueFromProgram(true);
            RecordUndo(*p);
            m.Current.MarkMaskAsUser();
            SetEditingMode(*p, true);
        } else {
            SetEditingMode(*p, false);
            ShowTopText(*p);
        }
        RefreshEditCommands(*p);
    });
    h.AddPoint = root.AddSideMenuCommand("NOGPIB:Mask:Edit:AddPoint",
                                         [p](TAppleHandler*) { MS(*p).Current.AddVertexAfterSelected(); });
    h.DelPoint = root.AddSideMenuCommand("NOGPIB:Mask:Edit:DelPoint",
                                         [p](TAppleHandler*) { MS(*p).Current.DelSelectedVertex(); });
    h.AddPoly = root.AddOnOffCommand("NOGPIB:Mask:Edit:AddPoly", false, nullptr, [p](TAppleHandler* a) {
        TMaskState& m = MS(*p);
        // Starts a polygon only for a change from outside while none is being entered, as
        // RefreshEditCommands also moves this switch to show the mode.
        if (MaskVal(m.H.AddPoly, false) && !MaskFromProgram(a) && !m.Current.FEnteringPolygonMode)
            m.Current.BeginEnteringNewPolygon();
    });
    h.DelPoly = root.AddSideMenuCommand("NOGPIB:Mask:Edit:DelPoly",
                                        [p](TAppleHandler*) { MS(*p).Current.DelSelectedPolygon(); });
    h.DelAll = root.AddSideMenuCommand("NOGPIB:Mask:Edit:DelAll", [p](TAppleHandler*) {
        MS(*p).Current.MarkMaskAsUser();
        // Remembered because DestroyMask resets the current mask and removes the edit layer; an
        // empty one is put back so that editing can go on.
        const bool editing = MS(*p).Current.FEditindMode;
        DestroyMask(*p);
        if (editing) DisplayEditMask(*p);
    });
    auto* res = root.AddGpibStringHandler(
        "Mask:Res",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) {
            return q ? MaskResAnswer(*p, arg) : std::string();
        },
        0);
    // The query has no meaning without an item name, so it is answered only when one is given.
    res->SetAnswersOnlyWithArgument(true);
    // The first refresh waits until all controls exist, because these functions read and disable
    // controls of every group.
    OnCreateAs(st);
    UpdateMaskTestSwitchers(st);
    ColourMaskEditors(st);
    ApplyAutoDeltaUnits(st);
    // The auto mask's inputs keep no undo data; alignment and margins join the step of what set them.
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.AutoSource, h.AutoUnit, h.AutoDeltaX, h.AutoDeltay})
        a->SetUndoDisabled(true);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.Align, h.MarginsOn, h.MarginsVal})
        a->SetDisableOfStartNewUndoKadr(true);
}

void RestoreMaskLayers(TIntegrityTier& st) {
    TMaskState& s = MS(st);
    if (!TestOn(st)) return;
    if (s.Current.FEditindMode) {
        // A layer still present is left alone, so its drawing is not repeated.
        if (!EditLayer(st, false)) DisplayEditMask(st);
        return;
    }
    UpdateMaskLayer(st);
}

void MaskTestAfterAcquisition(TIntegrityTier& st) {
    // Counting comes first: it needs the finished record and may switch testing off, and the
    // layers and delta texts are then brought up to date.
    CheckMaskTestRunUntil(st);
    if (MS(st).Current.FEditindMode || TestOn(st)) UpdateMaskLayer(st);
    UpdateAutoMaskDeltaSwitchers(st);
}

// Compares the database with the mask only when needed. It requires the mask layer on the screen,
// so hits are not marked without the mask they belong to.
void MaskTestOnDatabase(TIntegrityTier& st) {
    TMaskState& m = MS(st);
    TDataBaseObj* db = st.Signal.DataBaseObj();
    if (!IsMaskTestSource(st, snDB) || !db || !db->DB_Open() || !m.Image) return;
    if (!st.Display.Panel || !st.Display.Panel->MaskSlotLayer()) return;
    // Two marks are needed: the database's own tells whether its contents were tested, the image's
    // whether this mask was. If either is missing, the test runs again.
    if (db->MaskBuilded() && m.Image->DataBaseMaskTestRealized()) return;
    TestDatabaseAgainstMask(st);
    db->MarkMaskBuilded();
    m.Image->SetDataBaseMaskTestRealized(true);
}

// Connects the unit to the other parts by hooks, so that they need not know it. All of them keep a
// pointer to the tier and read the state when called, so the order of installation does not matter
// among them.
void InstallMaskUnit(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    InstallEditView(st);
    st.Core.Hooks.LoadMaskStandards = [p] { FillMaskStandardsList(*p); };
    st.Core.SaveRecall.Hooks.RecordCurrentMaskUndo = [p] { RecordUndo(*p); };
    st.Signal.Hooks.IsMaskTestSource = [p](int source) { return IsMaskTestSource(*p, source); };
    st.Signal.Hooks.TestPointAgainstMask = [p](int source, int index, int weight) {
        TestPointAgainstMask(*p, source, index, weight);
    };
    st.Instrument.Acq.Hooks.MaskTestNewAcquisition = [p] { MS(*p).AcquisitionStarted = true; };
    st.Display.Hooks.CurrentMaskHasPolygons = [p] { return MS(*p).Current.FQuantityOfPolyGons > 0; };
    st.Display.Pages.TopTextHooks.CurrentMaskKind = [p] {
        const TMaskState& m = MS(*p);
        // Returns 0 while the test is off or the mask is being edited, and the kind of the current
        // mask otherwise.
        if (!TestOn(*p) || m.Current.FEditindMode) return 0;
        return static_cast<int>(m.Current.FKindOfMask);
    };
    st.Display.Pages.TopTextHooks.StandardMaskName = [p] { return MS(*p).Current.FStdMskName; };
    TDisplayEnv& d = st.Display.Env;
    d.MaskEditingOnScreen = [p](TSignalScreen*) {
        const TMaskState& m = MS(*p);
        return m.Current.FEditindMode && p->Display.Panel && p->Display.Panel->MaskEditSlotLayer();
    };
    d.MaskPolygonBeingEntered = [p] { return MS(*p).Current.FEnteringPolygonMode; };
    // Turns pixels into the mask's units, quanta across and rows upward in the layer's scale.
    // Without an edit layer there is no scale, so it reports false and the mouse event is dropped.
    auto toMask = [p](int x, int y, int& qx, int& qy) {
        const auto* l =
            p->Display.Panel ? dynamic_cast<const TMarkerLayer*>(p->Display.Panel->MaskEditSlotLayer()) : nullptr;
        if (!l) return false;
        qx = l->ScrAbscissa_To_X4000(x);
        qy = l->ScrOrdinata_To_Y(y);
        return true;
    };
    d.MaskMouseMove = [p, toMask](int x, int y) {
        int qx = 0, qy = 0;
        if (toMask(x, y, qx, qy)) MS(*p).Current.MouseMove(qx, qy);
    };
    d.MaskAddVertex = [p, toMask](int x, int y) {
        int qx = 0, qy = 0;
        if (toMask(x, y, qx, qy)) MS(*p).Current.AddVertexToEnteringPolygon(qx, qy);
    };
    d.MaskMouseDown = [p, toMask](TScreenLayer* hit, int x, int y) {
        int qx = 0, qy = 0;
        if (!toMask(x, y, qx, qy)) return;
        int vertex = -1, poly = -1;
        // The hit layer tells which polygon and vertex lie under the pointer; for any other layer
        // both stay at -1, which means a press on empty ground.
        if (auto* l = dynamic_cast<TMaskEditLayer*>(hit)) poly = l->CheckMousePosition(x, y, vertex);
        // The vertex is passed on only with a polygon, as its number means nothing alone.
        MS(*p).Current.MouseDoun(poly, poly < 0 ? -1 : vertex, qx, qy);
    };
    d.MaskRightPress = [p] { MS(*p).Current.CheckAndCloseOrDeleteLastEnteringPolygon(); };
    d.MaskMouseUp = [p] { MS(*p).Current.MouseUp(); };
}

}  // namespace zs
