#pragma once
// The program state up to calibration and the service tools.
#include "integrity/IntegrityTier.h"
#include "calibration/CalibrationState.h"

namespace zs {

struct TCalibrationTier : TIntegrityTier {
    TCalibrationState Calibration;
};

}  // namespace zs
