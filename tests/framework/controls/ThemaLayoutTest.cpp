// The geometry of a face: corner sizes and pieces cut from the theme bitmap, caption and icon layout,
// and the progress bar of the editor stages.
#include <gtest/gtest.h>

#include "framework/controls/ThemaLayout.h"

namespace zs::test {
namespace {

// Feeds rectangles, stages and captions to plain layout functions and compares the rectangles,
// sizes and colours they return, so no widget or bitmap is needed. Input faces have inclusive
// right and bottom edges, while the returned rectangles end one past the last pixel: a face from
// 10 to 110 is drawn 101 wide and filled up to 111. ThemaPieces pairs a source rectangle in the
// theme bitmap with a destination on the face, and the stage picks the bitmap column. The tests
// share no state, and table rows carry a text that names the failing case.
TEST(ThemaPieces, NarrowFaceSharesItsWidthBetweenTheCorners) {
    struct Case {
        const char* what;
        TThemaSides sides;
        int drawn, left, right, rightSource;
    } cases[] = {
        {"outer right side", {}, 16, 8, 8, 13},
        {"inner right side", {.InnerRight = true}, 15, 7, 8, 13},
    };
    for (const Case& c : cases) {
        const TThemaPieces p = ThemaPieces(isUp, {0, 0, 15, 40}, c.sides);
        EXPECT_EQ(p.DrawnWidth, c.drawn) << c.what;
        EXPECT_EQ(p.LeftCorner, c.left) << c.what;
        EXPECT_EQ(p.RightCorner, c.right) << c.what;
        // Corners, no top or bottom edge (no middle), left and right edges, no centre.
        EXPECT_EQ(p.Count, 6) << c.what;
        const int innerOffset = c.sides.InnerRight ? thema::kInnerOffset : 0;
        // The source column of a corner ends at 21, so a right corner narrowed to 8 pixels starts
        // at 21 - 8 = 13. Cutting from the left end instead would lose the outer border.
        EXPECT_EQ(p.Pieces[1].Src.Left, innerOffset + c.rightSource) << c.what << ": from the corner's outer end";
        EXPECT_EQ(p.Pieces[1].Dst, (TRectA{c.left, 0, c.left + c.right, 10})) << c.what;
    }
}

TEST(ThemaPieces, WideFaceStretchesTheMiddleOfItsStageColumn) {
    const TThemaPieces p = ThemaPieces(isExclusive, {10, 20, 110, 45}, {.InnerLeft = true});
    EXPECT_EQ(p.DrawnWidth, 101);
    EXPECT_EQ(p.DrawnHeight, 26);
    EXPECT_EQ(p.Filled, (TRectA{10, 20, 111, 46}));
    ASSERT_EQ(p.Count, 9);
    // The stage chooses the column, here the fourth, and every source X below is counted from its
    // left end.
    const int col = 3 * thema::kCell;
    EXPECT_EQ(p.Pieces[0].Src, (TRectA{col + thema::kInnerOffset, 0, col + thema::kInnerOffset + 10, 10}))
        << "top-left: inner left side";
    EXPECT_EQ(p.Pieces[1].Src, (TRectA{col + 11, 0, col + 21, 10})) << "top-right: outer";
    EXPECT_EQ(p.Pieces[2].Src.Left, col + thema::kInnerOffset) << "bottom-left: inner";
    EXPECT_EQ(p.Pieces[8].Src, (TRectA{col + 10, 10, col + 11, 11})) << "centre from the middle pixel";
    // The centre is one source pixel stretched over what the 10-pixel corners leave: 20 to 101
    // across and 30 to 36 down.
    EXPECT_EQ(p.Pieces[8].Dst, (TRectA{20, 30, 101, 36}));
}

TEST(ThemaPieces, FocusRingIsInflatedAndFillsNothing) {
    const TThemaPieces p = ThemaPieces(isFocus, {10, 10, 60, 40}, {});
    EXPECT_TRUE(p.Filled.IsEmpty());
    // The plain face would be 51 wide. The ring starts two pixels further left, at 8, and with 54
    // pixels ends before 62.
    EXPECT_EQ(p.DrawnWidth, 54);
    EXPECT_EQ(p.RightCorner, 9);
    EXPECT_EQ(p.Pieces[0].Dst.Left, 8);
    EXPECT_EQ(p.Pieces[0].Src.Left, 5 * thema::kCell);
    EXPECT_EQ(ThemaColumnOfStage(isProgressCaptured), 4);
}

TEST(CaptionLayout, TwoLinesOnlyWhenTheFaceIsHighEnough) {
    const std::string twoLines = std::string("Scale") + kCaptionLineBreak + "10 mV";
    const TCaptionLayout low = LayoutCaption(twoLines, {0, 0, 100, 24}, false, false);
    EXPECT_TRUE(low.DrawLine1);
    EXPECT_EQ(low.Line1, "Scale");
    EXPECT_FALSE(low.DrawLine2);
    EXPECT_EQ(low.Line1Rect, (TRectA{0, 0, 100, 24}));

    const TCaptionLayout high = LayoutCaption(twoLines, {0, 0, 100, 40}, false, false);
    EXPECT_TRUE(high.DrawLine2);
    EXPECT_EQ(high.Line2, "10 mV");
    // Each line gets 22 of the 40 pixels, so the two rectangles overlap by four, from 18 to 22.
    EXPECT_EQ(high.Line1Rect, (TRectA{0, 0, 100, 22}));
    EXPECT_EQ(high.Line2Rect, (TRectA{0, 18, 100, 40}));

    const TCaptionLayout iconHigh = LayoutCaption(twoLines, {0, 0, 100, 40}, true, false);
    EXPECT_TRUE(iconHigh.DrawIcon);
    EXPECT_FALSE(iconHigh.DrawLine2) << "with an icon the second line is not drawn";
}

TEST(CaptionLayout, IconBesideTheCaptionInALowFace) {
    const TCaptionLayout l = LayoutCaption("Ch1", {0, 0, 100, 24}, true, false);
    EXPECT_TRUE(l.DrawIcon);
    EXPECT_EQ(l.IconRect, (TRectA{0, 0, 30, 24}));
    EXPECT_TRUE(l.Line1LeftAligned);
    // The text starts one pixel after the 30-pixel icon area. The last argument of LayoutCaption
    // narrows that area, which moves the start to 23.
    EXPECT_EQ(l.Line1Rect.Left, 31);
    EXPECT_EQ(LayoutCaption("Ch1", {0, 0, 100, 24}, true, true).Line1Rect.Left, 23) << "a colour box";
    const TCaptionLayout iconOnly = LayoutCaption("", {0, 0, 100, 24}, true, false);
    EXPECT_TRUE(iconOnly.DrawIcon);
    EXPECT_FALSE(iconOnly.DrawLine1);
    EXPECT_EQ(iconOnly.IconRect, (TRectA{0, 0, 100, 24}));
}

TEST(IconPlacement, CentredAndCutAroundItsCentre) {
    // Target 30 x 24 shrinks to 26 x 22; a 24 x 24 icon is cut to 24 x 22 around its centre.
    const TIconPlacement p = PlaceIcon({0, 0, 30, 24}, {48, 0, 72, 24});
    EXPECT_EQ(p.Src, (TRectA{48, 1, 72, 23}));
    EXPECT_EQ(p.Dst, (TRectA{3, 1, 27, 23}));
    // A 12 x 10 box centred in the target: (30 - 12) / 2 = 9 and (24 - 10) / 2 = 7.
    EXPECT_EQ(ColourBoxOf({0, 0, 30, 24}), (TRectA{9, 7, 21, 17}));
}

TEST(ProgressBar, BarAndMarker) {
    struct Case {
        const char* what;
        int type;
        double value;
        int from, to;  // bar, inclusive
        bool marker;
        int markerX;
    } cases[] = {
        {"centre, +50 (24.5 to the even 24)", 3, 50, 50, 74, true, 74},
        {"centre, -50", 3, -50, 26, 50, true, 26},
        {"left, 100", 1, 100, 1, 99, true, 99},
        {"left, below zero: no marker", 1, -5, 1, 1, false, 0},
        {"right, above zero: no marker", 2, 5, 99, 99, false, 0},
        {"right, -100: the marker kept off the edge", 2, -100, 1, 99, true, 2},
        {"out of range: bar clamped, no marker", 3, 1e9, 50, 99, false, 0},
    };
    for (const Case& c : cases) {
        // The inner area is 99 pixels wide, from 1 to 99, with its centre at 50. Half of the 49
        // pixels to one side is 24.5, which rounds to 24 and gives 74 or 26.
        const TProgressBar b = LayoutProgressBar({0, 0, 101, 20}, c.type, c.value, false);
        EXPECT_EQ(b.Inner, (TRectA{1, 1, 100, 19})) << c.what;
        EXPECT_EQ(b.Bar.Left, c.from) << c.what;
        EXPECT_EQ(b.Bar.Right, c.to + 1) << c.what;
        EXPECT_EQ(b.Marker, c.marker) << c.what;
        // MarkerX has a meaning only when Marker is set, so rows without a marker leave it
        // unchecked.
        if (c.marker) {
            EXPECT_EQ(b.MarkerX, c.markerX) << c.what;
        }
        EXPECT_EQ(b.CentreLine, c.type == 3) << c.what;
    }
    const TProgressBar captured = LayoutProgressBar({0, 0, 101, 20}, 1, 10, true);
    EXPECT_TRUE(captured.FillInnerWhite);
    EXPECT_EQ(captured.BarColor, 0u);
    EXPECT_EQ(captured.BarTopColor, 0x7F7F7Fu);
}

TEST(StageText, ColoursAndShadows) {
    EXPECT_EQ(TextColorsOfStage(isUp, 0).Shadow, 0xFFFFFF);
    EXPECT_EQ(TextColorsOfStage(isUp, 0).ShadowDx, 1);
    EXPECT_EQ(TextColorsOfStage(isDownAfterExclusive, 0).Text, 0xFFFFFF);
    EXPECT_EQ(TextColorsOfStage(isDownAfterExclusive, 0).ShadowDy, -1);
    EXPECT_EQ(TextColorsOfStage(isEditor, 0x123456).Text, 0x123456);
    EXPECT_EQ(TextColorsOfStage(isDisabled, 0).Text, 0xC0C0C0);
    // A shadow of -1 is outside the 24-bit colour range and stands for no shadow.
    EXPECT_EQ(TextColorsOfStage(isDisabled, 0).Shadow, -1);
}

}  // namespace
}  // namespace zs::test
