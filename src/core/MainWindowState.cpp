/*
 * Keeps the wanted interval and enabled flag of each main-window timer and reports changes through
 * the TimerChanged hook, so the window can drive its real timers from them.
 */
#include "core/MainWindowState.h"

#include "core/CoreTier.h"
#include "core/MainCommands.h"

namespace zs {

namespace {

TMainWindowState& W(TCoreTier& st) { return st.Core.MainWindow; }

}  // namespace

void SetMainTimerEnabled(TCoreTier& st, TMainTimer timer, bool enabled) {
    TMainTimerSlot& slot = W(st).Timers.at(static_cast<size_t>(timer));
    slot.Enabled = enabled;
    CallHook(W(st).Hooks.TimerChanged, timer, slot);
}

bool MainTimerEnabled(const TCoreTier& st, TMainTimer timer) {
    return st.Core.MainWindow.Timers.at(static_cast<size_t>(timer)).Enabled;
}

void StartAcquisitionTimer(TCoreTier& st) { SetMainTimerEnabled(st, mtAcqProcess, true); }

void SetAcquisitionTickSlow(TCoreTier& st, bool slow) {
    TMainTimerSlot& slot = W(st).Timers.at(static_cast<size_t>(mtAcqProcess));
    const bool fastSingle =
        GetRunControlState(st) == rcsSingle && std::chrono::steady_clock::now() < W(st).SingleFastUntil;
    // Slow wins over a fast Single. The pace is chosen only when this is called, so after
    // SingleFastUntil has passed another call is needed to go from 0 ms to 1 ms.
    const int ms = slow ? kStoppedAcqTickMs : fastSingle ? kSingleAcqTickMs : kAcqTickMs;
    if (slot.IntervalMs == ms) return;
    slot.IntervalMs = ms;
    CallHook(W(st).Hooks.TimerChanged, mtAcqProcess, slot);
}

// A re-apply while the handlers are still being initialized does not count as a reload.
bool IsReloadingSettings(const TCoreTier& st) {
    return st.Framework.Env.ReapplyAllSettings && !st.Core.MainWindow.InitializingHandlers;
}

void ShowHideStopped(TCoreTier& st, bool start) { SetMainTimerEnabled(st, mtStopButton, start); }

}  // namespace zs
