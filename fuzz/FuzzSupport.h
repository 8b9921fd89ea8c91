#pragma once
// What the fuzz targets share: user folders in a temporary folder (set before any state is made, so
// no file is ever written outside it), a dialog service that answers with the default and says
// nothing, the program states the targets work on (made once per process) and the check that stops
// a run with a message when a promise of the program is broken.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/DialogService.h"

namespace zs {
struct TProgramState;
}

namespace zs::fuzz {

// The dialog service of every target: default answers, no output (a fuzzer shows thousands).
class TQuietDialogs : public IDialogService {
public:
    void ShowMessage(const std::string&) override { ++Messages; }
    int Ask(const std::string&, const std::string&, const std::vector<std::string>&, int defaultButton) override {
        ++Questions;
        return defaultButton;
    }
    long Messages = 0;
    long Questions = 0;
};
TQuietDialogs& QuietDialogs();

// The temporary folder of this process (with a trailing "/"): HOME and the XDG folders point into
// it and it is removed when the process ends. Made on the first call.
const std::string& ScratchFolder();

// The program as it runs after its start-up on the simulated instrument "Demo" (a two-channel model,
// so that the second channel's settings take part), with its message loop's work done. The list of
// instruments holds "Demo" only, so no command can switch to a real link.
TProgramState& DemoProgram();

// The program on a four-channel instrument linked over the LAN, without any network: the settings
// are registered and the module hooks installed as at start-up, every command sent takes the next of
// Answers and leaves it in the LAN answer buffer (as the socket reader would), and acquisition data
// is what the target puts in the byte ring.
struct TLinkedInstrument {
    TProgramState* State = nullptr;
    // The reply bytes of the commands to come, in order; a command with none left gets no reply.
    std::vector<std::string> Answers;
    size_t NextAnswer = 0;
};
TLinkedInstrument& LinkedProgram();

// After an input that changed a setting (the undo buffer holds a step), puts every setting back as
// the start-up left them, so that a fault found is a fault of its own input. The replay takes about
// 10 ms; inputs that change nothing skip it. Changes that leave no undo step (commands that act, the
// record length and the other settings kept out of undo) carry over to the next input, so a fault
// that depends on them may not show again when its input runs alone.
void RestoreFactorySetupIfChanged(TProgramState& st);

// A std::logic_error (a failed assertion, an index out of range) that reached the caller: the
// program refuses the input with its message, which is by design for some (an empty command) and a
// fault to look at for others. Each message is written once to the file ZS_FUZZ_FAULTS names;
// under ZS_FUZZ_STRICT=1 the first one stops the run, so that libFuzzer keeps its input.
void LogicFault(const std::logic_error& e);
// Writes the line once to the file ZS_FUZZ_FAULTS names (scripts/fuzz.sh closes the targets' stderr).
void NoteOnce(const std::string& line);

// Runs f as the remote server runs a request: a failure becomes its "ERROR: " reply.
template <class F>
void AsRemoteRequest(F&& f) {
    try {
        f();
    } catch (const std::logic_error& e) {
        LogicFault(e);
    } catch (const std::exception&) {}
}

// The input as text lines (LF ends a line, a CR before it is dropped), at most maxLines.
std::vector<std::string> SplitLines(std::string_view text, size_t maxLines);
// Writes the bytes to a file in the scratch folder and returns its path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);

// Stops the run with the message when a promise does not hold (libFuzzer keeps the input).
[[noreturn]] void Broken(const std::string& what);

}  // namespace zs::fuzz
