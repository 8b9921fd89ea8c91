// The "Hist:" settings, the update after each acquisition and the remote answers.
#include <gtest/gtest.h>

#include "HistFixture.h"
#include "display/DisplayPages.h"
#include "signal/DataBaseObj.h"

namespace zs {
namespace {

using test::FillSource;

class HistControl : public test::HistFixture {
protected:
    HistControl() { headerOff(); }
    void Acquire(int times = 1) {
        for (int k = 0; k < times; ++k) HistogramAfterAcquisition(state);
    }
    TFullHist* hist() { return state.Analysis.Histogram.Hist.get(); }
};

TEST_F(HistControl, AnswersWithTheAxisOffAndTheHistogramFollowsTheAxis) {
    EXPECT_EQ(exec("Hist:Data?"), " OFF");
    EXPECT_EQ(hist(), nullptr);
    EXPECT_EQ(exec("Hist:Axis Vert"), "");
    ASSERT_NE(hist(), nullptr);
    EXPECT_EQ(hist()->Axis(), haVertic);
    exec("Hist:Axis Horiz");
    EXPECT_EQ(hist()->Axis(), haHoriz);
    exec("Hist:Axis Off");
    EXPECT_EQ(hist(), nullptr);
    EXPECT_EQ(exec("Hist:Data?"), " OFF");
}

TEST_F(HistControl, ResultsOfAKnownWaveform) {
    exec("Hist:Axis Vert");
    exec("Hist:SetDefWind");  // columns 1000..3000 of a 200-point record: points 50..150
    Acquire();
    // Values 0.00 .. 0.09 V, ten of each between points 50 and 150 (101 points: eleven of 0.00).
    EXPECT_EQ(exec("Hist:Res? InBox"), "101 hits");
    EXPECT_EQ(exec("Hist:Res? Wfm"), "1 Wfms");
    EXPECT_EQ(exec("Hist:Res? Peak"), "11 hits");
    EXPECT_EQ(exec("Hist:Res? Min"), " 0 V");
    EXPECT_EQ(exec("Hist:Res? Max"), "89.8438 mV");              // row 627 of 1280 rows per volt
    EXPECT_EQ(exec("Hist:Res? MaxMax"), exec("Hist:Res? Max"));  // "MaxMax" is not "Max-Max"
    EXPECT_EQ(exec("Hist:Res? Max-Max"), " 0 V");                // ten equal bars: no second peak
    EXPECT_EQ(exec("Hist:Res? nonsense"), "BAD PARAMETER");
    EXPECT_EQ(exec("Hist:Res? MEAN2S"), "100 %");
    exec("Header ON");
    EXPECT_NE(exec("Hist:Res? Wfm").find(":Wfm 1 Wfms"), std::string::npos);
}

TEST_F(HistControl, DataListsTheOccupiedBinsOfTheWindow) {
    exec("Hist:Axis Vert");
    FillSource(state.Signal.YT(Ch1), 4000, [](int i) { return i < 2000 ? 0.0 : 0.05; });
    Acquire();
    // Window columns 1000..3000: 1000 points at 0 V (row 512), 1001 at 0.05 V (row 576).
    EXPECT_EQ(exec("Hist:Data?"), "\r\n0,\t1000\r\n0.05,\t1001\r\n");
}

TEST_F(HistControl, RunUntilWaveformsStopsCollectingAndResetRestarts) {
    exec("Hist:Axis Vert");
    exec("Hist:RunUntil Wfms");
    exec("Hist:NWfm 10");
    Acquire(12);
    EXPECT_EQ(hist()->GetN_Wfms(), 10u);
    EXPECT_EQ(exec("Hist:Res? InBox"), "1.01 khits");
    exec("Hist:RunReset");
    EXPECT_EQ(hist()->GetN_Wfms(), 0u);
    EXPECT_EQ(exec("Hist:Res? Peak"), "_____ ");
    Acquire();
    EXPECT_EQ(hist()->GetN_Wfms(), 1u);
}

TEST_F(HistControl, RunUntilSamplesStopsAtTheHitCount) {
    exec("Hist:Axis Vert");
    exec("Hist:RunUntil Samples");
    exec("Hist:NSample 500");
    Acquire(8);
    EXPECT_EQ(hist()->GetN_Hits(hpWind), 505u);  // 5 x 101, the first at or above 500
}

TEST_F(HistControl, PairedLimitsMoveTheBoxAndIndependentOnesDoNot) {
    exec("Hist:Axis Vert");
    const THistEdgeHandlers& e = state.Analysis.Histogram.H.Edges[0];
    exec("Hist:Units Percent");  // edges typed in percent of the screen: 40 columns per percent
    exec("Hist:WVert:Left 37.5");
    EXPECT_EQ(e.Left->GetValueForProgram(), 1500);
    EXPECT_EQ(e.Right->GetValueForProgram(), 3500);  // the width of 2000 is kept
    exec("Hist:WVert:Right 50");                     // the width becomes 500
    exec("Hist:WVert:Left 2.5");
    EXPECT_EQ(e.Right->GetValueForProgram(), 600);
    exec("Hist:Limits Independ");
    exec("Hist:WVert:Left 7.5");
    EXPECT_EQ(e.Left->GetValueForProgram(), 300);
    EXPECT_EQ(e.Right->GetValueForProgram(), 600);
    exec("Hist:WVert:Left 22.5");  // not beyond the right edge
    EXPECT_EQ(e.Left->GetValueForProgram(), 600);
}

TEST_F(HistControl, EverySettingButTheAxisIsDisabledWhileOff) {
    EXPECT_TRUE(state.Analysis.Histogram.H.Source->Disabled());
    EXPECT_TRUE(state.Analysis.Histogram.H.Edges[0].Left->Disabled());
    EXPECT_FALSE(state.Analysis.Histogram.H.Axis->Disabled());
    exec("Hist:Axis Vert");
    EXPECT_FALSE(state.Analysis.Histogram.H.Source->Disabled());
    EXPECT_TRUE(state.Analysis.Histogram.H.NWfm->Disabled());  // RunUntil is StopSingle
    EXPECT_TRUE(state.Analysis.Histogram.H.Weight->Disabled());
    exec("Hist:Mode Exponent");
    EXPECT_FALSE(state.Analysis.Histogram.H.Weight->Disabled());
    EXPECT_EQ(hist()->WeightOfExponential(), 32);
}

TEST_F(HistControl, TheDatabaseSourceIsCopiedOnceNotTwice) {
    StartDatabaseCollection(state, dir / "h.wdb", Ch1);
    for (int k = 0; k < 3; ++k) AddSignalToDB(state);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    exec("Hist:Axis Vert");
    exec("Hist:Source DB");
    ASSERT_EQ(GetHistSourceIndex(state), snDB);
    Acquire();
    HistogramInRepaintPass(state);
    EXPECT_EQ(hist()->GetN_Wfms(), 3u);
    EXPECT_EQ(exec("Hist:Res? InBox"), "303 hits");
    db().SetHistBuilded(false);  // as after a change of the database: copied again, in place of the old copy
    Acquire();
    EXPECT_EQ(exec("Hist:Res? InBox"), "303 hits");
    EXPECT_EQ(exec("Hist:Res? Wfm"), "3 Wfms");
}

TEST_F(HistControl, RestartClearsTheHistogram) {
    exec("Hist:Axis Vert");
    Acquire();
    RestartHistogram(state);
    EXPECT_EQ(hist()->GetN_Hits(hpFull), 0u);
}

// The page's scale is hits (or dB) per division: the peak count times the "%/div" scale, the dB scale as set.
TEST_F(HistControl, TheScaleReadsPerDivision) {
    exec("Hist:Axis Vert");
    exec("Hist:SetDefWind");
    Acquire();
    TBottomPage* page = GetResultPage(state, mrtHist);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(exec("Hist:Res? Peak"), "11 hits");
    ASSERT_EQ(exec("Hist:VertScale?"), "20 %/div");
    EXPECT_EQ(page->CellValue(1, 1), "  =   2.2 hits/div");  // 11 hits x 20 % a division
    EXPECT_EQ(page->CellValue(2, 1), "  =    0 hits");
    exec("Hist:ScaleType Logarith");
    Acquire();
    ASSERT_EQ(exec("Hist:VertDBScale?"), "12 dB/div");
    EXPECT_EQ(page->CellValue(1, 1), "  =   12 dB/div");
}

TEST_F(HistControl, TheResultPageShowsTheRemoteResultsAndClosingItSwitchesTheHistogramOff) {
    EXPECT_EQ(GetResultPage(state, mrtHist), nullptr);
    exec("Hist:Axis Vert");
    exec("Hist:SetDefWind");
    Acquire();
    TBottomPage* page = GetResultPage(state, mrtHist);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLinesCount(), 5);
    // Label and value cells; each value is what "Hist:Res" answers, after "  =   ".
    struct Cell {
        int Line, Column;
        const char* Result;
    };
    const Cell cells[] = {{3, 1, "InBox"}, {4, 1, "Wfm"},    {5, 1, "Min"},    {1, 3, "Peak"},
                          {4, 3, "Mean"},  {1, 5, "StdDev"}, {3, 5, "Mean2S"}, {5, 5, "Max"}};
    for (const Cell& c : cells)
        EXPECT_EQ(page->CellValue(c.Line, c.Column), "  =   " + exec(std::string("Hist:Res? ") + c.Result)) << c.Result;
    EXPECT_EQ(page->CellValue(3, 0), "Hits in Box");
    EXPECT_EQ(page->CellValue(1, 4), "Std Deviation");

    // Switching the axis off closes the page; the user closing it switches the axis off.
    exec("Hist:Axis Off");
    EXPECT_EQ(GetResultPage(state, mrtHist), nullptr);
    exec("Hist:Axis Horiz");
    page = GetResultPage(state, mrtHist);
    ASSERT_NE(page, nullptr);
    page->SetCloseFromPageControl(true);
    state.Display.Pages.PageControl.DeletePage(page->Caption());
    EXPECT_EQ(exec("Hist:Axis?"), "OFF");
    EXPECT_EQ(hist(), nullptr);
    EXPECT_EQ(GetResultPage(state, mrtHist), nullptr);
}

}  // namespace
}  // namespace zs
