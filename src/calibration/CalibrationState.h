#pragma once
// The state of the calibration module, one member of the program state.
namespace zs {

struct TCalibrationState {
    // The timebase calibration flag "InstallCDR": the connected instrument has clock-data recovery.
    // Read from the instrument's calibration flash once that module exists; until then no flash has
    // been read and the flag stays off.
    bool InstallCDR = false;
};

}  // namespace zs
