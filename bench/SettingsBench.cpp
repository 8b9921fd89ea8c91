// The command language on a tree of 2000 settings: one numeric query, and a replay of a 2000-line setup.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ControlBenchTree.h"
#include "program/ProgramState.h"

namespace {

using namespace zs;

using bench::FillTree;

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
