#pragma once
// The state of the calibration module, one member of the program state.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "calibration/AccessCodes.h"

namespace zs {

class TAutocalSession;
class TAutocalSimPlant;
enum class TAutocalEnd : int;
struct TProgramState;

struct TCalibrationHooks {
    // Shows the window of a run modally until it closes and returns how it closed; installed by the
    // window. Without it (headless), the run steps itself through acquisitions until it closes.
    std::function<TAutocalEnd(TAutocalSession&)> RunAutocalWindow;
    // Utility > Probe Test asks this before it opens the probe test window: the access prompt unless
    // access is granted (demo mode grants at once); true with access. Installed by the window.
    std::function<bool(TProgramState&)> GrantProbeTestAccess;
};

std::shared_ptr<TAutocalSimPlant> MakeDemoPlant();

struct TCalibrationState {
    TCalibrationHooks Hooks;
    // The run whose window is shown: the end of every acquisition steps it.
    TAutocalSession* Running = nullptr;
    // A calibration window exists (the periodic checks and the TDR normalization wait).
    bool CalibrationRunning = false;
    // The timebase calibration's window exists: no time corrections meanwhile.
    bool TimeCorrectionsSuppressed = false;
    bool TimebaseCalibrationStarted = false;
    // The current real-time correction (seconds) and the last interpolator amplitude measured.
    double RealTimeCorrection = 0;
    int LastInterpAmplitude = 0;
    // Values of settings not registered (kept so that a run can read back what it wrote).
    std::map<std::string, double> LooseValues;
    // The simulated instrument's analogue side, which the calibrations of demo mode work against.
    std::shared_ptr<TAutocalSimPlant> DemoPlant = MakeDemoPlant();
    // Where the report of the last run went.
    std::string LastReportFile;
    // The access prompts of the service entries: granted access and try counters for this run.
    TAccessState Access;
};

}  // namespace zs
