/*
 * Scrolls a panel by moving its children and keeps the sum of those moves as an offset, 0 at the
 * start of the contents and negative further on. UpdateScrollBar measures the contents and derives
 * the limits and the marker from them, so it has to run after the children change. Dragging the
 * contents may overshoot an end, and releasing the button then starts a timer whose steps bring
 * them back. The wheel, page presses and marker drags stop at the ends instead.
 */
#include "framework/controls/ScrollBarPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zs {

namespace {
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

int TScrollBarPanel::GetVirtualSize() {
    const int count = ChildCount();
    // The measured extent is reused while the child count stays the same. Moving or hiding a child
    // can leave that count unchanged, so UpdateScrollBar stores -1, which matches no count, to
    // force a new measurement.
    if (FVirtSizeOfPanel > 4 && FCalculatedControls == count) return FVirtSizeOfPanel;
    // Measured in contents coordinates, so a panel scrolled when a child arrives keeps its true extent.
    int extent = 0;
    for (const TRectA& r : VisibleChildRects())
        extent = std::max(extent, (FVerticalScroll ? r.Bottom : r.Right) - FScrollOffset);
    FVirtSizeOfPanel = extent + 1;
    FCalculatedControls = count;
    return FVirtSizeOfPanel;
}

void TScrollBarPanel::UpdateScrollBar(bool AfterUpdaleControls) {
    if (AfterUpdaleControls) FCalculatedControls = -1;
    const int extent = GetVirtualSize();
    const int visible = VisibleSize();
    FScrollingOn = visible < extent;
    FScrollBarVisibleNow = FScrollingOn && !FScrollBarInvisible;
    if (FScrollingOn) {
        FScrollZoneBegin = 3;
        FScrollZoneSize = visible - 6;
    } else if (FScrollOffset != 0) {
        // Contents that now fit must not stay shifted, because scrolling is off and the user could
        // not bring them back.
        ScrollOwn(-FScrollOffset);
    }
    if (extent != 0) {
        FScrollZoom = static_cast<double>(visible) / extent;
        // These limits keep 10 pixels of the contents in view during a drag: an extent of 300 in a
        // panel of 100 allows offsets from -290 to 90.
        FScrollOffsetAbsMin = 10 - extent;
        FScrollOffsetAbsMax = visible - 10;
    }
    UpdateMarker();
}

void TScrollBarPanel::UpdateMarker() {
    const int length = FScrollingOn ? RoundEven(FScrollZoneSize * FScrollZoom) : 0;
    const int extent = std::max(FVirtSizeOfPanel, 1);
    // The offset is negative when scrolled on, so subtracting it moves the marker forward: a zone
    // of 94, an offset of -100 and an extent of 300 give 3 + 31 = 34.
    const int pos = FScrollZoneBegin - RoundEven(static_cast<double>(FScrollZoneSize) * FScrollOffset / extent);
    if (FVerticalScroll)
        FMarker = {FWidth - 7, pos, FWidth - 7 + MarkerThickness, pos + length};
    else
        FMarker = {pos, FHeight - 5, pos + length, FHeight - 5 + MarkerThickness};
    Changed();
}

void TScrollBarPanel::ScrollOwn(int delta) {
    if (FVerticalScroll)
        MoveChildren(0, delta);
    else
        MoveChildren(delta, 0);
    // The offset changes only here, together with the children, because GetVirtualSize subtracts
    // it from their positions.
    FScrollOffset += delta;
}

void TScrollBarPanel::ScrollContents(int delta, bool linked) {
    ScrollOwn(delta);
    UpdateMarker();
    if (!linked || FTag == 0) return;
    // The others are called with linked false, so they do not pass the scroll on and call back
    // here.
    for (TScrollBarPanel* other : LinkedPanels())
        if (other != this && other->FTag == FTag) other->ScrollContents(delta, false);
}

void TScrollBarPanel::SetTimer(bool on) {
    if (on == FScrollTimerOn) return;
    FScrollTimerOn = on;
    SpringBackTimer(on);
}

void TScrollBarPanel::CheckSpringBack() {
    if (!FScrollingOn) return;
    // With 300 of contents in a panel of 100 the end offset is -200, so an offset of -230 has 30
    // to return.
    const int endOffset = VisibleSize() - GetVirtualSize();
    if (FScrollOffset > 0)
        FScrollReturnValue = -FScrollOffset;
    else if (FScrollOffset < endOffset)
        FScrollReturnValue = endOffset - FScrollOffset;
    else
        FScrollReturnValue = 0;
    if (FScrollReturnValue != 0) SetTimer(true);
}

void TScrollBarPanel::Resize(int width, int height) {
    FWidth = width;
    FHeight = height;
    UpdateScrollBar(false);
    // Growing the panel can leave the offset past the new end, so this check follows the new
    // measurement.
    CheckSpringBack();
}

bool TScrollBarPanel::InMarkerTrack(int x, int y) const {
    return FVerticalScroll ? x >= FWidth - TrackHitWidth && x < FWidth : y >= FHeight - TrackHitWidth && y < FHeight;
}

int TScrollBarPanel::EndOffset() { return std::min(0, VisibleSize() - GetVirtualSize()); }

void TScrollBarPanel::MouseDown(TPanelMouseButton button, bool modifiers, int x, int y) {
    if (button == TPanelMouseButton::Left) {
        // A press halts the spring-back; MouseUp works out afresh what is left to return.
        SetTimer(false);
        FPositionBeforeScroll = Along(x, y);
        if (FScrollingOn && FScrollBarVisibleNow && !modifiers && InMarkerTrack(x, y)) {
            // The marker's track: the marker follows the mouse, a press beside it turns a page.
            const int pos = Along(x, y);
            const int begin = FVerticalScroll ? FMarker.Top : FMarker.Left;
            const int end = FVerticalScroll ? FMarker.Bottom : FMarker.Right;
            // A page keeps 20 pixels of the old view in sight, but moves by at least 10 in a small
            // panel.
            const int page = std::max(10, VisibleSize() - 20);
            if (pos < begin) {
                ScrollWithinEnds(page);
            } else if (pos >= end) {
                ScrollWithinEnds(-page);
            } else {
                FMarkerDrag = true;
                FMarkerDragStart = pos;
                FMarkerDragStartOffset = FScrollOffset;
            }
            return;
        }
        if (FScrollingOn) {
            // The cursor doubles as the drag state: MouseMove scrolls the contents only under
            // Drag, so a press with modifiers shows the hand and moves nothing.
            FCursor = modifiers ? TPanelCursor::Hand : TPanelCursor::Drag;
            Changed();
        }
    } else if (button == TPanelMouseButton::Right && !modifiers) {
        if (FVerticalScroll)
            RightClickAt(x, y - FScrollOffset);
        else
            RightClickAt(x - FScrollOffset, y);
    }
}

void TScrollBarPanel::MouseMove(int x, int y) {
    if (FMarkerDrag) {
        // The marker moves with the mouse; the contents move the other way, scaled up to their extent.
        const int track = std::max(1, FScrollZoneSize);
        const double perPixel = static_cast<double>(GetVirtualSize()) / track;
        // Measured from the press and not from the last move, so rounding errors do not add up.
        // With a track of 94 and an extent of 300, moving 10 pixels changes the offset by -32.
        const int wanted = FMarkerDragStartOffset - RoundEven((Along(x, y) - FMarkerDragStart) * perPixel);
        const int target = std::clamp(wanted, EndOffset(), 0);
        if (target != FScrollOffset) ScrollContents(target - FScrollOffset, true);
        return;
    }
    if (FCursor != TPanelCursor::Drag || !FScrollingOn) return;
    const int pos = Along(x, y);
    const int target = std::clamp(FScrollOffset + (pos - FPositionBeforeScroll), FScrollOffsetAbsMin,
                                  std::max(FScrollOffsetAbsMin, FScrollOffsetAbsMax));
    if (target != FScrollOffset) ScrollContents(target - FScrollOffset, true);
    // Advances even when the target was clamped, so the contents follow at once when the mouse
    // turns back.
    FPositionBeforeScroll = pos;
}

void TScrollBarPanel::MouseUp(TPanelMouseButton button) {
    if (button == TPanelMouseButton::Left) FMarkerDrag = false;
    CheckSpringBack();
    if (button == TPanelMouseButton::Left && FCursor != TPanelCursor::Default) {
        FCursor = TPanelCursor::Default;
        Changed();
    }
}

bool TScrollBarPanel::ScrollWithinEnds(int delta) {
    if (!FScrollingOn) return false;
    SetTimer(false);
    // The target below lies within the ends, so no return distance may be left over for the timer.
    FScrollReturnValue = 0;
    const int target = std::clamp(FScrollOffset + delta, EndOffset(), 0);
    if (target != FScrollOffset) ScrollContents(target - FScrollOffset, true);
    return true;
}

bool TScrollBarPanel::Wheel(int angleDelta) {
    if (!FScrollingOn) return false;
    return ScrollWithinEnds(RoundEven(angleDelta * static_cast<double>(WheelStep) / 120.0));
}

void TScrollBarPanel::EnsureVisible(int begin, int end) {
    // A span from 150 to 300 in a panel of 100 would need 200 to show its end, but the move stops
    // at 150, where its beginning reaches the edge.
    if (begin < 0)
        ScrollWithinEnds(-begin);
    else if (end > VisibleSize())
        ScrollWithinEnds(-std::min(end - VisibleSize(), begin));
}

void TScrollBarPanel::ReturnTimer() {
    if (FScrollReturnValue == 0) {
        SetTimer(false);
        return;
    }
    // Each step covers about a third of the distance left, between 1 and 30 pixels, so the return
    // slows down: 12 goes as 4, 3, 2, 1, 1, 1.
    const int magnitude = std::clamp(RoundEven(std::abs(FScrollReturnValue) / 3.0), 1, 30);
    const int step = FScrollReturnValue > 0 ? magnitude : -magnitude;
    ScrollContents(step, true);
    FScrollReturnValue -= step;
    if (FScrollReturnValue == 0) SetTimer(false);
}

void TScrollBarPanel::SetScrollBarInVisible(bool v) {
    FScrollBarInvisible = v;
    FScrollBarVisibleNow = FScrollingOn && !v;
    Changed();
}

TRectA BevelInnerArea(int width, int height, bool left, bool top, bool right, bool bottom) {
    const int l = left ? 1 : 0, t = top ? 1 : 0;
    // The last two values are edges, not sizes: 100 by 50 with only the left and right lines gives
    // {1, 0, 99, 50}.
    return {l, t, l + width - l - (right ? 1 : 0), t + height - t - (bottom ? 1 : 0)};
}

std::string LabelDisplayText(const std::string& value) {
    std::string s;
    s.reserve(value.size());
    for (char c : value) {
        // Comparing single bytes is enough in UTF-8, since the bytes of a multi-byte character are
        // all 0x80 or above.
        if (c == '-')
            s += "\xE2\x88\x92";
        else
            s += c;
    }
    return s;
}

}  // namespace zs
