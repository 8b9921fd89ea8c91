// The jitter plot windows on the started program with its main window: checking a plot opens its window
// with the histogram drawn and the sample count, hiding it unchecks the plot and checking again opens a
// new one, in a composite window the last pressed button's histogram lies on top, and after a run on the
// demo signal the windows show what the engine measured. What a window shows is taken from what it
// repaints, as a desktop shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "StartedWindow.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "display/ScanLinesScreen.h"
#include "framework/ValueText.h"
#include "gui/framework/Thema.h"
#include "gui/integrity/JitterGraphWindow.h"
#include "integrity/JitterDemoSetUp.h"
#include "integrity/JitterScope.h"
#include "integrity/JitterUnit.h"

#include <cmath>
#include <map>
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

// What each plot window has shown: the parts of it the window repainted, each taken as it was painted.
// A drawing that reaches the window's bitmap but asks for no repaint never shows here (as on a desktop),
// where a grab of the window would paint it afresh.
class TShownWindows : public QObject {
public:
    TShownWindows() { qApp->installEventFilter(this); }
    ~TShownWindows() override { qApp->removeEventFilter(this); }
    // The window as shown so far (pixels never painted are magenta).
    QImage Of(gui::TJitterGraphFrm& w) {
        Compose(&w);
        return FShown[&w];
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !FGrabbing)
            if (auto* w = dynamic_cast<gui::TJitterGraphFrm*>(o)) {
                FPending[w] += static_cast<QPaintEvent*>(e)->region();
                QPointer<gui::TJitterGraphFrm> later(w);
                QMetaObject::invokeMethod(
                    this,
                    [this, later] {
                        if (later) Compose(later.data());
                    },
                    Qt::QueuedConnection);
            }
        return QObject::eventFilter(o, e);
    }

private:
    void Compose(gui::TJitterGraphFrm* w) {
        QRegion& pending = FPending[w];
        QImage& shown = FShown[w];
        if (shown.size() != w->size()) {
            shown = QImage(w->size(), QImage::Format_RGB32);
            shown.fill(Qt::magenta);
        }
        if (pending.isEmpty()) return;
        FGrabbing = true;
        const QImage now = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        FGrabbing = false;
        QPainter p(&shown);
        for (const QRect& r : pending) p.drawImage(r.topLeft(), now, r);
        pending = QRegion();
    }
    std::map<QWidget*, QImage> FShown;
    std::map<QWidget*, QRegion> FPending;
    bool FGrabbing = false;
};

// The pixels of a plot colour in a shown picture of the window, within its screen.
int PixelsIn(const QImage& shown, const gui::TJitterGraphFrm& w, uint32_t color) {
    const QColor want = gui::ColorOfBGR(color);
    const QRect r = w.ScreenRect().intersected(shown.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += shown.pixelColor(x, y) == want;
    return n;
}

// The pixels of a plot colour the window has shown on its screen.
int PixelsOf(TShownWindows& shown, gui::TJitterGraphFrm& w, uint32_t color) { return PixelsIn(shown.Of(w), w, color); }

void SettleJitterWindows() {
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(100);
        QApplication::processEvents();
    }
}

TEST(JitterGraphWindowTest, APlotOpensDrawsAndClosesThroughItsSetting) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        TShownWindows shown;
        test::TScope scope;
        GiveResults(st, scope);
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        root.Exec("Jitter:JPlots TJHist");
        SettleJitterWindows();
        gui::TJitterGraphFrm* w = WindowOf(jpTJHist);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle().toStdString(), GetCurrentModelName(st) + " - " + st.Framework.Env.Text("TJ_Hist"));
        EXPECT_GT(PixelsOf(shown, *w, kTJColor), 20);
        const int64_t n = st.Integrity.Jitter.Engine->Hist(TJ_Obj::hTotal).AllHistPoints();
        EXPECT_EQ(w->SamplesLabel()->text().toStdString(), "Samples: " + std::to_string(n));

        w->hide();
        SettleJitterWindows();
        EXPECT_EQ(root.Exec("Jitter:JPlots?").find("TJHist"), std::string::npos) << "hiding unchecks the plot";
        EXPECT_FALSE(WindowOf(jpTJHist));
        root.Exec("Jitter:JPlots TJHist");
        SettleJitterWindows();
        EXPECT_TRUE(WindowOf(jpTJHist)) << "checking again opens a new window";
        root.Exec("Jitter:JPlots CLEARALL");
        SettleJitterWindows();
        EXPECT_FALSE(WindowOf(jpTJHist));
        st.Integrity.Jitter.Engine.reset();
    });
}

TEST(JitterGraphWindowTest, TheLastPressedButtonsHistogramLiesOnTop) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        TShownWindows shown;
        test::TScope scope;
        GiveResults(st, scope);
        st.Root().Exec("Jitter:JPlots CompHist");
        SettleJitterWindows();
        gui::TJitterGraphFrm* w = WindowOf(jpCompHist);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->ComboPanel()->isVisible());
        EXPECT_EQ(w->View().GetBtnsOrder(), 2 * 16 + 1 * 4 + 0);
        const int ddjOnTop = PixelsOf(shown, *w, kDDJColor), tjUnder = PixelsOf(shown, *w, kTJColor);
        QTest::mouseClick(w->ColorButton(0), Qt::LeftButton);
        SettleJitterWindows();
        EXPECT_EQ(w->View().LastBtn, 0);
        EXPECT_EQ(w->View().GetBtnsOrder(), 0 * 16 + 2 * 4 + 1);
        // The total histogram, drawn last now, covers what the others drew over it before.
        EXPECT_GT(PixelsOf(shown, *w, kTJColor), tjUnder);
        EXPECT_LT(PixelsOf(shown, *w, kDDJColor), ddjOnTop);
        st.Root().Exec("Jitter:JPlots CLEARALL");
        st.Integrity.Jitter.Engine.reset();
    });
}

// The six plots that are drawn, in the order of "Jitter:JPlots".
// A plot is drawn while the engine takes acquisitions: on a loaded machine that may take a minute or more.
constexpr int kDrawDeadlineMs = 180000;
constexpr TJtrPlots kSixPlots[] = {jpRJPJHist, jpDDJHist, jpTJHist, jpCompHist, jpCompDDJHist, jpDDJvsBit};
const char kAllSix[] = "Jitter:JPlots RJPJHist,DDJHist,TJHist,CompHist,CompDDJHist,DDJvsBit";

// A window's screen as it shows it: what it waits for is written in the font colour on the form's
// colour, and no plot area is drawn.
bool ShowsOnlyText(TShownWindows& shown, gui::TJitterGraphFrm& w) {
    return PixelsOf(shown, w, 0) > 40 && PixelsOf(shown, w, kJitterPlotBackground) == 0 && !w.View().Drawn;
}

// Opened before the analysis runs, each window says what it waits for, carries the model's name and has
// a place of its own on the screen; switched on, the analysis is what they wait for next.
TEST(JitterGraphWindowTest, BeforeAResultEveryPlotSaysWhatItWaitsForInAPlaceOfItsOwn) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& main, TStartupUi&) {
        TShownWindows shown;
        TRootTreeSpider& root = st.Root();
        root.Exec(kAllSix);
        SettleJitterWindows();
        const QRect avail = main.screen()->availableGeometry();
        std::vector<QPoint> corners;
        for (TJtrPlots kind : kSixPlots) {
            gui::TJitterGraphFrm* w = WindowOf(kind);
            ASSERT_TRUE(w) << int{kind};
            EXPECT_EQ(w->windowTitle().toStdString(), GetCurrentModelName(st) + " - " + JitterPlotName(st, kind));
            EXPECT_NE(w->windowTitle().indexOf("4044"), -1) << w->windowTitle().toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsOnlyText(shown, *w); }, kDrawDeadlineMs)) << int{kind};
            EXPECT_FALSE(w->SamplesLabel()->isVisible()) << int{kind};
            EXPECT_TRUE(avail.contains(w->frameGeometry())) << int{kind};
            for (const QPoint& c : corners)
                EXPECT_GE((w->frameGeometry().topLeft() - c).manhattanLength(), 40) << int{kind};
            corners.push_back(w->frameGeometry().topLeft());
        }
        EXPECT_EQ(JitterWaitingText(nullptr)[1], "switch Jitter On to measure.");
        // The engine runs: the windows wait for its first result, and say at which step it is.
        TJ_Obj engine(31, test::kT, TJitterPlant{});
        EXPECT_EQ(JitterWaitingText(&engine)[1], "(step 1 of 5: bit centres)");
        test::TScope scope;
        GiveResults(st, scope);
        for (TJtrPlots kind : kSixPlots) RedrawJitterPlot(st, kind, 0, -1);
        for (TJtrPlots kind : kSixPlots) {
            gui::TJitterGraphFrm& w = *WindowOf(kind);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return w.View().Drawn && PixelsOf(shown, w, kJitterPlotBackground) > 1000; }, kDrawDeadlineMs))
                << int{kind};
            EXPECT_EQ(PixelsOf(shown, w, 0xFF00FF), 0) << int{kind} << ": parts never shown";
        }
        // A new engine has no points yet: the plots give way to the text again.
        st.Integrity.Jitter.Engine = std::make_unique<TJ_Obj>(scope.L(), test::kT, scope.Plant());
        for (TJtrPlots kind : kSixPlots) RedrawJitterPlot(st, kind, 0, -1);
        for (TJtrPlots kind : kSixPlots) {
            gui::TJitterGraphFrm& w = *WindowOf(kind);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsOnlyText(shown, w); }, kDrawDeadlineMs)) << int{kind};
        }
        root.Exec("Jitter:JPlots CLEARALL");
        st.Integrity.Jitter.Engine.reset();
        SettleJitterWindows();
    });
}

// The columns of the window's screen, as it has shown them, that hold a colour, and how many pixels of
// it each holds.
std::vector<int> ColumnHeights(const QImage& shown, const gui::TJitterGraphFrm& w, uint32_t color) {
    const QColor want = gui::ColorOfBGR(color);
    const QRect r = w.ScreenRect().intersected(shown.rect());
    std::vector<int> heights(static_cast<size_t>(r.width()), 0);
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            heights[static_cast<size_t>(x - r.left())] += shown.pixelColor(x, y) == want;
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
            TShownWindows shown;
            TRootTreeSpider& root = st.Root();
            test::SetUpGenerator(root, test::TGenCase{10e-12, 0, 4, 6});
            root.Exec(kAllSix);
            for (TJtrPlots kind : kSixPlots) {
                gui::TJitterGraphFrm* w = nullptr;
                EXPECT_TRUE(QTest::qWaitFor([&] { return (w = WindowOf(kind)) && !w->View().WaitingLines.empty(); },
                                            kDrawDeadlineMs));
                if (w) {
                    EXPECT_EQ(w->View().WaitingLines, JitterWaitingText(nullptr)) << int{kind};
                }
            }
            test::StartJitter(st, "Ch1");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            // Switched on, the analysis has no result yet: the windows name the step it is at.
            for (TJtrPlots kind : kSixPlots) {
                const TJitterGraphView& v = WindowOf(kind)->View();
                ASSERT_FALSE(v.WaitingLines.empty()) << int{kind};
                EXPECT_EQ(v.WaitingLines[0], "Waiting for the first result of the jitter analysis") << int{kind};
            }
            SettleJitterWindows();
            test::AcquireRounds(st, 1);
            ASSERT_GE(test::Rounds(root), 1) << root.Exec("Jitter:Res? STATE");
            SettleJitterWindows();
            const std::pair<TJtrPlots, uint32_t> drawn[] = {{jpRJPJHist, kRJColor},      {jpDDJHist, kDDJColor},
                                                            {jpTJHist, kTJColor},        {jpCompHist, kTJColor},
                                                            {jpCompDDJHist, kFallColor}, {jpDDJvsBit, kDdjBarColor}};
            for (const auto& [kind, color] : drawn) {
                gui::TJitterGraphFrm* w = WindowOf(kind);
                ASSERT_TRUE(w) << int{kind};
                // A window that widens for its button names draws again once its screen is rebuilt.
                EXPECT_TRUE(QTest::qWaitFor([&] { return w->View().Drawn && PixelsOf(shown, *w, color) > 20; },
                                            kDrawDeadlineMs))
                    << int{kind};
                EXPECT_TRUE(w->SamplesLabel()->isVisible() || w->ComboPanel()->isVisible()) << int{kind};
            }
            root.Exec("Header OFF");
            auto result = [&](const char* item) {
                return ParseValueWithPrefix(root.Exec(std::string("Jitter:Res? ") + item), "s");
            };
            const TJ_Obj& e = *st.Integrity.Jitter.Engine;
            // The RJ/PJ histogram's bars, weighted by their heights, spread as the random jitter answered.
            {
                gui::TJitterGraphFrm& w = *WindowOf(jpRJPJHist);
                const std::vector<int> h = ColumnHeights(shown.Of(w), w, kRJColor);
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
                const std::vector<int> h = ColumnHeights(shown.Of(w), w, kDDJColor);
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
            // The names of the colour buttons fit beside them.
            for (TJtrPlots kind : {jpCompHist, jpCompDDJHist, jpDDJvsBit}) {
                gui::TJitterGraphFrm& w = *WindowOf(kind);
                ASSERT_TRUE(w.ComboPanel()->isVisible()) << int{kind};
                EXPECT_LE(w.ComboPanel()->geometry().right(), w.rect().right()) << int{kind};
                for (int i = 0; i < 3; ++i) {
                    const QLabel* l = w.ComboLabel(i);
                    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width())
                        << int{kind} << ": \"" << l->text().toStdString() << "\" is cut";
                }
            }
            // The DDJ-versus-bit plot marks the earliest edge in green and the latest in red.
            {
                gui::TJitterGraphFrm& w = *WindowOf(jpDDJvsBit);
                EXPECT_GT(PixelsOf(shown, w, kEarliestColor), 0);
                EXPECT_GT(PixelsOf(shown, w, kLatestColor), 0);
            }
            root.Exec("Jitter:JitterOn OFF");
            // Without the engine the plots drawn stay.
            SettleJitterWindows();
            EXPECT_GT(PixelsOf(shown, *WindowOf(jpTJHist), kTJColor), 20);
            root.Exec("Jitter:JPlots CLEARALL");
            SettleJitterWindows();
        },
        tou_TS5145);
}

}  // namespace
}  // namespace zs
