// How the window's strips fit a centre part narrower than they were laid out for.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/MainLayout.h"

namespace zs::test {
namespace {

int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

TEST(StripFitting, AButtonRowShrinksTowardsItsLeastWidths) {
    const std::vector<int> nominal{60, 80, 104, 56}, least{40, 60, 84, 36};  // 300 wide, 80 to spare
    struct TCase {
        int Available;
        std::vector<int> Widths;
    } cases[] = {
        {400, {60, 80, 104, 56}},                           // room enough: as laid out
        {300, {60, 80, 104, 56}}, {260, {50, 70, 94, 46}},  // half of the spare kept by each
        {259, {50, 70, 94, 45}},                            // the pixel lost to truncation goes to the first buttons
        {221, {41, 60, 84, 36}},  {220, {40, 60, 84, 36}},  // down to the least widths
        {100, {40, 60, 84, 36}},                            // and no further: the row must scroll
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Available);
        const std::vector<int> w = FitButtonRow(nominal, least, c.Available);
        EXPECT_EQ(w, c.Widths);
        if (c.Available >= Sum(least) && c.Available <= Sum(nominal)) {
            EXPECT_EQ(Sum(w), c.Available);
        }
    }
}

TEST(StripFitting, TheToolbarTakesTwoRowsWhenOneDoesNotFit) {
    struct TCase {
        int Width;
        TToolbarShape Shape;
    } cases[] = {
        {1276, {16, 1, 62}},                      // the start size: one row as laid out
        {992, {16, 1, 62}},  {991, {8, 2, 123}},  // 124 would be wider than the strip
        {816, {8, 2, 102}},                       // both side menus at the start size
        {790, {8, 2, 98}},                        // 1024 wide with a side menu
        {566, {8, 2, 70}},                        // 800 wide with a side menu
        {336, {8, 2, 60}},                        // 800 wide with both: the least width, and the strip scrolls
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        const TToolbarShape s = ToolbarShape(16, c.Width, 62, 60);
        EXPECT_EQ(s, c.Shape);
        if (c.Width >= 8 * 60) {
            EXPECT_LE(s.Width(), c.Width);
        }
    }
    EXPECT_EQ(ToolbarShape(16, 2000, 62, 60).Width(), 992) << "never wider than laid out on one row";
    EXPECT_EQ(ToolbarShape(15, 400, 62, 40), (TToolbarShape{8, 2, 50}));
}

TEST(StripFitting, ThePositionSelectorMovesLeftOnlyAsFarAsNeeded) {
    const int right = 365;  // the selector, the time base editors and the trigger controls
    struct TCase {
        int Channels, Strip, ChannelsEnd, Left;
    } cases[] = {
        {1, 1050, 132, 400}, {1, 765, 132, 400}, {1, 700, 132, 335}, {1, 497, 132, 132}, {1, 300, 132, 132},
        {4, 1050, 516, 524}, {4, 889, 516, 524}, {4, 880, 516, 516}, {4, 600, 516, 516},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Channels) + " channels, strip " + std::to_string(c.Strip));
        EXPECT_EQ(PermanentSelectorLeft(c.Channels, c.Strip, c.ChannelsEnd, right), c.Left);
    }
}

}  // namespace
}  // namespace zs::test
