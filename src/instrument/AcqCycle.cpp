#include "instrument/AcqCycle.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/DotFormat.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcqStep.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/EyeLineAveraging.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SegmentedAcq.h"
#include "instrument/WfmCommands.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/Recalculation.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

TAcquisitionState& Acq(TInstrumentTier& st) { return st.Instrument.Acq; }
TAcqEngineHooks& Engine(TInstrumentTier& st) { return st.Instrument.Acq.Engine; }

uint8_t EnabledChannelMask(const TInstrumentTier& st) {
    uint8_t mask = 0;
    const int n = std::clamp(ModelChannelCount(st), 0, 4);
    for (int ch = 0; ch < n; ++ch)
        if (IsChannelEnabled(st, ch)) mask = static_cast<uint8_t>(mask | (1u << ch));
    return mask;
}

}  // namespace

int AcqCycleLengthFor(int mode, int nAvg, int nEnv) {
    switch (static_cast<TAcqMode>(mode)) {
        case TAcqMode::Average: return nAvg < 32 ? 2 : (nAvg >= 256 ? 8 : 4);
        case TAcqMode::EnvMinMax:
        case TAcqMode::EnvMin:
        case TAcqMode::EnvMax: return nEnv <= 6000 ? nEnv : 1000000;
        default: return 1;
    }
}

int PerStepWordBudgetFor(bool randomEt, int recordLength, int channels) {
    const double words = static_cast<double>(recordLength) * channels;
    if (words > 50000) return static_cast<int>(std::nearbyint(20000.0 / words * 50000.0));
    return randomEt ? 32000 : 20000;
}

std::string AutoSaveFileName(const std::string& base, int counter, int channel) {
    return base + FormatDot("_%5.5d_Ch%d", counter, channel);
}

// --- The cycle ------------------------------------------------------------------------------------

void AcqCycleTurn(TInstrumentTier& st) {
    TInstrumentState& in = st.Instrument;
    TAcquisitionState& a = in.Acq;
    // With no channel enabled there is nothing to acquire: the turn is skipped (and tried again at the
    // next step, so enabling a channel resumes the run).
    if (!in.CyclePrepared && !PrepareAcquisitionCycle(st)) return;
    if (a.CycleFirstTurn)
        a.CycleFirstTurn = false;
    else
        CountAcquisition(st);
    if (CycleNeedsMore(st))
        StartNextAcquisition(st);
    else
        FinishAcquisitionCycle(st);
}

bool PrepareAcquisitionCycle(TInstrumentTier& st) {
    TInstrumentState& in = st.Instrument;
    TAcquisitionState& a = in.Acq;
    // A run started before any step in Stop has reset the counter of the last one: its acquisitions
    // still count from zero (else a run until N acquisitions right after a stop ends after its first).
    ApplyPendingCounterReset(st);
    PrepareInputBuffers(st);
    if (IsPatternEyeLineOn(st)) StepPatternEyeLineBit(st, false);
    if (EnabledChannelMask(st) == 0) return false;
    SetMainTimerEnabled(st, mtFlagRegisterReading, false);
    a.AvgCycleCount = 0;
    a.EtPartCount = 0;
    a.CycleTriggeredParts = a.CycleFreeRunParts = 0;
    a.AcqCycleLength = AcqCycleLengthFor(static_cast<int>(a.Settings.Mode), a.Settings.NAvg, a.Settings.NEnv);
    const bool randomEt = IsRandomEtMode(st);
    a.InterleaveStep = RandomEtInterleaveStep(st);
    a.EtPartsPerAcquisition = randomEt ? 2 * a.InterleaveStep : 1;
    if (randomEt) CallHook(a.Engine.SendRandKExpand, a.InterleaveStep);
    in.CyclePrepared = true;
    a.CycleFirstTurn = true;
    a.CycleInProgress = true;
    return true;
}

void CountAcquisition(TInstrumentTier& st) {
    TInstrumentState& in = st.Instrument;
    TAcquisitionState& a = in.Acq;
    const bool counts = !IsRandomEtMode(st) || a.EtPartCount >= a.EtPartsPerAcquisition;
    if (counts) {
        a.EtPartCount = 0;
        ReleaseCompletedRecords(st, a.AcqChannelMask);
        ++a.AvgCycleCount;
        if (a.AvgCycleCount == a.AcqCycleLength) ++in.AcqCounter;
        if (a.Settings.Mode == TAcqMode::Average) {
            const int n = a.Settings.NAvg;
            if (IsPatternEyeLineOn(st))
                IncrementEyeLineAverageCount(st, n);
            else
                a.AvgRunningCount = static_cast<uint16_t>(std::min<int>(a.AvgRunningCount + 1, n));
        }
    }
    if (st.Signal.FlagOfScalesChange.FAnyChanged) CallHook(a.Engine.RefreshControlsAfterScaleChange);
}

bool CycleNeedsMore(const TInstrumentTier& st) {
    const TAcquisitionState& a = st.Instrument.Acq;
    return a.AvgCycleCount < a.AcqCycleLength;
}

void StartNextAcquisition(TInstrumentTier& st) {
    TInstrumentState& in = st.Instrument;
    TAcquisitionState& a = in.Acq;
    a.AcqChannelMask = EnabledChannelMask(st);
    if (a.AcqChannelMask == 0) return;  // switched off since the preparation: nothing to start
    // A roll record is whole after every append; any other is written over from here on.
    if (!IsRollMode(st)) HoldCompletedRecords(st, a.AcqChannelMask);
    const int nch = std::popcount(a.AcqChannelMask);
    a.PerStepWordBudget = PerStepWordBudgetFor(IsRandomEtMode(st), GetRecLen(st), nch);

    TFlagOfScalesChange& scales = st.Signal.FlagOfScalesChange;
    scales.Check_Scales_of_All_Signals_and_Detect_Modifications(st);
    if (scales.FAnyChanged) RecalcScaleChangedSignals(st, in.ForceLayerReset);
    const bool all = in.ForceLayerReset;
    const int model = std::clamp(ModelChannelCount(st), 0, 4);
    for (int ch = 0; ch < model; ++ch) {
        if (!all && !scales.GetSignalScaleChanged(ch)) continue;
        CallHook(a.Engine.ClearSignalLayer, ch);
        st.Signal.YT(ch).ClearAllPoints();
        a.HoldsWrittenPoints[static_cast<size_t>(ch)] = false;
    }
    for (int f = snF1; f <= snF4; ++f)
        if (all || scales.GetSignalScaleChanged(f)) CallHook(a.Engine.ClearSignalLayer, f);
    in.ForceLayerReset = false;
    a.InputBuffers.RestartAll();

    a.SpecCode.ClearBeforeStart();
    CallHook(a.Hooks.SetupSignalsForAcquisition, a.AcqChannelMask);
    a.CurrentStreamChannel = FirstStreamChannel(st);
    a.Route = TStreamRoute{};
    a.SegmentStampCount = -1;
    a.SegmentIndex = -1;
    ResetSegmentTables(st);
    if (a.Hooks.StartAcquisition && !a.Hooks.StartAcquisition(a.AcqChannelMask))
        ShowCommunicationErrorHint(st, " on start");
}

void ForgetUnfinishedAcquisition(TInstrumentTier& st) { Acq(st).CycleFirstTurn = true; }

bool LastAcquisitionWhole(const TInstrumentTier& st) {
    const TAcquisitionState& a = st.Instrument.Acq;
    if (st.Instrument.AcqStreamingFlag || a.CycleFirstTurn) return false;
    return !IsRandomEtMode(st) || a.EtPartCount >= a.EtPartsPerAcquisition;
}

void FinishAcquisitionCycle(TInstrumentTier& st) {
    st.Instrument.CyclePrepared = false;
    if (GetRunControlState(st) == rcsSingle) SetRunControlStop(st);
    AfterAcquisitionProcessing(st, false);
}

void RecalcScaleChangedSignals(TInstrumentTier& st, bool all) {
    TAcquisitionState& a = Acq(st);
    a.AvgRunningCount = 1;
    a.AvgCycleCount = 0;
    a.EtPartCount = 0;
    st.Instrument.EyeLine.ClearNSignalsForAvg();
    const TFlagOfScalesChange& scales = st.Signal.FlagOfScalesChange;
    for (int s = 0; s < kYTSignalCount; ++s) {
        if (!all && !scales.GetSignalScaleChanged(s)) continue;
        CallHook(a.Engine.ReevaluateMeasLimits, s);
        CallHook(a.Engine.RestartColorGradeOf, s);
    }
}

// --- End of acquisition -----------------------------------------------------------------------------
// The pass and its refresh run the program's stages in their order (program/AfterAcquisition.cpp); the
// steps below are the instrument's own among them.

void AfterAcquisitionProcessing(TInstrumentTier& st, bool fromTick) {
    TAcquisitionState& a = Acq(st);
    if (!a.Hooks.AcquisitionComplete) return;
    // Inside a step the pass takes what is left of the step's time and goes on in the next steps.
    const bool inStep = !fromTick && st.Core.MainWindow.AcqStepBusy;
    const auto until = inStep ? a.AfterAcquisitionUntil : std::chrono::steady_clock::time_point::max();
    if (!a.Hooks.AcquisitionComplete(fromTick, until)) a.AfterAcquisitionPending = true;
}

void AfterAcquisitionUpdate(TInstrumentTier& st, bool refreshPages, bool skipPeriodic) {
    CallHook(Acq(st).Hooks.AcquisitionRefresh, refreshPages, skipPeriodic);
}

bool AutoSaveDue(const TInstrumentTier& st) {
    const TAcqSettingsValues& v = st.Instrument.Acq.Settings;
    return v.RunUntilNAcq && v.ActionSave;
}

void UpdateSignalStatusAfterAcquisition(TInstrumentTier& st) {
    TAcquisitionState& a = Acq(st);
    TStatusSignalov& status = st.Signal.SignalStatus;
    const int model = std::clamp(ModelChannelCount(st), 0, 4);
    for (int ch = 0; ch < model; ++ch) {
        if (!IsChannelEnabled(st, ch))
            status.SetSigStatus(ch, ssIsAbsent);
        else if (a.NewDataFlags[static_cast<size_t>(ch)])
            status.SetSigStatus(ch, ssMustRecalc);
    }
    SostaritjIliOtklFuncSpectrGdeNado(st.Signal);
    for (int ch = 0; ch < model; ++ch) {
        bool& fresh = a.NewDataFlags[static_cast<size_t>(ch)];
        if (fresh && IsChannelEnabled(st, ch)) status.SetSigStatus(ch, ssCalculated);
        fresh = false;
    }
    for (int m = snM1; m <= snM4; ++m)
        if (status.GetSigStatus(m) == ssMustRecalc) status.SetSigStatus(m, ssCalculated);
}

void MarkCalculatedChannelsPainted(TInstrumentTier& st) {
    TStatusSignalov& status = st.Signal.SignalStatus;
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (status.GetSigStatus(ch) == ssCalculated) status.SetSigStatus(ch, ssPainted);
}

void AutoSaveAcquiredSignals(TInstrumentTier& st) {
    TAcquisitionState& a = Acq(st);
    const std::string base = AcqFileNameBase(st);
    const int format = AcqFileFormat(st);
    const int model = std::clamp(ModelChannelCount(st), 0, 4);
    for (int ch = 0; ch < model; ++ch) {
        if (!IsChannelEnabled(st, ch)) continue;
        const std::string name = AutoSaveFileName(base, st.Instrument.AcqCounter, ch + 1);
        if (a.Engine.SaveSignalFile)
            a.Engine.SaveSignalFile(ch, name, format);
        else
            SaveWaveformToFile(st, ch, name, format);
    }
}

void StopAcquisitionAfterCount(TInstrumentTier& st) {
    SetMainTimerEnabled(st, mtFlagRegisterReading, true);
    if (st.Instrument.AcqCounter != 0) Acq(st).AcqCounterResetPending = true;
    CallHook(Engine(st).StopDatabaseAcquisition);
}

void StopAfterRunUntilCount(TInstrumentTier& st) {
    TAcquisitionState& a = Acq(st);
    const TAcqSettingsValues& v = a.Settings;
    bool stoppedNow = false;
    if (v.RunUntilNAcq && st.Instrument.AcqCounter >= v.NAcq) {
        if (v.ActionBeep) CallHook(a.Engine.Beep);
        // The change to Stop runs the stop after count itself; it is not run twice.
        stoppedNow = GetRunControlState(st) != rcsStop && st.Core.Hooks.StopAcquisitionAfterCount;
        SetRunControlStop(st);
    }
    if (GetRunControlState(st) != rcsRun && !stoppedNow) StopAcquisitionAfterCount(st);
    a.CycleInProgress = false;
}

void ApplyPendingCounterReset(TInstrumentTier& st) {
    TAcquisitionState& a = Acq(st);
    if (!a.AcqCounterResetPending) return;
    st.Instrument.AcqCounter = 0;
    a.AcqCounterResetPending = false;
}

void FinishAcquisitionOfEnabledChannels(TInstrumentTier& st) {
    TAcquisitionState& a = Acq(st);
    const int model = std::clamp(ModelChannelCount(st), 0, 4);
    for (int ch = 0; ch < model; ++ch)
        if (IsChannelEnabled(st, ch)) a.NewDataFlags[static_cast<size_t>(ch)] = true;
    ReleaseCompletedRecords(st, 0x0F);
    AfterAcquisitionProcessing(st, true);
}

void StartFlagRegisterReading(TInstrumentTier& st) {
    Acq(st).FlagRegisterReading = true;
    BreakAcquisition(st, false);
    SetMainTimerEnabled(st, mtFlagRegisterReading, true);
}

void StopFlagRegisterReading(TInstrumentTier& st) {
    Acq(st).FlagRegisterReading = false;
    SetMainTimerEnabled(st, mtFlagRegisterReading, false);
}

void SwitchRunToSingle(TInstrumentTier& st) {
    if (GetRunControlState(st) == rcsRun) SetRunControlSingle(st);
}

void InstallAcquisitionEngine(TInstrumentTier& st) {
    TInstrumentTier* p = &st;
    st.Core.Hooks.RecalcScaleChangedSignals = [p] { RecalcScaleChangedSignals(*p, true); };
    st.Core.Hooks.StopAcquisitionAfterCount = [p] { StopAcquisitionAfterCount(*p); };
    st.Core.Hooks.IsSegmentedAcquisition = [p] { return IsAcqModeSegmented(*p); };
    st.Core.Hooks.StartFlagRegisterReading = [p] { StartFlagRegisterReading(*p); };
    st.Instrument.Hooks.IsPeakDetectMode = [p] { return p->Instrument.Acq.Settings.Mode == TAcqMode::PeakDetect; };
}

}  // namespace zs
