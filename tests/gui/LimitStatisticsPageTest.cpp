// The limit test as a user runs it in the program started on the simulated instrument: ticked and
// switched on and off on the measurement menu's "Limit Test" page, watched on the "Measure" result page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <functional>
#include <string>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "WindowFixture.h"
#include "analysis/LimitTest.h"
#include "analysis/MeasState.h"
#include "analysis/ParameterOfMeas.h"
#include "core/SideMenuState.h"
#include "display/PageControl.h"
#include "display/ResultPages.h"
#include "framework/ValueText.h"
#include "gui/analysis/MeasSideMenu.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "program/ProgramState.h"

namespace zs {
namespace {

using test::Remote;
using test::WaitFor;

void ClickButton(QWidget* b) {
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    QApplication::processEvents();
}

struct TLimitPage {
    gui::TMeas_SM_Apple* Form = nullptr;
    gui::TApplCheckBtnsGridWidget* On = nullptr;
    QWidget* Test = nullptr;
    QLabel* Hint = nullptr;
};

// The measurement menu from the toolbar, on its "Limit Test" page.
TLimitPage OpenLimitPage(gui::TMainWindow& window) {
    TLimitPage p;
    test::ClickGridItem(test::Control<gui::TApplCheckBtnsGridWidget>(&window, "ToolbarButtons"), SMMeas);
    p.Form = dynamic_cast<gui::TMeas_SM_Apple*>(window.SideMenus().Form(somLeft));
    if (!p.Form) return p;
    test::ClickGridItem(test::Control<gui::TApplRadioBtnsGridWidget>(p.Form, "Panels_Selector"), 2);
    p.On = test::Control<gui::TApplCheckBtnsGridWidget>(p.Form, "cbgLimitOn");
    p.Test = test::Control<gui::TApplOnOffButtonWidget>(p.Form, "ooLimitTestOn");
    p.Hint = p.Form->LimitHint();
    return p;
}

// The page's third and fourth column headers, "Minimum|Maximum" or "Tested Wfms|Failures".
std::string MiddleHeaders(TProgramState& st) {
    const TBottomPage* page = st.Display.Pages.PageControl.GetPage("Measure");
    if (!page || page->ColumnCount() < 5) return "no statistics page";
    return page->GetHot(3) + "|" + page->GetHot(4);
}

// The hint under TEST says why TEST is greyed, step by step as the user gets there, and nothing once it
// can be switched on; each of its texts fits on its line.
TEST(LimitStatisticsPage, TheHintSaysWhyTestIsGreyed) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        Remote(st, "Header OFF");
        Remote(st, "GSS:Ch1:Output Pulse");
        Remote(st, "Meas:Display Statistic");
        Remote(st, "Meas:DisplSrc Ch1");
        const TLimitPage p = OpenLimitPage(window);
        ASSERT_TRUE(p.Form && p.On && p.Test && p.Hint);
        auto fits = [&] {
            const int w = QFontMetrics(p.Hint->font()).horizontalAdvance(p.Hint->text());
            EXPECT_LE(w, p.Hint->width()) << p.Hint->text().toStdString();
            return w <= p.Hint->width();
        };
        EXPECT_FALSE(p.Test->isEnabled());
        EXPECT_TRUE(p.Hint->isVisible());
        EXPECT_EQ(p.Hint->text().toStdString(), "Measure a parameter to test it");
        EXPECT_TRUE(fits());

        // A parameter just chosen has fewer than the 10 values its band is taken from; then it has them.
        Remote(st, "*RunControl Stop");
        Remote(st, "Meas:Ch1:XParam Period");
        ASSERT_FALSE(st.Analysis.Meas.Slots[0]->LimitPossible());
        EXPECT_EQ(p.Hint->text().toStdString(), "A parameter needs 10 values");
        EXPECT_TRUE(fits());
        Remote(st, "*RunControl Run");
        ASSERT_TRUE(WaitFor([&] { return st.Analysis.Meas.Slots[0]->LimitPossible(); }));
        EXPECT_FALSE(p.Test->isEnabled());
        EXPECT_EQ(p.Hint->text().toStdString(), "Tick a number under On to test it");
        EXPECT_TRUE(fits());

        // Ticked: TEST can be switched on and the line is empty; unticked, it says so again.
        test::ClickGridItem(p.On, 0);
        EXPECT_EQ(Remote(st, "Limit1:Activ?"), "ON");
        EXPECT_TRUE(p.Test->isEnabled());
        EXPECT_EQ(p.Hint->text().toStdString(), "");
        test::ClickGridItem(p.On, 0);
        EXPECT_FALSE(p.Test->isEnabled());
        EXPECT_EQ(p.Hint->text().toStdString(), "Tick a number under On to test it");
    });
}

// TEST switched off gives the statistics columns back their Minimum and Maximum headers at once, over
// the parameter's smallest and largest value, whether the acquisition runs on or has been stopped.
TEST(LimitStatisticsPage, TheHeadersFollowTheTestAtOnce) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        for (const char* line : {"Header OFF", "GSS:Ch1:Output Pulse", "Meas:Display Statistic", "Meas:DisplSrc Ch1",
                                 "Meas:Ch1:XParam Period"})
            Remote(st, line);
        const TLimitPage p = OpenLimitPage(window);
        ASSERT_TRUE(p.Form && p.On && p.Test);
        ASSERT_TRUE(WaitFor([&] { return st.Analysis.Meas.Slots[0]->LimitPossible(); }));
        test::ClickGridItem(p.On, 0);
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(stopped ? "stopped before TEST is switched off" : "running");
            if (!stopped) Remote(st, "*RunControl Run");
            ClickButton(p.Test);
            ASSERT_EQ(Remote(st, "Limit:TestOn?"), "ON");
            EXPECT_EQ(MiddleHeaders(st), "Tested Wfms|Failures");
            const uint32_t tested = st.Analysis.Limit.Tested;
            ASSERT_TRUE(WaitFor([&] { return st.Analysis.Limit.Tested >= tested + 3; })) << "no acquisition tested";
            if (stopped) Remote(st, "*RunControl Stop");

            ClickButton(p.Test);
            ASSERT_EQ(Remote(st, "Limit:TestOn?"), "OFF");
            // At once: no acquisition, no run-control change in between.
            EXPECT_EQ(MiddleHeaders(st), "Minimum|Maximum");
            const TBottomPage* page = st.Display.Pages.PageControl.GetPage("Measure");
            ASSERT_NE(page, nullptr);
            // The values under them are the statistics' own, a period of about 30 ns each, in order.
            const double min = ParseValueWithPrefix(page->CellValue(1, 3), "s");
            const double max = ParseValueWithPrefix(page->CellValue(1, 4), "s");
            const double mean = ParseValueWithPrefix(page->CellValue(1, 5), "s");
            EXPECT_NEAR(min, 30e-9, 1e-9) << page->CellValue(1, 3);
            EXPECT_NEAR(max, 30e-9, 1e-9) << page->CellValue(1, 4);
            EXPECT_LE(min, mean);
            EXPECT_LE(mean, max);
            // And so it stays while the acquisition goes on.
            if (!stopped) {
                const int64_t n = st.Analysis.Meas.Slots[0]->StatOfParam()->n();
                ASSERT_TRUE(WaitFor([&] { return st.Analysis.Meas.Slots[0]->StatOfParam()->n() > n + 2; }));
                EXPECT_EQ(MiddleHeaders(st), "Minimum|Maximum");
            }
        }
    });
}

}  // namespace
}  // namespace zs
