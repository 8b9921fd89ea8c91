#include "signal/HoldoffSettings.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "common/ScopedValue.h"
#include "framework/ValueText.h"
#include "core/TextCommands.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/ChannelSettings.h"
#include "signal/PatternSearch.h"
#include "framework/SettingsAccess.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs {

// ---------------------------------------------------------------------------------------------------
// The holdoff-by-events object.

namespace {
bool Within1Percent(double a, double b) { return !DiffersByPercent(1, a, b); }
}  // namespace

void THoldoffModeObj::Changed() {
    RecalcMultiplicity();
    if (OnChange) OnChange();
}

void THoldoffModeObj::SetHoldoffByEventsFreq(double f) {
    if (f < 1e-15 || Within1Percent(f, FHoldoffByEventsFreq)) return;
    FHoldoffByEventsFreq = f;
    Changed();
}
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
void THoldoffModeObj::SetMinHoldoffSec(double v) {
    if (v == 0 || Within1Percent(v, FMinHoldoffSec)) return;
    FMinHoldoffSec = v;
    Changed();
}
void THoldoffModeObj::SetHoffByEvents(bool v) {
    if (v == FHoff_By_Events) return;
    FHoff_By_Events = v;
    Changed();
}

double THoldoffModeObj::FreqMeterFreq() const {
    const int m = FreqMeterDivider <= 0 ? 1 : FreqMeterDivider;
    return TriggerFreq / m;
}

int THoldoffModeObj::InternalDivider() const {
    if (FHoldoffByEventsFreq > 100 && InputFreq() > 1000) {
        const double r = std::nearbyint(InputFreq() / FHoldoffByEventsFreq);
        if (r != 0 && std::fabs(r) < 1e9) return static_cast<int>(r);
    }
    return CanDivideHoldoffEvents ? 1 : 2;
}

int THoldoffModeObj::GetCodeOfRegisterForBit(int Bit) const {
    const int L = FEventsOrPatternLength;
    if (FEveryBit || L <= 0) return Bit;
    const int D = std::max(AllDividers(), 1);
    const double x = static_cast<double>(L + 1) / D;
    int64_t c = 0;
    if (L + 1 < D) c = static_cast<int64_t>(L) * (Bit % (D / (L + 1)));
    const int64_t r = static_cast<int64_t>(std::nearbyint((Bit + c) * x));
    return static_cast<int>(((r % L) + L) % L);
}

bool THoldoffModeObj::RecalcMultiplicity() {
    if (!FHoff_By_Events || std::fabs(FHoldoffByEventsFreq) < 1) return false;
    const double period = FEventsOrPatternLength / FHoldoffByEventsFreq;
    if (period < 3.5e-10) return false;
    int k = 1;
    if (period < FMinHoldoffSec) {
        k = static_cast<int>(std::nearbyint(FMinHoldoffSec / period));
        if (k * period < FMinHoldoffSec) ++k;
    }
    if (FPatternLock && !FFindPatternTrigger_Calibration_Process && FEventsOrPatternLength <= 32767 && k == 1) k = 2;
    FKratnostjPatternaOrEvents = k;
    return true;
}

// ---------------------------------------------------------------------------------------------------

namespace {

THoldoffUnit& U(TSignalTier& s) { return s.Signal.Holdoff; }
const THoldoffUnit& U(const TSignalTier& s) { return s.Signal.Holdoff; }
THoldoffModeObj& Obj(TSignalTier& s) { return s.Signal.Holdoff.Obj; }

bool IsEventsOrPatternMode(int m) { return m == hpmEvents || m == hpmPattern || m == hpmAutoPatt; }
bool IsPatternModeValue(int m) { return m == hpmPattern || m == hpmAutoPatt; }

std::string Prefixed(double v, int digits) { return FormatValueWithPrefix(ammBoth, digits, false, v, false, false, true, ""); }

bool CanDivide(TSignalTier& s) {
    const auto& h = AcqHooks(s).CanDivideHoldoffEvents;
    return !h || h();
}

void UpdateDataRateLabel(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    u.ShownFrequency = u.Obj.BitRate();
    if (u.DRateLabel) u.DRateLabel->ChangeValueFromProgram(Prefixed(u.ShownFrequency, 6) + "Bit/s");
}

void UpdateStartBitLimits(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    THoldoffModeObj& o = u.Obj;
    const int len = o.EventsOrPatternLength();
    const bool every = len < 32768 && len >= 0 && ((len + 1) & len) == 0;
    o.SetEveryBit(every);
    const int all = std::max(o.AllDividers(), 1);
    const int a = every ? 2 * len : len;
    int b = every ? len - 1 : len / all;
    if (!every && len % all == 0) b -= 1;
    const int maxStart = std::max(std::min(a - 7, b), 0);
    if (u.PattDelay) u.PattDelay->SetMax(maxStart);
    if (u.PattScanBits) {
        const auto& cap = AcqHooks(s).EyeLineBitCapacity;
        const int capacity = cap ? cap() : 1024;
        const int start = ValueOr(u.PattDelay, 0);
        u.PattScanBits->SetMax(std::max(std::min(capacity, maxStart - start + 1), 1));
    }
}

void OnMultiplicityInputsChanged(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    if (!u.Obj.RecalcMultiplicity()) return;
    UpdateStartBitLimits(s);
    CallHook(Senders(s).SendHoldoffPatternLength, GetEventsCount(s) * u.Obj.Multiplicity());
    if (u.Events) u.Events->UpdateAllSwitchers();
    if (u.PattLen) u.PattLen->UpdateAllSwitchers();
    if (u.DividerLabel) u.DividerLabel->ChangeValueFromProgram(std::to_string(u.Obj.InternalDivider()));
}

void ApplyModeEnabling(TSignalTier& s, int mode) {
    THoldoffUnit& u = U(s);
    const bool pattern = IsPatternModeValue(mode);
    if (!pattern && u.PattEyeLine) u.PattEyeLine->ChangeValueFromProgram(false);
    if (u.PattEyeLine) u.PattEyeLine->SetDisabled(!pattern);
    if (u.DRateLabel) u.DRateLabel->SetDisabled(!pattern);
    if (u.Events) u.Events->SetDisabled(mode != hpmEvents);
    if (u.HoldoffTime) u.HoldoffTime->SetDisabled(IsEventsOrPatternMode(mode));
}

void OnHoldoffModeChanged(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    const int mode = GetHoldoffPatternMode(s);
    const int old = u.ModeBefore;
    // 1. The two instrument-side selectors follow.
    static const int holdoffOf[] = {hpmTime, hpmRandom, hpmEvents, hpmEvents, hpmEvents};
    static const int lockOf[] = {plmOff, plmOff, plmOff, plmManual, plmAutoDetect};
    if (u.HoldoffMd) u.HoldoffMd->ChangeValueFromProgram(holdoffOf[mode]);
    if (u.PatternLockMode) u.PatternLockMode->ChangeValueFromProgram(lockOf[mode]);
    // 2.
    if (mode == hpmPattern && u.Events && u.PattLen) u.Events->ChangeValueFromProgram(u.PattLen->GetValueForProgram());
    CallHook(AcqHooks(s).SimSetPatternLength, GetEventsCount(s));
    ApplyModeEnabling(s, mode);
    u.Obj.SetPatternLock(IsPatternModeValue(mode));
    u.Obj.TimerEnabled = u.Obj.PatternLock();
    if (u.Obj.TimerEnabled)
        u.Obj.TimerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    else
        u.Obj.MustMeasFreq = false;

    const bool nowEvents = IsEventsOrPatternMode(mode);
    bool inEvents = nowEvents;
    if (nowEvents && !u.WasEventsOrPattern) {
        // 3. Entering holdoff by events.
        CallHook(AcqHooks(s).SimHoldoffModeChanged, true);
        BreakAcq(s);
        std::string error;
        if (!SetupEventsFrequency(s, true, error)) {
            if (error.empty())
                ShowLowFrequencyMessage(s);
            else
                s.Env().DialogService().ShowMessage(error);
            u.Obj.SetHoffByEvents(false);
            SetHoldoffPatternMode(s, old);
            return;
        }
        u.Obj.SetHoffByEvents(true);
        CallHook(Senders(s).SendHoldoffMode, static_cast<int>(hpmEvents));
    } else if (!nowEvents && u.WasEventsOrPattern) {
        // 4. Leaving it.
        u.Obj.SetHoffByEvents(false);
        CallHook(Senders(s).SendHoldoffMode, mode);
        CallHook(AcqHooks(s).SimHoldoffModeChanged, false);
        inEvents = false;
    } else if (!nowEvents) {
        CallHook(Senders(s).SendHoldoffMode, mode);
    }
    // 5. Automatic pattern search.
    if (inEvents && mode == hpmAutoPatt && !u.ResetRunning) {
        if (s.Signal.PatternLengths.Values.empty()) {
            if (StartupFinished(s)) s.Env().DialogService().ShowMessage(SignalText(&s.Env(), "PatLengthListEmpty"));
            if (u.PatternLockMode) u.PatternLockMode->ChangeValueFromProgram(plmOff);
        } else {
            StartAutoFindPattern(s, u.Obj.BitRate());
        }
    }
    CallHook(AcqHooks(s).SwitchEyeLineAveraging);
}

void OnPatternLengthChanged(TSignalTier& s, TAppleHandler* h) {
    THoldoffUnit& u = U(s);
    if (!IsHoldoffByEventsOrPattern(s)) return;
    u.Events->ChangeValueFromProgram(u.PattLen->GetValueForProgram());
    if (FromUserOrSetup(h) && !u.Obj.FindPatternSearch() && !IsPatternSearchRunning(s) && u.PatternLockMode &&
        u.PatternLockMode->GetValueForProgram() == plmAutoDetect)
        SetHoldoffPatternMode(s, hpmPattern);
}

void OnStartBitChanged(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    u.StartBitChanged = true;
    const int bit = GetPatternDelay(s);
    CallHook(Senders(s).SendHoldoffEventsDelay, u.Obj.GetCodeOfRegisterForBit(bit), false);
    for (int ch = 0; ch < ModelChannelCount(s); ++ch) {
        if (!s.Signal.SignalSources.GetEnablity(ch)) continue;
        s.Signal.YT(ch).ClearAllPoints();
        CallHook(s.Signal.Hooks.DestroySignalLayer, ch);
    }
    CallHook(AcqHooks(s).SimSetPatternBit, bit);
    UpdateStartBitLimits(s);
    u.CurrentScanBit = bit;
}

void ResetPatternLock(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    if (!IsHoldoffByEventsOrPattern(s)) return;
    const int old = GetHoldoffPatternMode(s);
    u.PattAddDelay->ChangeValueFromProgram(!u.PattAddDelay->GetValueForProgram());
    SetHoldoffPatternMode(s, hpmTime);
    if (AcqHooks(s).Sleep)
        AcqHooks(s).Sleep(30);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const TFlagScope running(u.ResetRunning);
    SetHoldoffPatternMode(s, old);
}

// Random limits: the other end moves along when they would cross by more than a nanosecond.
void OnRandomLimitChanged(TSignalTier& s, bool isMax, TAppleHandler* h) {
    THoldoffUnit& u = U(s);
    TDoubleEditApplHandler* me = isMax ? u.RandMax : u.RandMin;
    TDoubleEditApplHandler* other = isMax ? u.RandMin : u.RandMax;
    const double v = me->GetValueForProgram();
    if (FromUser(h)) (isMax ? u.ReqRandMax : u.ReqRandMin)->ChangeValueFromProgram(v);
    if (!isMax && other->GetValueForProgram() < v - 1e-9) other->ChangeValueFromProgram(v);
    if (isMax && other->GetValueForProgram() > v + 1e-9) other->ChangeValueFromProgram(v);
    CallHook(Senders(s).SendHoldoffRandomLimit, isMax, v);
}

std::string EventsText(TSignalTier& s, double v) {
    const THoldoffModeObj& o = U(s).Obj;
    return FormatValueWithPrefix(ammNone, 9, true, v, false, false, true, "") + "\xC3\x97 " +
           std::to_string(o.AllDividers() * o.Multiplicity());
}

int StartBitFactor(TSignalTier& s) {
    const THoldoffModeObj& o = U(s).Obj;
    return o.EveryBit() ? 1 : std::max(o.AllDividers(), 1);
}

void TakeCounterResult(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    const auto& q = Senders(s).QueryTrigFreqResult;
    u.Obj.TriggerFreq = (q ? q(false) : 0.0) * FreqCountCorrectionFactor(s);
    u.Obj.InputDividerForTrig = GetTriggerPrescaler(s);
    UpdateDataRateLabel(s);
}

bool CounterReady(TSignalTier& s) {
    const auto& r = Senders(s).IsTrigFreqReady;
    return !r || r(false);
}

void Pause(TSignalTier& s, int ms) {
    if (AcqHooks(s).Sleep)
        AcqHooks(s).Sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CounterStep(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    if (GetTriggerStyle(s) == tsIntClock) {
        const TDoubleEditApplHandler* p = s.Signal.Trigger.IntClkPeriod;
        u.ShownFrequency = p ? 1 / p->GetValueForProgram() : 0;
        if (u.DRateLabel) u.DRateLabel->ChangeValueFromProgram(Prefixed(u.ShownFrequency, 6) + "Bit/s");
        u.LastMeasurement = std::chrono::steady_clock::now() + std::chrono::hours(24);
        return;
    }
    if (!u.MeasurementPending) {
        CallHook(Senders(s).StartTrigFreqMeasurement, false);
        Pause(s, 10);
        if (CounterReady(s)) {
            TakeCounterResult(s);
        } else {
            u.MeasurementPending = true;
            CallHook(AcqHooks(s).RefreshTriggerIndicator);
            u.PendingSince = std::chrono::steady_clock::now();
        }
    } else if (CounterReady(s)) {
        u.MeasurementPending = false;
        TakeCounterResult(s);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

void InitHoldoffUnit(TSignalTier& state) {
    TSignalTier* s = &state;
    Obj(state).OnChange = [s] { OnMultiplicityInputsChanged(*s); };
}

void RegisterHoldoffCommands(TSignalTier& state) {
    TRootTreeSpider& root = state.Root();
    TSignalTier* s = &state;
    THoldoffUnit& u = U(state);
    InitHoldoffUnit(state);

    u.HoffPattMd = root.AddRadioSwCommand(
        "NOGPIB:Trig:HoffPattMd", hpmTime, 0, false,
        [s](TAppleHandler* h) {
            THoldoffUnit& x = U(*s);
            const int old = static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram();
            x.ModeBefore = old;
            x.WasEventsOrPattern = IsEventsOrPatternMode(old);
            if (!IsPatternModeValue(old)) x.LastNonPatternMode = old;
        },
        [s](TAppleHandler*) { OnHoldoffModeChanged(*s); }, "Time,Random,Events,Pattern,AutoPatt");
    u.HoldoffMd = root.AddRadioSwCommand("INSTR:Trig:HoldoffMd", hpmTime, 0, false, nullptr,
                                         [s](TAppleHandler* h) {
                                             if (!FromUser(h)) return;
                                             SetHoldoffPatternMode(*s, static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram());
                                         },
                                         "Time,Random,Events");
    u.PatternLockMode = root.AddRadioSwCommand(
        "INSTR:Trig:PatternLockMode", plmOff, 0, false, nullptr,
        [s](TAppleHandler* h) {
            if (!FromUser(h)) return;
            const int v = static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram();
            SetHoldoffPatternMode(*s, v == plmOff ? U(*s).LastNonPatternMode : (v == plmAutoDetect ? hpmAutoPatt : hpmPattern));
        },
        "Off,AutoDetect,Manual");
    auto holdoffEdit = [&](const std::string& path, double init, TApplChangeProc after) {
        return root.AddDoubleNewEditSwCommand(path, nullptr, nullptr, nullptr, std::move(after), 0, 4e-9, 0.002, tasmAccurasy,
                                              0, tasm12510, 15, 2e-6, 5e-7, 10, ammBoth, "s", 0, itHorizontal, init);
    };
    u.HoldoffTime = holdoffEdit("Trig:HoldoffTime", 2e-6, [s](TAppleHandler* h) {
        THoldoffUnit& x = U(*s);
        const double v = x.HoldoffTime->GetValueForProgram();
        if (FromUser(h)) x.ReqHoldoffTime->ChangeValueFromProgram(v);
        CallHook(Senders(*s).SendHoldoffTime, v);
        OnMultiplicityInputsChanged(*s);
    });
    u.ReqHoldoffTime = holdoffEdit("NOGPIB:HoldoffTime", 2e-6, nullptr);
    u.RandMin = holdoffEdit("Trig:HoffRandMin", 2e-6, [s](TAppleHandler* h) { OnRandomLimitChanged(*s, false, h); });
    u.RandMax = holdoffEdit("Trig:HoffRandMax", 0.001, [s](TAppleHandler* h) { OnRandomLimitChanged(*s, true, h); });
    u.ReqRandMin = holdoffEdit("NOGPIB:HoffRandMin", 2e-6, nullptr);
    u.ReqRandMax = holdoffEdit("NOGPIB:HoffRandMax", 0.001, nullptr);
    u.Events = root.AddIntNewEditSwCommand(
        "Trig:HoldoffEvents", 127, nullptr, nullptr, [s](TAppleHandler*, double v) { return EventsText(*s, v); },
        [s](TAppleHandler*) {
            BreakAcq(*s);
            CallHook(AcqHooks(*s).SimSetPatternLength, GetEventsCount(*s));
            Obj(*s).SetEventsOrPatternLength(GetEventsCount(*s));
        },
        0, 1, tasmValueAbs, 0, tasm12510, 8000000, 250, 7, 9, ammNone, "", 0);
    u.PattLen = root.AddIntNewEditSwCommand("Trig:PattLen", 127, nullptr, nullptr, nullptr,
                                            [s](TAppleHandler* h) { OnPatternLengthChanged(*s, h); }, 0, 1, tasmValueAbs, 0,
                                            tasm24816, 8388608, 127, 7, 6, ammNone, "", 0);
    u.ExtDivider = root.AddIntNewEditSwCommand("Trig:ExtDivider", 1, nullptr, nullptr, nullptr,
                                               [s](TAppleHandler*) {
                                                   Obj(*s).SetExtDivider(U(*s).ExtDivider->GetValueForProgram());
                                                   UpdateDataRateLabel(*s);
                                               },
                                               0, 0, tasmNone, 0, tasm24816, 16, 1, 1, 1, ammNone, "", 0);
    u.DRateLabel = root.AddLabelApplHandler("SHADOW:Trig:DRateLabel", "Data Rate Lbl", "None", 0);
    u.PattDelay = root.AddIntNewEditSwCommand(
        "Trig:PattDelay", 0, nullptr, [s](double& v, TAppleHandler*) { v /= StartBitFactor(*s); },
        [s](TAppleHandler*, double v) {
            return FormatValueWithPrefix(ammNone, 6, true, v * StartBitFactor(*s), false, false, true, "") + "bit";
        },
        [s](TAppleHandler*) { OnStartBitChanged(*s); }, 0, 1, tasmValueAbs, 0, tasm24816, 65535, 32, 0, 6, ammNone, "bit", 0);
    u.PattAddDelay = root.AddOnOffCommand("Trig:PattAddDelay", false, nullptr, [s](TAppleHandler*) {
        CallHook(Senders(*s).SendHoldoffAddDelay, U(*s).PattAddDelay->GetValueForProgram());
    });
    u.PattAddDelay->SetInvisible(true);
    root.AddSideMenuCommand("Trig:ResetPattLock", [s](TAppleHandler*) { ResetPatternLock(*s); });
    u.PattEyeLine = root.AddOnOffCommand("Trig:PattEyeLine", false, nullptr, [s](TAppleHandler*) {
        BreakAcq(*s);
        OnStartBitChanged(*s);
        CallHook(AcqHooks(*s).SwitchEyeLineAveraging);
    });
    u.PattScanBits = root.AddIntNewEditSwCommand("Trig:PattScanBits", 1, nullptr, nullptr, nullptr, nullptr, 0, 1,
                                                 tasmValueAbs, 0, tasm24816, 1024, 16, 1, 6, ammNone, "", 0);
    u.DividerLabel = root.AddLabelApplHandler("SHADOW:Trig:DividerLabel", "Int Divider Lbl", "None", 0);
    u.DividerLabel->SetInvisible(true);
    u.PatternBitLabel = root.AddLabelApplHandler("SHADOW:Trig:PatternBitLabel", "Pattern Bit", "Pattern Bit", 0);
    Obj(state).CanDivideHoldoffEvents = CanDivide(state);
    ApplyModeEnabling(state, hpmTime);
}

// ---------------------------------------------------------------------------------------------------

void THoldoffTimeLimitator::SetLimit(TSignalTier& state, double v) {
    if (!DiffersByPercent(1, v, FHoldoffTimeLimit)) return;
    FHoldoffTimeLimit = v;
    THoldoffUnit& u = U(state);
    const double lo = std::max(1e-6, v);
    for (TDoubleEditApplHandler* h : {u.HoldoffTime, u.RandMin, u.RandMax})
        if (h) h->SetMin(lo);
    // The requested times of the current mode, as far as the new minimum allows.
    const int mode = GetHoldoffPatternMode(state);
    if (mode == hpmTime && u.HoldoffTime) u.HoldoffTime->ChangeValueFromProgram(u.ReqHoldoffTime->GetValueForProgram());
    if (mode == hpmRandom && u.RandMin) {
        u.RandMin->ChangeValueFromProgram(u.ReqRandMin->GetValueForProgram());
        u.RandMax->ChangeValueFromProgram(u.ReqRandMax->GetValueForProgram());
    }
}

int GetHoldoffPatternMode(const TSignalTier& s) {
    const auto* h = U(s).HoffPattMd;
    return ValueOr(h, hpmTime);
}
bool IsHoldoffByEventsOrPattern(const TSignalTier& s) { return IsEventsOrPatternMode(GetHoldoffPatternMode(s)); }
bool IsPatternMode(const TSignalTier& s) { return IsPatternModeValue(GetHoldoffPatternMode(s)); }
int GetPatternLength(const TSignalTier& s) {
    const auto* h = U(s).PattLen;
    return ValueOr(h, 127);
}
int GetPatternDelay(const TSignalTier& s) {
    const auto* h = U(s).PattDelay;
    return ValueOr(h, 0);
}
int GetEventsCount(const TSignalTier& s) {
    const auto* h = U(s).Events;
    return ValueOr(h, 127);
}

void SetHoldoffTime(TSignalTier& s, double x) {
    if (TDoubleEditApplHandler* h = U(s).HoldoffTime) h->ChangeValueFromProgram(x);
}

double GetHoldoffByPatternTime(const TSignalTier& s) {
    const THoldoffUnit& u = U(s);
    if (IsHoldoffByEventsOrPattern(s) && u.Obj.HoldoffByEventsFreq() > 0)
        return GetEventsCount(s) * u.Obj.Multiplicity() / u.Obj.HoldoffByEventsFreq();
    return ValueOr(u.HoldoffTime, 2e-6);
}

void LimitHoldoffTimeMax(TSignalTier& s) {
    if (TDoubleEditApplHandler* h = U(s).HoldoffTime) h->SetMax(15);
}

bool IsPatternEyeLineOn(const TSignalTier& s) {
    const auto* h = U(s).PattEyeLine;
    return IsPatternMode(s) && h && h->GetValueForProgram();
}

bool IsPatternEyeLineAveraging(TSignalTier& s) {
    const auto& avg = AcqHooks(s).IsAverageAcquisitionMode;
    return IsPatternEyeLineOn(s) && avg && avg();
}

int CurrentPatternBitOffset(const TSignalTier& s) { return U(s).CurrentScanBit - GetPatternDelay(s); }

int GetMaxScanBits(const TSignalTier& s) {
    const auto* h = U(s).PattScanBits;
    return h ? static_cast<int>(h->Max()) : 1;
}

void StepPatternEyeLineBit(TSignalTier& s, bool restart) {
    THoldoffUnit& u = U(s);
    TAcqSettingsHooks& hooks = AcqHooks(s);
    const bool average = hooks.IsAverageAcquisitionMode && hooks.IsAverageAcquisitionMode();
    if (average && hooks.StoreEyeLineBitSignals && !hooks.StoreEyeLineBitSignals(CurrentPatternBitOffset(s)))
        s.Env().DialogService().ShowMessage("Error storing signals of bit");
    const int start = GetPatternDelay(s);
    const int scan = ValueOr(u.PattScanBits, 1);
    if (restart || u.CurrentScanBit >= start + scan - 1 || u.CurrentScanBit < start)
        u.CurrentScanBit = start;
    else
        ++u.CurrentScanBit;
    for (int ch = 0; ch < ModelChannelCount(s); ++ch) {
        if (!s.Signal.SignalSources.GetEnablity(ch)) continue;
        s.Signal.YT(ch).ClearAllPoints();
        CallHook(s.Signal.Hooks.DestroySignalLayer, ch);
    }
    if (average) {
        const int offset = CurrentPatternBitOffset(s);
        const int count = hooks.EyeLineBitAverageCount ? hooks.EyeLineBitAverageCount(offset) : 1;
        if (count != 1 && hooks.ReadEyeLineBitSignals && !hooks.ReadEyeLineBitSignals(offset))
            s.Env().DialogService().ShowMessage("Error reading signals of bit");
    }
    CallHook(Senders(s).SendHoldoffEventsDelay, u.Obj.GetCodeOfRegisterForBit(u.CurrentScanBit), true);
    CallHook(hooks.SimSetPatternBit, u.CurrentScanBit);
}

bool SetupEventsFrequency(TSignalTier& s, bool fresh, std::string& error) {
    error.clear();
    THoldoffUnit& u = U(s);
    THoldoffModeObj& o = u.Obj;
    o.CanDivideHoldoffEvents = CanDivide(s);
    const TSettingsSenderHooks& snd = Senders(s);
    auto maxDivider = [&]() -> std::optional<int> {
        if (!snd.QueryTrigFreqMaxDivider) return 16;
        return snd.QueryTrigFreqMaxDivider();
    };
    auto read = [&](bool force, int maxDiv) {
        const double f = (snd.QueryEventsTrigFreq ? snd.QueryEventsTrigFreq(force) : 0.0) * FreqCountCorrectionFactor(s);
        o.TriggerFreq = f;
        o.InputDividerForTrig = GetTriggerPrescaler(s);
        const int m = o.FreqMeterDivider <= 0 ? 1 : o.FreqMeterDivider;
        double c = f / m;
        if ((c > 2.55e8 && m < maxDiv) || (c < 9.7e7 && m > 1) || o.InputFreq() < 9.7e5) {
            o.TriggerFreq = 0;
            return false;
        }
        if (m == 1 && !o.CanDivideHoldoffEvents) c /= 2;
        o.SetHoldoffByEventsFreq(c);
        UpdateDataRateLabel(s);
        return true;
    };
    const auto M = maxDivider();
    if (!M) {
        error = "The instrument did not answer its trigger counter's largest divider";
        return false;
    }
    // The meter divides by 1, 2, 4, 8, 16 or 32: an instrument claiming more cannot be set up.
    if (*M < 1 || *M > 32) {
        error = "The instrument reports " + std::to_string(*M) +
                " as its trigger counter's largest divider; 1 to 32 is expected. Holdoff by events is not set up.";
        return false;
    }
    if (read(fresh, *M)) return true;
    CallHook(snd.SendHoldoffSetCount, *M, 2000);
    const double f = snd.QueryEventsTrigFreq ? snd.QueryEventsTrigFreq(true) : 0.0;
    int div = 1;
    while (div * 2 <= *M && f / div > 2.55e8) div *= 2;
    o.FreqMeterDivider = div;
    CallHook(snd.SendHoldoffSetCount, div, 20000);
    return read(false, *M);
}

void ShowLowFrequencyMessage(TSignalTier& s) {
    if (s.Env().ReapplyAllSettings) return;
    const std::string f = Prefixed(U(s).Obj.InputFreq(), 4) + "Hz";
    s.Env().DialogService().Ask("Low Trigger Frequency",
                                "Trigger Input Frequency value (" + f +
                                    ") is very small for Holdoff By Events or Pattern Lock",
                                {"Ok"}, 0);
}

void UpdateTriggerFrequencyMeasurement(TSignalTier& s, bool force) {
    if (IsCommError(s)) return;
    THoldoffUnit& u = U(s);
    if (u.Obj.HoffByEvents()) u.MeasurementPending = false;
    const auto now = std::chrono::steady_clock::now();
    if (!(force || u.MeasurementPending || now - u.LastMeasurement > std::chrono::milliseconds(1500))) return;
    if (u.Obj.HoffByEvents()) {
        std::string error;
        SetupEventsFrequency(s, force, error);
    } else {
        CounterStep(s);
    }
    if (GetTriggerStyle(s) != tsIntClock) u.LastMeasurement = now;
}

double MeasureTriggerFrequency(TSignalTier& s, int timeoutMs) {
    timeoutMs = std::clamp(timeoutMs, 10, 1000);
    const TSettingsSenderHooks& snd = Senders(s);
    CallHook(snd.StartTrigFreqMeasurement, true);
    const int polls = (timeoutMs + 4) / 10;
    bool ready = false;
    for (int i = 0; i < polls && !ready; ++i) {
        Pause(s, 10);
        ready = !snd.IsTrigFreqReady || snd.IsTrigFreqReady(true);
    }
    if (!ready) {
        CallHook(snd.BreakTrigFreqMeasurement);
        return 0;
    }
    const double r = snd.QueryTrigFreqResult ? snd.QueryTrigFreqResult(true) : 0.0;
    return r * FreqCountCorrectionFactor(s) * GetTriggerPrescaler(s) * U(s).Obj.ExtDivider();
}

double FreshTriggerFrequency(TSignalTier& s) {
    if (IsCommError(s)) return -1;
    THoldoffUnit& u = U(s);
    if (u.MeasurementPending) {
        CallHook(Senders(s).BreakTrigFreqMeasurement);
        u.MeasurementPending = false;
    }
    if (GetTriggerStyle(s) == tsIntClock) {
        const TDoubleEditApplHandler* p = s.Signal.Trigger.IntClkPeriod;
        return p ? 1 / p->GetValueForProgram() : 0;
    }
    CounterStep(s);
    return u.ShownFrequency;
}

void RestartTrigFreqMeasurement(TSignalTier& s) {
    CallHook(Senders(s).BreakTrigFreqMeasurement);
    THoldoffUnit& u = U(s);
    u.MeasurementPending = false;
    u.LastMeasurement = std::chrono::steady_clock::now() - std::chrono::hours(24);
}

void PollPatternLockTimer(TSignalTier& s) {
    THoldoffModeObj& o = Obj(s);
    if (o.TimerEnabled && std::chrono::steady_clock::now() >= o.TimerDeadline) {
        o.MustMeasFreq = true;
        o.TimerEnabled = false;
    }
}

void CheckAndCorrectFreqForPatternLockMode(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    PollPatternLockTimer(s);
    if (!u.Obj.MustMeasFreq) return;
    u.Obj.MustMeasFreq = false;
    if (IsHoldoffByEventsOrPattern(s)) {
        std::string error;
        SetupEventsFrequency(s, true, error);
        if (u.Obj.InputFreq() < 9.77e5) {
            ShowLowFrequencyMessage(s);
            SetHoldoffPatternMode(s, u.LastNonPatternMode);
            return;
        }
    }
    if (u.Obj.PatternLock()) {
        u.Obj.TimerEnabled = true;
        u.Obj.TimerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    }
}

void SetPatternLengthAndEvents(TSignalTier& s, int n) {
    THoldoffUnit& u = U(s);
    if (u.PattLen) u.PattLen->ChangeValueFromProgram(n);
    if (u.Events) u.Events->ChangeValueFromProgram(n);
}

void SetHoldoffPatternMode(TSignalTier& s, int mode) {
    if (TRadioSwApplHandler* h = U(s).HoffPattMd) h->ChangeValueFromProgram(mode);
}

void ReplayHoldoffSettings(TSignalTier& s) {
    THoldoffUnit& u = U(s);
    if (!u.HoffPattMd) return;
    CallHook(Senders(s).SendHoldoffTime, u.HoldoffTime->GetValueForProgram());
    OnHoldoffModeChanged(s);
    CallHook(Senders(s).SendHoldoffRandomLimit, false, u.RandMin->GetValueForProgram());
    CallHook(Senders(s).SendHoldoffRandomLimit, true, u.RandMax->GetValueForProgram());
    u.Obj.SetEventsOrPatternLength(GetEventsCount(s));
    CallHook(Senders(s).SendHoldoffAddDelay, u.PattAddDelay->GetValueForProgram());
    OnStartBitChanged(s);
}

}  // namespace zs
