/*
 * Tries the candidate pattern lengths one after another until the averaged trace lies mostly near
 * its upper and lower levels, which shows that the trigger is locked to the pattern.
 * StartAutoFindPattern prepares the settings, runs the window, puts the settings back and only
 * then applies the result. In between, each call of ContinueAutoFindPatternLengthAndAddDivider
 * moves a state machine on: it measures the levels, tests lengths, then checks whether the added
 * delay is needed. The levels from the first stage serve all later ones.
 */
#include "signal/PatternSearch.h"

#include <cmath>
#include <cstdio>

#include "common/DialogService.h"
#include "core/MainCommands.h"
#include "core/TextCommands.h"
#include "framework/SettingsAccess.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/InstrumentCommands.h"
#include "signal/SettingsCommands.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

std::string Fmt(const char* format, double m, long long n) {
    // The format must take one floating-point value and then one int, in that order; text past 95
    // characters is cut.
    char buf[96];
    std::snprintf(buf, sizeof buf, format, m, static_cast<int>(n));
    return buf;
}

}  // namespace

TFindPatternTrig::TFindPatternTrig(TSignalTier& st, int channel, double bitRate)
    : FState(st), FChannel(channel), FBitRate(bitRate) {
    FProgressMax = st.Signal.PatternLengths.Count() + 2;
}

void TFindPatternTrig::Show() {
    FState.Signal.Holdoff.Obj.SetFindPatternSearch(true);
    FStage = fsFindMeanAndDisp;
    FResult = frNone;
    // The run starts last, so that the first acquisition finds the stage and the result already
    // set.
    SetRunControlRun(FState);
}

void TFindPatternTrig::Close(TFindResult result) {
    // The first result stands. StartAutoFindPattern can therefore close with frCancel after the
    // window ends without overwriting an frOk.
    if (FResult != frNone) return;
    FResult = result;
    FState.Signal.Holdoff.Obj.SetFindPatternSearch(false);
}

void TFindPatternTrig::SetLength(int n) {
    FLength = n;
    SetPatternLengthAndEvents(FState, n);
}

void TFindPatternTrig::AdvanceProgress() {
    ++FProgress;
    // One step is counted for each length tested. The 18 typical lengths give a maximum of 20, so
    // nine tests show 45 percent.
    FProgressPercent = static_cast<int>(std::nearbyint(FProgress * 100.0 / std::max(FProgressMax, 1)));
}

int TFindPatternTrig::CountTransitions() const {
    const TSignalObj& sig = FState.Signal.YT(FChannel);
    int t = 0;
    // Counts rising transitions with hysteresis: a point above the upper level counts only after
    // one below the lower level, so noise about the middle adds nothing. With levels -1 and 1, the
    // points -2, 0, 2, 0, 2, -2, 2 give 2.
    bool armed = false;
    for (int i = 0; i < sig.KolPointsAbs(); ++i) {
        const double v = sig.GetReAbs(i);
        if (v == NoPointValue) continue;
        if (v < FPerc33Voltage)
            armed = true;
        else if (armed && v > FPerc67Voltage) {
            ++t;
            armed = false;
        }
    }
    return t;
}

void TFindPatternTrig::ContinueAutoFindPatternLengthAndAddDivider() {
    if (Closed()) return;
    if (Trace) Trace("Stage=" + std::to_string(FStage));
    const TSignalObj& sig = FState.Signal.YT(FChannel);
    const auto& list = FState.Signal.PatternLengths.Values;
    switch (FStage) {
        case fsFindMeanAndDisp: {
            for (int i = 0; i < sig.KolPointsAbs(); ++i)
                if (sig.GetReAbs(i) != NoPointValue) FStat1.AddItem(sig.GetReAbs(i));
            // Points are gathered over as many calls as it takes to have more than 100 valid ones.
            if (FStat1.n() <= 100) return;
            const int len = GetPatternLength(FState);
            // The preparation sets 61, so the levels are measured over 61, 73 and 89 in turn.
            // FStat1 is not reset between them and holds the points of all three.
            if (len == 61) return SetLength(73);
            if (len == 73) return SetLength(89);
            // Lengths 61, 73 and 89 lock to nothing: the statistics are those of the signal itself.
            FMeanVoltage = FStat1.M();
            FDispVoltage = FStat1.D();
            // The levels lie a third of FDispVoltage either side of the mean: a mean of 0.5 and a
            // value of 0.3 give 0.6 and 0.4.
            FPerc67Voltage = FMeanVoltage + FDispVoltage / 3;
            FPerc33Voltage = FMeanVoltage - FDispVoltage / 3;
            FTestPoint = 0;
            InstrumentRoad(FState).Send(&TInstrumentCommands::SendPatternOn);
            CallHook(AcqHooks(FState).PatternSearch.SetPatternSearchSettings, pssAverage);
            FAddDelayResult = false;
            FStat1.NewStat();
            // With an empty list the length now set is the only one tested.
            SetLength(list.empty() ? GetPatternLength(FState) : list[0]);
            if (auto* d = FState.Signal.Holdoff.PattAddDelay) d->ChangeValueFromProgram(false);
            FStage = fsFindPattern;
            FAveragingIndex = 0;
            return;
        }
        case fsFindPattern: {
            // The averages settle over four acquisitions.
            if (FAveragingIndex <= 3) {
                // The index runs from 0 to 3, so four calls are passed over and the fifth judges
                // the trace. Each new length has to set it back to 0, or old averages would be
                // judged.
                ++FAveragingIndex;
                return;
            }
            // Counted before the added delay is switched on, since this is the figure the next
            // stage compares with.
            const int t = CountTransitions();
            CallHook(AcqHooks(FState).Display.RepaintChannel, FChannel);
            FStat1.NewStat();
            FStat2.NewStat();
            FStat3.NewStat();
            for (int i = 0; i < sig.KolPointsAbs(); ++i) {
                const double v = sig.GetReAbs(i);
                if (v == NoPointValue) continue;
                if (v > FPerc67Voltage)
                    FStat1.AddItem(v);
                else if (v < FPerc33Voltage)
                    FStat2.AddItem(v);
                else
                    FStat3.AddItem(v);
            }
            if (Trace) {
                Trace(Fmt(" Stat1: M,N = %.3gd, %d;  ", FStat1.M(), FStat1.n()));
                Trace(Fmt(" Stat2: M,N = %.3gd, %d;  ", FStat2.M(), FStat2.n()));
                Trace(Fmt(" Stat3: M,N = %.3gd, %d;  ", FStat3.M(), FStat3.n()));
            }
            // Points near the levels are weighed against those in the middle: 300 upper, 150 lower
            // and 50 middle points give 9, a find, while 100, 100 and 300 give 0.67. With no
            // middle points a large fixed value avoids the division by zero and counts as a find.
            const double g = FStat3.n() == 0
                                 ? 555555.0
                                 : static_cast<double>(FStat1.n() + FStat2.n()) / static_cast<double>(FStat3.n());
            if (Trace) Trace(" Fnd := " + std::to_string(g > 1 ? 1 : 0));
            AdvanceProgress();
            if (g > 1) {
                CallHook(AcqHooks(FState).PatternSearch.SetPatternSearchSettings, pssVectors);
                FTransitionsWithoutDelay = t;
                FAddDelayResult = true;
                if (auto* d = FState.Signal.Holdoff.PattAddDelay) d->ChangeValueFromProgram(true);
                FStage = fsFindDelayPred;
            } else if (FTestPoint < static_cast<int>(list.size()) - 1) {
                // The size is compared as an int, so that an empty list gives -1 and ends the
                // search instead of wrapping to a huge count.
                ++FTestPoint;
                FAveragingIndex = 0;
                SetLength(list[static_cast<size_t>(FTestPoint)]);
                if (Trace) Trace(" New L = " + std::to_string(FLength) + " ");
            } else {
                // The stage is changed before the message is shown, so a call that comes while it
                // is open closes the search and does not test again.
                FStage = fsNotFind;
                FState.Env().DialogService().ShowMessage(SignalText(&FState.Env(), "PatternNOTFound"));
            }
            return;
        }
        case fsFindDelayPred: {
            const int withDelay = CountTransitions();
            FProgressPercent = 100;
            if (Trace)
                Trace(" wo/w del: " + std::to_string(FTransitionsWithoutDelay) + " / " + std::to_string(withDelay) +
                      " ");
            // The delay is needed only when it loses more than one transition.
            if (withDelay + 1 >= FTransitionsWithoutDelay) FAddDelayResult = false;
            // With 12 transitions before, 11 now switch the delay off again, while 10 keep it on.
            if (auto* d = FState.Signal.Holdoff.PattAddDelay) d->ChangeValueFromProgram(FAddDelayResult);
            Close(frOk);
            return;
        }
        case fsNotFind: Close(frCancel); return;
        case fsFinish: Close(frOk); return;
        default: return;
    }
}

// ---------------------------------------------------------------------------------------------------

bool IsPatternSearchRunning(const TSignalTier& st) { return st.Signal.PatternSearch.Form != nullptr; }

void StartAutoFindPattern(TSignalTier& st, double bitRate) {
    TAcqSettingsHooks& hooks = AcqHooks(st);
    // A second search must not start inside the first: it would replace the Form pointer and
    // prepare settings that are already prepared.
    if (!StartupFinished(st) || !hooks.PatternSearch.RunFindPatternForm || IsPatternSearchRunning(st)) return;
    // 1. One undo group holds everything prepared below, so that it is taken back as a whole afterwards
    // (and nothing a client changes meanwhile); the buffer takes it even while the user's undo is
    // switched off.
    const bool undoWasEnabled = st.Undo().Enabled();
    st.Undo().SetEnabled(true);
    TUndoGroup prepared(st.Undo());
    // 2. Prepare.
    int channel = 0;
    // The first displayed channel is searched, or channel 0 when none is displayed.
    for (int ch = 0; ch < ModelChannelCount(st); ++ch)
        if (IsChannelDisplayed(st, ch)) {
            channel = ch;
            break;
        }
    SetPatternLengthAndEvents(st, 61);
    // Read before the stop below, because this is the state that step 4 restores.
    const int runState = GetRunControlState(st);
    SetRunControlStop(st);
    BreakAcq(st);
    const bool timer = hooks.PatternSearch.IsRegisterTimerEnabled && hooks.PatternSearch.IsRegisterTimerEnabled();
    CallHook(hooks.PatternSearch.SetRegisterTimerEnabled, false);
    CallHook(hooks.PatternSearch.SetPatternSearchSettings, pssPrepare);
    SetRecordLength(st, 500);
    if (TRadioSwApplHandler* u = st.Signal.TimeBase.Units) u->ChangeValueFromProgram(0);
    // Sixteen bit periods are spread over the 500 points: 10 Gbit/s gives 3.2e-12. Without a
    // positive bit rate the time base is left alone, which also avoids a division by zero.
    if (bitRate > 0) SetTimeBaseExact(st, smsRandom, 500, 16 / (bitRate * 500));
    if (auto* d = st.Signal.Holdoff.PattDelay) d->ChangeValueFromProgram(0);
    if (auto* e = st.Signal.Holdoff.PattEyeLine) e->ChangeValueFromProgram(false);

    // 3. The window.
    TFindPatternTrig form(st, channel, bitRate);
    st.Signal.PatternSearch.Form = &form;
    // Form points to a local object, so it must be cleared however this function is left, an
    // exception included. Declared after form, this guard is destroyed before it.
    struct TClear {
        TSignalTier& st;
        TFindPatternTrig& f;
        ~TClear() {
            f.Close(frCancel);
            st.Signal.PatternSearch.Form = nullptr;
        }
    } clear{st, form};
    form.Show();
    hooks.PatternSearch.RunFindPatternForm(form);
    form.Close(frCancel);  // a window closed by the user cancels
    const TFindResult result = form.Result();
    const int length = form.GetLength();
    const bool addDelay = form.AddDelayResult();
    const int extDivider = form.GetExternalDivider();

    // 4. Every prepared setting returns (the search still counts as running, so that the values put back
    // are not taken as a user's choice).
    prepared.TakeBack();
    // The undo switch returns only after the settings are taken back, and the run state after
    // both, so that a restarted run uses the user's own settings.
    st.Undo().SetEnabled(undoWasEnabled);
    SetRunControlState(st, runState);
    CallHook(hooks.PatternSearch.SetRegisterTimerEnabled, timer);

    // 5. The result.
    if (result == frOk) {
        // The found length is set after the prepared group was taken back; set earlier, it would
        // have been undone with the rest.
        SetPatternLengthAndEvents(st, length);
        if (auto* d = st.Signal.Holdoff.PattAddDelay) d->ChangeValueFromProgram(addDelay);
        // The search finds no external divider (0): the user's divider stays.
        if (extDivider >= 1)
            if (auto* x = st.Signal.Holdoff.ExtDivider) x->ChangeValueFromProgram(extDivider);
    } else {
        // Without a result the holdoff leaves the pattern mode for the last other mode that was in
        // use.
        SetHoldoffPatternMode(st, st.Signal.Holdoff.LastNonPatternMode);
        CallHook(hooks.Window.FocusMainSystemPanel);
    }
}

}  // namespace zs
