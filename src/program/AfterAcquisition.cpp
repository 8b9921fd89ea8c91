/*
 * Walks two fixed tables of stages, one for a completed acquisition and one for the refresh, and
 * calls each due row's function in table order. The refresh table is itself a row of the first
 * table, near its end, and can also be run alone. Both entry points and the continuation go
 * through RunPass, which keeps the stopping place in st.AfterAcquisition, so that a pass out of
 * time can return to its caller and go on later. A new pass first finishes the one still pending,
 * since starting clears that shared progress. The installed hooks connect the acquisition engine
 * to these entry points.
 */
#include "program/AfterAcquisition.h"

#include <array>
#include <chrono>

#include "analysis/Autoscale.h"
#include "analysis/Markers.h"
#include "analysis/Measurements.h"
#include "analysis/histogram/DataBase.h"
#include "analysis/histogram/HistControl.h"
#include "calibration/AutocalRun.h"
#include "calibration/AutocalSession.h"
#include "calibration/FrontPanel.h"
#include "core/LanguageTexts.h"
#include "core/MainWindowState.h"
#include "display/DisplayPages.h"
#include "display/DisplayServices.h"
#include "display/ScreenLabels.h"
#include "display/StatusTexts.h"
#include "display/ZoomZones.h"
#include "framework/HandlerKinds.h"
#include "instrument/AcqCycle.h"
#include "integrity/EyeUnit.h"
#include "integrity/JitterUnit.h"
#include "integrity/MaskUnit.h"
#include "integrity/TdrMeas.h"
#include "integrity/TdrWizard.h"
#include "program/DisplayPagesWiring.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/OEConverter.h"
#include "signal/PatternSearch.h"
#include "signal/Recalculation.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"
#include "signal/UtilitySettings.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

using TStage = TAfterAcquisitionStage;

bool XYScreenShown(const TProgramState& st, const TAcqPass&) { return IsXYScreenFormat(GetEffectiveScreenFormat(st)); }

// Due test of the trigger frequency row; the calibration check repeats the condition in its own
// Due. Within a whole pass the flag comes from FromTick, through RefreshPart.
bool Periodic(const TProgramState&, const TAcqPass& pass) { return !pass.SkipPeriodic; }

// Declared ahead because the first table names it as a row, while its body needs the second table,
// which is defined after the first.
bool RefreshPart(TProgramState& st, const TAcqPass& pass);

// Later stages read what earlier ones produced: the order is the program's.
const std::array kAfterAcquisition{
    TStage{.Name = "optical converter",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { OEConverterAcquisitionHook(st); }},
    TStage{.Name = "auto-save",
           .Run = [](TProgramState& st, const TAcqPass&) { AutoSaveAcquiredSignals(st); },
           .Due = [](const TProgramState& st, const TAcqPass&) { return AutoSaveDue(st); }},
    // Before the stages that may take the acquisition: the page names the scales of every record, also of
    // those an autoscale or a jitter run takes for itself (the refresh's row then adds the functions').
    TStage{.Name = "scales of the record",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { st.Display.ZoomDefinedScales.Update(st); }},
    TStage{.Name = "autoscale",
           .OfModule = true,
           .Takes = [](TProgramState& st, const TAcqPass&) { return AutoscaleNextSignal(st); }},
    TStage{.Name = "ADC calibration",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { StepRunningCalibration(st, akAdc); }},
    TStage{.Name = "channel calibration",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { StepRunningCalibration(st, akChannels); }},
    TStage{.Name = "timebase calibration",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { StepRunningCalibration(st, akTimebase); }},
    TStage{.Name = "pattern-trigger search",
           .OfModule = true,
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   // Form is null while no search form exists, and the stage then does nothing.
                   // The row is a Run and not a Takes, so the acquisition goes on to the later
                   // stages even while a search is using it.
                   if (TFindPatternTrig* form = st.Signal.PatternSearch.Form)
                       form->ContinueAutoFindPatternLengthAndAddDivider();
               }},
    TStage{.Name = "jitter",
           .OfModule = true,
           .Takes = [](TProgramState& st, const TAcqPass&) { return JitterTakesAcquisition(st); }},
    TStage{.Name = "signal states",
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateSignalStatusAfterAcquisition(st); }},
    TStage{.Name = "math and spectra",
           .Run = [](TProgramState& st, const TAcqPass&) { ReCalculateFuncAndSpectrGdeNado(st.Signal); }},
    TStage{.Name = "TDR/TDT normalization",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { TdrNormalizationStep(st); }},
    TStage{.Name = "XY",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   // The status goes through two states here: calculated, with the signature of
                   // the present function settings stored beside it, and painted only once
                   // PaintXYSignal has returned.
                   TStatusSignalov& status = st.Signal.SignalStatus;
                   status.SetSigStatus(snXY, ssCalculated);
                   status.SetIntegralArgumena(snXY, FunctionSettingsSignature(st.Signal, snXY));
                   PaintXYSignal(st);
                   status.SetSigStatus(snXY, ssPainted);
               },
           .Due = XYScreenShown},
    TStage{.Name = "channels painted",
           .Run = [](TProgramState& st, const TAcqPass&) { MarkCalculatedChannelsPainted(st); }},
    TStage{
        .Name = "top texts", .OfModule = true, .Run = [](TProgramState& st, const TAcqPass&) { FeedTopTextZones(st); }},
    TStage{.Name = "colour grade",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { CheckGradientDisplay(st); }},
    TStage{.Name = "markers",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { RefreshMarkerReadouts(st); }},
    TStage{.Name = "heterogeneity",
           .OfModule = true,
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   if (st.Signal.Tdr.Heterogeneity.FHeterogeneityEnable) ReDrawHotAndDigit(st);
               }},
    TStage{.Name = "histogram",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { HistogramAfterAcquisition(st); }},
    TStage{.Name = "eye diagram",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { ProcessEyeAcquisition(st); }},
    TStage{.Name = "waveform database",
           .OfModule = true,
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   // The acquisition is added before the drawing, so that the picture of the
                   // database already includes it. The mask test row comes after this one.
                   AddSignalToDB(st);
                   DrawDatabaseIfVisible(st);
               }},
    TStage{.Name = "mask test",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { MaskTestAfterAcquisition(st); }},
    TStage{.Name = "marker controls",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { FollowMarkerSources(st); }},
    TStage{.Name = "status texts",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { ShowRunStateText(st, false); }},
    TStage{.Name = "stop after N acquisitions",
           .Run = [](TProgramState& st, const TAcqPass&) { StopAfterRunUntilCount(st); }},
    // A roll-mode pass from the tick leaves the periodic work to the passes between the ticks.
    TStage{.Name = "refresh", .Part = RefreshPart},
    // A position change leaves the level controls to the first acquisition after it.
    TStage{.Name = "deferred channel action",
           .OfModule = true,
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   // Without the pending flag this row costs nothing. It stands after the refresh,
                   // so when the refresh stops for lack of time, this row waits until a
                   // continuation has finished it.
                   if (st.Signal.Channels.LevelControlsRefreshPending) RefreshLevelControls(st);
               }},
};

// The refresh table, run as the "refresh" row of a whole pass or alone. Its one row with a Part is
// "measurements", so a refresh can stop only there. The rows after it, from the TDR/TDT
// measurements to the zoom frames, then wait for the continuation, while the rows before it are
// not run again.
const std::array kAfterAcquisitionUpdate{
    TStage{.Name = "counter reset", .Run = [](TProgramState& st, const TAcqPass&) { ApplyPendingCounterReset(st); }},
    TStage{.Name = "signal under the mouse",
           .Run = [](TProgramState& st, const TAcqPass&) { CheckMousedSignalOnScreens(st); }},
    TStage{.Name = "hidden sources",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { NotifyTdrHiddenSources(st); }},
    TStage{
        .Name = "memory bars", .OfModule = true, .Run = [](TProgramState& st, const TAcqPass&) { UpdateMemoBars(st); }},
    TStage{.Name = "trigger frequency",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateTriggerFrequencyMeasurement(st, false); },
           .Due = Periodic},
    TStage{.Name = "language",
           .OfModule = true,
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   // The cast gives null when the handler is not found or is of another kind; 0 is
                   // handed to ValueOr as the fallback for that case.
                   const auto* lang =
                       dynamic_cast<const TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("Shadow:Lang"));
                   ServePendingLanguageSwitch(st, ValueOr(lang, 0));
               }},
    TStage{.Name = "marker readouts",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { RefreshMarkerReadouts(st); }},
    TStage{.Name = "zoom zone signals",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { RepaintZoomZoneSignals(st); }},
    TStage{.Name = "mask layers",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { RestoreMaskLayers(st); }},
    TStage{.Name = "deferred requests", .Run = [](TProgramState& st, const TAcqPass&) { ServeSaveRecallRequests(st); }},
    TStage{.Name = "histogram from the database",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { HistogramInRepaintPass(st); }},
    TStage{.Name = "mask test on the database",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { MaskTestOnDatabase(st); }},
    TStage{.Name = "eye from the database",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { ProcessEyeDatabase(st); }},
    // In parts when the pass has a time: the next acquisition waits for its end.
    TStage{.Name = "measurements",
           .Part = [](TProgramState& st,
                      const TAcqPass& pass) { return RecalcMeasurementsAfterAcquisition(st, pass.Until); }},
    TStage{.Name = "TDR/TDT measurements",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateTdrMeasurements(st); }},
    TStage{.Name = "result pages",
           .OfModule = true,
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   // The page is synchronized before it is updated. RefreshPart does not pass
                   // RefreshPages on, so this row is not due in the refresh of a whole pass, only
                   // in a refresh run alone that asks for it.
                   SyncMeasurePage(st);
                   st.Display.Pages.PageControl.UpdatePage();
               },
           .Due = [](const TProgramState&, const TAcqPass& pass) { return pass.RefreshPages; }},
    TStage{.Name = "zoom scales",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { st.Display.ZoomDefinedScales.Update(st); }},
    // The autocalibration timer fired since the last pass, and no calibration runs. The instrument's
    // temperature and its probe alarm are asked for without waiting: the check stays due, and goes on at
    // a later pass, until their answers have come.
    TStage{.Name = "calibration check",
           .Run =
               [](TProgramState& st, const TAcqPass& pass) {
                   // Both questions are steps that may need several passes. An early return leaves
                   // AutoCalCheckDue set, which makes this row due again at a later refresh.
                   // Without modules neither is asked, and the check ends at once.
                   TMainWindowState& w = st.Core.MainWindow;
                   if (pass.WithModules) {
                       int reason = crNone;
                       // ReminderChecked remembers that the reminder step is through, so that
                       // passes still waiting for the front panel's poll do not step the reminder
                       // again.
                       if (!w.ReminderChecked && !StepSelfCalibrationReminder(st, reason)) return;
                       w.ReminderChecked = true;
                       if (!StepFrontPanelPoll(st)) return;
                   }
                   // Reached once both steps are through. The two flags are cleared together, so
                   // the next check starts again with the reminder, and the timer is enabled for
                   // the next period.
                   w.AutoCalCheckDue = false;
                   w.ReminderChecked = false;
                   SetMainTimerEnabled(st, mtAutoCal, true);
               },
           .Due =
               [](const TProgramState& st, const TAcqPass& pass) {
                   // A pass that skips periodic work, or a running calibration, leaves
                   // AutoCalCheckDue untouched: the check is postponed, not lost.
                   return st.Core.MainWindow.AutoCalCheckDue && !pass.SkipPeriodic &&
                          !st.Calibration.CalibrationRunning;
               }},
    TStage{.Name = "markers after the acquisition",
           .OfModule = true,
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateMarkersAfterAcquisition(st); }},
    TStage{.Name = "zoom frames and labels",
           .OfModule = true,
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   PaintZoomFrames(st);
                   if (st.Display.Labels.RedrawDue) DrawScreenLabels(st);
               }},
};

using TClock = std::chrono::steady_clock;

// Runs stages from `at` on: a stage stopped in its parts before goes on with them without being asked
// again whether it is due. True when the table ran to its end (or a stage took the acquisition); else
// `at` is the stage that stopped.
bool RunStagesFrom(std::span<const TStage> stages, TProgramState& st, const TAcqPass& pass, size_t& at, bool resumed) {
    // `at` is read once: a refresh that a stage runs meanwhile starts its own from the top.
    const size_t from = at;
    // Example: measurements run out of time in a whole pass. The inner run stops at row 13 of the
    // refresh table and stores 13 in RefreshStage; the outer run sees its refresh row return false
    // and stores 25 in Stage. The continuation enters row 25, which enters row 13, finishes the
    // measurements, runs rows 14 onward and then row 26 of the outer table.
    for (size_t i = from; i < stages.size(); ++i) {
        const TStage& s = stages[i];
        // The row that stopped has already passed its tests and done its Run, so only its Part is
        // called again. Asking Due again could drop half-finished work if the condition has
        // changed meanwhile. The rows after it are tested as usual.
        if (!(resumed && i == from)) {
            if (s.OfModule && !pass.WithModules) continue;
            if (s.Due && !s.Due(st, pass)) continue;
            // Noted before the stage runs and after both tests, so skipped rows do not appear. A
            // row with Takes is named even when it then declines the acquisition.
            if (pass.Trace) pass.Trace->push_back(s.Name);
            if (s.Run) s.Run(st, pass);
        }
        // Called in the same visit as Run, and once per visit: a Part that has more to do is not
        // looped here, but ends this run with false.
        if (s.Part && !s.Part(st, pass)) {
            at = i;
            return false;
        }
        // Taking the acquisition counts as a finished run: the remaining rows, the refresh among
        // them, are skipped for this acquisition and nothing is left to continue.
        if (s.Takes && s.Takes(st, pass)) break;
    }
    // Back to the top for the next run; a stale index would make it skip the first rows.
    at = 0;
    return true;
}

// Runs the refresh table from where the progress says it stopped (from its start when it did not), and
// keeps where it stops now.
bool RunRefresh(TProgramState& st, const TAcqPass& refresh) {
    TAfterAcquisitionProgress& p = st.AfterAcquisition;
    // RefreshStage and RefreshStopped are kept apart from Stage because in a whole pass both
    // tables are stopped at the same time, each at its own row.
    const bool done = RunStagesFrom(kAfterAcquisitionUpdate, st, refresh, p.RefreshStage, p.RefreshStopped);
    p.RefreshStopped = !done;
    return done;
}

// The refresh as the pass's stage.
bool RefreshPart(TProgramState& st, const TAcqPass& pass) {
    // Until is handed on so that the measurements inside the refresh stop at the pass's own time.
    // The result goes back as the Part's answer: false stops the outer table at its refresh row
    // too.
    return RunRefresh(
        st, {.WithModules = pass.WithModules, .SkipPeriodic = pass.FromTick, .Trace = pass.Trace, .Until = pass.Until});
}

// Runs the pass or the refresh alone from the start or from where the progress stopped; an unfinished
// run is kept in it.
bool RunPass(TProgramState& st, bool whole, const TAcqPass& pass, bool resumed) {
    TAfterAcquisitionProgress& p = st.AfterAcquisition;
    // A fresh start forgets all stored progress, including a stopped refresh. The callers that
    // start a pass therefore finish a pending one first, or its remaining stages would be lost.
    if (!resumed) p = TAfterAcquisitionProgress{};
    // The resumed flag matters to the outer table only; RunRefresh takes its own from
    // RefreshStopped, which the reset above has cleared for a fresh run.
    if (whole ? RunStagesFrom(kAfterAcquisition, st, pass, p.Stage, resumed) : RunRefresh(st, pass)) {
        p = TAfterAcquisitionProgress{};
        return true;
    }
    // Stage and RefreshStage were already written by the run that stopped; what is added here is
    // how to start it again. The stored Until is replaced when the pass is continued.
    p.Pending = true;
    p.Whole = whole;
    p.Pass = pass;
    p.Pass.Trace = nullptr;  // the caller's trace is gone by then
    return false;
}

}  // namespace

// The row index is local and the result is dropped, so a run that stopped could not be continued
// from here. The time limit is therefore lifted, whatever the caller's pass says, to let the rows
// that work in parts run to their end.
void RunStages(std::span<const TAfterAcquisitionStage> stages, TProgramState& st, const TAcqPass& pass) {
    size_t at = 0;
    TAcqPass whole = pass;
    whole.Until = TClock::time_point::max();
    RunStagesFrom(stages, st, whole, at, false);
}

std::span<const TAfterAcquisitionStage> AfterAcquisitionStages() { return kAfterAcquisition; }
std::span<const TAfterAcquisitionStage> AfterAcquisitionUpdateStages() { return kAfterAcquisitionUpdate; }

bool ContinueAfterAcquisitionPass(TProgramState& st, TClock::time_point until) {
    TAfterAcquisitionProgress& p = st.AfterAcquisition;
    if (!p.Pending) return true;
    // A copy, because RunPass overwrites or clears the stored progress, and p.Pass with it, while
    // it works with the pass it was given. The flags stay those of the original start; only the
    // time limit is new.
    TAcqPass pass = p.Pass;
    pass.Until = until;
    return RunPass(st, p.Whole, pass, true);
}

bool RunAfterAcquisitionStages(TProgramState& st, const TAcqPass& pass) {
    // Called without a time, so the older pass runs to its end however short the limit of the new
    // one is. Its last stages thus come before the first stage of the new acquisition.
    ContinueAfterAcquisitionPass(st);
    return RunPass(st, true, pass, false);
}

bool RunAfterAcquisitionUpdateStages(TProgramState& st, const TAcqPass& pass) {
    ContinueAfterAcquisitionPass(st);
    return RunPass(st, false, pass, false);
}

// The hooks hold a plain pointer to the state and are stored inside that same state, so it must
// stay at its address as long as they can be called. The choice withModules is fixed at
// installation and holds for each pass started through them.
void InstallAfterAcquisitionStages(TProgramState& st, bool withModules) {
    TProgramState* p = &st;
    TAcquisitionHooks& h = st.Instrument.Acq.Hooks;
    // False tells the engine that the pass ran out of time; ContinueAcquisitionComplete then goes
    // on with it under a new limit, until it returns true.
    h.AcquisitionComplete = [p, withModules](bool fromTick, TClock::time_point until) {
        return RunAfterAcquisitionStages(*p, {.WithModules = withModules, .FromTick = fromTick, .Until = until});
    };
    h.ContinueAcquisitionComplete = [p](TClock::time_point until) { return ContinueAfterAcquisitionPass(*p, until); };
    // No time is given here, so the limit stays at max() and the refresh runs to its end within
    // the call; the result is not needed.
    h.AcquisitionRefresh = [p, withModules](bool refreshPages, bool skipPeriodic) {
        RunAfterAcquisitionUpdateStages(
            *p, {.WithModules = withModules, .RefreshPages = refreshPages, .SkipPeriodic = skipPeriodic});
    };
    // Finishes a pending pass without a time limit, and does nothing when none is pending.
    st.Core.Hooks.FinishAcquisitionPass = [p] { ContinueAfterAcquisitionPass(*p); };
}

}  // namespace zs
