// Every window the program opens lies inside the screen's available area, whatever place it chose for
// itself (beside the main window, where it was last, centred on its owner): each is opened the way a
// user opens it, with the main window at the screen's top-left corner and again with a small main
// window in its bottom-right corner, and its frame is compared with QScreen::availableGeometry(). CTest
// runs these once more on a framed desktop-sized screen (WindowPlacement.OnAFramedDesktopScreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "core/MainCommands.h"
#include "gui/calibration/BranchInfoWindow.h"
#include "gui/display/LabelsDialog.h"
#include "gui/instrument/BranchPlacesWindow.h"
#include "gui/instrument/LanSettingsDialog.h"
#include "signal/BitRateList.h"
#include "signal/PatternLengthList.h"
#include "support/DemoSegments.h"

namespace zs {
namespace {

struct TOpener {
    const char* Name;
    std::function<void(TProgramState&, gui::TMainWindow&)> Open;
};

void Trigger(gui::TMainWindow& w, const char* action) {
    QAction* a = w.FindAction(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

bool IsPlacedWindow(const QWidget* w) {
    const Qt::WindowType t = w->windowType();
    return w->isVisible() && t != Qt::Popup && t != Qt::ToolTip && t != Qt::Desktop;
}

std::string Describe(const QWidget* w) {
    const QRect f = w->frameGeometry();
    return w->metaObject()->className() + std::string(" \"") + w->windowTitle().toStdString() + "\" (" +
           w->objectName().toStdString() + ") at " + std::to_string(f.x()) + "," + std::to_string(f.y()) + " size " +
           std::to_string(f.width()) + "x" + std::to_string(f.height());
}

// The top-level windows shown now, apart from the main window; each must lie inside its screen's area.
// One that cannot be made as small as the area (its smallest size is larger) is as small as it may be,
// with the left end of its caption inside.
int ExpectShownWindowsInside(const QWidget* main, const std::string& what) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !IsPlacedWindow(w)) continue;
        ++n;
        const QRect avail = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        const QSize least = w->minimumSize() + (frame.size() - w->size());
        const std::string where =
            what + ": " + Describe(w) + " on " + std::to_string(avail.width()) + "x" + std::to_string(avail.height());
        if (least.width() > avail.width() || least.height() > avail.height()) {
            EXPECT_TRUE(avail.contains(frame.topLeft())) << where;
            if (least.width() > avail.width()) {
                EXPECT_EQ(frame.width(), least.width()) << where;
            }
            if (least.height() > avail.height()) {
                EXPECT_EQ(frame.height(), least.height()) << where;
            }
            std::printf("larger than the screen lets any window be: %s\n", where.c_str());
            continue;
        }
        EXPECT_TRUE(avail.contains(frame)) << where;
    }
    return n;
}

// Whether every window shown now lies as ExpectShownWindowsInside wants it.
bool ShownWindowsInside(const QWidget* main) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !IsPlacedWindow(w)) continue;
        const QRect avail = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        const QSize least = w->minimumSize() + (frame.size() - w->size());
        const bool tooLarge = least.width() > avail.width() || least.height() > avail.height();
        if (!(tooLarge ? avail.contains(frame.topLeft()) : avail.contains(frame))) return false;
    }
    return true;
}

// Runs the opener; a modal window it shows is checked while it runs and then cancelled, as are the
// windows it shows after that one. Returns how many windows were seen.
int OpenAndCheck(TProgramState& st, gui::TMainWindow& main, const TOpener& o, const std::string& where) {
    int seen = 0;
    QTimer modal;
    modal.setInterval(30);
    QObject::connect(&modal, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m) return;
        (void)QTest::qWaitFor([&] { return ShownWindowsInside(&main); }, 3000);  // the frame the desktop gives it
        seen += ExpectShownWindowsInside(&main, where + ", " + o.Name);
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    });
    modal.start();
    o.Open(st, main);
    (void)QTest::qWaitFor([&] { return ShownWindowsInside(&main); }, 3000);  // what fails is told below
    seen += ExpectShownWindowsInside(&main, where + ", " + o.Name);
    modal.stop();
    return seen;
}

// Every window but the main window goes again, as its user would close it.
void CloseOthers(TProgramState& st, gui::TMainWindow& main) {
    st.Root().Exec("Jitter:JPlots CLEARALL");
    st.Root().Exec("Acq:Segment:TimeTable OFF");
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && IsPlacedWindow(w)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

const TOpener kOpeners[] = {
    {"Branch Places",
     [](TProgramState&, gui::TMainWindow& w) {
         Trigger(w, "actCalibrate");
         QApplication::processEvents();
         auto* b = test::Control<QPushButton>(&w, "btnBranchPlaces");
         ASSERT_NE(b, nullptr);
         b->click();
     }},
    {"segment timing", [](TProgramState& st, gui::TMainWindow&) { st.Root().Exec("Acq:Segment:TimeTable ON"); }},
    {"jitter plots",
     [](TProgramState& st, gui::TMainWindow&) {
         st.Root().Exec("Jitter:JPlots RJPJHist,DDJHist,TJHist,CompHist,CompDDJHist,DDJvsBit");
     }},
    {"formula editor",
     [](TProgramState& st, gui::TMainWindow&) { CallHook(st.Analysis.Meas.Hooks.OpenFormulaEditor, 0); }},
    {"labels", [](TProgramState& st, gui::TMainWindow& w) { gui::ShowLabelsWindow(&w, st); }},
    {"bit rate list", [](TProgramState& st, gui::TMainWindow&) { ShowBitRateListDialog(st); }},
    {"pattern length list", [](TProgramState& st, gui::TMainWindow&) { ShowPatternLengthListDialog(st); }},
    {"about", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actHelpAbout"); }},
    {"instrument info", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actInstrumentInfo"); }},
    {"help", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actHelp"); }},
    {"common LAN settings", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actCommonLanSettings"); }},
    {"print", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actPrint"); }},
    {"change instrument", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actChangeInstrument"); }},
    {"probe test", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actProbeTest"); }},
    {"segment finder",
     [](TProgramState& st, gui::TMainWindow&) {
         ASSERT_NO_FATAL_FAILURE(test::AcquireDemoSegments(st, 3));
         st.Root().Exec("Acq:Segment:FindBadSgmnt");
     }},
};

TEST(WindowPlacement, EveryWindowTheProgramOpensLiesInsideTheScreen) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& main, TStartupUi&) {
        SetRunControlStop(st);
        const QRect avail = main.screen()->availableGeometry();
        // The main window as large as the screen lets it be, at its top-left corner: a window placed left
        // of or above it falls off the screen's edge.
        main.move(avail.topLeft());
        QApplication::processEvents();
        int seen = 0;
        for (const TOpener& o : kOpeners) {
            seen += OpenAndCheck(st, main, o, "main window at the top-left");
            CloseOthers(st, main);
        }
        EXPECT_GE(seen, 20);
        // A small main window in the bottom-right corner: one placed right of or below it does.
        main.resize(avail.width() / 2, avail.height() / 2);
        QApplication::processEvents();
        main.move(avail.right() + 1 - main.frameGeometry().width(), avail.bottom() + 1 - main.frameGeometry().height());
        QApplication::processEvents();
        ASSERT_TRUE(avail.contains(main.frameGeometry()));
        for (const TOpener& o : kOpeners) {
            OpenAndCheck(st, main, o, "small main window at the bottom-right");
            CloseOthers(st, main);
        }
    });
}

// The main window starts inside the screen's available area (CTest runs this on a desktop-sized framed
// screen, and on one scaled by 2, where 800x500 pixels are left for a window that wants 1280x730).
TEST(WindowPlacement, TheMainWindowStartsWithinTheScreensAvailableArea) {
    test::WithStartedWindow([](TProgramState&, gui::TMainWindow& main, TStartupUi&) {
        const QRect avail = main.screen()->availableGeometry();
        (void)QTest::qWaitFor([&] { return avail.contains(main.frameGeometry()); }, 3000);
        EXPECT_TRUE(avail.contains(main.frameGeometry()))
            << Describe(&main) << " on " << avail.width() << "x" << avail.height();
    });
}

// The visible top-level windows other than the main window.
std::vector<QWidget*> ShownWindows(const QWidget* main) {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && IsPlacedWindow(w)) shown.push_back(w);
    return shown;
}

// The window the opener showed: modal ones are reported by `modal` while they run.
QWidget* OpenedWindow(const QWidget* main, const std::vector<QWidget*>& before) {
    for (QWidget* w : ShownWindows(main))
        if (std::find(before.begin(), before.end(), w) == before.end()) return w;
    return nullptr;
}

// Windows that the program places nowhere of their own open over the middle of the main window, not at
// the desktop's corner over its menu bar and side menu.
TEST(WindowPlacement, WindowsWithoutAPlaceOfTheirOwnOpenCentredOnTheMainWindow) {
    const TOpener centred[] = {
        {"segment timing", [](TProgramState& st, gui::TMainWindow&) { st.Root().Exec("Acq:Segment:TimeTable ON"); }},
        {"help", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actHelp"); }},
        {"branch information", [](TProgramState& st, gui::TMainWindow& w) { gui::ShowBranchInfo(st, &w, 0); }},
    };
    test::WithStartedWindow([&centred](TProgramState& st, gui::TMainWindow& main, TStartupUi&) {
        SetRunControlStop(st);
        const QRect avail = main.screen()->availableGeometry();
        main.move(avail.topLeft());
        QApplication::processEvents();
        for (const TOpener& o : centred) {
            SCOPED_TRACE(o.Name);
            const std::vector<QWidget*> before = ShownWindows(&main);
            o.Open(st, main);
            QApplication::processEvents();
            QWidget* w = OpenedWindow(&main, before);
            ASSERT_NE(w, nullptr);
            (void)QTest::qWaitFor([&] { return avail.contains(w->frameGeometry()); }, 3000);
            const QRect f = w->frameGeometry(), m = main.frameGeometry();
            const QPoint off = f.center() - m.center();
            // A window as large as the screen lets it be has no room to be centred in.
            if (f.height() < avail.height()) {
                EXPECT_LE(std::abs(off.y()), 3) << Describe(w) << " over " << Describe(&main);
            }
            if (f.width() < avail.width()) {
                EXPECT_LE(std::abs(off.x()), 3) << Describe(w) << " over " << Describe(&main);
            }
            const int menuBottom = main.menuBar()->mapToGlobal(QPoint(0, main.menuBar()->height())).y();
            if (m.bottom() - f.height() > 2 * (menuBottom - m.top())) {
                EXPECT_GT(f.top(), menuBottom) << "below the menu bar: " << Describe(w);
            }
            // Moved and shown again, it opens where it was (where there is room to move it).
            const int dx = f.width() + 20 <= avail.width() ? (f.left() - avail.left() >= 20 ? -20 : 20) : 0;
            const int dy = f.height() + 20 <= avail.height() ? (f.top() - avail.top() >= 20 ? -20 : 20) : 0;
            const QPoint at = w->pos() + QPoint(dx, dy);
            w->move(at);
            w->hide();
            w->show();
            QApplication::processEvents();
            EXPECT_EQ(w->pos(), at) << Describe(w);
            CloseOthers(st, main);
        }
    });
}

// The jitter plots and Branch Places place themselves over the main window's scope screen: with the main
// window at the screen's top-left corner they open below its menu bar and its system strip, not at the
// corner over them.
TEST(WindowPlacement, TheJitterPlotsAndBranchPlacesOpenOverTheScopeScreen) {
    const TOpener placed[] = {
        {"jitter plot", [](TProgramState& st, gui::TMainWindow&) { st.Root().Exec("Jitter:JPlots RJPJHist"); }},
        {"Branch Places",
         [](TProgramState&, gui::TMainWindow& w) {
             Trigger(w, "actCalibrate");
             QApplication::processEvents();
             auto* b = test::Control<QPushButton>(&w, "btnBranchPlaces");
             ASSERT_NE(b, nullptr);
             b->click();
         }},
    };
    test::WithStartedWindow([&placed](TProgramState& st, gui::TMainWindow& main, TStartupUi&) {
        SetRunControlStop(st);
        const QRect avail = main.screen()->availableGeometry();
        main.move(avail.topLeft());
        QApplication::processEvents();
        const QWidget* system = main.Part("SystemStrip");
        const int stripsBottom = system->mapToGlobal(QPoint(0, system->height())).y();
        const QRect screen(main.ScopeScreen()->mapToGlobal(QPoint(0, 0)), main.ScopeScreen()->size());
        for (const TOpener& o : placed) {
            SCOPED_TRACE(o.Name);
            const std::vector<QWidget*> before = ShownWindows(&main);
            o.Open(st, main);
            QApplication::processEvents();
            QWidget* w = OpenedWindow(&main, before);
            ASSERT_NE(w, nullptr);
            (void)QTest::qWaitFor([&] { return avail.contains(w->frameGeometry()); }, 3000);
            const QRect f = w->frameGeometry();
            EXPECT_GE(f.top(), stripsBottom) << Describe(w) << ": over the menu bar or the system strip";
            EXPECT_GE(f.top(), screen.top()) << Describe(w);
            EXPECT_GE(f.left(), screen.left()) << Describe(w);
            EXPECT_TRUE(avail.contains(f)) << Describe(w);
            CloseOthers(st, main);
        }
    });
}

// Presses Escape where the window's keys go: its focused control, or the window itself.
void PressEscape(QWidget* w) {
    w->activateWindow();
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != w) target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
}

// Every window with a Close button, or only its frame's close, closes with Escape; a modal one is met
// while it runs.
TEST(WindowPlacement, EscapeClosesEveryWindowThatHasClose) {
    const TOpener closable[] = {
        {"segment timing", [](TProgramState& st, gui::TMainWindow&) { st.Root().Exec("Acq:Segment:TimeTable ON"); }},
        {"help", [](TProgramState&, gui::TMainWindow& w) { Trigger(w, "actHelp"); }},
        {"jitter plot", [](TProgramState& st, gui::TMainWindow&) { st.Root().Exec("Jitter:JPlots RJPJHist"); }},
        {"branch information", [](TProgramState& st, gui::TMainWindow& w) { gui::ShowBranchInfo(st, &w, 0); }},
        {"Branch Places",
         [](TProgramState&, gui::TMainWindow& w) {
             Trigger(w, "actCalibrate");
             QApplication::processEvents();
             auto* b = test::Control<QPushButton>(&w, "btnBranchPlaces");
             ASSERT_NE(b, nullptr);
             b->click();
         }},
        {"labels", [](TProgramState& st, gui::TMainWindow& w) { gui::ShowLabelsWindow(&w, st); }},
        {"TCP / IP Properties", [](TProgramState& st, gui::TMainWindow& w) { gui::ShowTcpIpDialog(&w, st, false); }},
        {"MAC Address",
         [](TProgramState& st, gui::TMainWindow& w) {
             auto* mac = new gui::TfrmMAC_Address(st, &w);
             mac->setAttribute(Qt::WA_DeleteOnClose);
             mac->show();
         }},
    };
    test::WithStartedWindow([&closable](TProgramState& st, gui::TMainWindow& main, TStartupUi&) {
        SetRunControlStop(st);
        for (const TOpener& o : closable) {
            SCOPED_TRACE(o.Name);
            const std::vector<QWidget*> before = ShownWindows(&main);
            bool modalSeen = false, modalClosed = false;
            QTimer modal;
            modal.setInterval(30);
            QObject::connect(&modal, &QTimer::timeout, [&] {
                QWidget* m = QApplication::activeModalWidget();
                if (!m || modalSeen) return;
                modalSeen = true;
                QPointer<QWidget> alive(m);
                PressEscape(m);
                QApplication::processEvents();
                modalClosed = !alive || !alive->isVisible();
                if (alive && alive->isVisible()) alive->close();
            });
            modal.start();
            o.Open(st, main);
            QApplication::processEvents();
            modal.stop();
            if (modalSeen) {
                EXPECT_TRUE(modalClosed);
                continue;
            }
            QPointer<QWidget> w = OpenedWindow(&main, before);
            ASSERT_NE(w.data(), nullptr);
            PressEscape(w);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w || !w->isVisible(); }, 1000)) << Describe(w);
            CloseOthers(st, main);
        }
        EXPECT_TRUE(main.isVisible()) << "Escape leaves the main window open";
    });
}

// A window that places itself off the screen is brought inside as it is shown, and one larger than the
// screen is made as large as the screen lets it, with its caption inside.
TEST(WindowPlacement, AWindowPlacedOffTheScreenComesInside) {
    test::WithStartedWindow([](TProgramState&, gui::TMainWindow& main, TStartupUi&) {
        const QRect avail = main.screen()->availableGeometry();
        QWidget w(&main, Qt::Window);
        w.resize(300, 200);
        w.move(avail.left() - 160, avail.top() - 50);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.frameGeometry().topLeft(), avail.topLeft());
        w.hide();
        w.move(avail.right() - 10, avail.bottom() - 10);
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(avail.contains(w.frameGeometry())) << Describe(&w);
        QWidget big(&main, Qt::Window);
        big.setMinimumSize(100, 100);
        big.resize(avail.width() + 400, avail.height() + 300);
        big.move(avail.left() - 200, avail.top() - 100);
        big.show();
        QApplication::processEvents();
        EXPECT_TRUE(avail.contains(big.frameGeometry())) << Describe(&big);
    });
}

}  // namespace
}  // namespace zs
