/*
 * Connects hooks of the acquisition settings, the save/recall module and the acquisition engine to
 * functions that refresh bound controls. InstallControlRefreshes stores lambdas holding a raw
 * pointer to the program state, so the state must outlive the hooks and stay at its address. When
 * a hook fires, its function walks the handlers kept in the state and calls UpdateAllSwitchers on
 * those that exist, so a control that was not created is passed over.
 */
#include "program/ControlRefreshWiring.h"

#include "analysis/math/MathFunctions.h"
#include "display/DisplayServices.h"
#include "display/DisplayTypes.h"
#include "framework/AppleHandler.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "program/ProgramState.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

void Refresh(TAppleHandler* h) {
    if (h) h->UpdateAllSwitchers();
}

// The record length, sample rate and scale editors and the sampling-mode selector, with their warning
// colours: a change of the channel count can move the record length the instrument honours.
void RefreshTimebaseControls(TProgramState& st) {
    TTimeBaseUnit& u = st.Signal.TimeBase;
    // Without a TimeBaser the whole refresh ends here, the Selector included.
    if (!u.TimeBaser) return;
    u.TimeBaser->RefreshRedYellow();
    // The values 0, 1 and 2 are cast to TTB_Params, so reordering that enum changes which editors
    // are refreshed.
    for (int p = 0; p < 3; ++p) Refresh(u.TimeBaser->PseudoHandler(static_cast<TTB_Params>(p)));
    Refresh(u.Selector);
}

}  // namespace

void RefreshLevelControlsOfSignals(TProgramState& st) {
    for (TDoubleEditApplHandler* h : st.Analysis.Markers.H.YPos) Refresh(h);
    for (const THistEdgeHandlers& e : st.Analysis.Histogram.H.Edges) {
        Refresh(e.Top);
        Refresh(e.Bottom);
    }
    for (const TMeasSourceHandlers& s : st.Analysis.Meas.H.Src) {
        Refresh(s.Base);
        Refresh(s.Top);
    }
}

void RefreshControlsAfterScaleChange(TProgramState& st) {
    // This condition covers the channel loop alone; the markers, histogram edges and operand units
    // below are refreshed either way.
    if (st.Signal.FlagOfScalesChange.FDispChanged)
        for (const TChannelHandlers& h : st.Signal.Channels.H) {
            Refresh(h.Scale);
            Refresh(h.Offset);
        }
    const TMarkerHandlers& marks = st.Analysis.Markers.H;
    for (size_t m = 0; m < 2; ++m) {
        Refresh(marks.XPos[m]);
        Refresh(marks.YPos[m]);
    }
    for (const THistEdgeHandlers& e : st.Analysis.Histogram.H.Edges)
        for (TIntEditApplHandler* h : {e.Top, e.Bottom, e.Left, e.Right}) Refresh(h);
    UpdateFunctionOperandUnits(st);
}

void RestartColorGradeOf(TProgramState& st, int source) {
    const TSourceApplHandler* cg = st.Display.Settings.GraySclSrc;
    if (!cg || cg->GetValueForProgram() != source) return;
    const int mode = PersistenceOfSource(st, source);
    // Both ends of the mode range are included. A source in a mode outside it keeps its layer, as
    // does one that is not the selected GraySclSrc.
    if (mode < pmVarGrayScal || mode > pmIColorGrad) return;
    ClearSignalLayerOf(st, source);
}

void InstallControlRefreshes(TProgramState& st) {
    TProgramState* p = &st;
    TAcqSettingsHooks& a = *st.Signal.AcqHooks;
    a.Window.RefreshTimebaseControls = [p] { RefreshTimebaseControls(*p); };
    a.Acquisition.RefreshLevelControlsAfterAcquisition = [p] { RefreshLevelControlsOfSignals(*p); };
    // The main refresh command is the display's clear ("*ClrDispl").
    a.Window.RunMainRefresh = [p] {
        // The command is looked up when the hook runs, so it may be created after this
        // installation; until then the hook does nothing.
        if (TMainCommandAppleHandler* c = p->Core.MainCommands.ClrDispl) {
            std::string reply;
            c->ExecCommand("", false, reply, false);
        }
    };
    // Whatever the next start finds, it prepares the cycle again and clears every layer and signal.
    a.Acquisition.SetAcqRestartFlags = [p] {
        p->Instrument.CyclePrepared = false;
        p->Instrument.ForceLayerReset = true;
    };
    st.Core.SaveRecall.Hooks.RefreshBitDelayControls = [p] { Refresh(p->Signal.TimeBase.BitDelay); };

    TAcqEngineHooks& e = st.Instrument.Acq.Engine;
    e.RefreshControlsAfterScaleChange = [p] { RefreshControlsAfterScaleChange(*p); };
    e.RestartColorGradeOf = [p](int source) { RestartColorGradeOf(*p, source); };
}

}  // namespace zs
