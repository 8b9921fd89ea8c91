#pragma once
// Services of later modules that the acquisition settings (channels, timebase, trigger, holdoff and
// the pattern lists) call. Each is installed by the module that provides it; an empty hook is skipped,
// and an empty query answers the neutral value given with it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"

namespace zs {

// What the two memory bars of the display show of the timebase and the zoom zones (percent of the
// screen; a begin of -1 for a zone that does not exist).
struct TMemoBarsData {
    double TimePerDiv = 0;
    double Delay = 0;
    double TriggerPosition = 0;
    bool ZonesApart = false;
    std::array<double, 4> ZoneBegin{-1, -1, -1, -1};
    std::array<double, 4> ZoneEnd{-1, -1, -1, -1};
};

class TBitRateListDialog;
class TPatternLengthListDialog;
class TFindPatternTrig;

// The hooks of TAcqSettingsHooks, a group for each module they reach, as X(name, signature): the
// members and the census come from these lists. A call names the group: AcqHooks(st).Display.SetAcqTopText.
// clang-format off
// Hooks into the main window: start-up, the timebase controls, the side menus that follow these settings,
// its refresh and the list windows.
#define ZS_ACQ_SETTINGS_WINDOW_HOOKS(X) \
    /* Start-up has finished (true without the hook). */ \
    X(IsStartupFinished, bool()) \
    /* Work with an instrument starts or the calibration flash is read: the instrument's state is being */ \
    /* read into the settings (false). */ \
    X(IsReadingInstrumentState, bool()) \
    X(RefreshTimebaseControls, void()) \
    X(RefreshMainToolbar, void()) \
    /* Side menus that follow these settings: the timebase menu its mode, the trigger menu is closed */ \
    /* (roll mode), the utility menus take new bit-rate texts. */ \
    X(TimebaseSideMenusModeChanged, void(int mode)) \
    X(TimebaseSideMenusUnitsChanged, void()) \
    X(CloseTriggerSideMenu, void()) \
    X(UpdateBitRateItemsOfUtilityMenus, void()) \
    X(RunChannelLayoutForCount, void()) \
    /* The main window's refresh command. */ \
    X(RunMainRefresh, void()) \
    X(RunBitRateListDialog, bool(TBitRateListDialog&)) \
    X(RunPatternLengthListDialog, bool(TPatternLengthListDialog&)) \
    X(FocusMainSystemPanel, void())

// Hooks into the instrument link.
#define ZS_ACQ_SETTINGS_LINK_HOOKS(X) \
    /* An acquisition stream is running (false). */ \
    X(IsAcqStreaming, bool()) \
    /* The instrument has clock-data recovery (false). */ \
    X(IsCdrInstalled, bool()) \
    /* The instrument can divide the holdoff events by itself (true). */ \
    X(CanDivideHoldoffEvents, bool()) \
    /* A pause while the link settles (the pattern-lock reset waits 30 ms): milliseconds. */ \
    X(Sleep, void(int ms))

// Hooks into the display: the top texts, memory bars, screen formats and repaints.
#define ZS_ACQ_SETTINGS_DISPLAY_HOOKS(X) \
    /* The top text: a row of a channel's zone, a row of the acquisition zone, the trigger texts. */ \
    X(SetChannelTopText, void(int channel, int row, const std::string& text)) \
    X(SetChannelTopZone, void(int channel, bool visible, bool graph)) \
    X(SetAcqTopText, void(int row, const std::string& text)) \
    X(RefreshTopTexts, void()) \
    X(UpdateTriggerTexts, void()) \
    X(ShowTriggerState, void(bool triggered)) \
    X(UpdateAcqModeText, void()) \
    X(UpdateSamplingModeText, void()) \
    X(RepaintMemoryBars, void()) \
    X(SetMemoBars, void(const TMemoBarsData&)) \
    X(ZoomZonesDrawnApart, bool()) \
    X(RelayoutScreensForAutoFormat, void()) \
    /* Roll mode draws every source simply and on the plain screen formats (the sampling mode changed). */ \
    X(SetDisplayForRollMode, void(bool roll)) \
    X(RefreshTriggerIndicator, void()) \
    /* The trigger counter gave a new result (the holdoff's TriggerFreq): the trigger zone names it. */ \
    X(TriggerFrequencyMeasured, void()) \
    /* The signal of a channel was repainted after an evaluation of the pattern search. */ \
    X(RepaintChannel, void(int channel))

// Hooks into the acquisition: restart, point counts, modes and segments.
#define ZS_ACQ_SETTINGS_ACQUISITION_HOOKS(X) \
    X(SetAcqRestartFlags, void()) \
    /* Points per acquisition (Part of the acquisition settings): without the hook the record length, */ \
    /* with the reserve rounded up plus the deskew points and their margins. */ \
    X(AcqPointCount, double(bool withReserve)) \
    X(IsSegmentedAcquisitionMode, bool()) /* "Acq:Mode" is Segmented (false) */ \
    X(IsAverageAcquisitionMode, bool()) /* "Acq:Mode" is Average (false) */ \
    X(CalcMaxNSegments, void()) \
    X(SetEventsAveragingLength, void(int length)) \
    X(DisableAcqModesForSamplingMode, void()) \
    X(FreeSegmentOverlays, void()) \
    X(SetDetectIntervalLabel, void(const std::string& text)) \
    X(RefreshLevelControlsAfterAcquisition, void())

// Hooks into eye-line averaging.
#define ZS_ACQ_SETTINGS_EYE_LINE_HOOKS(X) \
    X(SwitchEyeLineAveraging, void()) \
    X(EyeLineBitCapacity, int()) /* 1024 */ \
    X(StoreEyeLineBitSignals, bool(int bitOffset)) \
    X(ReadEyeLineBitSignals, bool(int bitOffset)) \
    X(EyeLineBitAverageCount, int(int bitOffset))

// Hooks into the calibration modules (neutral without the hook).
#define ZS_ACQ_SETTINGS_CALIBRATION_HOOKS(X) \
    X(DitherVcxoCalibration, double()) /* "DitherVCXO" */ \
    X(FreqCountTuningPpm, double()) /* "TuneFCount" (0) */ \
    X(TriggerZeroTimeCorrection, double(int input)) /* (0) */ \
    X(RefreshRealTimeTimeCorrection, void()) \
    /* The all-channels band selector of the adjustment settings follows the channels' bands. */ \
    X(UpdateAllChannelsBand, void())

// Hooks into TDR/TDT (off in this program: every channel shows volts).
#define ZS_ACQ_SETTINGS_TDR_HOOKS(X) \
    X(GetTdrVertScaleOfChannel, int(int channel)) /* 0 volts, 1 Rho, 2 Ohm, 3 gain */ \
    X(IsTdrMode, bool()) \
    X(TdrHorizontalUnit, int()) /* 0 time, 2 metres, 3 feet, 4 inches */ \
    X(TimeToDistance, double(int unit, double seconds)) \
    X(DistanceToTime, double(int unit, double distance))

// Hooks into the pattern search.
#define ZS_ACQ_SETTINGS_PATTERN_SEARCH_HOOKS(X) \
    /* The settings of later modules a pattern search changes, by TPatternSearchStep. */ \
    X(SetPatternSearchSettings, void(int step)) \
    /* Shows the pattern search modally; its steps are called per acquisition until it closes. */ \
    X(RunFindPatternForm, void(TFindPatternTrig&)) \
    X(SetRegisterTimerEnabled, void(bool enabled)) \
    X(IsRegisterTimerEnabled, bool())

// clang-format on

struct TAcqSettingsWindowHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_WINDOW_HOOKS)
};

struct TAcqSettingsLinkHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_LINK_HOOKS)
};

struct TAcqSettingsDisplayHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_DISPLAY_HOOKS)
};

struct TAcqSettingsAcquisitionHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_ACQUISITION_HOOKS)
};

struct TAcqSettingsEyeLineHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_EYE_LINE_HOOKS)
};

struct TAcqSettingsCalibrationHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_CALIBRATION_HOOKS)
};

struct TAcqSettingsTdrHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_TDR_HOOKS)
};

struct TAcqSettingsPatternSearchHooks {
    ZS_HOOK_GROUP(ZS_ACQ_SETTINGS_PATTERN_SEARCH_HOOKS)
};

// Every hook of the acquisition settings, by the module it reaches.
struct TAcqSettingsHooks {
    TAcqSettingsWindowHooks Window;
    TAcqSettingsLinkHooks Link;
    TAcqSettingsDisplayHooks Display;
    TAcqSettingsAcquisitionHooks Acquisition;
    TAcqSettingsEyeLineHooks EyeLine;
    TAcqSettingsCalibrationHooks Calibration;
    TAcqSettingsTdrHooks Tdr;
    TAcqSettingsPatternSearchHooks PatternSearch;
};

}  // namespace zs
