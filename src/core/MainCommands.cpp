#include "core/MainCommands.h"

#include "core/CoreTier.h"

namespace zs {

namespace {

TMainCommandsState& Commands(TCoreTier& s) { return s.Core.MainCommands; }

TWhoChangedVariable OriginOf(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert(); }

// "Displ:SideMenu" at "None": no side menu is shown.
bool NoSideMenuShown(TCoreTier& s) {
    constexpr int kSideMenuNone = 3;
    const auto* h = dynamic_cast<const TRadioSwApplHandler*>(s.Root().FindHandlerOfFullMnemonic("Displ:SideMenu"));
    return ValueOr(h, kSideMenuNone) == kSideMenuNone;
}

bool LimitTestOn(TCoreTier& s) {
    const auto* h = dynamic_cast<const TOnOffAppleHandler*>(s.Root().FindHandlerOfFullMnemonic("Limit:TestOn"));
    return h && h->GetValueForProgram();
}

void ClearDisplay(TCoreTier& s) {
    TCoreHooks& h = s.Core.Hooks;
    if (GetRunControlState(s) != rcsStop) CallHook(s.Core.Hooks.ShowRunStateText, false);
    CallHook(h.BreakAcquisition, true);  // the acquisition counter restarts
    CallHook(h.RecalcScaleChangedSignals);
    CallHook(h.UpdateTriggerFrequencyMeasurement, false);
    CallHook(h.MarkChannelAndFunctionSignalsAbsent);
    CallHook(h.RestartHistogram);
    CallHook(s.Core.Hooks.ClearScreens);
    CallHook(h.RestartAllFunctionTrendStats);
    CallHook(h.ClearAllMeasStatistics);
    CallHook(h.FreeSignalDevelopers);
    CallHook(s.Core.Hooks.ClearEyeMeasurements);
    CallHook(s.Core.Hooks.ClearTdrMeasStatistics);
    CallHook(s.Core.Hooks.ClearMaskTestCounters);
    CallHook(h.ClearMarkerReadout);
    Commands(s).PatternScanRestartRequested = true;
    CallHook(h.ClearAllBottomPages);
    CallHook(s.Core.Hooks.ClearGradientDisplay);
    CallHook(h.FreeLowJitterSolver);
}

void OnRunStopButtons(TCoreTier& s, TCheckSwApplHandler* h) {
    if (OriginOf(h) == wcvFromProgramA) return;
    const bool anyChecked = h->GetValueForProgram() != 0;
    switch (h->LastBtnNumber()) {
        case rsbRun:
            // Pressing the lit Run button keeps it lit.
            if (anyChecked)
                SetRunControlRun(s);
            else
                h->SetValueOfCheckBoxVarFromProgram(rsbRun, true);
            break;
        case rsbStop: {
            const TCoreHooks& hooks = s.Core.Hooks;
            const bool segmented = hooks.IsSegmentedAcquisition && hooks.IsSegmentedAcquisition();
            // A segmented acquisition stops once its segments are complete.
            if (segmented && GetRunControlState(s) != rcsStop)
                CallHook(hooks.StopAfterSegmentedAcquisition);
            else
                SetRunControlStop(s);
            h->ChangeValueFromProgram(0);
            break;
        }
        case rsbSingle:
            if (anyChecked)
                SetRunControlSingle(s);
            else
                h->SetValueOfCheckBoxVarFromProgram(rsbSingle, true);
            break;
        default: break;
    }
}

void DefaultSetupAction(TCoreTier& s, TMainCommandAppleHandler* h) {
    const TCoreHooks& hooks = s.Core.Hooks;
    switch (h->LastMenuItem()) {
        case 3: CallHook(hooks.SaveSetupOfKind, 0, OriginOf(h) != wcvFromGPIBA); break;  // SaveAsDef
        case 1: CallHook(hooks.RecallSetup, 1); break;                                   // Factory
        case 2: CallHook(hooks.RecallSetup, 2); break;                                   // PowerOff
        default: CallHook(hooks.RecallSetup, 0); break;                                  // Default
    }
}

void CopyAction(TCoreTier& s, TMainCommandAppleHandler* h) {
    const int kind = h->RadioMenuChoicedItem();
    const int item = h->LastMenuItem() + (OriginOf(h) == wcvFromSwitcherA ? 100000 : 0);
    CallHook(s.Core.Hooks.SetEditMenuRadioActions, kind);
    CallHook(s.Core.Hooks.PostCopyMessage, kind, item);
}

void HelpAction(TCoreTier& s, TMainCommandAppleHandler* h) {
    const TCoreHooks& hooks = s.Core.Hooks;
    switch (h->LastMenuItem()) {
        case -1: CallHook(hooks.SwitchHelpModeOn); break;
        case 0: CallHook(hooks.ShowHelpContext, -5555); break;  // the help file's contents
        case 1: CallHook(hooks.ShowAboutBox); break;
        case 2: CallHook(hooks.ShowInstrumentInfo); break;
        default: break;
    }
}

void OnToolbarChange(TCoreTier& s, TCheckSwApplHandler* h) {
    if (OriginOf(h) == wcvFromProgramA) return;
    const TCoreHooks& hooks = s.Core.Hooks;
    const int menu = h->LastBtnNumber();
    const int side = h->WhoChangeSwitcher() == wchswRightBtn ? 1 : 0;
    if (side == 0 && NoSideMenuShown(s)) {
        // With no side menu shown the menu opens in a window: move the pointer off the button onto it.
        int x = 0, y = 0;
        const bool known = hooks.GetMousePointer && hooks.GetMousePointer(x, y);
        CallHook(hooks.AddNewMenu, menu, 0, side, 0);
        if (known) CallHook(hooks.SetMousePointer, x + 230, y);
    } else {
        CallHook(hooks.AddNewMenu, menu, 0, side, 0);
    }
}

}  // namespace

void RegisterSysControlCommands(TCoreTier& state) {
    TRootTreeSpider& root = state.Root();
    TMainCommandsState& c = Commands(state);
    TCoreTier* s = &state;

    c.ClrDispl = root.AddMainMenuCommand("*ClrDispl", "", -1, [s](TAppleHandler*) { ClearDisplay(*s); });
    c.RunControl = root.AddRadioSwCommand(
        "*RunControl", rcsStop, 0, false,
        [s](TAppleHandler* h) { Commands(*s).PreviousRunState = static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram(); },
        [s](TAppleHandler*) { ApplyRunControl(*s); }, "Stop,Single,Run");
    c.RunStop = root.AddCheckSwCommand(
        "SHADOW:RunStop", 0, 0, nullptr,
        [s](TAppleHandler* h) { OnRunStopButtons(*s, static_cast<TCheckSwApplHandler*>(h)); }, "c1,c2,C3");
    c.Autoscale = root.AddMainMenuCommand("*Autoscale", "", -1,
                                          [s](TAppleHandler*) { CallHook(s->Core.Hooks.StartAutoscale); });
    c.DefSetup = root.AddMainMenuCommand(
        "*DefSetup", "Default,Factory,PowerOff,SaveAsDef", -1,
        [s](TAppleHandler* h) { DefaultSetupAction(*s, static_cast<TMainCommandAppleHandler*>(h)); });
    c.Undo = root.AddMainMenuCommand("*Undo", "", -1, [s](TAppleHandler*) { s->Undo().ReplayUndoOrRedo(false, false); });
    c.Redo = root.AddMainMenuCommand("*Redo", "", -1, [s](TAppleHandler*) { s->Undo().ReplayUndoOrRedo(true, false); });
    c.Copy = root.AddMainMenuCommand(
        "*Copy", "FullScreen,FullWindow,ClientPart,InvClientPart,ScopeScreen,InvScopeScr", 1,
        [s](TAppleHandler* h) { CopyAction(*s, static_cast<TMainCommandAppleHandler*>(h)); });
    c.Help = root.AddMainMenuCommand("SHADOW:Help", "1,2,3", -1, [s](TAppleHandler* h) {
        HelpAction(*s, static_cast<TMainCommandAppleHandler*>(h));
    });
    c.Toolbar = root.AddCheckSwCommand(
        "SHADOW:Toolbar", 0, 0, nullptr,
        [s](TAppleHandler* h) { OnToolbarChange(*s, static_cast<TCheckSwApplHandler*>(h)); },
        "Chs,TBAcq,Trg,Displ,Save,Mark,Meas,Math,Hist,Eye,Mask,AWG,PPG,TDR/TDT,Optics,Util");
    c.Toolbar->SetRightButtonEnable(true);

    // "*Undo" and "*Redo" are disabled while the undo buffer has no step in their direction.
    TMainCommandAppleHandler* undo = c.Undo;
    TMainCommandAppleHandler* redo = c.Redo;
    state.Undo().OnUndoEmptyChanged = [undo](bool empty) { undo->SetDisabled(empty); };
    state.Undo().OnRedoEmptyChanged = [redo](bool empty) { redo->SetDisabled(empty); };
    undo->SetDisabled(state.Undo().UndoEmpty());
    redo->SetDisabled(state.Undo().RedoEmpty());
}

void ApplySysControls(TCoreTier& state) { ApplyRunControl(state); }

void ApplyRunControl(TCoreTier& state) {
    TMainCommandsState& c = Commands(state);
    const TCoreHooks& hooks = state.Core.Hooks;
    if (hooks.LimitTestHasRun && hooks.LimitTestHasRun() && !LimitTestOn(state)) CallHook(hooks.FillMeasResultTable);
    const int run = GetRunControlState(state);
    switch (run) {
        case rcsStop:
            CallHook(hooks.BreakAcquisition, false);
            c.RunStop->ChangeValueFromProgram(0);
            if (c.PreviousRunState != rcsStop) CallHook(hooks.StopAcquisitionAfterCount);
            break;
        case rcsSingle: c.RunStop->ChangeValueFromProgram(1u << rsbSingle); break;
        case rcsRun: c.RunStop->ChangeValueFromProgram(1u << rsbRun); break;
        default: break;
    }
    // The bad-segment finder works on a stopped acquisition only.
    if (TAppleHandler* finder = state.Root().FindHandlerOfFullMnemonic("Acq:Segment:FindBadSgmnt"))
        finder->SetDisabled(run != rcsStop);
    CallHook(state.Core.Hooks.ShowRunStateText, false);
}

int GetRunControlState(const TCoreTier& state) {
    const TRadioSwApplHandler* h = state.Core.MainCommands.RunControl;
    return ValueOr(h, rcsStop);
}

void SetRunControlState(TCoreTier& state, int runState) {
    if (TRadioSwApplHandler* h = Commands(state).RunControl) h->ChangeValueFromProgram(runState);
}

void SetRunControlStop(TCoreTier& state) { SetRunControlState(state, rcsStop); }
void SetRunControlSingle(TCoreTier& state) { SetRunControlState(state, rcsSingle); }
void SetRunControlRun(TCoreTier& state) { SetRunControlState(state, rcsRun); }

}  // namespace zs
