#pragma once
// The state of the instrument module, one member of the program state.
namespace zs {

struct TInstrumentState {
};

}  // namespace zs
