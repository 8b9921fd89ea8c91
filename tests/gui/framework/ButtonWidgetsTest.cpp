// The button, grid and panel widgets driven offscreen with QTest: presses and keys reach the settings, a held
// Space repeats at 250/40 ms, a main command's menu lines, and the faces' geometry in pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QTest>

#include "common/DotFormat.h"
#include "framework/FrameworkTier.h"
#include "framework/HandlerKinds.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "support/BindingFaults.h"
#include "support/FakeDialogs.h"

namespace zs::test {
namespace {

// The QApplication is made by the test program's environment (ScreenWidgetTest.cpp).

class ButtonWidgetsTest : public ::testing::Test {
protected:
    // A control on the page gives only the last part of its setting's name: the group Acq set here
    // and the mnemonic Persist together reach Acq:Persist.
    ButtonWidgetsTest() {
        form.setObjectName("frmTest");
        form.resize(400, 700);
        page->setObjectName("pnlAcq");
        page->SetGroupMnemonics("Acq");
    }
    // The order of these members matters. The widgets take fw.Env and faults is built on
    // fw.BindingLog, so fw has to come first; members are destroyed in reverse, so the form and
    // its widgets go before the state they use.
    TFrameworkState fw;
    TNoBindingFaults faults{fw.BindingLog};
    QWidget form;
    // The form owns the page, and the page owns the controls the tests make on it, so no test
    // deletes them itself.
    gui::TApplMenuPanelWidget* page = new gui::TApplMenuPanelWidget(&form);
};

TEST_F(ButtonWidgetsTest, ClicksAndSpaceReachTheSetting) {
    auto* h = fw.Root.AddOnOffCommand("Acq:Persist", false, nullptr, nullptr);
    auto* b = new gui::TApplOnOffButtonWidget(fw.Env, page);
    b->setObjectName("btnPersist");
    b->SetCaption("Persist");
    b->SetMnemonics("Persist");
    form.show();
    // The press alone must change the setting; the value is read before the button is released.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_TRUE(h->GetValueForProgram());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(b->Control().Stage(), isExclusive);
    b->setFocus();
    QTest::keyPress(b, Qt::Key_Space);
    QTest::keyPress(b, Qt::Key_Space, {}, -1);  // not auto-repeat in QTest, but the flag holds it
    QTest::keyRelease(b, Qt::Key_Space);
    // The setting was on before Space, so one toggle leaves it off. Had the second press counted
    // as well, it would be on again.
    EXPECT_FALSE(h->GetValueForProgram());
    // A remote change repaints the button at once.
    fw.Root.Exec("Acq:Persist ON", false);
    // No events are processed between the remote command and this check, so the control has to
    // follow within Exec itself.
    EXPECT_TRUE(b->Control().isON());
}

TEST_F(ButtonWidgetsTest, CtrlAltRightClickCopiesTheControlsImageWithAShortHighTone) {
    auto* h = fw.Root.AddOnOffCommand("Acq:Persist", false, nullptr, nullptr);
    auto* b = new gui::TApplOnOffButtonWidget(fw.Env, page);
    b->setObjectName("btnPersist");
    b->SetCaption("Persist");
    b->SetMnemonics("Persist");
    // The expected size of the copied image comes from this geometry: 110 - 2 * 2 = 106 wide and
    // 24 - 2 * 2 = 20 high.
    b->setGeometry(10, 10, 110, 24);
    form.show();
    test::FakeDialogs dialogs;
    fw.Env.Dialogs = &dialogs;
    // Emptied first, so that an image left from earlier cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    QTest::mousePress(b, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(20, 12));
    QTest::mouseRelease(b, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(20, 12));
    // The fake dialogs live only in this test body while fw outlives it, so the pointer is taken
    // back before it would dangle.
    fw.Env.Dialogs = nullptr;
    EXPECT_FALSE(h->GetValueForProgram()) << "the copy presses nothing";
    EXPECT_EQ(dialogs.tones, (std::vector<std::pair<int, int>>{{3000, 50}}));
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(106, 20)) << "the control less two pixels each side";
}

// A fake clock for the held-key repeat.
struct FakeClock {
    // Time moves only when a test sets this. The function from fn() keeps a pointer to the clock,
    // so the clock must stay alive and in place for as long as a widget may ask it for the time.
    int64_t now = 0;
    std::function<int64_t()> fn() {
        return [this] { return now; };
    }
};

// Each accepted press or repeat toggles A, the lowest bit, so the recorded values show exactly
// when one took effect. The press at 0 gives 1, 249 is too early, 250 gives 0, 289 is too early,
// 290 (250 + 40) gives 1 and 330 gives 0.
TEST_F(ButtonWidgetsTest, HeldSpaceOnACheckGridRepeatsAt250Then40) {
    auto* h = fw.Root.AddCheckSwCommand("Acq:Show", {.ItemMnemonics = "A,B"});
    auto* g = new gui::TApplCheckBtnsGridWidget(fw.Env, page);
    g->setObjectName("grdShow");
    g->SetItems({"A", "B"});
    g->Control().SetColumns(2);
    g->SetMnemonics("Show");
    FakeClock clock;
    // Set before the key goes down, so that the hold is timed from 0 on the fake clock.
    g->SetClock(clock.fn());
    form.show();
    g->setFocus();
    std::vector<uint64_t> values;
    QTest::keyPress(g, Qt::Key_Space);
    values.push_back(h->GetValueForProgram());
    for (int64_t t : {249, 250, 289, 290, 330}) {
        clock.now = t;
        // The tick is called by hand, so the outcome depends on the fake clock and not on the
        // speed of the machine.
        g->RepeatTick();
        values.push_back(h->GetValueForProgram());
    }
    // The desktop's own repeat is ignored.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
    // The last argument of the event marks it as an auto-repeat. If the grid took it for a press,
    // the value would change from 0 to 1.
    QApplication::sendEvent(g, &repeat);
    values.push_back(h->GetValueForProgram());
    QTest::keyRelease(g, Qt::Key_Space);
    EXPECT_FALSE(g->Repeating());
    clock.now = 1000;
    // At 1000 the next repeat would be long overdue, so an unchanged value shows that the release
    // ended the hold.
    g->RepeatTick();
    values.push_back(h->GetValueForProgram());
    EXPECT_EQ(values, (std::vector<uint64_t>{1, 1, 0, 0, 1, 0, 0, 0}));
}

TEST_F(ButtonWidgetsTest, HeldSpaceRepeatsOnTheRealTimerToo) {
    int presses = 0;
    fw.Root.AddGridCommandsCommand(
        "Acq:Step", 0, [&](TAppleHandler*) { ++presses; }, "Up");
    auto* g = new gui::TApplCommandBtnsGridWidget(fw.Env, page);
    g->setObjectName("grdStep");
    g->SetItems({"Up"});
    g->SetMnemonics("Step");
    form.show();
    g->setFocus();
    QTest::keyPress(g, Qt::Key_Space);
    EXPECT_EQ(presses, 1);
    // 250 ms, then every 40 ms: wait for two repeats however long a loaded machine takes to deliver them.
    QElapsedTimer waited;
    waited.start();
    while (presses < 3 && waited.elapsed() < 10000) QTest::qWait(20);
    // At least three, not exactly three: on a slow machine one wait of 20 ms can deliver more than
    // one repeat.
    EXPECT_GE(presses, 3);
    QTest::keyRelease(g, Qt::Key_Space);
    const int held = presses;
    // 100 ms covers two repeat periods of 40 ms, so a timer still running after the release would
    // show up in the count.
    QTest::qWait(100);
    EXPECT_EQ(presses, held);
}

TEST_F(ButtonWidgetsTest, ArrowsMoveTheRingAndMouseLinesMiss) {
    auto* h = fw.Root.AddRadioSwCommand("Acq:Mode", {.ItemMnemonics = "A,B,C,D,E"});
    auto* g = new gui::TApplRadioBtnsGridWidget(fw.Env, page);
    g->setObjectName("grdMode");
    g->resize(106, 53);
    g->SetItems({"A", "B", "C", "D", "E"});
    g->Control().SetColumns(3);
    g->Control().SetByString(true);
    g->SetMnemonics("Mode");
    form.show();
    g->setFocus();
    // Buttons count from 0 and three columns give the rows A B C and D E. The ring starts on B
    // (1), Right takes it to C (2), and Down, with no button at 5, goes on to D (3).
    EXPECT_EQ(g->Control().FocusedButton(), 1);
    QTest::keyClick(g, Qt::Key_Right);
    QTest::keyClick(g, Qt::Key_Down);  // nothing below C: acts as Right
    EXPECT_EQ(g->Control().FocusedButton(), 3);
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(h->GetValueForProgram(), 3);
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(36, 10));  // the line between A and B
    EXPECT_EQ(h->GetValueForProgram(), 3);
    // Four pixels further right the same click lands on B, which shows that the miss before came
    // from the line and not from the grid ignoring the mouse.
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(h->GetValueForProgram(), 1);
}

TEST_F(ButtonWidgetsTest, MainCommandMenuHasItsLinesAndReportsTheChoice) {
    // Starts at a number that is no menu line, so the 1 at the end can only come from the
    // triggered action.
    int last = -2;
    fw.Root.AddMainMenuCommand("*DefSetup", "Keep,Reset", -1, [&](TAppleHandler* a) {
        last = static_cast<TMainCommandAppleHandler*>(a)->LastMenuItem();
    });
    auto* b = new gui::TAppleMainCommandBtnWidget(fw.Env, &form);
    b->Control().SetMenuItems({"Keep", "~Delimiter", "Reset"});
    // The command was registered without the leading colon; the button, which sits on the form and
    // not on the page with its group, reaches it through this spelling.
    b->SetMnemonics(":*DefSetup");
    // The caller owns the menu that is returned. Its actions are triggered without showing it, so
    // no popup waits for input.
    std::unique_ptr<QMenu> menu(b->MakePopupMenu());
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    // The delimiter takes a place among the actions but no item number: Reset is action 2 and yet
    // item 1, which is also the number the command reports.
    EXPECT_EQ(actions[2]->objectName(), "Item1");
    actions[2]->trigger();
    EXPECT_EQ(last, 1);
}

TEST_F(ButtonWidgetsTest, PassiveButtonsCloseTheirDialog) {
    QDialog dialog;
    auto* ok = new gui::TApplePassiveBtnWidget(fw.Env, &dialog);
    ok->Control().SetModalResult(QDialog::Accepted);
    ok->Control().SetDefault(true);
    auto* cancel = new gui::TApplePassiveBtnWidget(fw.Env, &dialog);
    cancel->move(0, 30);
    // 7 is neither Accepted (1) nor Rejected (0), so finding it as the result proves that Escape
    // went through this button and not through QDialog's own handling, which would reject.
    cancel->Control().SetModalResult(7);
    cancel->Control().SetCancel(true);
    dialog.show();
    // With Shift held, Escape must not count as the cancel key.
    QTest::keyClick(&dialog, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), 7);
    dialog.show();
    QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ButtonWidgetsTest, MenuPagesScrollTheirControlsByDragging) {
    fw.Root.AddOnOffCommand("Acq:Low", false, nullptr, nullptr);
    auto* low = new gui::TApplOnOffButtonWidget(fw.Env, page);
    low->SetMnemonics("Low");
    // 875 lies below the 700 pixels of the form, which gives the page something to scroll to.
    low->move(4, 875);
    form.show();
    page->UpdateScrollBar(true);
    ASSERT_TRUE(page->Scroll().isScrollingOn());
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(150, 600));
    QTest::mouseMove(page, QPoint(150, 400));
    // This move names the left button as held, as a drag needs. It repeats the position of the
    // move before, so the drag totals 400 - 600 = -200 and the control goes from 875 to 675.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 400), QPointF(150, 400), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(page, &move);
    EXPECT_EQ(low->y(), 675);
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(150, 400));
    EXPECT_FALSE(page->Scroll().SpringBackRunning());
}

TEST(ScrollPanelLinks, PanelsWithTheTagOfTheSameOwnerFollowButNotThoseOfTheOwnBevelPanel) {
    QWidget form;
    auto* bevelA = new gui::TBevelPanelWidget(&form);
    auto* bevelB = new gui::TBevelPanelWidget(&form);
    // A plain widget as parent makes its panel belong to another owner, whereas the bevel panels
    // are looked through: a panel on bevelB counts with those placed directly on the form.
    auto* frame = new QWidget(&form);
    auto* dragged = new gui::TApplMenuPanelWidget(bevelA);
    auto* sameBevel = new gui::TApplMenuPanelWidget(bevelA);
    auto* otherBevel = new gui::TApplMenuPanelWidget(bevelB);
    auto* onForm = new gui::TApplMenuPanelWidget(&form);
    auto* deeper = new gui::TApplMenuPanelWidget(frame);
    auto* otherTag = new gui::TApplMenuPanelWidget(&form);
    new QWidget(&form);  // a plain widget among them is no panel
    for (gui::TScrollBarPanelWidget* p : {dragged, sameBevel, otherBevel, onForm, deeper}) p->SetTag(7);
    otherTag->SetTag(8);
    dragged->Scroll().ScrollContents(-30, true);
    EXPECT_EQ(dragged->Scroll().ScrollOffset(), -30);
    EXPECT_EQ(otherBevel->Scroll().ScrollOffset(), -30);
    EXPECT_EQ(onForm->Scroll().ScrollOffset(), -30);
    EXPECT_EQ(sameBevel->Scroll().ScrollOffset(), 0) << "the panel's own bevel panel is left out";
    EXPECT_EQ(deeper->Scroll().ScrollOffset(), 0) << "another owner's panels do not follow";
    EXPECT_EQ(otherTag->Scroll().ScrollOffset(), 0);
    // Linking goes one step: the panels that followed move nothing further.
    onForm->Scroll().ScrollContents(-5, false);
    // With false as the second argument the call leaves this panel at -30, although it has the
    // same tag and followed when true was passed.
    EXPECT_EQ(otherBevel->Scroll().ScrollOffset(), -30);
}

// Faces keep the theme's geometry: a grid's neighbouring faces share one pixel column and the lines between
// rows; a value label shows the minus sign.
TEST_F(ButtonWidgetsTest, GridFacesSitWhereTheGeometrySays) {
    auto* g = new gui::TApplPassiveBtnsGridWidget(fw.Env, &form);
    g->resize(106, 29);
    g->SetItems({"A", "B", "C", "D"});
    g->Control().SetColumns(4);
    form.show();
    QImage img(g->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before the widget is drawn over it.
    img.fill(Qt::magenta);
    g->render(&img);
    // W = 26 for the first column only: faces at x = 2..29, 28..54, 53..79, 78..104 (exclusive ends).
    const QRgb bg = img.pixel(1, 14);
    // The starts of the four faces and the last column of the fourth, 103, since its end at 104 is
    // exclusive. The background to compare with is read from the picture itself, left of the first
    // face.
    for (int x : {2, 28, 53, 78, 103}) EXPECT_NE(img.pixel(x, 14), bg) << x;
    EXPECT_EQ(img.pixel(105, 14), bg);
    EXPECT_EQ(img.pixel(50, 0), bg);
}

TEST_F(ButtonWidgetsTest, LabelsShowTheSettingWithATrueMinus) {
    auto* h = fw.Root.AddLabelApplHandler("Acq:Offset", "Offset", "-5 mV", 0);
    auto* l = new gui::TApplLabelWidget(fw.Env, page);
    l->SetMnemonics("Offset");
    // The setting holds a plain hyphen, the caption the three UTF-8 bytes of U+2212. The literal
    // is split because a hex escape takes every hex digit that follows and would swallow the 5.
    EXPECT_EQ(l->Control().Caption(),
              "\xE2\x88\x92"
              "5 mV");
    h->ChangeValueFromProgram("7 mV");
    EXPECT_EQ(l->Control().Caption(), "7 mV");
}

TEST_F(ButtonWidgetsTest, AMissingPictureIsLeftOutAndReportedOnce) {
    auto* b = new gui::TApplePassiveBtnWidget(fw.Env, &form);
    b->SetCaption(std::string("Save") + kCaptionLineBreak + "PIC:no_such_picture");
    QImage img(b->size(), QImage::Format_ARGB32);
    for (int i = 0; i < 3; ++i) b->render(&img);  // paints without it every time
    // The caption names the picture in lower case, but the report is expected with the name in
    // upper case.
    faults.Expect("NO_SUCH_PICTURE");
}

}  // namespace
}  // namespace zs::test
