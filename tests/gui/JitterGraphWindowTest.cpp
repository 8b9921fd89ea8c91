// The jitter plot windows on the started program with its main window: checking a plot opens its window
// with the histogram drawn and the sample count, hiding it unchecks the plot and checking again opens a
// new one, in a composite window the last pressed button's histogram lies on top, and after a run on the
// demo signal the windows show what the engine measured.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QImage>
#include <QTest>

#include "StartedWindow.h"
#include "core/MainCommands.h"
#include "display/ScanLinesScreen.h"
#include "gui/framework/Thema.h"
#include "gui/integrity/JitterGraphWindow.h"
#include "core/ModelTable.h"
#include "integrity/JitterDemoSetUp.h"
#include "integrity/JitterScope.h"
#include "integrity/JitterUnit.h"
#include "framework/ValueText.h"

#include <cmath>
#include <vector>

namespace zs {
namespace {

gui::TJitterGraphFrm* WindowOf(int kind) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<gui::TJitterGraphFrm*>(w); f && f->isVisible() && f->Kind() == kind) return f;
    return nullptr;
}

// An engine with one round of results from the test scope.
void GiveResults(TProgramState& st, test::TScope& scope) {
    SetRunControlStop(st);  // the demo's acquisitions would feed the engine too
    scope.Bits = test::Prbs(5);
    scope.RJ = 10e-12;
    scope.Dcd = 80e-12;
    st.Integrity.Jitter.Engine = std::make_unique<TJ_Obj>(scope.L(), test::kT, scope.Plant());
    test::RunRounds(*st.Integrity.Jitter.Engine, scope, 1);
    ASSERT_EQ(st.Integrity.Jitter.Engine->Rounds(), 1);
}

// The pixels of a colour on the window's screen.
int PixelsOf(const gui::TJitterGraphFrm& w, uint32_t color) {
    const TSLBMP& b = w.Screen()->Bitmap();
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.GetSLPixels(x, y) == color;
    return n;
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(100);
        QApplication::processEvents();
    }
}

TEST(JitterGraphWindowTest, APlotOpensDrawsAndClosesThroughItsSetting) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        test::TScope scope;
        GiveResults(st, scope);
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        root.Exec("Jitter:JPlots TJHist");
        Settle();
        gui::TJitterGraphFrm* w = WindowOf(jpTJHist);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle().toStdString(), GetCurrentModelName(st) + " - " + st.Framework.Env.Text("TJ_Hist"));
        EXPECT_GT(PixelsOf(*w, kTJColor), 20);
        const int64_t n = st.Integrity.Jitter.Engine->Hist(TJ_Obj::hTotal).AllHistPoints();
        EXPECT_EQ(w->SamplesLabel()->text().toStdString(), "Samples: " + std::to_string(n));

        w->hide();
        Settle();
        EXPECT_EQ(root.Exec("Jitter:JPlots?").find("TJHist"), std::string::npos) << "hiding unchecks the plot";
        EXPECT_FALSE(WindowOf(jpTJHist));
        root.Exec("Jitter:JPlots TJHist");
        Settle();
        EXPECT_TRUE(WindowOf(jpTJHist)) << "checking again opens a new window";
        root.Exec("Jitter:JPlots CLEARALL");
        Settle();
        EXPECT_FALSE(WindowOf(jpTJHist));
        st.Integrity.Jitter.Engine.reset();
    });
}

TEST(JitterGraphWindowTest, TheLastPressedButtonsHistogramLiesOnTop) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        test::TScope scope;
        GiveResults(st, scope);
        st.Root().Exec("Jitter:JPlots CompHist");
        Settle();
        gui::TJitterGraphFrm* w = WindowOf(jpCompHist);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->ComboPanel()->isVisible());
        EXPECT_EQ(w->View().GetBtnsOrder(), 2 * 16 + 1 * 4 + 0);
        const int ddjOnTop = PixelsOf(*w, kDDJColor), tjUnder = PixelsOf(*w, kTJColor);
        QTest::mouseClick(w->ColorButton(0), Qt::LeftButton);
        Settle();
        EXPECT_EQ(w->View().LastBtn, 0);
        EXPECT_EQ(w->View().GetBtnsOrder(), 0 * 16 + 2 * 4 + 1);
        // The total histogram, drawn last now, covers what the others drew over it before.
        EXPECT_GT(PixelsOf(*w, kTJColor), tjUnder);
        EXPECT_LT(PixelsOf(*w, kDDJColor), ddjOnTop);
        st.Root().Exec("Jitter:JPlots CLEARALL");
        st.Integrity.Jitter.Engine.reset();
    });
}

// The pixels of a plot colour in the window as it shows itself, within its screen.
int ShownPixelsOf(gui::TJitterGraphFrm& w, uint32_t color) {
    const QImage shown = w.grab().toImage();
    const QColor want = gui::ColorOfBGR(color);
    const QRect r = w.ScreenRect().intersected(shown.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += shown.pixelColor(x, y) == want;
    return n;
}

// The six plots that are drawn, in the order of "Jitter:JPlots".
constexpr TJtrPlots kSixPlots[] = {jpRJPJHist, jpDDJHist, jpTJHist, jpCompHist, jpCompDDJHist, jpDDJvsBit};
const char kAllSix[] = "Jitter:JPlots RJPJHist,DDJHist,TJHist,CompHist,CompDDJHist,DDJvsBit";

// A window's screen as it shows it: what it waits for is written in the font colour on the form's
// colour, and no plot area is drawn.
bool ShowsOnlyText(gui::TJitterGraphFrm& w) {
    return ShownPixelsOf(w, 0) > 40 && ShownPixelsOf(w, kJitterPlotBackground) == 0 && !w.View().Drawn;
}

// Opened before the analysis runs, each window says what it waits for, carries the model's name and has
// a place of its own on the screen; switched on, the analysis is what they wait for next.
TEST(JitterGraphWindowTest, BeforeAResultEveryPlotSaysWhatItWaitsForInAPlaceOfItsOwn) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& main, TStartupUi&) {
        TRootTreeSpider& root = st.Root();
        root.Exec(kAllSix);
        Settle();
        const QRect avail = main.screen()->availableGeometry();
        std::vector<QPoint> corners;
        for (TJtrPlots kind : kSixPlots) {
            gui::TJitterGraphFrm* w = WindowOf(kind);
            ASSERT_TRUE(w) << int{kind};
            EXPECT_EQ(w->windowTitle().toStdString(), GetCurrentModelName(st) + " - " + JitterPlotName(st, kind));
            EXPECT_NE(w->windowTitle().indexOf("4044"), -1) << w->windowTitle().toStdString();
            EXPECT_TRUE(ShowsOnlyText(*w)) << int{kind};
            EXPECT_FALSE(w->SamplesLabel()->isVisible()) << int{kind};
            EXPECT_TRUE(avail.contains(w->frameGeometry())) << int{kind};
            for (const QPoint& c : corners) EXPECT_GE((w->frameGeometry().topLeft() - c).manhattanLength(), 40) << int{kind};
            corners.push_back(w->frameGeometry().topLeft());
        }
        EXPECT_EQ(JitterWaitingText(nullptr)[1], "switch Jitter On to measure.");
        // The engine runs: the windows wait for its first result, and say at which step it is.
        TJ_Obj engine(31, test::kT, TJitterPlant{});
        EXPECT_EQ(JitterWaitingText(&engine)[1], "(step 1 of 5: bit centres)");
        test::TScope scope;
        GiveResults(st, scope);
        for (TJtrPlots kind : kSixPlots) RedrawJitterPlot(st, kind, 0, -1);
        Settle();
        for (TJtrPlots kind : kSixPlots) EXPECT_TRUE(WindowOf(kind)->View().Drawn) << int{kind};
        // A new engine has no points yet: the plots give way to the text again.
        st.Integrity.Jitter.Engine = std::make_unique<TJ_Obj>(scope.L(), test::kT, scope.Plant());
        for (TJtrPlots kind : kSixPlots) RedrawJitterPlot(st, kind, 0, -1);
        Settle();
        for (TJtrPlots kind : kSixPlots) EXPECT_TRUE(ShowsOnlyText(*WindowOf(kind))) << int{kind};
        root.Exec("Jitter:JPlots CLEARALL");
        st.Integrity.Jitter.Engine.reset();
        Settle();
    });
}

// The columns of the window's screen (as it shows itself) that hold a colour, and the height of the
// highest run of it in each.
std::vector<int> ColumnHeights(gui::TJitterGraphFrm& w, uint32_t color) {
    const QImage shown = w.grab().toImage();
    const QColor want = gui::ColorOfBGR(color);
    const QRect r = w.ScreenRect().intersected(shown.rect());
    std::vector<int> heights(static_cast<size_t>(r.width()), 0);
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y) heights[static_cast<size_t>(x - r.left())] += shown.pixelColor(x, y) == want;
    return heights;
}

// The time of a screen column of a histogram window: its bars run from column 23 over W - 31 columns for
// the span of the histogram.
double TimeOfColumn(const gui::TJitterGraphFrm& w, int column, const TJitterHist& h) {
    const int W = w.ScreenRect().width();
    return (column - 23 + 0.5) * h.FullTime() / (W - 31) - h.PlusMinusTime();
}

// After a run on the demo signal every window shows its plot, and what the plots show is what
// "Jitter:Res" answers: the spread of the RJ/PJ histogram is the random jitter, the DDJ histogram and the
// DDJ-versus-bit bars span the data-dependent jitter.
TEST(JitterGraphWindowTest, ADemoRunDrawsEveryPlotWithWhatTheResultsAnswer) {
    test::WithStartedWindow(
        [](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
            TRootTreeSpider& root = st.Root();
            test::SetUpGenerator(root, test::TGenCase{10e-12, 0, 4, 6});
            root.Exec(kAllSix);
            test::StartJitter(st, "Ch1");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            Settle();
            test::AcquireRounds(st, 1);
            ASSERT_GE(test::Rounds(root), 1) << root.Exec("Jitter:Res? STATE");
            Settle();
            const std::pair<TJtrPlots, uint32_t> drawn[] = {{jpRJPJHist, kRJColor}, {jpDDJHist, kDDJColor},
                                                            {jpTJHist, kTJColor},   {jpCompHist, kTJColor},
                                                            {jpCompDDJHist, kFallColor}, {jpDDJvsBit, kDdjBarColor}};
            for (const auto& [kind, color] : drawn) {
                gui::TJitterGraphFrm* w = WindowOf(kind);
                ASSERT_TRUE(w) << int{kind};
                EXPECT_TRUE(w->View().Drawn) << int{kind};
                EXPECT_GT(ShownPixelsOf(*w, color), 20) << int{kind};
                EXPECT_TRUE(w->SamplesLabel()->isVisible() || w->ComboPanel()->isVisible()) << int{kind};
            }
            root.Exec("Header OFF");
            auto result = [&](const char* item) { return ParseValueWithPrefix(root.Exec(std::string("Jitter:Res? ") + item), "s"); };
            const TJ_Obj& e = *st.Integrity.Jitter.Engine;
            // The RJ/PJ histogram's bars, weighted by their heights, spread as the random jitter answered.
            {
                gui::TJitterGraphFrm& w = *WindowOf(jpRJPJHist);
                const std::vector<int> h = ColumnHeights(w, kRJColor);
                double n = 0, sum = 0, sum2 = 0;
                for (size_t x = 0; x < h.size(); ++x) {
                    const double t = TimeOfColumn(w, static_cast<int>(x), e.Hist(TJ_Obj::hRJ));
                    n += h[x], sum += h[x] * t, sum2 += h[x] * t * t;
                }
                ASSERT_GT(n, 0);
                const double rms = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
                EXPECT_NEAR(rms, result("Random"), 0.15 * result("Random")) << root.Exec("Jitter:Res? LIST");
            }
            // The DDJ histogram's outermost bars lie the data-dependent jitter apart (to a column each side).
            {
                gui::TJitterGraphFrm& w = *WindowOf(jpDDJHist);
                const std::vector<int> h = ColumnHeights(w, kDDJColor);
                int first = -1, last = -1;
                for (size_t x = 0; x < h.size(); ++x)
                    if (h[x] > 0) {
                        if (first < 0) first = static_cast<int>(x);
                        last = static_cast<int>(x);
                    }
                ASSERT_GE(first, 0);
                const TJitterHist& ddj = e.Hist(TJ_Obj::hDDJ);
                const double column = ddj.FullTime() / (w.ScreenRect().width() - 31);
                const double spread = TimeOfColumn(w, last, ddj) - TimeOfColumn(w, first, ddj);
                EXPECT_NEAR(spread, result("DataDepend"), 2 * column + ddj.FullTime() / TJitterHist::kBins)
                    << root.Exec("Jitter:Res? LIST");
            }
            // The DDJ-versus-bit plot marks the earliest edge in green and the latest in red.
            {
                gui::TJitterGraphFrm& w = *WindowOf(jpDDJvsBit);
                EXPECT_GT(ShownPixelsOf(w, kEarliestColor), 0);
                EXPECT_GT(ShownPixelsOf(w, kLatestColor), 0);
            }
            root.Exec("Jitter:JitterOn OFF");
            // Without the engine the plots drawn stay.
            Settle();
            EXPECT_GT(ShownPixelsOf(*WindowOf(jpTJHist), kTJColor), 20);
            root.Exec("Jitter:JPlots CLEARALL");
            Settle();
        },
        tou_TS5145);
}

}  // namespace
}  // namespace zs
