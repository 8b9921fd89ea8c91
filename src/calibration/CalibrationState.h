#pragma once
// The state of the calibration module, one member of the program state: the adjustment settings of the
// three flash modules and what the service tools keep for the run of the program.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/HookList.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/SettingsSenders.h"

#include "calibration/AccessCodes.h"

namespace zs {

class TAppleHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TLabelApplHandler;
class TSideCommandAppleHandler;
class TIntEditApplHandler;
class TDoubleEditApplHandler;
struct TProgramState;
class TAutocalSession;
class TAutocalSimPlant;
enum class TAutocalEnd : int;
struct TProgramState;

// One value setting of a flash module: the module, its key after the module prefix ("Ch2:Middle:Brnch5:Gain")
// and its handler. The key is the instrument's key as well.
struct TAdjustmentValue {
    int Module = camVertical;
    std::string Key;
    TFlashValueKind Kind = TFlashValueKind::Int;
    TAppleHandler* Handler = nullptr;
};

// The hooks of TCalibrationHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_CALIBRATION_HOOKS(X)                                                                               \
    /* The calibrations. kind: 2 a panel control, 3 program code or setup replay, 4 a remote client, */       \
    /* 5..7 the self-calibration reasons; autoClose: the calibration window closes by itself when done. */    \
    X(StartChannelCalibration, void(int kind, bool fromControl, bool autoClose))                              \
    X(StartTimebaseCalibrationRun, void(int kind, bool offerShortMode, bool autoClose))                       \
    X(StartAdcCalibration, void(int item, int kind)) /* item of "Shadow:ADCCal" */                            \
    /* The window. */                                                                                         \
    /* Shows the window of a run modally until it closes and returns how it closed. Without it (headless), */ \
    /* the run steps itself through acquisitions until it closes. */                                          \
    X(RunAutocalWindow, TAutocalEnd(TAutocalSession&))                                                        \
    X(AdjustmentMenuShown, bool()) /* in either side-menu slot (false) */                                     \
    X(RebindAdjustmentMenus, void()) /* every slot holding the adjustment menu */                             \
    X(RewriteAdjustmentCaptions, void()) /* calibrator voltage and ADC button captions */                     \
    X(RefreshBranchInfo, void(int channel)) /* re-lists when the window is shown */                           \
    X(IsAdjustmentMenuItemTicked, bool()) /* the main window's Adjustment item (false) */                     \
    /* The confirmation before a self-calibration: 0 Both, 1 Channels, 2 Timebase, 3 None. */                 \
    X(ShowConfirmAutocalDlg, int(const std::string& text))                                                    \
    /* Has the window's loop run RunPendingAutoCalibration from an event of its own, outside the */           \
    /* acquisition tick (a calibration inside it would wait for ticks that its own tick holds back). */        \
    X(PostAutoCalibration, void())                                                                            \
    X(ShowProbeTestWindowModal, void())                                                                       \
    /* Utility > Probe Test asks this before it opens the probe test window: the access prompt unless */      \
    /* access is granted (demo mode grants at once); true with access. Installed by the window. */            \
    X(GrantProbeTestAccess, bool(TProgramState&))
// clang-format on

// Services of later modules and of the window; each is skipped (or answers its neutral value) while empty.
struct TCalibrationHooks {
    ZS_HOOK_GROUP(ZS_CALIBRATION_HOOKS)
};

// The front-panel probe module's work that the main loop carries in steps, one at a time: the periodic
// poll (the alarm query, then the alarm), the alarm after an acquisition break, the probe state after a
// stream's alarm.
enum class TFrontPanelWork : uint8_t { None, Poll, Alarm, ProbeState };
struct TFrontPanelSteps {
    TFrontPanelWork Kind = TFrontPanelWork::None;
    int Phase = 0;
    bool Force = false;  // the first round treats every input as flagged
    int Round = 0;
    std::array<bool, 4> Present{};  // what the rounds found so far
    std::array<bool, 4> Flagged{};
    std::vector<int> FirstCodes;  // the answer to "2 60 0" until "2 60 1" has come
    TLinkExchange Getalarm;
    TProbeExchange Ask;
};

// The front-panel probe module.
struct TFrontPanelState {
    bool Detected = false;
    bool Absent = false;            // stopped answering: given up until the next detection
    std::array<bool, 4> Present{};  // a probe on Ch1..Ch4
    std::array<int, 4> LastCode{65535, 65535, 65535, 65535};
    bool Supply12V = true;  // the test window's "+12 V" choice
    std::string LastError;  // why the last exchange failed (empty after a success)
    // An alarm to handle once the module has settled after an acquisition break.
    std::optional<std::chrono::steady_clock::time_point> AlarmAfterBreakDue;
    TFrontPanelSteps Work;
};

// The hardware test settings the module reaches, and the selected DAC's range (0: none) and flags.
struct THardwareTestState {
    TRadioSwApplHandler* DacSelect = nullptr;
    TIntEditApplHandler* DacInitData = nullptr;
    TDoubleEditApplHandler* DacInitVoltage = nullptr;
    TRadioSwApplHandler* DacMode = nullptr;
    TRadioSwApplHandler* FpgaOperat = nullptr;
    TIntEditApplHandler* FpgaAddress = nullptr;
    TIntEditApplHandler* FpgaData = nullptr;
    TIntEditApplHandler* MeanCode1 = nullptr;
    TIntEditApplHandler* MeanCode2 = nullptr;
    double DacRange = 0;
    bool DacBipolar = false;
    bool DacInvert = false;
};
std::shared_ptr<TAutocalSimPlant> MakeDemoPlant();

struct TCalibrationState {
    TCalibrationHooks Hooks;
    // Every value setting of the three modules, in the order of creation, and their index by module and key.
    std::vector<TAdjustmentValue> Values;
    std::map<std::string, size_t> ValueIndex;  // upper-case module prefix + key
    // Values being taken from a module read: no write-through and no change mark.
    int Loading = 0;
    // A copy of the modules is being read for a report: the settings do not take it.
    int ReadingApart = 0;
    // Set while an instrument answer is being adopted: the adoption writes nothing through again.
    int Adopting = 0;
    // Set while program code sets values whose answers it does not read back (a calibration's step): their
    // write-throughs go on with the answers once they have come, as a user's edits do.
    int CarriedWrites = 0;
    // Set while the zero-time split sets Common and the deltas: the absolute times go out once at the end.
    int HoldZeroTimeWrite = 0;
    std::array<double, 4> LastReadZeroTimes{};
    bool TimebaseCalibrationStarted = false;
    int InterpAmplitude100 = 40000;
    int AllChsBandGuard = 0;
    int RunTimeErrorGuard = 0;
    // The display state saved before phasing is switched on, per channel.
    struct TPhasingSaved {
        double Scale = 0, PersistTime = 0;
        int Persistence = 0, Style = 0;
        bool Display = false;
    };
    std::array<TPhasingSaved, 4> PhasingSaved{};
    bool PhasingDot3x3 = false;
    bool PhasingSavedValid = false;
    bool ClosingDown = false;
    // Set when the last write-through was not taken by the instrument.
    bool LastWriteFailed = false;
    // Calibration runs under way (TCalibrationRunWrites) and the modules their own writes went to.
    int RunWrites = 0;
    std::array<bool, 3> RunWrote{};
    double ValueBefore = 0;  // the value a setting had before the change being written through
    // The instrument temperature the self-calibration check read last ("Calibr:Temperature").
    double LastTemperature = 0;

    // Handlers the module reaches often.
    TOnOffAppleHandler* AdjCalVolt = nullptr;
    TRadioSwApplHandler* AllChsBand = nullptr;
    TRadioSwApplHandler* AdjChannel = nullptr;
    TRadioSwApplHandler* AdjBand = nullptr;
    TLabelApplHandler* Amplit100 = nullptr;
    TLabelApplHandler* LastAmplit = nullptr;
    std::array<std::array<TSideCommandAppleHandler*, 5>, 4> ModuleCommands{};  // module x word

    TFrontPanelState FrontPanel;
    THardwareTestState HardwareTest;

    // The autocalibrations. The run whose window is shown: the end of every acquisition steps it.
    TAutocalSession* Running = nullptr;
    // A calibration window exists (the periodic checks and the TDR normalization wait).
    bool CalibrationRunning = false;
    // The reason of a self-calibration the reminder asked for (0: none), asked and run from the window's
    // loop, and whether its question or its calibrations are under way.
    int PendingAutoCalReason = 0;
    bool AutoCalibrationUnderWay = false;
    // The timebase calibration's window exists: no time corrections meanwhile.
    bool TimeCorrectionsSuppressed = false;
    // The current real-time correction (seconds) and the last interpolator amplitude measured.
    double RealTimeCorrection = 0;
    int LastInterpAmplitude = 0;
    // The simulated instrument's analogue side, which the calibrations of demo mode work against.
    std::shared_ptr<TAutocalSimPlant> DemoPlant = MakeDemoPlant();
    // Where the report of the last run went.
    std::string LastReportFile;
    // The access prompts of the service entries: granted access and try counters for this run.
    TAccessState Access;
};

}  // namespace zs
