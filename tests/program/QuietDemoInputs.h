#pragma once
// Kept apart from StartedProgram.h so that the widget tests can have it without that header's Remote(),
// which would meet the window's own Remote() of StartedWindow.h in a batched build.
#include <string>

#include "core/RemoteServer.h"
#include "program/ProgramState.h"

namespace zs {

// The demo's inputs as quiet as they go before a calibration, as a user removes the cables: its generators
// cannot leave them, so the signal each feeds into its channel is made 1 mV around 0 V.
inline void QuietDemoInputs(TProgramState& st) {
    for (int ch = 1; ch <= 4; ++ch) {
        const std::string c = "Ch" + std::to_string(ch);
        const std::string answer = ExecRemoteCommand(st, "GSS:" + c + ":Generator?");
        const std::string generator = answer.substr(answer.find_last_of(' ') + 1);
        if (generator == "Off") continue;
        ExecRemoteCommand(st, "GSS:" + generator + ":Vert:" + c + ":Amplitude 0.001");
        ExecRemoteCommand(st, "GSS:" + generator + ":Vert:" + c + ":Offset 0");
    }
}

}  // namespace zs
