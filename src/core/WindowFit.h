#pragma once
// Where a top-level window of the program may stand: its frame inside the available area of a monitor
// (the desktop's panels left free), and the places of a family of windows opened together, apart from
// each other. Rectangles have exclusive right and bottom edges.
#include <vector>

#include "common/ScreenRect.h"

namespace zs {

// The area of `areas` that shares the largest part with the frame (the first on a tie); `fallback` when
// the frame lies on none of them (or -1 when there are no areas).
int AreaHoldingFrame(const TScreenRect& frame, const std::vector<TScreenRect>& areas, int fallback);

// The frame moved into the area, the least distance. A frame larger than the area is first made as small
// as the area (never below the smallest size the window takes, given as the frame's smallest size), and
// one that still does not fit keeps its top-left corner, with the caption, inside the area.
TScreenRect FitFrameIntoArea(const TScreenRect& frame, const TScreenRect& area, int minFrameWidth, int minFrameHeight);

// On a desktop scaled by `scale` device pixels a logical pixel, the logical area is its device area
// rounded, and a window's device size is its logical size rounded as well: at a fractional scale a frame
// as large as the area can be a device pixel larger than the screen (1067 logical pixels at 1.5 are 1601
// device pixels, on a screen of 1600). The frame made as much smaller as that takes: its device pixels stay
// within the least device area that rounds to the logical one (never below its smallest size).
TScreenRect FitFrameIntoDeviceArea(const TScreenRect& frame, const TScreenRect& area, double scale, int minFrameWidth,
                                   int minFrameHeight);

// The top-left corner of window `index` of a family of equal windows (frame width and height), laid out
// in rows from the area's top-left corner with a gap between them, or, when the area has no room for
// `count` of them side by side, as a cascade stepping down and right.
struct TScreenPoint {
    int X = 0;
    int Y = 0;
};
TScreenPoint TiledWindowPlace(int index, int count, int frameWidth, int frameHeight, const TScreenRect& area);

}  // namespace zs
