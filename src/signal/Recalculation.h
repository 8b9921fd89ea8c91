#pragma once
// Recalculation of dependent signals: which math functions have become invalid (an operand vanished or
// changed, or their own settings changed), computing those whose operands are ready in dependency
// order, and telling the user about functions whose operands wait on each other. Also the settings
// signatures this relies on and a few small operations of the same unit.
#include <cstdint>
#include <exception>
#include <string>

namespace zs {

struct TSignalState;

// Operand k (1..4) of function signal s (4..7); snNone past the function's operand count.
int FunctionArgument(TSignalState& sg, int k, int sn);
bool SomeArgumentAbsent(TSignalState& sg, int sn);
bool ArgumentsChanged(TSignalState& sg, int sn);
bool ArgumentsReady(TSignalState& sg, int sn);

// Ages or switches off dependent functions (per acquisition, before the recalculation).
void SostaritjIliOtklFuncSpectrGdeNado(TSignalState& sg);
// Gives the channels and functions (Ch1..F4) the status "absent".
void MarkChannelAndFunctionSignalsAbsent(TSignalState& sg);
// Computes what can be computed (after the new data are in).
void ReCalculateFuncAndSpectrGdeNado(TSignalState& sg);
// Computes and draws one function F1..F4 and returns its success.
bool CalcAndDrawFuncOrSpectr(TSignalState& sg, int sn);

// A change detector over the settings a signal was computed (or, per zoom zone, painted) with.
int32_t FunctionSettingsSignature(TSignalState& sg, int sn);
int32_t ZoomSettingsSignature(TSignalState& sg, int sn, int zone);

// The fractional index where the displayed values at index - 1 and index cross level.
double CrossingPointOfZoomValue(TSignalState& sg, int sn, int index, double level);
// An error message box with one OK button.
void ShowErrorMessage(TSignalState& sg, const std::string& text);
double ZoomLeftInDivisions(double factor, double centre);
// Shows the busy cursor and waits until ms milliseconds have passed.
void WaitWithHourglass(TSignalState& sg, int ms);

// Raised by GenerateDivisionByZero: the integer division by zero the service menu asks for, reported by
// the exception dialog at the top of the message loop.
class EDivByZero : public std::exception {
public:
    const char* what() const noexcept override { return "Division by zero"; }
};
// The service menu's deliberate runtime error. It throws at once: no division is made (that would trap
// the process) and no setting is changed on the way.
[[noreturn]] void GenerateDivisionByZero();

}  // namespace zs
