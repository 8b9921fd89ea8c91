#pragma once
// A panel whose contents scroll by dragging them when they are larger than the panel: a thin position
// marker instead of a scroll bar, a spring-back when the contents were dragged past an end, and panels with
// the same non-zero tag on one form scrolling together. The marker's track works as a desktop scroll bar's
// does (drag the marker, press beside it for a page) and so does the mouse wheel; both stay within the ends
// of the contents. The widget supplies the children and moves them; the rules live here.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/controls/ThemaLayout.h"

namespace zs {

enum class TPanelCursor : uint8_t { Default, Hand, Drag };
enum class TPanelMouseButton : uint8_t { Left, Right, Middle };

class TScrollBarPanel {
public:
    static constexpr int MarkerThickness = 4;
    static constexpr int SpringBackIntervalMs = 2;
    // The strip along the far edge that takes presses for the marker (the marker and the pixels around it).
    static constexpr int TrackHitWidth = 10;
    // Pixels one notch of the wheel (120 units) scrolls: about one row of controls.
    static constexpr int WheelStep = 48;

    explicit TScrollBarPanel(bool vertical) : FVerticalScroll(vertical) {}
    virtual ~TScrollBarPanel() = default;
    TScrollBarPanel(const TScrollBarPanel&) = delete;
    TScrollBarPanel& operator=(const TScrollBarPanel&) = delete;

    // Call after children were added, removed, moved, shown or hidden (true measures the contents again).
    void UpdateScrollBar(bool AfterUpdaleControls);
    bool isScrollingOn() const { return FScrollingOn; }

    void Resize(int width, int height);
    void MouseDown(TPanelMouseButton button, bool modifiers, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(TPanelMouseButton button);
    // One step of the spring-back timer.
    void ReturnTimer();
    // Scrolls the children by delta along the scroll direction; linked panels follow when asked.
    void ScrollContents(int delta, bool linked);
    // Scrolls by delta (positive towards the start) but never past either end of the contents; a
    // spring-back under way stops. False when the contents fit the panel.
    bool ScrollWithinEnds(int delta);
    // The wheel (120 units a notch, positive away from the user): the contents move towards their start.
    bool Wheel(int angleDelta);
    // Scrolls as little as needed to bring the span [begin, end) along the scroll direction, in panel
    // coordinates as it is now, into view (its beginning when it is longer than the panel).
    void EnsureVisible(int begin, int end);
    // True between a press on the marker and its release.
    bool MarkerDragging() const { return FMarkerDrag; }

    void SetScrollBarInVisible(bool v);
    void SetTag(int tag) { FTag = tag; }
    int Tag() const { return FTag; }
    bool VerticalScroll() const { return FVerticalScroll; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int ScrollOffset() const { return FScrollOffset; }
    int ScrollOffsetAbsMin() const { return FScrollOffsetAbsMin; }
    int ScrollOffsetAbsMax() const { return FScrollOffsetAbsMax; }
    int ScrollReturnValue() const { return FScrollReturnValue; }
    int ScrollZoneSize() const { return FScrollZoneSize; }
    bool SpringBackRunning() const { return FScrollTimerOn; }
    bool ScrollBarVisibleNow() const { return FScrollBarVisibleNow; }
    TRectA MarkerRect() const { return FMarker; }
    TPanelCursor Cursor() const { return FCursor; }
    bool Dragging() const { return FCursor == TPanelCursor::Drag; }

protected:
    // What the widget (or a test) supplies.
    virtual int ChildCount() const = 0;
    // The visible children (the marker excluded) where they are now, scrolled.
    virtual std::vector<TRectA> VisibleChildRects() const = 0;
    virtual void MoveChildren(int dx, int dy) = 0;
    // The other panels that scroll with this one (same non-zero tag on the same form).
    virtual std::vector<TScrollBarPanel*> LinkedPanels() const { return {}; }
    virtual void SpringBackTimer(bool on) { (void)on; }
    // The marker moved or was shown or hidden, or the cursor changed.
    virtual void Changed() {}
    // A right-button press at a point of the contents (the scroll offset taken out).
    virtual void RightClickAt(int x, int y) {
        (void)x;
        (void)y;
    }

private:
    int VisibleSize() const { return FVerticalScroll ? FHeight : FWidth; }
    int Along(int x, int y) const { return FVerticalScroll ? y : x; }
    int GetVirtualSize();
    void UpdateMarker();
    void CheckSpringBack();
    void SetTimer(bool on);
    void ScrollOwn(int delta);
    bool InMarkerTrack(int x, int y) const;
    int EndOffset();  // the offset that shows the end of the contents (0 when they fit)

    bool FVerticalScroll;
    int FWidth = 0;
    int FHeight = 0;
    int FTag = 0;
    int FVirtSizeOfPanel = 0;
    int FCalculatedControls = -1;
    int FScrollZoneBegin = 3;
    int FScrollZoneSize = 0;
    int FPositionBeforeScroll = 0;
    double FScrollZoom = 1;
    int FScrollOffset = 0;
    int FScrollOffsetAbsMin = 0;
    int FScrollOffsetAbsMax = 0;
    int FScrollReturnValue = 0;
    bool FScrollTimerOn = false;
    bool FScrollingOn = false;
    bool FScrollBarInvisible = false;
    bool FScrollBarVisibleNow = false;
    TRectA FMarker;
    TPanelCursor FCursor = TPanelCursor::Default;
    bool FMarkerDrag = false;
    int FMarkerDragStart = 0;
    int FMarkerDragStartOffset = 0;
};

// The area a bevel panel gives its inner panels: inside the one-pixel lines that are shown.
TRectA BevelInnerArea(int width, int height, bool left, bool top, bool right, bool bottom);

// The text a value label shows: every hyphen-minus becomes U+2212.
std::string LabelDisplayText(const std::string& value);

}  // namespace zs
