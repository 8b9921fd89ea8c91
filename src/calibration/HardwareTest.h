#pragma once
// The hardware test settings: "RampDAC:" drives one DAC of the self-test list with a code or a ramp,
// "RampTest:" reads and writes FPGA registers, singly or in cycles. Also the table of named
// initialisation sequences for the converter test patterns.
#include <string>
#include <vector>

#include "calibration/CalibrationTier.h"

namespace zs {

constexpr int kRampDacItems = 20;

// DAC code and voltage for a DAC of the given voltage range (0: none); the code is kept within 0..65535.
double RampDacVoltageOfCode(int code, double range, bool bipolar);
int RampDacCodeOfVoltage(double volts, double range, bool bipolar);
// The DAC registers of the "RampDAC:Select" items: not known for any model, so the list is empty and
// every item addresses register 0.
const std::vector<int>& RampDacRegisterList();
int RampDacRegisterOfItem(int item);

// One step of an initialisation sequence: kind 0 writes Value into FPGA register Target, kind 1 writes the
// byte Value into the DAC with index Target of the self-test DAC list. An end mark closes every sequence.
struct TInitStep {
    int Kind = 0;
    int Target = 0;
    int Value = 0;
};
constexpr int kInitStepFpga = 0;
constexpr int kInitStepDac = 1;
constexpr int kInitStepEnd = 2147483647;  // in Target
// FPGA step values standing for RampTest:MeanCode1 and RampTest:MeanCode2 (times 16).
constexpr int kInitValueMeanCode1 = 64197;
constexpr int kInitValueMeanCode2 = 64198;

struct TInitSequence {
    std::string Name;
    std::vector<TInitStep> Steps;  // the last is the end mark
};
const std::vector<TInitSequence>& InitSequences();
// The value a step writes, with the mean-code stand-ins replaced by the settings.
int InitStepValue(const TCalibrationTier& st, const TInitStep& step);

void CreateRampDACCommands(TCalibrationTier& st);
void CreateRampTestCommands(TCalibrationTier& st);
// After a change of "RampDAC:Select": the DAC's range and flags from the model's list, the voltage
// editor's limits and steps, the instrument's check of the register, then the mode action.
void ApplyRampDacSelection(TCalibrationTier& st);
// The enable rules of "RampDAC:Mode": the code only in Manual, the voltage only in Manual with a range.
bool RampDacDataEditable(bool cycleMode);
bool RampDacVoltageEditable(bool cycleMode, double range);

// The hardware test windows are not part of the program, so no hardware test ever runs.
bool IsAnyHwTestRunning(const TCalibrationTier& st);

}  // namespace zs
