#pragma once
// The main window's own state, without Qt: its timers, its flags and the services of the window
// itself. The window (src/gui) owns the real timers and installs the hooks below; what the window does
// with the other modules lives in program/MainWindowLogic.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"

namespace zs {

struct TCoreTier;

enum TMainTimer : int {
    mtAcqProcess,           // 1 ms: the main acquisition tick (50 ms while stopped and idle)
    mtVariablePersist,      // 50 ms: a persistence step of the scope screen
    mtAutoCal,              // 2000 ms: the self-calibration reminder and front-panel poll are due
    mtStopButton,           // 3000 ms: the run state into the top text
    mtFlagRegisterReading,  // 15000 ms: switched by several units, has no handler
    mtOverlayPaint,         // 300 ms: the segment overlay is due
    mtCopy,                 // 300 ms: a delayed copy to the clipboard
    kMainTimerCount
};

struct TMainTimerSlot {
    int IntervalMs;
    bool Enabled;
};

// The hooks of TMainWindowHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_MAIN_WINDOW_HOOKS(X)                                                                                   \
    /* The window follows the timer's state (interval and enabled). */                                            \
    X(TimerChanged, void(TMainTimer timer, const TMainTimerSlot& slot))                                           \
    X(RequestClose, void()) /* asks the window to close (its close query runs) */                                 \
    X(PostStartupMessage, void()) /* posts the start-up completion message */                                     \
    X(PostOverlayRepaint, void()) /* posts the overlay-repaint message */                                         \
    X(ProcessPendingMessages, void())                                                                             \
    X(ShowScreenAndStrips, void()) /* scope screen, system strip, toolbar (and the permanent strip) */            \
    X(SetCaption, void(const std::string& caption))                                                               \
    X(SetBusy, void(bool busy))                                                                                   \
    X(SetPermanentStripTabOrder, void()) /* by position, columns first */                                         \
    X(RestoreMainWindowPlacement, void())                                                                         \
    X(TakeToolbarButtonsOutOfTabOrder, void())                                                                    \
    X(ShowSystemStrip, void())                                                                                    \
    /* The trigger-source buttons of the permanent strip ("Ch1,Ch2,Ch3,Ch4", "Ch1,Ch2,,Ext" or "Ch1,,,Ext"). */   \
    X(SetTriggerSourceButtonItems, void(const std::string& items))                                                \
    X(ShowMessageOnce, void(const std::string& text)) /* information only ("Crash PLL", ...) */                   \
    /* One pass of the waiting remote requests, where the window's loop allows it (between acquisition steps). */ \
    X(ServeRemoteRequests, void())
// clang-format on

// Services of the window itself; each is skipped while empty.
struct TMainWindowHooks {
    ZS_HOOK_GROUP(ZS_MAIN_WINDOW_HOOKS)
};

struct TMainWindowState {
    bool AcqStepBusy = false;           // an acquisition step runs
    bool AcqProcessingBusy = false;     // the tick's end-of-acquisition processing runs (it may show dialogs)
    bool AcquisitionSuspended = false;  // printing, the exception dialog, the flag-register reading
    bool InitializingHandlers = false;
    bool StoppingWork = false;
    bool SegmentOverlayDue = false;
    bool AutoCalCheckDue = false;
    bool ReminderChecked = false;       // the due check's reminder is done, its front-panel poll goes on
    bool Closing = false;               // the close query runs (the acquisition break gives up sooner)
    bool StartupMessagePosted = false;  // the first show has posted the start-up message
    uint8_t SlowModeTickCount = 0;
    // Until then a Single's ticks follow each other without a pause (kSingleAcqTickMs).
    std::chrono::steady_clock::time_point SingleFastUntil{};
    std::array<TMainTimerSlot, kMainTimerCount> Timers{
        {{1, false}, {50, true}, {2000, false}, {3000, false}, {15000, false}, {300, false}, {300, false}}};
    TMainWindowHooks Hooks;
};

// The window is busy (disabled, with the hour-glass cursor) while this lives; while the program closes
// nothing is shown.
class TBusyWindow {
public:
    explicit TBusyWindow(TMainWindowState& w) : FWindow(w.Closing ? nullptr : &w) { Set(true); }
    ~TBusyWindow() { Set(false); }
    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;

private:
    void Set(bool busy) {
        if (FWindow && FWindow->Hooks.SetBusy) FWindow->Hooks.SetBusy(busy);
    }
    TMainWindowState* FWindow;
};

void SetMainTimerEnabled(TCoreTier& st, TMainTimer timer, bool enabled);
bool MainTimerEnabled(const TCoreTier& st, TMainTimer timer);
// The acquisition timer runs from the start-up completion on.
void StartAcquisitionTimer(TCoreTier& st);
// The acquisition tick's two paces: acquiring, and stopped with nothing on the link, when only the
// refresh pass runs and a fast tick would only burn the processor.
inline constexpr int kAcqTickMs = 1;
inline constexpr int kStoppedAcqTickMs = 50;
// A Single's ticks follow each other without a pause for its first kSingleFastPace: its record is awaited
// ("*OPC?"), and the loop's wait for a 1 ms timer, counted in whole milliseconds, would add up to one to
// every Single that needs one tick more. A Single that waits longer (for a trigger that does not come)
// goes on at the acquiring pace, so that it does not keep a processor busy.
inline constexpr int kSingleAcqTickMs = 0;
inline constexpr std::chrono::milliseconds kSingleFastPace{20};
// Sets the tick's pace (the window follows); nothing happens when it is already so.
void SetAcquisitionTickSlow(TCoreTier& st, bool slow);
bool IsReloadingSettings(const TCoreTier& st);
void ShowHideStopped(TCoreTier& st, bool start);

}  // namespace zs
