// The result page, the top texts and the status texts of the started program on the simulated
// instrument, driven through the remote command path as a remote client drives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "core/RemoteServer.h"
#include "display/DisplayPages.h"
#include "display/DisplayState.h"
#include "display/StatusTexts.h"
#include "program/MainWindowLogic.h"

namespace zs {
namespace {

// The first acquisition opens the "Scales" page and makes it the active one; a running program has
// acquired long before a client asks for measurements, so the tests start from there.
void AcquireAsTheRunningProgramHas(TProgramState& st) {
    Acquire(st, 1);
    const TBottomPage* active = st.Display.Pages.PageControl.ActivePage();
    // ASSERT macros return only from the function they stand in, and so need it to be void. A
    // failure here ends this helper and is recorded, but the calling test still goes on to its
    // next line.
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(active->Caption(), "Scales");
}

const std::string& Cell(TProgramState& st, int zone, int row, int col) {
    return GetTopTextZone(st, zone).StrVal(row, col);
}

// Checks the page against the remote replies instead of fixed numbers, so it holds whatever the
// simulated signal measures. Each label is compared with the whole reply, so the two must agree to
// the last character.
TEST(DisplayPagesProgramTest, TheMeasurePageShowsWhatMeasResAnswers) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        AcquireAsTheRunningProgramHas(st);
        Remote(st, "Meas:Display Param");
        // Two X and two Y parameters of Ch1 are switched on, and each gets its own line on the
        // page. The line count of 4 and the loop from 1 to 4 below depend on this list.
        for (const char* add : {"Meas:Ch1:XParam Period ON", "Meas:Ch1:XParam Freq ON", "Meas:Ch1:YParam PP ON",
                                "Meas:Ch1:YParam Mean ON"})
            Remote(st, add);
        Acquire(st, 3);
        TBottomPage* page = GetResultPage(st, mrtMeas);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(st.Display.Pages.PageControl.ActivePage(), page);
        // Called by hand because the labels are compared right after it. No Acquire stands between
        // this update and the queries, so label and reply describe the same acquisitions.
        st.Display.Pages.PageControl.UpdatePage();  // the page control's 100 ms update
        ASSERT_EQ(page->LineCount(), 4);
        // Page lines and "Meas:Res?" both count from 1. For k = 2 the reply to "Meas:Res? 2" must
        // equal the text of Lbl_Lin2_Stb1, while Lbl_Lin2_Stb0 beside it holds the name.
        for (int k = 1; k <= 4; ++k) {
            const std::string answer = Remote(st, "Meas:Res? " + std::to_string(k));
            const TPageLabel* value = page->FindLabel("Lbl_Lin" + std::to_string(k) + "_Stb1");
            const TPageLabel* name = page->FindLabel("Lbl_Lin" + std::to_string(k) + "_Stb0");
            ASSERT_NE(value, nullptr);
            ASSERT_NE(name, nullptr);
            EXPECT_FALSE(answer.empty());
            EXPECT_EQ(value->Text, answer) << "line " << k;
            EXPECT_FALSE(name->Text.empty());
            EXPECT_NE(value->Color, 0x808080u) << "the line takes its source's colour";
        }
        // The statistics table takes the page's header row.
        Remote(st, "Meas:Display Statistic");
        Acquire(st, 1);
        // The header is read only after another acquisition and update in the statistics display.
        // Column 1 is then headed "Current" and still holds the value that "Meas:Res?" answers.
        st.Display.Pages.PageControl.UpdatePage();
        EXPECT_TRUE(page->WithHot());
        EXPECT_EQ(page->GetHot(1), "Current");
        EXPECT_EQ(page->FindLabel("Lbl_Lin2_Stb1")->Text, Remote(st, "Meas:Res? 2"));

        // The page pointer must not be used from here on, since switching the display off takes
        // the result page away.
        Remote(st, "Meas:Display Off");
        EXPECT_EQ(GetResultPage(st, mrtMeas), nullptr);
    });
}

TEST(DisplayPagesProgramTest, ClosingTheMeasurePageFromItsTabSwitchesTheMeasurementsOff) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        AcquireAsTheRunningProgramHas(st);
        Remote(st, "Meas:Display Param");
        Remote(st, "Meas:Ch1:XParam Period ON");
        Acquire(st, 1);
        TMyPageControl& pc = st.Display.Pages.PageControl;
        ASSERT_NE(GetResultPage(st, mrtMeas), nullptr);
        // The tab rectangles are looked up by page index, so the layout has to run after the
        // Measure page was added and before they are read.
        pc.Layout();
        const TPixelRect tab = pc.BoundOfBtns()[static_cast<size_t>(pc.GetPageIndex("Measure"))];
        // The click lands two pixels inside the tab's left edge, at height 5. The menu is asserted
        // non-empty before front() is taken from it.
        const auto menu = pc.RightClick(tab.Left + 2, 5);
        ASSERT_FALSE(menu.empty()) << "no page under the Measure tab at " << tab.Left << " of " << pc.PageCount()
                                   << " pages, index " << pc.GetPageIndex("Measure") << " first ["
                                   << (pc.PageCount() ? pc.Page(0)->Caption() : std::string()) << "]";
        ASSERT_EQ(menu.front().Name, "Close");
        pc.MenuItemChosen("Close");
        EXPECT_EQ(GetResultPage(st, mrtMeas), nullptr);
        EXPECT_EQ(Remote(st, "Meas:Display?"), "OFF");
        EXPECT_EQ(Remote(st, "Meas:Res? 1"), "Measure OFF");
    });
}

// The rows run in order on one program and each builds on the settings left by those before.
// "Source Ch1" expects "Ch1  /" because the slope was set back to Pos earlier, and "NAvg 64" still
// shows "Sample" because the average only appears once the mode is Average.
TEST(DisplayPagesProgramTest, TopTextsFollowTimebaseChannelAndTriggerChanges) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        struct TCase {
            const char* Command;
            int Zone, Row, Col;
            const char* Expected;
        } cases[] = {
            {"Ch1:Scale 0.2", ttzCh1, 0, 0, "200 mV/div"},
            {"Ch1:Scale 0.1", ttzCh1, 0, 0, "100 mV/div"},
            {"INSTR:TimeBase:ScaleT 2e-7", ttzAcqTB, 0, 1, "RT"},
            // The acquisition mode changes the sampling-mode text too: segmented in real time.
            {"Acq:Mode Segmented", ttzAcqTB, 0, 1, "Sgmt"},
            {"Acq:Mode Sample", ttzAcqTB, 0, 1, "RT"},
            {"INSTR:TimeBase:ScaleT 2e-8", ttzAcqTB, 0, 0, "20 ns/"},
            {"Trig:Analog:Ch1:Slope Neg", ttzTrig, 0, 0, "Ch1  \\"},
            {"Trig:Analog:Ch1:Slope Pos", ttzTrig, 0, 0, "Ch1  /"},
            {"Trig:Analog:Ch1:Sensitivity Low", ttzTrig, 0, 2, "Low"},
            {"Trig:Analog:Style Divider", ttzTrig, 0, 1, "Divider"},
            {"Trig:Analog:Style Edge", ttzTrig, 0, 1, "Edge"},
            {"Trig:Analog:Source Extern", ttzTrig, 0, 0, "Ext"},
            {"Trig:Analog:Source Ch1", ttzTrig, 0, 0, "Ch1  /"},
            {"Acq:NAvg 64", ttzAcqTB, 0, 2, "Sample"},
            {"Acq:Mode Average", ttzAcqTB, 0, 2, "Avg 64"},
            {"Acq:Mode Sample", ttzAcqTB, 0, 2, "Sample"},
        };
        // A setting command must answer with an empty string. The cell is read straight after it
        // with no Acquire in this test, so the text has to follow the setting itself.
        for (const TCase& c : cases) {
            const std::string answer = Remote(st, c.Command);
            EXPECT_EQ(answer, "") << c.Command;
            EXPECT_EQ(Cell(st, c.Zone, c.Row, c.Col), c.Expected) << c.Command;
        }
        // The trigger source's colour goes with it.
        EXPECT_EQ(GetTopTextZone(st, ttzTrig).CellColor(0, 0), st.Signal.Colors.ScreenElementValue(0) & 0xFFFFFFu);
        EXPECT_NE(Cell(st, ttzAcqTB, 1, 0), "") << "the sample rate";
        // 2000 points in 200 ns is 10 GS/s, beyond real-time sampling: the automatic mode takes ET.
        EXPECT_EQ(Cell(st, ttzAcqTB, 0, 1), "ET") << "at 20 ns/div";
    });
}

TEST(DisplayPagesProgramTest, TheRunCellShowsTheAcquisitionStateAndCount) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        std::vector<bool> marker;
        // Installed before the first run command, so the vector records the calls in order and its
        // last element is the marker's latest state.
        st.Display.Pages.TopTextHooks.ShowStoppedMarker = [&](bool show) { marker.push_back(show); };
        Remote(st, "*RunControl Run");
        Acquire(st, 2);
        // Held by reference, so the later checks see the same zone after each run-control command.
        const TTopTextZone& acq = GetTopTextZone(st, ttzAcqTB);
        char expected[16];
        // The count is padded to four places, so 2 gives "   2Wfm". It is taken from the
        // instrument's counter and not assumed to be the 2 acquisitions asked for above.
        std::snprintf(expected, sizeof expected, "%4dWfm", st.Instrument.AcqCounter);
        EXPECT_EQ(acq.StrVal(1, 2), expected);
        EXPECT_EQ(acq.CellColor(1, 2), 0x00FF00u);
        Remote(st, "*RunControl Stop");
        EXPECT_EQ(acq.CellColor(1, 2), 0x4040FFu);
        // Must be an ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(marker.empty());
        EXPECT_TRUE(marker.back()) << "the stopped marker shows";
        Remote(st, "*RunControl Single");
        EXPECT_EQ(acq.CellColor(1, 2), 0x00FFFFu);
        EXPECT_FALSE(marker.back());
    });
}

}  // namespace
}  // namespace zs
