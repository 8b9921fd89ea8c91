// The screen widget on the offscreen platform: it shows the screen's raster, repaints only what the screen
// copies, draws the drag ghost, and turns mouse events into the screen's drags; and the Qt text raster.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <memory>

#include "display/DisplayEnv.h"
#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/DisplayState.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "display/TotalSignalLayer.h"
#include "gui/display/QtTextRasterizer.h"
#include "gui/display/ScopeCRTWidget.h"
#include "gui/display/ScreenWidget.h"
#include "signal/SignalState.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

// Owns the one QApplication of the test program. GoogleTest calls SetUp before the first test and
// TearDown after the last, so the widgets built by the tests live inside the application's
// lifetime; a QWidget made without an application aborts the program.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for as long as it lives, so these must be
        // static rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};

// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// object, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class ScreenWidgetTest : public ::testing::Test {
protected:
    static constexpr int kW = 101, kH = 129;
    ScreenWidgetTest() {
        scr.SetColor(0x202020);
        scr.SetDimensionAndScreenColor(0, 0, kW + 36, kH);
        scr.SetGraticleWidth(kW);
        scr.FillScrWithDefaultColor();
        layer = std::make_unique<TTotalSignalLayer>(&env, "SignalLayer_Ch1", kW, kH, 18, false);
        layer->SetSignalScreenAndRegisterSelfInIt(&scr);
        layer->SetLayerColorAndOpacity(0xFF00FFFF);  // yellow
        layer->ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
        layer->NewBeginSignalPainting(81, false, 1, 0, 0, 10, 0, 16, 0, 0);
        // The third argument is the graticule column and the tests add 21 to get the widget
        // column: point 40 has column 50 and is drawn at 21 + 50 = 71. Value 0 falls on the middle
        // row, (129 - 1) / 2 = 64.
        for (int i = 0; i <= 80; ++i) layer->NewAddPoint_Or_NaN_OfSignal(i, 0, 10 + i);  // row 64
        widget = std::make_unique<TScreenWidget>(&scr);
        widget->show();
        QApplication::processEvents();
    }
    // The widget goes first and the layer second, while the screen they were given still exists.
    ~ScreenWidgetTest() override {
        widget.reset();
        layer.reset();
    }
    // Qt names the changed button only for a press or a release; for a move it is NoButton, and
    // `held` carries the buttons still down. sendEvent returns after the widget has handled the
    // event, but a repaint it asked for still waits for processEvents.
    void Mouse(QEvent::Type t, int x, int y, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)),
                      t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &e);
    }
    QImage Grab() { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TDisplayEnv env;
    // Takes the address of env, so env must stay declared above it.
    TSignalScreen scr{&env};
    std::unique_ptr<TTotalSignalLayer> layer;
    std::unique_ptr<TScreenWidget> widget;
};

TEST_F(ScreenWidgetTest, TheWidgetShowsTheScreensRaster) {
    EXPECT_EQ(widget->width(), kW + 36);
    const QImage img = Grab();
    ASSERT_EQ(img.width(), kW + 36);
    // The layer colour has red in its low byte, while QImage has it in the high one: 0x00FFFF
    // becomes 0xFFFF00. The mask drops the alpha byte.
    EXPECT_EQ(img.pixel(21 + 50, 64) & 0xFFFFFF, 0xFFFF00u);  // yellow: red and green
    EXPECT_EQ(img.pixel(21 + 50, 30) & 0xFFFFFF, 0x202020u);
}

TEST_F(ScreenWidgetTest, OnlyTheCopiedRectangleIsRepainted) {
    // Discards the rectangles of the first paint, so that the list read below holds just this
    // update.
    widget->TakePaintedRects();
    layer->BeginUpdate();
    layer->NewAddPoint_Or_NaN_OfSignal(40, 8, 50);  // one point moves up 8 rows
    layer->EndUpdate();
    QApplication::processEvents();
    const std::vector<QRect> painted = widget->TakePaintedRects();
    ASSERT_EQ(painted.size(), 1u);
    // Both corners are inclusive: one column, 71, and nine rows, from the point's new row 56 to
    // its old row 64, which has to be erased.
    EXPECT_EQ(painted[0], QRect(QPoint(21 + 50, 56), QPoint(21 + 50, 64)));
    EXPECT_EQ(Grab().pixel(21 + 50, 56) & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(ScreenWidgetTest, MouseActionsBecomeTheScreensSignalDrag) {
    // 99 is a start value that neither expected result equals, so the checks also prove that the
    // callback ran.
    double hor = 99, vert = 99;
    int started = 0;
    env.StartFlagRegisterReading = [&] { ++started; };
    env.ApplySignalDragShift = [&](int, double v, double h) {
        vert = v;
        hor = h;
    };
    // Row 64 at graticule column 30 is on the trace (point 20), so the press takes hold of the
    // signal.
    Mouse(QEvent::MouseButtonPress, 21 + 30, 64, Qt::LeftButton);
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(scr.DublBMP_on_the_Screen());
    Mouse(QEvent::MouseMove, 21 + 30, 96, Qt::LeftButton);
    QApplication::processEvents();
    // The ghost is drawn exclusive-or 32 rows lower: yellow on dark grey gives its inverse there.
    EXPECT_EQ(Grab().pixel(21 + 30, 96) & 0xFFFFFF, 0xDFDFDFu);
    Mouse(QEvent::MouseButtonRelease, 21 + 30, 96, Qt::NoButton);
    EXPECT_DOUBLE_EQ(hor, 0);
    // The mouse went down 96 - 64 = 32 of the 128 row steps, a quarter of the height, and down
    // counts as negative.
    EXPECT_DOUBLE_EQ(vert, -0.25);
    QApplication::processEvents();
    // The callback above just records the shift and leaves the signal where it was, so once the
    // ghost is gone the background shows here again.
    EXPECT_EQ(Grab().pixel(21 + 30, 96) & 0xFFFFFF, 0x202020u);
}

// The screen asks where the cursor is after every acquisition: the widget answers from the mouse events
// it had (asking the window system would wait for its answer each time), and nothing once it has left.
TEST_F(ScreenWidgetTest, TheCursorPositionComesFromTheMouseEvents) {
    int x = -1, y = -1;
    ASSERT_TRUE(scr.OnGetCursorPos);
    // (The offscreen platform's cursor may start over the widget: it has left first.)
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget.get(), &leave);
    EXPECT_FALSE(scr.OnGetCursorPos(x, y)) << "the mouse is not over the widget";
    Mouse(QEvent::MouseMove, 30, 40, Qt::NoButton);
    ASSERT_TRUE(scr.OnGetCursorPos(x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    Mouse(QEvent::MouseMove, 31, 45, Qt::NoButton);
    ASSERT_TRUE(scr.OnGetCursorPos(x, y));
    EXPECT_EQ(y, 45);
    QApplication::sendEvent(widget.get(), &leave);
    EXPECT_FALSE(scr.OnGetCursorPos(x, y));
}

TEST_F(ScreenWidgetTest, AFreedScreenLeavesTheWidgetEmpty) {
    auto s = std::make_unique<TSignalScreen>(&env);
    s->SetDimensionAndScreenColor(0, 0, 60, 40);
    TScreenWidget w(s.get());
    // Destroys the screen before its widget, the reverse of the fixture's order; the widget must
    // then report null instead of keeping a dangling pointer.
    s.reset();
    EXPECT_EQ(w.Screen(), nullptr);
    w.show();
    QApplication::processEvents();  // paints without a screen
}

TEST(QtTextRasterizer, RendersAndClipsText) {
    TQtTextRasterizer t;
    TTextFont f;
    const TTextExtent e = t.Measure(f, "Ch1 5 V");
    EXPECT_GT(e.Width, 10);
    EXPECT_GE(e.Height, 11);
    // One coverage byte per pixel, row after row: pixel (x, y) is at y * 100 + x.
    std::vector<uint8_t> cov(100 * 20, 0);
    t.Render(f, "Ch1", 2, 2, 100, 20, cov.data());
    int lit = 0, right = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (cov[static_cast<size_t>(y) * 100 + x]) {
                ++lit;
                right = std::max(right, x);
            }
    EXPECT_GT(lit, 10);
    // The text starts at column 2, so no lit pixel may lie beyond 2 plus the measured width.
    EXPECT_LE(right, 2 + t.Measure(f, "Ch1").Width);
    std::vector<uint8_t> none(100 * 20, 0);
    // Column 200 is outside the 100-column buffer, so all 100 * 20 = 2000 bytes must stay zero.
    t.Render(f, "Ch1", 200, 2, 100, 20, none.data());
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), 2000);
}

}  // namespace
}  // namespace zs::test

namespace zs::test {
namespace {

class ScopeCRTWidgetTest : public SettingsFixture {
protected:
    ScopeCRTWidgetTest() {
        headerOff();
        InitSignalUnit(state);
        RegisterScreenElementColorTable(state);
        RegisterDisplayCommands(state);
        RegisterTransparencyColorCommands(state);
        InitDisplayUnit(state);
    }
};

TEST_F(ScopeCRTWidgetTest, OneWindowPerScreenFollowsTheFormat) {
    TScopeCRT& panel = CreateScopeCRT(state);
    TScopeCRTWidget w(panel);
    w.resize(801, 600);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.ScreenWidgets().size(), 1u);
    // The screen leaves margins in the 801 x 600 panel: 6 left and 801 - 6 - 787 = 8 right, 3
    // above and 600 - 3 - 577 = 20 below.
    EXPECT_EQ(w.ScreenWidgets()[0]->geometry(), QRect(6, 3, 787, 577));
    exec("Displ:Format 4YT");
    QApplication::processEvents();
    ASSERT_EQ(w.ScreenWidgets().size(), 4u);
    for (TScreenWidget* s : w.ScreenWidgets()) EXPECT_NE(s->Screen(), nullptr);
    exec("Displ:Format YT");
    // Checked without processing events first: the surplus widgets must leave the list during the
    // command itself.
    EXPECT_EQ(w.ScreenWidgets().size(), 1u);
}

}  // namespace
}  // namespace zs::test
