/*
 * Runs the trigger holdoff by time, random time, event count or pattern, and measures the trigger
 * frequency that the last two rely on. A change of the mode selector goes to the instrument;
 * entering an events or pattern mode first measures the frequency, from which the multiplicity and
 * the pattern length sent out are calculated. The periodic measurement, the events set-up and
 * single queries share one frequency counter, and the state in THoldoffUnit settles whose turn it
 * is. Work that needs an answer from the instrument is cut into steps that return false until the
 * answer has come, so the caller has to call again with the same step object.
 * RegisterHoldoffCommands creates the command handlers that most of the other functions read and
 * write.
 */
#include "signal/HoldoffSettings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "common/ScopedValue.h"
#include "core/TextCommands.h"
#include "framework/CommandWait.h"
#include "framework/SettingsAccess.h"
#include "framework/SettingsEnv.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/ChannelSettings.h"
#include "signal/InstrumentCommands.h"
#include "signal/PatternSearch.h"
#include "signal/SettingsCommands.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs {

// ---------------------------------------------------------------------------------------------------
// The holdoff-by-events object.

namespace {
// Used by the setters below to ignore small changes, so that jitter in a measured value does not
// send the settings to the instrument again.
bool Within1Percent(double a, double b) { return !DiffersByPercent(1, a, b); }
// Declared ahead because ResetPatternLock waits with it before its definition further down.
void PauseUntil(TSignalTier& st, std::chrono::steady_clock::time_point due);
}  // namespace

// The setters below end here once a value has really changed. The multiplicity is recalculated
// before OnChange runs, so a listener reads the new one; a recalculation that fails leaves the old
// multiplicity and still notifies.
void THoldoffModeObj::Changed() {
    RecalcMultiplicity();
    if (OnChange) OnChange();
}

// Zero, negative and vanishing frequencies are dropped, so a failed reading cannot replace a good
// frequency that later serves as a divisor.
void THoldoffModeObj::SetHoldoffByEventsFreq(double f) {
    if (f < 1e-15 || Within1Percent(f, FHoldoffByEventsFreq)) return;
    FHoldoffByEventsFreq = f;
    Changed();
}
// Values below 1 are stored as 1, which keeps the divider usable as a factor and as a divisor.
void THoldoffModeObj::SetExtDivider(int d) {
    if (d == FExtDivider) return;
    FExtDivider = std::max(d, 1);
    Changed();
}
void THoldoffModeObj::SetEventsOrPatternLength(int n) {
    if (n == FEventsOrPatternLength) return;
    FEventsOrPatternLength = n;
    Changed();
}
void THoldoffModeObj::SetPatternLock(bool v) {
    if (v == FPatternLock) return;
    FPatternLock = v;
    Changed();
}
void THoldoffModeObj::SetFindPatternSearch(bool v) {
    if (v == FFindPatternTrigger_Calibration_Process) return;
    FFindPatternTrigger_Calibration_Process = v;
    Changed();
}
// Zero counts as no value and leaves the former minimum in place.
void THoldoffModeObj::SetMinHoldoffSec(double v) {
    if (v == 0 || Within1Percent(v, FMinHoldoffSec)) return;
    FMinHoldoffSec = v;
    Changed();
}
// RecalcMultiplicity works only with this flag set, so switching it on is what brings the
// multiplicity up to date with the frequency and length already stored.
void THoldoffModeObj::SetHoffByEvents(bool v) {
    if (v == FHoff_By_Events) return;
    FHoff_By_Events = v;
    Changed();
}

// The divider is found from the two frequencies: an input of 10 MHz with events at 5 MHz gives 2.
// When either frequency is too low to trust the ratio, the fallback is 1 for an instrument that
// can divide holdoff events and 2 for one that cannot.
int THoldoffModeObj::InternalDivider() const {
    if (FHoldoffByEventsFreq > 100 && InputFreq() > 1000) {
        const double r = std::nearbyint(InputFreq() / FHoldoffByEventsFreq);
        // A ratio that rounds to 0 would be no divider, and the upper bound keeps the cast within
        // an int.
        if (r != 0 && std::fabs(r) < 1e9) return static_cast<int>(r);
    }
    return CanDivideHoldoffEvents ? 1 : 2;
}

// Turns a start bit into the register code that selects it. With a length of 20 and 4 dividers the
// step is 21 / 4 = 5.25, so bit 3 gives 15.75, rounded to 16, and bit 4 gives 21, which wraps to
// 1. With FEveryBit set, or without a length, the bit is its own code.
int THoldoffModeObj::GetCodeOfRegisterForBit(int Bit) const {
    const int L = FEventsOrPatternLength;
    if (FEveryBit || L <= 0) return Bit;
    const int D = std::max(AllDividers(), 1);
    const double x = static_cast<double>(L + 1) / D;
    int64_t c = 0;
    // When the dividers exceed the length plus one, the step is below 1 and neighbouring bits
    // would round to the same code, so whole pattern lengths are added first. Length 7 with 16
    // dividers has a step of 0.5: bit 1 becomes (1 + 7) * 0.5 = 4, while bit 2 gets no addition
    // and becomes 1.
    if (L + 1 < D) c = static_cast<int64_t>(L) * (Bit % (D / (L + 1)));
    const int64_t r = static_cast<int64_t>(std::nearbyint((Bit + c) * x));
    // The second remainder brings a negative result back into 0..L-1.
    return static_cast<int>(((r % L) + L) % L);
}

// Finds how many whole patterns, or groups of events, fill the minimum holdoff. False means that
// there is nothing to calculate from, and the former multiplicity stays.
bool THoldoffModeObj::RecalcMultiplicity() {
    if (!FHoff_By_Events || std::fabs(FHoldoffByEventsFreq) < 1) return false;
    // The duration of one pattern in seconds: 127 events at 100 MHz last 1.27 us.
    const double period = FEventsOrPatternLength / FHoldoffByEventsFreq;
    if (period < 3.5e-10) return false;
    int k = 1;
    if (period < FMinHoldoffSec) {
        // Rounding to the nearest can end one short. For a minimum of 3 us and a period of 1.27
        // us, 2.36 rounds to 2, but 2.54 us is too little, so the next line makes it 3.
        k = static_cast<int>(std::nearbyint(FMinHoldoffSec / period));
        if (k * period < FMinHoldoffSec) ++k;
    }
    // A locked pattern of up to 32767 bits is held for at least two repetitions, except while the
    // pattern search is calibrating.
    if (FPatternLock && !FFindPatternTrigger_Calibration_Process && FEventsOrPatternLength <= 32767 && k == 1) k = 2;
    FKratnostjPatternaOrEvents = k;
    return true;
}

// ---------------------------------------------------------------------------------------------------

namespace {

THoldoffUnit& U(TSignalTier& st) { return st.Signal.Holdoff; }
const THoldoffUnit& U(const TSignalTier& st) { return st.Signal.Holdoff; }
THoldoffModeObj& Obj(TSignalTier& st) { return st.Signal.Holdoff.Obj; }
// The events count is the length of the pattern the simulated instrument locks to.
void SendEventsCount(TSignalTier& st) {
    InstrumentRoad(st).Send(&TInstrumentCommands::SendEventsPatternLength, GetEventsCount(st));
}

// Both pattern modes run on the instrument as holdoff by events, so much of the code asks for the
// three modes together.
bool IsEventsOrPatternMode(int m) { return m == hpmEvents || m == hpmPattern || m == hpmAutoPatt; }
bool IsPatternModeValue(int m) { return m == hpmPattern || m == hpmAutoPatt; }

std::string HoldoffPrefixed(double v, int digits) {
    return FormatValueWithPrefix(ammBoth, digits, false, v, false, false, true, "");
}

// Without the hook the instrument is taken to be able to divide.
bool CanDivide(TSignalTier& st) {
    const auto& h = AcqHooks(st).Link.CanDivideHoldoffEvents;
    return !h || h();
}

// ShownFrequency keeps the number behind the label, because a fresh frequency query returns it as
// its result.
void UpdateDataRateLabel(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    u.ShownFrequency = u.Obj.BitRate();
    if (u.DRateLabel) u.DRateLabel->ChangeValueFromProgram(HoldoffPrefixed(u.ShownFrequency, 6) + "Bit/s");
}

// Sets how far the start bit and the number of scanned bits may go. It also decides FEveryBit, on
// which the register code and the displayed start bit depend, so it has to run after a change of
// length or divider.
void UpdateStartBitLimits(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    THoldoffModeObj& o = u.Obj;
    const int len = o.EventsOrPatternLength();
    // True for lengths of the form 2^n - 1 up to 32767: 127 & 128 is 0, while 100 & 101 is 100.
    const bool every = len < 32768 && len >= 0 && ((len + 1) & len) == 0;
    o.SetEveryBit(every);
    const int all = std::max(o.AllDividers(), 1);
    const int a = every ? 2 * len : len;
    int b = every ? len - 1 : len / all;
    // The start bit counts from 0, so an exact division ends one lower. Length 100 with 4 dividers
    // allows 0..24, and length 127, where each bit can be reached, allows 0..126.
    if (!every && len % all == 0) b -= 1;
    // The start also keeps 7 below the usable length, which matters for short patterns: length 10
    // with one divider gives min(3, 9) = 3. Very short lengths end at 0 and not below.
    const int maxStart = std::max(std::min(a - 7, b), 0);
    if (u.PattDelay) u.PattDelay->SetMax(maxStart);
    if (u.PattScanBits) {
        const auto& cap = AcqHooks(st).EyeLine.EyeLineBitCapacity;
        const int capacity = cap ? cap() : 1024;
        const int start = ValueOr(u.PattDelay, 0);
        // The scan must not run past the last start bit. With a maximum of 126 and a start at 100
        // there is room for 27 bits, less if the eye line can store fewer, and at least 1.
        u.PattScanBits->SetMax(std::max(std::min(capacity, maxStart - start + 1), 1));
    }
}

// Installed as the holdoff object's OnChange. Outside holdoff by events the recalculation returns
// false, so nothing is sent and the limits stay.
void OnMultiplicityInputsChanged(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    if (!u.Obj.RecalcMultiplicity()) return;
    UpdateStartBitLimits(st);
    // The instrument gets the whole held length: 127 events at multiplicity 2 are sent as 254.
    SendHoldoffPatternLength(st, GetEventsCount(st) * u.Obj.Multiplicity());
    // The text of the events field contains the multiplicity, so it has to be redrawn although its
    // own value is the same.
    if (u.Events) u.Events->UpdateAllSwitchers();
    if (u.PattLen) u.PattLen->UpdateAllSwitchers();
    if (u.DividerLabel) u.DividerLabel->ChangeValueFromProgram(std::to_string(u.Obj.InternalDivider()));
}

void ApplyModeEnabling(TSignalTier& st, int mode) {
    THoldoffUnit& u = U(st);
    const bool pattern = IsPatternModeValue(mode);
    // The eye line needs a pattern, so it is switched off before its switch is disabled; otherwise
    // it would stay on with no way to turn it off.
    if (!pattern && u.PattEyeLine) u.PattEyeLine->ChangeValueFromProgram(false);
    if (u.PattEyeLine) u.PattEyeLine->SetDisabled(!pattern);
    if (u.DRateLabel) u.DRateLabel->SetDisabled(!pattern);
    // In the pattern modes the events count follows the pattern length, so it can be edited only
    // in the plain events mode.
    if (u.Events) u.Events->SetDisabled(mode != hpmEvents);
    if (u.HoldoffTime) u.HoldoffTime->SetDisabled(IsEventsOrPatternMode(mode));
}

namespace {

// A set-up of holdoff by events (StepSetupEventsFrequency) that goes on with its answers: a user's or a
// client's action goes on once it is over (the client's later lines wait for it, nobody else does).
void CarryEventsSetUp(TSignalTier& st, std::function<void(bool ok, const std::string& error)> then) {
    // While this count is above zero the periodic measurement keeps off the counter. It is raised
    // before the work is handed over, so there is no gap in which a periodic call could slip in.
    ++U(st).EventsSetUpsCarried;
    // The steps are shared with the callback because they must outlive this call and keep their
    // phase between attempts.
    auto steps = std::make_shared<TEventsSetupSteps>();
    TSignalTier* p = &st;
    CarryLinkWork(st, [p, steps, then = std::move(then)] {
        bool ok = false;
        std::string error;
        if (!StepSetupEventsFrequency(*p, *steps, ok, error)) return false;
        // Lowered before the continuation runs, so that whatever the continuation starts finds the
        // counter free of this set-up.
        --U(*p).EventsSetUpsCarried;
        if (then) then(ok, error);
        return true;
    });
}

// What a change of the holdoff mode does once holdoff by events, when it was entered, is set up: the
// automatic pattern search and the eye line's averaging.
void EndHoldoffModeChanged(TSignalTier& st, int mode, bool inEvents) {
    THoldoffUnit& u = U(st);
    // 5. Automatic pattern search.
    if (inEvents && mode == hpmAutoPatt && !u.ResetRunning) {
        if (st.Signal.PatternLengths.Values.empty()) {
            // An empty list met during startup is passed over without a dialog; the lock selector
            // is turned off either way.
            if (StartupFinished(st)) st.Env().DialogService().ShowMessage(SignalText(&st.Env(), "PatLengthListEmpty"));
            if (u.PatternLockMode) u.PatternLockMode->ChangeValueFromProgram(plmOff);
        } else {
            StartAutoFindPattern(st, u.Obj.BitRate());
        }
    }
    // Runs for every mode that gets this far, since leaving a pattern mode affects the averaging
    // as much as entering one.
    CallHook(AcqHooks(st).EyeLine.SwitchEyeLineAveraging);
}

// Holdoff by events is entered once its frequency is measured (ok), or the mode before comes back. A mode
// that has moved on meanwhile has done its own work: only what the measurement found is taken for it.
void EndEnteringEvents(TSignalTier& st, int mode, int old, bool ok, const std::string& error) {
    // The mode is read again because the user may have changed it while the counter was measuring.
    // A change to time or random drops the result. A change to another events or pattern mode
    // still takes the frequency, but its pattern search was already dealt with by its own change.
    THoldoffUnit& u = U(st);
    const int now = GetHoldoffPatternMode(st);
    if (now != mode && !IsEventsOrPatternMode(now)) return;
    if (!ok) {
        // StepSetupEventsFrequency fills in an error only for an unusable answer about the
        // divider; a failure without text means that no reading was in range.
        if (error.empty())
            ShowLowFrequencyMessage(st);
        else
            st.Env().DialogService().ShowMessage(error);
        // The flag is cleared before the old mode returns, so the handlers that this change sets
        // off do not treat holdoff by events as active.
        u.Obj.SetHoffByEvents(false);
        SetHoldoffPatternMode(st, old);
        return;
    }
    // Switching the flag on recalculates the multiplicity and sends the pattern length, so that
    // length reaches the instrument before the mode that uses it.
    u.Obj.SetHoffByEvents(true);
    SendHoldoffMode(st, static_cast<int>(hpmEvents));
    if (now == mode) EndHoldoffModeChanged(st, mode, true);
}

}  // namespace

// Carries a mode change through to the other selectors, the fields and the instrument. It relies
// on ModeBefore and WasEventsOrPattern, which the selector's BeforeChange handler stored just
// before.
void OnHoldoffModeChanged(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    const int mode = GetHoldoffPatternMode(st);
    const int old = u.ModeBefore;
    // 1. The two instrument-side selectors follow.
    static const int holdoffOf[] = {hpmTime, hpmRandom, hpmEvents, hpmEvents, hpmEvents};
    // Both tables are indexed by the mode in the order of the selector's mnemonics, so a new mode
    // needs an entry in each. Pattern, for example, gives Events in the first and Manual in the
    // second.
    static const int lockOf[] = {plmOff, plmOff, plmOff, plmManual, plmAutoDetect};
    // These selectors react only to the user, so setting them from here does not start another
    // mode change.
    if (u.HoldoffMd) u.HoldoffMd->ChangeValueFromProgram(holdoffOf[mode]);
    if (u.PatternLockMode) u.PatternLockMode->ChangeValueFromProgram(lockOf[mode]);
    // 2.
    if (mode == hpmPattern && u.Events && u.PattLen) u.Events->ChangeValueFromProgram(u.PattLen->GetValueForProgram());
    SendEventsCount(st);
    ApplyModeEnabling(st, mode);
    u.Obj.SetPatternLock(IsPatternModeValue(mode));
    // A locked pattern has its frequency measured again 3 seconds from now, see
    // PollPatternLockTimer. Leaving the pattern modes also withdraws a measurement that is already
    // due.
    u.Obj.TimerEnabled = u.Obj.PatternLock();
    if (u.Obj.TimerEnabled)
        u.Obj.TimerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    else
        u.Obj.MustMeasFreq = false;

    const bool nowEvents = IsEventsOrPatternMode(mode);
    bool inEvents = nowEvents;
    // Only the step from time or random into an events or pattern mode needs the set-up. A move
    // among those three modes keeps the frequency already measured and goes straight to the end.
    if (nowEvents && !u.WasEventsOrPattern) {
        // 3. Entering holdoff by events: the mode is taken once the counter has measured the frequency (a
        // client's later lines wait for it, nobody else does).
        InstrumentRoad(st).Send(&TInstrumentCommands::SendHoldoffEventsMode, true);
        // The acquisition is stopped before the counter is set up.
        BreakAcq(st);
        TSignalTier* p = &st;
        // The callback gets the mode and the one before by value, because the fields of the unit
        // may describe a later change by the time it runs.
        CarryEventsSetUp(
            st, [p, mode, old](bool ok, const std::string& error) { EndEnteringEvents(*p, mode, old, ok, error); });
        // The remaining work of this change is done by EndEnteringEvents once the measurement is
        // over.
        return;
    }
    if (!nowEvents && u.WasEventsOrPattern) {
        // 4. Leaving it.
        u.Obj.SetHoffByEvents(false);
        SendHoldoffMode(st, mode);
        InstrumentRoad(st).Send(&TInstrumentCommands::SendHoldoffEventsMode, false);
        inEvents = false;
    } else if (!nowEvents) {
        SendHoldoffMode(st, mode);
    }
    EndHoldoffModeChanged(st, mode, inEvents);
}

void OnPatternLengthChanged(TSignalTier& st, TAppleHandler* h) {
    THoldoffUnit& u = U(st);
    // In the other modes the length is only stored; entering the pattern mode copies it to the
    // events count.
    if (!IsHoldoffByEventsOrPattern(st)) return;
    u.Events->ChangeValueFromProgram(u.PattLen->GetValueForProgram());
    // A length set by hand while the automatic search is selected, and not at work, means that the
    // user wants that length, so the mode becomes the manual pattern. Lengths tried by the search
    // itself must not do this.
    if (FromUserOrSetup(h) && !u.Obj.FindPatternSearch() && !IsPatternSearchRunning(st) && u.PatternLockMode &&
        u.PatternLockMode->GetValueForProgram() == plmAutoDetect)
        SetHoldoffPatternMode(st, hpmPattern);
}

void OnStartBitChanged(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    u.StartBitChanged = true;
    const int bit = GetPatternDelay(st);
    // The instrument takes a register code and not the bit number, hence the conversion.
    SendHoldoffEventsDelay(st, u.Obj.GetCodeOfRegisterForBit(bit), false);
    // The points on screen belong to the former bit and would mix with those of the new one, so
    // the enabled channels are emptied and their layers dropped.
    for (int ch = 0; ch < ModelChannelCount(st); ++ch) {
        if (!st.Signal.SignalSources.GetEnablity(ch)) continue;
        st.Signal.YT(ch).ClearAllPoints();
        CallHook(st.Signal.Hooks.DestroySignalLayer, ch);
    }
    InstrumentRoad(st).Send(&TInstrumentCommands::SendPatternBit, bit);
    // The room left for scanned bits depends on the start bit, so the limits are calculated again.
    UpdateStartBitLimits(st);
    // The eye line's scan begins again at the new start, which makes the current offset 0.
    u.CurrentScanBit = bit;
}

// Makes the instrument lock anew by leaving the mode for a short time and coming back. Outside the
// events and pattern modes there is no lock to reset.
void ResetPatternLock(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    if (!IsHoldoffByEventsOrPattern(st)) return;
    const int old = GetHoldoffPatternMode(st);
    // Flipping the added delay sends its new state to the instrument through the switch's own
    // handler.
    u.PattAddDelay->ChangeValueFromProgram(!u.PattAddDelay->GetValueForProgram());
    SetHoldoffPatternMode(st, hpmTime);
    // The instrument lets go of the pattern within 30 ms; the old mode comes back then, and nothing
    // waits for it meanwhile.
    TSignalTier* p = &st;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    TCommandWait wait{.Step =
                          [p, old](std::string&) {
                              // The flag stands while the old mode is being set and falls at the
                              // end of this scope.
                              const TFlagScope running(U(*p).ResetRunning);
                              SetHoldoffPatternMode(*p, old);
                              return true;
                          },
                      .Due = [due] { return due; }};
    // If the wait can be handed over, the mode comes back later and this call returns at once;
    // otherwise the next statement sits the time out here.
    if (HandOverWaitOrDefer(&st.Env(), wait)) return;
    RunWaitToEnd(wait,
                 [p](int ms) { PauseUntil(*p, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)); });
}

// Random limits: the other end moves along when they would cross by more than a nanosecond.
void OnRandomLimitChanged(TSignalTier& st, bool isMax, TAppleHandler* h) {
    THoldoffUnit& u = U(st);
    TDoubleEditApplHandler* me = isMax ? u.RandMax : u.RandMin;
    TDoubleEditApplHandler* other = isMax ? u.RandMin : u.RandMax;
    const double v = me->GetValueForProgram();
    // Only a user's value is remembered as the request. Values moved by the program, such as by a
    // higher minimum, must not overwrite it, because SetLimit restores the request from there.
    if (FromUser(h)) (isMax ? u.ReqRandMax : u.ReqRandMin)->ChangeValueFromProgram(v);
    // Raising the minimum to 5 us while the maximum is 2 us moves the maximum to 5 us. The two are
    // then equal, so the other end's handler finds nothing to move and the exchange stops.
    if (!isMax && other->GetValueForProgram() < v - 1e-9) other->ChangeValueFromProgram(v);
    if (isMax && other->GetValueForProgram() > v + 1e-9) other->ChangeValueFromProgram(v);
    SendHoldoffRandomLimit(st, isMax, v);
}

// Shows the count followed by the factor by which it is multiplied: 4 dividers at multiplicity 2
// show 8.
std::string EventsText(TSignalTier& st, double v) {
    const THoldoffModeObj& o = U(st).Obj;
    return FormatValueWithPrefix(ammNone, 9, true, v, false, false, true, "") + "\xC3\x97 " +
           std::to_string(o.AllDividers() * o.Multiplicity());
}

// Bits of the pattern per unit of the stored start bit. Unless each bit can be reached, the start
// moves in steps of the dividers: a stored 6 with 4 dividers is shown as bit 24, and an entered 24
// is stored as 6.
int StartBitFactor(TSignalTier& st) {
    const THoldoffModeObj& o = U(st).Obj;
    return o.EveryBit() ? 1 : std::max(o.AllDividers(), 1);
}

// Takes a finished reading into the holdoff object. The prescaler in force is stored with it, and
// both are in place before the label asks the object for the bit rate.
void TakeCounterResult(TSignalTier& st, double hz) {
    THoldoffUnit& u = U(st);
    u.Obj.TriggerFreq = hz * FreqCountCorrectionFactor(st);
    u.Obj.InputDividerForTrig = GetTriggerPrescaler(st);
    UpdateDataRateLabel(st);
    CallHook(AcqHooks(st).Display.TriggerFrequencyMeasured);
}

// The periodic measurement is given up (a query's measurement or the events holdoff takes over).
void DropPeriodicMeasurement(THoldoffUnit& u) {
    u.MeasurementPending = false;
    u.CounterLook.Reset();
}

// Waits for a step that is due later: only where a value is needed at once (a test, a caller without a
// loop); a remote client's query and the periodic measurement step instead.
void PauseUntil(TSignalTier& st, std::chrono::steady_clock::time_point due) {
    // Rounded up so that the pause does not end before the step is due: 0.4 ms left becomes 1 ms,
    // where rounding down would give 0 and make the caller spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    // The cut to one minute also keeps the value within an int.
    const int ms = static_cast<int>(std::min<decltype(left)>(left, 60000));
    if (AcqHooks(st).Link.Sleep)
        AcqHooks(st).Link.Sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr auto kCounterPoll = std::chrono::milliseconds(10);
// How often an awaited answer of the counter is looked at.
constexpr auto kAnswerPoll = std::chrono::milliseconds(1);
// How long a query waits for the counter that another query's measurement holds before it takes it.
constexpr auto kCounterWaitLimit = std::chrono::seconds(2);

// The periodic measurement: started here, looked at 10 ms later by a later call, so that no call waits.
void CounterStep(TSignalTier& st) {
    // Each call does one part of the work: it starts a measurement, finds it too early to look, or
    // looks. MeasurementPending and FirstCheckDone tell the next call where to go on.
    THoldoffUnit& u = U(st);
    if (GetTriggerStyle(st) == tsIntClock) {
        const TDoubleEditApplHandler* p = st.Signal.Trigger.IntClkPeriod;
        // With the internal clock the frequency is known without measuring: a period of 1 us gives
        // 1 MHz.
        u.ShownFrequency = p ? 1 / p->GetValueForProgram() : 0;
        if (u.DRateLabel) u.DRateLabel->ChangeValueFromProgram(HoldoffPrefixed(u.ShownFrequency, 6) + "Bit/s");
        // A time a day ahead keeps the age test of the periodic update from coming true while the
        // internal clock runs.
        u.LastMeasurement = std::chrono::steady_clock::now() + std::chrono::hours(24);
        return;
    }
    // A query's measurement runs on the counter: it reads the value itself.
    if (!u.CounterHolder.expired()) return;
    const auto now = std::chrono::steady_clock::now();
    if (!u.MeasurementPending) {
        StartTrigFreqMeasurement(st, false);
        u.MeasurementPending = true;
        u.FirstCheckDone = false;
        u.FirstCheckDue = now + kCounterPoll;
        u.PendingSince = now;
        return;
    }
    // The waiting time applies to the first look only; after that, each call looks.
    if (!u.FirstCheckDone && now < u.FirstCheckDue) return;
    bool ready = false;
    double hz = 0;
    if (!u.CounterLook.Step(st, ready, hz)) return;  // its answer is looked at by a later call
    if (ready) {
        u.MeasurementPending = false;
        u.FirstCheckDone = true;
        TakeCounterResult(st, hz);
        return;
    }
    if (!u.FirstCheckDone) {
        // Not ready at the first look: the measurement stays pending and the indicator says so.
        u.FirstCheckDone = true;
        CallHook(AcqHooks(st).Display.RefreshTriggerIndicator);
        u.PendingSince = now;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

void InitHoldoffUnit(TSignalTier& st) {
    // The callback keeps the address of the tier, so the tier has to stay where it is for as long
    // as the holdoff object can report changes.
    TSignalTier* p = &st;
    Obj(st).OnChange = [p] { OnMultiplicityInputsChanged(*p); };
}

// Creates the commands and keeps their handlers in the unit. The handlers capture the tier's
// address, and OnChange is installed first so that a change made by an early handler is already
// followed.
void RegisterHoldoffCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    TSignalTier* p = &st;
    THoldoffUnit& u = U(st);
    InitHoldoffUnit(st);

    u.HoffPattMd = root.AddRadioSwCommand(
        "NOGPIB:Trig:HoffPattMd", {.InitVal = hpmTime,
                                   .BeforeChange =
                                       [p](TAppleHandler* h) {
                                           THoldoffUnit& x = U(*p);
                                           const int old = static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram();
                                           x.ModeBefore = old;
                                           x.WasEventsOrPattern = IsEventsOrPatternMode(old);
                                           // Remembers the mode to return to when the pattern lock
                                           // is switched off or the frequency proves too low for
                                           // it.
                                           if (!IsPatternModeValue(old)) x.LastNonPatternMode = old;
                                       },
                                   .AfterChange = [p](TAppleHandler*) { OnHoldoffModeChanged(*p); },
                                   .ItemMnemonics = "Time,Random,Events,Pattern,AutoPatt"});
    u.HoldoffMd = root.AddRadioSwCommand("INSTR:Trig:HoldoffMd",
                                         {.InitVal = hpmTime,
                                          .AfterChange =
                                              [p](TAppleHandler* h) {
                                                  // Program changes are ignored because
                                                  // OnHoldoffModeChanged sets this selector itself;
                                                  // reacting to them would start a second mode change
                                                  // inside the first.
                                                  if (!FromUser(h)) return;
                                                  SetHoldoffPatternMode(
                                                      *p, static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram());
                                              },
                                          .ItemMnemonics = "Time,Random,Events"});
    u.PatternLockMode = root.AddRadioSwCommand(
        "INSTR:Trig:PatternLockMode",
        {.InitVal = plmOff,
         .AfterChange =
             [p](TAppleHandler* h) {
                 if (!FromUser(h)) return;
                 // Off goes back to the last mode without a pattern: after Events and then
                 // AutoDetect, Off returns to Events, not to Time.
                 const int v = static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram();
                 SetHoldoffPatternMode(
                     *p, v == plmOff ? U(*p).LastNonPatternMode : (v == plmAutoDetect ? hpmAutoPatt : hpmPattern));
             },
         .ItemMnemonics = "Off,AutoDetect,Manual"});
    // The time fields share this description, and so the same range and steps. The fields under
    // NOGPIB hold what the user asked for, and those under Trig what is in force.
    auto holdoffEdit = [&](const std::string& path, double init, TApplChangeProc after) {
        return root.AddDoubleNewEditSwCommand(path, {.AfterChange = std::move(after),
                                                     .Atom = 4e-9,
                                                     .FineStep = 0.002,
                                                     .FineStepMode = tasmAccurasy,
                                                     .CoarseStepMode = tasm12510,
                                                     .Max = 15,
                                                     .Mid = 2e-6,
                                                     .Min = 5e-7,
                                                     .ResultDigits = 10,
                                                     .MegaMicro = ammBoth,
                                                     .Dimension = "s",
                                                     .IncType = itHorizontal,
                                                     .InitVal = init});
    };
    u.HoldoffTime = holdoffEdit("Trig:HoldoffTime", 2e-6, [p](TAppleHandler* h) {
        THoldoffUnit& x = U(*p);
        const double v = x.HoldoffTime->GetValueForProgram();
        // The request changes only with the user, so a time raised by a higher minimum can come
        // back down later.
        if (FromUser(h)) x.ReqHoldoffTime->ChangeValueFromProgram(v);
        SendHoldoffTime(*p, v);
        OnMultiplicityInputsChanged(*p);
    });
    u.ReqHoldoffTime = holdoffEdit("NOGPIB:HoldoffTime", 2e-6, nullptr);
    u.RandMin = holdoffEdit("Trig:HoffRandMin", 2e-6, [p](TAppleHandler* h) { OnRandomLimitChanged(*p, false, h); });
    u.RandMax = holdoffEdit("Trig:HoffRandMax", 0.001, [p](TAppleHandler* h) { OnRandomLimitChanged(*p, true, h); });
    u.ReqRandMin = holdoffEdit("NOGPIB:HoffRandMin", 2e-6, nullptr);
    u.ReqRandMax = holdoffEdit("NOGPIB:HoffRandMax", 0.001, nullptr);
    u.Events = root.AddIntNewEditSwCommand("Trig:HoldoffEvents",
                                           {.InitVal = 127,
                                            .VarToStr = [p](TAppleHandler*, double v) { return EventsText(*p, v); },
                                            .AfterChange =
                                                [p](TAppleHandler*) {
                                                    // The acquisition is stopped before the count
                                                    // changes. Storing the count in the object
                                                    // afterwards recalculates the multiplicity and sends
                                                    // the resulting pattern length.
                                                    BreakAcq(*p);
                                                    SendEventsCount(*p);
                                                    Obj(*p).SetEventsOrPatternLength(GetEventsCount(*p));
                                                },
                                            .FineStep = 1,
                                            .CoarseStepMode = tasm12510,
                                            .Max = 8000000,
                                            .Mid = 250,
                                            .Min = 7,
                                            .ResultDigits = 9});
    u.PattLen = root.AddIntNewEditSwCommand("Trig:PattLen",
                                            {.InitVal = 127,
                                             .AfterChange = [p](TAppleHandler* h) { OnPatternLengthChanged(*p, h); },
                                             .FineStep = 1,
                                             .CoarseStepMode = tasm24816,
                                             .Max = 8388608,
                                             .Mid = 127,
                                             .Min = 7,
                                             .ResultDigits = 6});
    u.ExtDivider = root.AddIntNewEditSwCommand("Trig:ExtDivider",
                                               {.InitVal = 1,
                                                .AfterChange =
                                                    [p](TAppleHandler*) {
                                                        Obj(*p).SetExtDivider(U(*p).ExtDivider->GetValueForProgram());
                                                        // The bit rate on the label is refreshed here as
                                                        // well, because the object's change handler does not
                                                        // touch that label.
                                                        UpdateDataRateLabel(*p);
                                                    },
                                                .FineStepMode = tasmNone,
                                                .CoarseStepMode = tasm24816,
                                                .Max = 16,
                                                .Mid = 1,
                                                .Min = 1,
                                                .ResultDigits = 1});
    u.DRateLabel = root.AddLabelApplHandler("SHADOW:Trig:DRateLabel", "Data Rate Lbl", "None", 0);
    u.PattDelay = root.AddIntNewEditSwCommand(
        "Trig:PattDelay",
        {.ReturnValue = [p](double& v, TAppleHandler*) { v /= StartBitFactor(*p); },
         .VarToStr =
             [p](TAppleHandler*, double v) {
                 return FormatValueWithPrefix(ammNone, 6, true, v * StartBitFactor(*p), false, false, true, "") + "bit";
             },
         .AfterChange = [p](TAppleHandler*) { OnStartBitChanged(*p); },
         .FineStep = 1,
         .CoarseStepMode = tasm24816,
         .Max = 65535,
         .Mid = 32,
         .ResultDigits = 6,
         .Dimension = "bit"});
    u.PattAddDelay = root.AddOnOffCommand("Trig:PattAddDelay", false, nullptr, [p](TAppleHandler*) {
        SendHoldoffAddDelay(*p, U(*p).PattAddDelay->GetValueForProgram());
    });
    // Hidden from the user: ResetPatternLock is what flips it.
    u.PattAddDelay->SetInvisible(true);
    root.AddSideMenuCommand("Trig:ResetPattLock", [p](TAppleHandler*) { ResetPatternLock(*p); });
    u.PattEyeLine = root.AddOnOffCommand("Trig:PattEyeLine", false, nullptr, [p](TAppleHandler*) {
        // Switching the eye line starts over: the acquisition stops, old points are cleared and
        // the scan returns to the start bit before the averaging is switched.
        BreakAcq(*p);
        OnStartBitChanged(*p);
        CallHook(AcqHooks(*p).EyeLine.SwitchEyeLineAveraging);
    });
    u.PattScanBits = root.AddIntNewEditSwCommand("Trig:PattScanBits", {.InitVal = 1,
                                                                       .FineStep = 1,
                                                                       .CoarseStepMode = tasm24816,
                                                                       .Max = 1024,
                                                                       .Mid = 16,
                                                                       .Min = 1,
                                                                       .ResultDigits = 6});
    u.DividerLabel = root.AddLabelApplHandler("SHADOW:Trig:DividerLabel", "Int Divider Lbl", "None", 0);
    u.DividerLabel->SetInvisible(true);
    u.PatternBitLabel = root.AddLabelApplHandler("SHADOW:Trig:PatternBitLabel", "Pattern Bit", "Pattern Bit", 0);
    // A first answer for the divider shown at the start; each events set-up asks again.
    Obj(st).CanDivideHoldoffEvents = CanDivide(st);
    // The fields begin in the state that belongs to the selector's initial value, Time.
    ApplyModeEnabling(st, hpmTime);
}

// ---------------------------------------------------------------------------------------------------

void THoldoffTimeLimitator::SetLimit(TSignalTier& st, double v) {
    // Small movements of the limit are ignored, so the fields and the instrument are not updated
    // for each of them.
    if (!DiffersByPercent(1, v, FHoldoffTimeLimit)) return;
    FHoldoffTimeLimit = v;
    THoldoffUnit& u = U(st);
    // The fields are never allowed below 1 us, even for a lower limit: 0.4 us still gives 1 us.
    const double lo = std::max(1e-6, v);
    for (TDoubleEditApplHandler* h : {u.HoldoffTime, u.RandMin, u.RandMax})
        if (h) h->SetMin(lo);
    // The requested times of the current mode, as far as the new minimum allows.
    const int mode = GetHoldoffPatternMode(st);
    // Starting from the request lets a time recover. If the user asked for 2 us and a limit of 5
    // us pushed it up, a later limit of 1 us brings 2 us back.
    if (mode == hpmTime && u.HoldoffTime) u.HoldoffTime->ChangeValueFromProgram(u.ReqHoldoffTime->GetValueForProgram());
    if (mode == hpmRandom && u.RandMin) {
        u.RandMin->ChangeValueFromProgram(u.ReqRandMin->GetValueForProgram());
        u.RandMax->ChangeValueFromProgram(u.ReqRandMax->GetValueForProgram());
    }
}

int GetHoldoffPatternMode(const TSignalTier& st) {
    const auto* h = U(st).HoffPattMd;
    return ValueOr(h, hpmTime);
}
bool IsHoldoffByEventsOrPattern(const TSignalTier& st) { return IsEventsOrPatternMode(GetHoldoffPatternMode(st)); }
bool IsPatternMode(const TSignalTier& st) { return IsPatternModeValue(GetHoldoffPatternMode(st)); }
int GetPatternLength(const TSignalTier& st) {
    const auto* h = U(st).PattLen;
    return ValueOr(h, 127);
}
int GetPatternDelay(const TSignalTier& st) {
    const auto* h = U(st).PattDelay;
    return ValueOr(h, 0);
}
int GetEventsCount(const TSignalTier& st) {
    const auto* h = U(st).Events;
    return ValueOr(h, 127);
}

void SetHoldoffTime(TSignalTier& st, double x) {
    if (TDoubleEditApplHandler* h = U(st).HoldoffTime) h->ChangeValueFromProgram(x);
}

// The holdoff really in force: 127 events at multiplicity 2 and 100 MHz last 2.54 us. Without a
// known frequency, or in the other modes, the holdoff time field answers.
double GetHoldoffByPatternTime(const TSignalTier& st) {
    const THoldoffUnit& u = U(st);
    if (IsHoldoffByEventsOrPattern(st) && u.Obj.HoldoffByEventsFreq() > 0)
        return GetEventsCount(st) * u.Obj.Multiplicity() / u.Obj.HoldoffByEventsFreq();
    return ValueOr(u.HoldoffTime, 2e-6);
}

void LimitHoldoffTimeMax(TSignalTier& st) {
    if (TDoubleEditApplHandler* h = U(st).HoldoffTime) h->SetMax(15);
}

bool IsPatternEyeLineOn(const TSignalTier& st) {
    const auto* h = U(st).PattEyeLine;
    return IsPatternMode(st) && h && h->GetValueForProgram();
}

bool IsPatternEyeLineAveraging(TSignalTier& st) {
    const auto& avg = AcqHooks(st).Acquisition.IsAverageAcquisitionMode;
    return IsPatternEyeLineOn(st) && avg && avg();
}

// Counted from the start bit, so the first scanned bit has offset 0. The eye line's stored signals
// are looked up by this number.
int CurrentPatternBitOffset(const TSignalTier& st) { return U(st).CurrentScanBit - GetPatternDelay(st); }

// Returns the upper limit of the field, not its current value.
int GetMaxScanBits(const TSignalTier& st) {
    const auto* h = U(st).PattScanBits;
    return h ? static_cast<int>(h->Max()) : 1;
}

void StepPatternEyeLineBit(TSignalTier& st, bool restart) {
    // Moves the eye line to its next bit. When averaging, the signals of the current bit are put
    // away first, under the offset that is still valid, and those of the new bit are fetched after
    // the move.
    THoldoffUnit& u = U(st);
    TAcqSettingsHooks& hooks = AcqHooks(st);
    const bool average = hooks.Acquisition.IsAverageAcquisitionMode && hooks.Acquisition.IsAverageAcquisitionMode();
    if (average && hooks.EyeLine.StoreEyeLineBitSignals &&
        !hooks.EyeLine.StoreEyeLineBitSignals(CurrentPatternBitOffset(st)))
        st.Env().DialogService().ShowMessage("Error storing signals of bit");
    const int start = GetPatternDelay(st);
    const int scan = ValueOr(u.PattScanBits, 1);
    // With a start at 10 and 4 bits to scan the order is 10, 11, 12, 13 and 10 again. A current
    // bit below the start, left from an earlier setting, also goes back to the start.
    if (restart || u.CurrentScanBit >= start + scan - 1 || u.CurrentScanBit < start)
        u.CurrentScanBit = start;
    else
        ++u.CurrentScanBit;
    for (int ch = 0; ch < ModelChannelCount(st); ++ch) {
        if (!st.Signal.SignalSources.GetEnablity(ch)) continue;
        st.Signal.YT(ch).ClearAllPoints();
        CallHook(st.Signal.Hooks.DestroySignalLayer, ch);
    }
    if (average) {
        // Calculated again because the current bit has just moved.
        const int offset = CurrentPatternBitOffset(st);
        const int count = hooks.EyeLine.EyeLineBitAverageCount ? hooks.EyeLine.EyeLineBitAverageCount(offset) : 1;
        // A count of 1 means that the average of this bit is only beginning, so nothing is read
        // back.
        if (count != 1 && hooks.EyeLine.ReadEyeLineBitSignals && !hooks.EyeLine.ReadEyeLineBitSignals(offset))
            st.Env().DialogService().ShowMessage("Error reading signals of bit");
    }
    SendHoldoffEventsDelay(st, u.Obj.GetCodeOfRegisterForBit(u.CurrentScanBit), true);
    InstrumentRoad(st).Send(&TInstrumentCommands::SendPatternBit, u.CurrentScanBit);
}

namespace {

// A reading of the frequency counter taken into the holdoff's frequency: false when it is out of the
// counter's range at the divider set (the divider is then chosen again).
bool TakeEventsFrequency(TSignalTier& st, double f, int maxDiv) {
    // Checks a reading against the range of the counter at the divider in use and stores it if it
    // fits. A refusal tells the set-up to choose another divider or, at the end, to give up.
    THoldoffModeObj& o = U(st).Obj;
    o.TriggerFreq = f;
    o.InputDividerForTrig = GetTriggerPrescaler(st);
    const int m = o.FreqMeterDivider <= 0 ? 1 : o.FreqMeterDivider;
    // 400 MHz at divider 2 is 200 MHz and fits. At divider 1 it is too high while a larger divider
    // exists, and 100 MHz at divider 2 gives 50 MHz, too low while a smaller one exists. At the
    // ends of the divider range the reading is taken as it is.
    double c = f / m;
    if ((c > 2.55e8 && m < maxDiv) || (c < 9.7e7 && m > 1) || o.InputFreq() < 9.7e5) {
        o.TriggerFreq = 0;
        return false;
    }
    // An instrument that cannot divide events counts at half the rate, in agreement with the
    // fallback of 2 in InternalDivider.
    if (m == 1 && !o.CanDivideHoldoffEvents) c /= 2;
    o.SetHoldoffByEventsFreq(c);
    UpdateDataRateLabel(st);
    CallHook(AcqHooks(st).Display.TriggerFrequencyMeasured);
    return true;
}

// The first phase has to stay 0, because the periodic update takes a phase other than 0 as a
// set-up under way.
enum TEventsSetupPhase : int { espBegin = 0, espMaxDivider, espFirst, espAtLargest, espAtChosen };

}  // namespace

// Finds a divider at which the counter can read the input, and takes the frequency. False means
// that an answer is awaited: call again with the same w. True means finished, with ok telling
// whether a frequency was taken and error filled only for a bad divider answer.
bool StepSetupEventsFrequency(TSignalTier& st, TEventsSetupSteps& w, bool& ok, std::string& error) {
    error.clear();
    THoldoffModeObj& o = U(st).Obj;
    // Resetting the steps on the way out lets the next call begin a new set-up with the same
    // object.
    auto end = [&](bool result) {
        ok = result;
        w.Reset();
        return true;
    };
    // Phases follow each other within one call until one of them has to wait for the instrument.
    for (;;) {
        double f = 0;
        switch (w.Phase) {
            case espBegin:
                o.CanDivideHoldoffEvents = CanDivide(st);
                w.Phase = espMaxDivider;
                break;
            case espMaxDivider: {
                std::optional<int> m;
                if (!StepTrigFreqMaxDivider(st, w.Answer, m)) return false;
                if (!m) {
                    error = "The instrument did not answer its trigger counter's largest divider";
                    return end(false);
                }
                // The meter divides by 1, 2, 4, 8, 16 or 32: an instrument claiming more cannot be set up.
                if (*m < 1 || *m > 32) {
                    error = "The instrument reports " + std::to_string(*m) +
                            " as its trigger counter's largest divider; 1 to 32 is expected. Holdoff by events is not "
                            "set up.";
                    return end(false);
                }
                w.MaxDivider = *m;
                w.Phase = espFirst;
                break;
            }
            case espFirst:
                if (!StepEventsTrigFreq(st, w.Answer, f)) return false;
                // The divider already in use is tried first, so a signal that has changed little
                // needs a single reading.
                if (TakeEventsFrequency(st, f * FreqCountCorrectionFactor(st), w.MaxDivider)) return end(true);
                // The reading did not fit, so a rough one is taken at the largest divider, with a
                // count of 2000 where the final one uses 20000.
                SendHoldoffSetCount(st, w.MaxDivider, 2000);
                w.Phase = espAtLargest;
                break;
            case espAtLargest: {
                if (!StepEventsTrigFreq(st, w.Answer, f)) return false;
                // Picks the smallest power of two that brings the rough reading into range: 1 GHz
                // goes to 500 and then 250 MHz, which gives 4. The largest divider ends the search
                // for still higher inputs.
                int div = 1;
                while (div * 2 <= w.MaxDivider && f / div > 2.55e8) div *= 2;
                // Stored before the last reading, because TakeEventsFrequency divides by it.
                o.FreqMeterDivider = div;
                SendHoldoffSetCount(st, div, 20000);
                w.Phase = espAtChosen;
                break;
            }
            case espAtChosen:
                if (!StepEventsTrigFreq(st, w.Answer, f)) return false;
                // The second reading decides; there is no third attempt.
                return end(TakeEventsFrequency(st, f * FreqCountCorrectionFactor(st), w.MaxDivider));
            default: return end(false);
        }
    }
}

void ShowLowFrequencyMessage(TSignalTier& st) {
    // While all settings are being applied again, no dialog may interrupt.
    if (st.Env().ReapplyAllSettings) return;
    const std::string f = HoldoffPrefixed(U(st).Obj.InputFreq(), 4) + "Hz";
    st.Env().DialogService().Ask(
        "Low Trigger Frequency",
        "Trigger Input Frequency value (" + f + ") is very small for Holdoff By Events or Pattern Lock", {"Ok"}, 0);
}

void UpdateTriggerFrequencyMeasurement(TSignalTier& st, bool force) {
    UpdateTriggerFrequencyMeasurementThen(st, force, nullptr);
}

// Calls then once this round is over. That is before returning in all cases but a forced set-up in
// holdoff by events, where it follows the last answer.
void UpdateTriggerFrequencyMeasurementThen(TSignalTier& st, bool force, std::function<void()> then) {
    THoldoffUnit& u = U(st);
    auto done = [&then] {
        if (then) then();
    };
    if (IsCommError(st)) return done();
    // In this mode the set-up uses the counter, so a half-finished ordinary measurement must not
    // take its result.
    if (u.Obj.HoffByEvents()) DropPeriodicMeasurement(u);
    const auto now = std::chrono::steady_clock::now();
    if (force && u.Obj.HoffByEvents()) {
        // The time is noted at the start, so the periodic update does not see an old measurement
        // and begin another while this one runs.
        if (GetTriggerStyle(st) != tsIntClock) u.LastMeasurement = now;
        CarryEventsSetUp(st, [then = std::move(then)](bool, const std::string&) {
            if (then) then();
        });
        return;
    }
    // The counter is being set up for holdoff by events: the periodic measurement waits for it.
    if (u.EventsSetUpsCarried > 0) return done();
    // A set-up begun by an earlier call has to go on at once, without waiting for the age test
    // below.
    const bool stepping = u.PeriodicEventsSetup.Phase != 0;
    // The internal clock puts the next measurement a day ahead; that holds only while it is the style. A
    // style given back by a road that restarts no measurement (a calibration's end takes its own set-up
    // back, the internal clock among it) would otherwise leave the frequency standing for that day.
    const bool leftIntClock = u.LastMeasurement > now && GetTriggerStyle(st) != tsIntClock;
    // Work starts when forced, when something is unfinished, or when the last measurement is more
    // than 1.5 seconds old.
    if (!(force || stepping || leftIntClock || u.MeasurementPending ||
          now - u.LastMeasurement > std::chrono::milliseconds(1500)))
        return done();
    if (u.Obj.HoffByEvents()) {
        std::string error;
        bool ok = false;
        // The periodic set-up goes on at a later call once its answer has come.
        if (!StepSetupEventsFrequency(st, u.PeriodicEventsSetup, ok, error)) return done();
    } else {
        // Drops a set-up left half-way when holdoff by events ended, so that a later one starts
        // from its first phase.
        u.PeriodicEventsSetup.Reset();
        CounterStep(st);
    }
    // The internal clock is left out because CounterStep has just put its time a day ahead.
    if (GetTriggerStyle(st) != tsIntClock) u.LastMeasurement = now;
    done();
}

// Asks first whether the measurement is ready and then for its value. False means that an answer
// is awaited, true with ready false that the counter is still at work, and true with ready true
// that hz is valid.
bool TCounterLook::Step(TSignalTier& st, bool& ready, double& hz) {
    hz = 0;
    if (!AskingResult) {
        if (!StepTrigFreqReady(st, Answer, ready)) return false;
        if (!ready) return true;
        // Remembered across calls, so that a late value does not cause the first question to be
        // asked again.
        AskingResult = true;
    }
    if (!StepTrigFreqResult(st, Answer, hz)) return false;
    AskingResult = false;
    ready = true;
    return true;
}

void TTrigFreqMeasurement::Start(int timeoutMs) {
    *this = TTrigFreqMeasurement{};
    // One look for each 10 ms of the limited time: 25 ms gives 2 looks, 26 ms gives 3, and 1000 ms
    // or more gives 100.
    FPollsLeft = FPolls = (std::clamp(timeoutMs, 10, 1000) + 4) / 10;
    FDue = TClock::now();
    FWaitLimit = FDue + kCounterWaitLimit;
}

// The single look of this form follows the periodic measurement; it does not wait for a result.
void TTrigFreqMeasurement::StartFresh() {
    Start(10);
    FFresh = true;
}

// Letting go of the hold frees the counter for the periodic measurement and other queries.
// Returning true lets Step pass it on directly as its own end.
bool TTrigFreqMeasurement::Finish(double result) {
    FDone = true;
    FResult = result;
    FHold.reset();
    FLook.Reset();
    return true;
}

// Takes the counter, starts it, and then looks until there is a value or the looks are used up.
// After each false, Due tells when the next call is worthwhile.
bool TTrigFreqMeasurement::Step(TSignalTier& st) {
    if (FDone) return true;
    THoldoffUnit& u = U(st);
    const auto now = TClock::now();
    if (FStarted && u.CounterHolder.lock() != FHold) {
        // Another query took the counter: this one starts again once it is free.
        FStarted = false;
        FLook.Reset();
        FPollsLeft = FPolls;
        FWaitLimit = now + kCounterWaitLimit;
    }
    if (!FStarted) {
        if (FFresh) {
            // -1 sets a broken link apart from 0, which stands for no frequency.
            if (IsCommError(st)) return Finish(-1);
            if (u.MeasurementPending) {
                // A periodic measurement still running is broken off, because this one starts the
                // counter anew.
                BreakTrigFreqMeasurement(st);
                DropPeriodicMeasurement(u);
            }
            if (GetTriggerStyle(st) == tsIntClock) {
                const TDoubleEditApplHandler* p = st.Signal.Trigger.IntClkPeriod;
                return Finish(p ? 1 / p->GetValueForProgram() : 0);
            }
        }
        // Another holder is waited for until the limit; after that the counter is taken from it,
        // and it notices this by the changed holder at its next step.
        if (!u.CounterHolder.expired() && now < FWaitLimit) {
            FDue = now + kCounterPoll;
            return false;
        }
        // The number has no meaning: the existence of the object is the claim. The unit holds it
        // weakly, so the claim ends by itself when this measurement is destroyed.
        FHold = std::make_shared<const int>(0);
        u.CounterHolder = FHold;
        // The periodic look leaves the counter (and the link) to this measurement.
        u.CounterLook.Reset();
        StartTrigFreqMeasurement(st, !FFresh);
        FStarted = true;
        FDue = now + kCounterPoll;
        return false;
    }
    bool ready = false;
    double hz = 0;
    if (!FLook.Step(st, ready, hz)) {
        // Its answer has not come: looked at again at the next step.
        FDue = now + kAnswerPoll;
        return false;
    }
    if (FFresh) {
        // One look, as the periodic measurement's first: not ready, and the periodic one takes it on.
        if (ready) {
            TakeCounterResult(st, hz);
        } else {
            // Handing the pending measurement over saves its time: the periodic calls go on
            // looking at the same run of the counter.
            u.MeasurementPending = true;
            u.FirstCheckDone = true;
            CallHook(AcqHooks(st).Display.RefreshTriggerIndicator);
            u.PendingSince = now;
        }
        // If the value was not ready, this is the frequency shown last.
        return Finish(u.ShownFrequency);
    }
    // The counter sees the signal after the prescaler and the external divider, so both are
    // multiplied back in: 10 MHz behind a prescaler of 4 and a divider of 2 is 80 MHz.
    if (ready) return Finish(hz * FreqCountCorrectionFactor(st) * GetTriggerPrescaler(st) * u.Obj.ExtDivider());
    // The last look without a result stops the counter and reports 0.
    if (--FPollsLeft <= 0) {
        BreakTrigFreqMeasurement(st);
        return Finish(0);
    }
    FDue = now + kCounterPoll;
    return false;
}

void TTrigFreqMeasurement::Cancel(TSignalTier& st) {
    if (FDone) return;
    // The counter is stopped only if it is still this measurement's own; otherwise another query
    // would lose its run.
    if (FStarted && U(st).CounterHolder.lock() == FHold) BreakTrigFreqMeasurement(st);
    Finish(0);
}

// Blocks until the value is there. A caller that must not wait goes through RunCounterQuery.
double MeasureTriggerFrequency(TSignalTier& st, int timeoutMs) {
    TTrigFreqMeasurement m;
    m.Start(timeoutMs);
    while (!m.Step(st)) PauseUntil(st, m.Due());
    return m.Result();
}

double FreshTriggerFrequency(TSignalTier& st) {
    TTrigFreqMeasurement m;
    m.StartFresh();
    while (!m.Step(st)) PauseUntil(st, m.Due());
    return m.Result();
}

// Answers a query from the counter. Where the wait can be handed over, the empty string returned
// is not the answer: the text comes later from the step. Elsewhere the call blocks and returns the
// answer itself.
std::string RunCounterQuery(TSignalTier& st, TSettingsEnv* env, std::shared_ptr<TTrigFreqMeasurement> m,
                            std::function<std::string(double)> reply) {
    TSignalTier* p = &st;
    // Both callbacks share the measurement, which keeps it and its claim on the counter alive
    // until the wait is dropped.
    TCommandWait wait{.Step =
                          [p, m, reply](std::string& r) {
                              if (!m->Step(*p)) return false;
                              r = reply(m->Result());
                              return true;
                          },
                      .Due = [m] { return m->Due(); }};
    if (CanHandOverWait(env)) {
        HandOverWait(env, std::move(wait));
        return {};
    }
    return RunWaitToEnd(
        wait, [p](int ms) { PauseUntil(*p, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)); });
}

void RestartTrigFreqMeasurement(TSignalTier& st) {
    BreakTrigFreqMeasurement(st);
    THoldoffUnit& u = U(st);
    DropPeriodicMeasurement(u);
    // A time a day back makes the next periodic call measure at once, and replaces the day ahead
    // that the internal clock may have left.
    u.LastMeasurement = std::chrono::steady_clock::now() - std::chrono::hours(24);
}

// The timer fires once. It only marks the measurement as due, and the check below carries it out
// and sets the timer again.
void PollPatternLockTimer(TSignalTier& st) {
    THoldoffModeObj& o = Obj(st);
    if (o.TimerEnabled && std::chrono::steady_clock::now() >= o.TimerDeadline) {
        o.MustMeasFreq = true;
        o.TimerEnabled = false;
    }
}

// Keeps the frequency of a locked pattern up to date. False means that the set-up awaits an
// answer; the demand stays marked, so the next call goes on with it.
bool CheckAndCorrectFreqForPatternLockMode(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    PollPatternLockTimer(st);
    if (!u.Obj.MustMeasFreq) return true;
    const bool events = IsHoldoffByEventsOrPattern(st);
    if (events) {
        std::string error;
        bool ok = false;
        if (!StepSetupEventsFrequency(st, u.PatternLockSetup, ok, error)) return false;
    } else {
        // The mode was left meanwhile, so a set-up begun for it is forgotten.
        u.PatternLockSetup.Reset();
    }
    u.Obj.MustMeasFreq = false;
    if (events) {
        if (u.Obj.InputFreq() < 9.77e5) {
            ShowLowFrequencyMessage(st);
            // Below this frequency the pattern cannot be held, so the last mode without a pattern
            // comes back and the timer is not set again here.
            SetHoldoffPatternMode(st, u.LastNonPatternMode);
            return true;
        }
    }
    // Still locked: the next measurement follows in 3 seconds.
    if (u.Obj.PatternLock()) {
        u.Obj.TimerEnabled = true;
        u.Obj.TimerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    }
    return true;
}

// Both fields are set because the length passes itself on to the events count only in the events
// and pattern modes.
void SetPatternLengthAndEvents(TSignalTier& st, int n) {
    THoldoffUnit& u = U(st);
    if (u.PattLen) u.PattLen->ChangeValueFromProgram(n);
    if (u.Events) u.Events->ChangeValueFromProgram(n);
}

// Goes through the selector, so its handlers do the actual change; before the command is
// registered nothing happens.
void SetHoldoffPatternMode(TSignalTier& st, int mode) {
    if (TRadioSwApplHandler* h = U(st).HoffPattMd) h->ChangeValueFromProgram(mode);
}

// Sends the stored holdoff settings to the instrument again without changing them. Nothing is sent
// before the commands exist.
void ReplayHoldoffSettings(TSignalTier& st) {
    THoldoffUnit& u = U(st);
    if (!u.HoffPattMd) return;
    SendHoldoffTime(st, u.HoldoffTime->GetValueForProgram());
    OnHoldoffModeChanged(st);
    SendHoldoffRandomLimit(st, false, u.RandMin->GetValueForProgram());
    SendHoldoffRandomLimit(st, true, u.RandMax->GetValueForProgram());
    // The length is stored before the start bit is sent at the end, because the register code of
    // the bit is calculated from it.
    u.Obj.SetEventsOrPatternLength(GetEventsCount(st));
    SendHoldoffAddDelay(st, u.PattAddDelay->GetValueForProgram());
    OnStartBitChanged(st);
}

}  // namespace zs
