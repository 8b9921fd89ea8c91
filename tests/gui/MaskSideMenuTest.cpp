// The "Mask" side menu in the real main window: the group panel of Mask:CreateAs, the count editor of
// Mask:RunUntil and "Save User Mask" follow their settings at once, whoever changes them; a polygon
// drawn with the mouse on the screen has its corners under the pointer and is saved where it was clicked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "WindowFixture.h"
#include "core/SideMenuState.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "display/TotalSignalLayer.h"
#include "gui/display/ScreenWidget.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/integrity/MaskSideMenu.h"
#include "gui/signal/SettingsSideMenus.h"
#include "integrity/MaskCurrent.h"
#include "signal/SignalState.h"
#include "support/LitPixels.h"

namespace zs {
namespace {

using test::Control;

class MaskSideMenuTest : public test::WindowFixture {
protected:
    MaskSideMenuTest() : WindowFixture(true) {
        gui::RegisterMaskSideMenu();
        window = std::make_unique<gui::TMainWindow>(st);
        gui::InstallSettingsSideMenus(st, [this]() -> QWidget* { return window.get(); });
        ShowWindow();
    }
    ~MaskSideMenuTest() override {
        gui::RemoveSettingsSideMenus(st);
        window.reset();
        gui::RegisterSideMenuForm(SMMask, nullptr);
    }
    std::string Remote(const std::string& line) {
        std::string respond;
        st.Root().ExecuteStringOfCommands(line, false, respond);
        // Posted events only: a follower on a timer would not have run yet.
        QApplication::sendPostedEvents();
        return respond;
    }
    gui::TMask_SM_Apple* Open() {
        Remote("Gui:SideMenu:Left:Menu Mask");
        return dynamic_cast<gui::TMask_SM_Apple*>(window->SideMenus().Form(somLeft));
    }
    int ShownGroup(gui::TMask_SM_Apple* f) {
        int shown = -1;
        for (int g = 0; g < 3; ++g)
            if (!f->GroupPanel(g)->isHidden()) {
                if (shown >= 0) return -2;  // two at once
                shown = g;
            }
        return shown;
    }
};

TEST_F(MaskSideMenuTest, TheGroupPanelAndTheCountEditorFollowTheirSettingsAtOnce) {
    Remote("Header OFF");
    gui::TMask_SM_Apple* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ShownGroup(f), 0);
    struct TCase {
        const char* Value;
        int Group;
    };
    for (const TCase& c : {TCase{"Auto", 1}, TCase{"Edit", 2}, TCase{"Std", 0}}) {
        Remote(std::string("Mask:CreateAs ") + c.Value);
        EXPECT_EQ(ShownGroup(f), c.Group) << c.Value;
    }
    // A click on the shown panel's own grid.
    auto* grid = Control<gui::TApplRadioBtnsGridWidget>(f->GroupPanel(0), "rbgCreateAs");
    ASSERT_NE(grid, nullptr);
    const TRectA r = grid->Grid().Layout().ButtonRect(1);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QApplication::sendPostedEvents();
    EXPECT_EQ(Remote("Mask:CreateAs?"), "AUTO");
    EXPECT_EQ(ShownGroup(f), 1);

    struct TCount {
        const char* RunUntil;
        const char* Mnemonic;
        const char* Caption;
    };
    for (const TCount& c :
         {TCount{"Samples", "Mask:NSamples", "# of Samples"}, TCount{"Wfms", "Mask:NWfms", "# of Waveforms"},
          TCount{"FailedSmpls", "Mask:FailSmpls", "# of Failed Smpls"},
          TCount{"StopBtn", "Mask:FailWfms", "# of Failed Wfms"}}) {
        Remote(std::string("Mask:RunUntil ") + c.RunUntil);
        EXPECT_EQ(f->CountEditor()->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic(c.Mnemonic))
            << c.RunUntil;
        EXPECT_EQ(f->CountEditor()->ApplCompLabel()->Text(), c.Caption) << c.RunUntil;
    }
}

TEST_F(MaskSideMenuTest, SaveUserMaskIsEnabledExactlyWhileAMaskIsInForce) {
    Remote("Header OFF");
    gui::TMask_SM_Apple* f = Open();
    ASSERT_NE(f, nullptr);
    auto* save = Control<gui::TApplePassiveBtnWidget>(f, "passSaveUser");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    const std::string folder = st.Core.Folders[UserMasksFolder];
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "r.zcm") << "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\n"
                                       "Middle Value=0\nList of Polygons=1\n[Polygon 1]\nNumber of Vertex=4\n"
                                       "Vertex 1=100, 100\nVertex 2=900, 100\nVertex 3=900, 900\nVertex 4=100, 900\n";
    Remote("Mask:MaskFile r");
    Remote("Mask:TestOn ON");
    Remote("Mask:LoadUser");
    ASSERT_TRUE(st.Integrity.Mask.Image);
    EXPECT_TRUE(save->isEnabled());
    Remote("Mask:EraseMask");
    EXPECT_FALSE(save->isEnabled());
}

// The mouse on a screen window as the window system sends it: a move carries the buttons held.
void Mouse(QWidget* w, QEvent::Type t, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(t, QPointF(at), w->mapToGlobal(QPointF(at)), t == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void Hover(QWidget* w, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void ClickAt(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonPress, at, button);
    Mouse(w, QEvent::MouseButtonRelease, at, button);
}

void ClickMiddle(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    QApplication::processEvents();
}

// Where the selected vertex is drawn in the window's picture: the middle of the pixels of its colour
// (yellow), or (-1, -1) when there are none.
QPoint SelectedVertexOnScreen(QWidget* w) {
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) == 0xFFFF00u) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0) return {-1, -1};
    return {static_cast<int>(std::lround(double(sx) / n)), static_cast<int>(std::lround(double(sy) / n))};
}

// The vertices of polygon 1 of a saved user mask.
std::vector<std::pair<int, int>> SavedVertices(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    bool inFirst = false;
    std::map<int, std::pair<int, int>> v;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') inFirst = line == "[Polygon 1]";
        int k = 0, x = 0, y = 0;
        if (inFirst && std::sscanf(line.c_str(), "Vertex %d=%d, %d", &k, &x, &y) == 3) v[k] = {x, y};
    }
    std::vector<std::pair<int, int>> out;
    for (const auto& [k, xy] : v) out.push_back(xy);
    return out;
}

// On the program started on the demo, as a user draws: Create Mask "Edit Mask", Edit, Add Polygon, a press
// glided 100 pixels right, then clicks at the other corners and one beside the first.
TEST(MaskEditingOnScreen, ANewPolygonsCornersStayUnderThePointerAndAreSavedWhereClicked) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        std::string respond;
        auto remote = [&](const std::string& line) {
            respond.clear();
            st.Root().ExecuteStringOfCommands(line, false, respond);
            QApplication::processEvents();
            return respond;
        };
        // Ch1 drawn, then stopped: the corner must follow the mouse itself, not the next acquisition's look
        // at where the cursor is.
        QElapsedTimer t;
        t.start();
        while (st.Signal.SignalStatus.GetSigStatus(Ch1) < ssPainted && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GE(st.Signal.SignalStatus.GetSigStatus(Ch1), ssPainted);
        remote("Header OFF;:*RunControl Stop;:Gui:SideMenu:Left:Menu Mask");
        auto* f = dynamic_cast<gui::TMask_SM_Apple*>(window.SideMenus().Form(somLeft));
        ASSERT_NE(f, nullptr);
        test::ClickGridItem(Control<gui::TApplRadioBtnsGridWidget>(f->GroupPanel(0), "rbgCreateAs"), 2);
        ASSERT_TRUE(f->GroupPanel(2)->isVisible());
        ClickMiddle(Control<QWidget>(f->GroupPanel(2), "oobEditing"));
        ClickMiddle(Control<QWidget>(f->GroupPanel(2), "ooAddPoly"));
        const TCurrentMask& mask = st.Integrity.Mask.Current;
        ASSERT_TRUE(mask.FEditindMode);
        ASSERT_TRUE(mask.FEnteringPolygonMode);

        TScreenWidget* w = window.findChild<TScreenWidget*>();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->Screen(), nullptr);
        // The plotting area begins 21 pixels in and ends 15 before the right edge; its first and last
        // columns are quanta 0 and 4000, its top and bottom rows 1024 and 0.
        const int plotLast = w->Screen()->Width() - 36 - 1, rowLast = w->Screen()->Height() - 1;
        ASSERT_GT(plotLast, 400);
        auto quanta = [&](QPoint p) {
            return std::pair<int, int>{static_cast<int>(std::lround((p.x() - 21) * 4000.0 / plotLast)),
                                       static_cast<int>(std::lround((rowLast - p.y()) * 1024.0 / rowLast))};
        };
        const QPoint p0(21 + plotLast / 4, rowLast / 3), p1 = p0 + QPoint(100, 0), p2 = p1 + QPoint(0, rowLast / 3),
                                                         p3 = p0 + QPoint(0, rowLast / 3);
        auto under = [&](QPoint at, const char* what) {
            QApplication::processEvents();
            const QPoint v = SelectedVertexOnScreen(w);
            EXPECT_LE(std::abs(v.x() - at.x()), 1) << what << ": the corner is drawn at x " << v.x();
            EXPECT_LE(std::abs(v.y() - at.y()), 1) << what << ": the corner is drawn at y " << v.y();
        };

        // Pressed at p0 and glided 100 pixels right with the button held: the new corner follows.
        Mouse(w, QEvent::MouseButtonPress, p0);
        for (int dx = 10; dx <= 100; dx += 10) {
            Mouse(w, QEvent::MouseMove, p0 + QPoint(dx, 0));
            if (dx == 50) under(p0 + QPoint(dx, 0), "half way");
        }
        Mouse(w, QEvent::MouseButtonRelease, p1);
        under(p1, "released");
        // Clicked there to keep it, then moved down (without a button) and clicked.
        ClickAt(w, p1);
        for (int dy = 8; dy < p2.y() - p1.y(); dy += 8) Hover(w, p1 + QPoint(0, dy));
        Hover(w, p2);
        under(p2, "moved down");
        ClickAt(w, p2);
        // A tap, as on a touch screen: pressed at p3 with no move before it.
        ClickAt(w, p3);
        under(p3, "tapped");
        // A click beside the first corner closes the polygon.
        Hover(w, p0 + QPoint(2, 2));
        ClickAt(w, p0 + QPoint(2, 2));
        EXPECT_FALSE(mask.FEnteringPolygonMode);
        ClickMiddle(Control<QWidget>(f->GroupPanel(2), "oobEditing"));
        ASSERT_FALSE(mask.FEditindMode);
        ASSERT_TRUE(st.Integrity.Mask.Image);

        const std::string path = st.Core.Folders[UserMasksFolder] + "drawn.zcm";
        remote("Mask:MaskFile " + path);
        remote("Mask:SaveUser");
        const std::vector<std::pair<int, int>> clicked{quanta(p0), quanta(p1), quanta(p2), quanta(p3)};
        EXPECT_EQ(SavedVertices(path), clicked);
    });
}

// The most frequent colour of screen 1 other than black, and the share of its pixels that show it.
std::pair<uint32_t, double> CommonColour(TProgramState& st) {
    TSignalScreen* s = st.Display.Panel ? st.Display.Panel->Screen(1) : nullptr;
    if (!s) return {0, 0};
    std::map<uint32_t, int> count;
    const TSLBMP& b = s->Bitmap();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = s->Margin(); x < b.Width() - s->Margin(); ++x) ++count[b.GetSLPixels(x, y) & 0xFFFFFF];
    std::pair<uint32_t, int> best{0, 0};
    int all = 0;
    for (const auto& [c, n] : count) {
        all += n;
        if (c != 0 && n > best.second) best = {c, n};
    }
    return {best.first, all > 0 ? static_cast<double>(best.second) / all : 0};
}

// Stopped with the help page's auto mask under test: a side menu opened and closed again lays the screens
// out anew, and the composed screen shows the mask's polygons each time, as before (not only from the next
// acquisition on), with the trace drawn on them.
TEST(MaskOnScreen, AStoppedScreenKeepsItsMaskWhenASideMenuOpensOrCloses) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 730);
        QApplication::processEvents();
        auto single = [&] {
            test::Remote(st, "*RunControl Single");
            ASSERT_TRUE(test::WaitFor([&] { return test::Remote(st, "*RunControl?") == "STOP"; }));
        };
        for (const char* line : {"Header OFF", "*RunControl Stop", "Mask:TestOn ON", "Mask:CompareWith Ch1"})
            test::Remote(st, line);
        single();
        for (const char* line : {"Mask:CreateAs Auto", "Mask:Auto:DeltaX 0.2", "Mask:Auto:Deltay 0.25",
                                 "Mask:Auto:Build", "Mask:Testing ON"})
            test::Remote(st, line);
        single();
        ASSERT_TRUE(test::WaitFor([&] { return CommonColour(st).second > 0.2; }, 5000)) << "no mask on the screen";
        const uint32_t mask = CommonColour(st).first;
        const auto [pixels, columns] = test::LitPixels(st, Ch1);
        ASSERT_GT(columns, 100);
        for (const char* menu : {"Ch", "Off"}) {
            SCOPED_TRACE(menu);
            const int width = st.Display.Panel->Screen(1)->Width();
            test::Remote(st, std::string("Gui:SideMenu:Left:Menu ") + menu);
            ASSERT_TRUE(test::WaitFor([&] { return st.Display.Panel->Screen(1)->Width() != width; }, 5000))
                << "the screens were not laid out anew";
            EXPECT_TRUE(test::WaitFor(
                [&] {
                    const auto [c, share] = CommonColour(st);
                    return c == mask && share > 0.2;
                },
                5000))
                << "the mask's colour covers " << CommonColour(st).second << " of the screen";
            EXPECT_EQ(test::Remote(st, "*RunControl?"), "STOP");
            EXPECT_GE(st.Signal.SignalStatus.GetSigStatus(Ch1), ssPainted) << "the trace is drawn again";
            // Back at the first layout, the trace lights what the acquisition lit, not sparse dots of it.
            if (std::string(menu) == "Off") {
                EXPECT_TRUE(test::WaitFor([&] { return test::LitPixels(st, Ch1).second >= columns * 49 / 50; }, 5000))
                    << test::LitPixels(st, Ch1).second << " of " << columns << " columns";
                EXPECT_NEAR(test::LitPixels(st, Ch1).first, pixels, 0.1 * pixels);
            }
        }
    });
}

}  // namespace
}  // namespace zs
