// The scan-line screen: its pixel format, the update brackets that collect what reaches the window, the
// refusal of pixels outside the bitmap, and text placement and clipping with a fixed bitmap font.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "common/Assert.h"
#include "display/ScanLinesScreen.h"
#include "support/BitmapFont.h"

namespace zs::test {
namespace {

struct Copy {
    int l, t, r, b;
    bool operator==(const Copy&) const = default;
};

class ScanLinesScreenTest : public ::testing::Test {
protected:
    ScanLinesScreenTest() {
        scr.SetDimensionAndScreenColor(10, 20, 100, 50);
        scr.OnUpdateRect = [this](int l, int t, int r, int b) { copies.push_back({l, t, r, b}); };
        scr.SetTextRasterizer(&font);
    }
    TScanLinesTextScreen scr;
    TBitmapFont font;
    std::vector<Copy> copies;
};

TEST_F(ScanLinesScreenTest, PixelsAreBlueGreenRedInMemoryAndColoursAreRedLowest) {
    scr.PutPixel(3, 4, 0x00112233);  // red 0x33, green 0x22, blue 0x11
    const auto* bytes = reinterpret_cast<const uint8_t*>(scr.Bitmap().ScanLine(4) + 3);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(scr.Bitmap().GetSLPixels(3, 4), 0x00112233u);
    EXPECT_EQ(scr.Bitmap().BytesPerLine(), 400);
}

TEST_F(ScanLinesScreenTest, APixelOutsideABracketReachesTheWindowAtOnceInsideOnlyAtTheOutermostEnd) {
    scr.PutPixel(5, 6, 0xFF);
    EXPECT_EQ(copies, (std::vector<Copy>{{5, 6, 5, 6}}));
    copies.clear();
    scr.BeginUpdate();
    scr.PutPixel(5, 6, 0xFF);
    scr.BeginUpdate();
    scr.PutPixel(40, 2, 0xFF);
    scr.PutTextAtRectWithoutRefreshRect({60, 30, 70, 45}, 0, 0, "A");
    scr.EndUpdate();
    EXPECT_TRUE(copies.empty());
    scr.EndUpdate();
    // The union of everything drawn at any depth, once.
    EXPECT_EQ(copies, (std::vector<Copy>{{5, 2, 70, 45}}));
}

TEST_F(ScanLinesScreenTest, ABracketWithNothingDrawnCopiesNothing) {
    scr.BeginUpdate();
    scr.EndUpdate();
    EXPECT_TRUE(copies.empty());
    EXPECT_THROW(scr.EndUpdate(), EAssertionFailed);
}

TEST_F(ScanLinesScreenTest, NoPixelIsWrittenOutsideItsRowWhateverTheColumn) {
    scr.Bitmap().FillRect({0, 0, 100, 50}, 0x123456);
    for (int x : {-1, 100, 101, 355, 65535, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(x);
        EXPECT_THROW(scr.PutPixel(x, 7, 0xFFFFFF), std::out_of_range);
    }
    EXPECT_THROW(scr.PutPixel(0, 50, 0xFFFFFF), std::out_of_range);
    EXPECT_THROW(scr.PutPixel(0, 0, 0x80000000u), std::out_of_range);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(scr.Bitmap().GetSLPixels(x, y), 0x123456u) << x << "," << y;
    EXPECT_THROW(TSLBMP().ChangeWidthHeight(65536, 1), std::out_of_range);
}

TEST_F(ScanLinesScreenTest, TextIsDrawnAtItsOriginAndClippedToItsRectangle) {
    scr.SetColor(0x000000);
    scr.SetFontColor(0x00FFFFFF);
    scr.Bitmap().FillRect({0, 0, 100, 50}, 0x0000FF);
    // Origin (22, 13): "AB" covers columns 22-26 and 28-32, rows 13-19; the rectangle cuts at column 30
    // and row 17.
    scr.PutTextAtRectAndRefreshRect({20, 10, 30, 17}, 2, 3, "AB");
    for (int y = 8; y < 22; ++y)
        for (int x = 18; x < 36; ++x) {
            const bool inRect = x >= 20 && x < 30 && y >= 10 && y < 17;
            const bool glyph = y >= 13 && y <= 19 && ((x >= 22 && x <= 26) || (x >= 28 && x <= 32));
            const uint32_t want = !inRect ? 0x0000FF : glyph ? 0xFFFFFF : 0x000000;
            ASSERT_EQ(scr.Bitmap().GetSLPixels(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(copies.back(), (Copy{20, 10, 30, 17}));
}

TEST_F(ScanLinesScreenTest, AlignedTextIsKeptOnTheScreen) {
    // Right-aligned at 5, 40 wide: raised to 0.
    copies.clear();
    scr.PutTextAlignedAndRefreshRect(5, 10, "ABCDEFG", haRight, vaTop);  // 42 wide
    EXPECT_EQ(copies.back().l, 0);
    EXPECT_EQ(copies.back().r, 42);
    // 48 wide at Width - 10: pushed left to end at the control width.
    scr.PutTextAlignedAndRefreshRect(90, 10, "ABCDEFGH", haLeft, vaTop);
    EXPECT_EQ(copies.back().l, 52);
    EXPECT_EQ(copies.back().r, 99);  // the copy is clipped to the bitmap
    EXPECT_EQ(scr.Bitmap().GetSLPixels(52, 10), 0xFFFFFFu);
    // Centred both ways.
    scr.PutTextAlignedAndRefreshRect(50, 30, "AB", haCenter, vaCenter);
    EXPECT_EQ(copies.back(), (Copy{44, 26, 56, 34}));
    // Hidden: nothing.
    copies.clear();
    scr.SetVisible(false);
    scr.PutTextAlignedAndRefreshRect(50, 30, "AB", haCenter, vaCenter);
    EXPECT_TRUE(copies.empty());
}

TEST_F(ScanLinesScreenTest, AColourChangeRefillsAndRepaintsTheWholeBitmap) {
    scr.PutPixel(1, 1, 0x00FF00);
    copies.clear();
    scr.SetColor(0x00ABCDEF);
    EXPECT_EQ(copies, (std::vector<Copy>{{0, 0, 99, 49}}));
    EXPECT_EQ(scr.Bitmap().GetSLPixels(1, 1), 0xABCDEFu);
    EXPECT_EQ(scr.Bitmap().GetSLPixels(99, 49), 0xABCDEFu);
}

}  // namespace
}  // namespace zs::test
