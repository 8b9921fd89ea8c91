// The top text zones: cell geometry, styles and their assertions, the small graph, and rendering only
// what changed.
#include <gtest/gtest.h>

#include "common/Assert.h"
#include "display/TopTexts.h"
#include "support/BitmapFont.h"

namespace zs {
namespace {

TEST(TopTextZoneTest, FixedCellsComeFirstAndTheRestShareTheWidth) {
    TTopTextZone z;
    z.SetSize(119, 36);
    z.SetNewStyle(2, 3);
    z.SetNewStyleColWidth(0, {59});
    EXPECT_EQ(z.CellRect(0, 0), (TPixelRect{0, 4, 58, 16}));
    EXPECT_EQ(z.CellRect(0, 1).Left, 59);
    EXPECT_EQ(z.CellRect(0, 1).Right, 59 + 57 - 1);
    // Three free cells of row 1 share 116 pixels: edges at 0, round(38.67) = 39, round(77.33) = 77.
    EXPECT_EQ(z.CellRect(1, 1).Left, 39);
    EXPECT_EQ(z.CellRect(1, 2).Left, 77);
    EXPECT_EQ(z.CellRect(1, 0).Top, 36 / 2 + 2);
    EXPECT_EQ(z.TextRect(0, 1), (TPixelRect{62, 4, 117, 16}));
}

TEST(TopTextZoneTest, BadCellsCountsAndOldStylePropertiesAreAssertions) {
    TTopTextZone z;
    EXPECT_THROW(z.SetStrVal(0, 2, "x"), EAssertionFailed);
    EXPECT_THROW(z.SetStrVal(2, 0, "x"), EAssertionFailed);
    EXPECT_THROW(z.SetNewStyle(0, 2), EAssertionFailed);
    EXPECT_THROW(z.SetNewStyle(2, 5), EAssertionFailed);
    z.SetWidthOfTheFirstColumn(59);
    z.SetNewStyle(2, 2);
    EXPECT_THROW(z.SetWidthOfTheFirstColumn(59), EAssertionFailed);
    EXPECT_THROW(z.SetNewStyleColWidth(0, {10, 10, 10}), EAssertionFailed);
    EXPECT_THROW(z.StartDelay(), EAssertionFailed) << "no delay timer";
}

TEST(TopTextZoneTest, ANewColourClearsTheCellTextButTheSameColourLeavesIt) {
    TTopTextZone z;
    z.SetNewStyle(3, 3);
    z.SetStrVal(1, 2, "Stop");
    z.SetNewStyleColor(1, 2, 0x4040FF);
    EXPECT_EQ(z.StrVal(1, 2), "");
    z.SetStrVal(1, 2, "Stop");
    z.SetNewStyleColor(1, 2, 0x4040FF);
    EXPECT_EQ(z.StrVal(1, 2), "Stop");
    EXPECT_EQ(z.CellColor(1, 2), 0x4040FFu);
    EXPECT_EQ(z.CellColor(0, 0), z.TextOrGraphColor()) << "-1 is the text colour";
}

TEST(TopTextZoneTest, OnlyChangedCellsAreRasterizedAgain) {
    test::TBitmapFont font;
    TTopTextZone z;
    z.SetSize(170, 36);
    z.SetNewStyle(3, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) z.SetStrVal(r, c, "t");
    EXPECT_EQ(z.Render(&font, 0), 6);
    EXPECT_EQ(z.Render(&font, 0), 0) << "nothing changed, nothing rasterized";
    z.SetStrVal(1, 2, "  12Wfm");
    z.SetStrVal(1, 2, "  12Wfm");
    EXPECT_EQ(z.Render(&font, 0), 1);
    // The text lands in its text rectangle.
    const TPixelRect t = z.TextRect(1, 2);
    bool lit = false;
    for (int x = t.Left; x < t.Right; ++x)
        for (int y = t.Top; y < t.Bottom; ++y) lit |= (z.Bitmap().Pixel(x, y) & 0xFFFFFFu) != 0;
    EXPECT_TRUE(lit);
    z.SetInvisible(true);
    z.Render(&font, 0);
    for (int x = 0; x < 170; ++x)
        ASSERT_EQ(z.Bitmap().Pixel(x, 10) & 0xFFFFFFu, 0u) << "an invisible zone is background";
}

// A channel zone's first cell is 59 pixels wide; "149.97 mV/div" is wider. It runs on over the second
// cell while that is empty (full bandwidth), and keeps to its own cell once the second has a text.
TEST(TopTextZoneTest, ATextRunsOnOverTheEmptyCellsAfterIt) {
    test::TBitmapFont font;
    TTopTextZone z;
    z.SetSize(110, 36);
    z.SetWidthOfTheFirstColumn(59);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) z.SetStrVal(r, c, "");  // no placeholders
    z.SetStrVal(0, 0, "149.97 mV/div");                     // 13 characters, 78 pixels of the bitmap font
    z.Render(&font, 0);
    const TPixelRect own = z.TextRect(0, 0), next = z.TextRect(0, 1);
    // Lit pixels of row 0 from x on, up to the end of the second cell's text (the frame follows).
    auto litFrom = [&](int x0) {
        int n = 0;
        for (int x = x0; x < next.Right; ++x)
            for (int y = own.Top; y < own.Bottom; ++y) n += (z.Bitmap().Pixel(x, y) & 0xFFFFFFu) != 0;
        return n;
    };
    EXPECT_EQ(z.SpanRect(0, 0).Right, next.Right);
    EXPECT_GT(litFrom(own.Right), 0) << "the text goes on past its own cell";
    EXPECT_EQ(litFrom(own.Left + 78), 0) << "and ends where it ends";

    z.SetStrVal(0, 1, "B");  // a bandwidth: one glyph at the second cell's start
    EXPECT_EQ(z.Render(&font, 0), 2) << "the new text and the one that ran over its cell";
    EXPECT_EQ(z.SpanRect(0, 0), own);
    EXPECT_EQ(litFrom(own.Right), litFrom(next.Left)) << "nothing of the first text left in the gap";
    EXPECT_EQ(litFrom(next.Left + test::TBitmapFont::kAdvance), 0) << "nothing of it left over the second cell";

    z.SetStrVal(0, 1, "");
    EXPECT_EQ(z.Render(&font, 0), 1) << "the empty cell draws nothing; the first text is drawn again over it";
    EXPECT_GT(litFrom(next.Left + test::TBitmapFont::kAdvance), 0);
}

TEST(TopTextZoneTest, TheSmallGraphFillsGapsBetweenColumns) {
    TTopTextZone z;
    z.SetSize(14, 24);  // graph 10 columns, half height 10
    z.StartNewSignal(5);
    z.PutPoint(1);   // column 0, row 0
    z.PutPoint(-1);  // column 1 (trunc of 1 x 1.9998), row 20
    z.SkipPoint();
    z.PutPoint(1);  // column 5: columns 2..4 interpolated between 20 and 0
    z.EndNewSignal();
    EXPECT_EQ(z.BeginAbsc(), 0);
    EXPECT_EQ(z.LastAbsc(), 5);
    // Columns 2..4 were interpolated (15, 10, 5), then each one above its neighbour met it halfway.
    EXPECT_EQ(z.GraphTop(3), 8);
    EXPECT_EQ(z.GraphBottom(3), 12);
    // Column 1 lay wholly below column 0: its top came up to the middle and column 0's bottom met it.
    EXPECT_EQ(z.GraphTop(1), 10);
    EXPECT_EQ(z.GraphBottom(0), 9);
}

TEST(TopTextZoneTest, TheDelayCallsBackOnceWhenItExpires) {
    TTopTextZone z;
    z.CreateDelayTimer(40);
    int started = 0, called = 0;
    z.StartTimer = [&](int ms) { started += ms; };
    z.DelayTimerCallBackProcedure = [&] { ++called; };
    z.StartDelay();
    EXPECT_EQ(started, 40);
    EXPECT_FALSE(z.DelayFinished());
    z.DelayExpired();
    z.DelayExpired();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(z.DelayFinished());
}

TEST(TopTextPlacementTest, ZonesFollowEachOtherFrom15Pixels) {
    const int lefts[] = {15, 128, 241, 354, 473, 652, 807};
    for (int z = 0; z < kTopTextZoneCount; ++z) EXPECT_EQ(TopTextZonePlacement(z).Left, lefts[z]) << z;
    EXPECT_EQ(TopTextZonePlacement(ttzDisplay).Width, 150);
}

// A one-channel model leaves the places of Ch2..Ch4 empty; on a panel too narrow for the acquisition and
// trigger zones at their places, the zones shown close up.
TEST(TopTextPlacementTest, OnANarrowPanelTheZonesShownCloseUp) {
    std::array<bool, kTopTextZoneCount> shown{true, false, false, false, true, true, false};
    const auto wide = TopTextZoneLefts(shown, 1050);
    for (int z = 0; z < kTopTextZoneCount; ++z) EXPECT_EQ(wide[static_cast<size_t>(z)], TopTextZonePlacement(z).Left);
    EXPECT_EQ(TopTextZoneLefts(shown, 798)[ttzTrig], 652) << "the trigger zone ends at 798: still in place";
    const auto narrow = TopTextZoneLefts(shown, 570);
    EXPECT_EQ(narrow[ttzCh1], 15);
    EXPECT_EQ(narrow[ttzAcqTB], 15 + 110 + 3);
    EXPECT_EQ(narrow[ttzTrig], 128 + 170 + 9);
    EXPECT_LE(narrow[ttzTrig] + TopTextZonePlacement(ttzTrig).Width, 570);
}

// The display zone's fixed cell widths (111 + 120, 111 + 110) reach past its 150 pixels: its frame stays
// whole all the same, the right side as the mirror of the left, with texts and without.
TEST(TopTextZoneTest, CellsWiderThanTheZoneLeaveItsFrameWhole) {
    test::TBitmapFont font;
    for (const char* text : {"", "Persist 2 s and more"}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        TTopTextZone z;
        z.SetSize(150, 36);
        z.SetNewStyle(2, 2);
        z.SetNewStyleColWidth(0, {111, 120});
        z.SetNewStyleColWidth(1, {111, 110});
        z.SetTextOrGraphColor(0xF0FBFF);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) z.SetStrVal(r, c, text);
        z.Render(&font, 0);
        const TTextBitmap& b = z.Bitmap();
        const uint32_t frame = BgrxOfColor(0xF0FBFF);
        int rows = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < 4; ++x)
                if (b.Pixel(x, y) == frame) {
                    EXPECT_EQ(b.Pixel(b.Width() - 1 - x, y), frame) << "x " << b.Width() - 1 - x << ", y " << y;
                    ++rows;
                }
        EXPECT_GT(rows, 30) << "the left side of the frame";
    }
}

// The display zone shows wherever it fits more than 3 pixels before the panel's end (at its own place, on
// a panel above 960), closed up after the zones before it when they leave the room.
TEST(TopTextPlacementTest, TheDisplayZoneShowsWhereverItFits) {
    constexpr bool y = true, n = false;
    using Zones = std::array<bool, kTopTextZoneCount>;
    const Zones four{y, y, y, y, y, y, y}, two{y, y, n, n, y, y, y}, one{y, n, n, n, y, y, y};
    const struct {
        Zones Wanted;
        int Width;
        bool Shown;
        int DisplayLeft, TrigLeft;  // where shown
    } cases[] = {
        {four, 961, y, 807, 652},  // its own place, 4 pixels to spare
        {four, 960, n, 0, 652},    // the window's rule: above 960
        {four, 820, n, 0, 652},    // 1280 with both side menus: the four channels leave no room
        {one, 1280, y, 807, 652},  // wide: every zone in its place
        {one, 820, y, 462, 307},   // closed up: 15 + 110 + 3, + 170 + 9, + 146 + 9
        {one, 794, y, 462, 307},   // 1024 with one side menu
        {one, 616, y, 462, 307},   // ends at 612, 4 pixels before the end
        {one, 615, n, 0, 307},     // too narrow even closed up; the trigger zone still needs to close up
        {two, 729, y, 575, 420},   // Ch2 after Ch1, then 15 + 2 x 113 + 170 + 9 + 146 + 9
        {two, 728, n, 0, 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.Width) + ", channels " +
                     std::to_string(c.Wanted[ttzCh2] + c.Wanted[ttzCh3] + c.Wanted[ttzCh4] + 1));
        const TTopTextArrangement a = ArrangeTopTextZones(c.Wanted, c.Width);
        EXPECT_EQ(a.Shown[ttzDisplay], c.Shown);
        for (int z = ttzCh1; z < ttzDisplay; ++z)
            EXPECT_EQ(a.Shown[static_cast<size_t>(z)], c.Wanted[static_cast<size_t>(z)]);
        EXPECT_EQ(a.Lefts[ttzTrig], c.TrigLeft);
        if (c.Shown) {
            EXPECT_EQ(a.Lefts[ttzDisplay], c.DisplayLeft);
        }
    }
}

}  // namespace
}  // namespace zs
