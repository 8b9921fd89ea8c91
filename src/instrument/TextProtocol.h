#pragma once
// The text-command protocol: one command line to the instrument (CR LF at the end) and, for a query,
// one answer line back over the current link. The typed routines below are what every unit uses;
// a failed exchange sets the communication-error flag, which the acquisition step turns into a
// reconnection. Everything runs on the main thread and every read has its time-out.
#include <cstdint>
#include <optional>
#include <string>

namespace zs {

struct TProgramState;
struct TInstrumentState;

// What the typed queries return when the answer is not a number.
constexpr int32_t kQueryIntError = -2147483647;
constexpr double kQueryDoubleError = -2147483647.0;

// The marks of an answer: its last character becomes "¶"; a CR just before it becomes "¬".
extern const char* const kAnswerEndMark;
extern const char* const kAnswerCrMark;

bool IsInstrumentConnected(const TInstrumentState& s);
bool IsInstrumentConnected(const TProgramState& st);
bool IsCommError(const TProgramState& st);
void SetCommError(TProgramState& st);
void ClearCommError(TProgramState& st);
// Stores the interface and sets the simulated-generator selectors to match.
void DefineInterface(TProgramState& st, const std::string& aInterface);

// Marks an answer text (UTF-8): "123\r\n" reads "123¬¶"; no characters read "¶".
std::string MarkAnswer(const std::string& text);
// The answer cut before its first "¬".
std::string CutAnswerLine(const std::string& marked);
// A command line as the instrument's single-byte code page has it (characters it lacks become "?").
std::string ToAnsiCodePage(const std::string& utf8);
// A real in a command: at most 8 significant digits, "." and "E" whatever the locale ("2E-11", "0").
std::string FormatCommandReal(double x);
// A whole answer as a number: optional sign and digits (real: "." and an optional exponent).
bool ParseAnswerInt(const std::string& text, int32_t& value);
bool ParseAnswerReal(const std::string& text, double& value);

// KeepSeries: the command belongs to the running series of acquisitions; false restarts the series.
bool SendCommand(TProgramState& st, const std::string& Text, bool KeepSeries);
// One marked answer over the current link. Interactive allows the busy-instrument and
// lost-communication dialogs.
std::string ReadAnswer(TProgramState& st, bool Interactive);
std::string ReadAnswerLine(TProgramState& st, bool Interactive);

void SendCommandInt(TProgramState& st, const std::string& Cmd, int32_t N, bool KeepSeries);
void SendOnOff(TProgramState& st, const std::string& Cmd, bool On);
void SendDouble(TProgramState& st, const std::string& Cmd, bool KeepSeries, double X);
int32_t QueryInt(TProgramState& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark, bool KeepSeries);
int32_t QueryIntArg(TProgramState& st, const std::string& Cmd, int32_t N);
bool QueryOnOff(TProgramState& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
bool QueryOnOffArg(TProgramState& st, const std::string& Cmd, bool On);
double QueryDouble(TProgramState& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
double QueryDoubleArg(TProgramState& st, const std::string& Cmd, bool KeepSeries, double X);

// The same queries for code that adopts the answer as a setting or calibration value: no value
// (and the communication-error flag set) when the exchange failed, and no value without an
// instrument, so that an error value or a stand-in never becomes a setting.
std::optional<int32_t> TryQueryInt(TProgramState& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark,
                                   bool KeepSeries);
std::optional<double> TryQueryDouble(TProgramState& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
std::optional<bool> TryQueryOnOff(TProgramState& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);

// The answer words that stand for a failed exchange ("Timeout", "Disconnect", "Disconnection",
// "Not Pribor"), compared without regard to case.
bool IsLinkErrorAnswer(const std::string& answer);

}  // namespace zs
