// The hit test of the mask image: columns own the sides (xb, xe], the even-odd rule, margins by slot,
// and an image without polygons.
#include <gtest/gtest.h>

#include "integrity/MaskImage.h"

namespace zs {
namespace {

void AddSquare(TMask_Image& m, bool margin, double x0, double y0, double x1, double y1) {
    const double x[4] = {x0, x1, x1, x0}, y[4] = {y0, y0, y1, y1};
    m.AddCurveOfPolygon(margin, 4, x, y, false);
}

TEST(MaskImageTest, ASquareOwnsItsRightColumnButNotItsLeft) {
    TMask_Image m(false, false);
    AddSquare(m, false, 100, 100, 200, 200);
    EXPECT_EQ(m.GetTypeOfPoint(150, 150 * 32), topMask);
    EXPECT_EQ(m.GetTypeOfPoint(100, 150 * 32), topNone) << "column 100 has no side";
    EXPECT_EQ(m.GetTypeOfPoint(200, 150 * 32), topMask);
    EXPECT_EQ(m.GetTypeOfPoint(150, 250 * 32), topNone);
    EXPECT_EQ(m.GetTypeOfPoint(250, 150 * 32), topNone);
}

TEST(MaskImageTest, AHoleInASecondCurveFollowsTheEvenOddRule) {
    TMask_Image m(false, false);
    AddSquare(m, false, 100, 100, 400, 400);
    const double x[4] = {200, 300, 300, 200}, y[4] = {200, 200, 300, 300};
    m.AddCurveOfPolygon(false, 4, x, y, true);
    EXPECT_EQ(m.GetMaskOfPoint(150, 150), 1);
    EXPECT_EQ(m.GetMaskOfPoint(250, 250), 0) << "inside the hole";
    EXPECT_EQ(m.QuantityOfPolyGons(), 1);
}

TEST(MaskImageTest, MarginsGiveTheirOwnSlotsAndKinds) {
    struct TCase {
        bool Negative;
        int X, Y;  // rows
        TTypeOfPoint Type;
        uint8_t Bits;
    };
    // Polygon 2 is (1000..2000, 400..600); its margin polygon (900..2100, 300..700) when growing,
    // (1100..1900, 450..550) when shrinking.
    for (const TCase& c : {TCase{false, 1500, 500, topMask, 0x22}, TCase{false, 950, 500, topMargins, 0x20},
                           TCase{false, 3000, 500, topNone, 0}, TCase{true, 1500, 500, topMargins, 0x22},
                           TCase{true, 1050, 500, topMask, 0x02}}) {
        TMask_Image m(true, c.Negative);
        AddSquare(m, false, 3000, 900, 3500, 1000);
        AddSquare(m, false, 1000, 400, 2000, 600);
        AddSquare(m, true, 3000, 900, 3500, 1000);
        if (c.Negative) AddSquare(m, true, 1100, 450, 1900, 550);
        else AddSquare(m, true, 900, 300, 2100, 700);
        EXPECT_EQ(m.GetTypeOfPoint(c.X, c.Y * 32), c.Type) << c.X << "," << c.Y << " negative " << c.Negative;
        EXPECT_EQ(m.GetMaskOfPoint(c.X, c.Y), c.Bits) << c.X << "," << c.Y << " negative " << c.Negative;
    }
}

TEST(MaskImageTest, AnEmptyImageHoldsNothingAndCentresOfMissingPolygonsAreZero) {
    TMask_Image empty(true, false);
    EXPECT_EQ(empty.GetTypeOfPoint(2000, 16000), topNone);
    EXPECT_EQ(empty.GetMaskOfPoint(2000, 500), 0);
    EXPECT_EQ(empty.GetMaskOfPoint(-5, 5000), 0) << "positions off the screen never fault";
    TMask_Image m(false, false);
    for (int k = 0; k < 3; ++k) AddSquare(m, false, 100 + 1000 * k, 100, 300 + 1000 * k, 300);
    double x = 1, y = 1;
    m.GetCoordinateOfPolygonCenter(5, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    m.GetCoordinateOfPolygonCenter(2, x, y);
    EXPECT_EQ(x, 1200);
    EXPECT_EQ(y, 200);
    EXPECT_THROW(m.AddCurveOfPolygon(false, 0, nullptr, nullptr, false), std::out_of_range);
}

}  // namespace
}  // namespace zs
