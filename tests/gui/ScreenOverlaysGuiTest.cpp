// The screen copies on the clipboard, the record bars and the logo in the main window, and the "Labels"
// window, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

#include "common/Assert.h"
#include "display/DisplayServices.h"
#include "display/RecordBar.h"
#include "display/ScopeCRT.h"
#include "display/ScreenCopy.h"
#include "display/ScreenLabels.h"
#include "gui/core/FramePacer.h"
#include "gui/core/MainWindow.h"
#include "gui/display/LabelsDialog.h"
#include "gui/display/LogoWidget.h"
#include "gui/display/MemoBarWidget.h"
#include "gui/display/ScopeCRTWidget.h"
#include "gui/display/ScreenCopy.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/TimeBaser.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using gui::TMainWindow;

class ScreenOverlaysGuiTest : public ::testing::Test {
protected:
    ScreenOverlaysGuiTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        InstallModuleHooks(st);
        RegisterAllSettings(st);
        st.Root().Exec("Header OFF", false);
        gui::ScreenWidgetFactory() = [](TProgramState& s, QWidget* parent) -> QWidget* {
            return new TScopeCRTWidget(CreateScopeCRT(s), parent);
        };
        window = std::make_unique<TMainWindow>(st);
        window->show();
        window->resize(1280, 800);
        QApplication::processEvents();
    }
    ~ScreenOverlaysGuiTest() override {
        window.reset();
        gui::ScreenWidgetFactory() = nullptr;
        st.Env().Dialogs = nullptr;
    }
    std::string Remote(const std::string& line) {
        std::string respond;
        st.Root().ExecuteStringOfCommands(line, false, respond);
        QApplication::processEvents();
        return respond;
    }
    QImage Copied(const std::string& kind) {
        QGuiApplication::clipboard()->clear();
        Remote("*Copy " + kind);
        // However long a loaded machine takes to deliver the copy.
        QElapsedTimer waited;
        waited.start();
        while (QGuiApplication::clipboard()->image().isNull() && waited.elapsed() < 20000) QTest::qWait(20);
        return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    }
    QWidget* Client() { return window->centralWidget(); }
    uint32_t Background() { return st.Signal.Colors.ScreenElementValue(63) & 0xFFFFFF; }

    test::FakeDialogs dialogs;
    test::TempDir dir;
    TProgramState st;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(ScreenOverlaysGuiTest, EachCopyKindPutsItsPictureOnTheClipboard) {
    const QRect area = window->CrtRegion();
    ASSERT_GT(area.width(), 100);
    // A still screen: the copies are compared with each other (and with the window grabbed once stopped:
    // stopping changes the run-state texts).
    Remote("*RunControl Stop");
    QTest::qWait(100);
    const QImage client = Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage scope = Copied("ScopeScreen");
    ASSERT_EQ(scope.size(), area.size());
    EXPECT_EQ(scope, client.copy(area));

    const QImage whole = Copied("ClientPart");
    EXPECT_EQ(whole.size(), Client()->size());

    // Inverted for white paper: each pixel p becomes NOT (C XOR p) inside the area, and stays outside it.
    const QImage inv = Copied("InvScopeScr");

    ASSERT_EQ(inv.size(), area.size());
    const uint32_t c = Background();
    const QRgb cPixel = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    int background = 0;
    for (int y = 0; y < scope.height(); y += 7)
        for (int x = 0; x < scope.width(); x += 7) {
            const QRgb p = scope.pixel(x, y), q = inv.pixel(x, y);
            ASSERT_EQ(q & 0xFFFFFF, ~((p ^ cPixel) & 0xFFFFFF) & 0xFFFFFF) << x << "," << y;
            if ((p & 0xFFFFFF) == (cPixel & 0xFFFFFF)) {
                ++background;
                EXPECT_EQ(q & 0xFFFFFF, 0xFFFFFFu);
            }
        }
    EXPECT_GT(background, 0);  // the screen background turned white
    const QImage invClient = Copied("InvClientPart");
    ASSERT_EQ(invClient.size(), client.size());
    EXPECT_EQ(invClient.pixel(area.left() - 1 >= 0 ? area.left() - 1 : area.right() + 1, area.top()),
              client.pixel(area.left() - 1 >= 0 ? area.left() - 1 : area.right() + 1, area.top()));
    EXPECT_EQ(invClient.copy(area), inv);

    EXPECT_EQ(Copied("FullWindow").size(), window->size());
    const QImage screen = Copied("FullScreen");
    EXPECT_FALSE(screen.isNull());
    EXPECT_EQ(screen.size(), window->screen()->geometry().size());

    // The whole window is not a picture of the copy module.
    try {
        GetScreenShotBitmap(*window, *Client(), area, ssmFullWindow, c);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(e.Message().find("GetFormScreenShot"), std::string::npos);
    }
}

TEST_F(ScreenOverlaysGuiTest, NothingIsComposedForAWindowNobodySeesYetEveryCopyShowsTheCurrentScreen) {
    auto* pacer = window->findChild<gui::TFramePacer*>("FramePacer");
    ASSERT_NE(pacer, nullptr);
    int composed = 0;
    const std::function<void()> compose = pacer->BeforePaint;
    pacer->BeforePaint = [&] {
        ++composed;
        compose();
    };
    const QRect area = window->CrtRegion();
    // A white screen asked for: on the offscreen platform nobody sees the window, so no frame is
    // composed for it...
    Remote("*RunControl Stop;:Displ:TransColor:Screen 16777215");
    QTest::qWait(200);
    EXPECT_EQ(composed, 0);
    EXPECT_EQ(pacer->Painted(), 0);
    EXPECT_GT(pacer->Unseen(), 0);
    // ... yet each copy shows it: the one rendered from the widgets and the one read from the screen.
    const QImage scope = Copied("ScopeScreen");
    ASSERT_EQ(scope.size(), area.size());
    EXPECT_EQ(scope.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    const QImage screen = Copied("FullScreen");
    const QPoint at = Client()->mapToGlobal(area.topLeft() + QPoint(2, 2)) - window->screen()->geometry().topLeft();
    ASSERT_TRUE(screen.rect().contains(at));
    EXPECT_EQ(screen.pixel(at) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(composed, 1) << "the screen copy composes what waits, once";
}

TEST_F(ScreenOverlaysGuiTest, TheRecordBarsAreOnScreenUnderTheScreens) {
    TScopeCRT& p = *st.Display.Panel;
    const TRecordBarPlacement b = p.RecordBar(0);
    ASSERT_TRUE(b.Visible);
    TMemoBarWidget* bar = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* m = dynamic_cast<TMemoBarWidget*>(w)) bar = bar ? bar : m;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(b.Left, b.Top, b.Width, b.Height));
    EXPECT_TRUE(bar->isVisible());
    // A timebase change reaches the bar through the acquisition's update.
    Remote("TB:TrigPos 50");
    UpdateMemoBars(st);
    QApplication::processEvents();
    const QImage img = bar->grab().toImage();
    TMyMemoBar& logic = p.MemoBar(0);
    logic.CalcGeometry();
    EXPECT_EQ(img.pixel(logic.AbscTrig(), 5) & 0xFFFFFF, 0x80C0FFu);  // the trigger mark, light blue
}

// A hint lies over the screens. A relayout that makes the screens anew (a format, a calibration's
// set-ups) keeps it over them in the composed window, its whole box and text, instead of leaving only the
// part left of the screen's edge.
TEST_F(ScreenOverlaysGuiTest, AHintStaysOverScreensMadeAnew) {
    const std::string text = "Zir5800 ver 4_5_131 (2020-06-25)";
    st.Core.Hints.AddHint(text, 0, false, htInfo);
    QApplication::processEvents();
    QLabel* hint = nullptr;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text().toStdString() == text) hint = l;
    ASSERT_NE(hint, nullptr);
    const uint32_t pale = 0xFFFFCCu;  // the info hint's background
    auto hintShown = [&] {
        QApplication::processEvents();
        const QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect r(hint->mapTo(window.get(), QPoint(0, 0)), hint->size());
        int hits = 0, all = 0;
        for (int x = r.left(); x <= r.right(); x += 4)
            for (int y = r.top(); y <= r.bottom(); y += 2, ++all)
                if ((img.pixel(x, y) & 0xFFFFFF) == pale) ++hits;
        return all > 0 && hits > all / 2;
    };
    ASSERT_TRUE(hintShown()) << "before any relayout";
    for (const char* format : {"2YT", "YT", "4YT", "YT"}) {
        Remote(std::string("Displ:Format ") + format);
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->text().toStdString() == text) hint = l;
        EXPECT_TRUE(hintShown()) << format;
    }
}

TEST_F(ScreenOverlaysGuiTest, TheLogoShowsOnAWideMeasurementArea) {
    QWidget* area = window->Part("ResultPageArea");
    ASSERT_NE(area, nullptr);
    area->resize(1200, 80);
    ShowOrHideLogo(area, 0);
    TLogoWidget* logo = nullptr;
    for (QObject* o : area->children())
        if (auto* l = dynamic_cast<TLogoWidget*>(o)) logo = l;
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->geometry(), QRect(939, 2, 256, 64));
    EXPECT_FALSE(logo->isHidden());
    area->resize(880, 80);
    ShowOrHideLogo(area, 0);
    EXPECT_TRUE(logo->isHidden());
}

TEST_F(ScreenOverlaysGuiTest, TheLabelsWindowEditsTheChosenSourcesLabel) {
    gui::TfrmLabels form(st, window.get());
    form.show();
    QApplication::processEvents();
    // The source list offers the sources that are switched on.
    st.Signal.SignalSources.SetEnablity(5, true);
    Remote("Label:Source F2");
    ASSERT_EQ(LabelSource(st), 5);
    gui::TApplePassiveBtnWidget* add = form.Button("pbAddLabel");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(LabelText(st, 5), st.Signal.Signal(5).SignalFullName());
    EXPECT_EQ(Remote("Label:F2:View?"), "ON");
    EXPECT_FALSE(form.Button("pbAddLabel")->isEnabled());
    EXPECT_TRUE(form.Button("pbDeleteLabel")->isEnabled());
    // The edit box shows while editing (the name "Add Label" gave is to be typed over); typing sets the
    // source's text.
    EXPECT_FALSE(form.EditBox()->isHidden());
    st.Display.Labels.Edit->ChangeValueFromProgram(false);
    QApplication::processEvents();
    EXPECT_TRUE(form.EditBox()->isHidden());
    st.Display.Labels.Edit->ChangeValueFromProgram(true);
    QApplication::processEvents();
    EXPECT_FALSE(form.EditBox()->isHidden());
    auto* edit = static_cast<QLineEdit*>(form.EditBox());
    edit->selectAll();
    QTest::keyClicks(edit, "Probe A");
    EXPECT_EQ(LabelText(st, 5), "Probe A");
    // Another source closes the edit box and rebinds the panel.
    st.Signal.SignalSources.SetEnablity(2, true);
    Remote("Label:Source Ch3");
    ASSERT_EQ(LabelSource(st), 2);
    EXPECT_TRUE(form.EditBox()->isHidden());
    EXPECT_TRUE(form.Button("pbAddLabel")->isEnabled());
    gui::TApplePassiveBtnWidget* right = form.Button("pbRightAll");
    QTest::mouseClick(right, Qt::LeftButton, {}, right->rect().center());
    EXPECT_EQ(Remote("Label:M3:HorPos?"), "RIGHT");
}

// What is typed at the "Label Text" field becomes the label's text: a click into the field opens it (with
// "Add Label" first while the source has none), "Add Label" opens it with the name it gives selected, and
// every key after that goes into the text until "Change Label Text" closes it.
TEST_F(ScreenOverlaysGuiTest, TheLabelsWindowKeepsWhatIsTypedAtTheLabelText) {
    gui::TfrmLabels form(st, window.get());
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    ASSERT_EQ(LabelSource(st), 0);
    QWidget* field = form.findChild<QWidget*>("lblLabelText");
    ASSERT_NE(field, nullptr);
    auto* editSwitch = dynamic_cast<gui::TApplOnOffButtonWidget*>(form.findChild<QWidget*>("ApplOnOffButton4"));
    ASSERT_NE(editSwitch, nullptr);
    // Keys go where the focus is, as a user's do.
    auto type = [&](const char* text) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClicks(at ? at : &form, text);
        QApplication::processEvents();
    };
    auto click = [](QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    };
    auto shown = [&] { return dynamic_cast<gui::TApplLabelWidget*>(field)->Control().Caption(); };

    // Into the empty field, before "Add Label".
    click(field);
    type("Probe A");
    EXPECT_EQ(Remote("Label:Ch1:Text?"), "Probe A");
    EXPECT_EQ(Remote("Label:Ch1:View?"), "ON");
    click(editSwitch);
    EXPECT_TRUE(form.EditBox()->isHidden());
    EXPECT_EQ(shown(), "Probe A");

    // After "Add Label": the name it gives is replaced by what is typed, and the text follows every key.
    click(form.Button("pbDeleteLabel"));
    ASSERT_EQ(LabelText(st, 0), "");
    click(form.Button("pbAddLabel"));
    EXPECT_FALSE(form.EditBox()->isHidden());
    type("Clock");
    EXPECT_EQ(LabelText(st, 0), "Clock");
    type(" in");
    EXPECT_EQ(Remote("Label:Ch1:Text?"), "Clock in");
    click(editSwitch);
    EXPECT_EQ(shown(), "Clock in");
    // A click into a field that has a text opens it again.
    click(field);
    ASSERT_FALSE(form.EditBox()->isHidden());
    QTest::keyClick(form.EditBox(), Qt::Key_End);
    type("put");
    EXPECT_EQ(LabelText(st, 0), "Clock input");
}

}  // namespace
}  // namespace zs
