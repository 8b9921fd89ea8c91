// The formula editor's form over the real keypad settings: typing checks and previews the formula and
// enables OK only for a good one, the keypad and cursor buttons edit at the cursor, OK stores the text and
// Cancel (or Escape) puts the formula in force back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <vector>

#include "framework/HandlerKinds.h"
#include "gui/analysis/FormulaEditorForm.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ControlFormFixture.h"

namespace zs::test {
namespace {

class FormulaEditorFormTest : public ControlFormFixture {
protected:
    std::vector<double> ch1{0.25, 0.5};
    TMathOperand op;
    TExpression equator;
    std::string stored;
    FormulaEditorFormTest() {
        op.Re = ch1;
        op.Unit = "V";
    }
    TFormulaEditorTarget Target() {
        return {0, &equator, &stored, [this] {
                    TFormulaSources s;
                    s.Signals[0] = &op;
                    return s;
                }};
    }
    static void Click(gui::TApplePassiveBtnWidget* b) {
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    static std::string Line(const gui::TFormulaEditor_SmA& f) { return f.ErrorLabel()->text().toStdString(); }
};

TEST_F(FormulaEditorFormTest, TypingChecksThePreviewAndEnablesOk) {
    gui::TFormulaEditor_SmA form(*st, Target());
    form.show();
    EXPECT_EQ(form.CaptionLabel()->text(), "F1 =");
    EXPECT_EQ(Line(form), "F1[0] undefined");
    QLineEdit* ed = form.FormulaEdit();
    ed->setFocus();
    QTest::keyClicks(ed, "CH1+");
    EXPECT_EQ(Line(form), "(5): Syntax Error");
    EXPECT_FALSE(form.Button("OK")->isEnabled());
    QTest::keyClicks(ed, "1");
    EXPECT_EQ(Line(form), "F1[0] = 1.25");
    EXPECT_TRUE(form.Button("OK")->isEnabled());
    ed->selectAll();
    QTest::keyClicks(ed, "SQRT(-1)");
    EXPECT_EQ(Line(form), "Square Root from Neg number");
    EXPECT_FALSE(form.Button("OK")->isEnabled());
    Click(form.Button("Clear"));
    QTest::keyClicks(ed, "1/0");
    EXPECT_EQ(Line(form), "F1[0] = NaN");
    EXPECT_TRUE(form.Button("OK")->isEnabled());
}

TEST_F(FormulaEditorFormTest, KeypadAndCursorButtonsEditAtTheCursor) {
    gui::TFormulaEditor_SmA form(*st, Target());
    form.show();
    Click(form.Button("Del"));  // at position 0: nothing
    TFormulaEditorState& fe = st->Analysis.FormulaEditor;
    ASSERT_EQ(fe.Open, &form.Logic());
    fe.Src->SetValueOfCheckBoxVarFromSwither(0, true, wchswLeftBtn);   // Ch1
    fe.Dig->SetValueOfCheckBoxVarFromSwither(2, true, wchswLeftBtn);   // *
    fe.Dig->SetValueOfCheckBoxVarFromSwither(13, true, wchswLeftBtn);  // 2
    EXPECT_EQ(form.FormulaEdit()->text(), "Ch1*2");
    EXPECT_EQ(Line(form), "F1[0] = 0.5");
    Click(form.Button("|\xE2\x86\x90"));
    Click(form.Button("\xE2\x86\x92"));
    Click(form.Button("\xE2\x86\x92"));
    Click(form.Button("\xE2\x86\x92"));
    fe.Op->SetValueOfCheckBoxVarFromSwither(11, true, wchswLeftBtn);  // algebra: Square (x²)
    EXPECT_EQ(form.FormulaEdit()->text(), "Ch1^2*2");
    Click(form.Button("Del"));
    EXPECT_EQ(form.FormulaEdit()->text(), "Ch1^*2");
    // The category shows the trigonometry keys instead of the algebra keys.
    EXPECT_TRUE(form.AlgebraKeys()->isVisible());
    fe.Cat->SwitchValueFromSwitcher(1);
    EXPECT_FALSE(form.AlgebraKeys()->isVisible());
    EXPECT_TRUE(form.TrigKeys()->isVisible());
    Click(form.Button("\xE2\x86\x92|"));
    fe.Op->SetValueOfCheckBoxVarFromSwither(0, true, wchswLeftBtn);  // Sine
    EXPECT_EQ(form.FormulaEdit()->text(), "Ch1^*2Sin()");
    fe.Cat->SwitchValueFromSwitcher(0);
}

TEST_F(FormulaEditorFormTest, OkStoresTheTextCancelRestoresTheFormulaInForce) {
    stored = "CH1*2";
    equator.LoadFromString(stored);
    // Cancel after a bad edit: the text stays, and the formula that was in force is back.
    {
        gui::TFormulaEditor_SmA form(*st, Target());
        QTimer::singleShot(0, &form, [&] {
            QTest::keyClicks(form.FormulaEdit(), "+");
            EXPECT_FALSE(equator.EquationValid());
            // Enter does not close the form while OK is disabled.
            QTest::keyClick(form.FormulaEdit(), Qt::Key_Return);
            EXPECT_TRUE(form.isVisible());
            Click(form.Button("Cancel"));
        });
        EXPECT_FALSE(form.Run());
    }
    EXPECT_EQ(stored, "CH1*2");
    EXPECT_TRUE(equator.EquationValid());
    EXPECT_EQ(equator.Text(), "CH1*2");
    EXPECT_EQ(st->Analysis.FormulaEditor.Open, nullptr);
    // Escape is Cancel too.
    {
        gui::TFormulaEditor_SmA form(*st, Target());
        QTimer::singleShot(0, &form, [&] {
            QTest::keyClicks(form.FormulaEdit(), "-1");
            QTest::keyClick(form.FormulaEdit(), Qt::Key_Escape);
        });
        EXPECT_FALSE(form.Run());
    }
    EXPECT_EQ(equator.Text(), "CH1*2");
    // OK stores the text.
    {
        gui::TFormulaEditor_SmA form(*st, Target());
        QTimer::singleShot(0, &form, [&] {
            QTest::keyClicks(form.FormulaEdit(), "-1");
            Click(form.Button("OK"));
        });
        EXPECT_TRUE(form.Run());
    }
    EXPECT_EQ(stored, "CH1*2-1");
    EXPECT_EQ(equator.Text(), "CH1*2-1");
}

}  // namespace
}  // namespace zs::test
