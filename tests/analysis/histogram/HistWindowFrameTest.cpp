// The box of the histogram window: its edges on the layer's pixels from the window's columns and rows,
// and a redraw that leaves no pixel of the old box behind.
#include <gtest/gtest.h>

#include "analysis/histogram/HistWindowFrame.h"
#include "display/DisplayEnv.h"

namespace zs {
namespace {

TEST(HistWindowFrame, TheBoxLiesOnTheWindowsEdgesAndMovesWithoutTraces) {
    TDisplayEnv env;
    // 401 x 257 pixels: ten pixels per 100 columns, one per 4 rows (row 0 at the bottom).
    THistWindowFrameLayer l(&env, "HistWindow", 401, 257, lrMarker1, false);
    auto on = [&](int x, int y) { return l.Word(l.PixelIndex(x, y)) != 0; };
    l.PaintFrame4000(1000, 768, 3000, 256);
    EXPECT_EQ(l.Left(), 100);
    EXPECT_EQ(l.Right(), 300);
    EXPECT_EQ(l.TopRow(), 64);
    EXPECT_EQ(l.BottomRow(), 192);
    for (int x : {100, 200, 300}) EXPECT_TRUE(on(x, 64) && on(x, 192)) << x;
    for (int y : {64, 128, 192}) EXPECT_TRUE(on(100, y) && on(300, y)) << y;
    EXPECT_FALSE(on(200, 128));  // inside
    EXPECT_FALSE(on(99, 128));   // outside

    // Edges given in the wrong order, beyond the screen: put in order and kept on the layer.
    l.PaintFrame4000(5000, -10, 2000, 1024);
    EXPECT_EQ(l.Left(), 200);
    EXPECT_EQ(l.Right(), 400);
    EXPECT_EQ(l.TopRow(), 0);
    EXPECT_EQ(l.BottomRow(), 256);
    EXPECT_FALSE(on(100, 128));  // the old left edge is gone
    EXPECT_FALSE(on(300, 64));   // and the old top edge
    EXPECT_TRUE(on(200, 128));

    l.ClearMe();
    EXPECT_EQ(l.Left(), -100);
    EXPECT_FALSE(on(200, 128));
}

}  // namespace
}  // namespace zs
