#pragma once
// The state of the calibration module, one member of the program state.
namespace zs {

struct TCalibrationState {};

}  // namespace zs
