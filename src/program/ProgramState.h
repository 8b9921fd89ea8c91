#pragma once
// The whole program state: every module's tier, from the settings framework up to calibration. Base
// classes are built from the bottom tier up and freed in reverse, so the modules' state is created in
// module order and freed in reverse. main() and every test make their own.
#include "calibration/CalibrationTier.h"
#include "program/AfterAcquisition.h"

namespace zs {

struct TProgramState : TCalibrationTier {
    // Wires the calls of each module into the modules built on top of it.
    TProgramState();
    // An after-acquisition pass that a step left unfinished.
    TAfterAcquisitionProgress AfterAcquisition;
};

}  // namespace zs
