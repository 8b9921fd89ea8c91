// Setup files replayed into the running program on "Demo": the input is the file. It is applied as a
// recall applies a setup file (bad lines are reported and skipped), and its lines are replayed once
// more by the strict replay that stops at the first bad line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/SaveRecall.h"
#include "program/ProgramState.h"

using namespace zs;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::DemoProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    TProgramState& st = fuzz::DemoProgram();
    const std::string path =
        fuzz::WriteScratchFile("replay.set", std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::AsRemoteRequest([&] { LoadSetupFile(st, path, false); });
    fuzz::RestoreFactorySetupIfChanged(st);

    std::vector<std::string> lines;
    if (ReadSetupFileLines(path, lines)) {
        fuzz::AsRemoteRequest([&] { st.Root().ExecuteSetupsStringList(lines); });
        fuzz::RestoreFactorySetupIfChanged(st);
    }
    return 0;
}
