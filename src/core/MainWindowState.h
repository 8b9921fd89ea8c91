#pragma once
// The main window's own state, without Qt: its timers, its flags and the services of the window
// itself. The window (src/gui) owns the real timers and installs the hooks below; what the window does
// with the other modules lives in program/MainWindowLogic.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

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

// Services of the window itself; each is skipped while empty.
struct TMainWindowHooks {
    // The window follows the timer's state (interval and enabled).
    std::function<void(TMainTimer timer, const TMainTimerSlot& slot)> TimerChanged;
    std::function<void()> RequestClose;            // asks the window to close (its close query runs)
    std::function<void()> PostStartupMessage;      // posts the start-up completion message
    std::function<void()> PostOverlayRepaint;      // posts the overlay-repaint message
    std::function<void()> ProcessPendingMessages;
    std::function<void()> ShowScreenAndStrips;     // scope screen, system strip, toolbar (and the permanent strip)
    std::function<void(const std::string& caption)> SetCaption;
    std::function<void(bool busy)> SetBusy;
    std::function<void()> SetPermanentStripTabOrder;  // by position, columns first
    std::function<void()> RestoreMainWindowPlacement;
    std::function<void()> TakeToolbarButtonsOutOfTabOrder;
    std::function<void()> ShowSystemStrip;
    // The trigger-source buttons of the permanent strip ("Ch1,Ch2,Ch3,Ch4", "Ch1,Ch2,,Ext" or "Ch1,,,Ext").
    std::function<void(const std::string& items)> SetTriggerSourceButtonItems;
    std::function<void(const std::string& text)> ShowMessageOnce;  // information only ("Crash PLL", ...)
    // One pass of the waiting remote requests, where the window's loop allows it (between acquisition steps).
    std::function<void()> ServeRemoteRequests;
};

struct TMainWindowState {
    bool AcqStepBusy = false;           // an acquisition step runs
    bool AcqProcessingBusy = false;     // the tick's end-of-acquisition processing runs (it may show dialogs)
    bool AcquisitionSuspended = false;  // printing, the exception dialog, the flag-register reading
    bool InitializingHandlers = false;
    bool StoppingWork = false;
    bool SegmentOverlayDue = false;
    bool AutoCalCheckDue = false;
    bool Closing = false;               // the close query runs (the acquisition break gives up sooner)
    bool StartupMessagePosted = false;  // the first show has posted the start-up message
    uint8_t SlowModeTickCount = 0;
    std::array<TMainTimerSlot, kMainTimerCount> Timers{{
        {1, false}, {50, true}, {2000, false}, {3000, false}, {15000, false}, {300, false}, {300, false}}};
    TMainWindowHooks Hooks;
};

void SetMainTimerEnabled(TCoreTier& st, TMainTimer timer, bool enabled);
bool MainTimerEnabled(const TCoreTier& st, TMainTimer timer);
// The acquisition timer runs from the start-up completion on.
void StartAcquisitionTimer(TCoreTier& st);
// The acquisition tick's two paces: acquiring, and stopped with nothing on the link, when only the
// refresh pass runs and a fast tick would only burn the processor.
inline constexpr int kAcqTickMs = 1;
inline constexpr int kStoppedAcqTickMs = 50;
// Sets the tick's pace (the window follows); nothing happens when it is already so.
void SetAcquisitionTickSlow(TCoreTier& st, bool slow);
bool IsReloadingSettings(const TCoreTier& st);
void ShowHideStopped(TCoreTier& st, bool start);

}  // namespace zs
