// The jitter plot windows on the started program with its main window: checking a plot opens its window
// with the histogram drawn and the sample count, hiding it unchecks the plot and checking again opens a
// new one, in a composite window the last pressed button's histogram lies on top, and after a run on the
// demo signal the windows show what the engine measured.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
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
        EXPECT_EQ(w->windowTitle().toStdString(), "Scope 5000 - " + st.Framework.Env.Text("TJ_Hist"));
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

// After a run on the demo signal, the windows show the total histogram, the falling edges drawn over all
// edges in the composite DDJ histogram, and the DDJ-versus-bit bars.
TEST(JitterGraphWindowTest, ADemoRunShowsTheHistogramsAndTheDdjVersusBit) {
    test::WithStartedWindow(
        [](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
            TRootTreeSpider& root = st.Root();
            test::SetUpGenerator(root, test::TGenCase{10e-12, 0, 2, 0});
            root.Exec("Jitter:JPlots TJHist,CompDDJHist,DDJvsBit");
            test::StartJitter(st, "Ch1");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            Settle();
            test::AcquireRounds(st, 1);
            ASSERT_GE(test::Rounds(root), 1) << root.Exec("Jitter:Res? STATE");
            Settle();
            for (const auto& [kind, color] : {std::pair{jpTJHist, kTJColor}, std::pair{jpCompDDJHist, kFallColor},
                                              std::pair{jpDDJvsBit, kDdjBarColor}}) {
                gui::TJitterGraphFrm* w = WindowOf(kind);
                ASSERT_TRUE(w) << int{kind};
                EXPECT_GT(ShownPixelsOf(*w, color), 20) << int{kind};
            }
            root.Exec("Jitter:JitterOn OFF");
            root.Exec("Jitter:JPlots CLEARALL");
            Settle();
        },
        tou_TS5145);
}

}  // namespace
}  // namespace zs
