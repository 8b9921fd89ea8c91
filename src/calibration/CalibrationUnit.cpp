/*
 * Installs the four calibration services into the shared program state, one after another,
 * adjustment tree first and adjustment report last.
 */
#include "calibration/CalibrationUnit.h"

#include "calibration/AdjustmentReport.h"
#include "calibration/AdjustmentTree.h"
#include "calibration/CalibrationPolicy.h"
#include "calibration/FrontPanel.h"

namespace zs {

void InstallCalibrationUnit(TCalibrationTier& st) {
    InstallAdjustmentTree(st);
    InstallCalibrationPolicy(st);
    InstallFrontPanel(st);
    InstallAdjustmentReport(st);
}

}  // namespace zs
