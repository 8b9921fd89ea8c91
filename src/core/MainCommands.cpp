/*
 * Registers the system commands as settings and carries out their effects, mostly through the
 * hooks in Core.Hooks. The run state is the value of the RunControl handler. A press on the Run,
 * Stop or Single button reaches OnRunStopButtons, which sets RunControl; its change procedure
 * calls ApplyRunControl, which adjusts the acquisition and writes the matching button back. The
 * button handler ignores changes made by the program, so this feedback ends there. Registration
 * must come before ApplyRunControl, which uses the RunStop handler without a null test.
 */
#include "core/MainCommands.h"

#include <stdexcept>
#include <string>

#include "core/CommonCommands.h"
#include "core/CoreTier.h"
#include "core/SaveRecall.h"
#include "core/SideMenuState.h"

namespace zs {

namespace {

TMainCommandsState& Commands(TCoreTier& st) { return st.Core.MainCommands; }

TWhoChangedVariable CommandOrigin(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert(); }

// The pattern search starts its scan again; every later module clears what it shows and has counted.
void ClearDisplay(TCoreTier& st) {
    Commands(st).PatternScanRestartRequested = true;
    CallHook(st.Core.Hooks.ClearDisplay);
}

// Turns a button press into a run state. Changes of program origin return at once, because
// ApplyRunControl rewrites the same buttons and would otherwise trigger this procedure again.
void OnRunStopButtons(TCoreTier& st, TCheckSwApplHandler* h) {
    if (CommandOrigin(h) == wcvFromProgramA) return;
    // SetRunControlState changes RunControl as the program, and the RunControl change procedure
    // leaves autoscale alone for that origin. A button press therefore has to cancel autoscale
    // here.
    HookTrue(st.Core.Hooks.CancelAutoscale);
    // The value is a mask with one bit per button. Zero means the press has just put out the last
    // lit one.
    const bool anyChecked = h->GetValueForProgram() != 0;
    switch (h->LastBtnNumber()) {
        case rsbRun:
            // Pressing the lit Run button keeps it lit.
            if (anyChecked)
                SetRunControlRun(st);
            else
                h->SetValueOfCheckBoxVarFromProgram(rsbRun, true);
            break;
        case rsbStop: {
            const TCoreHooks& hooks = st.Core.Hooks;
            // An unset hook counts as not segmented, so Stop then takes effect at once.
            const bool segmented = hooks.IsSegmentedAcquisition && hooks.IsSegmentedAcquisition();
            // A segmented acquisition stops once its segments are complete.
            if (segmented && GetRunControlState(st) != rcsStop)
                CallHook(hooks.StopAfterSegmentedAcquisition);
            else
                SetRunControlStop(st);
            // Stop acts as a push button and is not left lit. Clearing the mask here also covers
            // the segmented path, which leaves RunControl unchanged for now.
            h->ChangeValueFromProgram(0);
            break;
        }
        case rsbSingle:
            if (anyChecked)
                SetRunControlSingle(st);
            else
                h->SetValueOfCheckBoxVarFromProgram(rsbSingle, true);
            break;
        default: break;
    }
}

// The user hears of a save that failed in a message; a remote client in its error reply.
void SaveDefaultSetup(TCoreTier& st, bool remote) {
    const auto& save = st.Core.Hooks.SaveSetupOfKind;
    if (!save) return;
    std::string why;
    // A reason is collected only for a remote client, and only then does a failure become an
    // exception. A failed local save returns normally.
    if (!save(0, remote ? &why : nullptr) && remote) throw std::runtime_error(why);
}

// Item numbers follow the mnemonic list given at registration: Default 0, Factory 1, PowerOff 2,
// SaveAsDef 3. A number outside 1 to 3 recalls the default setup.
void DefaultSetupAction(TCoreTier& st, TMainCommandAppleHandler* h) {
    const TCoreHooks& hooks = st.Core.Hooks;
    // Emptied before the recall, so that the check at the end reports only lines skipped by this
    // one.
    st.Core.SaveRecall.LastSetupFaults.clear();
    switch (h->LastMenuItem()) {
        case 3: SaveDefaultSetup(st, CommandOrigin(h) == wcvFromGPIBA); break;  // SaveAsDef
        case 1: CallHook(hooks.RecallSetup, 1); break;                          // Factory
        case 2: CallHook(hooks.RecallSetup, 2); break;                          // PowerOff
        default: CallHook(hooks.RecallSetup, 0); break;                         // Default
    }
    // A remote client learns of the lines a recall skipped.
    if (h->LastMenuItem() != 3 && CommandOrigin(h) == wcvFromGPIBA) ThrowIfSetupLinesSkipped(st);
}

void CopyAction(TCoreTier& st, TMainCommandAppleHandler* h) {
    const int kind = h->RadioMenuChoicedItem();
    // The posted number carries both the item and its origin: item 2 is posted as 2, but as 100002
    // when it was chosen through the switcher.
    const int item = h->LastMenuItem() + (CommandOrigin(h) == wcvFromSwitcherA ? 100000 : 0);
    CallHook(st.Core.Hooks.SetEditMenuRadioActions, kind);
    CallHook(st.Core.Hooks.PostCopyMessage, kind, item);
}

void HelpAction(TCoreTier& st, TMainCommandAppleHandler* h) {
    const TCoreHooks& hooks = st.Core.Hooks;
    switch (h->LastMenuItem()) {
        case -1: CallHook(hooks.SwitchHelpModeOn); break;
        case 0: CallHook(hooks.ShowHelpContext, -5555); break;  // the help file's contents
        case 1: CallHook(hooks.ShowAboutBox); break;
        case 2: CallHook(hooks.ShowInstrumentInfo); break;
        default: break;
    }
}

// Opens the menu that belongs to the pressed toolbar button, on side 1 for the right mouse button
// and on side 0 otherwise.
void OnToolbarChange(TCoreTier& st, TCheckSwApplHandler* h) {
    if (CommandOrigin(h) == wcvFromProgramA) return;
    const TCoreHooks& hooks = st.Core.Hooks;
    const int menu = MenuOfToolbarButton(h->LastBtnNumber());
    const int side = h->WhoChangeSwitcher() == wchswRightBtn ? 1 : 0;
    if (side == 0 && !HookTrue(hooks.SideMenusShown)) {
        // With no side menu shown the menu opens in a window: move the pointer off the button onto it.
        int x = 0, y = 0;
        // The position is read before the menu opens and applied after it, so the shift counts
        // from where the press happened: x = 100 becomes 330. If the position cannot be read, the
        // pointer stays put.
        const bool known = hooks.GetMousePointer && hooks.GetMousePointer(x, y);
        CallHook(hooks.AddNewMenu, menu, 0, side, 0);
        if (known) CallHook(hooks.SetMousePointer, x + 230, y);
    } else {
        CallHook(hooks.AddNewMenu, menu, 0, side, 0);
    }
}

}  // namespace

// The command procedures keep a pointer to st, so st must stay at the same address for as long as
// the handlers can call them.
void RegisterSysControlCommands(TCoreTier& st) {
    TRootTreeSpider& root = st.Root();
    TMainCommandsState& c = Commands(st);
    TCoreTier* p = &st;

    c.ClrDispl = root.AddMainMenuCommand("*ClrDispl", "", -1, [p](TAppleHandler*) { ClearDisplay(*p); });
    c.RunControl =
        root.AddRadioSwCommand("*RunControl", {.InitVal = rcsStop,
                                               .BeforeChange =
                                                   [p](TAppleHandler* h) {
                                                       // Taken before the change, while the handler still
                                                       // holds the old value. ApplyRunControl needs it to
                                                       // tell a stop after running from a stop that was
                                                       // already in force.
                                                       Commands(*p).PreviousRunState =
                                                           static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram();
                                                   },
                                               .AfterChange =
                                                   [p](TAppleHandler* h) {
                                                       // A user's or a client's run state ends autoscale,
                                                       // whose Singles would run on under it.
                                                       if (CommandOrigin(h) != wcvFromProgramA)
                                                           HookTrue(p->Core.Hooks.CancelAutoscale);
                                                       ApplyRunControl(*p);
                                                   },
                                               .ItemMnemonics = "Stop,Single,Run"});
    // The positions of the three items must match TRunStopButton, whose values serve as button
    // numbers and as bit positions in the mask.
    c.RunStop = root.AddCheckSwCommand(
        "SHADOW:RunStop",
        {.AfterChange = [p](TAppleHandler* h) { OnRunStopButtons(*p, static_cast<TCheckSwApplHandler*>(h)); },
         .ItemMnemonics = "c1,c2,C3"});
    c.Autoscale = root.AddMainMenuCommand("*Autoscale", "", -1,
                                          [p](TAppleHandler*) { CallHook(p->Core.Hooks.StartAutoscale, 0, 0); });
    // The order of these mnemonics fixes the item numbers that DefaultSetupAction tests.
    c.DefSetup = root.AddMainMenuCommand("*DefSetup", "Default,Factory,PowerOff,SaveAsDef", -1, [p](TAppleHandler* h) {
        DefaultSetupAction(*p, static_cast<TMainCommandAppleHandler*>(h));
    });
    c.Undo =
        root.AddMainMenuCommand("*Undo", "", -1, [p](TAppleHandler*) { p->Undo().ReplayUndoOrRedo(false, false); });
    c.Redo = root.AddMainMenuCommand("*Redo", "", -1, [p](TAppleHandler*) { p->Undo().ReplayUndoOrRedo(true, false); });
    c.Copy =
        root.AddMainMenuCommand("*Copy", "FullScreen,FullWindow,ClientPart,InvClientPart,ScopeScreen,InvScopeScr", 1,
                                [p](TAppleHandler* h) { CopyAction(*p, static_cast<TMainCommandAppleHandler*>(h)); });
    c.Help = root.AddMainMenuCommand("SHADOW:Help", "1,2,3", -1, [p](TAppleHandler* h) {
        HelpAction(*p, static_cast<TMainCommandAppleHandler*>(h));
    });
    // The position of a mnemonic is the button number handed to MenuOfToolbarButton, so reordering
    // the list changes which menu a button opens.
    c.Toolbar = root.AddCheckSwCommand(
        "SHADOW:Toolbar",
        {.AfterChange = [p](TAppleHandler* h) { OnToolbarChange(*p, static_cast<TCheckSwApplHandler*>(h)); },
         .ItemMnemonics = "Chs,TBAcq,Trg,Displ,Save,Mark,Meas,Math,Hist,Eye,Mask,AWG,PPG,TDR/TDT,Optics,Util"});
    // Lets right presses through, from which OnToolbarChange derives side 1.
    c.Toolbar->SetRightButtonEnable(true);

    // "*Undo" and "*Redo" are disabled while the undo buffer has no step in their direction.
    TMainCommandAppleHandler* undo = c.Undo;
    TMainCommandAppleHandler* redo = c.Redo;
    st.Undo().OnUndoEmptyChanged = [undo](bool empty) { undo->SetDisabled(empty); };
    st.Undo().OnRedoEmptyChanged = [redo](bool empty) { redo->SetDisabled(empty); };
    // The two callbacks report later changes only, so the present state of the undo buffer is
    // applied once by hand.
    undo->SetDisabled(st.Undo().UndoEmpty());
    redo->SetDisabled(st.Undo().RedoEmpty());
    RegisterCommonCommands(st);
}

void ApplySysControls(TCoreTier& st) { ApplyRunControl(st); }

// Brings the acquisition, the buttons and the tick pace in line with the current run state. It
// also runs without a change, from ApplySysControls, so it reads the state from the handler.
void ApplyRunControl(TCoreTier& st) {
    TMainCommandsState& c = Commands(st);
    const TCoreHooks& hooks = st.Core.Hooks;
    if (HookTrue(hooks.LimitTestHasRun) && !HookTrue(hooks.IsLimitTestOn)) CallHook(hooks.FillMeasResultTable);
    const int run = GetRunControlState(st);
    switch (run) {
        case rcsStop:
            CallHook(hooks.BreakAcquisition, false);
            c.RunStop->ChangeValueFromProgram(0);
            // Requested only when the state before the last change was Single or Run.
            if (c.PreviousRunState != rcsStop) CallHook(hooks.StopAcquisitionAfterCount);
            break;
        case rcsSingle:
            // The mask lights one button: Single gives 1 << 2 = 4, and Run below gives 1 << 0 = 1.
            c.RunStop->ChangeValueFromProgram(1u << rsbSingle);
            // The acquisition starts at once, and its ticks follow each other for a while.
            st.Core.MainWindow.SingleFastUntil = std::chrono::steady_clock::now() + kSingleFastPace;
            // Must follow the setting of SingleFastUntil, which this call compares with the clock.
            // In the other order a new Single could get the 1 ms pace instead of 0 ms.
            SetAcquisitionTickSlow(st, false);
            break;
        case rcsRun:
            c.RunStop->ChangeValueFromProgram(1u << rsbRun);
            SetAcquisitionTickSlow(st, false);
            break;
        default: break;
    }
    // The segment settings follow the run state: the bad-segment finder works on a stopped segmented record only.
    CallHook(hooks.ApplySegmentEnabling);
    CallHook(st.Core.Hooks.ShowRunStateText, false);
}

int GetRunControlState(const TCoreTier& st) {
    const TRadioSwApplHandler* h = st.Core.MainCommands.RunControl;
    return ValueOr(h, rcsStop);
}

// Does nothing while RunControl is not registered. The change counts as the program's own, so it
// does not cancel autoscale, which sets Singles itself.
void SetRunControlState(TCoreTier& st, int runState) {
    if (TRadioSwApplHandler* h = Commands(st).RunControl) h->ChangeValueFromProgram(runState);
}

void SetRunControlStop(TCoreTier& st) { SetRunControlState(st, rcsStop); }
void SetRunControlSingle(TCoreTier& st) { SetRunControlState(st, rcsSingle); }
void SetRunControlRun(TCoreTier& st) { SetRunControlState(st, rcsRun); }

}  // namespace zs
