// The coarse eye histogram: its column layout, which points it counts, when it starts again and what
// its sums give back.
#include <gtest/gtest.h>

#include <vector>

#include "integrity/EyeHist.h"
#include "signal/SignalTypes.h"

namespace zs {
namespace {

TEST(EyeHistTest, ColumnLayoutKeepsAtMost250Columns) {
    struct Case {
        int n, columns, pointsPerColumn, columnsPerPoint;
    };
    for (const Case& c :
         {Case{1000, 250, 4, 1}, Case{260, 130, 2, 1}, Case{250, 250, 1, 1}, Case{50, 250, 1, 5}, Case{100, 200, 1, 2},
          // 2501 / 10 is just above 250 and not above 250.1: ten points a column would give 251.
          Case{2501, 228, 11, 1}}) {
        const TEyeHist::TColumns l = TEyeHist::ColumnLayout(c.n);
        EXPECT_EQ(l.Count, c.columns) << c.n;
        EXPECT_EQ(l.PointsPerColumn, c.pointsPerColumn) << c.n;
        EXPECT_EQ(l.ColumnsPerPoint, c.columnsPerPoint) << c.n;
    }
}

TEyeWaveform Wave(const std::vector<double>& v, double dt = 1e-12, double lead = 0) {
    return {.Values = v, .FirstTime = lead * dt, .LeftTime = 0, .Dt = dt, .VoltByDiv = 0.1};
}

TEST(EyeHistTest, CountsOnlyPresentPointsInsideRows2To126) {
    // Row = value * 160 + 64: 0.4 V is row 128 (off), -0.39375 V row 1, 0.3875 V row 126.
    std::vector<double> v(250, 0.0);
    v[1] = NoPointValue;
    v[2] = -0.39375;
    v[3] = 0.39375;  // row 127
    v[4] = 0.3875;
    v[5] = -0.3875;  // row 2
    TEyeHist h;
    h.AddWaveform(Wave(v));
    EXPECT_EQ(h.SizeX(), 250);
    EXPECT_EQ(h.SizeY(), 128);
    EXPECT_EQ(h.Points(), 250u - 3u);
    EXPECT_EQ(h.Count(4, 126), 1u);
    EXPECT_EQ(h.Count(5, 2), 1u);
    TDynCardinalArray vh;
    EXPECT_EQ(h.ExtractVerticalHist(vh, true, -1, -1, -1, -1), h.Points());
    EXPECT_EQ(vh.size(), 128u);
}

TEST(EyeHistTest, PointsJustBeforeAColumnEdgeStayInTheirColumn) {
    // Picosecond sample intervals: a guard in seconds would add nothing, and every point just short of its
    // column edge would fall into the column before it (the first off the histogram).
    std::vector<double> v(250, 0.0);
    TEyeHist h;
    h.AddWaveform(Wave(v, 1e-12, -0.001));
    for (int c = 0; c < 250; ++c) ASSERT_EQ(h.Count(c, 64), 1u) << "column " << c;
}

TEST(EyeHistTest, PointsBeforeTheFirstColumnAreSkipped) {
    // 100 points, two columns each: the origin lies one interval right of the edge, so point 0 has no column.
    std::vector<double> v(100, 0.0);
    TEyeHist h;
    h.AddWaveform(Wave(v));
    EXPECT_EQ(h.SizeX(), 200);
    EXPECT_EQ(h.Points(), 99u);
    EXPECT_EQ(h.Count(0, 64), 1u);  // point 1
}

TEST(EyeHistTest, AGeometryChangeStartsAgain) {
    std::vector<double> v(1000, 0.0);
    TEyeHist h;
    h.AddWaveform(Wave(v));
    h.AddWaveform(Wave(v));
    EXPECT_EQ(h.Points(), 2000u);
    TEyeWaveform scaled = Wave(v);
    scaled.VoltByDiv = 0.2;
    h.AddWaveform(scaled);
    EXPECT_EQ(h.Points(), 1000u);
    std::vector<double> longer(1200, 0.0);
    h.AddWaveform(Wave(longer));
    EXPECT_EQ(h.Points(), 1200u);
    EXPECT_EQ(h.SizeX(), 240);
}

TEST(EyeHistTest, ARecordAwayFromTheLeftEdgeIsRefusedAndLosesNothing) {
    std::vector<double> v(1000, 0.0);
    TEyeHist h;
    h.AddWaveform(Wave(v));
    EXPECT_THROW(h.AddWaveform(Wave(v, 1e-12, 1.5)), EEyeHist);
    EXPECT_EQ(h.Points(), 1000u);
    EXPECT_THROW(h.Clear(251), EEyeHist);
    EXPECT_EQ(h.Points(), 1000u);
}

TEST(EyeHistTest, SumsHonourTheirBounds) {
    std::vector<double> v(250, 0.0);
    TEyeHist h;
    h.AddWaveform(Wave(v));
    TDynCardinalArray hh;
    EXPECT_EQ(h.ExtractHorizontalHist(hh, true, 60, 70, 10, 19), 10u);
    EXPECT_EQ(hh.size(), 20u);
    // Without clearing, the sums add into the array and never run past its end.
    EXPECT_EQ(h.ExtractHorizontalHist(hh, false, 60, 70, 10, 100), 10u);
    EXPECT_EQ(hh[10], 2u);
    EXPECT_EQ(h.ExtractHorizontalHist(hh, true, 0, 10, -1, -1), 0u);
}

}  // namespace
}  // namespace zs
