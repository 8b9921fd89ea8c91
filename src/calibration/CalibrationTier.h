#pragma once
// The program state up to calibration and the service tools.
#include "calibration/CalibrationState.h"
#include "integrity/IntegrityTier.h"

namespace zs {

struct TCalibrationTier : TIntegrityTier {
    TCalibrationState Calibration;
};

}  // namespace zs
