// The calculator keypad opened from an editor's menu, driven offscreen: its keys type into its own editor
// bound to the caller's setting, a suffix key commits and closes with OK, Enter commits even while the
// keypad's editor has the focus, and Cancel takes back everything done on the keypad in one undo step.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "framework/controls/CalculatorKeypad.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/CalculatorForm.h"
#include "support/BindingFaults.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

class CalculatorFormTest : public SettingsFixture {
protected:
    CalculatorFormTest() {
        headerOff();
        RegisterCalculatorCommands(state);
        gui::InstallCalculatorForm(state);
        level = root().AddDoubleNewEditSwCommand("Trig:Level", {.Atom = 0.001,
                                                                .FineStep = 0.01,
                                                                .CoarseStep = 0.1,
                                                                .Max = 1e6,
                                                                .Mid = 0,
                                                                .Min = -1e6,
                                                                .ResultDigits = 4,
                                                                .MegaMicro = ammBoth,
                                                                .Dimension = "V",
                                                                .InitVal = 1});
        form.setObjectName("frmTrig");
        ed = new gui::TApplEditorWidget(&form, env(), &state.Framework.Editors);
        ed->setObjectName("edLevel_FloatComp");
        ed->SetMnemonics("Trig:Level");
        form.show();
    }
    ~CalculatorFormTest() override { state.Framework.Editors.Calc.Form.reset(); }

    // Opens the keypad from the editor's menu and plays `keys` on it once it is shown; answers when it closed.
    void RunKeypad(const std::function<void(gui::TCalc_SM_Apple&)>& keys) {
        bool played = false;
        QTimer::singleShot(0, [&] {
            auto* calc = dynamic_cast<gui::TCalc_SM_Apple*>(state.Framework.Editors.Calc.Form.get());
            ASSERT_NE(calc, nullptr);
            ASSERT_TRUE(calc->isVisible());
            played = true;
            keys(*calc);
            // A key sequence that did not close the keypad must not hang the test.
            if (calc->isVisible()) {
                ADD_FAILURE() << "the keypad is still open";
                calc->done(2);
            }
        });
        for (QAction* a : ed->Menu()->actions())
            if (a->text() == "Calculator") a->trigger();
        EXPECT_TRUE(played);
    }
    static void Click(gui::TCalc_SM_Apple& calc, const char* caption) {
        const gui::TCalc_SM_Apple::TKeyPlace key = calc.Key(caption);
        ASSERT_NE(key.Widget, nullptr) << caption;
        QTest::mouseClick(key.Widget, Qt::LeftButton, {}, key.Centre);
    }

    TNoBindingFaults faults{state.BindingLog()};
    TDoubleEditApplHandler* level = nullptr;
    QWidget form;
    gui::TApplEditorWidget* ed = nullptr;
};

TEST_F(CalculatorFormTest, DigitsThenASuffixCommitAndCloseWithOk) {
    RunKeypad([&](gui::TCalc_SM_Apple& calc) {
        EXPECT_EQ(calc.EditorWidget()->Logic().MyHandler(), level)
            << "the keypad's editor is bound to the caller's setting";
        EXPECT_EQ(calc.EditorWidget()->Menu(), nullptr) << "no keypad from the keypad";
        Click(calc, "1");
        Click(calc, "2");
        EXPECT_EQ(calc.Editor()->DirectEnteredString(), "12");
        Click(calc, "K");
        EXPECT_FALSE(calc.isVisible());
    });
    EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 12000);
    EXPECT_EQ(level->CalcChange(), cchNoCalc);
}

TEST_F(CalculatorFormTest, EnterCommitsWhileTheKeypadsEditorHasTheFocus) {
    RunKeypad([&](gui::TCalc_SM_Apple& calc) {
        Click(calc, "7");
        Click(calc, ".");
        Click(calc, "5");
        Click(calc, "\xE2\x86\x90");  // back-space
        Click(calc, "2");
        QTest::keyClick(calc.EditorWidget(), Qt::Key_Return);
    });
    EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 7.2);
}

TEST_F(CalculatorFormTest, CancelTakesBackEverythingDoneOnTheKeypadInOneStep) {
    exec("Trig:Level 0.5");
    RunKeypad([&](gui::TCalc_SM_Apple& calc) {
        Click(calc, "Max");
        EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 1e6);
        Click(calc, "Min");
        Click(calc, "3");
        Click(calc, "Cancel");
    });
    EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 0.5) << "the maximum, the minimum and the typing undone at once";
    EXPECT_TRUE(undo().RedoEmpty());
    EXPECT_FALSE(ed->Editor().DirectEnter());
}

}  // namespace
}  // namespace zs::test
