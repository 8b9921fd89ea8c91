/*
 * Checks how a screen copy is prepared. TMyMonitors weighs a window's rectangle against the
 * monitor rectangles to choose the monitor to copy, or none, and to judge whether a stored window
 * position can still be seen. InvertAgainstBackground then recolours pixels in place for white
 * paper.
 */
#include <gtest/gtest.h>

#include "common/Assert.h"
#include "display/ScreenCopy.h"

namespace zs {
namespace {

// Right and bottom are exclusive: the two monitors meet at column 1920 without sharing it.
const TScreenRect kLeft{0, 0, 1920, 1080}, kRight{1920, 0, 3840, 1080};

TEST(Monitors, WhichMonitorAFullScreenCopyTakes) {
    const TMyMonitors m({kLeft, kRight});
    struct Case {
        const char* what;
        TScreenRect window;
        bool copies;
        int monitorLeft;
    };
    const Case cases[] = {
        {"inside the right one", {2000, 100, 2800, 900}, true, 1920},
        {"5 pixels over the second", {1000, 100, 1925, 900}, true, 0},
        {"more over the second than the first, by 5 on the first", {1915, 100, 2900, 900}, true, 1920},
        {"across both by more than 10", {1500, 100, 2500, 900}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TScreenRect> r = m.FullScreenCopyMonitor(c.window);
        ASSERT_EQ(r.has_value(), c.copies);
        if (r) {
            EXPECT_EQ(r->Left, c.monitorLeft);
        }
    }
    // The second argument is the overlap that does not count yet; here 420 and 580 columns both
    // exceed 10.
    EXPECT_EQ(m.HowManyMonitorsTheRectangleOccupy({1500, 100, 2500, 900}, 10), 2);
    EXPECT_THROW(m.GetMonitorRectForForm({5000, 0, 5100, 100}), EAssertionFailed);
    // A tie goes to the first monitor.
    EXPECT_EQ(m.GetMonitorRectForForm({1820, 0, 2020, 100}).Left, 0);
}

TEST(Monitors, AStoredPlacementMustShowItsCaption) {
    const TMyMonitors m({kLeft});
    EXPECT_TRUE(m.RectVisibleOnAnyMonitors({1870, 0, 2400, 20}, 50, 20));
    EXPECT_FALSE(m.RectVisibleOnAnyMonitors({1880, 0, 2400, 20}, 50, 20));  // 40 pixels only
    EXPECT_FALSE(m.RectVisibleOnAnyMonitors({100, -30, 900, -10}, 50, 20));
    // At most five monitors are kept; the sixth is dropped without an error.
    std::vector<TScreenRect> six(6, kLeft);
    EXPECT_EQ(TMyMonitors(six).Count(), 5);
}

TEST(ScreenCopyInversion, TheBackgroundTurnsWhiteAndOtherColoursTheirComplement) {
    // Pixels 0xAARRGGBB; background $00BBGGRR.
    struct Case {
        uint32_t background, pixel, want;
    };
    const Case cases[] = {
        {0x000000, 0xFF000000, 0xFFFFFFFF},  // black screen: white paper
        {0x000000, 0xFFFFFF00, 0xFF0000FF},  // a yellow trace becomes blue
        {0x400000, 0xFF000040, 0xFFFFFFFF},  // a dark blue background ($00400000) turns white too
        {0x400000, 0xFF000000, 0xFFFFFFBF},
    };
    // In the last case the blue of the pixel is 0x40 away from the background's, so it ends at
    // 0xFF - 0x40 = 0xBF. Opacity stays 0xFF.
    for (const Case& c : cases) {
        uint32_t p = c.pixel;
        InvertAgainstBackground(&p, 1, c.background);
        EXPECT_EQ(p, c.want) << std::hex << c.background << " " << c.pixel;
    }
}

}  // namespace
}  // namespace zs
