#pragma once
// The state of the integrity module, one member of the program state.
#include <functional>

namespace zs {

struct TIntegrityState {
    // Services the other modules call; the eye, mask and TDR units install them as they are built. An
    // empty one is skipped.
    std::function<void()> ClearEyeMeasurements;    // restarts the eye-diagram accumulation
    std::function<void()> ClearTdrMeasStatistics;  // of every TDR/TDT measurement parameter
    std::function<void()> ClearMaskTestCounters;   // zeroes the mask-test totals
    std::function<void()> RefreshEyeAnnotation;    // after a language switch
};

}  // namespace zs
