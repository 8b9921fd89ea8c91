// The main window from the keyboard and its toolbar's marks, on the program started on the simulated
// instrument: Tab goes round the left side menu, the permanent strip, the toolbar and the right side menu
// (the system strip's command buttons have their shortcuts and stay out of it), the arrows reach every
// toolbar button and Space or Enter opens its menu, and the toolbar marks the buttons of the menus shown,
// however they were opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "StartedWindow.h"
#include "core/ModelTable.h"
#include "core/SideMenuState.h"
#include "framework/controls/ButtonGrids.h"
#include "gui/core/MainWindow.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/program/SideMenuFrame.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"

namespace zs {
namespace {

using test::Remote;

void Start(gui::TMainWindow& window, TProgramState& st, const char* placement) {
    window.resize(1280, 730);
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    Remote(st, std::string("Displ:SideMenu ") + placement);
}

gui::TApplCheckBtnsGridWidget* Toolbar(gui::TMainWindow& window) {
    return dynamic_cast<gui::TApplCheckBtnsGridWidget*>(window.Part("Toolbar")->findChild<QWidget*>("ToolbarButtons"));
}

std::string Caption(gui::TApplCheckBtnsGridWidget* bar, int button) {
    return bar->Grid().FaceOf(button, isUp).Caption.Caption;
}

// The captions of the toolbar buttons marked now.
std::set<std::string> Marked(gui::TMainWindow& window) {
    gui::TApplCheckBtnsGridWidget* bar = Toolbar(window);
    std::set<std::string> out;
    for (int i = 0; i < bar->Grid().GetButtonsCount(); ++i)
        if (bar->Control().DownedBtns() & (uint64_t{1} << i)) out.insert(Caption(bar, i));
    return out;
}

// The toolbar caption of each menu, by the menu's own header caption.
const std::map<std::string, std::string>& ToolbarCaptionOfHeader() {
    static const std::map<std::string, std::string> m{
        {"Channels", "Channel"}, {"Acquire", "Acquire"},  {"Trigger", "Trigger"},
        {"Display", "Display"},  {"Save/Recall", "Save"}, {"Marker", "Marker"},
        {"Measure", "Measure"},  {"Mathematics", "Math"}, {"Histogram", "Histogram"},
        {"Eye Diagram", "Eye"},  {"Mask Test", "Mask"},   {"PPG", "PPG"},
        {"AWG", "AWG"},          {"TDR/TDT", "TDR/TDT"},  {"Optic", "Optics"},
        {"Utility", "Utility"}};
    return m;
}

std::string HeaderCaption(gui::TAppleSideMenuForm* form) {
    if (!form || !form->HotPanel()) return "";
    QLabel* l = form->HotPanel()->findChild<QLabel*>();
    return l ? l->text().toStdString() : "";
}

// The toolbar captions the shown menus should mark.
std::set<std::string> ShownMenusCaptions(gui::TMainWindow& window) {
    std::set<std::string> out;
    for (int side : {somLeft, somRight})
        if (gui::TAppleSideMenuForm* f = window.SideMenus().Form(side); f && f->isVisible())
            out.insert(ToolbarCaptionOfHeader().at(HeaderCaption(f)));
    return out;
}

enum TPart { pLeft, pPermanent, pToolbar, pRight, pElsewhere };

TPart PartOf(gui::TMainWindow& window, QWidget* w) {
    if (window.SideMenus().Form(somLeft) && window.SideMenus().Form(somLeft)->isAncestorOf(w)) return pLeft;
    if (window.SideMenus().Form(somRight) && window.SideMenus().Form(somRight)->isAncestorOf(w)) return pRight;
    if (window.Part("PermanentStrip")->isAncestorOf(w)) return pPermanent;
    if (window.Part("Toolbar")->isAncestorOf(w)) return pToolbar;
    return pElsewhere;
}

// The widgets the key takes the focus to, once round, from the first one of the left side menu it reaches.
std::vector<QWidget*> Round(gui::TMainWindow& window, Qt::Key key) {
    std::vector<QWidget*> seen;
    for (int i = 0; i < 400; ++i) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &window, key);
        QWidget* now = QApplication::focusWidget();
        if (!now) break;
        if (!seen.empty() && now == seen.front()) {
            for (size_t k = 0; k < seen.size(); ++k)
                if (PartOf(window, seen.front()) != pLeft || PartOf(window, seen.back()) == pLeft)
                    std::rotate(seen.begin(), seen.begin() + 1, seen.end());
            return seen;
        }
        seen.push_back(now);
    }
    ADD_FAILURE() << "no round after " << seen.size() << " keys";
    return seen;
}

std::string Names(const std::vector<QWidget*>& ws) {
    std::string s;
    for (QWidget* w : ws) s += w->objectName().toStdString() + " ";
    return s;
}

// The parts a round passes through, one entry for each stretch of widgets of one part.
std::vector<TPart> Stretches(gui::TMainWindow& window, const std::vector<QWidget*>& round) {
    std::vector<TPart> parts;
    for (QWidget* w : round)
        if (parts.empty() || parts.back() != PartOf(window, w)) parts.push_back(PartOf(window, w));
    return parts;
}

TEST(MainWindowKeyboard, TabGoesRoundTheSideMenusThePermanentStripAndTheToolbarInOrder) {
    test::WithStartedWindow(
        [&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
            Start(window, st, "Both");
            const std::vector<QWidget*> round = Round(window, Qt::Key_Tab);
            SCOPED_TRACE("Tab: " + Names(round));
            EXPECT_EQ(Stretches(window, round), (std::vector<TPart>{pLeft, pPermanent, pToolbar, pRight}));
            std::vector<std::string> left, permanent;
            for (QWidget* w : round) {
                const std::string name = w->objectName().toStdString();
                if (PartOf(window, w) == pLeft) left.push_back(name);
                if (PartOf(window, w) == pPermanent) permanent.push_back(name);
                // The main commands have their keys (F5, F6, F7, F10, Shift+F1) and their menu entries.
                EXPECT_FALSE(window.Part("SystemStrip")->isAncestorOf(w)) << name;
            }
            // A side menu from its header down; the permanent strip column by column.
            ASSERT_GE(left.size(), 4u);
            EXPECT_EQ(std::vector<std::string>(left.begin(), left.begin() + 3),
                      (std::vector<std::string>{"Help_Button", "Close_Button", "Panels_Selector"}));
            std::vector<std::string> columns;
            for (int ch = 1; ch <= ModelChannelCount(st); ++ch)
                for (const char* f : {"btnCh%1", "edCh%1Scale", "edCh%1Knob"})
                    columns.push_back(QString(f).arg(ch).toStdString());
            for (const char* n :
                 {"PosDelaySelector", "edTimePerDiv", "edPositionDelay", "TriggerSourceButtons", "edTriggerLevel"})
                columns.push_back(n);
            EXPECT_EQ(permanent, columns);

            // Shift+Tab goes the same round backwards.
            std::vector<QWidget*> back = Round(window, Qt::Key_Backtab);
            std::reverse(back.begin(), back.end());
            const auto at = std::find(back.begin(), back.end(), round.front());
            ASSERT_NE(at, back.end()) << "Shift+Tab: " << Names(back);
            std::rotate(back.begin(), at, back.end());
            EXPECT_EQ(Names(back), Names(round));
        },
        tou_TS5145);
}

// From the toolbar the arrows reach every button it offers (the generator and converter buttons stay
// disabled on every model, TDR/TDT among them), and Space or Enter opens the button's menu.
TEST(MainWindowKeyboard, TheArrowsReachEveryToolbarButtonAndSpaceOrEnterOpensItsMenu) {
    test::WithStartedWindow(
        [&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
            Start(window, st, "Left");
            gui::TApplCheckBtnsGridWidget* bar = Toolbar(window);
            ASSERT_NE(bar, nullptr);
            for (int i = 0; i < 60 && QApplication::focusWidget() != bar; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), bar) << "Tab never reaches the toolbar";
            TApplButtonsGrid& g = bar->Grid();
            for (int i = 0; i < 20; ++i) QTest::keyClick(bar, Qt::Key_Left);
            std::set<std::string> reached{Caption(bar, g.FocusedButton())};
            for (int i = 0; i < 20; ++i) {
                QTest::keyClick(bar, Qt::Key_Right);
                reached.insert(Caption(bar, g.FocusedButton()));
            }
            std::set<std::string> offered;
            for (int i = 0; i < g.GetButtonsCount(); ++i)
                if (!g.IsButtonDisabled(i)) offered.insert(Caption(bar, i));
            EXPECT_EQ(reached, offered);
            EXPECT_TRUE(offered.count("Save") && !offered.count("TDR/TDT"));

            // Each offered button from the last one back, every other one with Enter.
            int n = 0;
            for (int i = 0; i < 20; ++i, QTest::keyClick(bar, Qt::Key_Left)) {
                const std::string caption = Caption(bar, g.FocusedButton());
                if (!offered.count(caption)) continue;
                offered.erase(caption);
                QTest::keyClick(bar, n++ % 2 ? Qt::Key_Return : Qt::Key_Space);
                SCOPED_TRACE(caption);
                gui::TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
                ASSERT_NE(form, nullptr);
                EXPECT_EQ(ToolbarCaptionOfHeader().at(HeaderCaption(form)), caption);
                EXPECT_EQ(Marked(window), std::set<std::string>{caption});
                EXPECT_EQ(QApplication::focusWidget(), bar);
            }
            EXPECT_TRUE(offered.empty()) << offered.size() << " buttons left unpressed";
        },
        tou_TS5145);
}

// Every menu a remote client can open, on either side, marks its own toolbar button, on every model.
TEST(MainWindowKeyboard, TheToolbarMarksTheMenusOpenedFromOutside) {
    for (int model : {0, static_cast<int>(tou_TS5145)}) {
        test::WithStartedWindow(
            [&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
                SCOPED_TRACE("model " + std::to_string(st.Core.Identity.ModelCode));
                Start(window, st, "Both");
                for (const char* side : {"Left", "Right"})
                    for (const char* menu : {"Ch", "Acq", "Trig", "Displ", "Save", "Mark", "Meas", "Math", "Hist",
                                             "Eye", "Mask", "PPG", "Util"}) {
                        Remote(st, std::string("Gui:SideMenu:") + side + ":Menu " + menu);
                        SCOPED_TRACE(std::string(side) + " " + menu);
                        const gui::TAppleSideMenuForm* f = window.SideMenus().Form(side[0] == 'L' ? somLeft : somRight);
                        ASSERT_NE(f, nullptr);
                        EXPECT_EQ(Marked(window), ShownMenusCaptions(window));
                    }
                // A side closed takes its mark with it.
                Remote(st, "Gui:SideMenu:Left:Menu Off");
                EXPECT_EQ(Marked(window), std::set<std::string>{"Utility"});
            },
            model);
    }
}

}  // namespace
}  // namespace zs
