#include "program/AfterAcquisition.h"

#include <array>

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
#include "integrity/MaskTest.h"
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

bool Periodic(const TProgramState&, const TAcqPass& pass) { return !pass.SkipPeriodic; }

// Later stages read what earlier ones produced: the order is the program's.
const std::array kAfterAcquisition{
    TStage{.Name = "optical converter",
           .Run = [](TProgramState& st, const TAcqPass&) { OEConverterAcquisitionHook(st); }},
    TStage{.Name = "auto-save",
           .Run = [](TProgramState& st, const TAcqPass&) { AutoSaveAcquiredSignals(st); },
           .Due = [](const TProgramState& st, const TAcqPass&) { return AutoSaveDue(st); }},
    TStage{.Name = "autoscale", .Takes = [](TProgramState& st, const TAcqPass&) { return AutoscaleNextSignal(st); }},
    TStage{.Name = "ADC calibration",
           .Run = [](TProgramState& st, const TAcqPass&) { StepRunningCalibration(st, akAdc); }},
    TStage{.Name = "channel calibration",
           .Run = [](TProgramState& st, const TAcqPass&) { StepRunningCalibration(st, akChannels); }},
    TStage{.Name = "timebase calibration",
           .Run = [](TProgramState& st, const TAcqPass&) { StepRunningCalibration(st, akTimebase); }},
    TStage{.Name = "pattern-trigger search",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   if (TFindPatternTrig* form = st.Signal.PatternSearch.Form)
                       form->ContinueAutoFindPatternLengthAndAddDivider();
               }},
    TStage{.Name = "jitter", .Takes = [](TProgramState& st, const TAcqPass&) { return JitterTakesAcquisition(st); }},
    TStage{.Name = "signal states",
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateSignalStatusAfterAcquisition(st); }},
    TStage{.Name = "math and spectra",
           .Run = [](TProgramState& st, const TAcqPass&) { ReCalculateFuncAndSpectrGdeNado(st.Signal); }},
    TStage{.Name = "TDR/TDT normalization",
           .Run = [](TProgramState& st, const TAcqPass&) { TdrNormalizationStep(st); }},
    TStage{.Name = "XY",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   TStatusSignalov& status = st.Signal.SignalStatus;
                   status.SetSigStatus(snXY, ssCalculated);
                   status.SetIntegralArgumena(snXY, FunctionSettingsSignature(st.Signal, snXY));
                   PaintXYSignal(st);
                   status.SetSigStatus(snXY, ssPainted);
               },
           .Due = XYScreenShown},
    TStage{.Name = "channels painted",
           .Run = [](TProgramState& st, const TAcqPass&) { MarkCalculatedChannelsPainted(st); }},
    TStage{.Name = "top texts", .Run = [](TProgramState& st, const TAcqPass&) { FeedTopTextZones(st); }},
    TStage{.Name = "colour grade", .Run = [](TProgramState& st, const TAcqPass&) { CheckGradientDisplay(st); }},
    TStage{.Name = "markers", .Run = [](TProgramState& st, const TAcqPass&) { RefreshMarkerReadouts(st); }},
    TStage{.Name = "heterogeneity",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   if (st.Signal.Tdr.Heterogeneity.FHeterogeneityEnable) ReDrawHotAndDigit(st);
               }},
    TStage{.Name = "histogram", .Run = [](TProgramState& st, const TAcqPass&) { HistogramAfterAcquisition(st); }},
    TStage{.Name = "eye diagram", .Run = [](TProgramState& st, const TAcqPass&) { ProcessEyeAcquisition(st); }},
    TStage{.Name = "waveform database",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   AddSignalToDB(st);
                   DrawDatabaseIfVisible(st);
               }},
    TStage{.Name = "mask test", .Run = [](TProgramState& st, const TAcqPass&) { MaskTestAfterAcquisition(st); }},
    TStage{.Name = "marker controls", .Run = [](TProgramState& st, const TAcqPass&) { FollowMarkerSources(st); }},
    TStage{.Name = "status texts", .Run = [](TProgramState& st, const TAcqPass&) { ShowRunStateText(st, false); }},
    TStage{.Name = "stop after N acquisitions",
           .Run = [](TProgramState& st, const TAcqPass&) { StopAfterRunUntilCount(st); }},
    // A roll-mode pass from the tick leaves the periodic work to the passes between the ticks.
    TStage{.Name = "refresh",
           .Run =
               [](TProgramState& st, const TAcqPass& pass) {
                   RunAfterAcquisitionUpdateStages(st, {.SkipPeriodic = pass.FromTick, .Trace = pass.Trace});
               }},
    // A position change leaves the level controls to the first acquisition after it.
    TStage{.Name = "deferred channel action",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   if (st.Signal.Channels.LevelControlsRefreshPending) RefreshLevelControls(st);
               }},
};

const std::array kAfterAcquisitionUpdate{
    TStage{.Name = "counter reset", .Run = [](TProgramState& st, const TAcqPass&) { ApplyPendingCounterReset(st); }},
    TStage{.Name = "signal under the mouse",
           .Run = [](TProgramState& st, const TAcqPass&) { CheckMousedSignalOnScreens(st); }},
    TStage{.Name = "hidden sources", .Run = [](TProgramState& st, const TAcqPass&) { NotifyTdrHiddenSources(st); }},
    TStage{.Name = "memory bars", .Run = [](TProgramState& st, const TAcqPass&) { UpdateMemoBars(st); }},
    TStage{.Name = "trigger frequency",
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateTriggerFrequencyMeasurement(st, false); },
           .Due = Periodic},
    TStage{.Name = "language",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   const auto* lang =
                       dynamic_cast<const TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("Shadow:Lang"));
                   ServePendingLanguageSwitch(st, ValueOr(lang, 0));
               }},
    TStage{.Name = "marker readouts", .Run = [](TProgramState& st, const TAcqPass&) { RefreshMarkerReadouts(st); }},
    TStage{.Name = "zoom zone signals", .Run = [](TProgramState& st, const TAcqPass&) { RepaintZoomZoneSignals(st); }},
    TStage{.Name = "deferred requests", .Run = [](TProgramState& st, const TAcqPass&) { ServeSaveRecallRequests(st); }},
    TStage{.Name = "histogram from the database",
           .Run = [](TProgramState& st, const TAcqPass&) { HistogramInRepaintPass(st); }},
    TStage{.Name = "mask test on the database",
           .Run = [](TProgramState& st, const TAcqPass&) { MaskTestOnDatabase(st); }},
    TStage{.Name = "eye from the database", .Run = [](TProgramState& st, const TAcqPass&) { ProcessEyeDatabase(st); }},
    TStage{.Name = "measurements",
           .Run = [](TProgramState& st, const TAcqPass&) { RecalcMeasurementsAfterAcquisition(st); }},
    TStage{.Name = "TDR/TDT measurements",
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateTdrMeasurements(st); }},
    TStage{.Name = "result pages",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   SyncMeasurePage(st);
                   st.Display.Pages.PageControl.UpdatePage();
               },
           .Due = [](const TProgramState&, const TAcqPass& pass) { return pass.RefreshPages; }},
    TStage{.Name = "zoom scales",
           .Run = [](TProgramState& st, const TAcqPass&) { st.Display.ZoomDefinedScales.Update(st); }},
    // The autocalibration timer fired since the last pass, and no calibration runs.
    TStage{.Name = "calibration check",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   st.Core.MainWindow.AutoCalCheckDue = false;
                   CheckSelfCalibrationReminder(st);
                   PollFrontPanel(st, false);
                   SetMainTimerEnabled(st, mtAutoCal, true);
               },
           .Due =
               [](const TProgramState& st, const TAcqPass& pass) {
                   return st.Core.MainWindow.AutoCalCheckDue && !pass.SkipPeriodic &&
                          !st.Calibration.CalibrationRunning;
               }},
    TStage{.Name = "markers after the acquisition",
           .Run = [](TProgramState& st, const TAcqPass&) { UpdateMarkersAfterAcquisition(st); }},
    TStage{.Name = "zoom frames and labels",
           .Run =
               [](TProgramState& st, const TAcqPass&) {
                   PaintZoomFrames(st);
                   if (st.Display.Labels.RedrawDue) DrawScreenLabels(st);
               }},
};

}  // namespace

void RunStages(std::span<const TAfterAcquisitionStage> stages, TProgramState& st, const TAcqPass& pass) {
    for (const TStage& s : stages) {
        if (s.Due && !s.Due(st, pass)) continue;
        if (pass.Trace) pass.Trace->push_back(s.Name);
        if (s.Run) s.Run(st, pass);
        if (s.Takes && s.Takes(st, pass)) return;
    }
}

std::span<const TAfterAcquisitionStage> AfterAcquisitionStages() { return kAfterAcquisition; }
std::span<const TAfterAcquisitionStage> AfterAcquisitionUpdateStages() { return kAfterAcquisitionUpdate; }

void RunAfterAcquisitionStages(TProgramState& st, const TAcqPass& pass) { RunStages(kAfterAcquisition, st, pass); }
void RunAfterAcquisitionUpdateStages(TProgramState& st, const TAcqPass& pass) {
    RunStages(kAfterAcquisitionUpdate, st, pass);
}

}  // namespace zs
