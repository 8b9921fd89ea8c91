#include "display/DisplayState.h"

#include "display/ScopeCRT.h"

namespace zs {

TDisplayState::TDisplayState() = default;

// The panel goes first: its layers still reach the environment as they are freed.
TDisplayState::~TDisplayState() { Panel.reset(); }

}  // namespace zs
