#pragma once
// Services the core calls in modules that arrive later (acquisition, measurements, display, timebase,
// calibration, the main window's menus). Each module installs its hooks when it is built; an empty hook is skipped.
#include <functional>
#include <string>
#include <utility>

#include "common/HookList.h"

namespace zs {

class TLangIniFile;
class TLinkExchange;
struct TAdjustmentCoefficients;
struct TTcpIpProperty;

// What a read of the calibration modules' coefficients hands on: ok false when a module was not read.
using TAdjustmentThen = std::function<void(bool ok, const TAdjustmentCoefficients& c)>;

// The hooks of TCoreHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_CORE_HOOKS(X)                                                                                      \
    /* --- Main commands: acquisition --- */                                                                  \
    X(BreakAcquisition, void(bool restartCounter))                                                            \
    X(StopAcquisitionAfterCount, void())                                                                      \
    X(IsSegmentedAcquisition, bool())                                                                         \
    X(StopAfterSegmentedAcquisition, void())                                                                  \
    /* The segment settings follow a new run state (the finder works on a stopped segmented record only). */  \
    X(ApplySegmentEnabling, void())                                                                           \
    X(RecalcScaleChangedSignals, void()) /* for all signals */                                                \
    /* --- Main commands: the display and the signal-integrity analyses --- */                                \
    /* Writes the "*RunControl" state into the acquisition zone of the top text (redraws only on a */         \
    /* change unless forced); the top status texts install it. */                                             \
    X(ShowRunStateText, void(bool force))                                                                     \
    /* "*ClrDispl": every module clears what it shows and has counted (the program's list of them). */        \
    X(ClearDisplay, void())                                                                                   \
    X(ClearTdrMeasStatistics, void()) /* of every TDR/TDT measurement parameter */                            \
    /* --- Main commands: measurements, histograms and math --- */                                            \
    X(LimitTestHasRun, bool()) /* the limit test has run since start */                                       \
    X(IsLimitTestOn, bool()) /* "Limit:TestOn" (false) */                                                     \
    X(FillMeasResultTable, void())                                                                            \
    /* Autoscale with a mode (0 automatic) and a scope (0 all, 1 vertical, 2 trigger, 3 horizontal). */       \
    X(StartAutoscale, void(int as, int of))                                                                   \
    /* A Stop, Run or Single asked for ends a running autoscale as its Cancel does; false when none ran. */   \
    X(CancelAutoscale, bool())                                                                                \
    /* The autoscale and calibration runs under way, as TOperation bits (what "*OPC?" waits for). */          \
    X(OperationsUnderWay, unsigned())                                                                         \
    /* --- Main commands: save and recall --- */                                                              \
    X(RecallSetup, void(int kind)) /* 0 user default, 1 factory, 2 power-off */                               \
    /* why null: a failure is shown to the user; else its reason goes there (a remote client's answer) */       \
    X(SaveSetupOfKind, bool(int kind, std::string* why))                                                      \
    /* --- Main commands: the main window --- */                                                              \
    X(SetEditMenuRadioActions, void(int kind))                                                                \
    /* Posts the copy message (0x68A8) with the copy kind and the menu item that started it. */               \
    X(PostCopyMessage, void(int kind, int menuItem))                                                          \
    X(SwitchHelpModeOn, void())                                                                               \
    X(ShowHelpContext, void(int context)) /* -5555: the help file's contents */                               \
    X(ShowAboutBox, void()) /* modal */                                                                       \
    X(ShowInstrumentInfo, void())                                                                             \
    X(AddNewMenu, void(int menu, int signal, int side, int page))                                             \
    X(GetMousePointer, bool(int& x, int& y))                                                                  \
    X(SetMousePointer, void(int x, int y))                                                                    \
    /* "Displ:SideMenu" is not None (false: a menu opened from the toolbar opens in a window). */             \
    X(SideMenusShown, bool())                                                                                 \
    /* --- Language texts --- */                                                                              \
    X(CurrentModelName, std::string()) /* replaces "@Unit@" */                                                \
    X(RebuildSignalNames, void())                                                                             \
    X(TranslateMainWindow, void())                                                                            \
    X(RebuildMainCaption, void())                                                                             \
    X(RefreshMeasAnnotation, void())                                                                          \
    X(RefreshEyeAnnotation, void())                                                                           \
    /* Writes the main window's and the dialogs' texts into the English template (StoreFormTexts). */         \
    X(StoreTemplateFormTexts, void(TLangIniFile& file))                                                       \
    /* --- The main acquisition tick and the window's timers --- */                                           \
    /* Stand-ins for tests of the tick: while empty, the main tick runs the acquisition step and the */       \
    /* roll-mode finishing of the instrument itself. */                                                       \
    X(AcqProcessStep, void())                                                                                 \
    /* Ends an after-acquisition pass that a step left unfinished (before a remote line runs). */             \
    X(FinishAcquisitionPass, void())                                                                          \
    X(FinishAcquisitionOfEnabledChannels, void())                                                             \
    X(CurrentSamplingMode, int()) /* of the timebase; 2 is roll mode */                                       \
    X(ApplySegmentView, void()) /* the segment overlay is repainted */                                        \
    X(PerformDelayedCopy, void()) /* the copy the copy timer waited for */                                    \
    /* --- Start of work with an instrument --- */                                                            \
    X(IsPllLocked, bool()) /* the PLL self-test of one-channel models */                                      \
    X(RunHardwareSelfTest, void())                                                                            \
    X(FindFrontPanel, bool()) /* looks for the front panel; true when it answers */                           \
    X(ApplyModelChannelCount, void(int channelCount))                                                         \
    X(DisableLowJitterTriggerSettings, void())                                                                \
    X(ReadChannelsAdcInfo, void())                                                                            \
    X(SetTriggerSourceChoicesForModel, void())                                                                \
    X(UpdateMainToolbarItems, void())                                                                         \
    X(OpenSideMenusAtStart, void(int placement)) /* by "Displ:SideMenu" */                                    \
    X(SetUtilityDisabledPages, void(int mask))                                                                \
    X(SetModelSensitiveMenus, void())                                                                         \
    /* --- Start-up --- */                                                                                    \
    X(LoadMaskStandards, void())                                                                              \
    X(ApplyGuiControl, void()) /* "Gui:Control" applied to the main window */                                 \
    X(StartTimebaseCalibration, void())                                                                       \
    /* After every setup replay: formula functions without a formula, and the TDR stimulus outputs. */        \
    X(ResetEmptyFormulaFunctions, void())                                                                     \
    /* --- Closing --- */                                                                                     \
    X(WarnAboutAdjustmentChanges, void())                                                                     \
    X(CalibrationFlashChanged, bool())                                                                        \
    X(StoreChangedCalibrationFlash, void())                                                                   \
    X(StartFlagRegisterReading, void())                                                                       \
    /* --- System information --- */                                                                          \
    /* Read the factory copy or the instrument's copy of the three calibration flash modules into the */      \
    /* coefficients, leaving the adjustment settings (and their unsaved changes) alone, and hand them on */    \
    /* (ok false when unread) once the instrument has answered: the reads go on with their answers. */        \
    X(ReadFactoryAdjustment, void(TAdjustmentThen then))                                                      \
    X(ReadInstrumentAdjustment, void(TAdjustmentThen then))                                                   \
    /* A calibration flash module differs from its factory copy (false while empty). */                       \
    X(CalibrationDiffersFromFactory, bool())                                                                  \
    /* The instrument's own network set-up: 0 its address, 1 the subnet mask, 2 the gateway, as a step */    \
    /* that never waits (true once it is over, `ok` false without a readable answer). */                      \
    X(StepInstrumentNetwork, bool(TLinkExchange& x, int which, TTcpIpProperty& value, bool& ok))              \
    /* The instrument's TCP/IP dialog, modal (the about box's button). */                                     \
    X(ShowInstrumentTcpIpDialog, void())
// clang-format on

struct TCoreHooks {
    ZS_HOOK_GROUP(ZS_CORE_HOOKS)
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
