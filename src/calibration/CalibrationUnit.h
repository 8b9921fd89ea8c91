#pragma once
// The calibration and service tools as the program starts them: their services installed into the
// earlier modules' hooks.
#include "calibration/CalibrationTier.h"

namespace zs {

void InstallCalibrationUnit(TCalibrationTier& st);

}  // namespace zs
