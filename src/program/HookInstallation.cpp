/*
 * Connects the program's modules by filling their hook slots with small lambdas, so that a lower
 * module can reach the window, the display or another module without depending on it.
 * InstallModuleHooks is the entry point and runs the installers one after another; those in the
 * unnamed namespace add connections that cross module borders. The lambdas hold a pointer to the
 * one TProgramState and read it when they are called, not when they are installed. The state must
 * therefore stay at its address for as long as a hook can be called.
 */
#include "program/StartUp.h"

#include <chrono>
#include <thread>

#include "analysis/Autoscale.h"
#include "analysis/LimitTest.h"
#include "analysis/Markers.h"
#include "analysis/Measurements.h"
#include "analysis/ScreenDrags.h"
#include "analysis/SpectrumMeas.h"
#include "analysis/histogram/DataBase.h"
#include "analysis/histogram/HistControl.h"
#include "calibration/AutocalRun.h"
#include "calibration/CalibrationUnit.h"
#include "common/DialogService.h"
#include "core/CommonCommands.h"
#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "core/ModelTable.h"
#include "display/DisplayOverlays.h"
#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/DisplayState.h"
#include "display/ScaleTracking.h"
#include "display/ScopeCRT.h"
#include "display/TotalSignalLayer.h"
#include "framework/AppleHandler.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqPointWriter.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/Connection.h"
#include "instrument/EyeLineAveraging.h"
#include "instrument/GssSettings.h"
#include "instrument/LanSettings.h"
#include "instrument/SegmentedAcq.h"
#include "instrument/SettingsSenders.h"
#include "instrument/SimDemo.h"
#include "integrity/EyeUnit.h"
#include "integrity/JitterUnit.h"
#include "integrity/MaskUnit.h"
#include "program/AfterAcquisition.h"
#include "program/ControlRefreshWiring.h"
#include "program/DisplayOverlayWiring.h"
#include "program/DisplayPagesWiring.h"
#include "program/FanOuts.h"
#include "program/MainWindowMenus.h"
#include "program/ProgramState.h"
#include "program/SettingsAcrossModules.h"
#include "program/SideMenuFrame.h"
#include "program/TdrWiring.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/AwgSettings.h"
#include "signal/BitRateList.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/PatternLengthList.h"
#include "signal/PatternSearch.h"
#include "signal/PpgSettings.h"
#include "signal/Recalculation.h"
#include "signal/SignalState.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"
#include "signal/UtilitySettings.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

constexpr int kSimGeneratorOff = 5;  // the simulated-generator choice "Off" of a channel

// Serves as the Sleep hook of both the acquisition settings and the acquisition engine, and blocks
// the calling thread. A negative time counts as zero, so Pause(-3) asks for a sleep of 0 ms.
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0))); }

// The core's services: the main commands, the language texts and the start of work.
void InstallCoreServices(TProgramState& st) {
    TProgramState* p = &st;
    TCoreHooks& h = st.Core.Hooks;
    h.CurrentModelName = [p] { return GetCurrentModelName(*p); };
    h.ClearDisplay = [p] { ClearDisplayOfEveryModule(*p); };
    h.RebuildSignalNames = [p] { InitSignalNames(p->Signal); };
    h.RebuildMainCaption = [p] { CallHook(p->Core.MainWindow.Hooks.SetCaption, BuildMainCaption(*p)); };
    // MainAcquisitionTick compares this value with its roll-mode number to decide whether the
    // enabled channels are finished periodically.
    h.CurrentSamplingMode = [p] { return GetSamplingMode(*p); };
    // The count handed over is ignored. ConfigureForChannelCount gets the program state alone, so
    // whatever it needs to know about the model must already be stored there when the hook is
    // called.
    h.ApplyModelChannelCount = [p](int) { ConfigureForChannelCount(*p); };
    h.DisableLowJitterTriggerSettings = [p] { DisableLowJitterTrigger(*p); };
    h.SetTriggerSourceChoicesForModel = [p] { UpdateTriggerSourceList(*p); };
    // The result is a bit set, so operations can be reported together: an autoscale during a
    // calibration gives opAutoscale | opCalibration, and with neither running the result is 0. One
    // of the three calibration flags is enough to set opCalibration.
    h.OperationsUnderWay = [p] {
        const TCalibrationState& c = p->Calibration;
        unsigned ops = AutoscaleRunning(*p) ? opAutoscale : 0u;
        if (c.Running || c.CalibrationRunning || c.AutoCalibrationUnderWay) ops |= opCalibration;
        return ops;
    };
    st.Core.Identity.OthersFolder = [p] { return p->Core.Folders[OthersFolder]; };

    TSaveRecallHooks& sr = st.Core.SaveRecall.Hooks;
    // Save and recall names the source it wants laid out; the relayout hook of the acquisition
    // settings in InstallSignalServices has none to name and passes -1.
    sr.ApplyAutoScreenFormat = [p](int source) { ApplyAutoScreenFormat(*p, false, source); };
    sr.FixTimebaseParameters = [p] { SetFixValuesForAllTimeBaseParameters(*p); };

    // After every setup replay.
    st.Env().AfterRestoreHook = [p] {
        CallHook(p->Core.Hooks.ResetEmptyFormulaFunctions);
        SwitchOffTdrStimuli(*p);
    };
}

// What the signal module asks of the link, the main window and the display.
void InstallSignalServices(TProgramState& st) {
    TProgramState* p = &st;
    st.Signal.Hooks.GetTriggerLevelRaw = [p](int ch) { return GetTriggerLevelRaw(*p, ch); };
    // The hook object is reached through a pointer, so it must exist before this installer,
    // InstallTdrServices and InstallSideMenuFrame run.
    TAcqSettingsHooks& a = *st.Signal.AcqHooks;
    a.Window.IsStartupFinished = [p] { return p->Core.Startup.StartupCompleted; };
    // The instrument's state is read into the settings while work with it starts (and while the
    // calibration flash is read): every setting then runs its change as if set again.
    a.Window.IsReadingInstrumentState = [p] { return p->Env().ReapplyAllSettings; };
    a.Display.RelayoutScreensForAutoFormat = [p] { ApplyAutoScreenFormat(*p, false, -1); };
    a.Link.CanDivideHoldoffEvents = [p] { return CanDivideHoldoffEvents(*p); };
    // EnableFlagRegisterTimer in InstallInstrumentServices switches the same timer, so the pattern
    // search and the instrument link act on one shared on/off state.
    a.PatternSearch.SetRegisterTimerEnabled = [p](bool on) { SetMainTimerEnabled(*p, mtFlagRegisterReading, on); };
    a.PatternSearch.IsRegisterTimerEnabled = [p] { return MainTimerEnabled(*p, mtFlagRegisterReading); };
    a.Display.RepaintChannel = [p](int ch) { PaintSourceOnScreens(*p, ch); };
    a.Link.Sleep = Pause;
}

// TDR/TDT: the queries of the acquisition settings and the engine, the stimulus outputs after a setup
// replay, and the simulated instrument's step for a TDR/TDT channel.
void InstallTdrServices(TProgramState& st) {
    TProgramState* p = &st;
    // Members are assigned one at a time because InstallSignalServices fills other members of the
    // same object. Assigning a whole new object here would drop the connections made there.
    TAcqSettingsHooks& a = *st.Signal.AcqHooks;
    a.Tdr.GetTdrVertScaleOfChannel = [p](int ch) { return GetTdrVertScaleOfChannel(*p, ch); };
    a.Tdr.IsTdrMode = [p] { return IsTdrTdtOn(*p); };
    a.Tdr.TdrHorizontalUnit = [p] { return TdrHorizontalUnit(*p); };
    a.Tdr.TimeToDistance = [p](int unit, double t) { return TdrTimeToDistance(*p, unit, t); };
    a.Tdr.DistanceToTime = [p](int unit, double d) { return TdrDistanceToTime(*p, unit, d); };
    // The factor is the distance that belongs to a time of 1.0. Used as a multiplier it holds only
    // while the conversion is proportional to time, with no offset.
    st.Instrument.Acq.Hooks.DistanceUnitFactor = [p](int unit) { return TdrTimeToDistance(*p, unit, 1.0); };
    st.Instrument.Acq.Hooks.DielectricConstant = [p] { return TdrDielectricConstant(*p); };
    // A kind of 0 or more sets the channel's simulated output, a negative kind puts the earlier
    // output back. Example: with output 1 set and nothing remembered, kind 2 remembers 1 and sets
    // 2; a following kind 3 sets 3 and still remembers 1; kind -1 then sets 1 again and forgets
    // it.
    st.Signal.Tdr.Hooks.SimSetTdrOutputOfChannel = [p](int ch, int kind) {
        // Channels count from 0 here but from 1 in the mnemonic, so channel 0 looks up
        // "GSS:Ch1:Output". The cast gives null both for a missing handler and for one of another
        // type.
        auto* h = dynamic_cast<TRadioSwApplHandler*>(
            p->Root().FindHandlerOfFullMnemonic("GSS:Ch" + std::to_string(ch + 1) + ":Output"));
        // The range check must stay ahead of the access to SimOutputBefore below, which is indexed
        // with the channel.
        if (!h || ch < 0 || ch > 1) return;
        int& before = p->Signal.Tdr.SimOutputBefore[static_cast<size_t>(ch)];
        if (kind >= 0) {
            // A negative entry means that nothing is remembered. Only the first change stores the
            // old value; storing on each change would overwrite the user's choice with a stimulus
            // setting.
            if (before < 0) before = h->GetValueForProgram();
            h->ChangeValueFromProgram(kind);
        } else if (before >= 0) {
            // Without a remembered value a restore does nothing, so asking for it twice is
            // harmless.
            h->ChangeValueFromProgram(before);
            before = -1;
        }
    };
}

// What the instrument link and the acquisition engine ask of the modules above them.
void InstallInstrumentServices(TProgramState& st) {
    TProgramState* p = &st;
    TInstrumentHooks& ih = st.Instrument.Hooks;
    ih.IsProgramTerminating = [p] { return p->Core.Startup.ProgramTerminating; };
    // MainWindowCloseQuery sets Closing before it breaks the acquisition and takes it back when
    // the user cancels. StoppingWork, behind the next hook, covers just the moment in which
    // StoptWorkWithCurrentUnit stops the run. The link can so tell a closing window from a change
    // of instrument.
    ih.IsMainWindowClosing = [p] { return p->Core.MainWindow.Closing; };
    ih.IsStopWorkInProgress = [p] { return p->Core.MainWindow.StoppingWork; };
    // The same routine runs at the end of the setup recall in StartWorkWithCurrentUnit, so
    // settings applied again at the link's request go through the same steps in the same order.
    ih.InitAllVarsAndHandlers = [p] { InitAllVarsAndHandlers(*p); };
    ih.EnableFlagRegisterTimer = [p] { SetMainTimerEnabled(*p, mtFlagRegisterReading, true); };
    ih.LimitHoldoffTimeMax = [p] { LimitHoldoffTimeMax(*p); };
    st.Core.Hooks.StepInstrumentNetwork = [p](TLinkExchange& x, int which, TTcpIpProperty& v, bool& ok) {
        return StepInstrumentNetworkValue(*p, x, which, v, ok);
    };

    st.Instrument.Acq.Hooks.IsSimulatedGeneratorOn = [p](int ch) {
        // Whatever differs from the "Off" choice counts as on, including choice 0. A test for a
        // non-zero value would be wrong here.
        return GetSimGeneratorOfChannel(*p, ch) != kSimGeneratorOff;
    };

    TAcqEngineHooks& e = st.Instrument.Acq.Engine;
    // What a read paints is shown once, at the end of the read.
    e.BeginScreenUpdate = [p] { BeginScreenUpdate(*p); };
    e.EndScreenUpdate = [p] { EndScreenUpdate(*p); };
    e.FinishChannelPainting = [p](int ch) { FinishChannelPainting(*p, ch); };
    e.ClearSignalLayer = [p](int source) { ClearSignalLayerOf(*p, source); };
    // A scale change starts the source's measurement statistics and limits anew while they are shown.
    e.ReevaluateMeasLimits = [p](int source) {
        if (GetMeasDisplayMode(*p) != mdOff) ResetMeasStatisticsOfSource(*p, source);
    };
    e.Sleep = Pause;
    e.Beep = [p] { p->Env().DialogService().Beep(); };
}

// What the measurements ask of the scale tracking, and their spectrum and jitter parameters.
void InstallAnalysisServices(TProgramState& st) {
    TProgramState* p = &st;
    InstallSpectrumMeasurements(st);
    st.Analysis.Meas.Hooks.SourceScalesChanged = [p](int source) {
        // The bounds are tested first, and the && then keeps GetSignalScaleChanged from being
        // called with a source outside the list. Such a source reports no change.
        return source >= 0 && source < static_cast<int>(p->Signal.FlagOfScalesChange.ScalesOfSignal.size()) &&
               p->Signal.FlagOfScalesChange.GetSignalScaleChanged(source);
    };
}

// The hit grid of a segment overlay as a density picture on the screen's overlay layer: columns are
// screen quanta, rows the 1024 vertical quanta around the middle.
void DrawSegmentOverlay(TProgramState& st, int scr, TSegmOverlayObj& grid) {
    // The hook can be called while no display panel exists; there is nothing to draw on then, and
    // the grid is left as it is.
    if (!st.Display.Panel) return;
    TTotalSignalLayer* l = st.Display.Panel->GetOverlayLayerOnScr(scr, tpkPoint, tikGradient);
    if (!l) return;
    l->SuppressZeroLabel(true);
    l->SetDBLayer(true);
    // The layer is cleared before the new picture is opened, and FinishOfSignal closes it after
    // the last point. The points have to be added between those two calls.
    l->ClearMe();
    l->NewBeginSignalPainting(TSegmOverlayObj::kColumns, false, 1, 0, 0, 400, 0, 128, 0, 0);
    // Empty cells are skipped, so only cells that were hit become points. Rows are shifted to lie
    // around the middle: with 1024 rows, row 0 is drawn at -512, row 512 at 0 and row 1023 at 511.
    // Counts are unsigned 32-bit numbers but the point takes an int, so a count of 3000000000 is
    // limited to 2147483647 instead of turning negative.
    for (int c = 0; c < TSegmOverlayObj::kColumns; ++c)
        for (int r = 0; r < TSegmOverlayObj::kRows; ++r)
            if (const uint32_t n = grid.Count(c, r))
                l->Add_DB_Point(c, c, r - TSegmOverlayObj::kRows / 2,
                                static_cast<int>(std::min<uint32_t>(n, INT32_MAX)));
    l->FinishOfSignal(0);
}

// What the display asks of the main window's memory zones and the acquisition.
void InstallDisplayServices(TProgramState& st) {
    TProgramState* p = &st;
    TDisplayEnv& env = st.Display.Env;
    env.SetTriggerLevel = [p](int ch, double volts) { SetTriggerLevel(*p, ch, volts); };
    env.StartFlagRegisterReading = [p] { CallHook(p->Core.Hooks.StartFlagRegisterReading); };
    env.StopFlagRegisterReading = [p] { StopFlagRegisterReading(*p); };
    st.Display.Hooks.IsSingleSegmentShown = [p] { return IsSingleSegmentShown(*p); };
    TSegmentOverlayHooks& ov = st.Instrument.Segments.Hooks;
    // Without a panel one YT screen is assumed, so the overlay code does not have to deal with a
    // count of zero for that case.
    ov.YTScreenCount = [p] { return p->Display.Panel ? p->Display.Panel->GetNumberOf_YT_Screens() : 1; };
    ov.ScreenOfSource = [p](int sn) { return ScreenOfSource(*p, sn); };
    ov.DrawOverlay = [p](int scr, TSegmOverlayObj& grid) { DrawSegmentOverlay(*p, scr, grid); };
    ov.DestroyOverlayLayer = [p](int scr) {
        if (p->Display.Panel) p->Display.Panel->DestroyOverlayLayerOnScr(scr);
    };
    st.Display.Hooks.IsMemoryDisplayOn = [p](int index) {
        const auto& visible = p->Core.SaveRecall.MemoVisible;
        // An index outside the list, or an entry that holds no value, counts as a memory that is
        // not displayed.
        return index >= 0 && index < static_cast<int>(visible.size()) &&
               ValueOr(visible[static_cast<size_t>(index)], false);
    };
}

// The utility unit: the self-calibration reminder after acquisitions and the switch-off of the
// simulated generators of a factory recall.
void InstallUtilityServices(TProgramState& st) {
    TProgramState* p = &st;
    st.Signal.Utility.Hooks.StepTemperature = [p](bool reset, double& t) {
        return StepInstrumentTemperature(*p, p->Instrument.Acq.Commands.TemperatureRead, reset, t);
    };
    // Any control mode other than gcRemoteLocal is reported as remote only, so a newly added mode
    // would be treated that way too.
    st.Signal.Utility.Hooks.RemoteOnly = [p] { return GuiControlMode(*p) != gcRemoteLocal; };
    st.Core.Hooks.SetUtilityDisabledPages = [p](int mask) {
        // InitAllVarsAndHandlers hands the mask over whenever the settings are applied again. The
        // settings keep it whole, while the side menu gets its low eight bits: 0x103 would arrive
        // there as 0x03. Page bits therefore have to stay within bits 0 to 7.
        p->Signal.Utility.DisabledPages = mask;
        SetSideMenuDisabledPanels(*p, SMUtility, static_cast<uint8_t>(mask));
    };
    st.Core.SaveRecall.Hooks.SwitchOffSimulatedGenerators = [p](bool connected) {
        if (!connected) {
            ClearCalibrWhen(*p);
            return;
        }
        const int channels = p->Core.Identity.ModelTables.HasFourChannels()  ? 4
                             : IsTwoChannelModel(p->Core.Identity.ModelCode) ? 2
                                                                             : 1;
        // Channels count from 1 here, as in the mnemonic, unlike in the TDR hook above: a
        // two-channel model looks up "GSS:Ch1:Generator" and "GSS:Ch2:Generator". A channel whose
        // handler is not found is passed over.
        for (int ch = 1; ch <= channels; ++ch)
            if (auto* h = dynamic_cast<TRadioSwApplHandler*>(
                    p->Root().FindHandlerOfFullMnemonic("GSS:Ch" + std::to_string(ch) + ":Generator")))
                h->ChangeValueFromProgram(kSimGeneratorOff);
    };
}

// The side-menu frame as the display, the main commands and the settings reach it.
void InstallSideMenuFrame(TProgramState& st) {
    TProgramState* p = &st;
    TDisplayHooks& d = st.Display.Hooks;
    // A side counts as having a menu form as soon as something other than SMNone is shown on it.
    d.SideMenuFormExists = [p](int side) { return SideMenuShownOn(*p, side) != SMNone; };
    d.FreeSideMenuFormOfSide = [p](int side) { FreeSideMenuFormOfSide(*p, side); };
    d.ApplyStoredSideMenus = [p] { ApplyStoredSideMenus(*p); };
    d.ReflectTheVisibleSideMenuOntoToolbar = [p] { ReflectTheVisibleSideMenuOntoToolbar(*p); };
    st.Core.Hooks.AddNewMenu = [p](int menu, int signal, int side, int page) {
        AddNewMenu(*p, menu, signal, side, page);
    };
    st.Core.Hooks.OpenSideMenusAtStart = [p](int) {
        // The missing menus are opened before the stored ones are applied. The placement that
        // StartWorkWithCurrentUnit passes is not used here.
        OpenMissingSideMenus(*p);
        ApplyStoredSideMenus(*p);
    };
    // The timebase calibration offers its short mode while the main window's Adjustment item is not ticked.
    st.Calibration.Hooks.IsAdjustmentMenuItemTicked = [p] {
        return IsMainMenuParentTicked(*p, SideMenuEntryParentTag(SMAdjustment));
    };
    st.Signal.AcqHooks->Window.CloseTriggerSideMenu = [p] {
        // The two conditions stand for the left and the right side, in that order. Only a side
        // that shows the trigger menu at this moment is closed; a different menu on the other side
        // stays open.
        CloseSideMenu(*p, SideMenuShownOn(*p, somLeft) == SMTrig, SideMenuShownOn(*p, somRight) == SMTrig);
    };
}

// The screens' trace drags, zoom-window drags and box zooms, applied to the settings.
void InstallScreenDrags(TProgramState& st) {
    TProgramState* p = &st;
    TDisplayEnv& env = st.Display.Env;
    // The numbers of the three hooks are passed on unchanged and in the same order, so units and
    // signs are a matter between the display and the functions called here.
    env.ApplySignalDragShift = [p](int sn, double dv, double dh) { ApplySignalDragShift(*p, sn, dv, dh); };
    env.ApplyZoomDragShift = [p](int sn, int zone, double dv, double dh) { ApplyZoomDragShift(*p, sn, zone, dv, dh); };
    env.ScaleSignalsToFrame = [p](uint16_t set, int mode, double h, double b, double w, double l) {
        ApplyMouseDragShift(*p, set, mode, h, b, w, l);
    };
}

}  // namespace

// Has to run before StartWorkWithCurrentUnit, which reaches the model setup, the trigger choices
// and the side menus through these hooks. Installers that share a hook object fill different
// members of it, as InstallInstrumentServices and InstallTdrServices do with the acquisition
// hooks. If two installers ever assign the same slot, the later call wins, so the order of the
// calls matters then.
void InstallModuleHooks(TProgramState& st) {
    InitSignalUnit(st);
    InstallSettingsSenders(st);
    InstallAcquisitionEngine(st);
    InstallAcquisitionWriter(st);
    InstallSimulatedInstrument(st);
    InstallSegmentedAcquisition(st);
    InstallEyeLineAveraging(st);
    InstallCalibrationFlash(st);
    InstallAutocalibration(st);
    InitDisplayUnit(st);
    InstallDisplayOverlays(st);
    InstallCoreServices(st);
    InstallSignalServices(st);
    InstallInstrumentServices(st);
    InstallDisplayServices(st);
    InstallAnalysisServices(st);
    InstallLimitTest(st);
    InstallAutoscale(st);
    InstallMeasAnnotations(st);
    InstallTdrServices(st);
    InstallTdrAnalysis(st);
    InstallHistogramUnit(st);
    InstallMarkerUnit(st);
    InstallEyeUnit(st);
    InstallMaskUnit(st);
    InstallDatabaseUnit(st);
    InstallUtilityServices(st);
    InstallSideMenuFrame(st);
    InstallScreenDrags(st);
    InstallDisplayPages(st);
    InstallControlRefreshes(st);
    InstallCalibrationUnit(st);
    InstallSettingsAcrossModules(st);
    // The value editors tell the large-value logic of the display where the focus is.
    TProgramState* p = &st;
    st.Framework.Editors.EditorFocusHook = [p](bool hasFocus, const TEditorFocusInfo& e, bool mnemonicChanged,
                                               bool kingSizeInUse, bool labelChanged) {
        // The values are matched by position, not by name. A change in the order of
        // TValueEditorInfo's members has to be repeated here, or equal types such as the texts
        // would be swapped without an error.
        const TValueEditorInfo info{e.ComponentName, e.UniqueName, e.KingSizeLabel,
                                    e.FullMnemonic,  e.ScreenLeft, e.ScreenTop};
        KingSizeFocusHandler(*p, hasFocus, info, mnemonicChanged, kingSizeInUse, labelChanged);
    };
    InstallAfterAcquisitionStages(st, true);
    // With nothing running this only resets the break's counter.
    BreakAcquisition(st, true);
}

}  // namespace zs
