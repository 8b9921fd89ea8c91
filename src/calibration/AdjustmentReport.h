#pragma once
// The coefficients of the three calibration flash modules for the system information report: a copy of
// the modules (factory or instrument) read apart from the adjustment settings, so that the settings and
// their unsaved changes stay as they were.
#include "calibration/CalibrationTier.h"
#include "core/SysInfoReport.h"

namespace zs {

// The coefficients of one set of module values (keys as after the module prefixes).
TAdjustmentCoefficients AdjustmentCoefficientsOf(const std::array<std::map<std::string, double>, 3>& modules);
// Reads the three modules' copy (fcAdjust or fcCalibre) from the instrument and hands its coefficients to
// `then`; ok false (and the reason in the modules' errors) when a module could not be read. The working
// values, the settings, their change flags and the interpolator stay as they were. The reads go on with
// the instrument's answers as they come (CarryLinkWork: a window's button goes on in `then`, the window and
// the clients meanwhile); where work is not carried they run to their end here.
void ReadAdjustmentCopyApartThen(TCalibrationTier& st, int copy, TAdjustmentThen then);

void InstallAdjustmentReport(TCalibrationTier& st);

}  // namespace zs
