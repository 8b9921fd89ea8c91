#pragma once
// The state of the analysis module, one member of the program state.
namespace zs {

struct TAnalysisState {
};

}  // namespace zs
