// The command language on a tree of 2000 settings: one numeric query, and a replay of a 2000-line setup.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "program/ProgramState.h"

namespace {

using namespace zs;

// 2000 settings in 40 groups of 50: numeric edits, selectors and switches, as a real tree mixes them.
void FillTree(TRootTreeSpider& root) {
    for (int g = 0; g < 40; ++g) {
        const std::string group = "Grp" + std::string(1, static_cast<char>('A' + g % 26)) +
                                  std::string(1, static_cast<char>('A' + g / 26)) + ":";
        for (int i = 0; i < 50; ++i) {
            const std::string name = group + "Set" + std::string(1, static_cast<char>('A' + i % 26)) +
                                     std::string(1, static_cast<char>('A' + i / 26));
            switch (i % 3) {
                case 0:
                    root.AddDoubleNewEditSwCommand(name, {
                        .Atom = 1e-6, .FineStep = 1e-6, .CoarseStep = 1e-3, .CoarseStepMode = tasm12510,
                        .Max = 10, .Min = -10,
                        .ResultDigits = 3, .MegaMicro = ammBoth, .Dimension = "V", .InitVal = 0.125
                    });
                    break;
                case 1:
                    root.AddRadioSwCommand(name, {.InitVal = 1, .ItemMnemonics = "Off,Low,High"});
                    break;
                default:
                    root.AddOnOffCommand(name, true, nullptr, nullptr);
                    break;
            }
        }
    }
}

void BM_NumericQuery(benchmark::State& st) {
    TProgramState state;
    FillTree(state.Root());
    std::string reply;
    const std::string line = "GrpBB:SetMA?";  // a numeric setting in the middle of the sorted lists
    state.Root().ExecuteStringOfCommands(line, false, reply);
    if (reply.find("125") == std::string::npos) st.SkipWithError(("unexpected reply " + reply).c_str());
    for (auto _ : st) {
        state.Root().ExecuteStringOfCommands(line, false, reply);
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(BM_NumericQuery);

void BM_SetupReplay2000(benchmark::State& st) {
    TProgramState state;
    FillTree(state.Root());
    std::vector<std::string> lines;
    state.Root().FillSetupStringList(lines);
    if (lines.size() < 2000) st.SkipWithError("setup shorter than 2000 lines");
    for (auto _ : st) state.Root().ExecuteSetupsStringList(lines);
    st.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_SetupReplay2000)->Unit(benchmark::kMillisecond);

}  // namespace
