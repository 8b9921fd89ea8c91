// The layers that are not signals: graticule, histogram, magnifier, zoom frame and labels.
#include <gtest/gtest.h>

#include <vector>

#include "display/DisplayEnv.h"
#include "display/GraticLayer.h"
#include "display/HistLayer.h"
#include "display/LabelOfSignalLayer.h"
#include "display/MagnifierLayer.h"
#include "display/SignalScreen.h"
#include "display/ZoomFrameLayer.h"
#include "support/BitmapFont.h"

namespace zs::test {
namespace {

// A YT screen whose plotting area is w x h.
class LayerKindsTest : public ::testing::Test {
protected:
    void MakeScreen(int w, int h) {
        scr.SetDimensionAndScreenColor(0, 0, w + 36, h);
        scr.SetGraticleWidth(w);
        scr.OnUpdateRect = [this](int l, int t, int r, int b) { copies.push_back({l, t, r, b}); };
    }
    static bool Lit(const TScreenLayer& l, int x, int y) { return l.Word(l.PixelIndex(x, y)) != 0; }

    struct Copy {
        int l, t, r, b;
    };
    TDisplayEnv env;
    TSignalScreen scr{&env};
    std::vector<Copy> copies;
};

TEST_F(LayerKindsTest, GraticuleOffKeepsOnlyTheBorderInItsFixedColour) {
    MakeScreen(651, 129);
    TGraticLayer g(&env, "Grig_Scr1", 651, 129, 47, false);
    g.SetSignalScreenAndRegisterSelfInIt(&scr);
    g.SetLayerColorAndOpacity(0xFF112233);
    g.SetGratic(tgOff);
    for (int x = 0; x <= 650; ++x)
        for (int y = 0; y <= 128; ++y) {
            const bool border = x == 0 || y == 0 || x == 650 || y == 128;
            ASSERT_EQ(g.GetColorOfPoint(g.PixelIndex(x, y), x, y), border ? TGraticLayer::kBorderColor : 0u)
                << x << "," << y;
        }
}

TEST_F(LayerKindsTest, GraticuleAxisDrawsTheCentreLinesAndTicks) {
    MakeScreen(651, 129);  // last column 650, last row 128: 32 subdivisions of 4 rows, ticks 2 and 4
    TGraticLayer g(&env, "g", 651, 129, 47, false);
    g.SetGratic(tgAxis);
    // One vertical line, the fifth (column 325), and one horizontal line, division 4 of 8 (row 64).
    for (int y = 1; y < 128; ++y) ASSERT_TRUE(Lit(g, 325, y));
    for (int x = 1; x < 650; ++x) ASSERT_TRUE(Lit(g, x, 64));
    EXPECT_FALSE(Lit(g, 65, 40));   // the first division line is not drawn
    EXPECT_FALSE(Lit(g, 300, 32));  // nor the second horizontal one
    // Ticks every 13 columns from both edges and both ways from the centre row; every fifth is longer.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_TRUE(Lit(g, 65, k));
        EXPECT_TRUE(Lit(g, 65, 128 - k));
        EXPECT_TRUE(Lit(g, 65, 64 - k));
    }
    EXPECT_FALSE(Lit(g, 65, 5));
    EXPECT_TRUE(Lit(g, 13, 2));
    EXPECT_FALSE(Lit(g, 13, 3));
    EXPECT_TRUE(Lit(g, 13, 66));
    // Vertical ticks every 4 rows, 4 long on the division rows.
    EXPECT_TRUE(Lit(g, 2, 4));
    EXPECT_FALSE(Lit(g, 3, 4));
    EXPECT_TRUE(Lit(g, 4, 16));
    EXPECT_TRUE(Lit(g, 650 - 4, 16));
    EXPECT_TRUE(Lit(g, 325 + 4, 16));
    // Frame draws the edge ticks only.
    g.SetGratic(tgFrame);
    EXPECT_FALSE(Lit(g, 325, 30));
    EXPECT_FALSE(Lit(g, 13, 65));
    EXPECT_TRUE(Lit(g, 13, 1));
    // Full draws all nine vertical and seven horizontal lines.
    g.SetGratic(tgFull);
    for (int j = 1; j <= 9; ++j) EXPECT_TRUE(Lit(g, 65 * j, 40)) << j;
    for (int j = 1; j <= 7; ++j) EXPECT_TRUE(Lit(g, 300, 16 * j)) << j;
}

TEST_F(LayerKindsTest, ALowGraticuleHasSixteenSubdivisionsAndShorterTicks) {
    MakeScreen(101, 50);  // last row 49
    TGraticLayer g(&env, "g", 101, 50, 47, false);
    g.SetGratic(tgFrame);
    // Rows 3, 6 .. 45; the even ones (division rows) are 4 long.
    for (int f = 1; f <= 15; ++f) EXPECT_TRUE(Lit(g, 1, 3 * f)) << f;
    EXPECT_TRUE(Lit(g, 4, 6));
    EXPECT_FALSE(Lit(g, 3, 3));
    // Column ticks 2 (minor) and 3 (major) long; a tick every 2 columns.
    EXPECT_TRUE(Lit(g, 10, 3));
    EXPECT_FALSE(Lit(g, 10, 4));
    EXPECT_TRUE(Lit(g, 2, 2));
}

TEST_F(LayerKindsTest, XYGraticuleMirrorsTheVerticalTicksAndLines) {
    scr.SetXY(true);
    scr.SetDimensionAndScreenColor(0, 0, 129, 129);
    TGraticLayer g(&env, "Grig_Scr3", 129, 129, 47, true);
    g.SetGratic(tgFull);
    EXPECT_TRUE(Lit(g, 16, 60));  // vertical division line at 16 = 1 x 4 x 4
    EXPECT_TRUE(Lit(g, 60, 16));
    EXPECT_TRUE(Lit(g, 4, 2));  // the tick of row 4 mirrored onto the top edge ...
    EXPECT_FALSE(Lit(g, 4, 3));
    EXPECT_FALSE(Lit(g, 10, 1));  // ... and none of the 49 YT ticks
}

TEST_F(LayerKindsTest, HistogramBarsRoundUpSlivers) {
    MakeScreen(401, 129);  // last row 128; scale 16 makes one pixel per unit of the normalised value
    THistLayer h(&env, "Hist Layer", 401, 129, 16, false);
    h.SetSignalScreenAndRegisterSelfInIt(&scr);
    std::vector<uint32_t> bins(4000, 0);
    bins[1000] = 3;   // 0.3 of the maximum: a sliver of 0.3 pixel
    bins[2000] = 10;  // the maximum: 1 pixel
    h.HistPainting(true, 4000, 4000, bins, false, 0, 16, 10);
    EXPECT_EQ(h.BarPosition(1000), 100);
    EXPECT_EQ(h.BarLength(100), 1);
    EXPECT_EQ(h.BarLength(200), 1);
    EXPECT_EQ(h.BarLength(300), 0);
    EXPECT_TRUE(Lit(h, 100, 127));
    EXPECT_FALSE(Lit(h, 100, 126));
    // Larger bars stand on the bottom edge; a repaint changes only the bars that changed.
    bins[2000] = 10;
    bins[1000] = 5;
    copies.clear();
    h.HistPainting(true, 4000, 4000, bins, false, 0, 0.5, 10);  // 32 pixels per unit
    EXPECT_EQ(h.BarLength(100), 16);
    EXPECT_EQ(h.BarLength(200), 32);
    EXPECT_TRUE(Lit(h, 200, 128 - 32));
    EXPECT_FALSE(Lit(h, 200, 128 - 33));
    bins[1000] = 4;
    copies.clear();
    h.HistPainting(true, 4000, 4000, bins, false, 0, 0.5, 10);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].l, 100 + 21);
    EXPECT_EQ(copies[0].r, 100 + 21);
    EXPECT_EQ(copies[0].t, 128 - 16);
    EXPECT_EQ(copies[0].b, 128 - 14);
    h.ClearMe();
    EXPECT_EQ(h.BarLength(200), 0);
    EXPECT_FALSE(Lit(h, 200, 127));
}

TEST_F(LayerKindsTest, VerticalHistogramBarsExtendFromTheLeftEdge) {
    MakeScreen(401, 129);
    THistLayer h(&env, "Hist Layer", 401, 129, 16, false);
    std::vector<uint32_t> bins(128, 0);
    bins[64] = 8;
    h.HistPainting(false, 128, 4000, bins, false, 0, 0.1, 8);  // 400 pixels per unit, clamped to 399
    EXPECT_EQ(h.BarPosition(64), 64);
    EXPECT_EQ(h.BarLength(64), 399);
    EXPECT_TRUE(Lit(h, 1, 128 - 64));
    EXPECT_TRUE(Lit(h, 399, 128 - 64));
}

TEST_F(LayerKindsTest, AMagnifierFrameIsTheSameWhicheverWayItIsDragged) {
    MakeScreen(201, 101);
    TMagnifierLayer a(&env, "Frame_Layer", 201, 101, 0, false), b(&env, "Frame_Layer", 201, 101, 0, false);
    a.PaintFrame(10, 10, 50, 40);
    b.PaintFrame(50, 40, 10, 10);
    for (int x = 0; x <= 200; ++x)
        for (int y = 0; y <= 100; ++y) ASSERT_EQ(Lit(a, x, y), Lit(b, x, y)) << x << "," << y;
    EXPECT_TRUE(Lit(a, 30, 10));
    EXPECT_TRUE(Lit(a, 10, 25));
    EXPECT_FALSE(Lit(a, 30, 25));
    // Clamped into the plotting area.
    a.PaintFrame(10, 10, 500, -5);
    EXPECT_EQ(a.Right(), 199);
    EXPECT_EQ(a.TopRow(), 1);
}

TEST_F(LayerKindsTest, AMagnifierLeftOfTheTriggerHasADottedExtension) {
    MakeScreen(201, 101);
    env.TriggerPositionPercent = [] { return 50.0; };  // column 100
    TMagnifierLayer m(&env, "Frame_Layer", 201, 101, 0, false);
    m.SetWithPretrig(true);
    m.PaintFrame(10, 20, 40, 50);
    EXPECT_EQ(m.TimeZeroColumn(), 100);
    EXPECT_TRUE(Lit(m, 43, 20));
    EXPECT_FALSE(Lit(m, 44, 20));
    EXPECT_TRUE(Lit(m, 46, 50));
    EXPECT_TRUE(Lit(m, 100, 22));  // (22 - 20 + 1) is a multiple of 3
    EXPECT_FALSE(Lit(m, 100, 23));
    // Past the trigger: no extension.
    m.PaintFrame(10, 20, 150, 50);
    EXPECT_FALSE(Lit(m, 100, 22));
}

TEST_F(LayerKindsTest, ZoomFrameEdgesBandAndSecondScreenDashes) {
    MakeScreen(651, 129);
    TZoomFrameLayer z(&env, "Zoom-Zone 1 Layer", 651, 129, 1, false);
    z.SetSignalScreenAndRegisterSelfInIt(&scr);
    z.SetLayerColorAndOpacity(0xFF00FFFF);
    z.PaintZoomWindow(2, 2, 4, -2);
    EXPECT_EQ(z.Left(), 130);
    EXPECT_EQ(z.Right(), 260);
    EXPECT_EQ(z.TopRow(), 32);
    EXPECT_EQ(z.BottomRow(), 96);
    EXPECT_EQ(z.GetColorOfPoint(z.PixelIndex(131, 32), 131, 32), 0xFF00FFFFu);
    EXPECT_EQ(z.GetColorOfPoint(z.PixelIndex(200, 127), 200, 127), 0xFF00FFFFu);
    EXPECT_EQ(z.GetColorOfPoint(z.PixelIndex(200, 121), 200, 121), 0x4B00FFFFu);  // 255 - 6 x 30 = 75
    EXPECT_EQ(z.GetColorOfPoint(z.PixelIndex(200, 120), 200, 120), 0u);
    EXPECT_TRUE(Lit(z, 131, 32));
    z.SetSecondZoomScreen(true);
    z.PaintZoomWindow(2, 2, 4, -2);
    EXPECT_FALSE(Lit(z, 131, 32));
    EXPECT_TRUE(Lit(z, 132, 32));
    EXPECT_FALSE(Lit(z, 130, 33));
    EXPECT_FALSE(Lit(z, 136, 121));  // (136 - 130) mod 8 = 6: the mark of the second zoom
    EXPECT_TRUE(Lit(z, 136, 124));
    EXPECT_TRUE(Lit(z, 135, 121));
}

TEST_F(LayerKindsTest, ZoomFrameDragsMoveOrResizeTheZone) {
    MakeScreen(651, 129);
    int undoSteps = 0;
    double factor = 0, position = 30;
    env.StartUndoStep = [&] { ++undoSteps; };
    env.ZoneHorPositionPercent = [&](int) { return position; };
    env.SetZoneHorFactor = [&](int, double f) { factor = f; };
    env.SetZoneHorPosition = [&](int, double p) { position = p; };
    TZoomFrameLayer z(&env, "Zoom-Zone 1 Layer", 651, 129, 1, false);
    z.PaintZoomWindow(2, 2, 4, -2);
    // A press within the bottom 9 rows always moves.
    z.SetMouseDownPos(131, 125);
    EXPECT_EQ(z.DragMode(), dmMove);
    z.MouseMovedNonSignalLayer(131 + 65, 125);
    EXPECT_DOUBLE_EQ(position, 40);
    z.SetMouseDownPos(133, 60);
    EXPECT_EQ(z.DragMode(), dmSizeLeft);
    z.SetMouseDownPos(200, 34);
    EXPECT_EQ(z.DragMode(), dmMove);
    z.SetMouseDownPos(258, 60);
    EXPECT_EQ(z.DragMode(), dmSizeRight);
    z.MouseMovedNonSignalLayer(325, 60);
    z.MouseMovedNonSignalLayer(455, 60);
    EXPECT_DOUBLE_EQ(factor, 650.0 / (455 - 130));
    EXPECT_DOUBLE_EQ(position, (130 + 455) / 2.0 / 650 * 100);
    EXPECT_EQ(undoSteps, 2);  // one per drag
}

TEST_F(LayerKindsTest, LabelTextIntensityBecomesOpacity) {
    TBitmapFont font;
    env.Text = &font;
    MakeScreen(401, 129);
    TLabelOfSignalLayer l(&env, "Label_Lyr_Ch1", 401, 129, 32, false);
    l.SetSignalScreenAndRegisterSelfInIt(&scr);
    l.SetLayerColorAndOpacity(0xFF00FF00);
    l.DrawLabelText("AB", 1, 0);
    EXPECT_EQ(l.GetColorOfPoint(l.PixelIndex(5, 6), 5, 6), 0xFF00FF00u);
    EXPECT_EQ(l.GetColorOfPoint(l.PixelIndex(10, 6), 10, 6), 0u);  // the gap between the letters
    EXPECT_EQ(l.GetColorOfPoint(l.PixelIndex(15, 12), 15, 12), 0xFF00FF00u);
    EXPECT_EQ(l.GetColorOfPoint(l.PixelIndex(5, 13), 5, 13), 0u);
    l.DrawLabelText("AB", 2, 1);  // centred, row 22
    EXPECT_TRUE(Lit(l, 400 / 2 - 6, 22));
    l.DrawLabelText("AB", 3, 2);  // right-aligned, 5 before the last column
    EXPECT_TRUE(Lit(l, 400 - 5 - 12, 38));
    EXPECT_FALSE(Lit(l, 400 - 5 - 13, 38));
}

}  // namespace
}  // namespace zs::test
