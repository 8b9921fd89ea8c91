// The value editor's widget driven offscreen: it shows its numeric setting and follows a remote change,
// takes typed values with unit suffixes, steps while an arrow key or a step button is held (once at
// once, again after 250 ms, then every 40 ms), switches between mouse and key stepping, and takes the
// menu's and the keys' minimum, middle and maximum.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MenuPanelStandIn.h"
#include "framework/EditApplHandler.h"
#include "gui/framework/ApplEditorWidget.h"
#include "support/BindingFaults.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

// A numeric setting that records the step commands the editor sends.
class TRecordingEdit : public TProtoEditApplHandler {
public:
    TRecordingEdit() : TProtoEditApplHandler("Rec", nullptr, nullptr) {}
    std::vector<std::string> Calls;
    bool GetMiddleD() override { return false; }
    double GetYSpeed() override { return 1.0; }
    bool WithoutFineStep() override { return false; }
    void MakeMinMidMaxValueFormSwitcher(TAMinMidMax w) override { Calls.push_back("mmm" + std::to_string(w)); }
    std::string GetStringOfResult(bool) override { return "1.00 V"; }
    void SetChangingCommand(TAEditHandlerChangingCommand c, int n) override {
        Calls.push_back("cmd" + std::to_string(c) + "x" + std::to_string(n));
    }
    void SetValueFromSwitcher(double v) override { Calls.push_back("set" + std::to_string(v)); }
    TEditProgressType GetBehavProgrType() override { return teptPositive; }
    double GetBehavProgrValue() override { return 40; }
    long Count(const std::string& call) const { return std::count(Calls.begin(), Calls.end(), call); }
};

QAction* MenuAction(gui::TApplEditorWidget& w, const char* text) {
    for (QAction* a : w.Menu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

class ValueEditorWidgetTest : public SettingsFixture {
protected:
    ValueEditorWidgetTest() {
        headerOff();
        scale = root().AddDoubleNewEditSwCommand("Ch1:Scale", {.Atom = 1e-6,
                                                               .FineStep = 0.01,
                                                               .CoarseStep = 0.1,
                                                               .Max = 1e7,
                                                               .Mid = 0,
                                                               .Min = -1e7,
                                                               .ResultDigits = 4,
                                                               .MegaMicro = ammBoth,
                                                               .Dimension = "V",
                                                               .InitVal = 1});
        rec = root().AddHandler("Ch1:Rec", std::make_shared<TRecordingEdit>());
        form.setObjectName("frmTest");
        form.resize(300, 120);
        panel = new TMenuPanelStandIn(&form, "Ch1");
        panel->setGeometry(0, 0, 300, 120);
        ed = new gui::TApplEditorWidget(panel, env(), &state.Framework.Editors);
        ed->setObjectName("edScale");
        ed->setGeometry(10, 30, 105, 45);
        ed->SetMnemonics("Scale");
        form.show();
        ed->setFocus();
        QApplication::processEvents();
    }

    QPoint ButtonCentre(int i) const {
        const TScreenRect& b = ed->Kind().Geometry().Buttons[i];
        return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    }

    TNoBindingFaults faults{state.BindingLog()};
    TDoubleEditApplHandler* scale = nullptr;
    TRecordingEdit* rec = nullptr;
    QWidget form;
    TMenuPanelStandIn* panel = nullptr;
    gui::TApplEditorWidget* ed = nullptr;
};

TEST_F(ValueEditorWidgetTest, ShowsItsSettingAndFollowsARemoteChange) {
    ASSERT_EQ(ed->Logic().MyHandler(), scale);
    EXPECT_EQ(ed->Editor().Caption(), EditorShownText(scale->GetStringOfResult(false)));
    exec("Ch1:Scale -0.25");
    const std::string shown = ed->Editor().Caption();
    EXPECT_EQ(shown, EditorShownText(scale->GetStringOfResult(false))) << "followed within the change itself";
    EXPECT_NE(shown.find("\xE2\x88\x92"), std::string::npos) << "a minus sign, not a hyphen: " << shown;
    // The height is the layout's whatever the form asks; painting draws the face without complaint.
    ed->resize(120, 90);
    EXPECT_EQ(ed->height(), 45);
    EXPECT_FALSE(ed->grab().isNull());
}

TEST_F(ValueEditorWidgetTest, TypedValuesWithUnitSuffixes) {
    struct TCase {
        const char* keys;
        bool enter;
        double expected;  // the setting's value afterwards
        bool stillTyping;
    } cases[] = {
        {"1.5m", false, 0.0015, false}, {"5M", false, 5e6, false},  // capital M is mega
        {"250u", false, 250e-6, false}, {"-2k", false, -2000, false},
        {"3", true, 3, false},          {"1e", true, 3, true},  // unfinished: stays in typed entry, the value is kept
    };
    for (const TCase& c : cases) {
        QTest::keyClick(ed, Qt::Key_Escape);
        QTest::keyClicks(ed, c.keys);
        if (c.enter) QTest::keyClick(ed, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), c.expected) << c.keys;
        EXPECT_EQ(ed->Editor().DirectEnter(), c.stillTyping) << c.keys;
    }
    // Escape leaves typed entry and shows the setting's text again.
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_FALSE(ed->Editor().DirectEnter());
    EXPECT_EQ(ed->Editor().Caption(), EditorShownText(scale->GetStringOfResult(false)));
}

TEST_F(ValueEditorWidgetTest, ACharacterThatCannotBeTypedIsRefusedWithABeep) {
    int beeps = 0;
    ed->Editor().View.Beep = [&] { ++beeps; };
    QTest::keyClicks(ed, "1.2.");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ed->Editor().DirectEnteredString(), "1.2");
}

TEST_F(ValueEditorWidgetTest, AHeldArrowKeyStepsAtOnceAfter250MsThenEvery40Ms) {
    ed->SetMnemonics("Rec");
    ASSERT_EQ(ed->Logic().MyHandler(), rec);
    rec->Calls.clear();
    QTest::keyPress(ed, Qt::Key_Up);
    EXPECT_EQ(rec->Calls, (std::vector<std::string>{"cmd7x1", "cmd0x1"})) << "start, then one coarse step up";
    EXPECT_TRUE(ed->RepeatTimer().isActive());
    EXPECT_EQ(ed->RepeatTimer().interval(), 250);
    // The keyboard's own repeat does not step: the repeat timer does.
    QTest::sendKeyEvent(QTest::KeyAction::Press, ed, Qt::Key_Up, QString(), Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(ed, &repeat);
    EXPECT_EQ(rec->Count("cmd0x1"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(rec->Count("cmd4x1") >= 2, 10000);
    EXPECT_EQ(ed->RepeatTimer().interval(), 40);
    QTest::keyRelease(ed, Qt::Key_Up);
    EXPECT_FALSE(ed->RepeatTimer().isActive());
    EXPECT_EQ(rec->Calls.back(), "cmd5x1") << "stop";
}

TEST_F(ValueEditorWidgetTest, AnArrowKeyTakesOverFromTheMouseAndGivesBack) {
    ed->SetMnemonics("Rec");
    rec->Calls.clear();
    QTest::mousePress(ed, Qt::LeftButton, Qt::NoModifier, ButtonCentre(4));
    EXPECT_EQ(rec->Calls, (std::vector<std::string>{"cmd7x1", "cmd0x1"})) << "coarse up";
    EXPECT_TRUE(ed->Editor().ButtonPressed(4));
    rec->Calls.clear();
    QTest::keyPress(ed, Qt::Key_Left);
    EXPECT_EQ(rec->Calls, (std::vector<std::string>{"cmd7x1", "cmd3x1"})) << "fine down";
    EXPECT_TRUE(ed->Editor().ButtonPressed(0));
    rec->Calls.clear();
    QTest::keyRelease(ed, Qt::Key_Left);
    EXPECT_EQ(rec->Calls, (std::vector<std::string>{"cmd7x1", "cmd0x1"})) << "back to coarse up";
    QTest::mouseRelease(ed, Qt::LeftButton, Qt::NoModifier, ButtonCentre(4));
    EXPECT_EQ(rec->Calls.back(), "cmd5x1");
    EXPECT_EQ(ed->Editor().ControlStatus(), csOff);
    EXPECT_FALSE(ed->RepeatTimer().isActive());
}

TEST_F(ValueEditorWidgetTest, ADragOnTheStripDecidesItsDirectionThenStepsEveryTenPixels) {
    ed->SetMnemonics("Rec");
    rec->Calls.clear();
    const TScreenRect& strip = ed->Kind().Geometry().Strip;
    const QPoint start((strip.Left + strip.Right) / 2, (strip.Top + strip.Bottom) / 2);
    auto move = [&](QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(QEvent::MouseMove, at, ed->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(ed, &e);
    };
    move(start, Qt::NoButton);
    EXPECT_TRUE(ed->Editor().InProgressBarZone());
    EXPECT_EQ(ed->cursor().shape(), Qt::SizeAllCursor);
    QTest::mousePress(ed, Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(ed->Editor().ProgressBarCaptured());
    move(start - QPoint(0, 8), Qt::LeftButton);
    EXPECT_EQ(ed->Editor().MouseDirection(), tmdVert);
    EXPECT_TRUE(rec->Calls.empty()) << "the decision makes no step";
    move(start - QPoint(0, 18), Qt::LeftButton);
    EXPECT_EQ(rec->Calls, (std::vector<std::string>{"cmd0x1"})) << "ten pixels up: one coarse step up";
    QTest::mouseRelease(ed, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 18));
    EXPECT_FALSE(ed->Editor().ProgressBarCaptured());
}

TEST_F(ValueEditorWidgetTest, MenuAndKeysTakeMinimumMiddleAndMaximum) {
    MenuAction(*ed, "Max")->trigger();
    EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), 1e7);
    MenuAction(*ed, "Min")->trigger();
    EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), -1e7);
    MenuAction(*ed, "Mid")->trigger();
    EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), 0);
    QTest::keyClick(ed, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), 1e7);
    QTest::keyClick(ed, Qt::Key_End);
    EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), -1e7);
    // A press on the middle button asks for the middle value once and does not repeat.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, ButtonCentre(2));
    EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), 0);
    EXPECT_FALSE(ed->RepeatTimer().isActive());
}

// The middle of a face, between its 10-pixel corners, is the theme cell's middle stretched: one colour
// along each row. Counts the pixels there that differ from the row's first, outside the columns
// [keepLeft, keepRight) where a picture belongs.
int PixelsDrawnOverFace(const QImage& img, const TScreenRect& face, int keepLeft = 0, int keepRight = 0) {
    int n = 0;
    for (int y = face.Top; y < face.Bottom; ++y) {
        const QRgb plain = img.pixel(face.Left + 10, y);
        for (int x = face.Left + 10; x < face.Right - 10; ++x)
            if ((x < keepLeft || x >= keepRight) && img.pixel(x, y) != plain) ++n;
    }
    return n;
}

TEST_F(ValueEditorWidgetTest, StepButtonsAndTheStripOfADisabledEditorCarryNoText) {
    // Wide editors, so that a step button has plain face on both sides of its centred arrow; the large
    // one is the editor of the large-value window.
    for (const bool kingSize : {false, true}) {
        SCOPED_TRACE(kingSize ? "large editor" : "editor");
        gui::TApplEditorWidget wide(panel, env(), &state.Framework.Editors, kingSize);
        wide.setGeometry(0, 0, kingSize ? 400 : 300, EditorDefaultHeight(kingSize));
        wide.SetMnemonics("Scale");
        wide.show();
        QApplication::processEvents();
        const TEditorGeometry& g = wide.Kind().Geometry();
        ASSERT_GT(g.Buttons[0].Right - g.Buttons[0].Left, 60);
        for (const bool enabled : {true, false}) {
            SCOPED_TRACE(enabled ? "enabled" : "disabled");
            scale->SetDisabled(!enabled);
            QApplication::processEvents();
            ASSERT_EQ(wide.isEnabled(), enabled);
            const QImage img = wide.grab().toImage();
            for (int i : {0, 4}) {
                const TScreenRect& b = g.Buttons[i];
                const int centre = (b.Left + b.Right) / 2;
                // The arrow is a 20-pixel picture in the middle of its button; the rest is plain face.
                EXPECT_EQ(PixelsDrawnOverFace(img, b, centre - 12, centre + 12), 0) << "step button " << i;
                EXPECT_GT(PixelsDrawnOverFace(img, b), 0) << "step button " << i << " shows its arrow";
            }
            if (!enabled) {
                // The step buttons are drawn over the strip's last rows.
                TScreenRect strip = g.Strip;
                strip.Bottom = g.Buttons[0].Top;
                EXPECT_EQ(PixelsDrawnOverFace(img, strip), 0) << "the strip of a disabled editor";
            }
        }
        scale->SetDisabled(false);
    }
}

TEST_F(ValueEditorWidgetTest, ASettingOfAnotherKindIsABindingFaultAndChangesNothing) {
    root().AddOnOffCommand("Ch1:On", false, nullptr, nullptr);
    const std::string before = ed->Editor().Caption();
    ed->SetMnemonics("On");
    faults.Expect("not a numeric");
    EXPECT_EQ(ed->Editor().Caption(), before);
    QTest::keyClick(ed, Qt::Key_Up);
    QTest::keyClicks(ed, "2k");
    EXPECT_DOUBLE_EQ(scale->GetValueForProgram(), 1) << "nothing reached any setting";
}

}  // namespace
}  // namespace zs::test
