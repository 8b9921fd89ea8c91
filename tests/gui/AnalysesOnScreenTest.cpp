// What a user's first analyses put on the screen of the program started on the simulated instrument, looked
// at in the composed screen buffers and the window's own widgets: a math function on the graticule it is
// placed on, with its zero label; the spectrum the math help page sets up, whose peak stands out where the
// frequency axis puts it; the measurement page as the first measurement is chosen in the Measure
// menu; and the eye of the help page's demo set-up with its box, its page and its parameters' labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "WindowFixture.h"
#include "core/SideMenuState.h"
#include "display/Annotations.h"
#include "display/DisplayPages.h"
#include "display/ParamLayers.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "display/TextRasterizer.h"
#include "gui/core/MainWindow.h"
#include "gui/program/SideMenuFrame.h"
#include "program/ProgramState.h"
#include "signal/SignalState.h"
#include "support/HelpPageLines.h"

namespace zs {
namespace {

using test::Remote;
using test::WaitFor;

struct TInk {
    int Pixels = 0;
    int Columns = 0;  // columns of the plotting area that hold at least one of them
    int Span = 0;     // from the first of those columns to the last
    int InLeftMargin = 0;
};

// The pixels of one colour on a YT screen of the panel: the plotting area begins 21 columns in.
TInk InkOnScreen(TProgramState& st, int screen, uint32_t colour) {
    TInk ink;
    TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(screen) : nullptr;
    if (!s) return ink;
    const TSLBMP& b = s->Bitmap();
    int first = -1, last = -1;
    for (int x = 0; x < b.Width(); ++x) {
        bool column = false;
        for (int y = 0; y < b.Height(); ++y)
            if (b.GetSLPixels(x, y) == colour) {
                ++ink.Pixels;
                column = true;
                if (x < 21) ++ink.InLeftMargin;
            }
        if (column && x >= 21) {
            ++ink.Columns;
            if (first < 0) first = x;
            last = x;
        }
    }
    ink.Span = first < 0 ? 0 : last - first + 1;
    return ink;
}

TEST(AnalysesOnScreen, AFunctionSwitchedOnIsDrawnOnTheGraticuleItIsPlacedOn) {
    struct TCase {
        const char* What;
        const char* Setup;
    } cases[] = {
        {"absolute value", "F1:Category Arithm;:F1:ArithmOp Absolute"},
        {"spectrum", "F1:Category FFT;:F1:FFTOp FftMagn"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
            window.resize(1280, 730);
            Remote(st, "Header OFF;:Displ:Format 2YT;:Displ:Screen2:F1 2");
            Remote(st, std::string(c.Setup) + ";:F1:Source1 Ch1;:F1:On ON");
            ASSERT_EQ(Remote(st, "F1:On?"), "ON");
            ASSERT_NE(st.Display.Panel, nullptr);
            ASSERT_EQ(st.Display.Panel->GetNumberOf_YT_Screens(), 2);
            const uint32_t f1 = st.Signal.Colors.SignalColor(snF1, false) & 0xFFFFFF;
            const uint32_t ch1 = st.Signal.Colors.SignalColor(Ch1, false) & 0xFFFFFF;
            ASSERT_NE(f1, ch1);
            // Computed with the acquisitions that follow, and drawn as it is computed.
            ASSERT_TRUE(WaitFor([&] { return st.Signal.SignalStatus.GetSigStatus(snF1) >= ssPainted; }));
            WaitFor([&] { return InkOnScreen(st, 2, f1).Columns > 0; });
            const TSignalScreen* second = st.Display.Panel->Screen(2);
            ASSERT_NE(second, nullptr);
            const int plotting = second->Width() - 36;
            const TInk on2 = InkOnScreen(st, 2, f1);
            // The trace spans the graticule (a spectrum its frequency axis, from 0 Hz to the last bin).
            EXPECT_GT(on2.Span, plotting * 9 / 10) << on2.Pixels << " pixels of F1 on graticule 2";
            EXPECT_GT(on2.Columns, plotting / 2);
            EXPECT_GT(on2.InLeftMargin, 0) << "F1's zero label";
            EXPECT_EQ(InkOnScreen(st, 1, f1).Pixels, 0) << "F1 belongs to graticule 2 only";
            EXPECT_GT(InkOnScreen(st, 1, ch1).Span, plotting * 9 / 10) << "Ch1 stays on graticule 1";
            EXPECT_EQ(InkOnScreen(st, 2, ch1).Columns, 0);

            // Back on graticule 1 with Ch1, which is in front of it where they meet, and off again.
            Remote(st, "Displ:Screen2:F1 1");
            EXPECT_TRUE(WaitFor([&] { return InkOnScreen(st, 1, f1).Columns > plotting / 3; }));
            EXPECT_EQ(InkOnScreen(st, 2, f1).Pixels, 0);
            Remote(st, "F1:On OFF");
            EXPECT_TRUE(WaitFor([&] { return InkOnScreen(st, 1, f1).Pixels == 0; }));
        });
    }
}

// The spectrum the math help page's first lines set up on the demo reads at a glance: on its own graticule,
// the demo's 33.333 MHz sine is the highest point of the trace, where the frequency axis (0 Hz to half the
// sampling rate over the plotting area) puts it, well above the noise floor and below the top edge.
TEST(AnalysesOnScreen, TheMathHelpPagesSpectrumStandsOutOnItsOwnGraticule) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        Remote(st, "Header OFF");
        for (const std::string& line : test::HelpPageRemoteLines(
                 st.Core.Startup.HelpFileName, SideMenuKinds()[SMMath].HelpContext, "demo-spectrum-lines"))
            Remote(st, line);
        ASSERT_EQ(Remote(st, "F1:FFTOp?;:F1:VScaleType?"), "FFTMAGN;LOGARITHM");
        ASSERT_NE(st.Display.Panel, nullptr);
        ASSERT_EQ(st.Display.Panel->GetNumberOf_YT_Screens(), 2);
        const uint32_t f1 = st.Signal.Colors.SignalColor(snF1, false) & 0xFFFFFF;
        const TSignalScreen* second = st.Display.Panel->Screen(2);
        ASSERT_NE(second, nullptr);
        const int plotting = second->Width() - 36;
        // A record of the new time base (100 ns/div: 500 points of 2 ns on the demo) and its spectrum drawn
        // across the graticule.
        auto interval = [&] { return std::stod("0" + Remote(st, "Wfm:Source Ch1;:Wfm:Preamb? XINC")); };
        ASSERT_TRUE(WaitFor([&] { return std::abs(interval() - 2e-9) < 1e-12; })) << interval();
        ASSERT_TRUE(WaitFor([&] { return InkOnScreen(st, 2, f1).Span > plotting * 9 / 10; }));
        WaitFor([] { return false; }, 1000);
        EXPECT_EQ(InkOnScreen(st, 1, f1).Pixels, 0) << "F1 is on graticule 2 only";
        const double dt = interval();
        const double expected = 33.333e6 / (0.5 / dt) * plotting;
        // The top row of the last spectrum in every column of the plotting area.
        const TSLBMP& b = second->Bitmap();
        std::vector<int> top;
        for (int x = 0; x < plotting; ++x) {
            int row = -1;
            for (int y = 0; y < b.Height() && row < 0; ++y)
                if (b.GetSLPixels(x + 21, y) == f1) row = y;
            if (row >= 0)
                top.push_back(row);
            else
                top.push_back(b.Height());
        }
        const auto peak = std::min_element(top.begin(), top.end());
        const int peakColumn = static_cast<int>(peak - top.begin());
        std::vector<int> sorted = top;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const int floor = sorted[sorted.size() / 2];
        const int division = (b.Height() - 1) / 8;
        EXPECT_NEAR(peakColumn, expected, plotting / 100.0) << "the peak lies at " << peakColumn << " of " << plotting;
        EXPECT_GE(floor - *peak, 2 * division) << "the peak stands " << floor - *peak << " rows above the floor";
        EXPECT_GT(*peak, 2) << "the peak is cut at the top edge";
    });
}

TEST(AnalysesOnScreen, TheFirstMeasurementShowsItsPageAtOnce) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        // The Measure menu from the toolbar, "Parameters", then "Frequency" among the X parameters.
        test::ClickGridItem(test::Control<gui::TApplCheckBtnsGridWidget>(&window, "ToolbarButtons"), SMMeas);
        gui::TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
        ASSERT_NE(form, nullptr);
        test::ClickGridItem(test::Control<gui::TApplRadioBtnsGridWidget>(form, "rbgDisplay"), 1);
        test::ClickGridItem(test::Control<gui::TApplCheckBtnsGridWidget>(form, "cbgXParam"), 1);
        TMyPageControl& pc = st.Display.Pages.PageControl;
        ASSERT_TRUE(WaitFor([&] {
            const TBottomPage* page = pc.ActivePage();
            return page && page->Caption() == "Measure" && page->LineCount() >= 1 &&
                   page->CellValue(1, 1).find("Hz") != std::string::npos;
        })) << "no frequency on the Measure page";
        EXPECT_EQ(pc.ActivePage()->CellValue(1, 0), "Frequency (Ch1)");
        // Nothing else laid the window out again: the area is there with room for the page's lines.
        QWidget* area = window.Part("ResultPageArea");
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->isVisible());
        EXPECT_TRUE(window.Layout().ResultPages.Visible);
        EXPECT_GE(area->height(), TMyPageControl::HeightForLines(2, 0));
        QWidget* pages = area->findChild<QWidget*>("page_ctrl_MeasurementArea");
        ASSERT_NE(pages, nullptr);
        EXPECT_TRUE(pages->isVisible());
        EXPECT_EQ(pages->height(), area->height());
    });
}

// A window made lower cuts the area's lines; made high again it gives the area its full height back at once.
TEST(AnalysesOnScreen, TheMeasurementAreaTakesItsHeightBackWhenTheWindowGrows) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        QWidget* area = window.Part("ResultPageArea");
        ASSERT_NE(area, nullptr);
        const TMyPageControl& pc = st.Display.Pages.PageControl;
        const int full = TMyPageControl::HeightForLines(5, 0);  // the middle size, the one of the start
        for (const int height : {730, 400, 730}) {
            SCOPED_TRACE("1280x" + std::to_string(height));
            window.resize(1280, height);
            ASSERT_TRUE(WaitFor([&] { return window.height() == height; }));
            QApplication::processEvents();
            EXPECT_EQ(area->height(), pc.Height()) << "the area and its page control disagree";
            EXPECT_EQ(window.Layout().ResultPages.Height, pc.Height());
            if (height == 730) {
                EXPECT_EQ(area->height(), full);
            } else {
                EXPECT_LT(area->height(), full);
                EXPECT_GT(area->height(), 0);
            }
        }
    });
}

// Rows of a YT screen's plotting area drawn dotted in one colour: at least 40 % of the columns lit, and
// (as a dotted line lights every other pixel) nearly all of them on odd columns of the plotting area.
int DottedRows(TProgramState& st, int screen, uint32_t colour) {
    TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(screen) : nullptr;
    if (!s) return 0;
    const TSLBMP& b = s->Bitmap();
    const int plotting = b.Width() - 36;
    int rows = 0;
    for (int y = 0; y < b.Height(); ++y) {
        int lit = 0, odd = 0;
        for (int x = 0; x < plotting; ++x)
            if (b.GetSLPixels(x + 21, y) == colour) {
                ++lit;
                odd += x & 1;
            }
        if (lit >= plotting * 2 / 5 && odd >= lit * 95 / 100) ++rows;
    }
    return rows;
}

// The eye set-up of the eye help page's demo example, sent line by line as a remote client would.
void SetUpTheHelpPagesDemoEye(TProgramState& st, gui::TMainWindow& window) {
    window.resize(1280, 730);
    Remote(st, "Header OFF");
    for (const std::string& line :
         test::HelpPageRemoteLines(st.Core.Startup.HelpFileName, SideMenuKinds()[SMEye].HelpContext, "demo-eye-lines"))
        Remote(st, line);
}

TEST(AnalysesOnScreen, TheHelpPagesDemoEyeShowsItsBoxAndItsResults) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        SetUpTheHelpPagesDemoEye(st, window);
        ASSERT_EQ(Remote(st, "Eye:Measure?"), "NRZ");
        const uint32_t ch1 = st.Signal.Colors.SignalColor(Ch1, false) & 0xFFFFFF;
        ASSERT_EQ(DottedRows(st, 1, ch1), 0) << "no box before the eye is counted";
        // A cycle of waveforms, however long a loaded machine takes for them.
        ASSERT_TRUE(WaitFor([&] { return Remote(st, "Eye:Res? 1").find("Bit/s") != std::string::npos; }, 300000))
            << Remote(st, "Eye:Res? 1");
        EXPECT_TRUE(st.Integrity.Eye.EyeCalculated);
        TBottomPage* page = GetResultPage(st, mrtEye);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(st.Display.Pages.PageControl.ActivePage(), page);
        EXPECT_NE(page->CellValue(1, 1).find("Bit/s"), std::string::npos) << page->CellValue(1, 1);
        // The box: its frame on the one and zero levels, and the dotted 20 % and 80 % threshold lines.
        ASSERT_TRUE(
            WaitFor([&] { return dynamic_cast<T_Eye_ParamLayer*>(st.Display.Panel->MarkerLayer(1)) != nullptr; }));
        EXPECT_EQ(DottedRows(st, 1, ch1), 2);
        Remote(st, "Eye:DispayWind OFF");
        EXPECT_EQ(st.Display.Panel->MarkerLayer(1), nullptr);
        EXPECT_EQ(DottedRows(st, 1, ch1), 0);
        Remote(st, "Eye:DispayWind ON");
        EXPECT_EQ(DottedRows(st, 1, ch1), 2);
        Remote(st, "Eye:Measure Off");
        EXPECT_EQ(DottedRows(st, 1, ch1), 0);
        EXPECT_EQ(st.Display.Panel->MarkerLayer(1), nullptr);
    });
}

// The text box of a label on screen 1 of the composed screen, where its place and pointer shape put it:
// beside the pointer's end, 17 pixels past it, above the pointer line (below it near the top); the box
// is the text with a blank on each side, 2 pixels wider and 3 higher, framed in white.
struct TBoxInk {
    int Frame = 0, FrameLength = 0;  // white pixels of its top and bottom rows, and their number
    int Text = 0, Black = 0;         // white and black pixels inside the frame
};

TBoxInk LabelBoxInk(TProgramState& st, const TAnnLabelParam& p) {
    TBoxInk ink;
    TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(1) : nullptr;
    if (!s || !st.Display.Env.Text || s->LayerCount() == 0) return ink;
    const TScreenLayer* any = s->LayerRec(0).LayerObject;
    const int x = any->X4000_To_ScrAbscissa(p.QuantX), y = any->Y_To_ScrOrdinata(p.QuantY);
    TTextFont font;
    font.PixelHeight = 0;
    font.PointSize = 8;
    const TTextExtent e = st.Display.Env.Text->Measure(font, " " + p.NewText + " ");
    const int w = std::min(e.Width + 2, 151), h = std::min(e.Height + 3, 19);
    const bool left = p.View == avLeft || p.View == avEyeLeft;
    const int boxLeft = left ? x - w - 17 : x + 17, top = y < 26 ? y + 5 : y - 22;
    const TSLBMP& b = s->Bitmap();
    // A label not placed yet (or placed off the screen) has no box to look at.
    if (p.QuantY == kAnnNoPosition || boxLeft + s->Margin() < 0 || boxLeft + s->Margin() + w > b.Width() || top < 0 ||
        top + h > b.Height())
        return ink;
    for (int by = 0; by < h; ++by)
        for (int bx = 0; bx < w; ++bx) {
            const uint32_t c = b.GetSLPixels(boxLeft + bx + s->Margin(), top + by) & 0xFFFFFF;
            if (by == 0 || by == h - 1) {
                ++ink.FrameLength;
                ink.Frame += c == 0xFFFFFF;
            } else if (bx > 0 && bx < w - 1) {
                ink.Text += c == 0xFFFFFF;
                ink.Black += c == 0;
            }
        }
    return ink;
}

bool BoxShown(const TBoxInk& i) {
    return i.FrameLength > 0 && i.Frame == i.FrameLength && i.Text > 10 && i.Black > i.Text;
}

// The demo eye's newest parameter is annotated: its labels show on the eye's screen while the eye page is
// on top, go with "DelAnnot" and when another page comes on top, and come back with "Annot" and with the
// eye page.
TEST(AnalysesOnScreen, TheDemoEyesAnnotatedParameterShowsItsLabelsWhileTheEyePageIsOnTop) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        SetUpTheHelpPagesDemoEye(st, window);
        const std::vector<TEyeParam>& list = st.Integrity.Eye.Params[0];
        ASSERT_EQ(list.size(), 4u);
        const int slot = st.Display.Annotations.Params.GetAnnotatedParametr(tkaNRZ);
        ASSERT_EQ(slot, 3) << "the parameter added last";
        ASSERT_EQ(list[3].Number, 26) << "the zero level";
        // The zero level's labels point at the eye window's edges from outside; the first from the left.
        const auto label = [&] { return list[3].Anns[0]; };
        ASSERT_TRUE(WaitFor([&] { return BoxShown(LabelBoxInk(st, label())); }, 300000))
            << Remote(st, "Eye:Res? 4") << " frame " << LabelBoxInk(st, label()).Frame;
        Remote(st, "*RunControl Stop");
        ASSERT_TRUE(WaitFor([&] { return Remote(st, "*RunControl?").find("STOP") != std::string::npos; }));
        QApplication::processEvents();
        const TAnnLabelParam at = label();
        EXPECT_EQ(at.View, avEyeLeft);
        ASSERT_TRUE(BoxShown(LabelBoxInk(st, at)));
        // The pointer's tick at its place.
        TSignalScreen* s = st.Display.Panel->Screen(1);
        const TScreenLayer* any = s->LayerRec(0).LayerObject;
        const int x = any->X4000_To_ScrAbscissa(at.QuantX), y = any->Y_To_ScrOrdinata(at.QuantY);
        EXPECT_EQ(s->Bitmap().GetSLPixels(x + s->Margin(), y - 10) & 0xFFFFFF, 0xFFFFFFu);

        TBottomPage* page = GetResultPage(st, mrtEye);
        ASSERT_NE(page, nullptr);
        const auto choose = [&](const char* item) {
            ASSERT_FALSE(page->RightClickAt(10, 16 * (slot + 1) + 8).empty());
            page->PopUpMenuItemChosen(item);
            QApplication::processEvents();
        };
        choose("pumpDelAnnotations");
        EXPECT_LT(LabelBoxInk(st, at).Frame, LabelBoxInk(st, at).FrameLength / 2) << "gone with DelAnnot";
        EXPECT_EQ(LabelBoxInk(st, at).Text, 0);
        choose("pumpSetAnnotation");
        EXPECT_TRUE(BoxShown(LabelBoxInk(st, at))) << "back at once with Annot";

        OpenResultPage(st, mrtMarker, true);
        QApplication::processEvents();
        EXPECT_LT(LabelBoxInk(st, at).Frame, LabelBoxInk(st, at).FrameLength / 2)
            << "gone with the eye page off the top";
        st.Display.Pages.PageControl.SetActivePage(ResultPageCaption(st, mrtEye));
        QApplication::processEvents();
        EXPECT_TRUE(BoxShown(LabelBoxInk(st, at))) << "back with the eye page";
    });
}

}  // namespace
}  // namespace zs
