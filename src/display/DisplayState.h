#pragma once
// The state of the display module, one member of the program state.
namespace zs {

struct TDisplayState {
};

}  // namespace zs
