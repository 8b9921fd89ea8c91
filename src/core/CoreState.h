#pragma once
// The state of the core module, one member of the program state.
namespace zs {

struct TCoreState {
};

}  // namespace zs
