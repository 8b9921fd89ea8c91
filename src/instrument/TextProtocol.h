#pragma once
// The instrument's side of the text-command protocol: a command line goes out over USB or the LAN
// (CR LF at the end, in the instrument's single-byte code page) after any running acquisition stream
// is stopped, and an answer line comes back with its time-out and, when asked, the busy-instrument
// and lost-communication dialogs. The modules send and query through core/TextCommands.h, which this
// transport is wired into.
#include <string>

#include "core/TextCommands.h"

namespace zs {

struct TInstrumentTier;

// A command line as the instrument's single-byte code page has it (characters it lacks become "?").
std::string ToAnsiCodePage(const std::string& utf8);

// The transport behind SendCommand and ReadAnswer.
bool SendCommandOverLink(TInstrumentTier& st, const std::string& Text, bool KeepSeries);
std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive);
// The same, waiting over LAN at most lanWaitMs instead of the answer time-out.
std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive, int lanWaitMs);

}  // namespace zs
