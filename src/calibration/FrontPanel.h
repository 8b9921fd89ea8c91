#pragma once
// The front-panel probe module: found after connection, it tells which channel inputs hold a probe and
// raises an alarm when that changes; the program then reads its converter codes, moves the alarm windows
// around them, shows the probe labels and powers the probes. Every repeat is bounded: a module that stops
// answering properly is given up (absent) and reported, never waited on without end.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibration/CalibrationTier.h"
#include "common/Stat.h"

namespace zs {

constexpr int kFrontPanelAlarmRounds = 4;
// A probe is taken as present below the lower code and as gone from the upper code on; between the two
// an input keeps its state, so a code near the threshold does not make the label flicker.
constexpr int kProbePresentBelow = 62000;
constexpr int kProbeAbsentFrom = 62768;

// The converter slot of Ch1..Ch4 (also its alarm bit).
constexpr std::array<int, 4> kProbeSlotOfChannel{4, 5, 2, 3};
// The channel of a converter slot, or -1.
int ProbeChannelOfSlot(int slot);

// "32 41 0A" -> {0x32, 0x41, 0x0A}; none unless exactly n numbers of 0..FF come.
std::optional<std::vector<int>> ParseProbeBytes(const std::string& answer, size_t n);
bool NextPresence(bool present, int code);

bool DetectFrontPanel(TCalibrationTier& st);
bool IsFrontPanelPresent(const TCalibrationTier& st);
// The eight converter codes ("2 60 0" and "2 60 1", high byte first); none after a failed exchange
// (which marks the module absent and reports it).
std::optional<std::array<int, 8>> ReadFrontPanelAdcCodes(TCalibrationTier& st);
// The periodic reading: presence from the codes; without the module every input is empty.
void ReadFrontPanelProbeState(TCalibrationTier& st);
// Handles the alarm when forced or when the instrument reports one; skipped with a communication error.
void PollFrontPanel(TCalibrationTier& st, bool force);
void HandleFrontPanelAlarm(TCalibrationTier& st, bool force);
// The same in steps the main loop makes (the reminder's check polls, a stream's alarm is handled), never
// waiting: true once the work is over. The module's work goes one at a time; whichever step comes goes
// on with the one that runs.
bool StepFrontPanelPoll(TCalibrationTier& st);
bool StepFrontPanelAlarm(TCalibrationTier& st);
// Breaks the running acquisition and leaves the module 50 ms to settle: the alarm is handled by
// ServeFrontPanelAlarmAfterBreak (the main tick) once they have passed, so the wait holds no event.
void PollFrontPanelAfterBreak(TCalibrationTier& st);
void ServeFrontPanelAlarmAfterBreak(TCalibrationTier& st);
// The labels and, with the module, the supplies of the present inputs ("2 93 0 <bits> 3C 3C 3C").
void ApplyProbePresence(TCalibrationTier& st);
// The alarm window around a code: 100 either side, within 0..65535.
int AlarmWindowLower(int code);
int AlarmWindowUpper(int code);
// "2 70 <slot> hh hl lh ll" for the window lower..upper.
std::string AlarmWindowCommand(int slot, int lower, int upper);

// The test window's work, without the window: each gives the text it adds to the memo. What asks the module
// goes on with its answers as they come (CarryLinkWork: the window and the clients go on meanwhile) and hands
// its text to `then` then.
// A statistics run takes this many readings.
constexpr int kProbeTestReadings = 40;
struct TProbeTestSession {
    std::array<TStat, 8> Sts;
    int Counter = 0;
    bool Running = false;
};
using TProbeTextThen = std::function<void(const std::string& text)>;
void ProbeTestReadId(TCalibrationTier& st, TProbeTextThen then);
std::string ProbeTestStartText(TProbeTestSession& s);
// The two answers of one reading of the statistics run, as they came.
void ProbeTestReadCodes(TCalibrationTier& st, std::function<void(const std::string& a, const std::string& b)> then);
// One reading of the statistics run from those answers; done is set after the last (the statistics are then
// appended).
std::string ProbeTestTick(TProbeTestSession& s, const std::string& a, const std::string& b, bool& done);
void ProbeTestGetAlarm(TCalibrationTier& st, TProbeTextThen then);
void ProbeTestAdcCodes(TCalibrationTier& st, TProbeTextThen then);
std::string ProbeTestSetFrames(TCalibrationTier& st);
void ProbeTestSetSupply(TCalibrationTier& st, bool on);

void ShowProbeTestWindow(TCalibrationTier& st);
void InstallFrontPanel(TCalibrationTier& st);

}  // namespace zs
