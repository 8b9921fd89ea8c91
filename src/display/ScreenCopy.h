#pragma once
// Screen copies and the monitors: which picture each kind of copy takes, the inversion of a copy for
// printing on white, and the bounds of the monitors the program saw at its start, which tell the monitor
// a window is on and whether a stored window placement would be visible.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ScreenRect.h"

namespace zs {

enum TFormScreenShotMode : int {
    ssmFullScreen,
    ssmFullWindow,
    ssmClient,
    ssmInvertClient,
    ssmOscilloscopeScreen,
    ssmInvertOscilloscopeScreen
};

// Every pixel p (0xAARRGGBB) of the region becomes NOT (C XOR p) with C the screen background ($00BBGGRR):
// the background turns white and every other colour its complement against it. Alpha stays opaque.
void InvertAgainstBackground(uint32_t* pixels, size_t count, uint32_t background);

class TMyMonitors {
public:
    static constexpr int kMaxMonitors = 5;
    // The bounds of the monitors; those past the fifth are not kept.
    explicit TMyMonitors(const std::vector<TScreenRect>& monitors);

    int Count() const { return static_cast<int>(FMonitRects.size()); }
    const std::vector<TScreenRect>& Rects() const { return FMonitRects; }
    // The rectangle overlaps some monitor by at least MinX wide and MinY high.
    bool RectVisibleOnAnyMonitors(const TScreenRect& r, int MinX, int MinY) const;
    // The monitors whose overlap with the rectangle is at least that size both ways.
    int HowManyMonitorsTheRectangleOccupy(const TScreenRect& r, int smallest) const;
    // The monitor sharing the largest area with the form (the first on a tie); none is an assertion.
    TScreenRect GetMonitorRectForForm(const TScreenRect& form) const;
    // The monitor a full-screen copy takes: none when the window lies on more than one monitor by at
    // least 10 by 10 pixels (the copy then takes the whole desktop).
    std::optional<TScreenRect> FullScreenCopyMonitor(const TScreenRect& window) const;

private:
    std::vector<TScreenRect> FMonitRects;
};

}  // namespace zs
