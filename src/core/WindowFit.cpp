#include "core/WindowFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zs {

namespace {

int64_t SharedArea(const TScreenRect& a, const TScreenRect& b) {
    const int64_t w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const int64_t h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// One axis: the span [lo, lo + len) brought inside [from, to).
int Into(int lo, int len, int from, int to) { return std::max(from, std::min(lo, to - len)); }

constexpr int kGap = 8, kCascadeStep = 30;

}  // namespace

int AreaHoldingFrame(const TScreenRect& frame, const std::vector<TScreenRect>& areas, int fallback) {
    int best = -1;
    int64_t most = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        const int64_t shared = SharedArea(frame, areas[i]);
        if (shared > most) {
            most = shared;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) return best;
    return areas.empty() ? -1 : std::clamp(fallback, 0, static_cast<int>(areas.size()) - 1);
}

TScreenRect FitFrameIntoArea(const TScreenRect& frame, const TScreenRect& area, int minFrameWidth, int minFrameHeight) {
    const int areaW = area.Right - area.Left, areaH = area.Bottom - area.Top;
    const int w = std::max(std::min(frame.Right - frame.Left, areaW), minFrameWidth);
    const int h = std::max(std::min(frame.Bottom - frame.Top, areaH), minFrameHeight);
    const int left = Into(frame.Left, w, area.Left, area.Right);
    const int top = Into(frame.Top, h, area.Top, area.Bottom);
    return {left, top, left + w, top + h};
}

namespace {
// Logical to device pixels as the desktop rounds them (halves away from zero).
int64_t Device(int logical, double scale) { return std::llround(logical * scale); }
// The least device length that rounds to `logical` logical pixels.
int64_t LeastDevice(int logical, double scale) {
    return static_cast<int64_t>(std::ceil((logical - 0.5) * scale - 1e-9));
}

// One axis: the frame's far edge in device pixels, from the area's near edge, kept within the area's least
// device length.
int FitLength(int offset, int length, int areaLength, double scale, int least) {
    const int64_t room = LeastDevice(areaLength, scale);
    while (length > least && Device(std::max(offset, 0), scale) + Device(length, scale) > room) --length;
    return length;
}
}  // namespace

TScreenRect FitFrameIntoDeviceArea(const TScreenRect& frame, const TScreenRect& area, double scale, int minFrameWidth,
                                   int minFrameHeight) {
    if (!(scale > 0)) return frame;
    const int w =
        FitLength(frame.Left - area.Left, frame.Right - frame.Left, area.Right - area.Left, scale, minFrameWidth);
    const int h =
        FitLength(frame.Top - area.Top, frame.Bottom - frame.Top, area.Bottom - area.Top, scale, minFrameHeight);
    return {frame.Left, frame.Top, frame.Left + w, frame.Top + h};
}

TScreenPoint TiledWindowPlace(int index, int count, int frameWidth, int frameHeight, const TScreenRect& area) {
    const int areaW = area.Right - area.Left, areaH = area.Bottom - area.Top;
    const int columns = std::max(1, (areaW + kGap) / std::max(1, frameWidth + kGap));
    const int rows = std::max(1, (areaH + kGap) / std::max(1, frameHeight + kGap));
    index = std::max(index, 0);
    if (columns * rows >= count)
        return {area.Left + (index % columns) * (frameWidth + kGap),
                area.Top + (index / columns) * (frameHeight + kGap)};
    // No room for a tiling: a cascade, each window's caption showing below the one before.
    return {area.Left + index * kCascadeStep, area.Top + index * kCascadeStep};
}

}  // namespace zs
