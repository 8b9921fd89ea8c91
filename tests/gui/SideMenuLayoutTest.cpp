// Every side menu as a user meets it in the window at its start size, on the program started on the
// simulated instrument: each control of each page can be scrolled into view (the wheel, the marker's
// track, dragging the contents) and clicked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/SideMenuState.h"
#include "gui/core/MainWindow.h"
#include "gui/core/SideMenuFrame.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "StartedWindow.h"

namespace zs {
namespace {

using gui::TAppleSideMenuForm;
using gui::TApplMenuPanelWidget;

// The controls a user works with: the styled controls and the plain push buttons.
bool IsControl(const QWidget* w) {
    return dynamic_cast<const gui::TAppleStyleControlWidget*>(w) || dynamic_cast<const QAbstractButton*>(w);
}

QRect InPage(const QWidget* page, const QWidget* w) { return {w->mapTo(page, QPoint(0, 0)), w->size()}; }

// The controls of a page that show while the page shows.
std::vector<QWidget*> ShownControls(QWidget* page) {
    std::vector<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (IsControl(w) && w->isVisibleTo(page)) out.push_back(w);
    return out;
}

// A wheel turn sent to one widget; true when the widget took it. (The desktop's own wheel events go on to
// the parents of a widget that leaves them, which an event sent here does not.)
bool SendWheel(QWidget* target, QPoint at, int delta) {
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    e.ignore();
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

void SendMove(QWidget* target, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Counts the presses and releases that reach a widget and keeps them from it, so that a click proves that
// the control can be reached without running what it does.
class TClickCatcher : public QObject {
public:
    int Presses = 0, Releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) return ++Presses, true;
        if (e->type() == QEvent::MouseButtonRelease) return ++Releases, true;
        return false;
    }
};

// Runs `body` on every page of every side menu, opened on the left side of the window at its start size.
void ForEveryPage(
    TProgramState& st, gui::TMainWindow& window,
    const std::function<void(const std::string& where, TAppleSideMenuForm&, TApplMenuPanelWidget&)>& body) {
    int pages = 0;
    for (int menu = 0; menu < SMNone; ++menu) {
        if (!gui::SideMenuFormRegistered(menu)) continue;
        const std::string name = SideMenuKinds()[static_cast<size_t>(menu)].Caption;
        AddNewMenu(st, menu, 1, somLeft, 1);
        QApplication::processEvents();
        TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
        if (!form) {
            ADD_FAILURE() << name << " did not open";
            continue;
        }
        for (int p = 1; p <= form->PageCount(); ++p) {
            form->SetTopPanel(p);
            QApplication::processEvents();
            TApplMenuPanelWidget* page = form->TopPanel();
            if (!page) {
                ADD_FAILURE() << name << " page " << p << " is not shown";
                continue;
            }
            const std::string where = name + " > " + page->PanelCaption();
            SCOPED_TRACE(where);
            body(where, *form, *page);
            ++pages;
        }
    }
    EXPECT_GT(pages, 25);
}

std::string NameOf(const QWidget* w) { return w->objectName().toStdString(); }

// Scrolls the page with the wheel turned over its middle until `control` lies inside the page; false when
// the wheel stops moving it first. Whatever control is under the pointer leaves the wheel to the page.
bool WheelIntoView(TApplMenuPanelWidget& page, QWidget* control) {
    for (int turn = 0; turn < 100; ++turn) {
        const QRect r = InPage(&page, control);
        if (page.rect().contains(r)) return true;
        const int before = page.Scroll().ScrollOffset();
        const QPoint middle(page.width() / 2, page.height() / 2);
        const int delta = r.bottom() >= page.height() ? -120 : 120;
        for (QWidget* w = page.childAt(middle); w && w != &page; w = w->parentWidget())
            EXPECT_FALSE(SendWheel(w, w->mapFrom(&page, middle), delta)) << NameOf(w) << " keeps the wheel";
        EXPECT_TRUE(SendWheel(&page, middle, delta));
        if (page.Scroll().ScrollOffset() == before) return false;
    }
    return false;
}

TEST(SideMenuLayout, EveryControlCanBeScrolledIntoViewAndClicked) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        ForEveryPage(st, window, [&](const std::string&, TAppleSideMenuForm&, TApplMenuPanelWidget& page) {
            std::vector<QWidget*> controls = ShownControls(&page);
            ASSERT_FALSE(controls.empty());
            std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) {
                return InPage(&page, a).bottom() < InPage(&page, b).bottom();
            });
            for (QWidget* c : controls) {
                ASSERT_TRUE(WheelIntoView(page, c)) << NameOf(c) << " at " << InPage(&page, c).y()
                                                    << " stays out of the page " << page.height() << " high";
                // Nothing lies over it: a press at its middle goes to it.
                const QPoint middle = InPage(&page, c).center();
                QWidget* hit = page.childAt(middle);
                EXPECT_TRUE(hit == c || c->isAncestorOf(hit))
                    << NameOf(c) << " is covered by " << (hit ? NameOf(hit) : std::string("nothing"));
            }
            // The lowest control, now in view, takes a click.
            QWidget* last = controls.back();
            TClickCatcher catcher;
            last->installEventFilter(&catcher);
            QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() / 2, last->height() / 2));
            last->removeEventFilter(&catcher);
            EXPECT_EQ(catcher.Presses, 1) << NameOf(last);
            EXPECT_EQ(catcher.Releases, 1) << NameOf(last);
            // And the wheel brings the page back to its start.
            while (page.Scroll().ScrollOffset() != 0) {
                const int before = page.Scroll().ScrollOffset();
                SendWheel(&page, QPoint(page.width() / 2, 3), 120);
                ASSERT_GT(page.Scroll().ScrollOffset(), before);
            }
        });
    });
}

// The three ways to scroll, on the Measure menu's first page (its Y parameters lie below the page's end).
TEST(SideMenuLayout, TheMarkerItsTrackAndADragOfTheContentsScrollTheMenu) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        AddNewMenu(st, SMMeas, 1, somLeft, 1);
        QApplication::processEvents();
        TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
        ASSERT_NE(form, nullptr);
        TApplMenuPanelWidget* page = form->TopPanel();
        ASSERT_NE(page, nullptr);
        TScrollBarPanel& s = page->Scroll();
        ASSERT_TRUE(s.isScrollingOn());
        ASSERT_TRUE(s.ScrollBarVisibleNow());
        QWidget* yParams = page->findChild<QWidget*>("cbgYParam");
        ASSERT_NE(yParams, nullptr);
        ASSERT_GT(InPage(page, yParams).bottom(), page->height()) << "the test needs a page longer than the window";

        // The marker, dragged 100 pixels down, takes the contents the other way, more than 100 pixels.
        const TRectA m = s.MarkerRect();
        const QPoint grip((m.Left + m.Right) / 2, (m.Top + m.Bottom) / 2);
        QTest::mousePress(page, Qt::LeftButton, {}, grip);
        for (int dy = 10; dy <= 100; dy += 10) SendMove(page, grip + QPoint(0, dy));
        QTest::mouseRelease(page, Qt::LeftButton, {}, grip + QPoint(0, 100));
        EXPECT_LT(s.ScrollOffset(), -100);
        EXPECT_EQ(s.MarkerRect().Top, m.Top + 100);
        // A press on the track below the marker turns pages towards the end; one above it back to the start.
        for (int i = 0; i < 5; ++i) QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(grip.x(), page->height() - 2));
        EXPECT_TRUE(page->rect().contains(InPage(page, yParams))) << "the Y parameters come into view";
        for (int i = 0; i < 5; ++i) QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(grip.x(), 2));
        EXPECT_EQ(s.ScrollOffset(), 0);

        // Dragging the contents by a gap between the controls, here beside the Y parameters' caption.
        const QPoint from = yParams->mapTo(page, QPoint(yParams->width() - 20, -8));
        ASSERT_TRUE(page->rect().contains(from));
        ASSERT_EQ(page->childAt(from), nullptr) << "the panel holding the parameters lets a gap fall through";
        QTest::mousePress(page, Qt::LeftButton, {}, from);
        for (int dy = 10; dy <= 150; dy += 10) SendMove(page, from - QPoint(0, dy));
        QTest::mouseRelease(page, Qt::LeftButton, {}, from - QPoint(0, 150));
        // Up 150 pixels, or as far as the end where it springs back to.
        QTRY_VERIFY_WITH_TIMEOUT(!s.SpringBackRunning(), 10000);
        EXPECT_LT(s.ScrollOffset(), 0);
        EXPECT_GE(s.ScrollOffset(), -150);
    });
}

}  // namespace
}  // namespace zs
