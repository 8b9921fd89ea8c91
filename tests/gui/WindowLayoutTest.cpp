// The main window on screens smaller than its start size, and the icon it shows, on the program started on
// the simulated instrument: every button of the system strip, the toolbar and the permanent strip can be
// reached (at once, or by scrolling its strip) and shows its caption whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CaptionFit.h"
#include "StartedWindow.h"
#include "core/UserDataFolders.h"
#include "gui/core/MainWindow.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "program/ProgramState.h"

namespace zs {
namespace {

using test::Remote;

// One thing a user must reach: a control, or one button of a grid.
struct TTarget {
    QWidget* Widget;
    QRect Local;  // in the widget
    std::string Name;
};

std::vector<TTarget> TargetsOf(QWidget* strip) {
    std::vector<TTarget> out;
    for (QWidget* w : strip->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(strip)) continue;
        const std::string name = w->objectName().toStdString();
        if (auto* g = dynamic_cast<gui::TApplButtonsGridWidget*>(w)) {
            for (int i = 0; i < g->Grid().GetButtonsCount(); ++i) {
                const TRectA r = g->Grid().Layout().ButtonRect(i);
                out.push_back({g, QRect(r.Left, r.Top, r.Width(), r.Height()),
                               name + " \"" + g->Grid().FaceOf(i, isUp).Caption.Caption + "\""});
            }
        } else if (dynamic_cast<gui::TAppleStyleControlWidget*>(w)) {
            out.push_back({w, w->rect(), name});
        }
    }
    return out;
}

// The strip's sideways scroll panel under the target, or nullptr.
gui::TScrollBarPanelWidget* PanelOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* s = dynamic_cast<gui::TScrollBarPanelWidget*>(p)) return s;
    return nullptr;
}

// Where the target lies in the window's client part, and whether it lies inside both its strip and
// the client part.
bool Inside(QWidget* client, QWidget* strip, const TTarget& t) {
    const QRect inClient(t.Widget->mapTo(client, t.Local.topLeft()), t.Local.size());
    const QRect stripRect(strip->mapTo(client, QPoint(0, 0)), strip->size());
    return client->rect().contains(inClient) && stripRect.contains(inClient);
}

void Wheel(QWidget* w, int delta) {
    QWheelEvent e(QPointF(w->width() / 2.0, w->height() / 2.0), w->mapToGlobal(QPointF(w->width() / 2.0, 2)), QPoint(),
                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST(WindowLayout, OnSmallScreensEveryButtonOfTheStripsCanBeReached) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        QWidget* client = window.centralWidget();
        ASSERT_NE(client, nullptr);
        struct TCase {
            int Width, Height;
            const char* SideMenus;
            bool AllAtOnce;  // everything in view without scrolling
        } cases[] = {
            {1280, 730, "Both", true}, {1024, 700, "Left", true}, {1024, 700, "None", true},
            {800, 600, "Left", true},  {800, 600, "None", true},  {800, 600, "Both", false},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + ", side menus " + c.SideMenus);
            window.resize(c.Width, c.Height);
            Remote(st, std::string("Displ:SideMenu ") + c.SideMenus);
            QApplication::processEvents();
            ASSERT_EQ(window.width(), c.Width);
            for (const char* part : {"SystemStrip", "Toolbar", "PermanentStrip"}) {
                QWidget* strip = window.Part(part);
                ASSERT_NE(strip, nullptr);
                ASSERT_TRUE(strip->isVisible()) << part;
                const std::vector<TTarget> targets = TargetsOf(strip);
                ASSERT_FALSE(targets.empty()) << part;
                for (const TTarget& t : targets) {
                    if (!Inside(client, strip, t)) {
                        EXPECT_FALSE(c.AllAtOnce) << t.Name << " of the " << part << " lies outside the window";
                        // The strip scrolls it into view: the wheel over the strip, one way, then the other.
                        gui::TScrollBarPanelWidget* panel = PanelOf(t.Widget);
                        ASSERT_NE(panel, nullptr) << t.Name;
                        ASSERT_TRUE(panel->Scroll().isScrollingOn()) << t.Name << ": the strip does not scroll";
                        for (int turn = 0; turn < 60 && !Inside(client, strip, t); ++turn) Wheel(panel, -120);
                        for (int turn = 0; turn < 60 && !Inside(client, strip, t); ++turn) Wheel(panel, 120);
                        EXPECT_TRUE(Inside(client, strip, t)) << t.Name << " of the " << part << " cannot be reached";
                    }
                    // And its caption is whole.
                    if (auto* g = dynamic_cast<gui::TApplButtonsGridWidget*>(t.Widget)) {
                        for (const gui::TThemaRecord& r : g->FaceRecords())
                            for (const gui::TFaceTextLine& line : gui::FaceTextLines(r))
                                EXPECT_GE(test::SparePixels(g, line.Text, line.Rect, line.LeftAligned), 0)
                                    << "\"" << line.Text << "\" is cut";
                    } else if (auto* b = dynamic_cast<gui::TCustomApplButtonWidget*>(t.Widget)) {
                        for (const gui::TFaceTextLine& line : gui::FaceTextLines(b->FaceRecord()))
                            EXPECT_GE(test::SparePixels(b, line.Text, line.Rect, line.LeftAligned), 0)
                                << "\"" << line.Text << "\" is cut";
                    }
                }
            }
        }
        Remote(st, "Displ:SideMenu None");
    });
}

TEST(WindowLayout, TheWindowShowsTheProgramsOwnIcon) {
    test::WithStartedWindow([](TProgramState&, gui::TMainWindow& window, TStartupUi&) {
        const QString file = QString::fromStdString(ProgramResourcesFolder() + "Images/zarnsample.svg");
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        const QImage shipped = QIcon(file).pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(shipped.isNull()) << "Qt's SVG icon engine draws the icon (package libqt6svg6)";
        // The window, its native window (what the task bar and the switcher read) and every other window
        // of the program through the application's icon.
        ASSERT_NE(window.windowHandle(), nullptr);
        for (const QIcon& icon : {window.windowIcon(), window.windowHandle()->icon(), QApplication::windowIcon()}) {
            const QImage shown = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(shown.isNull());
            EXPECT_EQ(shown, shipped);
        }
    });
}

// The window as started on a screen too small for its start size stays inside the screen's available area
// to the device pixel, also where the desktop scales by a fraction (the ctest entry
// "WindowLayout.AtScaleFactor1_5" runs this on a 1600 x 1000 screen at QT_SCALE_FACTOR=1.5, where 1067 x 667
// logical pixels are 1601 x 1001 device pixels).
TEST(WindowLayout, TheStartedWindowKeepsWithinTheScreensDevicePixels) {
    test::WithStartedWindow([](TProgramState&, gui::TMainWindow& window, TStartupUi&) {
        QScreen* sc = window.screen();
        ASSERT_NE(sc, nullptr);
        const double dpr = sc->devicePixelRatio();
        // The screen and the window as the desktop has them: a grab is made in device pixels.
        const QSize screen = sc->grabWindow(0).size();
        const QRect area = sc->availableGeometry();
        ASSERT_EQ(area, sc->geometry()) << "a screen without panels";
        const QSize shown = window.grab().size();
        const QRect frame = window.frameGeometry();
        SCOPED_TRACE("scale " + std::to_string(dpr) + ", screen " + std::to_string(screen.width()) + "x" +
                     std::to_string(screen.height()) + ", window " + std::to_string(shown.width()) + "x" +
                     std::to_string(shown.height()) + " device pixels");
        // The frame around the window, when the desktop gives one.
        const long extraW = std::lround((frame.width() - window.width()) * dpr);
        const long extraH = std::lround((frame.height() - window.height()) * dpr);
        EXPECT_GE(frame.left(), area.left());
        EXPECT_GE(frame.top(), area.top());
        EXPECT_LE(std::lround(frame.left() * dpr) + shown.width() + extraW, screen.width());
        EXPECT_LE(std::lround(frame.top() * dpr) + shown.height() + extraH, screen.height());
        // It keeps the room it has: its start size of 1280 x 730, or no more than a logical pixel less
        // than the screen.
        const double w = std::min(screen.width() - std::ceil(2 * dpr), std::lround(1280 * dpr) + extraW - 1.0);
        const double h = std::min(screen.height() - std::ceil(2 * dpr), std::lround(730 * dpr) + extraH - 1.0);
        EXPECT_GE(shown.width() + extraW, w);
        EXPECT_GE(shown.height() + extraH, h);
    });
}

}  // namespace
}  // namespace zs
