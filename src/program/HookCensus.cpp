#include "program/HookCensus.h"

#include <functional>
#include <memory>

#include "instrument/SimGenerator.h"
#include "instrument/SimInstrument.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"

namespace zs {

namespace {

// One line per hook of each group, in the group's order.
template <class V>
void Visit(TSettingsEnv& h, V& v) {
    v("StartUndoStepProc", h.StartUndoStepProc);
    v("UndoAgeFunc", h.UndoAgeFunc);
    v("AddUndoCommandProc", h.AddUndoCommandProc);
    v("SourceColorResolver", h.SourceColorResolver);
    v("LanguageText", h.LanguageText);
    v("BindingErrorLog", h.BindingErrorLog);
    v("AfterRestoreHook", h.AfterRestoreHook);
    v("HandlerResolver", h.HandlerResolver);
}

template <class V>
void Visit(TUndoBuffer& h, V& v) {
    v("OnRedoEmptyChanged", h.OnRedoEmptyChanged);
}

template <class V>
void Visit(TEditorShared& h, V& v) {
    v("EditorFocusHook", h.EditorFocusHook);
    v("CalculatorHook", h.CalculatorHook);
    v("CreateCalculatorForm", h.CreateCalculatorForm);
}

template <class V>
void Visit(TCoreHooks& h, V& v) {
    v("BreakAcquisition", h.BreakAcquisition);
    v("StopAcquisitionAfterCount", h.StopAcquisitionAfterCount);
    v("IsSegmentedAcquisition", h.IsSegmentedAcquisition);
    v("StopAfterSegmentedAcquisition", h.StopAfterSegmentedAcquisition);
    v("ApplySegmentEnabling", h.ApplySegmentEnabling);
    v("RecalcScaleChangedSignals", h.RecalcScaleChangedSignals);
    v("UpdateTriggerFrequencyMeasurement", h.UpdateTriggerFrequencyMeasurement);
    v("MarkChannelAndFunctionSignalsAbsent", h.MarkChannelAndFunctionSignalsAbsent);
    v("ShowRunStateText", h.ShowRunStateText);
    v("ClearScreens", h.ClearScreens);
    v("ClearGradientDisplay", h.ClearGradientDisplay);
    v("ClearEyeMeasurements", h.ClearEyeMeasurements);
    v("ClearTdrMeasStatistics", h.ClearTdrMeasStatistics);
    v("ClearMaskTestCounters", h.ClearMaskTestCounters);
    v("LimitTestHasRun", h.LimitTestHasRun);
    v("IsLimitTestOn", h.IsLimitTestOn);
    v("FillMeasResultTable", h.FillMeasResultTable);
    v("StartAutoscale", h.StartAutoscale);
    v("RestartHistogram", h.RestartHistogram);
    v("RestartAllFunctionTrendStats", h.RestartAllFunctionTrendStats);
    v("ClearAllMeasStatistics", h.ClearAllMeasStatistics);
    v("FreeSignalDevelopers", h.FreeSignalDevelopers);
    v("ClearMarkerReadout", h.ClearMarkerReadout);
    v("FreeLowJitterSolver", h.FreeLowJitterSolver);
    v("RecallSetup", h.RecallSetup);
    v("SaveSetupOfKind", h.SaveSetupOfKind);
    v("ClearAllBottomPages", h.ClearAllBottomPages);
    v("SetEditMenuRadioActions", h.SetEditMenuRadioActions);
    v("PostCopyMessage", h.PostCopyMessage);
    v("SwitchHelpModeOn", h.SwitchHelpModeOn);
    v("ShowHelpContext", h.ShowHelpContext);
    v("ShowAboutBox", h.ShowAboutBox);
    v("ShowInstrumentInfo", h.ShowInstrumentInfo);
    v("AddNewMenu", h.AddNewMenu);
    v("GetMousePointer", h.GetMousePointer);
    v("SetMousePointer", h.SetMousePointer);
    v("SideMenusShown", h.SideMenusShown);
    v("CurrentModelName", h.CurrentModelName);
    v("RebuildSignalNames", h.RebuildSignalNames);
    v("TranslateMainWindow", h.TranslateMainWindow);
    v("RebuildMainCaption", h.RebuildMainCaption);
    v("RefreshMeasAnnotation", h.RefreshMeasAnnotation);
    v("RefreshEyeAnnotation", h.RefreshEyeAnnotation);
    v("StoreTemplateFormTexts", h.StoreTemplateFormTexts);
    v("AcqProcessStep", h.AcqProcessStep);
    v("FinishAcquisitionOfEnabledChannels", h.FinishAcquisitionOfEnabledChannels);
    v("CurrentSamplingMode", h.CurrentSamplingMode);
    v("PersistenceStep", h.PersistenceStep);
    v("ApplySegmentView", h.ApplySegmentView);
    v("PerformDelayedCopy", h.PerformDelayedCopy);
    v("IsPllLocked", h.IsPllLocked);
    v("RunHardwareSelfTest", h.RunHardwareSelfTest);
    v("FindFrontPanel", h.FindFrontPanel);
    v("ApplyModelChannelCount", h.ApplyModelChannelCount);
    v("DisableLowJitterTriggerSettings", h.DisableLowJitterTriggerSettings);
    v("ReadChannelsAdcInfo", h.ReadChannelsAdcInfo);
    v("SetTriggerSourceChoicesForModel", h.SetTriggerSourceChoicesForModel);
    v("UpdateMainToolbarItems", h.UpdateMainToolbarItems);
    v("OpenSideMenusAtStart", h.OpenSideMenusAtStart);
    v("SetUtilityDisabledPages", h.SetUtilityDisabledPages);
    v("SetModelSensitiveMenus", h.SetModelSensitiveMenus);
    v("PollFrontPanel", h.PollFrontPanel);
    v("LoadMaskStandards", h.LoadMaskStandards);
    v("LoadBitRateList", h.LoadBitRateList);
    v("LoadPatternLengthList", h.LoadPatternLengthList);
    v("ApplyGuiControl", h.ApplyGuiControl);
    v("StartTimebaseCalibration", h.StartTimebaseCalibration);
    v("ResetEmptyFormulaFunctions", h.ResetEmptyFormulaFunctions);
    v("SwitchOffTdrStimulusOutputs", h.SwitchOffTdrStimulusOutputs);
    v("WarnAboutAdjustmentChanges", h.WarnAboutAdjustmentChanges);
    v("CalibrationFlashChanged", h.CalibrationFlashChanged);
    v("StoreChangedCalibrationFlash", h.StoreChangedCalibrationFlash);
    v("StartFlagRegisterReading", h.StartFlagRegisterReading);
    v("ReadFactoryAdjustment", h.ReadFactoryAdjustment);
    v("ReadInstrumentAdjustment", h.ReadInstrumentAdjustment);
    v("CalibrationDiffersFromFactory", h.CalibrationDiffersFromFactory);
    v("ReadInstrumentNetwork", h.ReadInstrumentNetwork);
    v("ShowInstrumentTcpIpDialog", h.ShowInstrumentTcpIpDialog);
}

template <class V>
void Visit(TPrintHooks& h, V& v) {
    v("SelectPrinter", h.SelectPrinter);
    v("SetOrientation", h.SetOrientation);
    v("RefreshPrintPreview", h.RefreshPrintPreview);
}

template <class V>
void Visit(TUtilityHooks& h, V& v) {
    v("NowMinutes", h.NowMinutes);
    v("ReadTemperature", h.ReadTemperature);
    v("RemoteOnly", h.RemoteOnly);
    v("IsMainWindowActive", h.IsMainWindowActive);
    v("RunAutoCalibration", h.RunAutoCalibration);
}

template <class V>
void Visit(TSideMenuFrameHooks& h, V& v) {
    v("CreateForm", h.CreateForm);
    v("FreeForm", h.FreeForm);
    v("FormPageAndSignal", h.FormPageAndSignal);
    v("SetFormPage", h.SetFormPage);
    v("SetFormSignal", h.SetFormSignal);
    v("ViewSideMenus", h.ViewSideMenus);
    v("ReflectOntoMenus", h.ReflectOntoMenus);
}

template <class V>
void Visit(TLinkState& h, V& v) {
    v("SendCommand", h.SendCommand);
    v("ReadAnswer", h.ReadAnswer);
    v("WaitCursor", h.WaitCursor);
    v("SetSimulatedGenerators", h.SetSimulatedGenerators);
}

template <class V>
void Visit(TMainWindowHooks& h, V& v) {
    v("TimerChanged", h.TimerChanged);
    v("RequestClose", h.RequestClose);
    v("PostStartupMessage", h.PostStartupMessage);
    v("PostOverlayRepaint", h.PostOverlayRepaint);
    v("ProcessPendingMessages", h.ProcessPendingMessages);
    v("ShowScreenAndStrips", h.ShowScreenAndStrips);
    v("SetCaption", h.SetCaption);
    v("SetBusy", h.SetBusy);
    v("SetPermanentStripTabOrder", h.SetPermanentStripTabOrder);
    v("RestoreMainWindowPlacement", h.RestoreMainWindowPlacement);
    v("TakeToolbarButtonsOutOfTabOrder", h.TakeToolbarButtonsOutOfTabOrder);
    v("ShowSystemStrip", h.ShowSystemStrip);
    v("SetTriggerSourceButtonItems", h.SetTriggerSourceButtonItems);
    v("ShowMessageOnce", h.ShowMessageOnce);
    v("ServeRemoteRequests", h.ServeRemoteRequests);
}

template <class V>
void Visit(TSaveRecallHooks& h, V& v) {
    v("RunSaveDialog", h.RunSaveDialog);
    v("RunOpenDialog", h.RunOpenDialog);
    v("DatabaseOpen", h.DatabaseOpen);
    v("OpenDatabaseFileName", h.OpenDatabaseFileName);
    v("CloseDatabase", h.CloseDatabase);
    v("StartDatabase", h.StartDatabase);
    v("LoadDatabase", h.LoadDatabase);
    v("DatabaseVisibilityChanged", h.DatabaseVisibilityChanged);
    v("ApplyAutoScreenFormat", h.ApplyAutoScreenFormat);
    v("RequestLabelRefresh", h.RequestLabelRefresh);
    v("SetVisibleOfMemoZoneInMenu", h.SetVisibleOfMemoZoneInMenu);
    v("SetVisibleOfDatabaseActions", h.SetVisibleOfDatabaseActions);
    v("RefreshFunctionScalesOfSource", h.RefreshFunctionScalesOfSource);
    v("FixTimebaseParameters", h.FixTimebaseParameters);
    v("RefreshBitDelayControls", h.RefreshBitDelayControls);
    v("SwitchOffSimulatedGenerators", h.SwitchOffSimulatedGenerators);
    v("RecordCurrentMaskUndo", h.RecordCurrentMaskUndo);
    v("InstrumentLabel", h.InstrumentLabel);
    v("UpdateSourceHandlers", h.UpdateSourceHandlers);
}

template <class V>
void Visit(TLanguageStrings& h, V& v) {
    v("Dialogs", h.Dialogs);
    v("UnitModelName", h.UnitModelName);
}

template <class V>
void Visit(TSignalHooks& h, V& v) {
    v("GetFunctionSourceOperandCount", h.GetFunctionSourceOperandCount);
    v("GetFunctionOperandSource", h.GetFunctionOperandSource);
    v("CalculateFunction", h.CalculateFunction);
    v("FunctionSignatureInputs", h.FunctionSignatureInputs);
    v("ScreenFormat", h.ScreenFormat);
    v("XYAxisSources", h.XYAxisSources);
    v("DestroySignalLayer", h.DestroySignalLayer);
    v("IsSourceDisplayOn", h.IsSourceDisplayOn);
    v("IsSourceShownOnScreen", h.IsSourceShownOnScreen);
    v("GetSignalLayer", h.GetSignalLayer);
    v("GetZoomSignalLayer", h.GetZoomSignalLayer);
    v("GetZoomZoneCount", h.GetZoomZoneCount);
    v("ZoneHorFactor", h.ZoneHorFactor);
    v("ZoneHorPosition", h.ZoneHorPosition);
    v("ZoneLeftEdge", h.ZoneLeftEdge);
    v("ZoneVertFactor", h.ZoneVertFactor);
    v("ZoneVertPosition", h.ZoneVertPosition);
    v("PersistenceOfSource", h.PersistenceOfSource);
    v("SetBusyCursor", h.SetBusyCursor);
    v("GetTriggerLevelRaw", h.GetTriggerLevelRaw);
    v("IsMaskTestSource", h.IsMaskTestSource);
    v("TestPointAgainstMask", h.TestPointAgainstMask);
}

template <class V>
void Visit(TAcqSettingsHooks& h, V& v) {
    v("IsStartupFinished", h.IsStartupFinished);
    v("IsReadingInstrumentState", h.IsReadingInstrumentState);
    v("BindChannelKnob", h.BindChannelKnob);
    v("BindMainChannelEditors", h.BindMainChannelEditors);
    v("BindPositionDelayEditor", h.BindPositionDelayEditor);
    v("BindTimePerDivEditor", h.BindTimePerDivEditor);
    v("BindTriggerLevelEditor", h.BindTriggerLevelEditor);
    v("RefreshTimebaseControls", h.RefreshTimebaseControls);
    v("RefreshMainToolbar", h.RefreshMainToolbar);
    v("RebindChannelSideMenus", h.RebindChannelSideMenus);
    v("TimebaseSideMenusModeChanged", h.TimebaseSideMenusModeChanged);
    v("TimebaseSideMenusUnitsChanged", h.TimebaseSideMenusUnitsChanged);
    v("CloseTriggerSideMenu", h.CloseTriggerSideMenu);
    v("UpdateBitRateItemsOfUtilityMenus", h.UpdateBitRateItemsOfUtilityMenus);
    v("RebindAdjustmentSideMenus", h.RebindAdjustmentSideMenus);
    v("RunChannelLayoutForCount", h.RunChannelLayoutForCount);
    v("RunMainRefresh", h.RunMainRefresh);
    v("IsAcqStreaming", h.IsAcqStreaming);
    v("IsCdrInstalled", h.IsCdrInstalled);
    v("SetChannelTopText", h.SetChannelTopText);
    v("SetChannelTopZone", h.SetChannelTopZone);
    v("SetAcqTopText", h.SetAcqTopText);
    v("RefreshTopTexts", h.RefreshTopTexts);
    v("UpdateTriggerTexts", h.UpdateTriggerTexts);
    v("ShowTriggerState", h.ShowTriggerState);
    v("UpdateAcqModeText", h.UpdateAcqModeText);
    v("UpdateSamplingModeText", h.UpdateSamplingModeText);
    v("RepaintMemoryBars", h.RepaintMemoryBars);
    v("SetMemoBars", h.SetMemoBars);
    v("ZoomZonesDrawnApart", h.ZoomZonesDrawnApart);
    v("RelayoutScreensForAutoFormat", h.RelayoutScreensForAutoFormat);
    v("SetDisplayForRollMode", h.SetDisplayForRollMode);
    v("RefreshTriggerIndicator", h.RefreshTriggerIndicator);
    v("SetAcqRestartFlags", h.SetAcqRestartFlags);
    v("AcqPointCount", h.AcqPointCount);
    v("IsSegmentedAcquisitionMode", h.IsSegmentedAcquisitionMode);
    v("IsAverageAcquisitionMode", h.IsAverageAcquisitionMode);
    v("CalcMaxNSegments", h.CalcMaxNSegments);
    v("SetEventsAveragingLength", h.SetEventsAveragingLength);
    v("DisableAcqModesForSamplingMode", h.DisableAcqModesForSamplingMode);
    v("FreeSegmentOverlays", h.FreeSegmentOverlays);
    v("RefreshSampleIntervalNs", h.RefreshSampleIntervalNs);
    v("SetDetectIntervalLabel", h.SetDetectIntervalLabel);
    v("RefreshLevelControlsAfterAcquisition", h.RefreshLevelControlsAfterAcquisition);
    v("SwitchEyeLineAveraging", h.SwitchEyeLineAveraging);
    v("EyeLineBitCapacity", h.EyeLineBitCapacity);
    v("StoreEyeLineBitSignals", h.StoreEyeLineBitSignals);
    v("ReadEyeLineBitSignals", h.ReadEyeLineBitSignals);
    v("EyeLineBitAverageCount", h.EyeLineBitAverageCount);
    v("DitherVcxoCalibration", h.DitherVcxoCalibration);
    v("FreqCountTuningPpm", h.FreqCountTuningPpm);
    v("TriggerZeroTimeCorrection", h.TriggerZeroTimeCorrection);
    v("RefreshRealTimeTimeCorrection", h.RefreshRealTimeTimeCorrection);
    v("UpdateAllChannelsBand", h.UpdateAllChannelsBand);
    v("GetTdrVertScaleOfChannel", h.GetTdrVertScaleOfChannel);
    v("IsTdrMode", h.IsTdrMode);
    v("TdrHorizontalUnit", h.TdrHorizontalUnit);
    v("TimeToDistance", h.TimeToDistance);
    v("DistanceToTime", h.DistanceToTime);
    v("SimSetPatternLength", h.SimSetPatternLength);
    v("SimSetPatternBit", h.SimSetPatternBit);
    v("SimHoldoffModeChanged", h.SimHoldoffModeChanged);
    v("SimPatternOn", h.SimPatternOn);
    v("RunBitRateListDialog", h.RunBitRateListDialog);
    v("RunPatternLengthListDialog", h.RunPatternLengthListDialog);
    v("SetPatternSearchSettings", h.SetPatternSearchSettings);
    v("RunFindPatternForm", h.RunFindPatternForm);
    v("FocusMainSystemPanel", h.FocusMainSystemPanel);
    v("SetRegisterTimerEnabled", h.SetRegisterTimerEnabled);
    v("IsRegisterTimerEnabled", h.IsRegisterTimerEnabled);
    v("RepaintChannel", h.RepaintChannel);
    v("CanDivideHoldoffEvents", h.CanDivideHoldoffEvents);
    v("Sleep", h.Sleep);
}

template <class V>
void Visit(TTdrHooks& h, V& v) {
    v("RunNormalizationWindow", h.RunNormalizationWindow);
    v("IsNormalizationWindowOpen", h.IsNormalizationWindowOpen);
    v("BuildNormalizationStep", h.BuildNormalizationStep);
    v("ShowCorrectedFunction", h.ShowCorrectedFunction);
    v("HideCorrectedFunction", h.HideCorrectedFunction);
    v("SetPairedDutFunction", h.SetPairedDutFunction);
    v("ResetChannelFunction", h.ResetChannelFunction);
    v("SetTdrMeasParameters", h.SetTdrMeasParameters);
    v("ShowTdrMargins", h.ShowTdrMargins);
    v("ResetTdrMeasFlag", h.ResetTdrMeasFlag);
    v("RestartTdrChannelStatistics", h.RestartTdrChannelStatistics);
    v("GetMarkerState", h.GetMarkerState);
    v("SimSetTdrOutputOfChannel", h.SimSetTdrOutputOfChannel);
    v("AverageForTdr", h.AverageForTdr);
}

template <class V>
void Visit(TSignalSourceHooks& h, V& v) {
    v("SetDisablityOfSignalSource", h.SetDisablityOfSignalSource);
    v("SetHiddenOfSourceToSpider", h.SetHiddenOfSourceToSpider);
    v("SetNumberOfChannels", h.SetNumberOfChannels);
    v("UpdateSourceMenuItem", h.UpdateSourceMenuItem);
    v("SourceSwitchedOff", h.SourceSwitchedOff);
    v("UpdateScreenAssignmentAccess", h.UpdateScreenAssignmentAccess);
    v("ApplyAutoScreenFormat", h.ApplyAutoScreenFormat);
    v("SetEyeLineChannelMask", h.SetEyeLineChannelMask);
    v("LastChannelOfModel", h.LastChannelOfModel);
}

template <class V>
void Visit(TPeakDetectParameters& h, V& v) {
    v("SendRatio", h.SendRatio);
    v("ShowDetectInterval", h.ShowDetectInterval);
}

template <class V>
void Visit(TInstrumentHooks& h, V& v) {
    v("SplashStatusText", h.SplashStatusText);
    v("FinishAllSignalLayers", h.FinishAllSignalLayers);
    v("EnableFlagRegisterTimer", h.EnableFlagRegisterTimer);
    v("IsMainWindowClosing", h.IsMainWindowClosing);
    v("IsStopWorkInProgress", h.IsStopWorkInProgress);
    v("IsProgramTerminating", h.IsProgramTerminating);
    v("KeepUiAlive", h.KeepUiAlive);
    v("IsPeakDetectMode", h.IsPeakDetectMode);
    v("LimitHoldoffTimeMax", h.LimitHoldoffTimeMax);
    v("RefreshSystemInfo", h.RefreshSystemInfo);
    v("ReadAllCalibrationFlash", h.ReadAllCalibrationFlash);
    v("FlashModuleRead", h.FlashModuleRead);
    v("InitAllVarsAndHandlers", h.InitAllVarsAndHandlers);
    v("SendChannelOffset", h.SendChannelOffset);
    v("GetHoldoffPeriod", h.GetHoldoffPeriod);
    v("SetHoldoffTime", h.SetHoldoffTime);
    v("GetTimePerDiv", h.GetTimePerDiv);
    v("SetTimePerDiv", h.SetTimePerDiv);
    v("ClearOldSentValues", h.ClearOldSentValues);
    v("ReadInterpolatorCalibration", h.ReadInterpolatorCalibration);
}

template <class V>
void Visit(TInstrumentSelectionState& h, V& v) {
    v("ReadInstrumentTemperature", h.ReadInstrumentTemperature);
    v("ShowFolder", h.ShowFolder);
    v("StartProgramCopy", h.StartProgramCopy);
    v("StartWorkWithCurrentUnit", h.StartWorkWithCurrentUnit);
    v("StopWorkWithCurrentUnit", h.StopWorkWithCurrentUnit);
}

template <class V>
void Visit(TSimulatedInstrumentHooks& h, V& v) {
    v("AnswerSimulatedQuery", h.AnswerSimulatedQuery);
    v("StartSimulatedAcquisition", h.StartSimulatedAcquisition);
    v("SimWordsDue", h.SimWordsDue);
    v("SimSegmentWordsDue", h.SimSegmentWordsDue);
    v("NextSimWord", h.NextSimWord);
    v("SetAcqChannelMask", h.SetAcqChannelMask);
    v("SetSegmentCount", h.SetSegmentCount);
    v("RequestFinishSegments", h.RequestFinishSegments);
    v("SetPeakDetectRatio", h.SetPeakDetectRatio);
    v("SetRecordLength", h.SetRecordLength);
    v("SetSamplePeriod", h.SetSamplePeriod);
    v("SetPretriggerPoints", h.SetPretriggerPoints);
    v("SetTimeBaseMode", h.SetTimeBaseMode);
    v("SetHoldoffTime", h.SetHoldoffTime);
    v("SetTriggerFreeRun", h.SetTriggerFreeRun);
    v("SetTriggerInternalClockPeriod", h.SetTriggerInternalClockPeriod);
    v("SetTriggerHfMode", h.SetTriggerHfMode);
    v("TriggerLevelChanged", h.TriggerLevelChanged);
    v("SetHoldoffPatternLength", h.SetHoldoffPatternLength);
    v("SetChannelOffset", h.SetChannelOffset);
    v("SetChannelInvert", h.SetChannelInvert);
    v("SetRandKExpand", h.SetRandKExpand);
    v("SimTriggerFreqMeterHz", h.SimTriggerFreqMeterHz);
    v("SetGeneratorBitRateItems", h.SetGeneratorBitRateItems);
    v("SelectGeneratorBitRate", h.SelectGeneratorBitRate);
    v("SetGeneratorChannelCount", h.SetGeneratorChannelCount);
}

template <class V>
void Visit(TAcquisitionHooks& h, V& v) {
    v("AcqCycleTurn", h.AcqCycleTurn);
    v("AfterAcquisitionProcessing", h.AfterAcquisitionProcessing);
    v("AfterAcquisitionUpdate", h.AfterAcquisitionUpdate);
    v("SendAllInstrumentSettings", h.SendAllInstrumentSettings);
    v("StartAcquisition", h.StartAcquisition);
    v("SetupSignalsForAcquisition", h.SetupSignalsForAcquisition);
    v("FlushInputBuffers", h.FlushInputBuffers);
    v("FlushSegmentBuffers", h.FlushSegmentBuffers);
    v("SetSignalTimeOffsets", h.SetSignalTimeOffsets);
    v("ContinueRandomSignalParts", h.ContinueRandomSignalParts);
    v("RollAppendPoints", h.RollAppendPoints);
    v("CalcIPTimeOffset", h.CalcIPTimeOffset);
    v("InterpolatorEndOfSignal", h.InterpolatorEndOfSignal);
    v("MaskTestNewAcquisition", h.MaskTestNewAcquisition);
    v("IsSimulatedGeneratorOn", h.IsSimulatedGeneratorOn);
    v("DistanceUnitFactor", h.DistanceUnitFactor);
    v("DielectricConstant", h.DielectricConstant);
}

template <class V>
void Visit(TAcqEngineHooks& h, V& v) {
    v("ReadLinkData", h.ReadLinkData);
    v("BeginScreenUpdate", h.BeginScreenUpdate);
    v("EndScreenUpdate", h.EndScreenUpdate);
    v("FinishChannelPainting", h.FinishChannelPainting);
    v("ShowSegmentNumberText", h.ShowSegmentNumberText);
    v("NextSegment", h.NextSegment);
    v("StoreSegmentStamp", h.StoreSegmentStamp);
    v("StoreSegmentTimeOffset", h.StoreSegmentTimeOffset);
    v("FinishSegmentedAcquisition", h.FinishSegmentedAcquisition);
    v("ChannelZeroTimeCorrection", h.ChannelZeroTimeCorrection);
    v("ReadFrontPanelProbeState", h.ReadFrontPanelProbeState);
    v("Sleep", h.Sleep);
    v("ReadInstrumentVersions", h.ReadInstrumentVersions);
    v("StepEyeLineBit", h.StepEyeLineBit);
    v("IsEyeLineMode", h.IsEyeLineMode);
    v("SendRandKExpand", h.SendRandKExpand);
    v("IncrementEyeLineAverageCount", h.IncrementEyeLineAverageCount);
    v("ClearEyeLineAverageCounts", h.ClearEyeLineAverageCounts);
    v("RefreshControlsAfterScaleChange", h.RefreshControlsAfterScaleChange);
    v("ClearSignalLayer", h.ClearSignalLayer);
    v("ReevaluateMeasLimits", h.ReevaluateMeasLimits);
    v("RestartColorGradeOf", h.RestartColorGradeOf);
    v("ConverterAcquisitionHook", h.ConverterAcquisitionHook);
    v("SaveSignalFile", h.SaveSignalFile);
    v("AutoscaleTakesAcquisition", h.AutoscaleTakesAcquisition);
    v("AdcCalibrationStep", h.AdcCalibrationStep);
    v("ChannelCalibrationStep", h.ChannelCalibrationStep);
    v("TimebaseCalibrationStep", h.TimebaseCalibrationStep);
    v("PatternSearchStep", h.PatternSearchStep);
    v("JitterTakesAcquisition", h.JitterTakesAcquisition);
    v("UpdateFunctionStatus", h.UpdateFunctionStatus);
    v("RecalcFunctions", h.RecalcFunctions);
    v("TdrNormalizationStep", h.TdrNormalizationStep);
    v("IsXYScreenShown", h.IsXYScreenShown);
    v("StoreXYSignature", h.StoreXYSignature);
    v("FeedXYSignal", h.FeedXYSignal);
    v("FeedTopTextZones", h.FeedTopTextZones);
    v("CheckColorGrade", h.CheckColorGrade);
    v("RefreshMarkers", h.RefreshMarkers);
    v("RedrawHeterogeneity", h.RedrawHeterogeneity);
    v("UpdateHistogram", h.UpdateHistogram);
    v("ProcessEyeDiagram", h.ProcessEyeDiagram);
    v("AddToDatabase", h.AddToDatabase);
    v("MaskTestRunUntil", h.MaskTestRunUntil);
    v("UpdateMarkerControls", h.UpdateMarkerControls);
    v("WriteRunStateText", h.WriteRunStateText);
    v("Beep", h.Beep);
    v("StopDatabaseAcquisition", h.StopDatabaseAcquisition);
    v("DeferredChannelAction", h.DeferredChannelAction);
    v("CheckMousedSignals", h.CheckMousedSignals);
    v("NotifyHiddenSources", h.NotifyHiddenSources);
    v("UpdateMemoryBars", h.UpdateMemoryBars);
    v("TriggerFrequencyStep", h.TriggerFrequencyStep);
    v("ApplyPendingLanguage", h.ApplyPendingLanguage);
    v("RefreshScreenExtras", h.RefreshScreenExtras);
    v("ServeDeferredRequests", h.ServeDeferredRequests);
    v("HistogramFromDatabase", h.HistogramFromDatabase);
    v("MaskTestDatabase", h.MaskTestDatabase);
    v("EyeFromDatabase", h.EyeFromDatabase);
    v("RecalcMeasurements", h.RecalcMeasurements);
    v("UpdateTdrMeasurements", h.UpdateTdrMeasurements);
    v("RefreshPages", h.RefreshPages);
    v("UpdateZoomScales", h.UpdateZoomScales);
    v("IsCalibrationRunning", h.IsCalibrationRunning);
    v("AutoCalibrationCheck", h.AutoCalibrationCheck);
    v("MarkersAfterAcquisition", h.MarkersAfterAcquisition);
    v("SendSegmentCount", h.SendSegmentCount);
    v("ApplyEyeLineAveragingMode", h.ApplyEyeLineAveragingMode);
    v("RestartOverlayTimer", h.RestartOverlayTimer);
    v("RepaintSegmentOverlay", h.RepaintSegmentOverlay);
    v("OpenSegmentFinder", h.OpenSegmentFinder);
    v("ShowSegmentTimeTable", h.ShowSegmentTimeTable);
}

template <class V>
void Visit(TInterpolatorState& h, V& v) {
    v("OnLevelsAccepted", h.OnLevelsAccepted);
    v("ShowMeasuredAmplitude", h.ShowMeasuredAmplitude);
    v("UniformReal", h.UniformReal);
    v("UniformInt", h.UniformInt);
}

template <class V>
void Visit(TCalibrationHooks& h, V& v) {
    v("RunAutocalWindow", h.RunAutocalWindow);
    v("StartChannelCalibration", h.StartChannelCalibration);
    v("StartTimebaseCalibrationRun", h.StartTimebaseCalibrationRun);
    v("StartAdcCalibration", h.StartAdcCalibration);
    v("AdjustmentMenuShown", h.AdjustmentMenuShown);
    v("RebindAdjustmentMenus", h.RebindAdjustmentMenus);
    v("RewriteAdjustmentCaptions", h.RewriteAdjustmentCaptions);
    v("RefreshBranchInfo", h.RefreshBranchInfo);
    v("IsAdjustmentMenuItemTicked", h.IsAdjustmentMenuItemTicked);
    v("IsProgramClosing", h.IsProgramClosing);
    v("ShowConfirmAutocalDlg", h.ShowConfirmAutocalDlg);
    v("Beep", h.Beep);
    v("ShowProbeTestWindowModal", h.ShowProbeTestWindowModal);
    v("Sleep", h.Sleep);
    v("GrantProbeTestAccess", h.GrantProbeTestAccess);
}

template <class V>
void Visit(TGSS& h, V& v) {
    v("ReadGenerator", h.ReadGenerator);
    v("ReadChannel", h.ReadChannel);
    v("ReadTrigger", h.ReadTrigger);
}

template <class V>
void Visit(TSimInstrument& h, V& v) {
    v("Now", h.Now);
    v("NowDays", h.NowDays);
    v("ReadSettings", h.ReadSettings);
}

template <class V>
void Visit(TDisplayHooks& h, V& v) {
    v("MainWindowVisible", h.MainWindowVisible);
    v("SetMenuChecked", h.SetMenuChecked);
    v("SetMenuEnabled", h.SetMenuEnabled);
    v("FormResize", h.FormResize);
    v("SetMeasurementAreaVisible", h.SetMeasurementAreaVisible);
    v("SideMenuFormExists", h.SideMenuFormExists);
    v("FreeSideMenuFormOfSide", h.FreeSideMenuFormOfSide);
    v("ApplyStoredSideMenus", h.ApplyStoredSideMenus);
    v("ReflectTheVisibleSideMenuOntoToolbar", h.ReflectTheVisibleSideMenuOntoToolbar);
    v("HideFixedBigEditor", h.HideFixedBigEditor);
    v("ShowFixedBigEditor", h.ShowFixedBigEditor);
    v("ShowFloatingBigEditor", h.ShowFloatingBigEditor);
    v("FreeFloatingBigEditor", h.FreeFloatingBigEditor);
    v("SetMainWindowAreasColor", h.SetMainWindowAreasColor);
    v("SetHintStackWidth", h.SetHintStackWidth);
    v("InvalidateDatabase", h.InvalidateDatabase);
    v("SyncHistScreenWithSource", h.SyncHistScreenWithSource);
    v("HistogramSource", h.HistogramSource);
    v("CurrentMaskHasPolygons", h.CurrentMaskHasPolygons);
    v("RefreshTopStatusTexts", h.RefreshTopStatusTexts);
    v("MarkAllZoneFramesForRepaint", h.MarkAllZoneFramesForRepaint);
    v("IsFunctionDisplayOn", h.IsFunctionDisplayOn);
    v("IsMemoryDisplayOn", h.IsMemoryDisplayOn);
    v("IsEyeParamsLayer", h.IsEyeParamsLayer);
    v("IsSingleSegmentShown", h.IsSingleSegmentShown);
    v("ShowLabelsWindow", h.ShowLabelsWindow);
}

template <class V>
void Visit(TDisplayEnv& h, V& v) {
    v("Dot3x3Enabled", h.Dot3x3Enabled);
    v("MarkSignalForRepaint", h.MarkSignalForRepaint);
    v("SetTriggerLevel", h.SetTriggerLevel);
    v("TriggerPositionPercent", h.TriggerPositionPercent);
    v("SignalTimeAxis", h.SignalTimeAxis);
    v("MaxChannelIndex", h.MaxChannelIndex);
    v("StartUndoStep", h.StartUndoStep);
    v("ZoomZoneCount", h.ZoomZoneCount);
    v("ZoomDisplaySeparate", h.ZoomDisplaySeparate);
    v("SelectActiveZone", h.SelectActiveZone);
    v("ZoneHorPositionPercent", h.ZoneHorPositionPercent);
    v("SetZoneHorFactor", h.SetZoneHorFactor);
    v("SetZoneHorPosition", h.SetZoneHorPosition);
    v("SetZoneVertPosition", h.SetZoneVertPosition);
    v("SetZoneFromRectangle", h.SetZoneFromRectangle);
    v("RefineZoneFromRectangle", h.RefineZoneFromRectangle);
    v("StartFlagRegisterReading", h.StartFlagRegisterReading);
    v("StopFlagRegisterReading", h.StopFlagRegisterReading);
    v("ApplySignalDragShift", h.ApplySignalDragShift);
    v("ApplyZoomDragShift", h.ApplyZoomDragShift);
    v("ScaleSignalsToFrame", h.ScaleSignalsToFrame);
    v("SetHistogramFromScreen", h.SetHistogramFromScreen);
    v("GetMagnifierLayer", h.GetMagnifierLayer);
    v("DestroyFrameLayer", h.DestroyFrameLayer);
    v("MaskEditingOnScreen", h.MaskEditingOnScreen);
    v("MaskPolygonBeingEntered", h.MaskPolygonBeingEntered);
    v("MaskMouseMove", h.MaskMouseMove);
    v("MaskAddVertex", h.MaskAddVertex);
    v("MaskMouseDown", h.MaskMouseDown);
    v("MaskRightPress", h.MaskRightPress);
    v("MaskMouseUp", h.MaskMouseUp);
}

template <class V>
void Visit(TTopTextHooks& h, V& v) {
    v("ShowStoppedMarker", h.ShowStoppedMarker);
    v("CurrentMaskKind", h.CurrentMaskKind);
    v("StandardMaskName", h.StandardMaskName);
    v("TriggerPeriodShown", h.TriggerPeriodShown);
}

template <class V>
void Visit(TMarkerLayerServices& h, V& v) {
    v("WriteSetting", h.WriteSetting);
    v("MoveMarker", h.MoveMarker);
    v("MoveHistWindowEdge", h.MoveHistWindowEdge);
    v("WriteMeasSetting", h.WriteMeasSetting);
    v("ReadMeasSetting", h.ReadMeasSetting);
    v("ZoneOfMarkerLayer", h.ZoneOfMarkerLayer);
    v("ZoneLeftEdge", h.ZoneLeftEdge);
    v("ZoneHorFactor", h.ZoneHorFactor);
    v("ZoneVertFactor", h.ZoneVertFactor);
    v("ZoneVertPosition", h.ZoneVertPosition);
    v("MarkerSource", h.MarkerSource);
    v("HistWindowVertical", h.HistWindowVertical);
    v("MeasDisplaySource", h.MeasDisplaySource);
    v("PointOfSignalAtXQuantum", h.PointOfSignalAtXQuantum);
    v("CountedMargins", h.CountedMargins);
    v("FindNearestCrossing", h.FindNearestCrossing);
    v("BuildCrossingTable", h.BuildCrossingTable);
    v("SetMarginsChanged", h.SetMarginsChanged);
    v("ValueAtYQuantum", h.ValueAtYQuantum);
    v("LogarithmicScale", h.LogarithmicScale);
    v("TdrSource", h.TdrSource);
}

template <class V>
void Visit(TScalesPageHooks& h, V& v) {
    v("GetPage", h.GetPage);
    v("OpenPage", h.OpenPage);
    v("MakeActive", h.MakeActive);
    v("ZoneDimmed", h.ZoneDimmed);
    v("DatabaseSource", h.DatabaseSource);
}

template <class V>
void Visit(TMeasHooks& h, V& v) {
    v("OpenMeasurePage", h.OpenMeasurePage);
    v("CloseMeasurePage", h.CloseMeasurePage);
    v("RebuildMeasurePage", h.RebuildMeasurePage);
    v("IsMeasAnnotVisibleOnScreen", h.IsMeasAnnotVisibleOnScreen);
    v("IsMeasMarkerVisibleOnScreen", h.IsMeasMarkerVisibleOnScreen);
    v("ClearAnnotations", h.ClearAnnotations);
    v("ShowAnnLabels", h.ShowAnnLabels);
    v("PaintMeasParams", h.PaintMeasParams);
    v("PaintFftMeasParams", h.PaintFftMeasParams);
    v("DestroyMeasDefinitionLayer", h.DestroyMeasDefinitionLayer);
    v("SourceScalesChanged", h.SourceScalesChanged);
    v("RefreshFrequencyMeter", h.RefreshFrequencyMeter);
    v("ResetLimitSlot", h.ResetLimitSlot);
    v("MoveLimitSlot", h.MoveLimitSlot);
    v("RefreshLimitMenu", h.RefreshLimitMenu);
    v("RunLimitTest", h.RunLimitTest);
    v("CalcSpectrumOrJitterParameter", h.CalcSpectrumOrJitterParameter);
    v("ResetJitterHistograms", h.ResetJitterHistograms);
    v("ReleaseJitterHistograms", h.ReleaseJitterHistograms);
    v("RefreshHisticonMeasLists", h.RefreshHisticonMeasLists);
    v("ClearHisticonHistories", h.ClearHisticonHistories);
    v("ApplyFunctionScale", h.ApplyFunctionScale);
    v("OpenFormulaEditor", h.OpenFormulaEditor);
    v("CalcNormalizedTdrSignal", h.CalcNormalizedTdrSignal);
}

template <class V>
void Visit(TLimitTestHooks& h, V& v) {
    v("FillLimitSlotList", h.FillLimitSlotList);
}

template <class V>
void Visit(TAutoscaleHooks& h, V& v) {
    v("ShowWindow", h.ShowWindow);
    v("SetProgress", h.SetProgress);
    v("CloseWindow", h.CloseWindow);
}

template <class V>
void Visit(TJitterHooks& h, V& v) {
    v("OpenPlotWindow", h.OpenPlotWindow);
    v("ClosePlotWindow", h.ClosePlotWindow);
}

template <class V>
void Visit(TStartupUi& h, V& v) {
    v("IsShiftKeyDown", h.IsShiftKeyDown);
    v("InitApplication", h.InitApplication);
    v("ShowSplash", h.ShowSplash);
    v("SetSplashStatusText", h.SetSplashStatusText);
    v("SplashPause", h.SplashPause);
    v("HideSplash", h.HideSplash);
    v("StartRemoteServer", h.StartRemoteServer);
    v("CreateMainWindow", h.CreateMainWindow);
    v("RunMessageLoop", h.RunMessageLoop);
}

// The visitor that writes the census.
struct TCensus {
    std::vector<THookEntry>& Out;
    std::string Prefix;
    template <class F>
    void operator()(const char* name, const F& hook) {
        Out.push_back({Prefix + name, static_cast<bool>(hook)});
    }
};

template <class G>
void Take(std::vector<THookEntry>& out, const std::string& prefix, G& group) {
    TCensus c{out, prefix};
    Visit(group, c);
}

// Counts the lines of a group.
struct TCounter {
    size_t N = 0;
    template <class F>
    void operator()(const char*, const F&) {
        ++N;
    }
};

template <class G>
THookGroupSize SizeOf(const char* name) {
    G group{};
    TCounter c;
    Visit(group, c);
    return {name, c.N, sizeof(G) / sizeof(std::function<void()>)};
}

}  // namespace

std::vector<THookEntry> HookCensus(TProgramState& st, TStartupUi* ui) {
    std::vector<THookEntry> out;
    Take(out, "Framework.Env.", st.Framework.Env);
    Take(out, "Framework.Undo.", st.Framework.Undo);
    Take(out, "Framework.Editors.", st.Framework.Editors);
    Take(out, "Core.Hooks.", st.Core.Hooks);
    Take(out, "Core.Link.", st.Core.Link);
    Take(out, "Core.MainWindow.Hooks.", st.Core.MainWindow.Hooks);
    Take(out, "Core.SideMenus.Hooks.", st.Core.SideMenus.Hooks);
    Take(out, "Core.SaveRecall.Hooks.", st.Core.SaveRecall.Hooks);
    Take(out, "Core.Language.Strings.", st.Core.Language.Strings);
    Take(out, "Core.Print.Hooks.", st.Core.Print.Hooks);
    out.push_back({"Core.Identity.OthersFolder", static_cast<bool>(st.Core.Identity.OthersFolder)});
    out.push_back({"Core.ShowDlgQevForm", static_cast<bool>(st.Core.ShowDlgQevForm)});
    Take(out, "Signal.Hooks.", st.Signal.Hooks);
    Take(out, "Signal.AcqHooks.", st.Signal.AcqHooks);
    Take(out, "Signal.Tdr.Hooks.", st.Signal.Tdr.Hooks);
    Take(out, "Signal.SignalSources.Hooks.", st.Signal.SignalSources.Hooks);
    Take(out, "Signal.TimeBase.PeakDetect.", st.Signal.TimeBase.PeakDetect);
    Take(out, "Signal.Utility.Hooks.", st.Signal.Utility.Hooks);
    Take(out, "Signal.Sim.", st.Signal.Sim);
    Take(out, "Instrument.Hooks.", st.Instrument.Hooks);
    out.push_back({"Instrument.UsbErrorTextHook", static_cast<bool>(st.Instrument.UsbErrorTextHook)});
    Take(out, "Instrument.Selection.", st.Instrument.Selection);
    if (st.Instrument.Simulator.Gss) Take(out, "Instrument.Simulator.Gss.", *st.Instrument.Simulator.Gss);
    if (st.Instrument.Simulator.Instrument)
        Take(out, "Instrument.Simulator.Instrument.", *st.Instrument.Simulator.Instrument);
    Take(out, "Instrument.Acq.Hooks.", st.Instrument.Acq.Hooks);
    Take(out, "Instrument.Acq.Engine.", st.Instrument.Acq.Engine);
    Take(out, "Instrument.Acq.Interpolator.", st.Instrument.Acq.Interpolator);
    Take(out, "Display.Hooks.", st.Display.Hooks);
    Take(out, "Display.Env.", st.Display.Env);
    Take(out, "Display.ZoomDefinedScales.Hooks.", st.Display.ZoomDefinedScales.Hooks);
    Take(out, "Display.Pages.TopTextHooks.", st.Display.Pages.TopTextHooks);
    Take(out, "Display.Pages.MarkerServices.", st.Display.Pages.MarkerServices);
    Take(out, "Analysis.Meas.Hooks.", st.Analysis.Meas.Hooks);
    Take(out, "Analysis.Limit.Hooks.", st.Analysis.Limit.Hooks);
    Take(out, "Analysis.Autoscale.Hooks.", st.Analysis.Autoscale.Hooks);
    Take(out, "Calibration.Hooks.", st.Calibration.Hooks);
    Take(out, "Integrity.Jitter.Hooks.", st.Integrity.Jitter.Hooks);
    if (ui) Take(out, "StartupUi.", *ui);
    return out;
}

std::vector<THookGroupSize> HookGroupSizes() {
    return {
        SizeOf<TCoreHooks>("TCoreHooks"),
        SizeOf<TMainWindowHooks>("TMainWindowHooks"),
        SizeOf<TSideMenuFrameHooks>("TSideMenuFrameHooks"),
        SizeOf<TSaveRecallHooks>("TSaveRecallHooks"),
        SizeOf<TPrintHooks>("TPrintHooks"),
        SizeOf<TUtilityHooks>("TUtilityHooks"),
        SizeOf<TSignalHooks>("TSignalHooks"),
        SizeOf<TAcqSettingsHooks>("TAcqSettingsHooks"),
        SizeOf<TSignalSourceHooks>("TSignalSourceHooks"),
        SizeOf<TInstrumentHooks>("TInstrumentHooks"),
        SizeOf<TSimulatedInstrumentHooks>("TSimulatedInstrumentHooks"),
        SizeOf<TAcquisitionHooks>("TAcquisitionHooks"),
        SizeOf<TAcqEngineHooks>("TAcqEngineHooks"),
        SizeOf<TDisplayHooks>("TDisplayHooks"),
        SizeOf<TScalesPageHooks>("TScalesPageHooks"),
        SizeOf<TTopTextHooks>("TTopTextHooks"),
        SizeOf<TMarkerLayerServices>("TMarkerLayerServices"),
        SizeOf<TMeasHooks>("TMeasHooks"),
        SizeOf<TLimitTestHooks>("TLimitTestHooks"),
        SizeOf<TAutoscaleHooks>("TAutoscaleHooks"),
        SizeOf<TJitterHooks>("TJitterHooks"),
        SizeOf<TStartupUi>("TStartupUi"),
        SizeOf<TCalibrationHooks>("TCalibrationHooks"),
    };
}

}  // namespace zs
