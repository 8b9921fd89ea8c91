/*
 * Registers the language and calibration-policy settings and decides when to propose an
 * autocalibration. Each check takes the elapsed minutes and a temperature, tests them against the
 * policy bits and, when a reason is found, records both as the new reference before it may open
 * the dialog. RegisterUtilCommands must run before the checks, since it sets the start time that
 * they measure from.
 */
#include "signal/UtilitySettings.h"

#include <chrono>
#include <cmath>

#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "signal/SignalTier.h"

namespace zs {

namespace {

TUtilityState& Util(TSignalTier& st) { return st.Signal.Utility; }

double Now(const TUtilityState& u) {
    if (u.Hooks.NowMinutes) return u.Hooks.NowMinutes();
    using namespace std::chrono;
    // The ratio of 60 seconds keeps fractions, so 90 s reads as 1.5 minutes.
    return duration<double, std::ratio<60>>(steady_clock::now().time_since_epoch()).count();
}

// Runs at registration, on every policy change and from InitCalibrWhenState, so an editor is open
// only while its own policy bit is set. The policy is registered before the two editors, hence the
// null checks.
void ApplyEnablingRule(TSignalTier& st) {
    TUtilityState& u = Util(st);
    const int when = CalibrWhen(st);
    if (u.CalPeriod) u.CalPeriod->SetDisabled((when & cwPeriod) == 0);
    if (u.TempChange) u.TempChange->SetDisabled((when & cwTemperature) == 0);
}

}  // namespace

void RegisterUtilCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    TSignalTier* p = &st;
    TUtilityState& u = Util(st);
    // A change of language only raises a flag here; the switch itself is left to whoever reads
    // SwitchPending.
    u.Lang = root.AddRadioSwCommand(
        "Shadow:Lang",
        {.AfterChange = [p](TAppleHandler*) { p->Core.Language.SwitchPending = true; }, .ItemMnemonics = "1"});
    const auto& languages = st.Core.Language.Languages;
    u.Lang->SetDisabled(!languages || languages->Quantity() == 0);
    // The item order must match TCalibrWhenBit: PowerOn with Temperat reads as 1 + 4 = 5.
    u.CalibrWhen = root.AddCheckSwCommand(
        "Util:CalibrWhen",
        {.AfterChange = [p](TAppleHandler*) { ApplyEnablingRule(*p); }, .ItemMnemonics = "PowerOn,Period,Temperat"});
    u.CalPeriod = root.AddDoubleNewEditSwCommand("Util:CalPeriod", {.Atom = 0.01,
                                                                    .FineStep = 0,
                                                                    .FineStepMode = tasmNone,
                                                                    .CoarseStepMode = tasm24816,
                                                                    .Max = 16,
                                                                    .Mid = 4,
                                                                    .Min = 0.25,
                                                                    .ResultDigits = 4,
                                                                    .MegaMicro = ammNone,
                                                                    .Dimension = "h",
                                                                    .InitVal = 1});
    u.TempChange = root.AddDoubleNewEditSwCommand("Util:TempChange", {.Atom = 0.01,
                                                                      .FineStep = 0.5,
                                                                      .FineStepMode = tasmValueAbs,
                                                                      .CoarseStep = 1,
                                                                      .CoarseStepMode = tasmValueAbs,
                                                                      .Max = 10,
                                                                      .Mid = 3,
                                                                      .Min = 0.5,
                                                                      .ResultDigits = 4,
                                                                      .MegaMicro = ammNone,
                                                                      .Dimension = "°C",
                                                                      .InitVal = 2});
    ApplyEnablingRule(st);
    // One microday before now, so that the first check is past the first power-on reminder.
    u.StartMinutes = Now(u) - 1e-6 * 24 * 60;
    // These far-off references make the first period test pass at once: at minute 0 the distance
    // is 1000000, well over the 60 of a one-hour period. A first real temperature passes its test
    // in the same way.
    u.LastCalMinutes = u.LastCalTemperature = -1000000;
    u.SimulatedTemperature = 20;
    u.PowerOnDone = {};
}

int CalibrWhen(const TSignalTier& st) { return static_cast<int>(ValueOr(st.Signal.Utility.CalibrWhen, uint64_t{0})); }

void ClearCalibrWhen(TSignalTier& st) {
    if (TCheckSwApplHandler* h = Util(st).CalibrWhen; h && h->GetValueForProgram() != 0) h->ChangeValueFromProgram(0);
}

void InitCalibrWhenState(TSignalTier& st) {
    if (!IsInstrumentConnected(st)) ClearCalibrWhen(st);
    // Applied here as well because ClearCalibrWhen leaves an already empty policy untouched.
    ApplyEnablingRule(st);
}

double MinutesSinceStart(const TSignalTier& st) {
    const TUtilityState& u = st.Signal.Utility;
    return Now(u) - u.StartMinutes;
}

int CheckSelfCalibrationReminder(TSignalTier& st) {
    // A step that returns false has recorded nothing, so it is simply repeated with a fresh time
    // after AwaitAnswers.
    int reason = crNone;
    while (!StepSelfCalibrationReminder(st, reason)) AwaitAnswers(st);
    return reason;
}

bool StepSelfCalibrationReminder(TSignalTier& st, int& reason) {
    TUtilityState& u = Util(st);
    const double minutes = MinutesSinceStart(st);
    reason = crNone;
    // Starting from the last reference means that, with an instrument but no StepTemperature hook,
    // the difference is 0 and the temperature reason cannot arise.
    double temperature = u.LastCalTemperature;
    if (IsInstrumentConnected(st)) {
        // The reset flag is passed during the first 0.1 minute (6 s) after the start.
        if (u.Hooks.StepTemperature && !u.Hooks.StepTemperature(minutes < 0.1, temperature)) return false;
    } else {
        // Without an instrument each check moves the value 1/200 of the way towards 50: 20, then
        // 20.15, and so on.
        u.SimulatedTemperature += (50 - u.SimulatedTemperature) / 200;
        temperature = u.SimulatedTemperature;
    }
    const int when = CalibrWhen(st);
    // While the power-on bit is set and the last power-on time is not yet marked, this branch is
    // taken even if no time is due, so the temperature and period tests wait until then. Of those
    // two, temperature goes first.
    if ((when & cwPowerOn) && !u.PowerOnDone[2]) {
        // Times passed together (a long stop of the checks) give one reminder.
        for (size_t i = 0; i < u.PowerOnTimes.size(); ++i)
            if (!u.PowerOnDone[i] && minutes + 0.1 >= u.PowerOnTimes[i]) {
                // At minute 12 with nothing marked, 12.1 covers both 0.1 and 10; the 30 stays for
                // a later check.
                u.PowerOnDone[i] = true;
                reason = crPowerOn;
            }
    } else if ((when & cwTemperature) &&
               std::fabs(temperature - u.LastCalTemperature) >= ValueOr(u.TempChange, 2.0) + 0.15) {
        // With a change of 2 set, the difference must reach 2.15, in either direction.
        reason = crTemperature;
    } else if ((when & cwPeriod) && std::fabs(minutes - u.LastCalMinutes) + 0.1 > ValueOr(u.CalPeriod, 1.0) * 60) {
        // The period is in hours and the clock in minutes: 1 h is due once more than 59.9 minutes
        // have passed.
        reason = crPeriod;
    }
    if (reason == crNone) return true;
    // Recorded before the test for the dialog, so a reminder that is not shown still counts and
    // the next period runs from here.
    u.LastCalMinutes = minutes;
    u.LastCalTemperature = temperature;
    if (HookTrue(u.Hooks.RemoteOnly) || !HookTrue(u.Hooks.IsMainWindowActive)) return true;
    // The timer is off while the hook runs, so it does not call for another check during the
    // dialog.
    SetMainTimerEnabled(st, mtAutoCal, false);
    CallHook(u.Hooks.RunAutoCalibration, reason);
    SetMainTimerEnabled(st, mtAutoCal, true);
    return true;
}

}  // namespace zs
