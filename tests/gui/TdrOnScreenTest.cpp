// A channel in TDR mode as the user sees it on the program started on the simulated instrument: the help
// page's open line drawn on the composed screen, measured in its pixels, against every readout of the
// channel's scale (the top strip, the channel's editor, the Scales page and the remote query).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "WindowFixture.h"
#include "core/ModelTable.h"
#include "core/SideMenuState.h"
#include "core/UserDataFolders.h"
#include "display/PageControl.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "display/StatusTexts.h"
#include "display/TopTexts.h"
#include "display/TotalSignalLayer.h"
#include "framework/HandlerKinds.h"
#include "framework/ValueText.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/program/SideMenuFrame.h"
#include "gui/signal/UtilSideMenu.h"
#include "program/ProgramState.h"
#include "signal/SignalState.h"

namespace zs {
namespace {

using test::Remote;
using test::WaitFor;

// The lines of the TDR help page's worked example, as a script sends them (the replies left out).
std::vector<std::string> TdrPageExampleLines() {
    std::ifstream in(ProgramResourcesFolder() + "Help/TdrTdt.html");
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    const std::string open = "<pre class=\"remote\">";
    const size_t from = html.find(open);
    const size_t to = from == std::string::npos ? from : html.find("</pre>", from);
    std::vector<std::string> lines;
    if (to == std::string::npos) return lines;
    std::istringstream block(html.substr(from + open.size(), to - from - open.size()));
    for (std::string line; std::getline(block, line);)
        if (!line.empty() && line.rfind("<span", 0) != 0) lines.push_back(line);
    return lines;
}

void Single(TProgramState& st) {
    Remote(st, "*RunControl Single");
    ASSERT_TRUE(WaitFor([&] { return Remote(st, "*RunControl?") == "STOP"; }));
}

// The row that most columns of one half of the plotting area light in the colour, in screen rows. Columns
// that hold more than a few pixels of it (a vertical margin line, a label's text) are passed over.
int TraceRow(const TSignalScreen& s, uint32_t colour, int fromColumn, int toColumn) {
    const TSLBMP& b = s.Bitmap();
    std::map<int, int> votes;
    for (int x = fromColumn; x < toColumn; ++x) {
        std::vector<int> rows;
        for (int y = 0; y < b.Height(); ++y)
            if ((b.GetSLPixels(x, y) & 0xFFFFFF) == colour) rows.push_back(y);
        if (rows.empty() || rows.size() > 4) continue;
        ++votes[rows[rows.size() / 2]];
    }
    int best = -1, count = 0;
    for (const auto& [row, n] : votes)
        if (n > count) best = row, count = n;
    return best;
}

struct TStep {
    int Zero = -1, One = -1;  // the trace's rows before the reflection and after it
    int RowsPerDivision = 0;  // of the plotting area: 8 divisions over the layer's rows
};

// Ch1's open-line trace on screen 1: the screen runs from -10 ns to +10 ns, the incident step is at 0 and
// the reflection of the open end 2.8 ns later, so the left third lies at 0 Rho and the right fifth at 1 Rho.
TStep MeasureStep(TProgramState& st) {
    TStep r;
    TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(1) : nullptr;
    auto* layer = dynamic_cast<TScreenLayer*>(st.Signal.Hooks.GetSignalLayer(Ch1));
    if (!s || !layer) return r;
    const uint32_t ch1 = st.Signal.Colors.SignalColor(Ch1, false) & 0xFFFFFF;
    const int left = s->Margin(), width = layer->XLast();
    r.Zero = TraceRow(*s, ch1, left + 4, left + width / 3);
    r.One = TraceRow(*s, ch1, left + width * 8 / 10, left + width - 4);
    r.RowsPerDivision = layer->YLast() / 8;
    return r;
}

// With ZARNSAMPLE_TDR_SHOT=<folder>, the composed screen 1 is written there as a picture.
void WriteScreenPicture(TProgramState& st, const std::string& name) {
    const char* folder = std::getenv("ZARNSAMPLE_TDR_SHOT");
    TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(1) : nullptr;
    if (!folder || !s) return;
    const TSLBMP& b = s->Bitmap();
    QImage img(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.BytesPerLine(), QImage::Format_RGB32);
    img.save(QString::fromStdString(std::string(folder) + "/" + name));
}

struct TReadouts {
    std::string TopStrip, Editor, ScalesPage, Query;
};

TReadouts ScaleReadouts(TProgramState& st, gui::TMainWindow& window) {
    TReadouts r;
    r.TopStrip = GetTopTextZone(st, ttzCh1).StrVal(0, 0);
    if (auto* e = test::Control<gui::TApplEditorWidget>(&window, "edCh1Scale")) r.Editor = e->Editor().Caption();
    if (TBottomPage* page = st.Display.Pages.PageControl.GetPage("Scales")) r.ScalesPage = page->CellValue(1, 1);
    r.Query = Remote(st, "Ch1:RhoScale?");
    return r;
}

TEST(TdrOnScreen, TheOpenLinesStepIsDrawnOnTheScaleEveryReadoutNames) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 900);
        QApplication::processEvents();
        for (const char* reset : {"*RunControl Stop", "*DefSetup Factory", "*ClrDispl", "Header OFF"})
            Remote(st, reset);
        const std::vector<std::string> lines = TdrPageExampleLines();
        ASSERT_GT(lines.size(), 10u) << "the TDR page's example";
        for (const std::string& line : lines) {
            if (line.rfind("*RunControl Single", 0) == 0) {
                Single(st);
            } else if (line.back() == '?') {
                EXPECT_NE(Remote(st, line).rfind("Max Reflect Ch1: 100.", 0), std::string::npos) << line;
            } else {
                EXPECT_EQ(Remote(st, line), "") << line;
            }
        }
        // The volts settings, disabled in Rho, answer in the volts they hold: the screen's 1 Rho/div is not
        // theirs to name.
        EXPECT_EQ(Remote(st, "Ch1:Scale?"), "100 mV/div");
        EXPECT_EQ(Remote(st, "Ch1:Offset?"), " 0 V");
        // The record is 0 Rho, then 1 Rho from the reflection on.
        const TSignalObj& o = st.Signal.YT(Ch1);
        ASSERT_EQ(o.OsnEdinicaYAbs(), "Rho");
        const int n = o.KolPointsAbs();
        EXPECT_NEAR(o.GetReAbs(n / 4), 0, 0.02);
        EXPECT_NEAR(o.GetReAbs(n - 10), 1, 0.02);

        // The measurement's "Lvl 50 Ω" line lies over the trace's 0 Rho: without the measurement (and so
        // without its labels) the trace alone is there, its record as it was.
        Remote(st, "TDR:Ch1:TdrParams ClearAll");
        Remote(st, "TDR:Measure OFF");
        // One division on every readout, and on the screen, at two scales: 1 Rho/div as the example leaves
        // it, and 0.5 Rho/div chosen while stopped, where the step takes two divisions. Each readout names
        // the scale in Rho per division (the page with an SI prefix, the settings without).
        const struct {
            const char* Set;
            double PerDivision;
        } cases[] = {{nullptr, 1}, {"Ch1:RhoScale 0.5", 0.5}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Set ? c.Set : "as the example leaves it");
            if (c.Set) Remote(st, c.Set);
            auto names = [&](const std::string& text) {
                return text.ends_with(" Rho/div") || text.ends_with(" mRho/div")
                           ? std::abs(ParseValueWithPrefix(text, "Rho/div") - c.PerDivision) < 1e-9
                           : false;
            };
            WaitFor([&] { return names(ScaleReadouts(st, window).ScalesPage); }, 3000);
            const TReadouts r = ScaleReadouts(st, window);
            EXPECT_TRUE(names(r.TopStrip)) << r.TopStrip;
            EXPECT_TRUE(names(r.Editor)) << r.Editor;
            EXPECT_TRUE(names(r.ScalesPage)) << r.ScalesPage;
            EXPECT_TRUE(names(r.Query)) << r.Query;
            const double divisions = 1 / c.PerDivision;
            // The screen quanta of the step: 128 of the 1024 over 8 divisions for each division it spans,
            // read off the composed picture within two pixels.
            TStep step;
            WaitFor(
                [&] {
                    step = MeasureStep(st);
                    return step.RowsPerDivision > 0 && step.Zero > 0 && step.One > 0 &&
                           std::abs(step.Zero - step.One - divisions * step.RowsPerDivision) <= 2;
                },
                5000);
            WriteScreenPicture(st, std::string("tdr-step-") + (c.Set ? "half" : "one") + "-rho-per-div.png");
            ASSERT_GT(step.RowsPerDivision, 20) << "the plotting area";
            ASSERT_GT(step.Zero, 0) << "no trace before the reflection";
            ASSERT_GT(step.One, 0) << "no trace after the reflection";
            const double quanta = (step.Zero - step.One) * 1024.0 / (8 * step.RowsPerDivision);
            EXPECT_NEAR(step.Zero - step.One, divisions * step.RowsPerDivision, 2)
                << step.Zero << " to " << step.One << " with " << step.RowsPerDivision << " rows a division";
            EXPECT_NEAR(quanta, 128 * divisions, 2 * 1024.0 / (8 * step.RowsPerDivision));
            // 0 Rho is the middle of the screen (offset 0, position 0).
            EXPECT_NEAR(step.Zero, 4 * step.RowsPerDivision, 2);
        }
    });
}

// The rows of screen 1 that show Ch1's colour in a band of columns, with how many pixels each.
std::map<int, int> RowsLit(TProgramState& st, double fromFraction, double toFraction) {
    std::map<int, int> rows;
    TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(1) : nullptr;
    auto* layer = dynamic_cast<TScreenLayer*>(st.Signal.Hooks.GetSignalLayer(Ch1));
    if (!s || !layer) return rows;
    const uint32_t ch1 = st.Signal.Colors.SignalColor(Ch1, false) & 0xFFFFFF;
    const TSLBMP& b = s->Bitmap();
    const int left = s->Margin(), width = layer->XLast();
    for (int x = left + static_cast<int>(width * fromFraction); x < left + static_cast<int>(width * toFraction); ++x)
        for (int y = 0; y < b.Height(); ++y)
            if ((b.GetSLPixels(x, y) & 0xFFFFFF) == ch1) ++rows[y];
    return rows;
}

// The example sent while the program runs, a script's pace apart: acquisitions are drawn between its lines,
// in volts, in Rho before the reference plane is set, and in Rho after. What was drawn in an old unit or
// against an old reference goes, as after a scale change: stopped, the screen shows one trace. Then, stopped,
// the unit goes back to volts: the record is drawn in volts at once, on the scale the readouts name.
TEST(TdrOnScreen, AUnitOrReferenceChangeLeavesNothingDrawnInTheOldOne) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 900);
        QApplication::processEvents();
        for (const char* reset : {"*RunControl Stop", "*DefSetup Factory", "*ClrDispl", "Header OFF"})
            Remote(st, reset);
        Remote(st, "*RunControl Run");
        for (const std::string& line : TdrPageExampleLines()) {
            if (line.rfind("*RunControl", 0) == 0 || line.back() == '?' || line.rfind("TDR:Ch1:TdrParams", 0) == 0 ||
                line.rfind("TDR:Measure", 0) == 0)
                continue;
            EXPECT_EQ(Remote(st, line), "") << line;
            test::WaitFor([] { return false; }, 300);
        }
        Remote(st, "*RunControl Stop");
        test::WaitFor([] { return false; }, 500);
        WriteScreenPicture(st, "tdr-example-while-running.png");
        TStep step;
        ASSERT_TRUE(WaitFor(
            [&] {
                step = MeasureStep(st);
                return step.RowsPerDivision > 0 && step.Zero > 0 && step.One > 0;
            },
            5000));
        EXPECT_NEAR(step.Zero - step.One, step.RowsPerDivision, 2) << "1 Rho on 1 Rho/div";
        // From just after the trigger (the screen's middle) to the reflection the line is at 0 Rho: the
        // incident step of the acquisitions drawn before the plane was set would stand a division above.
        for (const auto& [row, n] : RowsLit(st, 0.53, 0.6))
            EXPECT_LE(std::abs(row - step.Zero), 3) << n << " pixels on row " << row << ", the trace on " << step.Zero;

        // Volts again while stopped: 0 V at the middle before the step, the incident 0.3 V three divisions
        // of 100 mV above it until the reflection.
        EXPECT_EQ(Remote(st, "TDR:Ch1:VertScaleTDR Volt"), "");
        EXPECT_EQ(Remote(st, "*RunControl?"), "STOP");
        ASSERT_EQ(GetTopTextZone(st, ttzCh1).StrVal(0, 0), "100 mV/div");
        std::map<int, int> incident;
        ASSERT_TRUE(WaitFor(
            [&] {
                step = MeasureStep(st);
                incident = RowsLit(st, 0.53, 0.6);
                return step.Zero > 0 && !incident.empty();
            },
            5000));
        WriteScreenPicture(st, "tdr-example-back-in-volts.png");
        EXPECT_NEAR(step.Zero, 4 * step.RowsPerDivision, 2) << "0 V at the middle";
        for (const auto& [row, n] : incident)
            EXPECT_NEAR(row, step.Zero - 3 * step.RowsPerDivision, 3) << n << " pixels on row " << row;
    });
}

// No model has the reflectometry option, the one-channel first model and the model with a step generator
// alike: the toolbar's TDR/TDT button is disabled and a click on it opens no menu.
TEST(TdrOnScreen, TheToolbarsTdrButtonIsDisabledOnEveryModel) {
    for (int model : {0, int(tou_TS5145)}) {
        test::WithStartedWindow(
            [&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
                SCOPED_TRACE("model " + std::to_string(st.Core.Identity.ModelCode));
                window.resize(1280, 730);
                QApplication::processEvents();
                auto* toolbar = test::Control<gui::TApplCheckBtnsGridWidget>(&window, "ToolbarButtons");
                ASSERT_NE(toolbar, nullptr);
                EXPECT_TRUE(st.Core.MainCommands.Toolbar->IsItemDisabled(SMTDR));
                test::ClickGridItem(toolbar, SMTDR);
                QApplication::processEvents();
                gui::TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
                EXPECT_TRUE(form == nullptr || form->MenuName() != SMTDR);
                EXPECT_FALSE(st.Core.MainCommands.Toolbar->GetValueForProgram() & SideMenuBit(SMTDR));
            },
            model);
    }
}

// Chooses the row of a drop-down list with that text, by a press on the list and one on the row.
void ChooseRow(gui::TDropDownListBox* list, const std::string& text) {
    ASSERT_TRUE(list->isVisible());
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    QListWidget* rows = list->DroppedList();
    ASSERT_NE(rows, nullptr);
    const auto found = rows->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    QTest::mousePress(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(found[0]).center());
    QApplication::processEvents();
}

// The demo's circuit at the end of its step is chosen on the Utility menu's "Demo" page, for the generator
// that feeds the page's channel, from the list of the output the channel shows.
TEST(UtilityDemoPage, TheTdrAndTdtCircuitsAreChosenForTheChannelsGenerator) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 900);
        QApplication::processEvents();
        Remote(st, "Header OFF");
        test::ClickGridItem(test::Control<gui::TApplCheckBtnsGridWidget>(&window, "ToolbarButtons"), SMUtility);
        auto* form = dynamic_cast<gui::TUtil_SM_Apple*>(window.SideMenus().Form(somLeft));
        ASSERT_NE(form, nullptr);
        test::ClickGridItem(test::Control<gui::TApplRadioBtnsGridWidget>(form, "Panels_Selector"), 1);
        ASSERT_TRUE(form->DemoPage()->isVisible());
        gui::TDropDownListBox* tdr = form->TdrCircuitList();
        gui::TDropDownListBox* tdt = form->TdtCircuitList();
        auto* output = test::Control<gui::TApplRadioBtnsGridWidget>(form, "grdOutput");
        auto* generator = test::Control<gui::TApplRadioBtnsGridWidget>(form, "grdGenerator");
        auto shows = [&](gui::TDropDownListBox* list) {
            return list->isVisible() && list->ApplCompLabel()->isVisible();
        };
        EXPECT_FALSE(tdr->isVisible() || tdr->ApplCompLabel()->isVisible()) << "the output starts on Sine";

        const struct {
            int Output;     // item of the output grid
            int Generator;  // item of the generator grid
            gui::TDropDownListBox* List;
            std::string Row, Setting, Answer;  // the row chosen, the setting it sets and its answer
        } cases[] = {
            {6, 0, tdr, "Short", "GSS:A:TDRCircuit", "SHORT"},
            {6, 2, tdr, "Rx", "GSS:C:TDRCircuit", "RX"},
            {7, 2, tdt, "DB6NS3", "GSS:C:TDTCircuit", "DB6NS3"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Setting + " " + c.Row);
            test::ClickGridItem(generator, c.Generator);
            test::ClickGridItem(output, c.Output);
            const TAppleHandler* setting = st.Root().FindHandlerOfFullMnemonic(c.Setting);
            ASSERT_NE(setting, nullptr);
            ASSERT_TRUE(WaitFor([&] { return shows(c.List) && c.List->Logic().MyHandler() == setting; }, 2000))
                << "the output's circuit list, bound to the generator's setting";
            gui::TDropDownListBox* other = c.List == tdr ? tdt : tdr;
            EXPECT_FALSE(other->isVisible() || other->ApplCompLabel()->isVisible());
            ChooseRow(c.List, c.Row);
            EXPECT_EQ(Remote(st, c.Setting + "?"), c.Answer);
            EXPECT_EQ(c.List->List().GetItemText(), c.Row);
        }
        EXPECT_EQ(Remote(st, "GSS:A:TDRCircuit?"), "SHORT") << "generator A kept its circuit";
        // A change made remotely shows on the list.
        Remote(st, "GSS:C:TDTCircuit Lx");
        EXPECT_TRUE(WaitFor([&] { return tdt->List().GetItemText() == "Lx"; }, 2000));
        test::ClickGridItem(output, 0);
        EXPECT_TRUE(WaitFor([&] { return !tdr->isVisible() && !tdt->isVisible(); }, 2000));
        EXPECT_FALSE(tdr->ApplCompLabel()->isVisible() || tdt->ApplCompLabel()->isVisible());
    });
}

}  // namespace
}  // namespace zs
