// Where grid buttons sit, which point hits which button, and how the focus ring walks.
#include <gtest/gtest.h>

#include "framework/controls/GridLayout.h"

namespace zs::test {
namespace {

TEST(GridLayout, LeadingColumnsTakeTheSparePixels) {
    struct Case {
        int width, columns, w, standard;
        int widths[4];
    };
    const Case cases[] = {
        {105, 4, 25, 4, {25, 25, 25, 25}}, {106, 4, 26, 1, {26, 25, 25, 25}}, {108, 4, 26, 3, {26, 26, 26, 25}}};
    for (const Case& c : cases) {
        const TGridLayout g = TGridLayout::Compute(4, c.columns, true, c.width, 29);
        EXPECT_EQ(g.ColumnWidth, c.w) << c.width;
        EXPECT_EQ(g.StandardColumns, c.standard) << c.width;
        for (int col = 0; col < 4; ++col) EXPECT_EQ(g.ColumnWidthOf(col), c.widths[col]) << c.width << " " << col;
    }
}

TEST(GridLayout, FacesOverlapTheirNeighboursByOnePixel) {
    // 106 x 53, 6 items, 3 columns along the rows: H = 24, W = 34 (101 = 3 x 33 + 2).
    const TGridLayout g = TGridLayout::Compute(6, 3, true, 106, 53);
    EXPECT_EQ(g.Rows, 2);
    EXPECT_EQ(g.RowHeight, 24);
    const TRectA b0 = g.ButtonRect(0), b1 = g.ButtonRect(1), b2 = g.ButtonRect(2), b4 = g.ButtonRect(4);
    EXPECT_EQ(b0.Left, 2);
    EXPECT_EQ(b0.Right, 2 + 34 + 1);
    EXPECT_EQ(b1.Left, 36);
    EXPECT_EQ(b1.Right - b0.Right, 34);
    EXPECT_EQ(b2.Left, 70);
    EXPECT_EQ(b2.Right, 70 + 33 + 1);
    EXPECT_EQ(b0.Top, 2);
    EXPECT_EQ(b0.Bottom, 27);
    EXPECT_EQ(b4.Top, 26);
    EXPECT_EQ(b4.Left, 36);
}

TEST(GridLayout, NumberingAlongRowsOrDownColumns) {
    const TGridLayout rows = TGridLayout::Compute(5, 3, true, 100, 50);
    const TGridLayout cols = TGridLayout::Compute(5, 3, false, 100, 50);
    EXPECT_EQ(rows.CellIndex(1, 0), 3);
    EXPECT_EQ(rows.CellIndex(1, 2), -1);  // the sixth position is empty
    EXPECT_EQ(cols.CellIndex(1, 0), 1);
    EXPECT_EQ(cols.CellIndex(0, 2), 4);
    EXPECT_EQ(cols.CellIndex(1, 2), -1);
    EXPECT_EQ(rows.CellIndex(2, 0), -1);
    // Last in row and column decide which sides are inner.
    EXPECT_TRUE(rows.IsLastInRow(2));
    EXPECT_TRUE(rows.IsLastInRow(4));
    EXPECT_FALSE(rows.IsLastInRow(3));
    EXPECT_TRUE(rows.IsLastInColumn(2));  // nothing below item 2
    EXPECT_FALSE(rows.IsLastInColumn(1));
    EXPECT_TRUE(cols.IsLastInRow(3));
    EXPECT_FALSE(cols.IsLastInRow(1));
    EXPECT_TRUE(cols.IsLastInColumn(4));
    EXPECT_FALSE(cols.IsLastInColumn(2));
}

TEST(GridLayout, LinesBetweenButtonsHitNothing) {
    // 105 x 45, 4 items, 2 columns: W = 50, H = 20; column edges at x = 2 and 52, row lines at y = 3, 23.
    const TGridLayout g = TGridLayout::Compute(4, 2, true, 105, 45);
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {{2, 10, -1}, {3, 10, 0}, {51, 10, 0},  {52, 10, -1}, {53, 10, 1}, {101, 10, 1}, {102, 10, -1},
                          {10, 3, -1}, {10, 4, 0}, {10, 23, -1}, {10, 24, 2},  {60, 42, 3}, {60, 43, -1}, {0, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(g.ButtonAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(GridLayout, FocusWalksSkipEmptyPositionsAndUnselectableButtons) {
    // 0 1 2 / 3 4 _
    const TGridLayout g = TGridLayout::Compute(5, 3, true, 100, 50);
    const auto all = [](int) { return true; };
    EXPECT_EQ(g.ReadingOrderStep(4, true, all), -1);  // Right from item 4 does nothing
    EXPECT_EQ(g.Below(2, all), -1);                   // and Down from 2 then acts as Right
    EXPECT_EQ(g.ReadingOrderStep(2, true, all), 3);
    EXPECT_EQ(g.ReadingOrderStep(0, false, all), -1);
    EXPECT_EQ(g.Above(4, all), 1);
    EXPECT_EQ(g.ReadingOrderStep(3, false, [](int i) { return i != 2 && i != 1; }), 0);
    // Down the columns the reading order is not the numbering: 0 2 4 / 1 3 _.
    const TGridLayout c = TGridLayout::Compute(5, 3, false, 100, 50);
    EXPECT_EQ(c.ReadingOrderStep(0, true, all), 2);
    EXPECT_EQ(c.ReadingOrderStep(4, true, all), 1);
    EXPECT_EQ(c.ReadingOrderStep(3, true, all), -1);
    EXPECT_EQ(c.Below(0, all), 1);
}

TEST(GridLayout, ButtonBitSharesTheTopBit) {
    EXPECT_EQ(ButtonBit(0), 1u);
    EXPECT_EQ(ButtonBit(62), uint64_t{1} << 62);
    EXPECT_EQ(ButtonBit(63), uint64_t{1} << 63);
    EXPECT_EQ(ButtonBit(200), uint64_t{1} << 63);
}

}  // namespace
}  // namespace zs::test
