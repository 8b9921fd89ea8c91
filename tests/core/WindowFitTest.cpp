// Where the program's windows may stand: a frame is moved the least distance into a monitor's available
// area, made smaller when it is larger (never below its smallest size, the caption kept inside), on the
// monitor that holds most of it; a family of plot windows is laid out apart from each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/WindowFit.h"

namespace zs {
namespace {

bool Inside(const TScreenRect& r, const TScreenRect& area) {
    return r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right && r.Bottom <= area.Bottom;
}

bool Overlap(const TScreenRect& a, const TScreenRect& b) {
    return std::min(a.Right, b.Right) > std::max(a.Left, b.Left) &&
           std::min(a.Bottom, b.Bottom) > std::max(a.Top, b.Top);
}

TEST(WindowFit, AFrameMovesTheLeastIntoTheAreaAndShrinksOnlyWhenLarger) {
    // A desktop of 1600 x 1000 with a panel of 40 pixels along its top.
    const TScreenRect area{0, 40, 1600, 1000};
    const struct {
        TScreenRect Frame;
        int MinW, MinH;
        TScreenRect Fitted;
    } cases[] = {
        {{300, 200, 800, 500}, 0, 0, {300, 200, 800, 500}},        // inside: stays
        {{-160, -50, 420, 310}, 0, 0, {0, 40, 580, 400}},          // left of and above the area
        {{1400, 900, 1900, 1200}, 0, 0, {1100, 700, 1600, 1000}},  // right of and below it
        {{-100, 100, 1900, 400}, 0, 0, {0, 100, 1600, 400}},       // wider: as wide as the area
        {{-100, 100, 1900, 400}, 1700, 0, {0, 100, 1700, 400}},    // cannot be narrower: left edge inside
        {{200, -300, 600, 1500}, 0, 1200, {200, 40, 600, 1240}},   // cannot be lower: caption inside
        {{0, 40, 1600, 1000}, 0, 0, {0, 40, 1600, 1000}},          // exactly the area
    };
    for (const auto& c : cases) {
        const TScreenRect r = FitFrameIntoArea(c.Frame, area, c.MinW, c.MinH);
        EXPECT_EQ(r.Left, c.Fitted.Left) << c.Frame.Left << "," << c.Frame.Top;
        EXPECT_EQ(r.Top, c.Fitted.Top) << c.Frame.Left << "," << c.Frame.Top;
        EXPECT_EQ(r.Right, c.Fitted.Right) << c.Frame.Left << "," << c.Frame.Top;
        EXPECT_EQ(r.Bottom, c.Fitted.Bottom) << c.Frame.Left << "," << c.Frame.Top;
    }
}

TEST(WindowFit, TheMonitorHoldingMostOfTheFrameIsChosenElseTheFallback) {
    const std::vector<TScreenRect> areas{{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}};
    EXPECT_EQ(AreaHoldingFrame({100, 100, 600, 400}, areas, 1), 0);
    EXPECT_EQ(AreaHoldingFrame({1800, 100, 2300, 400}, areas, 0), 1);    // 120 px on the first, 380 on the second
    EXPECT_EQ(AreaHoldingFrame({1670, 100, 2170, 400}, areas, 1), 0);    // a tie goes to the first
    EXPECT_EQ(AreaHoldingFrame({-900, -700, -400, -300}, areas, 1), 1);  // on none: the owner's
    EXPECT_EQ(AreaHoldingFrame({-900, -700, -400, -300}, {}, 0), -1);
}

TEST(WindowFit, PlotWindowsLieApartTiledWhereThereIsRoomElseCascaded) {
    const int w = 497, h = 313;  // the plot window with a desktop frame
    for (const TScreenRect& area : {TScreenRect{0, 0, 1600, 1000}, TScreenRect{0, 27, 1920, 1080}}) {
        std::vector<TScreenRect> placed;
        for (int k = 0; k < 6; ++k) {
            const TScreenPoint p = TiledWindowPlace(k, 6, w, h, area);
            const TScreenRect r{p.X, p.Y, p.X + w, p.Y + h};
            EXPECT_TRUE(Inside(r, area)) << k;
            for (const TScreenRect& o : placed) EXPECT_FALSE(Overlap(r, o)) << k;
            placed.push_back(r);
        }
    }
    // No room for six side by side: each caption shows below the one before, all inside the area.
    const TScreenRect small{0, 0, 800, 600};
    for (int k = 0; k < 6; ++k) {
        const TScreenPoint p = TiledWindowPlace(k, 6, w, h, small);
        const TScreenPoint q = TiledWindowPlace(k + 1, 6, w, h, small);
        EXPECT_GT(q.Y, p.Y) << k;
        EXPECT_GT(q.X, p.X) << k;
        EXPECT_TRUE(Inside({p.X, p.Y, p.X + w, p.Y + h}, small)) << k;
    }
}

}  // namespace
}  // namespace zs
