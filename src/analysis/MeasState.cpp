/*
 * Starts the crossing table empty, with its end value first.
 */
#include "analysis/MeasState.h"

namespace zs {

TMeasState::TMeasState() : CrossingTable(kCrossingTableSize, 0) { CrossingTable[0] = kCrossingTableEnd; }

TMeasState::~TMeasState() = default;

}  // namespace zs
