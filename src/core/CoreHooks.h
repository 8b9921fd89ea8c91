#pragma once
// Services the core calls in modules that arrive later (acquisition, measurements, display, timebase,
// calibration, the main window's menus). Each module installs its hooks when it is built; an empty hook is skipped.
#include <functional>
#include <string>
#include <utility>

namespace zs {

class TLangIniFile;
struct TAdjustmentCoefficients;
struct TTcpIpProperty;

struct TCoreHooks {
    // --- Main commands: acquisition ---
    std::function<void(bool restartCounter)> BreakAcquisition;
    std::function<void()> StopAcquisitionAfterCount;
    std::function<bool()> IsSegmentedAcquisition;
    std::function<void()> StopAfterSegmentedAcquisition;
    // The segment settings follow a new run state (the finder works on a stopped segmented record only).
    std::function<void()> ApplySegmentEnabling;
    std::function<void()> RecalcScaleChangedSignals;  // for all signals
    std::function<void(bool)> UpdateTriggerFrequencyMeasurement;
    // Gives the channels and functions (signals 0 to 7) the status "absent".
    std::function<void()> MarkChannelAndFunctionSignalsAbsent;

    // --- Main commands: the display and the signal-integrity analyses ---
    // Writes the "*RunControl" state into the acquisition zone of the top text (redraws only on a
    // change unless forced); the top status texts install it.
    std::function<void(bool force)> ShowRunStateText;
    std::function<void()> ClearScreens;          // clears every signal screen
    std::function<void()> ClearGradientDisplay;  // zeroes the colour-grade legend's hit counts
    std::function<void()> ClearEyeMeasurements;    // restarts the eye-diagram accumulation
    std::function<void()> ClearTdrMeasStatistics;  // of every TDR/TDT measurement parameter
    std::function<void()> ClearMaskTestCounters;   // zeroes the mask-test totals

    // --- Main commands: measurements, histograms and math ---
    std::function<bool()> LimitTestHasRun;  // the limit test has run since start
    std::function<bool()> IsLimitTestOn;    // "Limit:TestOn" (false)
    std::function<void()> FillMeasResultTable;
    // Autoscale with a mode (0 automatic) and a scope (0 all, 1 vertical, 2 trigger, 3 horizontal).
    std::function<void(int as, int of)> StartAutoscale;
    std::function<void()> RestartHistogram;
    std::function<void()> RestartAllFunctionTrendStats;
    std::function<void()> ClearAllMeasStatistics;
    std::function<void()> FreeSignalDevelopers;
    std::function<void()> ClearMarkerReadout;
    std::function<void()> FreeLowJitterSolver;

    // --- Main commands: save and recall ---
    std::function<void(int kind)> RecallSetup;  // 0 user default, 1 factory, 2 power-off
    std::function<void(int kind, bool showErrors)> SaveSetupOfKind;

    // --- Main commands: the main window ---
    std::function<void()> ClearAllBottomPages;
    std::function<void(int kind)> SetEditMenuRadioActions;
    // Posts the copy message (0x68A8) with the copy kind and the menu item that started it.
    std::function<void(int kind, int menuItem)> PostCopyMessage;
    std::function<void()> SwitchHelpModeOn;
    std::function<void(int context)> ShowHelpContext;  // -5555: the help file's contents
    std::function<void()> ShowAboutBox;                // modal
    std::function<void()> ShowInstrumentInfo;
    std::function<void(int menu, int signal, int side, int page)> AddNewMenu;
    std::function<bool(int& x, int& y)> GetMousePointer;
    std::function<void(int x, int y)> SetMousePointer;
    // "Displ:SideMenu" is not None (false: a menu opened from the toolbar opens in a window).
    std::function<bool()> SideMenusShown;

    // --- Language texts ---
    std::function<std::string()> CurrentModelName;  // replaces "@Unit@"
    std::function<void()> RebuildSignalNames;
    std::function<void()> TranslateMainWindow;
    std::function<void()> RebuildMainCaption;
    std::function<void()> RefreshMeasAnnotation;
    std::function<void()> RefreshEyeAnnotation;
    // Writes the main window's and the dialogs' texts into the English template (StoreFormTexts).
    std::function<void(TLangIniFile& file)> StoreTemplateFormTexts;

    // --- The main acquisition tick and the window's timers ---
    std::function<void()> AcqProcessStep;                      // one step of the acquisition engine
    std::function<void()> FinishAcquisitionOfEnabledChannels;  // roll mode: channels finished and processed
    std::function<int()> CurrentSamplingMode;                  // of the timebase; 2 is roll mode
    std::function<void()> PersistenceStep;                     // of the scope screen, while it exists
    std::function<void()> ApplySegmentView;                    // the segment overlay is repainted
    std::function<void()> PerformDelayedCopy;                  // the copy the copy timer waited for

    // --- Start of work with an instrument ---
    std::function<bool()> IsPllLocked;  // the PLL self-test of one-channel models
    std::function<void()> RunHardwareSelfTest;
    std::function<bool()> FindFrontPanel;  // looks for the front panel; true when it answers
    std::function<void(int channelCount)> ApplyModelChannelCount;
    std::function<void()> DisableLowJitterTriggerSettings;
    std::function<void()> ReadChannelsAdcInfo;
    std::function<void()> SetTriggerSourceChoicesForModel;
    std::function<void()> UpdateMainToolbarItems;
    std::function<void(int placement)> OpenSideMenusAtStart;  // by "Displ:SideMenu"
    std::function<void(int mask)> SetUtilityDisabledPages;
    std::function<void()> SetModelSensitiveMenus;
    std::function<void(bool forced)> PollFrontPanel;

    // --- Start-up ---
    std::function<void()> LoadMaskStandards;
    std::function<void()> LoadBitRateList;
    std::function<void()> LoadPatternLengthList;
    std::function<void()> ApplyGuiControl;  // "Gui:Control" applied to the main window
    std::function<void()> StartTimebaseCalibration;
    // After every setup replay: formula functions without a formula, and the TDR stimulus outputs.
    std::function<void()> ResetEmptyFormulaFunctions;
    std::function<void()> SwitchOffTdrStimulusOutputs;

    // --- Closing ---
    std::function<void()> WarnAboutAdjustmentChanges;
    std::function<bool()> CalibrationFlashChanged;
    std::function<void()> StoreChangedCalibrationFlash;
    std::function<void()> StartFlagRegisterReading;

    // --- System information ---
    // Read the factory copy or the instrument's copy of the three calibration flash modules into the
    // coefficients, leaving the adjustment settings (and their unsaved changes) alone; false when unread.
    std::function<bool(TAdjustmentCoefficients& c)> ReadFactoryAdjustment;
    std::function<bool(TAdjustmentCoefficients& c)> ReadInstrumentAdjustment;
    // A calibration flash module differs from its factory copy (false while empty).
    std::function<bool()> CalibrationDiffersFromFactory;
    // The instrument's own network set-up: 0 its address, 1 the subnet mask, 2 the gateway.
    std::function<bool(int which, TTcpIpProperty& value)> ReadInstrumentNetwork;
    // The instrument's TCP/IP dialog, modal (the about box's button).
    std::function<void()> ShowInstrumentTcpIpDialog;
};

// Calls a hook when it is installed.
template <class F, class... A>
void CallHook(const F& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}

// A yes-or-no hook: false while it is not installed.
inline bool HookTrue(const std::function<bool()>& hook) { return hook && hook(); }

// A hook that stands in for a procedure: the hook when installed, else the procedure (tests install
// recorders in its place).
template <class F, class G>
void HookOr(const F& hook, G&& fallback) {
    if (hook)
        hook();
    else
        fallback();
}

}  // namespace zs
