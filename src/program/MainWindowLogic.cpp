/*
 * Does the main window's work on the program state and leaves what needs the window itself to
 * hooks. The timer tick steps the acquisition, while other functions start and stop work with an
 * instrument and close the program. Flags in TMainWindowState tie them together: two busy flags
 * keep acquisition steps and end-of-acquisition processing from nesting, and AcquisitionSuspended,
 * set late in a close, ends the stepping. Starting work holds ReapplyAllSettings on while the
 * setup is recalled and InitAllVarsAndHandlers runs; stopping work turns it on again until the
 * next start.
 */
#include "program/MainWindowLogic.h"

#include "analysis/LimitTest.h"
#include "analysis/Markers.h"
#include "analysis/Measurements.h"
#include "analysis/histogram/DataBase.h"
#include "analysis/histogram/HistControl.h"
#include "analysis/math/MathFunctions.h"
#include "calibration/AccessCodes.h"
#include "calibration/AdjustmentTree.h"
#include "calibration/FrontPanel.h"
#include "display/DisplaySettings.h"
#include "integrity/EyeUnit.h"
#include "integrity/MaskUnit.h"
#include "signal/AwgSettings.h"
#include "signal/ChannelSettings.h"
#include "signal/PpgSettings.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

#include <unistd.h>

#include <stdexcept>

#include "common/DialogService.h"
#include "common/ScopedValue.h"
#include "core/InstrumentIdentity.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "display/DisplayServices.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcqStep.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/CalibratorOutput.h"
#include "instrument/Connection.h"
#include "instrument/GssSettings.h"
#include "instrument/TextProtocol.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "program/UtilitySideMenu.h"
#include "signal/UtilitySettings.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

TMainWindowState& W(TProgramState& st) { return st.Core.MainWindow; }

// Has to equal the number that the CurrentSamplingMode hook returns for roll mode, since
// MainAcquisitionTick compares the two directly.
constexpr int kRollMode = 2;

// The channels follow the model's channel count and the converter description the instrument reports.
void RefreshModelChannels(TProgramState& st) {
    // The channels are configured for the model first, so that the converter description is
    // applied to handlers that already fit the channel count.
    ConfigureForChannelCount(st);
    ApplyAdcInfoToChannelHandlers(st);
}

// Each module's routine that applies its settings again, in the order the modules depend on each
// other. An empty entry belongs to a module that is not built yet; it fills its place here.
const std::array<TNamedStep, 24> kReapplyOrder{{
    {"main commands", Step<ApplySysControls>},
    {"channels", Step<RefreshModelChannels>},
    {"timebase", Step<RefreshTimeBaseHandlers>},
    {"trigger", Step<RefreshTriggerHandlers>},
    {"acquisition", Step<RefreshAcqHandlers>},
    {"TDR/TDT", Step<RefreshTdrHandlers>},
    {"display", Step<UpdateDisplaySettingsForModel>},
    {"save and recall", Step<RefreshSaveSettings>},
    {"markers", Step<RefreshMarkerSettings>},
    {"measurements", Step<RefreshMeasSettings>},
    {"limit test", Step<RefreshLimitSettings>},
    {"math", Step<RefreshMathSettings>},
    {"zoom", Step<UpdateZoomSettingsForModel>},
    {"histograms", Step<RefreshHistSettings>},
    {"masks", Step<RefreshMaskSettings>},
    {"pattern generator", Step<RefreshPpgHandlers>},
    {"arbitrary waveform generator", Step<RefreshAwgHandlers>},
    {"eye diagrams", Step<RefreshEyeSettings>},
    {"calibrator output", Step<RefreshCalibratorOutputHandlers>},
    {"utility", Step<InitCalibrWhenState>},
    {"simulated generator", Step<RefreshGssHandlers>},
    {"adjustment", Step<RefreshCalibrationSettings>},
    {"zoom again", nullptr},
    {"time-base object", Step<RefreshTimeBaser>},
}};

// Reports a step of the start-up by name; InitAllVarsAndHandlers and the setup recall call it just
// before the step begins.
void Record(TProgramState& st, const std::string& step) { CallHook(st.Core.Startup.Recorder, step); }

}  // namespace

const std::array<TNamedStep, 24>& ReapplyOrder() { return kReapplyOrder; }

// ---------------------------------------------------------------------------------------------------

void MainTimerFired(TProgramState& st, TMainTimer timer) {
    // The auto-calibration, stop-button, overlay and copy timers work as one-shots: their case
    // switches them off, and whoever needs them again must switch them on.
    TCoreHooks& h = st.Core.Hooks;
    switch (timer) {
        case mtAcqProcess: MainAcquisitionTick(st); break;
        case mtVariablePersist:
            // While the acquisition is stopped the layers do not age, but the timer stays on, so
            // ageing goes on by itself after the next start.
            if (GetRunControlState(st) != rcsStop) {
                // The timer is off during the tick because serving remote clients inside it can
                // take time or run other work; a second tick must not start within the first.
                SetMainTimerEnabled(st, mtVariablePersist, false);
                if (st.Display.Panel)
                    // The remote clients are served between the layers the tick ages.
                    PersistenceTimerTick(st, [&st] { CallHook(st.Core.MainWindow.Hooks.ServeRemoteRequests); });
                SetMainTimerEnabled(st, mtVariablePersist, true);
            }
            break;
        case mtAutoCal:
            // Only notes that a check is due. The calibration itself is not started from the
            // timer.
            W(st).AutoCalCheckDue = true;
            SetMainTimerEnabled(st, mtAutoCal, false);
            break;
        case mtStopButton:
            SetMainTimerEnabled(st, mtStopButton, false);
            CallHook(st.Core.Hooks.ShowRunStateText, true);
            break;
        case mtFlagRegisterReading: break;
        case mtOverlayPaint:
            SetMainTimerEnabled(st, mtOverlayPaint, false);
            // The flag is set before the repaint is asked for, so it is already in place if the
            // repaint follows at once. Without a hook to post the repaint, the segment view is
            // applied directly.
            W(st).SegmentOverlayDue = true;
            if (W(st).Hooks.PostOverlayRepaint)
                W(st).Hooks.PostOverlayRepaint();
            else
                CallHook(h.ApplySegmentView);
            break;
        case mtCopy:
            SetMainTimerEnabled(st, mtCopy, false);
            CallHook(h.PerformDelayedCopy);
            break;
        default: break;
    }
}

void RunAcquisitionStep(TProgramState& st) {
    TMainWindowState& w = W(st);
    // Both flags are tested, so a step starts neither inside another step nor inside the
    // processing of finished channels. A refused call is dropped, not queued; the next tick tries
    // again.
    if (w.AcqStepBusy || w.AcqProcessingBusy) return;
    TFlagScope busy(w.AcqStepBusy);
    HookOr(st.Core.Hooks.AcqProcessStep, [&] { AcqProcessStep(st); });
}

void FinishEnabledChannelsGuarded(TProgramState& st) {
    TMainWindowState& w = W(st);
    // A dialog opened by the processing lets the timer fire again: the pass that is still showing it
    // must end before another one starts.
    if (w.AcqProcessingBusy || w.AcqStepBusy) return;
    TFlagScope busy(w.AcqProcessingBusy);
    // Runs with AcqProcessingBusy set, which also holds back RunAcquisitionStep: no new data is
    // stepped in while this pass is working or one of its dialogs is open.
    HookOr(st.Core.Hooks.FinishAcquisitionOfEnabledChannels, [&] { FinishAcquisitionOfEnabledChannels(st); });
}

void MainAcquisitionTick(TProgramState& st) {
    TMainWindowState& w = W(st);
    // The request is not cleared here, so a close that did not happen is asked for again on the
    // next tick.
    if (st.Instrument.QuitRequested) CallHook(w.Hooks.RequestClose);
    const int steps = st.Core.Link.CommErrorFlag ? 1 : 6;
    // AcquisitionSuspended is set by MainWindowCloseQuery once the close is certain. The busy flag
    // is tested for the case that this tick fires inside a step; the loop would then achieve
    // nothing but serve remote requests in the middle of that step.
    if (!w.AcquisitionSuspended && !w.AcqStepBusy)
        for (int i = 0; i < steps; ++i) {
            RunAcquisitionStep(st);
            // Between the steps, not only once a tick, so that a remote query waits for one step at most.
            CallHook(w.Hooks.ServeRemoteRequests);
        }
    const TCoreHooks& h = st.Core.Hooks;
    if (h.CurrentSamplingMode && h.CurrentSamplingMode() == kRollMode) {
        // With six steps a tick, five ticks only count and the sixth resets the counter and
        // finishes the channels. With the link in error steps is 1, so each tick does it. The
        // comparison is >= because steps can drop from 6 to 1 while the counter already stands
        // higher.
        if (++w.SlowModeTickCount >= steps) {
            w.SlowModeTickCount = 0;
            FinishEnabledChannelsGuarded(st);
        }
    }
    // A step or a remote request may have switched the timer off; the tick keeps itself alive
    // here.
    if (!MainTimerEnabled(st, mtAcqProcess)) SetMainTimerEnabled(st, mtAcqProcess, true);
    // Stopped with nothing to read or to reconnect: the refresh pass alone runs, at the slow pace.
    const bool idle = GetRunControlState(st) == rcsStop && !st.Instrument.AcqStreamingFlag &&
                      !st.Instrument.BreakDrainFlag && !st.Core.Link.CommErrorFlag;
    SetAcquisitionTickSlow(st, idle);
    // Outside the acquisition path: what it raised is shown now.
    ShowPostedAnalysisMessages(st);
    PollSrdLimitTimers(st);
    ServeFrontPanelAlarmAfterBreak(st);
}

// ---------------------------------------------------------------------------------------------------
void MainWindowShown(TProgramState& st) {
    TMainWindowState& w = W(st);
    if (st.Instrument.UnitReadyFlag || w.StartupMessagePosted) return;
    // Set before the message is posted, so a further show event during the call cannot post it a
    // second time.
    w.StartupMessagePosted = true;
    CallHook(w.Hooks.PostStartupMessage);
    CallHook(st.Core.Hooks.ApplyGuiControl);
}

void InitAllVarsAndHandlers(TProgramState& st) {
    TCoreHooks& h = st.Core.Hooks;
    const bool connected = IsInstrumentConnected(st);
    const bool four = st.Core.Identity.ModelTables.HasFourChannels();
    // Pages, disabled panels and menus depend on the model and on whether an instrument is
    // connected, so they are brought up to date before the modules apply their settings.
    CallHook(h.SetUtilityDisabledPages, UtilityDisabledPages(connected, four));
    SetSideMenuDisabledPanels(st, SMTDR, TdrSideMenuDisabledPages(st));
    CallHook(h.SetModelSensitiveMenus);
    // With the memory of sent values cleared, settings applied below are not held back for
    // equalling what was sent before.
    CallHook(st.Instrument.Hooks.ClearOldSentValues);
    // Stays in force to the end of the function, so the update of the signal sources and the front
    // panel poll also run under it.
    TFlagScope init(W(st).InitializingHandlers);
    for (const TNamedStep& step : kReapplyOrder) {
        // The name is recorded before the step runs, so after a failure the last record names the
        // step that was under way. Empty entries are recorded too, though nothing runs for them.
        Record(st, std::string("apply ") + step.Name);
        if (step.Run) step.Run(st);
    }
    TRootTreeSpider& root = st.Root();
    TSignalSourceHooks& sh = st.Signal.SignalSources.Hooks;
    // Both hooks are set before the sources are updated below, so that the update can already pass
    // its bits to the handler tree. They refer to the root, which must outlive them.
    sh.SetDisablityOfSignalSource = [&root](uint64_t bits) { root.SetDisablityOfSignalSource(bits); };
    sh.SetHiddenOfSourceToSpider = [&root](uint64_t bits) { root.SetHiddenOfSourceToSpider(bits); };
    st.Signal.SignalSources.UpdateEnablitiOfSourcesHandlers_Set_TB_Smart();
    st.Core.UndefinedValueText = "  " + st.Env().Text("Undefined");
    if (HasFrontPanel(st)) {
        const TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
        // MainWindowCloseQuery switches this interrupt off again under the same condition; the two
        // tests have to be changed together.
        if (IsVersionAtLeastC(id)) SendOnOff(st, "Probe:IntrptEnbl", true);
        if (IsVersionAtLeastB(id)) PollFrontPanel(st, true);
    }
}

bool StartWorkWithCurrentUnit(TProgramState& st) {
    TMainWindowState& w = W(st);
    TCoreHooks& h = st.Core.Hooks;
    TInstrumentState& in = st.Instrument;
    CallHook(w.Hooks.ShowScreenAndStrips);
    TLinkSetupMessages messages(st);
    // The only way out with false. It comes before ReapplyAllSettings and UnitReadyFlag are
    // touched, so both keep the values they had.
    if (!QueryInstrumentVersions(st)) {
        st.Env().DialogService().Ask("Error", "Error Reading the Individual Information from the Instruments.", {"Yes"},
                                     0);
        return false;
    }
    const bool connected = IsInstrumentConnected(st);
    auto info = [&](const std::string& text) {
        if (w.Hooks.ShowMessageOnce)
            w.Hooks.ShowMessageOnce(text);
        else
            st.Env().DialogService().ShowMessage(text);
    };
    if (IsOneChannelModel(st.Core.Identity.ModelCode) && h.IsPllLocked && !h.IsPllLocked()) info("Crash PLL");
    // Without an instrument the tables are set from the chosen model here; the channel count used
    // further down is read from them.
    if (!connected) SetModelTables(st);
    if (connected) CallHook(h.RunHardwareSelfTest);
    if (HasFrontPanel(st)) {
        // A missing hook counts as "not found". The search also runs without an instrument, but
        // its failure is reported only when one is connected.
        const bool found = h.FindFrontPanel && h.FindFrontPanel();
        if (connected && !found) info("Front Panel is absent");
    }
    CallHook(w.Hooks.SetCaption, BuildMainCaption(st));
    CallHook(h.ApplyModelChannelCount, st.Core.Identity.ModelTables.ChannelCount());
    CallHook(h.DisableLowJitterTriggerSettings);
    SetAllSignalsAbsent(st.Signal);
    // From here until the flag falls, the settings treat a change as a reading of the instrument's
    // state and run it even if the value is the same. Both the recall and InitAllVarsAndHandlers
    // must lie within this span, or unchanged values would not reach the new instrument.
    st.Env().ReapplyAllSettings = true;
    in.UnitReadyFlag = false;
    CallHook(h.ReadChannelsAdcInfo);
    CallHook(in.Hooks.ReadAllCalibrationFlash);
    SendOnOff(st, "Test:Other:RunDebug", false);
    CallHook(h.SetTriggerSourceChoicesForModel);
    // Shift held at the start picks the factory setup, otherwise the user's default is recalled.
    // The recall comes before InitAllVarsAndHandlers, which then applies the recalled values for
    // this model.
    Record(st, st.Core.Startup.ShiftHeldAtStart ? "recall factory setup" : "recall user default setup");
    RecallSetup(st, st.Core.Startup.ShiftHeldAtStart ? rmFactory : rmUserDefault);
    InitAllVarsAndHandlers(st);
    st.Env().ReapplyAllSettings = false;
    // The unit is declared ready only after its settings are applied, and the acquisition starts
    // after that.
    in.UnitReadyFlag = true;
    ResetInstrumentState(st);
    SetRunControlRun(st);
    // Undo is enabled late, after the recall and the setup of the handlers are done.
    st.Undo().SetEnabled(true);
    CallHook(h.UpdateMainToolbarItems);
    CallHook(h.OpenSideMenusAtStart, GetSideMenuPlacement(st));
    return true;
}

void StoptWorkWithCurrentUnit(TProgramState& st) {
    TMainWindowState& w = W(st);
    // The service entries were opened for the instrument that goes (or at once, in demo mode): its
    // adjustment menu closes while its link is still there, and the next instrument asks for the codes.
    for (int side : {somLeft, somRight})
        if (SideMenuShownOn(st, side) == SMAdjustment) FreeSideMenuFormOfSide(st, side);
    DropAccessGrants(st.Calibration.Access);
    st.Undo().ClearUndoRedoObject();
    {
        // The scope ends right after the stop, so IsStopWorkInProgress answers true during the
        // stop itself and not for the lines below.
        TFlagScope stopping(w.StoppingWork);
        SetRunControlStop(st);
    }
    // Left on deliberately: StartWorkWithCurrentUnit clears it once the next instrument has its
    // settings.
    st.Env().ReapplyAllSettings = true;
    st.Instrument.UnitReadyFlag = false;
}

// ---------------------------------------------------------------------------------------------------
std::string ActiveRemoteClientsText(TProgramState& st) {
    std::string text = st.Env().Text("ActiveCOMclient");
    std::string who;
    if (st.Core.Remote)
        for (const std::string& c : st.Core.Remote->ClientDescriptions()) who += (who.empty() ? "" : ", ") + c;
    std::string what = st.Env().Text("ActiveCOMclientWhat");
    // Only the first "%s" and the first "%d" are filled in, with the client names and the process
    // number. Two clients A and B give "A, B"; a translated text without a placeholder is used as
    // it stands.
    if (const size_t at = what.find("%s"); at != std::string::npos) what.replace(at, 2, who);
    if (const size_t at = what.find("%d"); at != std::string::npos) what.replace(at, 2, std::to_string(::getpid()));
    return text + ":\r\n" + what;
}

bool MainWindowCloseQuery(TProgramState& st, bool forced) {
    TMainWindowState& w = W(st);
    TCoreHooks& h = st.Core.Hooks;
    // A lost link skips the whole sequence: nothing can reach the instrument, so nothing is asked either.
    if (st.Core.Link.CommErrorFlag) return true;
    // A close asked for by a signal waits for nobody: its messages go to stderr and each question takes the
    // answer that writes nothing to the instrument and keeps nothing open.
    TNonInteractiveDialogService unattended;
    // Declared after the substitute service, so it is destroyed first and the former service is
    // back in place before the substitute goes. An unforced close sets the same service again and
    // changes nothing.
    TScopedValue<IDialogService*> dialogs(st.Env().Dialogs, forced ? &unattended : st.Env().Dialogs);
    // Thrown before Closing is set or the acquisition is touched, so the program goes on working
    // as before.
    if (!forced && st.Core.RemoteClientsConnected()) throw std::runtime_error(ActiveRemoteClientsText(st));
    CallHook(h.WarnAboutAdjustmentChanges);
    // Set before the first break, so the link already sees the window closing while the
    // acquisition comes to rest.
    w.Closing = true;
    BreakAcquisition(st, false);
    SetRunControlStop(st);
    if (HasFrontPanel(st) && IsVersionAtLeastC(st.Core.Identity.InstrumentIdentity))
        SendOnOff(st, "Probe:IntrptEnbl", false);
    BreakAcquisition(st, true);
    if (h.CalibrationFlashChanged && h.CalibrationFlashChanged()) {
        // Storing needs someone's Yes: the default (Return, a run without a window, a signal) is No.
        const int a = st.Env().DialogService().Ask("Confirmation", st.Env().Text("QueSaveCalibration"),
                                                   {"Yes", "No", "Cancel"}, 1);
        // Cancel (2) and a dialog closed without an answer (below 0) keep the program open, and
        // Closing is taken back. Yes (0) stores the calibration; No (1) goes on without storing.
        if (a == 2 || a < 0) {
            w.Closing = false;
            return false;
        }
        if (a == 0) CallHook(h.StoreChangedCalibrationFlash);
    }
    // Saved only after the question above, when the close can no longer be cancelled.
    SavePowerOffSetup(st);
    // From here on MainAcquisitionTick takes no more steps, even if its timer still fires before
    // the window is gone.
    w.AcquisitionSuspended = true;
    BreakAcquisition(st, false);
    CallHook(h.StartFlagRegisterReading);
    return true;
}

}  // namespace zs
