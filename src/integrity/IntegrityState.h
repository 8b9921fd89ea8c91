#pragma once
// The state of the integrity module, one member of the program state.
namespace zs {

struct TIntegrityState {};

}  // namespace zs
