// Drag scrolling of panels: the marker, the drag limits, the spring-back and linked panels, over a fake set
// of children.
#include <gtest/gtest.h>

#include <vector>

#include "framework/controls/ScrollBarPanel.h"

namespace zs::test {
namespace {

// Stands in for a real panel so that the scrolling rules of TScrollBarPanel can run on plain
// rectangles. The children are kept in panel coordinates: a scroll reaches them through
// MoveChildren, so their positions and ScrollOffset must change together. The base turns mouse,
// wheel and EnsureVisible calls into an offset, 0 at the start and negative further down. The
// spring-back timer is just a flag here, and the tests play its ticks by calling ReturnTimer until
// the flag drops. UpdateScrollBar has to run after the children and the size are set, since it
// measures the contents.
class FakePanel : public TScrollBarPanel {
public:
    explicit FakePanel(bool vertical = true) : TScrollBarPanel(vertical) {}
    std::vector<TRectA> children;
    std::vector<FakePanel*> linked;
    std::vector<int> rightClicks;
    bool timer = false;

protected:
    int ChildCount() const override { return static_cast<int>(children.size()); }
    std::vector<TRectA> VisibleChildRects() const override { return children; }
    void MoveChildren(int dx, int dy) override {
        for (TRectA& r : children) r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    }
    std::vector<TScrollBarPanel*> LinkedPanels() const override { return {linked.begin(), linked.end()}; }
    void SpringBackTimer(bool on) override { timer = on; }
    void RightClickAt(int x, int y) override {
        rightClicks.push_back(x);
        rightClicks.push_back(y);
    }
};

// A menu page 230 x 656 whose lowest control ends at y = 899.
void MakeTallPage(FakePanel& p) {
    // The last pixel row is 899, so the contents are 900 long and the panel's 656 leave 244 to
    // scroll: offsets 0 to -244 are the resting range.
    p.children = {{4, 10, 107, 75}, {4, 835, 107, 899}};
    p.Resize(230, 656);
    p.UpdateScrollBar(true);
}

// Presses at x = 50, left of the marker strip that begins at 223, so the contents are dragged and
// not the marker.
void Drag(FakePanel& p, int fromY, int toY) {
    p.MouseDown(TPanelMouseButton::Left, false, 50, fromY);
    p.MouseMove(50, toY);
    p.MouseUp(TPanelMouseButton::Left);
}

TEST(ScrollBarPanel, TallContentsGetAMarkerAndDragLimits) {
    FakePanel p;
    MakeTallPage(p);
    EXPECT_TRUE(p.isScrollingOn());
    EXPECT_TRUE(p.ScrollBarVisibleNow());
    // The track is the panel less 3 pixels at both ends, 656 - 6. The marker takes the visible
    // share of it: 650 x 656 / 900 = 473.8, rounded to 474.
    EXPECT_EQ(p.ScrollZoneSize(), 650);
    const TRectA m = p.MarkerRect();
    EXPECT_EQ(m.Bottom - m.Top, 474);
    EXPECT_EQ(m.Top, 3);
    EXPECT_EQ(m.Left, 230 - 7);
    // A drag may go past the resting range but keeps 10 pixels of contents in the panel: 10 - 900
    // at one end and 656 - 10 at the other.
    EXPECT_EQ(p.ScrollOffsetAbsMin(), -890);
    EXPECT_EQ(p.ScrollOffsetAbsMax(), 646);
}

TEST(ScrollBarPanel, DragsStopAtTheLimitsAndSpringBackIntoRange) {
    FakePanel p;
    MakeTallPage(p);
    Drag(p, 600, -2000);
    EXPECT_EQ(p.ScrollOffset(), -890);
    EXPECT_EQ(p.children[1].Bottom, 9);
    EXPECT_TRUE(p.timer);
    // The way still to go back: from -890 to the nearer end, -244, is 646.
    EXPECT_EQ(p.ScrollReturnValue(), 646);
    while (p.timer) p.ReturnTimer();
    EXPECT_EQ(p.ScrollOffset(), -244);
    EXPECT_EQ(p.children[1].Bottom, 655);

    // This drag starts from -244, where the spring-back left the contents, and would reach 2756
    // without the upper limit.
    Drag(p, 0, 3000);
    EXPECT_EQ(p.ScrollOffset(), 646);
    while (p.timer) p.ReturnTimer();
    EXPECT_EQ(p.ScrollOffset(), 0);
    EXPECT_EQ(p.children[0].Top, 10);

    // Inside the range nothing springs back.
    Drag(p, 300, 200);
    EXPECT_EQ(p.ScrollOffset(), -100);
    EXPECT_FALSE(p.timer);
    EXPECT_EQ(p.MarkerRect().Top, 3 + 72);  // 650 x 100 / 900 = 72.2
}

TEST(ScrollBarPanel, SpringBackSlowsDownInThirds) {
    FakePanel p;
    MakeTallPage(p);
    Drag(p, 0, 100);
    std::vector<int> steps;
    int last = p.ScrollOffset();
    while (p.timer) {
        p.ReturnTimer();
        steps.push_back(last - p.ScrollOffset());
        last = p.ScrollOffset();
    }
    // A step is a third of what is left, rounded, but 30 at first, not 33, and at least 1 at the
    // end: 100 - 30 leaves 70, a third of it is 23, then 47 gives 16. Without that least step, the
    // last pixel (a third rounds to 0) would keep the timer running for ever. The steps add up to
    // the 100 dragged.
    EXPECT_EQ(steps, (std::vector<int>{30, 23, 16, 10, 7, 5, 3, 2, 1, 1, 1, 1}));
}

TEST(ScrollBarPanel, ContentsThatFitNeverScroll) {
    FakePanel p;
    p.children = {{4, 10, 107, 300}};
    p.Resize(230, 656);
    p.UpdateScrollBar(true);
    EXPECT_FALSE(p.isScrollingOn());
    EXPECT_FALSE(p.ScrollBarVisibleNow());
    // The contents end at y = 300 in a panel of 656, so the drag has nothing to move, not even
    // with a spring-back.
    Drag(p, 300, 100);
    EXPECT_EQ(p.ScrollOffset(), 0);
    EXPECT_EQ(p.children[0].Top, 10);
    EXPECT_EQ(p.Cursor(), TPanelCursor::Default);
}

TEST(ScrollBarPanel, ShrinkingContentsScrollBackToTheStart) {
    FakePanel p;
    MakeTallPage(p);
    Drag(p, 300, 200);
    // What remains ends at y = 75 in the contents and fits. The update has to move the children by
    // +100 as well as clear the offset, or the first would stay at -90.
    p.children.pop_back();
    p.UpdateScrollBar(true);
    EXPECT_FALSE(p.isScrollingOn());
    EXPECT_EQ(p.ScrollOffset(), 0);
    EXPECT_EQ(p.children[0].Top, 10);
}

TEST(ScrollBarPanel, ExtentIsMeasuredInContentsCoordinates) {
    FakePanel p;
    MakeTallPage(p);
    Drag(p, 300, 200);                         // scrolled by -100
    p.children.push_back({4, 500, 107, 600});  // a child placed while scrolled: contents y 600..700
    p.UpdateScrollBar(false);                  // the child count changed, so the extent is measured again
    // The extent is still 900: the lowest child now sits at 799 in the panel, and taking the
    // offset of -100 out gives 899 again. Measured in panel coordinates it would have shrunk to
    // 800.
    EXPECT_EQ(p.ScrollOffsetAbsMin(), 10 - 900);
}

TEST(ScrollBarPanel, PanelsWithTheSameTagScrollTogether) {
    FakePanel a, b, c;
    for (FakePanel* p : {&a, &b, &c}) MakeTallPage(*p);
    a.SetTag(5);
    b.SetTag(5);
    c.SetTag(0);
    // LinkedPanels names candidates; the base picks those with its own tag, so b follows and c,
    // with tag 0, does not.
    a.linked = {&b, &c};
    Drag(a, 300, 250);
    EXPECT_EQ(b.ScrollOffset(), -50);
    EXPECT_EQ(c.ScrollOffset(), 0);
    // Tag 0 never links.
    c.linked = {&a, &b};
    Drag(c, 300, 280);
    EXPECT_EQ(a.ScrollOffset(), -50);
    EXPECT_EQ(c.ScrollOffset(), -20);
}

TEST(ScrollBarPanel, ModifiersPreventDraggingAndRightClicksGetContentsPoints) {
    FakePanel p;
    MakeTallPage(p);
    // The second argument says that a modifier key is held. The cursor still turns into a hand,
    // but the move scrolls nothing.
    p.MouseDown(TPanelMouseButton::Left, true, 50, 300);
    EXPECT_EQ(p.Cursor(), TPanelCursor::Hand);
    p.MouseMove(50, 200);
    EXPECT_EQ(p.ScrollOffset(), 0);
    p.MouseUp(TPanelMouseButton::Left);
    EXPECT_EQ(p.Cursor(), TPanelCursor::Default);
    Drag(p, 300, 200);
    p.MouseDown(TPanelMouseButton::Right, false, 40, 60);
    // The panel is scrolled by -100, so a click at y = 60 is at y = 160 in the contents.
    EXPECT_EQ(p.rightClicks, (std::vector<int>{40, 160}));
}

TEST(ScrollBarPanel, HorizontalPanelsScrollSideways) {
    FakePanel p(false);
    // The contents are 500 wide in a panel of 300, and the drag is taken along x; the y of the
    // mouse plays no part.
    p.children = {{0, 0, 80, 30}, {400, 0, 499, 30}};
    p.Resize(300, 40);
    p.UpdateScrollBar(true);
    EXPECT_TRUE(p.isScrollingOn());
    EXPECT_EQ(p.MarkerRect().Top, 35);
    p.MouseDown(TPanelMouseButton::Left, false, 200, 10);
    p.MouseMove(150, 10);
    EXPECT_EQ(p.children[1].Left, 350);
    p.SetScrollBarInVisible(true);
    EXPECT_FALSE(p.ScrollBarVisibleNow());
}

// The marker's track works as a scroll bar's: the marker follows a drag, a press beside it turns a page
// (the panel less 20 pixels), and neither goes past the ends (0 and 656 - 900 = -244) nor springs back.
TEST(ScrollBarPanel, TheMarkerTrackScrollsWithinTheEnds) {
    struct TCase {
        const char* What;
        int StartOffset;  // reached by dragging the contents first
        // Both are y positions in the panel; equal values make a press without a drag.
        int PressY, MoveY;
        int Offset;
    } cases[] = {
        {"drag the marker 100 down", 0, 200, 300, -138},  // 100 x 900 / 650 = 138.46
        {"drag it back up", -138, 300, 200, 0},          {"drag past the end", 0, 200, 1200, -244},
        {"drag past the start", -100, 200, -500, 0},     {"press below the marker", 0, 600, 600, -244},
        {"press above the marker", -244, 10, 10, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        FakePanel p;
        MakeTallPage(p);
        // Uses the contents drag to get there, since its offset follows the mouse pixel for pixel.
        // The starts are inside the resting range, so no spring-back disturbs them.
        if (c.StartOffset != 0) Drag(p, 300, 300 + c.StartOffset);
        ASSERT_EQ(p.ScrollOffset(), c.StartOffset);
        // x = 225 is inside the marker strip. At offset 0 the marker covers 3..477, so y = 200
        // grips it and y = 600 is below it; at -244 it starts at 179, so y = 10 is above. A page
        // is 636, more than the 244 there is, so both pages stop at an end.
        p.MouseDown(TPanelMouseButton::Left, false, 225, c.PressY);
        p.MouseMove(225, c.MoveY);
        p.MouseUp(TPanelMouseButton::Left);
        EXPECT_EQ(p.ScrollOffset(), c.Offset);
        EXPECT_EQ(p.children[1].Bottom, 899 + c.Offset);
        EXPECT_FALSE(p.timer);
        EXPECT_FALSE(p.MarkerDragging());
        EXPECT_EQ(p.Cursor(), TPanelCursor::Default);
    }
    // The marker follows the drag: 138 pixels of contents are 100 of the track (3 + 650 x 138 / 900).
    FakePanel p;
    MakeTallPage(p);
    p.MouseDown(TPanelMouseButton::Left, false, 225, 200);
    p.MouseMove(225, 300);
    EXPECT_TRUE(p.MarkerDragging());
    EXPECT_EQ(p.MarkerRect().Top, 103);
}

TEST(ScrollBarPanel, TheWheelScrollsWithinTheEndsAndStopsASpringBack) {
    FakePanel p;
    MakeTallPage(p);
    EXPECT_TRUE(p.Wheel(-120));
    // A wheel value of 120 is one notch, and a negative one moves down the contents.
    EXPECT_EQ(p.ScrollOffset(), -TScrollBarPanel::WheelStep);
    for (int i = 0; i < 20; ++i) p.Wheel(-120);
    EXPECT_EQ(p.ScrollOffset(), -244);
    EXPECT_EQ(p.children[1].Bottom, 655);
    EXPECT_TRUE(p.Wheel(-120)) << "at the end the wheel is still the panel's";
    EXPECT_EQ(p.ScrollOffset(), -244);
    for (int i = 0; i < 20; ++i) p.Wheel(120);
    EXPECT_EQ(p.ScrollOffset(), 0);
    // Half a notch (a fine wheel) scrolls half as far.
    p.Wheel(-60);
    EXPECT_EQ(p.ScrollOffset(), -TScrollBarPanel::WheelStep / 2);

    // Dragged far past the end, the wheel takes the contents back to the end at once.
    p.MouseDown(TPanelMouseButton::Left, false, 50, 600);
    p.MouseMove(50, -2000);
    p.MouseUp(TPanelMouseButton::Left);
    ASSERT_TRUE(p.timer);
    // From -890 an ordinary step would leave the contents far outside the range, so the offset is
    // first brought to -244. The timer must stop too, or its next tick would move the contents
    // again.
    p.Wheel(120);
    EXPECT_EQ(p.ScrollOffset(), -244);
    EXPECT_FALSE(p.timer);

    FakePanel fits;
    fits.children = {{4, 10, 107, 300}};
    fits.Resize(230, 656);
    fits.UpdateScrollBar(true);
    EXPECT_FALSE(fits.Wheel(-120)) << "contents that fit leave the wheel to the window";
    EXPECT_EQ(fits.ScrollOffset(), 0);
}

TEST(ScrollBarPanel, EnsureVisibleScrollsAsLittleAsNeeded) {
    FakePanel p;
    MakeTallPage(p);
    // The arguments are panel coordinates at the current offset: 900 - 656 = 244 to bring the end
    // into view.
    p.EnsureVisible(835, 900);  // the lowest control, 244 pixels below the panel's end
    EXPECT_EQ(p.ScrollOffset(), -244);
    // The first control is now at 10 - 244 = -234, so the contents move down by 234, no further
    // than its top edge needs.
    p.EnsureVisible(p.children[0].Top, p.children[0].Bottom);  // the first, now above the panel
    EXPECT_EQ(p.ScrollOffset(), -10);
    EXPECT_EQ(p.children[0].Top, 0);
    p.EnsureVisible(100, 200);  // in view: nothing moves
    EXPECT_EQ(p.ScrollOffset(), -10);
    // At offset -10 the range begins 100 below the panel's top, which gives -10 - 100.
    p.EnsureVisible(100, 800);  // longer than the panel: its beginning comes to the top
    EXPECT_EQ(p.ScrollOffset(), -110);
}

TEST(PanelTexts, BevelAreaAndLabelMinus) {
    const TRectA all = BevelInnerArea(100, 50, true, true, true, true);
    EXPECT_EQ(all.Left, 1);
    EXPECT_EQ(all.Top, 1);
    EXPECT_EQ(all.Right - all.Left, 98);
    EXPECT_EQ(all.Bottom - all.Top, 48);
    // The fourth flag is the bottom side: with it alone, the area loses one pixel of height and
    // nothing else.
    const TRectA none = BevelInnerArea(100, 50, false, false, false, true);
    EXPECT_EQ(none.Left, 0);
    EXPECT_EQ(none.Right, 100);
    EXPECT_EQ(none.Bottom, 49);
    // A hyphen becomes the minus sign U+2212, three bytes in UTF-8, wherever it stands in the
    // text. The literals are split because a hex escape would otherwise swallow a following 1 or b
    // as another digit.
    EXPECT_EQ(LabelDisplayText("-1.5 mV"),
              "\xE2\x88\x92"
              "1.5 mV");
    EXPECT_EQ(LabelDisplayText("a-b-"),
              "a\xE2\x88\x92"
              "b\xE2\x88\x92");
}

}  // namespace
}  // namespace zs::test
