// The formula editor's form over the real keypad settings: typing checks and previews the formula and
// enables OK only for a good one, the keypad and cursor buttons edit at the cursor, OK stores the text and
// Cancel (or Escape) puts the formula in force back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <vector>

#include "framework/HandlerKinds.h"
#include "gui/CaptionFit.h"
#include "gui/NamedControl.h"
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

// What the preview shows for point 0 is what the function computes: a division by zero has no value.
TEST_F(FormulaEditorFormTest, ADivisionByZeroPreviewsAndComputesNoValue) {
    {
        gui::TFormulaEditor_SmA form(*st, Target());
        QTimer::singleShot(0, &form, [&] {
            QTest::keyClicks(form.FormulaEdit(), "Ch1/0");
            EXPECT_EQ(Line(form), "F1[0] = NaN");
            Click(form.Button("OK"));
        });
        EXPECT_TRUE(form.Run());
    }
    TFormulaSources s;
    s.Signals[0] = &op;
    TFormulaVector out;
    ASSERT_TRUE(CalculateFormulaPoints(equator, s, 0, out));
    EXPECT_EQ(out.Re, std::vector<double>(ch1.size(), NoPointValue));
}

// The digit keys stand as on a calculator: the operators on top, then 7 8 9, 4 5 6, 1 2 3 and 0 in rows.
TEST_F(FormulaEditorFormTest, TheDigitKeysFormACalculatorPad) {
    gui::TFormulaEditor_SmA form(*st, Target());
    form.show();
    auto* dig = Control<gui::TApplCheckBtnsGridWidget>(&form, "grdDig");
    ASSERT_TRUE(dig);
    const TGridLayout g = dig->Grid().Layout();
    const struct {
        int Row, Column;
        const char* Inserts;
    } keys[] = {{0, 0, "+"}, {0, 3, "/"}, {1, 0, "7"}, {1, 1, "8"}, {1, 2, "9"}, {2, 0, "4"},
                {2, 2, "6"}, {3, 0, "1"}, {3, 2, "3"}, {4, 0, "0"}, {4, 1, "."}, {5, 3, ")"}};
    std::string typed;
    for (const auto& k : keys) {
        int x = 2;
        for (int c = 0; c < k.Column; ++c) x += g.ColumnWidthOf(c);
        const QPoint at(x + g.ColumnWidthOf(k.Column) / 2, 2 + k.Row * g.RowHeight + g.RowHeight / 2);
        QTest::mouseClick(dig, Qt::LeftButton, {}, at);
        typed += k.Inserts;
        EXPECT_EQ(form.FormulaEdit()->text().toStdString(), typed) << "row " << k.Row << ", column " << k.Column;
    }
}

// OK is drawn disabled, not only deaf to clicks, while the formula does not check.
TEST_F(FormulaEditorFormTest, OkIsDrawnDisabledWhileTheFormulaDoesNotCheck) {
    gui::TFormulaEditor_SmA form(*st, Target());
    form.show();
    gui::TApplePassiveBtnWidget* ok = form.Button("OK");
    ASSERT_TRUE(ok);
    QTest::keyClicks(form.FormulaEdit(), "CH1+");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(ok->Control().GetStage(), isDisabled);
    const QImage disabled = ok->grab().toImage();
    QTest::keyClicks(form.FormulaEdit(), "1");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_NE(ok->Control().GetStage(), isDisabled);
    EXPECT_NE(ok->grab().toImage(), disabled);
}

// Every key's caption fits its key: the sources, the digits, and both function groups.
TEST_F(FormulaEditorFormTest, TheKeysCaptionsFitTheirKeys) {
    gui::TFormulaEditor_SmA form(*st, Target());
    form.show();
    auto fit = [&](const char* name) {
        auto* grid = Control<gui::TApplButtonsGridWidget>(&form, name);
        ASSERT_TRUE(grid) << name;
        ASSERT_TRUE(grid->isVisible()) << name;
        ExpectGridCaptionsFit(grid, grid->Grid(), name);
    };
    for (const char* name : {"grdSrc", "grdMR", "grdDig", "grdCat", "grdAlgebra"}) fit(name);
    // The trigonometry keys take the algebra keys' place.
    st->Analysis.FormulaEditor.Cat->SwitchValueFromSwitcher(1);
    QApplication::processEvents();
    fit("grdTrig");
    st->Analysis.FormulaEditor.Cat->SwitchValueFromSwitcher(0);
}

}  // namespace
}  // namespace zs::test
