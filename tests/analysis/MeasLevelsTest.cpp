// Top and Base by histogram, by minimum and maximum and from the settings; the thresholds; the
// margins by markers and by slopes; the crossing table.
#include <gtest/gtest.h>

#include "MeasFixture.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace zs {
namespace {

using test::Trapezoid;

constexpr int kLevelPoints = 10000;

class MeasLevelsTest : public test::MeasFixture {
protected:
    MeasLevelsTest() { headerOff(); }
    double Global(TMeasBaseTop k) { return meas().Define.CountedBaseTopGlobV(Ch1, k); }
    double Thr(TPorog p) { return meas().Define.CountedThresholdsV(Ch1, p); }
    // The value of a Y quantum at 0.5 V per division around 0.
    static double ValueOfQ(double q) { return (q / 128 - 4) * 0.5; }
    Trapezoid T;
};

TEST_F(MeasLevelsTest, TopAndBaseOfASquareWaveByEachMethod) {
    Wave(Ch1, kLevelPoints, [](int i) { return i % 1000 < 500 ? 1.0 : 0.0; });
    Count(Ch1);
    // Histogram: the centres of the two populated bins (4 x bin), written back as quanta.
    EXPECT_DOUBLE_EQ(Global(mtbTop), 1);
    EXPECT_DOUBLE_EQ(Global(mtbBase), 0);
    EXPECT_EQ(src(Ch1).Top->GetValueForProgram(), 768);
    EXPECT_EQ(src(Ch1).Base->GetValueForProgram(), 512);
    // MinMax: 4 x bin + 1.5 of the highest and the lowest populated bins.
    exec("Meas:Ch1:Method MinMax");
    EXPECT_TRUE(meas().Define.TopBottomChanged(Ch1));
    Count(Ch1);
    EXPECT_DOUBLE_EQ(Global(mtbTop), ValueOfQ(4 * 192 + 1.5));
    EXPECT_DOUBLE_EQ(Global(mtbBase), ValueOfQ(4 * 128 + 1.5));
    EXPECT_EQ(src(Ch1).Top->GetValueForProgram(), 770);
    EXPECT_EQ(src(Ch1).Base->GetValueForProgram(), 514);
    // Marker: the settings themselves; Base keeps 10 quanta below Top.
    exec("Meas:Ch1:Method Marker");
    src(Ch1).Top->ChangeValueFromProgram(600);
    EXPECT_EQ(src(Ch1).Base->Max(), 590);
    EXPECT_DOUBLE_EQ(Global(mtbTop), ValueOfQ(600));
    Count(Ch1);
    EXPECT_DOUBLE_EQ(Global(mtbTop), ValueOfQ(600));
    EXPECT_DOUBLE_EQ(Global(mtbBase), ValueOfQ(514));
    // The setting shows and takes the signal's value.
    EXPECT_EQ(exec("Meas:Ch1:Top?"), "344 mV");
    exec("Meas:Ch1:Top 250 mV");
    EXPECT_EQ(src(Ch1).Top->GetValueForProgram(), 576);
}

TEST_F(MeasLevelsTest, ThreeNeighbouringBinsUseTheMinMaxRuleEvenWithTheHistogramMethod) {
    const double levels[3] = {ValueOfQ(600), ValueOfQ(604), ValueOfQ(608)};
    Wave(Ch1, kLevelPoints, [&](int i) { return levels[i % 3]; });
    Count(Ch1);
    EXPECT_DOUBLE_EQ(Global(mtbTop), ValueOfQ(4 * 152 + 1.5));
    EXPECT_DOUBLE_EQ(Global(mtbBase), ValueOfQ(4 * 150 + 1.5));
}

TEST_F(MeasLevelsTest, AWaveformClippedAtTheBottomHasNoLevels) {
    Wave(Ch1, kLevelPoints, [&](int i) { return ValueOfQ(i % 7); });
    Count(Ch1);
    EXPECT_TRUE(meas().Levels[Ch1].LevelsNotFound);
    exec("Meas:Display Param");
    Tick(Ch1, tpgXParams, xpPeriod);
    Tick(Ch1, tpgYParams, ypMax);
    RecalcMeasurementsAfterAcquisition(state);
    EXPECT_EQ(exec("Meas:Res? 1"), "  Undefined");
    EXPECT_EQ(exec("Meas:Res? 2"), "  Undefined");
}

TEST_F(MeasLevelsTest, ThresholdsFromPresetsAndCustomSettings) {
    Wave(Ch1, kLevelPoints, T);
    exec("Meas:Ch1:Thresh 20-80");
    Count(Ch1);
    EXPECT_DOUBLE_EQ(Thr(prgUpper), 0.8);
    EXPECT_DOUBLE_EQ(Thr(prgMiddle), 0.5);
    EXPECT_DOUBLE_EQ(Thr(prgLower), 0.2);
    EXPECT_EQ(meas().Levels[Ch1].ThreshText, (std::array<std::string, 3>{"80.0%", "50.0%", "20.0%"}));

    // Custom in volts: the quanta setting takes a value and gives the threshold; the percentage
    // follows.
    exec("Meas:Ch1:Thresh Custom");
    exec("Meas:Ch1:Unit Volt");
    // 80 % was written into the quanta when the unit left Percent.
    EXPECT_EQ(src(Ch1).QuantaThresh[prgUpper]->GetValueForProgram(), 717);
    exec("Meas:Ch1:UpThresh 0.85");
    EXPECT_EQ(src(Ch1).QuantaThresh[prgUpper]->GetValueForProgram(), 730);
    EXPECT_DOUBLE_EQ(Thr(prgUpper), ValueOfQ(730));
    EXPECT_NEAR(src(Ch1).PercentThresh[prgUpper]->GetValueForProgram(), ValueOfQ(730) * 100, 1e-3);
    Count(Ch1);
    EXPECT_EQ(meas().Levels[Ch1].ThreshText[prgUpper], "852 mV");
    EXPECT_EQ(exec("Meas:Ch1:UpThresh?"), "852 mV");
    exec("Meas:Ch1:Unit Division");
    EXPECT_EQ(exec("Meas:Ch1:UpThresh?"), "1.70 div");

    // Below 0.01 of amplitude a custom threshold is not applied: the previous one stays.
    Wave(Ch1, kLevelPoints, [](int i) { return i % 1000 < 500 ? 0.005 : 0.0; });
    Count(Ch1);
    exec("Meas:Ch1:UpThresh 3");
    EXPECT_EQ(src(Ch1).QuantaThresh[prgUpper]->GetValueForProgram(), 896);
    EXPECT_DOUBLE_EQ(Thr(prgUpper), ValueOfQ(730));

    // Back to 10-90: the percentages are preset, Upper keeps its minimum of 60.
    exec("Meas:Ch1:Thresh 10-90");
    EXPECT_DOUBLE_EQ(src(Ch1).PercentThresh[prgUpper]->GetValueForProgram(), 90);
    EXPECT_DOUBLE_EQ(src(Ch1).PercentThresh[prgLower]->GetValueForProgram(), 10);
    EXPECT_DOUBLE_EQ(src(Ch1).PercentThresh[prgUpper]->Min(), 60);
    EXPECT_DOUBLE_EQ(src(Ch1).PercentThresh[prgMiddle]->Min(), 40);
}

TEST_F(MeasLevelsTest, MarginsByMarkersAndBySlopes) {
    Wave(Ch1, kLevelPoints, T);
    Count(Ch1);
    // Markers 0 and 4000: the whole signal.
    EXPECT_EQ(meas().Define.CountedMargins(Ch1, mmlrLeft), 0);
    EXPECT_EQ(meas().Define.CountedMargins(Ch1, mmlrRight), kLevelPoints - 1);

    // While the settings are set up for an instrument, switching to slopes leaves them as they are.
    state.Instrument.UnitReadyFlag = false;
    exec("Meas:Ch1:MargMode Slope");
    EXPECT_EQ(src(Ch1).RightSlope->GetValueForProgram(), 0);
    exec("Meas:Ch1:MargMode Marker");
    state.Instrument.UnitReadyFlag = true;
    // Switching to slopes derives them from the margins: the nearest crossings of both ends.
    exec("Meas:Ch1:MargMode Slope");
    EXPECT_EQ(src(Ch1).LeftSlope->GetValueForProgram(), 0);
    EXPECT_EQ(src(Ch1).RightSlope->GetValueForProgram(), 19);
    EXPECT_TRUE(meas().Define.MarginsChanged(Ch1));
    // LeftSlope 3: the second falling edge, the margin is the point before it; RightSlope 19: the
    // tenth falling edge.
    exec("Meas:Ch1:LeftSlope 3");
    EXPECT_EQ(exec("Meas:Ch1:LeftSlope?"), "  2 Falling");
    // The shown text, sent back, names the same edge; a plain number stays the edge's index.
    for (const auto& [text, index] : std::initializer_list<std::pair<const char*, int>>{
             {"  2 Falling", 3}, {"1 Rising", 0}, {"1 falling", 1}, {"10 Rising", 18}, {"4", 4}, {"2 Sideways", 2}}) {
        exec(std::string("Meas:Ch1:LeftSlope ") + text);
        EXPECT_EQ(src(Ch1).LeftSlope->GetValueForProgram(), index) << text;
    }
    exec("Meas:Ch1:LeftSlope 3");
    Count(Ch1);
    EXPECT_EQ(meas().Define.CountedMargins(Ch1, mmlrLeft), 1419);
    EXPECT_EQ(meas().Define.CountedMargins(Ch1, mmlrRight), 9420);
    EXPECT_EQ(src(Ch1).LeftMarker->GetValueForProgram(), 568);
    EXPECT_EQ(src(Ch1).RightMarker->GetValueForProgram(), 3768);
    // The widths between them: the pulses that start inside.
    EXPECT_NEAR(Value(tpgXParams, xpPosWidth), T.Width50() * 1e-9, 1e-18);
    EXPECT_NEAR(Value(tpgXParams, xpPosCrossing), 2105e-9, 1e-18);
}

TEST_F(MeasLevelsTest, CrossingTableAndNearestCrossing) {
    Wave(Ch1, kLevelPoints, T);
    Count(Ch1);
    BuildCrossingTable(state, Ch1);
    const auto& t = meas().CrossingTable;
    EXPECT_EQ((std::vector<int32_t>(t.begin(), t.begin() + 4)), (std::vector<int32_t>{105, 420, 1105, 1420}));
    EXPECT_EQ(t[20], kCrossingTableEnd);
    EXPECT_EQ(FindNearestCrossing(state, 1400, true), 3);
    EXPECT_EQ(FindNearestCrossing(state, 1000, false), 2);
    // No crossing: the answer depends on the flag.
    Wave(Ch1, kLevelPoints, [](int) { return 0.25; });
    Count(Ch1);
    BuildCrossingTable(state, Ch1);
    EXPECT_EQ(t[0], kCrossingTableEnd);
    EXPECT_EQ(FindNearestCrossing(state, 1400, true), 0);
    EXPECT_EQ(FindNearestCrossing(state, 1400, false), 1000);
    EXPECT_EQ(FindNthEdge(state, Ch1, 0, msLeft), -1);
}

TEST_F(MeasLevelsTest, AtStartTheChannelsHaveNoLevelsUntilCounted) {
    for (int s = Ch1; s <= snCh4; ++s)
        EXPECT_TRUE(meas().Levels[s].LevelsNotFound && meas().Levels[s].NoPointsBetweenMargins) << s;
    EXPECT_FALSE(meas().Levels[snF1].LevelsNotFound);
    meas().Slots[0] = std::make_unique<TParameterOfMeas>(snCh2, xpPeriod, tpgXParams, Ch1);
    meas().Count = 1;
    double v;
    std::string unit = "x";
    CalcMeasParameter(state, 0, v, unit);
    EXPECT_EQ(v, NoPointValue);
    EXPECT_EQ(unit, "");
}

TEST_F(MeasLevelsTest, TheLevelChangeFlagIgnoresChangesBelowAThousandthOfAPercent) {
    TDefineParams& d = meas().Define;
    d.SetCountedBaseTopGlobV(snCh2, mtbTop, 1.0);
    d.ClearChangedFlags(snCh2);
    d.SetCountedBaseTopGlobV(snCh2, mtbTop, 1.000005);
    EXPECT_FALSE(d.TopBottomChanged(snCh2));
    d.SetCountedBaseTopGlobV(snCh2, mtbTop, 1.00002);
    EXPECT_TRUE(d.TopBottomChanged(snCh2));
    d.SetCountedMargins(snCh2, mmlrLeft, d.CountedMargins(snCh2, mmlrLeft));
    EXPECT_FALSE(d.MarginsChanged(snCh2));
}

}  // namespace
}  // namespace zs
