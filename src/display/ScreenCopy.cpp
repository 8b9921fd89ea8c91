/*
 * Complements copied pixels against the background and compares rectangles with the stored monitor
 * bounds. The monitor queries rest on one overlap helper and apply their own thresholds to it. The
 * choice for a full-screen copy first counts the monitors the window covers, then takes the one
 * with the largest shared area.
 */
#include "display/ScreenCopy.h"

#include <algorithm>

#include "common/Assert.h"
#include "display/ScanLinesScreen.h"

namespace zs {

namespace {

struct TOverlap {
    int W = 0, H = 0;
};

// Rectangles that lie apart give a negative extent: 0..100 against 150..300 across yields W = 100
// - 150 = -50.
TOverlap Overlap(const TScreenRect& a, const TScreenRect& b) {
    return {std::min(a.Right, b.Right) - std::max(a.Left, b.Left),
            std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top)};
}

}  // namespace

void InvertAgainstBackground(uint32_t* pixels, size_t count, uint32_t background) {
    const uint32_t c = ColorToPixel(background & 0xFFFFFFu);
    // For c = 0x102030 the pixel 0x102030 gives 0xFFFFFFFF and 0x102031 gives 0xFFFFFFFE.
    for (size_t i = 0; i < count; ++i) pixels[i] = 0xFF000000u | (~(c ^ pixels[i]) & 0xFFFFFFu);
}

TMyMonitors::TMyMonitors(const std::vector<TScreenRect>& monitors) {
    for (const TScreenRect& m : monitors) {
        if (Count() == kMaxMonitors) break;
        FMonitRects.push_back(m);
    }
}

bool TMyMonitors::RectVisibleOnAnyMonitors(const TScreenRect& r, int MinX, int MinY) const {
    for (const TScreenRect& m : FMonitRects) {
        const TOverlap o = Overlap(r, m);
        if (o.W >= MinX && o.H >= MinY) return true;
    }
    return false;
}

int TMyMonitors::HowManyMonitorsTheRectangleOccupy(const TScreenRect& r, int smallest) const {
    int n = 0;
    for (const TScreenRect& m : FMonitRects) {
        const TOverlap o = Overlap(r, m);
        if (o.W >= smallest && o.H >= smallest) ++n;
    }
    return n;
}

TScreenRect TMyMonitors::GetMonitorRectForForm(const TScreenRect& form) const {
    long long best = 0;
    const TScreenRect* found = nullptr;
    for (const TScreenRect& m : FMonitRects) {
        const TOverlap o = Overlap(form, m);
        // Both extents are tested before multiplying, since two negative ones, say -5 and -10,
        // would pass as an area of 50.
        if (o.W <= 0 || o.H <= 0) continue;
        const long long area = static_cast<long long>(o.W) * o.H;
        if (area > best) {
            best = area;
            found = &m;
        }
    }
    ZS_ASSERT(found != nullptr, "GetMonitorRectForForm: the form is on no monitor");
    return *found;
}

std::optional<TScreenRect> TMyMonitors::FullScreenCopyMonitor(const TScreenRect& window) const {
    // A window reaching only 9 pixels into a second monitor still counts as lying on one.
    if (HowManyMonitorsTheRectangleOccupy(window, 10) > 1) return std::nullopt;
    return GetMonitorRectForForm(window);
}

}  // namespace zs
