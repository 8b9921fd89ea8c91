// The command language against the whole settings tree of the running program on "Demo": each line
// of the input is one request of a remote client, answered as the remote server answers it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "program/ProgramState.h"

using namespace zs;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::DemoProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    TProgramState& st = fuzz::DemoProgram();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : fuzz::SplitLines(text, 32))
        fuzz::AsRemoteRequest([&] { st.Root().Exec(line, false); });
    fuzz::RestoreFactorySetupIfChanged(st);
    return 0;
}
