#pragma once
// The state of the signal module, one member of the program state.
namespace zs {

struct TSignalState {
};

}  // namespace zs
