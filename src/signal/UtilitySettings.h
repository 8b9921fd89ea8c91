#pragma once
// The utility unit: the language selector and the self-calibration reminder, which after
// acquisitions proposes an autocalibration by the policy the user chose (after power-on, after a
// change of temperature, periodically).
#include <array>
#include <functional>

#include "common/HookList.h"

namespace zs {

struct TSignalTier;
class TRadioSwApplHandler;
class TCheckSwApplHandler;
class TDoubleEditApplHandler;

// Bits of "Util:CalibrWhen".
enum TCalibrWhenBit : int { cwPowerOn = 1, cwPeriod = 2, cwTemperature = 4 };
// The reasons the reminder gives the autocalibration.
enum TCalibrationReason : int { crNone = 0, crPowerOn = 5, crTemperature = 6, crPeriod = 7 };

// The hooks of TUtilityHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_UTILITY_HOOKS(X)                                                                  \
    X(NowMinutes, double()) /* a clock in minutes (a steady clock while empty) */            \
    /* One step of reading the instrument's smoothed temperature, never waiting: true once it is */ \
    /* read, with the temperature. */                                                        \
    X(StepTemperature, bool(bool reset, double& temperature))                                \
    X(RemoteOnly, bool()) /* "Gui:Control" is not RemoteLocal (false while empty) */         \
    X(IsMainWindowActive, bool()) /* false while empty: nothing is asked */                  \
    X(RunAutoCalibration, void(int reason)) /* the autocalibration dialog with its reason */
// clang-format on

struct TUtilityHooks {
    ZS_HOOK_GROUP(ZS_UTILITY_HOOKS)
};

struct TUtilityState {
    TUtilityHooks Hooks;
    TRadioSwApplHandler* Lang = nullptr;
    TCheckSwApplHandler* CalibrWhen = nullptr;
    TDoubleEditApplHandler* CalPeriod = nullptr;
    TDoubleEditApplHandler* TempChange = nullptr;
    // The reminder's state.
    double StartMinutes = 0;  // when the unit started, a little before its first reading
    double LastCalMinutes = -1000000;
    double LastCalTemperature = -1000000;
    double SimulatedTemperature = 20;
    std::array<double, 3> PowerOnTimes{0.1, 10, 30};
    std::array<bool, 3> PowerOnDone{};
    // Pages of the utility side menu left out for the model (bit k: the (k+1)-th page).
    int DisabledPages = 0;
};

// Files "Shadow:Lang", "Util:CalibrWhen", "Util:CalPeriod", "Util:TempChange" and starts the reminder's clock.
void RegisterUtilCommands(TSignalTier& st);
// "Util:CalPeriod" follows bit 1, "Util:TempChange" bit 2; in demo mode the policy is cleared.
void InitCalibrWhenState(TSignalTier& st);
int CalibrWhen(const TSignalTier& st);
void ClearCalibrWhen(TSignalTier& st);
// Runs when the autocalibration timer fired since the last check, in steps: true once the check is made,
// with the reason it found (crNone for none); until then the instrument's temperature is still to come.
bool StepSelfCalibrationReminder(TSignalTier& st, int& reason);
// The check made at once (its steps, waiting for the temperature in between).
int CheckSelfCalibrationReminder(TSignalTier& st);
// Minutes since the unit started, on the reminder's clock.
double MinutesSinceStart(const TSignalTier& st);

}  // namespace zs
