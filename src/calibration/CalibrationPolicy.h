#pragma once
// What the calibrations share: the question before a self-calibration and the start of the chosen
// calibrations, and the switches of the channels a calibration step acquires.
#include <string>

#include "calibration/CalibrationTier.h"

namespace zs {

enum TAutocalAnswer : int { aaBoth = 0, aaChannels = 1, aaTimebase = 2, aaNone = 3 };

// The reason's text: 5 power-on, 6 temperature change, 7 calibration period; empty for any other.
std::string AutocalReasonText(TCalibrationTier& st, int reason);
// The whole question: reason text, a blank line and the two instruction texts.
std::string AutocalQuestionText(TCalibrationTier& st, int reason);
// "Confirm Autocalibration" with the buttons Both (default), Channels, Timebase, None: the window's dialog.
int ShowConfirmAutocalDlg(TCalibrationTier& st, const std::string& text);
// The same question through the dialog service (headless and non-interactive runs): None unless answered.
int AskAutocalConfirmation(TCalibrationTier& st, const std::string& text);
// Asks, then runs the timebase calibration, the channel calibration or both (timebase first).
void RunAutoCalibration(TCalibrationTier& st, int reason, bool fromControl);
// The reminder's request: with the window's loop (PostAutoCalibration) the question and the calibrations
// wait for it, else they run at once. The reminder runs inside the acquisition's refresh pass, and a
// calibration started there would wait for acquisitions that the pass it sits in holds back.
void RequestAutoCalibration(TCalibrationTier& st, int reason);
// Runs the requested self-calibration unless an acquisition step, a remote line or a calibration is under
// way; false while it still waits for that.
bool RunPendingAutoCalibration(TCalibrationTier& st);

// channels: bit n for Ch<n+1>.
void SetCalibrationChannelSwitches(TCalibrationTier& st, unsigned channels, bool display);

void InstallCalibrationPolicy(TCalibrationTier& st);

}  // namespace zs
