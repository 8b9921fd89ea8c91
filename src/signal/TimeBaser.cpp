/*
 * Carries a change of record length, sample rate, scale or sampling mode to all that depends on
 * it: labels, instrument commands, peak detect, trigger position, delay limits and the scales in
 * bits or distance. Controls, remote commands and program calls all change the solver first, and
 * TTimeBaser::AfterChange then compares its values with those stored after the previous change and
 * runs the handler of each value that moved. The stored values are renewed only at the end, so the
 * undo text still describes the state before the change. Handlers that write to each other tell a
 * user's change from a program's, which ends the mutual updates. CreateTimeBaser has to run before
 * the functions that create or refresh the controls, since these assert that the object exists.
 */
#include "signal/TimeBaser.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "common/ScopedValue.h"
#include "common/TextUtil.h"
#include "core/InstrumentIdentity.h"
#include "core/TextCommands.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/HoldoffSettings.h"
#include "signal/InstrumentCommands.h"
#include "signal/SettingsCommands.h"
#include "signal/TriggerSettings.h"

namespace zs {

// The longest record halves with each doubling of the channels, so that channels times points
// stays at 250000 when three channels are counted as four.
uint32_t MaxSignalLenOfChannels(TNumberOfChannels n) {
    switch (n) {
        case noch1: return 250000;
        case noch2: return 125000;
        default: return 62500;
    }
}

// The inverse of MaxSignalLenOfChannels, written with thresholds so that lengths between the three
// values are placed too: 100000 gives noch2, and 62500 or less gives noch3_4.
TNumberOfChannels NumberOfChannelsOfMaxLen(uint32_t len) {
    if (len > 125000) return noch1;
    if (len > 62500) return noch2;
    return noch3_4;
}

// ---------------------------------------------------------------------------------------------------
// Peak detect.

void TPeakDetectParameters::SetRecLen(int n) {
    // An unchanged value ends here, as in the other setters, so that callers may pass the current
    // state as often as they like without a recalculation or a new command.
    if (n == FRecLen) return;
    FRecLen = n;
    Recalc();
}
void TPeakDetectParameters::SetNChannels(int n) {
    if (n == FNChannels) return;
    FNChannels = n;
    Recalc();
}
void TPeakDetectParameters::SetTimeByPoint(double t) {
    // The interval arrives as the reciprocal of a rate, so exact comparison would see rounding
    // noise as a change. Within 0.01 % the old interval is kept.
    if (!DiffersByPercent(0.01, t, FTimeByPoint)) return;
    FTimeByPoint = t;
    Recalc();
}
void TPeakDetectParameters::SetPossible(bool v) {
    // Whether the sampling mode permits peak detect is kept apart from whether it is switched on,
    // so the user's choice survives a spell outside real time.
    if (v == FPossible) return;
    FPossible = v;
    Recalc();
}
void TPeakDetectParameters::SetModeOn(bool v) {
    if (v == FModeOn) return;
    FModeOn = v;
    Recalc();
}

// Finds how much faster the converter can run than the stored points. The shortest real-time
// period whose points still fit the buffer is tried first, then each longer one, until twice the
// point interval is a whole multiple of it. As the periods ascend, the first hit is the largest
// usable ratio. Zero means peak detect is off.
int TPeakDetectParameters::ComputeRatio() const {
    if (!(FPossible && FModeOn)) return 0;
    // Lengths and channel counts below 1 count as 1, which keeps the division below defined, and
    // the product is taken in 64 bits so that it cannot overflow.
    const int64_t points = static_cast<int64_t>(std::max(FRecLen, 1)) * std::max(FNChannels, 1);
    // More points than the instrument's peak buffer holds leaves the plain ratio 2.
    const int64_t k = 256000 / points;
    const double T = FTimeByPoint;
    // With k below 2 there is no room for a faster rate. The negated comparison also catches an
    // interval that is zero, negative or not a number.
    if (k < 2 || !(T > 0)) return 2;
    // With 10000 points on one channel k is 25, so for an interval of 1 us the search starts at 40
    // ns. If the table holds that period, r is 2 x 1000 / 40 = 50 and the ratio is 50.
    double b = NextRealTimeSamplePeriod(true, T / static_cast<double>(k));
    // The search ends at -1, the mark for the table's end, or once the period passes the point
    // interval. The small margin keeps a period equal to the interval in play despite rounding.
    while (b > 0 && b < T * 1.00001) {
        const double r = 2 * T / b;
        const double n = std::nearbyint(r);
        // The division seldom gives an exact integer in floating point, so a result within 1e-5 of
        // one counts as whole.
        if (std::fabs(r - n) < 1e-5) return static_cast<int>(n);
        b = NextRealTimeSamplePeriod(false, b);
    }
    // No period up to the point interval divides evenly, so the plain ratio is used.
    return 2;
}

// The instrument gets a command only when the ratio changes. The shown interval is refreshed on
// each call, because it also moves when the point interval changes under the same ratio.
void TPeakDetectParameters::Recalc() {
    const int p = ComputeRatio();
    if (p != FCurrentPeakDetectParameter) {
        FCurrentPeakDetectParameter = p;
        if (SendRatio) SendRatio(p);
    }
    if (ShowDetectInterval) ShowDetectInterval(GetDetectInterval());
}

double TPeakDetectParameters::GetDetectInterval() const {
    // The ratio is 0 while peak detect is off; 1 is then returned in place of a division by zero.
    // Otherwise the result is the converter period that ComputeRatio settled on: an interval of 1
    // us with ratio 50 gives 40 ns.
    if (FCurrentPeakDetectParameter < 1e-12) return 1;
    return FTimeByPoint * 2 / FCurrentPeakDetectParameter;
}

// ---------------------------------------------------------------------------------------------------

namespace {

TTimeBaseUnit& TB(TSignalTier& st) { return st.Signal.TimeBase; }
const TTimeBaseUnit& TB(const TSignalTier& st) { return st.Signal.TimeBase; }
// Stops with an assertion when the object does not exist yet. Functions that may run earlier have
// to test the TimeBaser pointer themselves.
TTimeBaser& Baser(TSignalTier& st) {
    ZS_ASSERT(st.Signal.TimeBase.TimeBaser != nullptr, "The timebase object is not created");
    return *st.Signal.TimeBase.TimeBaser;
}
const TTimeBaseSolver& SolverOf(const TSignalTier& st) {
    ZS_ASSERT(st.Signal.TimeBase.TimeBaser != nullptr, "The timebase object is not created");
    return st.Signal.TimeBase.TimeBaser->Solver();
}

std::string TimePrefixed(double v, int digits) {
    return FormatValueWithPrefix(ammBoth, digits, false, v, false, false, true, "");
}

// Indexed by the sampling mode, so the order must follow the values of smsRealTime, smsRandom and
// smsRoll.
const char* const kModeTexts[] = {"RT", "ET", "Roll"};

void UpdateDurationLabel(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    if (!u.Duration) return;
    // Points times the sample period: 2000 points at 2 ns last 4 us.
    const double d = GetRecLen(st) * GetSamplePeriod(st);
    u.Duration->ChangeValueFromProgram(TimePrefixed(d, 5) + "s  " + kModeTexts[std::clamp(GetSamplingMode(st), 0, 2)]);
}

// Two rates are in play here. Labels, peak detect and deskew take the rate of the stored record,
// while the instrument is sent the interval of the converter, which differs in equivalent time.
void OnSampleRateChanged(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    const double rate = GetSampleRate(st);
    u.PeakDetect.SetTimeByPoint(1 / rate);
    if (u.Resolution) u.Resolution->ChangeValueFromProgram(TimePrefixed(1 / rate, 5) + "s");
    CallHook(AcqHooks(st).Display.SetAcqTopText, 1, TimePrefixed(rate, 5) + SignalText(&st.Env(), "Sampl_s"));
    UpdateDurationLabel(st);
    SendTimeByPoint(st, 1 / GetAdcSampleRate(st));
    CallHook(AcqHooks(st).Calibration.RefreshRealTimeTimeCorrection);
    st.Signal.Deskew.SetPhysSecByPoint(1 / rate);
    // The deskew must have the new interval by now, because its point counts enter both the record
    // length and the pretrigger sent from here.
    if (IsRandomEtMode(st)) UpdatePretriggerPoints(st);
    // The interpolator takes the sample interval in ns from the rate each time it places a record:
    // nothing is kept that would need refreshing here.
}

void OnScaleChanged(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    const bool fromUser = Baser(st).ChangeFromControl();
    // EditedUnit names the unit scale that must keep the number typed into it. A change of the
    // time scale itself, by the user or flagged as such, ends that protection: -1 matches no unit,
    // so all unit scales in use are rewritten below.
    if (fromUser || u.ScaleChangeFlagged) u.EditedUnit = -1;
    BreakAcq(st);
    UpdateScaleInUnits(st);
    CallHook(AcqHooks(st).Display.SetAcqTopText, 0, TimePrefixed(GetTimeScaleValue(st), 5) + "s/");
    // The limits come before the delay is written below, because the delay's minimum is five
    // divisions of the new scale.
    UpdateDelayLimits(st);
    if (fromUser && !IsRollMode(st) && u.TrPosDel && u.TrigPos && u.Delay) {
        // Trigger position and delay describe the same point, so a new scale can keep only one of
        // them. In delay mode the delay stays and the percentage follows; otherwise the percentage
        // stays. At 1 us per division 20 % gives -(0.2 - 0.5) x 10 us = 3 us, and 3 us gives 20 %
        // again.
        if (IsDelayMode(st))
            u.TrigPos->ChangeValueFromProgram(-(u.Delay->GetValueForProgram() / (GetTimeScaleValue(st) * 10) - 0.5) *
                                              100);
        else
            u.Delay->ChangeValueFromProgram(-(u.TrigPos->GetValueForProgram() / 100 - 0.5) * GetTimeScaleValue(st) *
                                            10);
    }
    if (IsRandomEtMode(st)) UpdatePretriggerPoints(st);
}

std::string RecordLengthTopText(int n) {
    // Three significant digits are kept: 62500 gives 62.5KS and 1234 gives 1.23KS, while 500 is
    // written out as 500 S.
    if (n >= 1000) return FloatToStrFDot(ffGeneral, 3, 0, n / 1000.0) + "KS";
    return std::to_string(n) + " S";
}

void OnRecordLengthChanged(TSignalTier& st) {
    const int n = GetRecLen(st);
    CallHook(AcqHooks(st).Display.SetAcqTopText, 2, RecordLengthTopText(n));
    CallHook(AcqHooks(st).Acquisition.SetAcqRestartFlags);
    BreakAcq(st);
    CallHook(AcqHooks(st).Display.UpdateAcqModeText);
    // This sends the new record length as well as the pretrigger count, which is a percentage of
    // that length.
    UpdatePretriggerPoints(st);
    UpdateDurationLabel(st);
    CallHook(AcqHooks(st).Acquisition.CalcMaxNSegments);
    CallHook(AcqHooks(st).Acquisition.SetEventsAveragingLength, n);
}

void UnitsChanged(TSignalTier& st, bool enableBitRate);
void OnTriggerPositionChanged(TSignalTier& st, TAppleHandler* h);

// Runs before the handlers of the three values when the mode changes. The solver already holds the
// new mode, so the queries made from here, such as GetAdcSampleRate, answer for the new mode and
// not for oldMode.
void OnModeChanged(TSignalTier& st, int mode, int oldMode) {
    (void)oldMode;
    TTimeBaseUnit& u = TB(st);
    TAcqSettingsHooks& hooks = AcqHooks(st);
    const bool roll = mode == smsRoll;
    CallHook(hooks.Display.RepaintMemoryBars);
    UpdateMemoBars(st);
    CallHook(hooks.Window.TimebaseSideMenusModeChanged, mode);
    CallHook(hooks.Acquisition.DisableAcqModesForSamplingMode);
    RefreshTriggerAfterSamplingModeChange(st, roll);
    // This query asserts real time while segmentation is on, so segmentation has to be off by now
    // if the new mode is a different one. That is why it follows the hook that restricts the
    // acquisition modes.
    const bool segmented = IsSegmentedAcquisition(st);
    if (!segmented) CallHook(hooks.Acquisition.FreeSegmentOverlays);
    // Peak detect relies on a converter running faster than the stored points, which only real
    // time offers here. Leaving the mode brings the ratio to 0 without touching the on/off choice.
    u.PeakDetect.SetPossible(mode == smsRealTime);
    CallHook(hooks.Display.SetDisplayForRollMode, roll);
    if (!ReadingInstrumentState(st)) UpdateTriggerFrequencyMeasurement(st, true);
    SendTbModeCommand(st, mode, segmented);
    ReadAdcInfoOfChannels(st, false);
    if (u.TrPosDel) {
        // Roll has no trigger position to refer to, so the switch goes to delay and the units to
        // time before both are disabled. Leaving roll enables them again but does not bring back
        // the earlier choice.
        if (roll) u.TrPosDel->ChangeValueFromProgram(1);
        u.TrPosDel->SetDisabled(roll);
    }
    if (u.Units) {
        if (roll) u.Units->ChangeValueFromProgram(0);
        u.Units->SetDisabled(roll);
    }
    if (u.TrigPos) u.TrigPos->SetDisabled(roll);
    if (u.Delay) u.Delay->SetDisabled(roll);
    // The percentage had no effect in roll, where it reads as 0, so its handler runs again to
    // bring the pretrigger count back in line.
    if (!roll && u.TrigPos) OnTriggerPositionChanged(st, u.TrigPos);
    UnitsChanged(st, false);
    SendTimeByPoint(st, 1 / GetAdcSampleRate(st));
    st.Signal.Deskew.SetPhysSecByPoint(1 / GetSampleRate(st));
    st.Signal.Deskew.SetRealRandom(mode == smsRandom);
    UpdateDelayLimits(st);
    UpdatePretriggerPoints(st);
    CallHook(hooks.Display.UpdateSamplingModeText);
}

// --- Units -----------------------------------------------------------------------------------------

// The distance units exist only while TDR/TDT is on; otherwise their scales keep what they hold.
bool DistanceUnitsInUse(TSignalTier& st) {
    // Without the hook the answer is no, the same as with TDR/TDT off.
    const auto& tdr = AcqHooks(st).Tdr.IsTdrMode;
    return tdr && tdr();
}

// Units are 0 for time, 1 for bits and 2 to 4 for distances. A distance without an active
// conversion passes through unchanged, whereas TimeToUnit reports that case by its result.
double UnitToTime(TSignalTier& st, int unit, double v) {
    if (unit == 0) return v;
    if (unit == 1) return BitsToTime(st, v);
    const auto& f = AcqHooks(st).Tdr.DistanceToTime;
    return f && DistanceUnitsInUse(st) ? f(unit, v) : v;
}

// Returns false and leaves v alone when a distance has no active conversion, so that callers skip
// the scale and it keeps its number.
bool TimeToUnit(TSignalTier& st, int unit, double t, double& v) {
    if (unit == 0) {
        v = t;
        return true;
    }
    if (unit == 1) {
        v = TimeToBits(st, t);
        return true;
    }
    const auto& f = AcqHooks(st).Tdr.TimeToDistance;
    if (!f || !DistanceUnitsInUse(st)) return false;
    v = f(unit, t);
    return true;
}

// The unit scales are numbers in their unit; the limits of non-time units are the time limits
// 5e-8 .. 0.0032 s/div expressed in the unit.
void UpdateUnitScaleLimits(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    for (int unit = 1; unit <= 4; ++unit) {
        TDoubleEditApplHandler* h = u.UnitScale[static_cast<size_t>(unit)];
        double lo = 0, mid = 0, hi = 0;
        if (!h || !TimeToUnit(st, unit, u.MinScaleForNonTimeUnits, lo) || !TimeToUnit(st, unit, 1e-8, mid) ||
            !TimeToUnit(st, unit, u.MaxScaleForNonTimeUnits, hi))
            continue;
        // Zero, reversed or invalid limits are not used; the scale then keeps the ones it has.
        if (!(hi > lo && lo > 0)) continue;
        // At 2.5 Gb/s the limits are 125 to 8000000 bits. The maximum goes first, because from the
        // starting range of 5e-8 to 0.0032 a minimum of 125 would otherwise lie above the maximum
        // for a moment.
        h->SetMax(hi);
        h->SetMin(lo);
        // The middle value stems from 1e-8 s, which is shorter than the minimum scale, so it is
        // lifted to the minimum: at 2.5 Gb/s it would be 25 bits and becomes 125.
        h->SetMid(std::max(mid, lo));
    }
}

// Makes the time scale follow the scale in the unit in force: 2500 bits at 2.5 Gb/s become 1 us
// per division. The solver may settle on a nearby realisable scale, which is why the callers
// protect the number in the unit.
void ApplyUnitScale(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    const int unit = GetHorizontalUnits(st);
    if (unit == 0) return;
    TDoubleEditApplHandler* h = u.UnitScale[static_cast<size_t>(unit)];
    if (!h) return;
    double t = UnitToTime(st, unit, h->GetValueForProgram());
    // The limit is applied in time because the unit's own limits may not have been converted. Five
    // bits at 2.5 Gb/s would be 2 ns and are raised to 50 ns.
    t = std::clamp(t, u.MinScaleForNonTimeUnits, u.MaxScaleForNonTimeUnits);
    SetTimeScale(st, t);
}

void OnUnitScaleChanged(TSignalTier& st, int unit, TAppleHandler* h) {
    // UpdateScaleInUnits also writes to these scales. Reacting only to the user, and only for the
    // unit in force, keeps those writes from setting the time scale again.
    if (unit != GetHorizontalUnits(st) || !FromUser(h)) return;
    TTimeBaseUnit& u = TB(st);
    // This must be set before the time scale changes. OnScaleChanged would otherwise write the
    // snapped scale back over the number just typed.
    u.EditedUnit = unit;
    ApplyUnitScale(st);
}

// A new bit rate keeps the number in the current unit and changes the time behind it: 2500 bits
// per division go from 1 us to 2.5 us when the rate falls from 2.5 to 1 Gb/s.
void OnBitRateChanged(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    const int unit = GetHorizontalUnits(st);
    TDoubleEditApplHandler* h = unit > 0 ? u.UnitScale[static_cast<size_t>(unit)] : nullptr;
    // Taken before the limits change, since new limits may move the scale's value. It is put back
    // once they stand, and only then turned into a time.
    const double remembered = ValueOr(h, 0);
    UpdateUnitScaleLimits(st);
    if (h) h->ChangeValueFromProgram(remembered);
    ApplyUnitScale(st);
    const int edited = u.EditedUnit;
    // The scale in force is marked as edited for this one refresh, so only the other units are
    // recalculated. With time in force the mark is 0, which matches no unit scale, and all are
    // refreshed.
    u.EditedUnit = unit;
    UpdateScaleInUnits(st);
    u.EditedUnit = edited;
    // Setting the time scale above may have rewritten this number from the snapped time, as the
    // mark was not yet set then.
    if (h) h->ChangeValueFromProgram(remembered);
}

// Shows the one scale that belongs to the current unit. The time scale's control is visible only
// for unit 0, so two scale editors are never offered together.
void UnitsChanged(TSignalTier& st, bool enableBitRate) {
    TTimeBaseUnit& u = TB(st);
    BreakAcq(st);
    const int unit = GetHorizontalUnits(st);
    for (int k = 1; k <= 4; ++k)
        if (TDoubleEditApplHandler* h = u.UnitScale[static_cast<size_t>(k)]) h->SetInvisible(k != unit);
    if (u.TimeBaser)
        if (TPseudo_EditApplHandler* p = u.TimeBaser->PseudoHandler(ttbpScale)) p->SetInvisible(unit != 0);
    // A change of units or a refresh passes true and updates the access to the bit rate, which
    // matters only for bits. A change of sampling mode passes false and flags the acquisition for
    // restart instead.
    if (enableBitRate) {
        if (u.BitRate) u.BitRate->SetDisabled(unit != 1);
    } else {
        CallHook(AcqHooks(st).Acquisition.SetAcqRestartFlags);
    }
    CallHook(AcqHooks(st).Window.TimebaseSideMenusUnitsChanged);
}

void OnUnitsChanged(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    const int now = u.Units->GetValueForProgram();
    // Leaving time hands the current scale over to the bit scale, after the limits are renewed so
    // that the number fits. Going from bits back to time needs nothing, because the time scale has
    // followed the bit scale all along.
    if (u.UnitsBeforeChange == 0) {
        if (TDoubleEditApplHandler* b = u.UnitScale[1]) {
            UpdateUnitScaleLimits(st);
            b->ChangeValueFromProgram(TimeToBits(st, GetTimeScaleValue(st)));
        }
    } else if (now == 1 && u.UnitScale[1]) {
        SetTimeScale(st, BitsToTime(st, u.UnitScale[1]->GetValueForProgram()));
    }
    UnitsChanged(st, true);
}

void OnStopBitChanged(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    // Ten divisions then span 20 bits more than the stop bit's number: stop bit 30 gives 5 bits
    // per division.
    if (u.UnitScale[1] && u.StopBit)
        u.UnitScale[1]->ChangeValueFromProgram((u.StopBit->GetValueForProgram() + 20) / 10.0);
}

// --- Priorities ------------------------------------------------------------------------------------

void OnPriorityChanged(TSignalTier& st, TAppleHandler* changed) {
    TTimeBaseUnit& u = TB(st);
    if (!u.Prior1 || !u.Prior2) return;
    const int p1 = u.Prior1->GetValueForProgram();
    // The two priorities must differ. When the primary takes the secondary's value, the secondary
    // moves to the record length, or to the scale if the record length is what the primary took.
    if (changed == u.Prior1) {
        if (u.Prior2->GetValueForProgram() == p1) {
            // The secondary's change finishes the job.
            u.Prior2->SetDisableBtns(0);
            // The old mask had to be cleared first, because it can block this very target: with
            // primary length and secondary scale, choosing the scale as primary sends the
            // secondary to the length, whose button was disabled until now.
            u.Prior2->ChangeValueFromProgram(p1 == ttbpRecLen ? ttbpScale : ttbpRecLen);
            u.Prior2->SetDisableBtns(uint64_t{1} << p1);
            return;
        }
        u.Prior2->SetDisableBtns(uint64_t{1} << p1);
    }
    const int p2 = u.Prior2->GetValueForProgram();
    // An equal pair is a passing state while the settings change one after the other, and it must
    // not reach the solver.
    if (p2 == p1) return;
    SetPriority(st, static_cast<TTB_Params>(p1), static_cast<TTB_Params>(p2));
}

// --- Trigger position and delay --------------------------------------------------------------------

void OnPositionOrDelayChoiceChanged(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    if (!u.TrigPos || !u.Delay) return;
    const bool delay = IsDelayMode(st);
    // In delay mode the trigger may lie far before the record: 1 s of delay at 1 us per division
    // is -9999950 %. The minimum has to drop before such a position is written.
    u.TrigPos->SetMin(delay ? -1e15 : 0);
    const double scale = GetTimeScaleValue(st);
    if (delay)
        u.TrigPos->ChangeValueFromProgram(-(u.Delay->GetValueForProgram() / (scale * 10) - 0.5) * 100);
    else
        u.Delay->ChangeValueFromProgram(-(u.TrigPos->GetValueForProgram() / 100 - 0.5) * scale * 10);
}

void OnTriggerPositionChanged(TSignalTier& st, TAppleHandler* h) {
    TTimeBaseUnit& u = TB(st);
    // Only the user's own move switches to position mode and recalculates the delay. Program
    // writes, such as those from OnDelayChanged, just renew the pretrigger, so the two handlers do
    // not keep calling each other.
    if (FromUser(h) && u.TrPosDel && u.Delay) {
        u.TrPosDel->ChangeValueFromProgram(0);
        u.Delay->ChangeValueFromProgram(-(u.TrigPos->GetValueForProgram() / 100 - 0.5) * GetTimeScaleValue(st) * 10);
    }
    UpdatePretriggerPoints(st);
}

void OnDelayChanged(TSignalTier& st, TAppleHandler* h) {
    TTimeBaseUnit& u = TB(st);
    // RemoteDelayFlag lets a delay set by program count as the user's, so it too selects delay
    // mode and moves the trigger position.
    if ((FromUser(h) || u.RemoteDelayFlag) && u.TrPosDel && u.TrigPos) {
        // Delay mode comes first, because its handler lowers the minimum of the trigger position.
        // A long delay needs a negative percentage, which the normal minimum of 0 would not admit.
        u.TrPosDel->ChangeValueFromProgram(1);
        u.TrigPos->ChangeValueFromProgram(-(u.Delay->GetValueForProgram() / (GetTimeScaleValue(st) * 10) - 0.5) * 100);
    }
    UpdatePretriggerPoints(st);
    SendVcxoDither(st);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The timebase object.

TTimeBaser::TTimeBaser(TSignalTier& st) : TApplComplexObjHandler(nullptr), FState(st) {
    FName = "Smart TB Hnd";
    FTB_Solver.SetMaxRandomEtRate(MaxRandomEtSampleRate(st.Core.Identity.ModelCode));
    // Gives the first AfterChange something to compare with. The model's fastest rate is set
    // beforehand, since the solver's limits follow it at once.
    StoreFirstParamsAsOld();
    FParamProp[ttbpRecLen] = {0.1, ""};
    FParamProp[ttbpSmplRate] = {1e-6, "S/s"};
    FParamProp[ttbpScale] = {1e-6, "s/div"};
}

// The stored values serve both to detect changes and to describe the earlier state for undo. They
// may be renewed only when the handlers of a change have run and its undo entry is made.
void TTimeBaser::StoreFirstParamsAsOld() {
    for (int p = 0; p < 3; ++p) FOldValues[static_cast<size_t>(p)] = FTB_Solver.GetTbVar(static_cast<TTB_Params>(p));
    FOldMaxSignalLen = FTB_Solver.MaxSignalLen_NonRoll();
    FOldSmplModeSelector = FTB_Solver.GetSmplModeSelector();
    FOldSamplingMode = FTB_Solver.GetCurrentSamplingMode();
}

void TTimeBaser::ControlFunction(std::string& text, bool, bool WriteMode) {
    if (WriteMode)
        SetTBVal_UndoString(text);
    else
        text = GetTBVal_UndoString();
}

// Writes the stored values and not the solver's, so that during AfterChange the text holds the
// state before the change. The scale is left out because it follows from length and rate.
std::string TTimeBaser::GetTBVal_UndoString() const {
    // Setups and undo read the rate back on any computer: "." whatever the locale.
    return "SmplMdSelect=" + std::to_string(FOldSmplModeSelector) + ",SmplMode=" + std::to_string(FOldSamplingMode) +
           ",SamplRate=" + FloatToStrDot(FOldValues[ttbpSmplRate]) + ",MaxLength=" + std::to_string(FOldMaxSignalLen) +
           ",Length=" + std::to_string(static_cast<int64_t>(std::nearbyint(FOldValues[ttbpRecLen])));
}

namespace {

// The state used when a text cannot be read: 2000 points at 20 GS/s in equivalent time, which is
// 10 ns per division. Selector auto fits any mode.
struct TUndoValues {
    int Selector = smsFullAuto;
    int Mode = smsRandom;
    uint32_t MaxLength = 250000;
    double Rate = 2e10;
    double Length = 2000;
};

// The five name=value lines of a comma text; false for anything else (the defaults then apply).
bool ParseUndoText(const std::string& text, TUndoValues& out) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        std::string item =
            TrimBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // Items of a comma text may be quoted; one pair of quotes around the whole item is
        // removed.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
        lines.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // An empty text yields a single empty item and is turned away here.
    if (lines.size() != 5) return false;
    std::map<std::string, std::string> values;
    for (const auto& l : lines) {
        const size_t eq = l.find('=');
        if (eq == std::string::npos) return false;
        // Order and letter case of the names do not matter. A repeated name replaces the earlier
        // one and so leaves another name missing, which makes the lookup below throw and the text
        // fail.
        values[UpperAscii(TrimBlanks(l.substr(0, eq)))] = TrimBlanks(l.substr(eq + 1));
    }
    try {
        TUndoValues v;
        v.Selector = std::stoi(values.at("SMPLMDSELECT"));
        v.Mode = std::stoi(values.at("SMPLMODE"));
        v.Rate = StrToFloatDot(values.at("SAMPLRATE"));
        // Read in a wide type and checked against 1 to 250000 before the conversion, so that an
        // excessive number cannot wrap into a valid length.
        const long long maxLen = std::stoll(values.at("MAXLENGTH"));
        v.Length = StrToFloatDot(values.at("LENGTH"));
        if (v.Selector < 0 || v.Selector > 3 || v.Mode < 0 || v.Mode > 2) return false;
        // SetTBFromProgram asserts the same rule, so a contradictory text has to be rejected here
        // and not reach it.
        if (v.Selector != smsFullAuto && v.Selector != v.Mode) return false;
        if (maxLen < 1 || maxLen > 250000 || !(v.Rate > 0) || !std::isfinite(v.Rate) || !(v.Length > 0)) return false;
        v.MaxLength = static_cast<uint32_t>(maxLen);
        // The caller's values are written only when all checks have passed; a failed text leaves
        // them as they were.
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void TTimeBaser::SetTBVal_UndoString(const std::string& text) {
    TUndoValues v;
    if (!ParseUndoText(text, v)) v = TUndoValues{};
    SetTBFromProgram(static_cast<TTBSmplMode>(v.Mode), v.Length, v.MaxLength,
                     static_cast<TSamplingModeSelector>(v.Selector), v.Rate);
    // The restored values also become the ones the solver holds, so that the next command does not
    // fall back on values from before the recall.
    FTB_Solver.SetFixValuesForAllParameters();
    RefreshRedYellow();
}

void TTimeBaser::SetTBFromProgram(TTBSmplMode mode, double recLen, uint32_t maxLen, TSamplingModeSelector sel,
                                  double rate) {
    ZS_ASSERT(sel == smsFullAuto || sel == mode, "SetTBFromProgram: the selector contradicts the mode");
    ZS_ASSERT(maxLen >= 1, "SetTBFromProgram: longest record below 1");
    // Mode and longest record come first, because they set the limits within which length and rate
    // are then accepted.
    FTB_Solver.SetSamplingModeParameters(sel, mode, maxLen);
    FTB_Solver.SetTbVar(ttbpRecLen, recLen);
    FTB_Solver.SetTbVar(ttbpSmplRate, rate);
    // A recall that ends at the values already in force stops here, without an undo entry or
    // commands to the instrument. Lengths within 0.1 point and rates within 0.001 % count as
    // equal.
    if (std::fabs(FTB_Solver.GetTbVar(ttbpRecLen) - FOldValues[ttbpRecLen]) > 0.1 ||
        DiffersByPercent(0.001, FTB_Solver.GetTbVar(ttbpSmplRate), FOldValues[ttbpSmplRate]) ||
        FTB_Solver.GetSmplModeSelector() != FOldSmplModeSelector ||
        FTB_Solver.GetCurrentSamplingMode() != FOldSamplingMode)
        AfterChange(true, false, false);
}

void TTimeBaser::RefreshRedYellow() {
    for (int p = 0; p < 3; ++p)
        if (FPseudoHandler[static_cast<size_t>(p)])
            FPseudoHandler[static_cast<size_t>(p)]->SetColorRedYellow(
                FTB_Solver.GetParamIsPriorRedYellow(static_cast<TTB_Params>(p)));
}

// Brings everything in line with a changed solver. With postInit it makes no undo entry, treats
// all values as changed and leaves the stored old values to the caller.
void TTimeBaser::AfterChange(bool recordUndo, bool fromControl, bool postInit) {
    TSignalTier& s = FState;
    // While the instrument's state is being read, the new values come from the instrument and are
    // not to be sent back, unless all settings are being reapplied.
    const bool reading = ReadingInstrumentState(s) && !s.Env().ReapplyAllSettings;
    // OnScaleChanged asks for this flag, and the scope restores the earlier value on each way out,
    // including the early return below.
    const TScopedValue<bool> restore(FChangeFromControl, fromControl);

    if (!postInit) {
        if (recordUndo && FEnv && IsUndoInstalled()) {
            // The step records the state before the change; a control's change opens a new step.
            TOriginScope scope(*this, fromControl ? wcvFromSwitcherA : wcvFromProgramA);
            RecordUndoEntry(GetTBVal_UndoString());
        }
        // The switch's own handler runs here, finds the solver already at this selector and
        // returns, so the call does not repeat itself.
        if (TRadioSwApplHandler* sel = TB(s).Selector) sel->ChangeValueFromProgram(FTB_Solver.GetSmplModeSelector());
    }
    // The old values are not renewed on this path, so a later call still sees the difference and
    // runs the handlers.
    if (reading) {
        UpdateDelayLimits(s);
        return;
    }
    const int mode = FTB_Solver.GetCurrentSamplingMode();
    if (mode != FOldSamplingMode || postInit) {
        OnModeChanged(s, mode, FOldSamplingMode);
        if (FAfrerSmplrModeChange) FAfrerSmplrModeChange(mode, FOldSamplingMode);
    }
    for (int i = 0; i < 3; ++i) {
        const TTB_Params p = static_cast<TTB_Params>(i);
        const double v = FTB_Solver.GetTbVar(p);
        // The tolerance of the scale, 1e-6 or 1e-4 %, serves for all three values. It is fine
        // enough for lengths: one point in 250000 is 4e-4 %.
        if (!(DiffersByPercent(FParamProp[ttbpScale].Tolerance * 100, v, FOldValues[p]) || postInit)) continue;
        if (TPseudo_EditApplHandler* h = FPseudoHandler[p]) {
            h->SetColorRedYellow(FTB_Solver.GetParamIsPriorRedYellow(p));
            h->UpdateAllSwitchers();
        }
        switch (p) {
            case ttbpRecLen: OnRecordLengthChanged(s); break;
            case ttbpSmplRate: OnSampleRateChanged(s); break;
            default: OnScaleChanged(s); break;
        }
        if (FAfrerParamChange[p]) FAfrerParamChange[p](FOldValues[p], v);
    }
    if (FAfrer_Status_Change)
        FAfrer_Status_Change(GetRecLen(s), static_cast<int>(std::nearbyint(FOldValues[ttbpRecLen])), GetSampleRate(s),
                             FOldValues[ttbpSmplRate], GetTimeScaleValue(s), FOldValues[ttbpScale]);
    // Comes last, because the callbacks above are given the old values beside the new ones.
    if (!postInit) StoreFirstParamsAsOld();
}

// Returns false when the solver reports no change; nothing is recorded or sent then. A change
// makes an undo entry but does not count as the user's, so trigger position and delay are not
// recalculated.
bool TTimeBaser::SetFromProgram(TTB_Params p, double value) {
    const bool changed = FTB_Solver.DoCommand(p, false, tcmndSet, true, value);
    if (changed) AfterChange(true, false, false);
    return changed;
}

void TTimeBaser::CheckSvjaznostj() const {
    ZS_ASSERT(FTB_Solver.CheckSolverSvjaznostj(),
              "\xD0\x9E\xD1\x82\xD1\x81\xD1\x83\xD1\x82\xD1\x81\xD1\x82\xD0\xB2\xD1\x83\xD0\xB5\xD1\x82 "
              "\xD1\x81\xD0\xB2\xD1\x8F\xD0\xB7\xD0\xBD\xD0\xBE\xD1\x81\xD1\x82\xD1\x8C");
}

double TTimeBaser::ProgressOf(TTB_Params p) const {
    return LogScalePercent(FTB_Solver.GetMinParamValue(p), FTB_Solver.GetMaxParamValue(p), FTB_Solver.GetTbVar(p));
}

std::string TTimeBaser::TextOf(TTB_Params p, bool useMEG) const {
    const double v = FTB_Solver.GetTbVar(p);
    // The length is a count, so it is rounded to a whole number and written without a prefix or
    // unit. The other two take both, and useMEG is passed on while a query is being answered.
    if (p == ttbpRecLen)
        return FormatValueWithPrefix(ammNone, 6, false, std::nearbyint(v), false, false, true, "") + FParamProp[p].Unit;
    return FormatValueWithPrefix(ammBoth, 6, false, v, useMEG, false, true, "") + FParamProp[p].Unit;
}

void TTimeBaser::DirectValue(TTB_Params p, double value) {
    // Numbers at or below the limit stand for an edit without a value; these, infinities and
    // non-numbers leave the time base as it is.
    if (value <= kNoEditValueLimit || !std::isfinite(value)) return;
    if (FTB_Solver.DoCommand(p, true, tcmndSet, true, value)) AfterChange(true, true, false);
    // AfterChange recolours only values that moved, so the marks are refreshed here even if the
    // command changed nothing.
    RefreshRedYellow();
    CheckSvjaznostj();
}

void TTimeBaser::EditCommand(TTB_Params p, TEditCommandToBoss cmd, bool fromRepeat) {
    bool changed = false;
    switch (cmd) {
        case ecbIncCoarse: changed = FTB_Solver.DoCommand(p, true, tcmndStepUp, true, 0); break;
        case ecbDecCoarse: changed = FTB_Solver.DoCommand(p, true, tcmndStepDown, true, 0); break;
        case ecbIncFine: changed = FTB_Solver.DoCommand(p, true, tcmndStepUp, false, 0); break;
        case ecbDecFine: changed = FTB_Solver.DoCommand(p, true, tcmndStepDown, false, 0); break;
        // Minimum, middle and maximum are ordinary set commands with the solver's present limits,
        // which depend on the sampling mode, and so are snapped like a typed value.
        case ecbMin: changed = FTB_Solver.DoCommand(p, true, tcmndSet, true, FTB_Solver.GetMinParamValue(p)); break;
        case ecbMid: changed = FTB_Solver.DoCommand(p, true, tcmndSet, true, FTB_Solver.GetMidParamValue(p)); break;
        case ecbMax: changed = FTB_Solver.DoCommand(p, true, tcmndSet, true, FTB_Solver.GetMaxParamValue(p)); break;
    }
    // A held key's repeats make no undo steps of their own.
    if (changed) AfterChange(!fromRepeat, true, false);
    RefreshRedYellow();
    CheckSvjaznostj();
}

// ---------------------------------------------------------------------------------------------------
// Registration.

void CreateTimeBaser(TSignalTier& st) {
    auto tb = std::make_shared<TTimeBaser>(st);
    TTimeBaser* raw = st.Root().AddHandler("NOGPIB:TBObj", tb);
    // A plain pointer that owns nothing: it is good only while the handler tree keeps the object
    // alive.
    TB(st).TimeBaser = raw;
    // The callbacks below keep this pointer, so the signal tier must outlive the deskew, source
    // and peak detect objects that store them.
    TSignalTier* s = &st;
    // The pretrigger follows the points the deskew adds.
    st.Signal.Deskew.OnPointsChanged = [s] {
        if (s->Signal.TimeBase.TimeBaser) UpdatePretriggerPoints(*s);
    };
    st.Signal.SignalSources.Hooks.SetNumberOfChannels = [s](int n) { SetChannelCountForTimeBase(*s, n); };
    TPeakDetectParameters& pd = TB(st).PeakDetect;
    pd.SendRatio = [s](int p) { SendPeakDetectRatio(*s, p); };
    pd.ShowDetectInterval = [s](double t) {
        CallHook(AcqHooks(*s).Acquisition.SetDetectIntervalLabel,
                 FormatValueWithPrefix(ammBoth, 4, false, t, false, false, true, "") + "s");
    };
}

void CreateTimeBaserHandlers(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    // Asserts that CreateTimeBaser has run, as the callbacks below hold a pointer to its object.
    TTimeBaser& tb = Baser(st);
    TSignalTier* s = &st;
    TTimeBaseUnit& u = TB(st);
    // The items stand in the order of TSamplingModeSelector, because the button index is cast to
    // that type. The switch starts at auto while the solver starts in real time; RefreshTimeBaser
    // brings them together by running the switch's handler.
    u.Selector = root.AddRadioSwHandler(
        "INSTR:TimeBase:SampleModeSet", "TB_SampleModeSelector",
        {.InitVal = smsFullAuto,
         .AfterChange =
             [s](TAppleHandler* h) {
                 SetSmplingModeSelectorFromSwitherOrProgram(
                     *s, static_cast<TSamplingModeSelector>(static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram()),
                     FromUser(h));
                 // The label names the mode, which can change while length and rate stay the same
                 // and their handlers do not run.
                 UpdateDurationLabel(*s);
             },
         .ItemMnemonics = "RealTime,RandomET,Roll,Auto"});
    // These three controls hold no value of their own. They ask the timebase object for position
    // and text and pass edits on to it, so what they show cannot drift from the solver.
    const struct {
        TTB_Params p;
        const char* path;
        const char* name;
        TAMegaMicro prefix;
    } pseudo[] = {{ttbpScale, "INSTR:TimeBase:ScaleT", "TB Scale PseudoHnd", ammBoth},
                  {ttbpSmplRate, "INSTR:TimeBase:SmplRate", "TB SmplRate PseudoHnd", ammBoth},
                  {ttbpRecLen, "INSTR:TimeBase:RecLen", "TB RecLen PseudoHnd", ammNone}};
    TTimeBaser* t = &tb;
    for (const auto& ps : pseudo) {
        // Copied for the callbacks, which outlive the loop and its reference to the table entry.
        const TTB_Params p = ps.p;
        TPseudo_EditApplHandler* h = root.AddPseudo_EditApplHandler(
            ps.path, ps.name,
            {.GetProgressValueFromBoss = [t, p](TPseudo_EditApplHandler*) { return t->ProgressOf(p); },
             .SendEditCommandToBoss = [t, p](TPseudo_EditApplHandler*, TEditCommandToBoss cmd,
                                             bool rep) { t->EditCommand(p, cmd, rep); },
             .GetDirectValueFromBoss = [t, p](TPseudo_EditApplHandler* h) { return t->TextOf(p, h->AnsweringQuery()); },
             .SendDirectValueToBoss = [t, p](TPseudo_EditApplHandler*, double v) { t->DirectValue(p, v); },
             .MiddleButtonIcon_D = true,
             .BehavProgrType = teptPositive,
             .ResultDigits = 6,
             .MegaMicro = ps.prefix,
             .IncType = itHorizontal});
        // From here on AfterChange can recolour and refresh this control; until then it skips it.
        tb.SetPseudoHandler(p, h);
    }
}

void CreateTimeBaseCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    TSignalTier* p = &st;
    TTimeBaseUnit& u = TB(st);
    const std::string byDiv = SignalText(&st.Env(), "ByDiv");

    u.Units = root.AddRadioSwCommand(
        "TB:Units", {.BeforeChange =
                         [p](TAppleHandler* h) {
                             // OnUnitsChanged needs to know which unit is being left, and by then
                             // the switch already holds the new one.
                             TB(*p).UnitsBeforeChange = static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram();
                         },
                     .AfterChange = [p](TAppleHandler*) { OnUnitsChanged(*p); },
                     .ItemMnemonics = "Time,Bit"});
    u.BitRate = root.AddRadioSwCommand("TB:BitRate", {.AfterChange = [p](TAppleHandler*) { OnBitRateChanged(*p); },
                                                      .ItemMnemonics = st.Signal.BitRates.GetCommaMnems()});
    u.MeasFreq = root.AddLabelApplHandler("TB:MeasFreq", "MeasFRreq", "Value", 0);
    u.CustomBit =
        root.AddDoubleNewEditSwCommand("TB:CustomBit", {.AfterChange = [p](TAppleHandler*) { OnBitRateChanged(*p); },
                                                        .Atom = 500,
                                                        .FineStep = 1e-4,
                                                        .FineStepMode = tasmAccurasy,
                                                        .CoarseStepMode = tasm12510,
                                                        .Max = 4.4e10,
                                                        .Mid = 2.5e9,
                                                        .Min = 1e6,
                                                        .ResultDigits = 6,
                                                        .MegaMicro = ammBoth,
                                                        .Dimension = "b/s",
                                                        .IncType = itHorizontal,
                                                        .InitVal = 2.5e9});
    // The unit numbers are the ones UnitToTime and GetHorScaleMnemonic use, and also the indexes
    // into UnitScale, where entry 0 stays unused because time has its own control.
    const struct {
        int unit;
        const char* path;
        double atom, init;
        const char* dim;
    } scales[] = {{1, "TB:BitScale", 1e-6, 1, "Bit"},
                  {2, "TB:ScaleMetre", 1e-5, 1, "m"},
                  {3, "TB:ScaleFoot", 1e-5, 5, "ft"},
                  {4, "TB:ScaleInch", 1e-5, 20, "in"}};
    constexpr double kUnitScaleMax = 0.0032;
    for (const auto& sc : scales) {
        const int unit = sc.unit;
        // Until the distance conversions give the distance scales limits of their own, their start values
        // lie above the limit every set enforces; start at that limit, so that a recalled factory setup
        // gives back the value it saved.
        u.UnitScale[static_cast<size_t>(unit)] = root.AddDoubleNewEditSwCommand(
            sc.path, {.AfterChange = [p, unit](TAppleHandler* h) { OnUnitScaleChanged(*p, unit, h); },
                      .Atom = sc.atom,
                      .FineStep = 1e-4,
                      .FineStepMode = tasmAccurasy,
                      .CoarseStepMode = tasm12510,
                      .Max = kUnitScaleMax,
                      .Mid = 1e-8,
                      .Min = 5e-8,
                      .ResultDigits = 6,
                      .MegaMicro = ammBoth,
                      .Dimension = std::string(sc.dim) + byDiv,
                      .IncType = itHorizontal,
                      .InitVal = std::min(sc.init, kUnitScaleMax)});
    }
    u.BitDelay = root.AddDoubleNewEditSwCommand("TB:BitDelay", {.Atom = 1e-4,
                                                                .FineStep = 0.001,
                                                                .CoarseStep = 0.1,
                                                                .Max = 3,
                                                                .Mid = 1,
                                                                .ResultDigits = 3,
                                                                .Dimension = "bits",
                                                                .IncType = itHorizontal,
                                                                .InitVal = 1});
    u.StartBit =
        root.AddIntNewEditSwCommand("TB:StartBit", {.AfterChange =
                                                        [p](TAppleHandler*) {
                                                            TTimeBaseUnit& t = TB(*p);
                                                            // The stop bit may not precede the start bit, so its
                                                            // minimum follows. StopBit is created next and has
                                                            // to exist before StartBit first changes.
                                                            t.StopBit->SetMin(t.StartBit->GetValueForProgram());
                                                            OnStopBitChanged(*p);
                                                        },
                                                    .FineStep = 1,
                                                    .CoarseStep = 1,
                                                    .Max = 1000,
                                                    .ResultDigits = 4});
    u.StopBit = root.AddIntNewEditSwCommand("TB:StopBit", {.InitVal = 1,
                                                           .AfterChange = [p](TAppleHandler*) { OnStopBitChanged(*p); },
                                                           .FineStep = 1,
                                                           .CoarseStep = 1,
                                                           .Max = 1000,
                                                           .Mid = 1,
                                                           .Min = 1,
                                                           .ResultDigits = 4});
    // The items follow the order of TTB_Params, because the button index is cast to it. The start
    // values, scale before length, equal the solver's own defaults.
    u.Prior1 = root.AddRadioSwHandler("TB:Priority:Primary", "Prior 1",
                                      {.InitVal = ttbpScale,
                                       .AfterChange = [p](TAppleHandler* h) { OnPriorityChanged(*p, h); },
                                       .ItemMnemonics = "RecLength,SmplRate,HorScale"});
    // Starts with the button of the primary's value disabled, the state that OnPriorityChanged
    // maintains from then on.
    u.Prior2 = root.AddRadioSwHandler("TB:Priority:Secondary", "Prior 2",
                                      {.InitVal = ttbpRecLen,
                                       .DisabledBtns = uint64_t{1} << ttbpScale,
                                       .AfterChange = [p](TAppleHandler* h) { OnPriorityChanged(*p, h); },
                                       .ItemMnemonics = "RecLength,SmplRate,HorScale"});
    u.Resolution = root.AddLabelApplHandler("SHADOW:TBRes", "Resolution", "", 0);
    u.Duration = root.AddLabelApplHandler("SHADOW:TBDur", "Duration", "", 0);
    u.TrPosDel = root.AddRadioSwCommand(
        "NOGPIB:TbTrPosDel",
        {.AfterChange = [p](TAppleHandler*) { OnPositionOrDelayChoiceChanged(*p); }, .ItemMnemonics = "TrPos,Delay"});
    u.TrigPos = root.AddDoubleNewEditSwCommand(
        "TB:TrigPos", {.AfterChange = [p](TAppleHandler* h) { OnTriggerPositionChanged(*p, h); },
                       .Atom = 1e-4,
                       .FineStep = 0.1,
                       .CoarseStep = 5,
                       .Max = 100,
                       .Mid = 50,
                       .ResultDigits = 6,
                       .Dimension = "%",
                       .IncType = itHorizontal,
                       .InitVal = 50});
    const double scale = GetTimeScaleValue(st);
    // For 1 us per division the fine step is 100 ns and the smallest unit 10 ns. UpdateDelayLimits
    // applies the same rules on each change of scale, so the two must be altered together.
    const double fine = Snap125(scale / 10);
    u.Delay =
        root.AddDoubleNewEditSwCommand("TB:Delay", {.AfterChange = [p](TAppleHandler* h) { OnDelayChanged(*p, h); },
                                                    .Atom = fine / 10,
                                                    .FineStep = fine,
                                                    .CoarseStep = Snap125(scale),
                                                    .Max = 4.28,
                                                    .Min = -5 * scale,
                                                    .ResultDigits = 12,
                                                    .MegaMicro = ammBoth,
                                                    .Dimension = "s",
                                                    .IncType = itHorizontal});
    u.DitherSteps = root.AddIntEditHandler("SHADOW:TBDitherSteps", "TB_Debug_DitherSteps",
                                           {.InitVal = 3,
                                            .AfterChange = [p](TAppleHandler*) { SendVcxoDither(*p); },
                                            .FineStep = 1,
                                            .CoarseStepMode = tasm24816,
                                            .Max = 64,
                                            .Mid = 3,
                                            .Min = 1,
                                            .ResultDigits = 2});
    u.DitherSteps->SetDisabled(true);
    // The unit scales were created with limits in seconds; those with a conversion now get limits
    // in their own unit.
    UpdateUnitScaleLimits(st);
}

void RefreshTimeBaser(TSignalTier& st) {
    TTimeBaser& tb = Baser(st);
    // The model may have become known or changed since construction, and it decides the fastest
    // equivalent-time rate.
    tb.Solver().SetMaxRandomEtRate(MaxRandomEtSampleRate(st.Core.Identity.ModelCode));
    // Running the switch's handler again gives the solver the selector shown, before the general
    // refresh passes its values on.
    if (TRadioSwApplHandler* sel = TB(st).Selector) RerunChange(sel);
    tb.CallAllHandlersOnChangWhenPostInit();
    // AfterChange does not renew the old values on the refresh at start, so this is done here once
    // the handlers have run.
    tb.StoreFirstParamsAsOld();
}

void RefreshTimeBaseHandlers(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    // Without the commands there is nothing to refresh yet.
    if (!u.Units) return;
    UnitsChanged(st, true);
    OnBitRateChanged(st);
    UpdateScaleInUnits(st);
    // Passing the primary as the changed one lets it win if both settings hold the same value, and
    // renews the disabled button of the secondary.
    OnPriorityChanged(st, u.Prior1);
    OnPositionOrDelayChoiceChanged(st);
    SendVcxoDither(st);
}

// ---------------------------------------------------------------------------------------------------
// Reads.

int GetRecLen(const TSignalTier& st) { return static_cast<int>(std::nearbyint(SolverOf(st).GetTbVar(ttbpRecLen))); }
double GetSampleRate(const TSignalTier& st) { return SolverOf(st).GetTbVar(ttbpSmplRate); }
double GetSamplePeriod(const TSignalTier& st) { return 1 / GetSampleRate(st); }
double GetResolution(const TSignalTier& st) { return GetSamplePeriod(st); }
double GetTimeScaleValue(const TSignalTier& st) { return SolverOf(st).GetTbVar(ttbpScale); }
int GetSamplingMode(const TSignalTier& st) { return SolverOf(st).GetCurrentSamplingMode(); }
bool IsRealTimeMode(const TSignalTier& st) { return GetSamplingMode(st) == smsRealTime; }
bool IsRandomEtMode(const TSignalTier& st) { return GetSamplingMode(st) == smsRandom; }
bool IsRollMode(const TSignalTier& st) { return GetSamplingMode(st) == smsRoll; }
double GetPointsPerDivision(const TSignalTier& st) { return GetRecLen(st) / 10.0; }
double GetAdcSampleRate(const TSignalTier& st) {
    // In equivalent time the converter stays at 500 MS/s and the denser record is built from many
    // passes, so a record at 20 GS/s still reports 5e8 here.
    return IsRandomEtMode(st) ? kMaxRealTimeSampleRate : GetSampleRate(st);
}
double GetNearResolution(const TSignalTier& st, double inRes) { return SolverOf(st).GetNearResolution(inRes); }

double GetTriggerPositionPercent(const TSignalTier& st) {
    // Roll counts as position 0 whatever the control holds. Before the control exists, the middle
    // of the record is assumed.
    if (IsRollMode(st)) return 0;
    const auto* h = TB(st).TrigPos;
    return ValueOr(h, 50);
}

double GetTriggerDelay(const TSignalTier& st) {
    const auto* h = TB(st).Delay;
    return ValueOr(h, 0);
}

double GetPretriggerTime(const TSignalTier& st) {
    // Negative, as the record starts before the trigger: 20 % at 1 us per division gives -2 us.
    // The delay, by contrast, is measured from the centre of the record.
    return -(GetTriggerPositionPercent(st) / 100) * GetTimeScaleValue(st) * 10;
}

bool IsDelayMode(const TSignalTier& st) {
    const auto* h = TB(st).TrPosDel;
    return h && h->GetValueForProgram() == 1;
}

std::string TimeBaseDelayLabel() { return "Delay"; }

int GetHorizontalUnits(const TSignalTier& st) {
    const TAcqSettingsHooks& hooks = *st.Signal.AcqHooks;
    // While TDR/TDT is on, its own unit overrides the switch, and time is used if it names none.
    if (hooks.Tdr.IsTdrMode && hooks.Tdr.IsTdrMode())
        return hooks.Tdr.TdrHorizontalUnit ? hooks.Tdr.TdrHorizontalUnit() : 0;
    const auto* h = TB(st).Units;
    return ValueOr(h, 0);
}

std::string GetHorScaleMnemonic(const TSignalTier& st) {
    static const char* const names[] = {"", "BitScale", "ScaleMetre", "ScaleFoot", "ScaleInch"};
    const int unit = GetHorizontalUnits(st);
    if (unit <= 0 || unit > 4) return ":Instr:TimeBase:ScaleT";
    return std::string(":TB:") + names[unit];
}

double CurrentBitRate(const TSignalTier& st) {
    const TBitRateValues& list = st.Signal.BitRates;
    // An empty list falls back on 2.5 Gb/s. Otherwise the index is held within the list, so the
    // conversions between bits and time do not depend on the switch having a valid position.
    if (list.Count() == 0) return 2.5e9;
    const auto* h = TB(st).BitRate;
    const int i = std::clamp(ValueOr(h, 0), 0, list.Count() - 1);
    return static_cast<double>(list.GetFreqBitRates(i));
}

double TimeToBits(const TSignalTier& st, double t) { return t * CurrentBitRate(st); }
double BitsToTime(const TSignalTier& st, double bits) { return bits / CurrentBitRate(st); }

double FreqCountCorrectionFactor(TSignalTier& st) {
    const auto& h = AcqHooks(st).Calibration.FreqCountTuningPpm;
    // The hook gives parts per million: 20 becomes the factor 1.00002, and without a hook the
    // factor is 1.
    return 1 + (h ? h() : 0.0) * 1e-6;
}

bool IsSegmentedAcquisition(TSignalTier& st) {
    const auto& h = AcqHooks(st).Acquisition.IsSegmentedAcquisitionMode;
    if (!h || !h()) return false;
    // Segments exist only in real time, so whoever changes the mode has to end segmentation before
    // anything asks this question.
    ZS_ASSERT(IsRealTimeMode(st), "Segmented acquisition outside real time");
    return true;
}

bool TimeBaseHighlightSwitch() { return false; }

// The spare points that lie before the record. The same expression is the last part of the reserve
// in AcqPointCount, and the two have to agree for the pretrigger to fit the length sent.
int DeskewReservePoints(const TSignalTier& st) { return st.Signal.Deskew.GetMinDeskewPoints() + 2; }

double AcqPointCount(TSignalTier& st, bool withReserve) {
    const auto& h = AcqHooks(st).Acquisition.AcqPointCount;
    if (h) return h(withReserve);
    // The count used when no hook supplies one. With reserve, 2000 points and no deskew become
    // 2000 + 1 + 3 + 2 = 2006.
    double n = GetRecLen(st);
    if (withReserve)
        n = std::ceil(n) + 1 + (st.Signal.Deskew.GetMaxDeskewPoints() + 3) +
            (st.Signal.Deskew.GetMinDeskewPoints() + 2);
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Changes.

void SetPriority(TSignalTier& st, TTB_Params first, TTB_Params second) {
    TTimeBaser& tb = Baser(st);
    tb.Solver().SetPriory(first, second);
    tb.RefreshRedYellow();
}

void SetFixValuesForAllTimeBaseParameters(TSignalTier& st) {
    TTimeBaser& tb = Baser(st);
    tb.Solver().SetFixValuesForAllParameters();
    tb.RefreshRedYellow();
}

void SetSmplingModeSelectorFromSwitherOrProgram(TSignalTier& st, TSamplingModeSelector sel, bool fromControl) {
    TTimeBaser& tb = Baser(st);
    // AfterChange writes the selector to its switch, whose handler leads back here; this test ends
    // that circle.
    if (tb.Solver().GetSmplModeSelector() == sel) return;
    tb.Solver().SetSmplModeSelectorFromSwither(sel);
    tb.AfterChange(true, fromControl, false);
}

void SetNumberOfChannels(TSignalTier& st, TNumberOfChannels n) {
    TTimeBaser& tb = Baser(st);
    const uint32_t len = MaxSignalLenOfChannels(n);
    // Only a change of the limit goes further. Three and four channels share one, so going between
    // them leaves the time base alone.
    if (tb.Solver().MaxSignalLen_NonRoll() == len) return;
    tb.Solver().SetMaxSignalLen_NonRoll(len);
    tb.AfterChange(true, false, false);
}

void SetChannelCountForTimeBase(TSignalTier& st, int channels) {
    // During an undo replay the channel count is ignored, because the undo text carries its own
    // longest record.
    if (st.Env().UndoReplayFlag || !st.Signal.TimeBase.TimeBaser) return;
    // Peak detect needs the actual number of channels for its share of the buffer, whereas the
    // time base only distinguishes one, two and more.
    TB(st).PeakDetect.SetNChannels(std::max(channels, 1));
    SetNumberOfChannels(st, channels <= 1 ? noch1 : (channels == 2 ? noch2 : noch3_4));
}

void SetSamplingModeSelector(TSignalTier& st, TSamplingModeSelector sel) {
    // Going through the switch keeps it and the solver in step, as its handler sets the solver.
    // Before it exists, the solver is set directly.
    if (TRadioSwApplHandler* h = TB(st).Selector)
        h->ChangeValueFromProgram(sel);
    else
        SetSmplingModeSelectorFromSwitherOrProgram(st, sel, false);
    Baser(st).CheckSvjaznostj();
}

void SetTimeScale(TSignalTier& st, double secondsPerDiv) {
    Baser(st).SetFromProgram(ttbpScale, secondsPerDiv);
    Baser(st).CheckSvjaznostj();
}

void SetTimeScaleFlagged(TSignalTier& st, double secondsPerDiv) {
    TTimeBaseUnit& u = TB(st);
    // The flag lets OnScaleChanged drop the protection of the unit last edited, so that all unit
    // scales follow. Trigger position and delay still treat this as a program change.
    const TFlagScope flagged(u.ScaleChangeFlagged);
    SetTimeScale(st, secondsPerDiv);
}

void SetRecordLength(TSignalTier& st, double points) {
    Baser(st).SetFromProgram(ttbpRecLen, points);
    Baser(st).CheckSvjaznostj();
}

void SetSamplePeriod(TSignalTier& st, double seconds) {
    // The solver works with the rate, so the period is inverted, and zero or a negative value must
    // not get that far.
    ZS_ASSERT(seconds > 1e-15, "SetSamplePeriod: the sample period must be positive");
    Baser(st).SetFromProgram(ttbpSmplRate, 1 / seconds);
}

namespace {

std::string TimeNum(double v) { return FloatToStrFDot(ffGeneral, 6, 0, v); }

// Sets both priority settings (or the solver's, before the settings exist).
void SetPrioritySettings(TSignalTier& st, int first, int second) {
    TTimeBaseUnit& u = TB(st);
    if (!u.Prior1 || !u.Prior2) {
        SetPriority(st, static_cast<TTB_Params>(first), static_cast<TTB_Params>(second));
        return;
    }
    u.Prior1->ChangeValueFromProgram(first);
    u.Prior2->ChangeValueFromProgram(second);
    // Setting the primary may have moved the secondary for a moment, so the solver is given the
    // final pair outright, whatever the switches' handlers passed on in between.
    SetPriority(st, static_cast<TTB_Params>(first), static_cast<TTB_Params>(second));
}

}  // namespace

bool SetTimeBaseExact(TSignalTier& st, TTBSmplMode mode, double recLen, double period) {
    TTimeBaseUnit& u = TB(st);
    u.MismatchText.clear();
    const TTimeBaseSolver& solver = Baser(st).Solver();
    // The user's priorities are borrowed only for this call and are put back before the result is
    // judged.
    const int saved1 = solver.FirstPriory(), saved2 = solver.SecondPriory();
    // With length and rate ahead of the scale, the solver gives way in the scale, which is the
    // value the caller does not prescribe.
    SetPrioritySettings(st, ttbpRecLen, ttbpSmplRate);
    // The mode precedes length and period because the limits of both depend on it.
    SetSamplingModeSelector(st, mode);
    SetRecordLength(st, recLen);
    // Makes the length just set the value to hold; otherwise setting the period could bring back
    // an older length.
    SetFixValuesForAllTimeBaseParameters(st);
    SetSamplePeriod(st, period);
    SetPrioritySettings(st, saved1, saved2);
    if (GetSamplingMode(st) != mode)
        u.MismatchText +=
            "SamplingMode: " + SamplingModeKey(GetSamplingMode(st)) + " instead " + SamplingModeKey(mode) + "; ";
    if (GetRecLen(st) != static_cast<int>(std::nearbyint(recLen)))
        u.MismatchText +=
            "Rec. Len: " + std::to_string(GetRecLen(st)) + " instead " + TimeNum(std::nearbyint(recLen)) + "; ";
    if (DiffersByPercent(1e-5, GetSamplePeriod(st), period))
        u.MismatchText += "Resolution: " + TimeNum(GetSamplePeriod(st)) + " instead " + TimeNum(period) + "; ";
    // A mismatch is reported but not undone: the time base stays at the nearest state the solver
    // reached, and the text lists what differs.
    return u.MismatchText.empty();
}

bool SetTimeBaseByScale(TSignalTier& st, double recLen, double scale) {
    TTimeBaseUnit& u = TB(st);
    u.MismatchText.clear();
    SetPrioritySettings(st, ttbpRecLen, ttbpSmplRate);
    // The sample period needed is ten divisions over the points: 10 ns with 2000 points asks for
    // 50 ps and so for equivalent time, 1 us asks for 5 ns. The bound lies just under 2 ns so that
    // rounding does not push a period of exactly 2 ns out of real time.
    SetSamplingModeSelector(st, scale * 10 / recLen < 1.999998e-9 ? smsRandom : smsRealTime);
    SetRecordLength(st, recLen);
    SetFixValuesForAllTimeBaseParameters(st);
    SetTimeScale(st, scale);
    // Unlike SetTimeBaseExact this does not restore the earlier priorities, but leaves scale and
    // length as the leading pair.
    SetPrioritySettings(st, ttbpScale, ttbpRecLen);
    // The realisable periods form a grid, so a scale within 1 % of the one asked for counts as
    // reached.
    if (DiffersByPercent(1, GetTimeScaleValue(st), scale)) {
        u.MismatchText += "Resolution: " + TimeNum(GetTimeScaleValue(st)) + " instead " + TimeNum(scale) + "; ";
        return false;
    }
    return true;
}

const std::string& TimeBaseMismatchText(const TSignalTier& st) { return TB(st).MismatchText; }

void UpdateScaleInUnits(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    const double t = GetTimeScaleValue(st);
    for (int unit = 1; unit <= 4; ++unit) {
        TDoubleEditApplHandler* h = u.UnitScale[static_cast<size_t>(unit)];
        double v = 0;
        // The unit being edited keeps its typed number, and distances without an active conversion
        // keep what they hold.
        if (!h || unit == u.EditedUnit || !TimeToUnit(st, unit, t, v)) continue;
        h->ChangeValueFromProgram(v);
    }
}

void UpdateMemoBars(TSignalTier& st) {
    TMemoBarsData d;
    d.TimePerDiv = GetTimeScaleValue(st);
    d.Delay = GetTriggerDelay(st);
    d.TriggerPosition = GetTriggerPositionPercent(st);
    const auto& apart = AcqHooks(st).Display.ZoomZonesDrawnApart;
    d.ZonesApart = apart && apart();
    const TSignalHooks& z = st.Signal.Hooks;
    const int zones = z.GetZoomZoneCount ? z.GetZoomZoneCount() : 0;
    // Zones are numbered from 1.
    for (int k = 0; k < 4 && k < zones; ++k) {
        // The edge counts divisions and the bar hundredths of the record: an edge at 2 with factor
        // 4 runs from 20 to 45. A factor that is not positive counts as 1, the full width.
        const double factor = z.ZoneHorFactor ? z.ZoneHorFactor(k + 1) : 1;
        d.ZoneBegin[static_cast<size_t>(k)] = (z.ZoneLeftEdge ? z.ZoneLeftEdge(k + 1) : 0) * 10;
        d.ZoneEnd[static_cast<size_t>(k)] = d.ZoneBegin[static_cast<size_t>(k)] + 100 / (factor > 0 ? factor : 1);
    }
    CallHook(AcqHooks(st).Display.SetMemoBars, d);
}

void UpdatePretriggerPoints(TSignalTier& st) {
    TTimeBaseUnit& u = TB(st);
    // The length sent to the instrument, and used for the peak detect buffer, includes the spare
    // points, while the trigger percentage below refers to the record without them.
    const int n = static_cast<int>(std::nearbyint(AcqPointCount(st, true)));
    u.AcqRecordLength = n;
    u.PeakDetect.SetRecLen(n);
    SendRecordLength(st, n, false);
    // Roll has no pretrigger, so only the length is sent.
    if (IsRollMode(st)) {
        u.FractionalPretrigger = 0;
        return;
    }
    double c = GetTriggerPositionPercent(st) * AcqPointCount(st, false) / 100;
    // In delay mode the percentage can be hugely negative, so the count is limited before it is
    // converted to an integer.
    c = std::clamp(c, -2147483647.0, 2147483647.0);
    // Rounds up to whole points, except that an excess below 1e-5 is taken for noise. 400.3 gives
    // 401 with a fraction of 0.7; -10.3 goes through -11 to -10 with a fraction of 0.3; -10 also
    // ends at -10, with fraction 0.
    double v = std::trunc(c);
    if (c < 0) v -= 1;
    if (c - v > 1e-5) v += 1;
    u.FractionalPretrigger = v - c;
    SendPreTrigPoints(st, static_cast<int>(v) + DeskewReservePoints(st));
}

void UpdateDelayLimits(TSignalTier& st) {
    TDoubleEditApplHandler* d = TB(st).Delay;
    if (!d) return;
    const double scale = GetTimeScaleValue(st);
    const double fine = Snap125(scale / 10);
    d->SetAtom(fine / 10);
    d->SetFineStep(fine);
    d->SetCoarseStep(Snap125(scale));
    d->SetMax(4.28);
    // Five divisions before the centre correspond to a trigger position of 100 %, the right edge
    // of the record, which is also the highest position the control allows.
    d->SetMin(-5 * scale);
}

void SendVcxoDither(TSignalTier& st) {
    if (!IsInstrumentConnected(st)) return;
    // Firmware older than 4.2.1 is not sent this command.
    if (!IsVersionAtLeast(st.Core.Identity.InstrumentIdentity.FW_Ver, {4, 2, 1})) return;
    const auto& cal = AcqHooks(st).Calibration.DitherVcxoCalibration;
    const TIntEditApplHandler* steps = TB(st).DitherSteps;
    double n = cal ? cal() : ValueOr(steps, 3);
    const double delay = GetTriggerDelay(st);
    // From 100 ns of delay on, the number of steps shrinks in proportion: 64 steps at 1 us become
    // 6, and 3 steps become 0.
    if (delay >= 1e-7) n = std::nearbyint(n * 1e-7 / delay);
    const int ni = static_cast<int>(n);
    // Half the number, with odd counts rounded towards plus infinity: 3 gives 2, 4 gives 2 and -3
    // gives -1. Integer division alone would cut off towards zero.
    const int arg = ni >= 0 ? (ni + 1) / 2 : -((-ni) / 2);
    InstrumentRoad(st).Send(&TInstrumentCommands::SendVcxoDither, arg);
}

void BreakAcquisitionAndRefresh(TSignalTier& st) {
    BreakAcq(st);
    CallHook(AcqHooks(st).Window.RunMainRefresh);
}

void UpdateBitRateItemsOfUtilityMenus(TSignalTier& st) {
    CallHook(AcqHooks(st).Window.UpdateBitRateItemsOfUtilityMenus);
}

void ReapplyHorizontalUnits(TSignalTier& st) {
    if (!TB(st).TimeBaser) return;
    // The number in the current unit is settled first, together with the time scale behind it, and
    // only then are the controls shown or hidden.
    OnBitRateChanged(st);
    UnitsChanged(st, true);
}

}  // namespace zs
