// Every side menu as a user meets it in the window at its start size, on the program started on the
// simulated instrument: each control of each page can be scrolled into view (the wheel, the marker's
// track, dragging the contents) and clicked, the caption labels above the controls scroll with them, and
// every text of a page fits: the caption labels, the texts on the faces of buttons and button grids and
// the values in the editors. The ctest entry "SideMenuLayout.AtScaleFactor2" runs the text test again with
// QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CaptionFit.h"
#include "StartedWindow.h"
#include "core/SideMenuState.h"
#include "gui/core/MainWindow.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "gui/program/SideMenuFrame.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"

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

// A label's text runs from the label's left edge; it must stay clear of every other control and label of
// the page shown with it, and inside the page (short of the marker's track).
struct TPlacedText {
    const QWidget* Owner;
    QRect Rect;
    std::string Text;
};

// The panels that never show: they bind the settings of trigger kinds that lead to no instrument command.
bool OnANeverShownPanel(const QWidget* w) {
    for (; w; w = w->parentWidget())
        for (const char* name : {"pnlLogic", "pnlPulse", "pnlAdvanced"})
            if (w->objectName() == name) return true;
    return false;
}

// The controls of a page in every state of it: also those on a panel that shows only for some settings
// (a category's operations, a source's parameters), but not those hidden themselves (a model's missing
// channel).
std::vector<QWidget*> AllControls(QWidget* page) {
    std::vector<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (IsControl(w) && !w->isHidden() && !OnANeverShownPanel(w)) {
            // A control that has not shown yet learns its size when it first shows: tell it now.
            QResizeEvent e(w->size(), w->size());
            QApplication::sendEvent(w, &e);
            out.push_back(w);
        }
    return out;
}

std::vector<TPlacedText> LabelTexts(QWidget* page) {
    std::vector<TPlacedText> out;
    for (QWidget* w : AllControls(page)) {
        auto* c = dynamic_cast<gui::TAppleStyleControlWidget*>(w);
        if (!c || !c->ApplCompLabel()) continue;
        gui::TMyBoundLabel* l = c->ApplCompLabel();
        if (l->isHidden() || l->Text().empty()) continue;
        QFont f = l->font();
        f.setBold(true);  // drawn bold while its control is enabled
        const int width = QFontMetrics(f, l).horizontalAdvance(QString::fromStdString(l->Text()));
        out.push_back({c, QRect(l->mapTo(page, QPoint(0, 0)), QSize(width, QFontMetrics(f, l).height())), l->Text()});
    }
    return out;
}

// Whether a control shows in the page's present state (its panel shows for the present settings).
bool ShownNow(const QWidget* w, const QWidget* page) { return w->isVisibleTo(page); }

void ExpectThePageTextsFit(const std::string& where, TApplMenuPanelWidget& page) {
    const std::vector<QWidget*> controls = AllControls(&page);
    const std::vector<TPlacedText> labels = LabelTexts(&page);
    const int right = page.width() - TScrollBarPanel::TrackHitWidth;
    for (const TPlacedText& l : labels) {
        EXPECT_LE(l.Rect.right(), right) << where << ": \"" << l.Text << "\" runs off the page";
        EXPECT_GE(l.Rect.left(), 0) << where << ": \"" << l.Text << "\" starts off the page";
        // What lies over what is seen in the present state only: panels hidden now hold alternatives.
        if (!ShownNow(l.Owner, &page)) continue;
        for (QWidget* c : controls) {
            if (c == l.Owner || !ShownNow(c, &page)) continue;
            EXPECT_FALSE(InPage(&page, c).intersects(l.Rect))
                << where << ": the caption \"" << l.Text << "\" of " << NameOf(l.Owner) << " lies under " << NameOf(c);
        }
        for (const TPlacedText& o : labels)
            if (&o != &l && ShownNow(o.Owner, &page)) {
                EXPECT_FALSE(o.Rect.intersects(l.Rect))
                    << where << ": the captions \"" << l.Text << "\" and \"" << o.Text << "\" run into each other";
            }
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (!controls[i]->isAncestorOf(controls[j]) && !controls[j]->isAncestorOf(controls[i]) &&
                ShownNow(controls[i], &page) && ShownNow(controls[j], &page)) {
                EXPECT_FALSE(InPage(&page, controls[i]).intersects(InPage(&page, controls[j])))
                    << where << ": " << NameOf(controls[i]) << " and " << NameOf(controls[j]) << " overlap";
            }

    // The faces: each caption line in the rectangle the painter gives it.
    auto expectLines = [&](QWidget* w, const std::vector<gui::TThemaRecord>& faces) {
        for (const gui::TThemaRecord& r : faces)
            for (const gui::TFaceTextLine& line : gui::FaceTextLines(r))
                EXPECT_GE(test::SparePixels(w, line.Text, line.Rect, line.LeftAligned), 0)
                    << where << ": \"" << line.Text << "\" is cut on " << NameOf(w);
    };
    for (QWidget* w : controls) {
        if (auto* g = dynamic_cast<gui::TApplButtonsGridWidget*>(w)) expectLines(g, g->FaceRecords());
        if (auto* b = dynamic_cast<gui::TCustomApplButtonWidget*>(w)) expectLines(b, {b->FaceRecord()});
        if (auto* e = dynamic_cast<gui::TApplEditorWidget*>(w)) {
            const TScreenRect& box = e->Kind().Geometry().ValueBox;
            const std::string shown = e->Editor().Caption();
            EXPECT_GE(test::SparePixels(e, shown, {box.Left + 5, box.Top, box.Right, box.Bottom}, true), 0)
                << where << ": the value \"" << shown << "\" is cut on " << NameOf(e);
        }
    }
}

// The controls of a page that show other panels of it: each of their choices is a state of the page.
struct TPageSwitch {
    int Menu;
    const char* Page;
    // A button grid (each item chosen in turn) or a button (pressed twice); names separated by "|" when
    // each panel the control shows brings its own copy of it.
    const char* Control;
};
const TPageSwitch kPageSwitches[] = {
    {SMTbAcq, "Acquisition", "rgAcqMode"},                                   // the segmented mode's settings
    {SMMeas, "Parameter", "oobtnInterSignalMeas"},                           // the trace-to-trace parameters
    {SMMath, "Function", "grdCategory"},                                     // each category's operations
    {SMMask, "Setup", "rbgCreateAs|ApplRadioBtnsGrid4|ApplRadioBtnsGrid5"},  // standard, automatic, edited
};

// A click as a user makes it; a window it opens for an answer (the formula editor of the Formula
// category) is sent away, as the user would close it.
void ClickLayoutAt(QWidget* w, QPoint at) {
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    closer.start(50);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// Runs `body` on the page as it shows and again in each state its page switches give it, named by `state`
// (empty for the page as it shows).
void ForEveryStateOfThePage(TAppleSideMenuForm& form, TApplMenuPanelWidget& page,
                            const std::function<void(const std::string& state)>& body) {
    body("");
    for (const TPageSwitch& sw : kPageSwitches) {
        if (form.MenuName() != sw.Menu || page.PanelCaption() != sw.Page) continue;
        // The control of one of those names that shows now.
        auto shownNow = [&] {
            for (const QString& name : QString(sw.Control).split('|'))
                for (QWidget* w : page.findChildren<QWidget*>(name))
                    if (w->isVisibleTo(&page)) return w;
            return static_cast<QWidget*>(nullptr);
        };
        QWidget* control = shownNow();
        ASSERT_NE(control, nullptr) << sw.Control;
        if (auto* g = dynamic_cast<gui::TApplButtonsGridWidget*>(control)) {
            const int count = g->Grid().GetButtonsCount();
            for (int i = 0; i < count; ++i) {
                auto* grid = dynamic_cast<gui::TApplButtonsGridWidget*>(shownNow());
                ASSERT_NE(grid, nullptr);
                const TRectA r = grid->Grid().Layout().ButtonRect(i);
                if (grid->Grid().IsButtonDisabled(i)) continue;
                page.EnsureVisible(grid);
                ClickLayoutAt(grid, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
                body(std::string(" (") + sw.Control + " item " + std::to_string(i) + ")");
            }
        } else {
            for (int press = 0; press < 2; ++press) {
                page.EnsureVisible(control);
                ClickLayoutAt(control, QPoint(control->width() / 2, control->height() / 2));
                body(std::string(" (") + sw.Control + " pressed)");
            }
        }
    }
}

// Each control the page shows now can be wheeled into view with nothing over it, the lowest one takes a
// click there, and the wheel brings the page back to its start.
void ExpectEveryControlCanBeReached(TApplMenuPanelWidget& page) {
    std::vector<QWidget*> controls = ShownControls(&page);
    ASSERT_FALSE(controls.empty());
    std::stable_sort(controls.begin(), controls.end(),
                     [&](QWidget* a, QWidget* b) { return InPage(&page, a).bottom() < InPage(&page, b).bottom(); });
    for (QWidget* c : controls) {
        ASSERT_TRUE(WheelIntoView(page, c))
            << NameOf(c) << " at " << InPage(&page, c).y() << " stays out of the page " << page.height() << " high";
        // Nothing lies over it: a press at its middle goes to it.
        const QPoint middle = InPage(&page, c).center();
        QWidget* hit = page.childAt(middle);
        EXPECT_TRUE(hit == c || c->isAncestorOf(hit))
            << NameOf(c) << " is covered by " << (hit ? NameOf(hit) : std::string("nothing"));
    }
    QWidget* last = controls.back();
    TClickCatcher catcher;
    last->installEventFilter(&catcher);
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() / 2, last->height() / 2));
    last->removeEventFilter(&catcher);
    EXPECT_EQ(catcher.Presses, 1) << NameOf(last);
    EXPECT_EQ(catcher.Releases, 1) << NameOf(last);
    while (page.Scroll().ScrollOffset() != 0) {
        const int before = page.Scroll().ScrollOffset();
        SendWheel(&page, QPoint(page.width() / 2, 3), 120);
        ASSERT_GT(page.Scroll().ScrollOffset(), before);
    }
}

// In every state of every page, reached through the page's own controls with the menu left open (a panel
// shown by a choice makes the page longer or shorter than it was): every control can be reached.
TEST(SideMenuLayout, EveryControlCanBeScrolledIntoViewAndClicked) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        ForEveryPage(st, window, [&](const std::string&, TAppleSideMenuForm& form, TApplMenuPanelWidget& page) {
            ForEveryStateOfThePage(form, page, [&](const std::string& state) {
                SCOPED_TRACE("state" + state);
                ExpectEveryControlCanBeReached(page);
            });
        });
    });
}

TEST(SideMenuLayout, EveryTextOfEveryPageFits) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        ForEveryPage(st, window, [&](const std::string& where, TAppleSideMenuForm& form, TApplMenuPanelWidget& page) {
            ForEveryStateOfThePage(form, page,
                                   [&](const std::string& state) { ExpectThePageTextsFit(where + state, page); });
        });
    });
}

// The caption above each control of a page that shows one: where it lies in the page and where it belongs
// from its control's corner (where the control places it).
struct TCaptionPlace {
    const gui::TAppleStyleControlWidget* Control;
    QPoint InPage;
    QPoint FromControl;
};

QPoint CornerInPage(const QWidget* page, const QWidget* w) { return w->mapTo(page, QPoint(0, 0)); }

std::vector<TCaptionPlace> CaptionPlaces(QWidget* page) {
    std::vector<TCaptionPlace> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        auto* c = dynamic_cast<gui::TAppleStyleControlWidget*>(w);
        if (!c || !c->isVisibleTo(page)) continue;
        const gui::TMyBoundLabel* l = c->ApplCompLabel();
        if (!l || l->Text().empty() || !l->isVisibleTo(page)) continue;
        const TAppleStyleControlAbstract& logic = c->Logic();
        out.push_back({c, CornerInPage(page, l), QPoint(logic.LabelLeft(0), logic.LabelTop(0))});
    }
    return out;
}

std::string Text(QPoint p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; }

// The captions that do not lie where they belong from their controls (or, with `inPage`, where they lay in
// the page), one a line; empty when all are in place.
std::string MisplacedCaptions(QWidget* page, const std::vector<TCaptionPlace>& noted, bool inPage) {
    std::string out;
    for (const TCaptionPlace& p : noted) {
        const gui::TMyBoundLabel* l = p.Control->ApplCompLabel();
        const QPoint at = CornerInPage(page, l);
        const QPoint now = inPage ? at : at - CornerInPage(page, p.Control);
        const QPoint was = inPage ? p.InPage : p.FromControl;
        if (now != was)
            out += "\n  \"" + l->Text() + "\" of " + NameOf(p.Control) + " at " + Text(now) + ", not " + Text(was);
    }
    return out;
}

// A point of the page's contents where no control lies (a press there takes hold of the contents), near
// the page's middle.
QPoint GapInContents(TApplMenuPanelWidget& page) {
    const int middle = page.height() / 2;
    for (int d = 0; d < middle; ++d)
        for (int y : {middle - d, middle + d})
            for (int x = 2; x < page.width() - TScrollBarPanel::TrackHitWidth; x += 2)
                if (!page.childAt(x, y)) return {x, y};
    ADD_FAILURE() << "no gap between the controls of " << page.PanelCaption();
    return {2, middle};
}

void DragBy(TApplMenuPanelWidget& page, QPoint from, int dy) {
    QTest::mousePress(&page, Qt::LeftButton, {}, from);
    const int step = dy > 0 ? 10 : -10;
    for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step) SendMove(&page, from + QPoint(0, moved));
    QTest::mouseRelease(&page, Qt::LeftButton, {}, from + QPoint(0, dy));
}

// One move of a user that scrolls a page towards its end or back towards its start.
struct TScrollWay {
    const char* Name;
    std::function<void(TApplMenuPanelWidget& page, bool towardsEnd)> Step;
};

const TScrollWay kScrollWays[] = {
    {"the wheel",
     [](TApplMenuPanelWidget& page, bool towardsEnd) {
         SendWheel(&page, QPoint(page.width() / 2, page.height() / 2), towardsEnd ? -120 : 120);
     }},
    {"a press on the marker's track",
     [](TApplMenuPanelWidget& page, bool towardsEnd) {
         const TRectA m = page.Scroll().MarkerRect();
         QTest::mouseClick(&page, Qt::LeftButton, {},
                           QPoint((m.Left + m.Right) / 2, towardsEnd ? page.height() - 2 : 2));
     }},
    {"a drag of the marker",
     [](TApplMenuPanelWidget& page, bool towardsEnd) {
         const TRectA m = page.Scroll().MarkerRect();
         DragBy(page, QPoint((m.Left + m.Right) / 2, (m.Top + m.Bottom) / 2), towardsEnd ? 45 : -45);
     }},
    // Past either end the contents spring back.
    {"a drag of the contents",
     [](TApplMenuPanelWidget& page, bool towardsEnd) {
         DragBy(page, GapInContents(page), towardsEnd ? -150 : 150);
         EXPECT_TRUE(QTest::qWaitFor([&] { return !page.Scroll().SpringBackRunning(); }, 10000));
     }},
};

// The menus longer than the window at its start size. One is long only once an item of a grid of its first
// page is chosen (the page grows as the chosen panel shows).
struct TLongMenu {
    int Menu;
    const char* Grid = nullptr;
    int Item = 0;
};
const TLongMenu kLongMenus[] = {
    {SMMeas}, {SMEye}, {SMDisp}, {SMUsil}, {SMMath, "grdCategory", 5},  // the miscellaneous operations
};

// The long menus, in every state of their pages and whatever way they scroll: the captions move with their
// controls, step by step, and are back in their places when the page is back at its start.
TEST(SideMenuLayout, CaptionsScrollWithTheirControls) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        for (const TLongMenu& m : kLongMenus) {
            const int menu = m.Menu;
            const std::string name = SideMenuKinds()[static_cast<size_t>(menu)].Caption;
            AddNewMenu(st, menu, 1, somLeft, 1);
            QApplication::processEvents();
            TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
            ASSERT_NE(form, nullptr) << name;
            if (m.Grid) {
                auto* grid = dynamic_cast<gui::TApplButtonsGridWidget*>(form->findChild<QWidget*>(m.Grid));
                ASSERT_NE(grid, nullptr) << m.Grid;
                const TRectA r = grid->Grid().Layout().ButtonRect(m.Item);
                ClickLayoutAt(grid, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
            }
            int scrolled = 0;
            for (int p = 1; p <= form->PageCount(); ++p) {
                form->SetTopPanel(p);
                QApplication::processEvents();
                TApplMenuPanelWidget* page = form->TopPanel();
                ASSERT_NE(page, nullptr);
                ForEveryStateOfThePage(*form, *page, [&](const std::string& state) {
                    TScrollBarPanel& s = page->Scroll();
                    if (!s.isScrollingOn()) return;
                    ++scrolled;
                    const std::string at = name + " > " + page->PanelCaption() + state;
                    s.ScrollWithinEnds(-s.ScrollOffset());  // a page switch may have scrolled to its control
                    ASSERT_EQ(s.ScrollOffset(), 0) << at;
                    const std::vector<TCaptionPlace> start = CaptionPlaces(page);
                    ASSERT_FALSE(start.empty()) << at;
                    EXPECT_TRUE(MisplacedCaptions(page, start, false).empty())
                        << at << ", at the start:" << MisplacedCaptions(page, start, false);
                    for (const TScrollWay& way : kScrollWays) {
                        const std::string where = at + ", " + way.Name;
                        for (bool towardsEnd : {true, false}) {
                            for (int step = 0; step < 100; ++step) {
                                const int before = s.ScrollOffset();
                                way.Step(*page, towardsEnd);
                                const std::string misplaced = MisplacedCaptions(page, start, false);
                                EXPECT_TRUE(misplaced.empty())
                                    << where << (towardsEnd ? ", towards the end" : ", back") << ", scrolled by "
                                    << s.ScrollOffset() << ":" << misplaced;
                                if (s.ScrollOffset() == before) break;
                            }
                            if (towardsEnd) {
                                EXPECT_LT(s.ScrollOffset(), 0) << where << " does not scroll";
                            }
                        }
                        ASSERT_EQ(s.ScrollOffset(), 0) << where << " does not come back to the start";
                        EXPECT_TRUE(MisplacedCaptions(page, start, true).empty())
                            << where << ", back at the start:" << MisplacedCaptions(page, start, true);
                    }
                });
            }
            EXPECT_GT(scrolled, 0) << name << " needs a page longer than the window";
        }
    });
}

}  // namespace
}  // namespace zs
