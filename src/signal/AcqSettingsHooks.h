#pragma once
// Services of later modules that the acquisition settings (channels, timebase, trigger, holdoff and
// the pattern lists) call. Each is installed by the module that provides it; an empty hook is skipped,
// and an empty query answers the neutral value given with it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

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

struct TAcqSettingsHooks {
    // --- Start-up and the main window ---
    // Start-up has finished (true without the hook).
    std::function<bool()> IsStartupFinished;
    // Work with an instrument starts or the calibration flash is read: the instrument's state is being
    // read into the settings (false).
    std::function<bool()> IsReadingInstrumentState;
    // The main window's bound editors: the channel knob, the scale and second editors of Ch1/Ch2, the
    // position/delay editor and the time/division editor, each with its large-font label.
    std::function<void(int channel, const std::string& mnemonic, const std::string& label)> BindChannelKnob;
    std::function<void(int channel, const std::string& scaleMnemonic, const std::string& secondMnemonic)>
        BindMainChannelEditors;
    std::function<void(const std::string& mnemonic, const std::string& label)> BindPositionDelayEditor;
    std::function<void(const std::string& mnemonic)> BindTimePerDivEditor;
    std::function<void(const std::string& mnemonic, const std::string& label)> BindTriggerLevelEditor;
    std::function<void()> RefreshTimebaseControls;
    std::function<void()> RefreshMainToolbar;
    // Side menus that follow these settings: the channel menu re-binds its editors, the timebase menu
    // its mode, the trigger menu is closed (roll mode), the utility menus take new bit-rate texts.
    std::function<void(int channel)> RebindChannelSideMenus;
    std::function<void(int mode)> TimebaseSideMenusModeChanged;
    std::function<void()> TimebaseSideMenusUnitsChanged;
    std::function<void()> CloseTriggerSideMenu;
    std::function<void()> UpdateBitRateItemsOfUtilityMenus;
    std::function<void()> RebindAdjustmentSideMenus;
    std::function<void()> RunChannelLayoutForCount;
    // The main window's refresh command.
    std::function<void()> RunMainRefresh;

    // --- The instrument link ---
    // An acquisition stream is running (false).
    std::function<bool()> IsAcqStreaming;
    // The instrument has clock-data recovery (false).
    std::function<bool()> IsCdrInstalled;

    // --- Display ---
    // The top text: a row of a channel's zone, a row of the acquisition zone, the trigger texts.
    std::function<void(int channel, int row, const std::string& text)> SetChannelTopText;
    std::function<void(int channel, bool visible, bool graph)> SetChannelTopZone;
    std::function<void(int row, const std::string& text)> SetAcqTopText;
    std::function<void()> RefreshTopTexts;
    std::function<void()> UpdateTriggerTexts;
    std::function<void(bool triggered)> ShowTriggerState;
    std::function<void()> UpdateAcqModeText;
    std::function<void()> UpdateSamplingModeText;
    std::function<void()> RepaintMemoryBars;
    std::function<void(const TMemoBarsData&)> SetMemoBars;
    std::function<bool()> ZoomZonesDrawnApart;
    std::function<void()> RelayoutScreensForAutoFormat;
    // Roll mode draws every source simply and on the plain screen formats (the sampling mode changed).
    std::function<void(bool roll)> SetDisplayForRollMode;
    std::function<void()> RefreshTriggerIndicator;

    // --- Acquisition ---
    std::function<void()> SetAcqRestartFlags;
    // Points per acquisition (Part of the acquisition settings): without the hook the record length,
    // with the reserve rounded up plus the deskew points and their margins.
    std::function<double(bool withReserve)> AcqPointCount;
    std::function<bool()> IsSegmentedAcquisitionMode;  // "Acq:Mode" is Segmented (false)
    std::function<bool()> IsAverageAcquisitionMode;    // "Acq:Mode" is Average (false)
    std::function<void()> CalcMaxNSegments;
    std::function<void(int length)> SetEventsAveragingLength;
    std::function<void()> DisableAcqModesForSamplingMode;
    std::function<void()> FreeSegmentOverlays;
    std::function<void()> RefreshSampleIntervalNs;
    std::function<void(const std::string& text)> SetDetectIntervalLabel;
    std::function<void()> RefreshLevelControlsAfterAcquisition;

    // --- Eye-line averaging ---
    std::function<void()> SwitchEyeLineAveraging;
    std::function<int()> EyeLineBitCapacity;  // 1024
    std::function<bool(int bitOffset)> StoreEyeLineBitSignals;
    std::function<bool(int bitOffset)> ReadEyeLineBitSignals;
    std::function<int(int bitOffset)> EyeLineBitAverageCount;

    // --- Calibration (values of the calibration modules; neutral without the hook) ---
    std::function<double()> DitherVcxoCalibration;           // "DitherVCXO"
    std::function<double()> FreqCountTuningPpm;              // "TuneFCount" (0)
    std::function<double(int input)> TriggerZeroTimeCorrection;  // (0)
    std::function<void()> RefreshRealTimeTimeCorrection;
    // The all-channels band selector of the adjustment settings follows the channels' bands.
    std::function<void()> UpdateAllChannelsBand;

    // --- TDR/TDT (off in this program: every channel shows volts) ---
    std::function<int(int channel)> GetTdrVertScaleOfChannel;  // 0 volts, 1 Rho, 2 Ohm, 3 gain
    std::function<bool()> IsTdrMode;
    std::function<int()> TdrHorizontalUnit;  // 0 time, 2 metres, 3 feet, 4 inches
    std::function<double(int unit, double seconds)> TimeToDistance;
    std::function<double(int unit, double distance)> DistanceToTime;

    // --- The simulated instrument ---
    std::function<void(int length)> SimSetPatternLength;
    std::function<void(int bit)> SimSetPatternBit;
    std::function<void(bool eventsMode)> SimHoldoffModeChanged;
    std::function<void()> SimPatternOn;

    // --- Windows ---
    std::function<bool(TBitRateListDialog&)> RunBitRateListDialog;
    std::function<bool(TPatternLengthListDialog&)> RunPatternLengthListDialog;
    // The settings of later modules a pattern search changes, by TPatternSearchStep.
    std::function<void(int step)> SetPatternSearchSettings;
    // Shows the pattern search modally; its steps are called per acquisition until it closes.
    std::function<void(TFindPatternTrig&)> RunFindPatternForm;
    std::function<void()> FocusMainSystemPanel;
    std::function<void(bool enabled)> SetRegisterTimerEnabled;
    std::function<bool()> IsRegisterTimerEnabled;
    // The signal of a channel was repainted after an evaluation of the pattern search.
    std::function<void(int channel)> RepaintChannel;
    // The instrument can divide the holdoff events by itself (true).
    std::function<bool()> CanDivideHoldoffEvents;
    // A pause while the link settles (the pattern-lock reset waits 30 ms): milliseconds.
    std::function<void(int ms)> Sleep;
};

}  // namespace zs
