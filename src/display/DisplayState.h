#pragma once
// The state of the display module, one member of the program state.
#include <functional>

namespace zs {

struct TDisplayState {
    // Services the other modules call; the display installs them as its parts are built. An empty one
    // is skipped.
    // Writes the "*RunControl" state into the acquisition zone of the top text (redraws only on a
    // change unless forced).
    std::function<void(bool force)> ShowRunStateText;
    // TScopeCRT.ClearScreens: clears every signal screen; empty while no scope screen exists.
    std::function<void()> ClearScreens;
    // TGradientDisplay.Clr: zeroes the colour-grade legend's hit counts; empty while it doesn't exist.
    std::function<void()> ClearGradientDisplay;
};

}  // namespace zs
