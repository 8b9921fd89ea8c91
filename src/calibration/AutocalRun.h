#pragma once
// The starts of the three calibrations in the program: the set-up of the run (run state, undo group, the
// interpolator, the time corrections), the window until it closes, and what each end leaves behind (the
// values read back from the instrument, the time table written and read back, the converter
// coefficients restored, the report file).
#include <string>
#include <vector>

namespace zs {

struct TCalibrationTier;
class IAutocalPort;

// True when the window closed with OK.
bool StartChannelCalibration(TCalibrationTier& st, int request, bool fromControl, bool autoClose);
bool StartTimebaseCalibration(TCalibrationTier& st, int request, bool offerShortMode, bool autoClose);
bool StartAdcCalibration(TCalibrationTier& st, int channel, int band, bool adjustMode, bool autoClose, int mode);
// Mode 0 walks every channel and band with a full calibration and stops at the first that fails.
bool RunAdcCalibrations(TCalibrationTier& st, int channel, bool adjustMode, bool autoClose, int mode);
// Writes the time table to the instrument, entry by entry with its end mark; false (module read back,
// the reason in `error`) when an answer is not the code written.
bool WriteTimeTable(TCalibrationTier& st, IAutocalPort& port, const std::vector<double>& table, std::string& error);
// The report of the last run of a kind, in the data folders.
std::string AutocalReportPath(TCalibrationTier& st, int kind);

// An acquisition for the running calibration when it is of this kind (TAutocalKind).
void StepRunningCalibration(TCalibrationTier& st, int kind);

void InstallAutocalibration(TCalibrationTier& st);

}  // namespace zs
