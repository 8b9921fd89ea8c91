// The command language's promise that a query's reply, sent back, sets what the reply stands for: a
// setting chosen by the input among every handler of the running program's tree on "Demo" is set to
// the input's value text, queried, given its reply back and queried again. The two replies must be
// the same. The input: two bytes choose the setting, the rest of the first line is the value, and up
// to four more lines are commands run first, which set the scene (units, modes, sources).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "RoundTrip.h"
#include "program/ProgramState.h"

using namespace zs;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RoundTripSettings(fuzz::DemoProgram());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 512) return -1;
    TProgramState& st = fuzz::DemoProgram();
    const std::vector<std::string>& settings = fuzz::RoundTripSettings(st);
    const std::string& mnemonic = settings[(data[0] | data[1] << 8) % settings.size()];
    const std::vector<std::string> lines =
        fuzz::SplitLines(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), 5);
    std::string value = lines.empty() ? std::string() : lines[0];
    // One value: what follows a ";" would be another command.
    value = value.substr(0, value.find(';'));
    for (size_t i = 1; i < lines.size(); ++i) fuzz::AsRemoteRequest([&] { st.Root().Exec(lines[i], false); });

    const fuzz::TRoundTrip r = fuzz::RunRoundTrip(st, mnemonic, value);
    if (!r.Holds()) {
        const std::string what =
            mnemonic + ": the reply \"" + r.First + "\" sent back makes the reply \"" + r.Second + "\"";
        static std::set<std::string> listed;
        if (!fuzz::SurveyRoundTrips()) fuzz::Broken(what);
        if (listed.insert(mnemonic).second) {
            std::fprintf(stderr, "zarnsample fuzz: %s\n", what.c_str());
            fuzz::NoteOnce("round trip: " + what);
        }
    }
    fuzz::RestoreFactorySetupIfChanged(st);
    return 0;
}
