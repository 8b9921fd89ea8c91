#pragma once
// The text-command protocol as every module uses it: one command line to the instrument and, for a
// query, one answer line back over the current link. The typed routines below are what every unit
// uses; a failed exchange sets the communication-error flag, which the acquisition step turns into a
// reconnection. The link itself (USB, LAN, the drain of a running stream) belongs to the instrument
// module, which is wired into TLinkState when the program state is made. Everything runs on the main
// thread and every read has its time-out.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/CurrentInterface.h"

namespace zs {

struct TCoreTier;

// The link as the modules see it: which interface is in use, the communication-error flag, and the
// instrument module's line transport. Without a transport nothing is sent and every answer is
// "Not Pribor", as without an instrument.
struct TLinkState {
    TCurrentInterface CurrentInterface;
    bool CommErrorFlag = false;
    // Sends one line (without its CR LF); KeepSeries: the command belongs to the running series of
    // acquisitions, false restarts the series.
    std::function<bool(const std::string& text, bool keepSeries)> SendCommand;
    // One marked answer; Interactive allows the busy-instrument and lost-communication dialogs.
    std::function<std::string(bool interactive)> ReadAnswer;
    // The hourglass during a query's fixed wait.
    std::function<void(bool busy)> WaitCursor;
    // The simulated generators follow the link (installed with their settings): all Off with a real
    // instrument, otherwise channel n on generator n with Off disabled.
    std::function<void(bool instrumentConnected)> SetSimulatedGenerators;
};

// What the typed queries return when the answer is not a number.
constexpr int32_t kQueryIntError = -2147483647;
constexpr double kQueryDoubleError = -2147483647.0;

// The marks of an answer: its last character becomes "¶"; a CR just before it becomes "¬".
extern const char* const kAnswerEndMark;
extern const char* const kAnswerCrMark;

bool IsInstrumentConnected(const TLinkState& link);
bool IsInstrumentConnected(const TCoreTier& st);
bool IsCommError(const TCoreTier& st);
void SetCommError(TCoreTier& st);
void ClearCommError(TCoreTier& st);
// Stores the interface and sets the simulated-generator selectors to match.
void DefineInterface(TCoreTier& st, const std::string& aInterface);

// Marks an answer text (UTF-8): "123\r\n" reads "123¬¶"; no characters read "¶".
std::string MarkAnswer(const std::string& text);
// The answer cut before its first "¬".
std::string CutAnswerLine(const std::string& marked);
// A real in a command: at most 8 significant digits, "." and "E" whatever the locale ("2E-11", "0").
std::string FormatCommandReal(double x);
// A whole answer as a number: optional sign and digits (real: "." and an optional exponent).
bool ParseAnswerInt(const std::string& text, int32_t& value);
bool ParseAnswerReal(const std::string& text, double& value);

// KeepSeries: the command belongs to the running series of acquisitions; false restarts the series.
bool SendCommand(TCoreTier& st, const std::string& Text, bool KeepSeries);
// One marked answer over the current link. Interactive allows the busy-instrument and
// lost-communication dialogs.
std::string ReadAnswer(TCoreTier& st, bool Interactive);
std::string ReadAnswerLine(TCoreTier& st, bool Interactive);

void SendCommandInt(TCoreTier& st, const std::string& Cmd, int32_t N, bool KeepSeries);
void SendOnOff(TCoreTier& st, const std::string& Cmd, bool On);
void SendDouble(TCoreTier& st, const std::string& Cmd, bool KeepSeries, double X);
int32_t QueryInt(TCoreTier& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark, bool KeepSeries);
int32_t QueryIntArg(TCoreTier& st, const std::string& Cmd, int32_t N);
bool QueryOnOff(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
bool QueryOnOffArg(TCoreTier& st, const std::string& Cmd, bool On);
double QueryDouble(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
double QueryDoubleArg(TCoreTier& st, const std::string& Cmd, bool KeepSeries, double X);

// The same queries for code that adopts the answer as a setting or calibration value: no value
// (and the communication-error flag set) when the exchange failed, and no value without an
// instrument, so that an error value or a stand-in never becomes a setting.
std::optional<int32_t> TryQueryInt(TCoreTier& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark,
                                   bool KeepSeries);
std::optional<double> TryQueryDouble(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
std::optional<bool> TryQueryOnOff(TCoreTier& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries);
// One query line and its answer line. Without an instrument nothing is sent and there is no value; an
// answer that stands for a failed exchange gives no value and sets the communication-error flag.
std::optional<std::string> TryQueryLine(TCoreTier& st, const std::string& Query, bool KeepSeries);

// The answer words that stand for a failed exchange ("Timeout", "Disconnect", "Disconnection",
// "Not Pribor"), compared without regard to case.
bool IsLinkErrorAnswer(const std::string& answer);

}  // namespace zs
