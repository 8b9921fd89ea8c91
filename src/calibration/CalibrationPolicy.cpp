/*
 * Turns a self-calibration request into a question to the user and starts the calibrations chosen
 * in the answer. The utility hook leads to RequestAutoCalibration, which runs everything at once
 * or, when a posting hook is set, stores the reason and posts. RunPendingAutoCalibration then
 * picks that reason up once nothing it checks is busy. Both paths meet in RunAutoCalibration,
 * which starts the work through the calibration hooks. A separate helper sets the acquisition
 * switches of the channels.
 */
#include "calibration/CalibrationPolicy.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "common/DialogService.h"
#include "common/ScopedValue.h"
#include "core/MainWindowState.h"
#include "display/DisplayServices.h"
#include "framework/SettingsAccess.h"
#include "signal/ChannelSettings.h"
#include "signal/UtilitySettings.h"

namespace zs {

namespace {

// Puts a number in place of the first printf-style real conversion ("%.1f") of a language text; the
// text itself is never used as a format.
std::string PutReal(std::string text, double v) {
    // Only the first "%." is looked at, and it must be followed by one digit and f. With v = 2,
    // "%.1f" becomes "2.0"; without such a match the text comes back unchanged.
    const size_t at = text.find("%.");
    if (at == std::string::npos || at + 3 >= text.size() || text[at + 3] != 'f') return text;
    const int digits = text[at + 2] - '0';
    if (digits < 0 || digits > 9) return text;
    char number[64];
    std::snprintf(number, sizeof number, "%.*f", digits, v);
    return text.replace(at, 4, number);
}

double Setting(TCalibrationTier& st, const std::string& mnemonic, double fallback) {
    // The fallback is returned explicitly on failure, so nothing a failed read may leave in v gets
    // out.
    double v = fallback;
    return SettingNumber(&st.Env(), mnemonic, v) ? v : fallback;
}

int PolicyLastChannel(const TCalibrationTier& st) { return st.Core.Identity.ModelTables.MaxChannelIndex(); }

}  // namespace

std::string AutocalReasonText(TCalibrationTier& st, int reason) {
    switch (reason) {
        case crPowerOn:
            return FormatTextWithInt(st.Env().Text("PowerOnCal"),
                                     static_cast<int>(std::nearbyint(MinutesSinceStart(st))));
        case crTemperature: return PutReal(st.Env().Text("TempChangeCal"), Setting(st, "Util:TempChange", 2));
        case crPeriod: return PutReal(st.Env().Text("PeriodCal"), Setting(st, "Util:CalPeriod", 1));
        default: return {};
    }
}

std::string AutocalQuestionText(TCalibrationTier& st, int reason) {
    return AutocalReasonText(st, reason) + "\r\r\n" + st.Env().Text("AllCalibrPerform") +
           st.Env().Text("DisconnectInputs");
}

int AskAutocalConfirmation(TCalibrationTier& st, const std::string& text) {
    // Without the window's dialog nobody disconnects the inputs: a question left to its default calibrates nothing.
    const int a =
        st.Env().DialogService().Ask("Confirm Autocalibration", text, {"Both", "Channels", "Timebase", "None"}, aaNone);
    // An answer outside 0..3, such as -1, counts as None.
    return a < aaBoth || a > aaNone ? aaNone : a;
}

int ShowConfirmAutocalDlg(TCalibrationTier& st, const std::string& text) {
    if (st.Calibration.Hooks.ShowConfirmAutocalDlg) return st.Calibration.Hooks.ShowConfirmAutocalDlg(text);
    return AskAutocalConfirmation(st, text);
}

void RunAutoCalibration(TCalibrationTier& st, int reason, bool fromControl) {
    const int answer = ShowConfirmAutocalDlg(st, AutocalQuestionText(st, reason));
    if (answer == aaNone) return;
    TCalibrationHooks& h = st.Calibration.Hooks;
    // Both satisfies this test and the next, so the timebase hook is called before the channel
    // hook. The short mode is offered only while the Adjustment item is not ticked.
    if (answer == aaTimebase || answer == aaBoth)
        CallHook(h.StartTimebaseCalibrationRun, reason, !HookTrue(h.IsAdjustmentMenuItemTicked), true);
    if (answer == aaChannels || answer == aaBoth) CallHook(h.StartChannelCalibration, reason, fromControl, true);
    UpdateAllSignalScreens(st);
}

void RequestAutoCalibration(TCalibrationTier& st, int reason) {
    TCalibrationState& c = st.Calibration;
    if (!c.Hooks.PostAutoCalibration) {
        RunAutoCalibration(st, reason, false);
        return;
    }
    // Stored before the hook is called, so that the posted run finds it. A newer request replaces
    // a reason still waiting.
    c.PendingAutoCalReason = reason;
    c.Hooks.PostAutoCalibration();
}

bool RunPendingAutoCalibration(TCalibrationTier& st) {
    TCalibrationState& c = st.Calibration;
    const TMainWindowState& w = st.Core.MainWindow;
    if (c.PendingAutoCalReason == 0) return true;
    // The reason stays pending on this return, so a later call can try again.
    if (c.AutoCalibrationUnderWay || c.CalibrationRunning || w.AcqStepBusy || w.AcqProcessingBusy ||
        st.Core.RemoteLineRunning)
        return false;
    // Cleared before the question appears: a request that arrives meanwhile is kept for a later
    // call instead of being wiped at the end.
    const int reason = std::exchange(c.PendingAutoCalReason, 0);
    TFlagScope underWay(c.AutoCalibrationUnderWay);
    // No further reminder while it asks and calibrates.
    SetMainTimerEnabled(st, mtAutoCal, false);
    RunAutoCalibration(st, reason, false);
    SetMainTimerEnabled(st, mtAutoCal, true);
    return true;
}

void SetCalibrationChannelSwitches(TCalibrationTier& st, unsigned channels, bool display) {
    for (int ch = 0; ch <= PolicyLastChannel(st) && ch < 4; ++ch) {
        // With channels = 5, Ch1 and Ch3 are switched on and the others off. When display is
        // false, the chosen channels are acquired without being shown.
        const bool in = (channels >> ch) & 1u;
        const std::string n = ChannelMnemonicPrefix(ch, false);
        SetSettingNumber(&st.Env(), n + ":Display", in && display);
        SetSettingNumber(&st.Env(), n + ":AcqOnlyEn", in);
    }
}

void InstallCalibrationPolicy(TCalibrationTier& st) {
    // The hook keeps this pointer, so st must stay in place for as long as the hook can be called.
    TCalibrationTier* p = &st;
    st.Signal.Utility.Hooks.RunAutoCalibration = [p](int reason) { RequestAutoCalibration(*p, reason); };
}

}  // namespace zs
