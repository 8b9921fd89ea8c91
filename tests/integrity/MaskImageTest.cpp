// The hit test of the mask image: columns own the sides (xb, xe], the even-odd rule, margins by slot,
// and an image without polygons.
#include <gtest/gtest.h>

#include "integrity/MaskImage.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace zs {
namespace {

// Corners go round in order and the closing side back to the first is implied. Passing false as
// the last argument makes each call start a new polygon.
void AddSquare(TMask_Image& m, bool margin, double x0, double y0, double x1, double y1) {
    const double x[4] = {x0, x1, x1, x0}, y[4] = {y0, y0, y1, y1};
    m.AddCurveOfPolygon(margin, 4, x, y, false);
}

TEST(MaskImageTest, ASquareOwnsItsRightColumnButNotItsLeft) {
    TMask_Image m(false, false);
    AddSquare(m, false, 100, 100, 200, 200);
    // GetTypeOfPoint takes its height in 1/32 of a row, while GetMaskOfPoint takes whole rows,
    // hence the factor 32 here and not there.
    EXPECT_EQ(m.GetTypeOfPoint(150, 150 * 32), topMask);
    // The horizontal sides own (100, 200] and the vertical ones own no column, so nothing toggles
    // at 100. At 200 the side at row 100 still toggles once.
    EXPECT_EQ(m.GetTypeOfPoint(100, 150 * 32), topNone) << "column 100 has no side";
    EXPECT_EQ(m.GetTypeOfPoint(200, 150 * 32), topMask);
    EXPECT_EQ(m.GetTypeOfPoint(150, 250 * 32), topNone);
    EXPECT_EQ(m.GetTypeOfPoint(250, 150 * 32), topNone);
}

TEST(MaskImageTest, AHoleInASecondCurveFollowsTheEvenOddRule) {
    TMask_Image m(false, false);
    AddSquare(m, false, 100, 100, 400, 400);
    const double x[4] = {200, 300, 300, 200}, y[4] = {200, 200, 300, 300};
    // The final true adds the curve to the last polygon, so the count stays 1. At (250, 250) the
    // sides at rows 100 and 200 both lie below, and two toggles cancel.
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
        // Mask polygon k (from 0) sets bit k and its margin sets bit k + 4. The far-off first pair
        // moves the tested pair to bits 1 and 5: 0x02, 0x20, or 0x22 where both hit. In that
        // overlap the margin decides the type only when Negative is set.
        TMask_Image m(true, c.Negative);
        AddSquare(m, false, 3000, 900, 3500, 1000);
        AddSquare(m, false, 1000, 400, 2000, 600);
        AddSquare(m, true, 3000, 900, 3500, 1000);
        if (c.Negative)
            AddSquare(m, true, 1100, 450, 1900, 550);
        else
            AddSquare(m, true, 900, 300, 2100, 700);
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
    // Starting from 1 shows that a missing polygon writes zeros instead of leaving the outputs
    // alone. Polygon numbers count from 1: number 2 spans 1100..1300, so its centre is 1200.
    double x = 1, y = 1;
    m.GetCoordinateOfPolygonCenter(5, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    m.GetCoordinateOfPolygonCenter(2, x, y);
    EXPECT_EQ(x, 1200);
    EXPECT_EQ(y, 200);
    EXPECT_THROW(m.AddCurveOfPolygon(false, 0, nullptr, nullptr, false), std::out_of_range);
}

// The rule written out over every side of a polygon, with no column lists: a side (xb, xe] below the
// position toggles, its height at the column truncated as integers divide.
struct TRefCurve {
    std::vector<double> X, Y;  // quanta, rows
};
struct TRefPolygon {
    // The parity runs over all curves together, which is what turns an inner curve into a hole.
    std::vector<TRefCurve> Curves;
};

bool RefInside(const TRefPolygon& p, int X, int Y32) {
    if (X < 0 || X > 4000) return false;  // the image covers the screen's columns only
    // The box is only a shortcut: a closed curve covers a column an even number of times, so above
    // or below the box the toggles cancel anyway.
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (const TRefCurve& c : p.Curves)
        for (size_t i = 0; i < c.X.size(); ++i) {
            const int x = static_cast<int>(std::nearbyint(c.X[i])), y = static_cast<int>(std::nearbyint(32 * c.Y[i]));
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (X < minX || X > maxX || Y32 < minY || Y32 > maxY) return false;
    bool inside = false;
    for (const TRefCurve& c : p.Curves) {
        const size_t n = c.X.size();
        for (size_t i = 0; i < n; ++i) {
            const size_t k = (i + 1) % n;
            // Vertices are rounded before any comparison, columns to whole quanta and heights to
            // 1/32 row; the box above must round the same way.
            int xb = static_cast<int>(std::nearbyint(c.X[i])), yb = static_cast<int>(std::nearbyint(32 * c.Y[i]));
            int xe = static_cast<int>(std::nearbyint(c.X[k])), ye = static_cast<int>(std::nearbyint(32 * c.Y[k]));
            // Ordering the ends left to right makes the truncation below independent of the
            // direction in which the curve was drawn.
            if (xb > xe) std::swap(xb, xe), std::swap(yb, ye);
            // The half-open range counts a vertex shared by two sides once, and it drops vertical
            // sides, so xe - xb is never zero in the division.
            if (!(xb < X && X <= xe)) continue;
            if ((yb < Y32) != (ye < Y32)) {
                // Truncation pulls the height towards yb: from (0, 10) to (3, 0) at X = 1 it gives
                // 10 - 3 = 7, not 6.67, so Y32 = 7 does not toggle.
                if (yb + static_cast<long long>(X - xb) * (ye - yb) / (xe - xb) < Y32) inside = !inside;
            } else if (yb < Y32) {
                inside = !inside;
            }
        }
    }
    return inside;
}

TEST(MaskImageTest, HitsAgreeWithTheRuleWrittenOutForEverySide) {
    std::mt19937 rng(7);
    // Both ranges overshoot the screen so that some polygons are cut by its edges.
    std::uniform_real_distribution<double> qx(-50, 4050), row(-20, 1050);
    std::uniform_int_distribution<int> vertices(3, 9);
    for (int trial = 0; trial < 9; ++trial) {
        // Trials cycle through no margins, margins with negative off, and margins with negative
        // on.
        const bool margins = trial % 3 != 0;
        const bool negative = trial % 3 == 2;
        TMask_Image m(margins, negative);
        std::vector<TRefPolygon> mask, margin;
        // Each random curve goes to the image and to the reference list alike; the two must stay
        // in step or the bit numbers stop matching.
        auto add = [&](bool isMargin, std::vector<TRefPolygon>& list) {
            TRefCurve c;
            const int n = vertices(rng);
            for (int i = 0; i < n; ++i) {
                // Now and then a vertical side or a vertex on another's column.
                c.X.push_back(i > 0 && rng() % 4 == 0 ? c.X.back()
                                                      : std::nearbyint(qx(rng)) + (rng() % 3 == 0 ? 0.4 : 0));
                c.Y.push_back(row(rng));
            }
            // A continuation needs an existing polygon, so the first curve of a list always opens
            // one.
            const bool contin = !list.empty() && rng() % 3 == 0;
            m.AddCurveOfPolygon(isMargin, n, c.X.data(), c.Y.data(), contin);
            if (contin)
                list.back().Curves.push_back(c);
            else
                list.push_back({{c}});
        };
        // With margins the byte is split four and four; without them all eight bits are mask. Odd
        // trials leave the last slot of each kind empty.
        const int polys = margins ? 4 : 8;
        while (static_cast<int>(mask.size()) < polys - trial % 2) add(false, mask);
        while (margins && static_cast<int>(margin.size()) < 4 - trial % 2) add(true, margin);
        ASSERT_EQ(m.QuantityOfPolyGons(), static_cast<int>(mask.size()));
        auto expectedBits = [&](int X, int y32) {
            uint8_t bits = 0;
            for (size_t k = 0; k < mask.size(); ++k)
                if (RefInside(mask[k], X, y32)) bits = static_cast<uint8_t>(bits | (1u << k));
            for (size_t k = 0; margins && k < margin.size(); ++k)
                if (RefInside(margin[k], X, y32)) bits = static_cast<uint8_t>(bits | (1u << (k + 4)));
            return bits;
        };
        // The steps land exactly on -2 and 4002, so columns off both edges are checked too.
        for (int X = -2; X <= 4002; X += 11) {
            for (int y = 0; y < 1024; y += 5) {
                ASSERT_EQ(m.GetMaskOfPoint(X, y), expectedBits(X, y * 32))
                    << "trial " << trial << " at " << X << "," << y;
                // Row 35, for example, gives 35 * 32 + 3 = 1123, which is 3/32 past the row.
                const int y32 = y * 32 + y % 32;  // between whole rows as well
                const uint8_t bits = expectedBits(X, y32);
                // Without margins the high four bits are mask polygons 5 to 8, so they must count
                // as mask here.
                const bool inMask = (bits & (margins ? 0x0F : 0xFF)) != 0, inMargin = (bits & 0xF0) != 0 && margins;
                const TTypeOfPoint type = inMask     ? (inMargin && negative ? topMargins : topMask)
                                          : inMargin ? topMargins
                                                     : topNone;
                ASSERT_EQ(m.GetTypeOfPoint(X, y32), type) << "trial " << trial << " at " << X << "," << y32;
            }
        }
    }
}

}  // namespace
}  // namespace zs
