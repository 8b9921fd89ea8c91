// The markers' readout: the "Marker" page's cells and the texts "Mark:Result" answers with, from the two
// markers' times, values and units.
#include <gtest/gtest.h>

#include <string>

#include "analysis/Markers.h"
#include "signal/SignalTypes.h"

namespace zs {
namespace {

// Feeds hand-made marker times, values and units to BuildMarkerReadout and compares the strings it
// returns character by character, so no screen or signal state is needed. Input gives both markers
// the same type and units and marks both as shown; a test then overwrites the one field it is
// about. In Cells the first index is the row: horizontal, vertical, then the comparison with a
// reference. Within a row, labels sit in even columns and their values in the odd column after
// them. The builder returns a taken reference in its result, and the caller must pass it back in
// with the next input.
TMarkerReadoutInput Input(TMarkerType type, double t1, double t2, double y1, double y2, const char* dimX = "s",
                          const char* dimY = "V") {
    TMarkerReadoutInput in;
    in.Type = type;
    in.Effective = {type, type};
    in.T = {t1, t2};
    in.Y = {y1, y2};
    in.DimX = {dimX, dimX};
    in.DimY = {dimY, dimY};
    in.Shown = {true, true};
    return in;
}

TEST(MarkerReadoutTest, XYMarkersFillThePageWithValuesAndDifferences) {
    const TMarkerReadout r = BuildMarkerReadout(Input(mtXY, 10e-9, 30e-9, 0.1, 0.3));
    const auto& c = r.Cells;
    EXPECT_EQ(c[0][0], "XM1 =");
    EXPECT_EQ(c[0][1], "10 ns");
    EXPECT_EQ(c[0][3], "30 ns");
    EXPECT_EQ(c[0][5], "20 ns");
    EXPECT_EQ(c[0][6], "1 / dXM =");
    // 30 ns - 10 ns; the inverse two cells on is 1 / 20 ns = 50 MHz.
    EXPECT_EQ(c[0][7], "50 MHz");
    EXPECT_EQ(c[1][1], "100 mV");
    EXPECT_EQ(c[1][3], "300 mV");
    EXPECT_EQ(c[1][5], "200 mV");
    EXPECT_EQ(c[1][6], "dYM / dXM =");
    // 0.2 V in 20 ns: 10 MV/s, shown per microsecond.
    EXPECT_EQ(c[1][7], "10 V / \xC2\xB5s");
    EXPECT_TRUE(r.Differences);
    EXPECT_FALSE(r.ReferenceLine);
    EXPECT_EQ(r.Texts.DX, c[0][5]);
}

TEST(MarkerReadoutTest, WhatEachTypeShows) {
    struct Case {
        TMarkerType type;
        bool x, y, slope;
    };
    // The slope needs both differences, so it is filled for mtXY alone, while mtX and mtY each
    // leave the other row's values empty.
    for (const Case k : {Case{mtX, true, false, false}, Case{mtY, false, true, false}, Case{mtXY, true, true, true}}) {
        const TMarkerReadout r = BuildMarkerReadout(Input(k.type, 1e-6, 2e-6, 0.5, 0.25));
        EXPECT_EQ(!r.Cells[0][1].empty(), k.x) << int(k.type);
        EXPECT_EQ(!r.Cells[0][5].empty(), k.x) << int(k.type);
        EXPECT_EQ(!r.Cells[1][1].empty(), k.y) << int(k.type);
        EXPECT_EQ(!r.Cells[1][5].empty(), k.y) << int(k.type);
        EXPECT_EQ(!r.Cells[1][7].empty(), k.slope) << int(k.type);
    }
    const TMarkerReadout off = BuildMarkerReadout(Input(mtOff, 1e-6, 2e-6, 0.5, 0.25));
    for (const auto& line : off.Cells)
        for (const std::string& cell : line) EXPECT_TRUE(cell.empty());
    // With the markers off the page cells go blank, but the text for the remote answer still has
    // to say something.
    EXPECT_EQ(off.Texts.DX, "Undefined");
}

TEST(MarkerReadoutTest, ADifferenceOfZeroHasNoInverseAndNoSlope) {
    const TMarkerReadout r = BuildMarkerReadout(Input(mtXY, 5e-9, 5e-9, 0.1, 0.2));
    // A zero is written with a leading space, which these exact comparisons depend on.
    EXPECT_EQ(r.Cells[0][5], " 0 s");
    EXPECT_EQ(r.Cells[0][7], "Undefined");
    EXPECT_EQ(r.Cells[1][7], "Undefined");
}

TEST(MarkerReadoutTest, UnitsThatDisagreeShowOnlyTheTwoReadouts) {
    // M1 on a channel (time), M2 on a spectrum (frequency).
    TMarkerReadoutInput in = Input(mtX, 1e-9, 2e6, 0, 0);
    // Each readout keeps its own unit, but seconds and hertz cannot be subtracted, so the
    // difference loses its label as well as its value.
    in.DimX = {"s", "Hz"};
    TMarkerReadout r = BuildMarkerReadout(in);
    EXPECT_FALSE(r.Differences);
    EXPECT_EQ(r.Cells[0][1], "1 ns");
    EXPECT_EQ(r.Cells[0][3], "2 MHz");
    EXPECT_TRUE(r.Cells[0][4].empty());
    EXPECT_TRUE(r.Cells[0][5].empty());
    EXPECT_EQ(r.Texts.DX, "Undefined");

    // A source that is not on a screen has no differences either.
    in = Input(mtX, 1e-9, 2e-9, 0, 0);
    // Both units are seconds here, so the hidden second marker alone switches the differences off.
    in.Shown = {true, false};
    EXPECT_FALSE(BuildMarkerReadout(in).Differences);
}

TEST(MarkerReadoutTest, TheSlopeFollowsTheHorizontalUnit) {
    TMarkerReadoutInput in = Input(mtXY, 1e9, 2e9, -40, -20, "Hz", "dBV");
    TMarkerReadout r = BuildMarkerReadout(in);
    // -20 dBV - (-40 dBV): the difference of two levels is relative, so its unit drops the V.
    EXPECT_EQ(r.Cells[1][5], "20 dB");
    EXPECT_EQ(r.Cells[1][7], "20 dB / GHz");
    EXPECT_EQ(r.Cells[0][7], "1 ns");
    in = Input(mtXY, 1, 3, 0, 1, "m", "V");
    r = BuildMarkerReadout(in);
    // 1 V over 3 m - 1 m = 2 m.
    EXPECT_EQ(r.Cells[1][7], "500 mV / m");
    EXPECT_TRUE(r.Cells[0][6].empty()) << "no inverse of a distance";
}

TEST(MarkerReadoutTest, DbvValuesUseFourDigitsAndTinyOnesAreZero) {
    const TMarkerReadout r = BuildMarkerReadout(Input(mtY, 0, 0, -12.34567, 0.0004, "Hz", "dBV"));
    EXPECT_EQ(r.Cells[1][1], "-12.35 dBV");
    EXPECT_EQ(r.Cells[1][3], " 0 dBV");
}

TEST(MarkerReadoutTest, AWaveformWithoutPointsAtTheMarkerHasNoValue) {
    // The missing value of M1 spreads to everything computed from it, the difference and the
    // slope, instead of entering the arithmetic as a number.
    const TMarkerReadout r = BuildMarkerReadout(Input(mtXY, 1e-9, 2e-9, NoPointValue, 0.5));
    EXPECT_EQ(r.Cells[1][1], "Undefined");
    EXPECT_EQ(r.Cells[1][5], "Undefined");
    EXPECT_EQ(r.Cells[1][7], "Undefined");
}

TEST(MarkerReadoutTest, TheReferenceIsTakenOnceAndComparedAfterwards) {
    TMarkerReadoutInput in = Input(mtXY, 0, 20e-9, 0, 0.4);
    in.Refer = true;
    in.TakeReference = true;
    TMarkerReadout r = BuildMarkerReadout(in);
    // ASSERT rather than EXPECT, because the second half feeds RefDX and RefDY from this result
    // back in.
    ASSERT_TRUE(r.ReferenceTaken);
    EXPECT_DOUBLE_EQ(r.RefDX, 20e-9);
    EXPECT_DOUBLE_EQ(r.RefDY, 0.4);
    // The differences just taken are compared with themselves: 20 ns / 20 ns is 100 %, and a ratio
    // of 1 is 0 dB.
    EXPECT_EQ(r.Cells[2][1], "100 %");
    EXPECT_EQ(r.Cells[2][7], " 0 dB");

    in = Input(mtXY, 0, 10e-9, 0, 0.04);
    // Input returned a new struct, so Refer must be set again; TakeReference is left alone, and
    // the stored reference is used without being replaced.
    in.Refer = true;
    in.RefDX = r.RefDX;
    in.RefDY = r.RefDY;
    r = BuildMarkerReadout(in);
    EXPECT_FALSE(r.ReferenceTaken);
    EXPECT_TRUE(r.ReferenceLine);
    EXPECT_EQ(r.Cells[2][0], "dXM =");
    // 10 ns against 20 ns is 50 %, which as a phase is half of 360 degrees. Vertically 0.04 / 0.4
    // is 10 %, and 20 * log10(0.1) gives -20 dB.
    EXPECT_EQ(r.Cells[2][1], "50 %");
    EXPECT_EQ(r.Cells[2][3], "180 \xC2\xB0");
    EXPECT_EQ(r.Cells[2][5], "10 %");
    EXPECT_EQ(r.Cells[2][7], "-20 dB");
}

TEST(MarkerReadoutTest, RatiosWithoutAValueShowUndefinedNeverInfinity) {
    // A zero difference against a reference: the dB level of 0 does not exist.
    TMarkerReadoutInput in = Input(mtXY, 0, 10e-9, 0.2, 0.2);
    in.Refer = true;
    in.RefDX = 10e-9;
    in.RefDY = 0.5;
    TMarkerReadout r = BuildMarkerReadout(in);
    // 0 / 0.5 is a valid ratio, so the percentage stays a number while its logarithm does not.
    EXPECT_EQ(r.Cells[2][5], " 0 %");
    EXPECT_EQ(r.Cells[2][7], "Undefined");
    EXPECT_EQ(r.Texts.RefDYdB, "Undefined");
    // A reference of zero: both cells of that difference.
    in.RefDX = 0;
    in.RefDY = 0;
    r = BuildMarkerReadout(in);
    // The value columns of the reference row: percent and degrees for dX, percent and dB for dY.
    for (int c : {1, 3, 5, 7}) EXPECT_EQ(r.Cells[2][static_cast<size_t>(c)], "Undefined") << c;
    for (const auto& line : r.Cells)
        for (const std::string& cell : line) EXPECT_EQ(cell.find("inf"), std::string::npos) << cell;
}

}  // namespace
}  // namespace zs
