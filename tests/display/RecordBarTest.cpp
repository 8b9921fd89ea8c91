#include <gtest/gtest.h>

#include "display/RecordBar.h"
#include "display/ScanLinesScreen.h"
#include "support/BitmapFont.h"

namespace zs {
namespace {

constexpr uint32_t Px(uint32_t bgr) { return 0xFF000000u | ColorToPixel(bgr); }

TMyMemoBar Bar(double trigPerc, int width = 310) {
    TMyMemoBar b;
    b.SetBounds(width, 11);
    b.SetTimeByDiv(1e-9);
    b.SetTriggerPosPerc(trigPerc);
    b.CalcGeometry();
    return b;
}

TEST(RecordBar, TheTriggerAndTheRecordLieWhereTheTriggerPositionPutsThem) {
    struct Case {
        double trig;
        int trigger, begin;
    };
    // Width 310: 300 pixels of record from pixel 5 to 305.
    const Case cases[] = {{0, 5, 5},        {50, 155, 5},          {100, 305, 5}, {-100, 5, 5 + 302 / 3},
                          {-25, 5, 5 + 60}, {-200, 5, 5 + 302 / 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trig);
        TMyMemoBar b = Bar(c.trig);
        EXPECT_EQ(b.AbscTrig(), c.trigger);
        EXPECT_EQ(b.AbscBeginMem(), c.begin);
        EXPECT_EQ(b.AbscEndMem(), 305);
        EXPECT_EQ(b.LabelOfZeroTimePos(), (c.begin + 305) / 2);
    }
}

TEST(RecordBar, ZoneBracketsComeAndGo) {
    TMyMemoBar b = Bar(0);
    b.SetZoomZones(1, {0, 20});
    b.SetZoomZones(2, {60, 70});
    b.CalcGeometry();
    EXPECT_EQ(b.ZoneBeginPixel(1), 5);
    EXPECT_EQ(b.ZoneEndPixel(1), 65);
    EXPECT_EQ(b.ZoneBeginPixel(2), 185);
    EXPECT_EQ(b.ZoneEndPixel(2), 215);
    // Zone 1 white and slanted: its begin bracket's foot leans right at row 10; zone 2 shares the first
    // zoom screen, so it is grey.
    EXPECT_EQ(b.PixelAt(5 + 1, 9), Px(0xFFFFFF));
    EXPECT_EQ(b.PixelAt(185, 6), Px(0x808080));
    b.SetZoom2OnSeparatedScr(true);
    EXPECT_EQ(b.PixelAt(185, 6), Px(0xFFFFFF));
    EXPECT_EQ(b.PixelAt(185, 10), Px(0xFFFFFF));  // square: the bottom row is the bracket's foot
    // A zone deleted after being shown: its bracket goes at the next update.
    const int before = b.RepaintRequests();
    b.SetZoomZones(2, {-1, -1});
    EXPECT_GT(b.RepaintRequests(), before);
    b.CalcGeometry();
    EXPECT_EQ(b.ZoneBeginPixel(2), -1);
    EXPECT_NE(b.PixelAt(185, 6), Px(0xFFFFFF));
    // Removing an absent zone asks for nothing.
    const int now = b.RepaintRequests();
    b.SetZoomZones(3, {-1, -1});
    EXPECT_EQ(b.RepaintRequests(), now);
}

TEST(RecordBar, OnlyChangesAboveATenthOfAPercentRepaint) {
    TMyMemoBar b = Bar(0);
    const int n = b.RepaintRequests();
    b.SetTimeByDiv(1e-9 * 1.0005);
    b.SetTriggerPosPerc(0);
    b.SetZoom2OnSeparatedScr(false);
    EXPECT_EQ(b.RepaintRequests(), n);
    b.SetTimeByDiv(1e-9 * 1.002);
    EXPECT_EQ(b.RepaintRequests(), n + 1);
    b.SetBounds(310, 11);  // the same size
    EXPECT_EQ(b.RepaintRequests(), n + 1);
    b.SetBounds(320, 11);
    EXPECT_EQ(b.RepaintRequests(), n + 2);
}

TEST(RecordBar, MarksAndTheDelayText) {
    test::TBitmapFont font;
    TMyMemoBar b = Bar(0);
    b.SetTextRasterizer(&font);
    b.SetScreenColor(0x000000);
    // The trigger mark at the record's begin: stem and cap in light blue; the zero-time triangle in
    // orange under the middle of the record.
    EXPECT_EQ(b.PixelAt(5, 5), Px(0xFFC080));
    EXPECT_EQ(b.PixelAt(1, 0), Px(0xFFC080));
    EXPECT_EQ(b.PixelAt(9, 1), Px(0xFFC080));
    const int zero = b.LabelOfZeroTimePos();
    EXPECT_EQ(zero, 155);
    EXPECT_EQ(b.PixelAt(zero, 6), Px(0x3F7FFF));
    EXPECT_EQ(b.PixelAt(zero - 4, 10), Px(0x3F7FFF));
    EXPECT_EQ(b.PixelAt(zero - 4, 9), Px(0x000000));
    EXPECT_EQ(b.PixelAt(100, 5), Px(0x808080));
    EXPECT_EQ(b.PixelAt(100, 0), Px(0x000000));
    // The trigger one record before the record: the delay between the marks, when the text fits.
    TMyMemoBar far = Bar(-100);
    far.SetTextRasterizer(&font);
    int lit = 0;
    for (int x = far.AbscTrig(); x < far.AbscBeginMem(); ++x)
        for (int y = 1; y <= 9; ++y) lit += far.PixelAt(x, y) == Px(0x3F7FFF);
    EXPECT_GT(lit, 20);
    EXPECT_EQ(far.PixelAt(far.AbscTrig() + 2, 5) == Px(0x2F2F2F) || far.PixelAt(far.AbscTrig() + 3, 5) == Px(0x2F2F2F),
              true);
    // A narrow bar leaves the text out.
    TMyMemoBar narrow = Bar(-100, 40);
    narrow.SetTextRasterizer(&font);
    for (int x = 0; x < 40; ++x)
        for (int y = 1; y <= 4; ++y) EXPECT_NE(narrow.PixelAt(x, y), Px(0x3F7FFF)) << x << "," << y;
}

TEST(Logo, PlacementOnTheMeasurementArea) {
    struct Case {
        int wp, hp;
        TLogoPlacement want;
    };
    const Case cases[] = {
        {1200, 100, {939, 2, 256, 64}},  // right-aligned at full size
        {1000, 100, {817, 2, 178, 44}},  // narrower: fills the room right of 817 (44.5 rounds to even)
        {1200, 40, {939, 2, 144, 36}},   // low: the height rules, the aspect kept
        {800, 100, {0, 0, 0, 0}},        // no room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wp);
        const TLogoPlacement p = LogoPlacement(c.wp, c.hp, 256, 64);
        EXPECT_EQ(p.Left, c.want.Left);
        EXPECT_EQ(p.Top, c.want.Top);
        EXPECT_EQ(p.Width, c.want.Width);
        EXPECT_EQ(p.Height, c.want.Height);
    }
}

}  // namespace
}  // namespace zs
