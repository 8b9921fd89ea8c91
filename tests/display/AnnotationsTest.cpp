#include <gtest/gtest.h>

#include "common/Assert.h"
#include "display/Annotations.h"
#include "display/DisplayFixture.h"
#include "support/BitmapFont.h"

namespace zs {
namespace {

constexpr int kAnnotatedCh1 = 0;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kPink = 0xFFB080FFu, kYellow = 0xFF00FFFFu, kBlack = 0xFF000000u;

class AnnotationsTest : public test::DisplayFixture {
protected:
    AnnotationsTest() {
        state.Display.Env.Text = &font;
        MakePanel(801, 600);
        On(kAnnotatedCh1);
        panel().GetSignalLayer(kAnnotatedCh1, tpkPoint, tikSimple);
    }
    TAnnotationLayer& layer() {
        TAnnotationLayer* l = GetAnnotationLayer(state, 1, kAnnotatedCh1);
        EXPECT_NE(l, nullptr);
        return *l;
    }
    uint32_t colour(int x, int y) {
        TAnnotationLayer& l = layer();
        return l.GetColorOfPoint(l.PixelIndex(x, y), x, y);
    }
    // Label n on layer 1 of Ch1 at quanta (x, y).
    TAnnsAray one(int n, int view, int qx, int qy, const std::string& text = "Rise") {
        TAnnsAray a{};
        DefineAnnLabelOfLayer1(a, n, kAnnotatedCh1, false, text, view);
        SetAnnLabelQuantXY(a, n, qx, qy);
        return a;
    }
    test::TBitmapFont font;
};

TEST_F(AnnotationsTest, AView1LabelPointsAtItsPlaceAndBoxesItsTextAboveOrBelow) {
    TAnnsAray a = one(1, 1, 2000, 512);
    ShowAnnLabels(state, a);
    TAnnotationLayer& l = layer();
    const int x = l.X4000_To_ScrAbscissa(2000), y = l.Y_To_ScrOrdinata(512);
    EXPECT_EQ(colour(x + 40, y), kWhite);     // the pointer line
    EXPECT_EQ(colour(x + 7, y - 3), kWhite);  // the arrowhead (j = 3, k = 7)
    EXPECT_EQ(colour(x + 40, y + 2), 0u);
    EXPECT_EQ(l.BoxLeft(1), x + 17);
    EXPECT_EQ(l.BoxTop(1), y - 22);                        // above the line
    EXPECT_EQ(colour(l.BoxLeft(1), l.BoxTop(1)), kWhite);  // the box frame
    // The text box is black inside, with the text in white: a blank cell, then the glyphs.
    EXPECT_EQ(colour(l.BoxLeft(1) + 3, l.BoxTop(1) + 3), kBlack);
    EXPECT_EQ(colour(l.BoxLeft(1) + 1 + 6 + 2, l.BoxTop(1) + 3), kWhite);
    // Near the top the box goes below the line.
    ShowAnnLabels(state, one(1, 1, 2000, 1020));
    EXPECT_EQ(layer().BoxTop(1), layer().Y_To_ScrOrdinata(1020) + 5);
    // The composed screen shows the pointer over the background.
    TSignalScreen& scr = *panel().Screen(1);
    const int yy = layer().Y_To_ScrOrdinata(1020);
    EXPECT_EQ(scr.Bitmap().GetSLPixels(x + 40 + scr.Margin(), yy), 0xFFFFFFu);
}

// The crossings of a measurement near the screen's edges: the box of "L Cross" (View 0, left of its
// point) and of "R Cross" (View 1, right of it) would run off the screen; each goes to the other side of its
// point instead, whole on the screen. Away from the edges they stay where they belong.
TEST_F(AnnotationsTest, ABoxNearTheScreensEdgeGoesToTheOtherSideOfItsPoint) {
    struct TCase {
        int View, QuantX;
        bool Mirrored;
    } cases[] = {{0, 2000, false}, {0, 40, true}, {1, 2000, false}, {1, 3960, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("view " + std::to_string(c.View) + " at " + std::to_string(c.QuantX));
        ShowAnnLabels(state, one(1, c.View, c.QuantX, 512, "L Cross"));
        TAnnotationLayer& l = layer();
        const int x = l.X4000_To_ScrAbscissa(c.QuantX), w = l.BoxWidth(1);
        const int own = c.View == 0 ? x - w - 17 : x + 17, other = c.View == 0 ? x + 17 : x - w - 17;
        EXPECT_EQ(l.BoxLeft(1), c.Mirrored ? other : own);
        // The frame's both ends are drawn (a pixel off the layer is not): the box is whole.
        EXPECT_EQ(colour(l.BoxLeft(1), l.BoxTop(1)), kWhite);
        EXPECT_EQ(colour(l.BoxLeft(1) + w - 1, l.BoxTop(1)), kWhite);
        ClearAnnotations(state);
    }
}

TEST_F(AnnotationsTest, ALabelWithoutAPlaceIsErasedAndNotDrawn) {
    ShowAnnLabels(state, one(1, 1, 2000, 512));
    const int x = layer().X4000_To_ScrAbscissa(2000), y = layer().Y_To_ScrOrdinata(512);
    ASSERT_EQ(colour(x + 40, y), kWhite);
    TAnnsAray a = one(1, 1, 2000, 0);  // QuantY 0: outside 1..1024
    EXPECT_EQ(GetAnnLabelQuantY(a, 1), kAnnNoPosition);
    ShowAnnLabels(state, a);
    EXPECT_EQ(colour(x + 40, y), 0u);
    EXPECT_FALSE(layer().LabelCreated(1));
}

TEST_F(AnnotationsTest, AMoveKeepsTheRenderedTextAndANewTextRendersAgain) {
    ShowAnnLabels(state, one(1, 1, 1000, 512));
    const int renders = layer().TextRenders();
    const int x0 = layer().X4000_To_ScrAbscissa(1000), y = layer().Y_To_ScrOrdinata(512);
    ShowAnnLabels(state, one(1, 1, 3000, 512));
    EXPECT_EQ(layer().TextRenders(), renders);
    EXPECT_EQ(colour(x0 + 40, y), 0u);  // gone from the old place
    EXPECT_EQ(colour(layer().X4000_To_ScrAbscissa(3000) + 40, y), kWhite);
    ShowAnnLabels(state, one(1, 1, 3000, 512, "Fall"));
    EXPECT_EQ(layer().TextRenders(), renders + 1);
    // The single-period flag redraws the pointer in pink.
    TAnnsAray a = one(1, 1, 3000, 512, "Fall");
    SetAnnLabelSinglePeriod(a, 1, true);
    ShowAnnLabels(state, a);
    EXPECT_EQ(colour(layer().X4000_To_ScrAbscissa(3000) + 40, y), kPink);
}

TEST_F(AnnotationsTest, OverlappingLabelsShowTheLowerNumberAndComeApartCleanly) {
    TAnnsAray a{};
    DefineAnnLabelOfLayer1(a, 1, kAnnotatedCh1, false, "A", 4);  // a line across the screen
    SetAnnLabelQuantXY(a, 1, 2000, 512);
    DefineAnnLabelOfLayer1(a, 3, kAnnotatedCh1, true, "B", 1);  // yellow text
    SetAnnLabelQuantXY(a, 3, 2000, 512);
    SetAnnLabelSinglePeriod(a, 1, false);
    ShowAnnLabels(state, a);
    const int x = layer().X4000_To_ScrAbscissa(2000), y = layer().Y_To_ScrOrdinata(512);
    EXPECT_EQ(colour(x + 40, y), kPink);  // label 1's line (code 1) covers label 3's pointer
    EXPECT_EQ(state.Display.Annotations.HighestLabel, 3);
    SetAnnLabelOn(a, 1, false);
    ShowAnnLabels(state, a);
    EXPECT_EQ(colour(x + 40, y), kWhite);  // label 3 shows again
    EXPECT_EQ(colour(x - 40, y), 0u);      // where only label 1 was, nothing is left
    TAnnotationLayer& l = layer();
    EXPECT_EQ(colour(l.BoxLeft(3) + 1 + 6 + 2, l.BoxTop(3) + 3), kYellow);
}

TEST_F(AnnotationsTest, ClearingFreesTheLayersAndForgetsTheKind) {
    ShowAnnLabels(state, one(2, 0, 2000, 600));
    const int x = layer().X4000_To_ScrAbscissa(2000) - 40, y = layer().Y_To_ScrOrdinata(600);
    TSignalScreen& scr = *panel().Screen(1);
    const uint32_t before = scr.Bitmap().GetSLPixels(x + scr.Margin(), y);
    EXPECT_EQ(before, 0xFFFFFFu);
    TAnnotationUnit& u = state.Display.Annotations;
    u.Params.SetKindOfAnnotation(tkaMeasure);
    ClearAnnotations(state);
    EXPECT_EQ(u.HighestLabel, 0);
    EXPECT_EQ(u.Params.KindOfAnnotation(), tkaNone);
    EXPECT_EQ(scr.Bitmap().GetSLPixels(x + scr.Margin(), y), scr.ComposePixel(layer().PixelIndex(x, y), x, y));
    EXPECT_NE(scr.Bitmap().GetSLPixels(x + scr.Margin(), y), 0xFFFFFFu);
}

TEST_F(AnnotationsTest, RemovingAParameterMovesOrDropsTheAnnotatedOne) {
    struct Case {
        int annotated, removed, after;
        bool cleared;
    };
    const Case cases[] = {{3, 5, 3, false}, {3, 3, -1, true}, {3, 1, 2, false}, {3, -1, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        TAnnotatedParametrs& p = state.Display.Annotations.Params;
        p.SetKindOfAnnotation(tkaNRZ);
        p.SetAnnotatedParametr(tkaNRZ, c.annotated);
        AnnotatedParamRemoved(state, c.removed);
        EXPECT_EQ(p.GetAnnotatedParametr(tkaNRZ), c.after);
        EXPECT_EQ(p.KindOfAnnotation() == tkaNone, c.cleared);
    }
    EXPECT_THROW(state.Display.Annotations.Params.SetAnnotatedParametr(tkaNone, 1), EAssertionFailed);
}

TEST(AnnotationSet, TextWithCountAndPositionCopies) {
    TAnnsAray a{};
    SetAnnLabelTextWithCount(a, 2, "Width", 1);
    EXPECT_EQ(a[1].NewText, "Width");
    SetAnnLabelTextWithCount(a, 2, "Width", 3);
    EXPECT_EQ(a[1].NewText, "Width (3)");
    SetAnnLabelQuantXY(a, 1, 10.6, 1023.6);
    SetAnnLabelQuantX2(a, 1, 20.4);
    CopyAnnLabelPosition(a, 5, 1);
    EXPECT_EQ(GetAnnLabelQuantX(a, 5), 11);
    EXPECT_EQ(GetAnnLabelQuantY(a, 5), 1024);
    EXPECT_EQ(GetAnnLabelQuantX2(a, 5), 20);
    SetAnnLabelQuantY(a, 1, 1025);
    EXPECT_EQ(GetAnnLabelQuantY(a, 1), kAnnNoPosition);
    SetSinglePeriodOfLabels3To4(a, true);
    EXPECT_FALSE(a[1].SinglePeriod);
    EXPECT_TRUE(a[2].SinglePeriod && a[3].SinglePeriod);
    EXPECT_THROW(SetAnnLabelOn(a, 9, true), std::out_of_range);
}

}  // namespace
}  // namespace zs
