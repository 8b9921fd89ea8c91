#include "analysis/math/FormulaEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MathFixture.h"
#include "analysis/AnalysisCommands.h"
#include "framework/HandlerKinds.h"
#include "support/SettingsFixture.h"

namespace zs {
namespace {

// Function F1's formula and text, and Ch1 with point 0 at 0.25 V for the preview.
struct FormulaEditorTest : ::testing::Test {
    std::vector<double> ch1{0.25, 0.5, 0.75};
    TMathOperand op = test::Operand(ch1);
    TExpression equator;
    std::string stored;
    TFormulaEditorTarget Target() {
        return {0, &equator, &stored, [this] {
                    TFormulaSources s;
                    s.Signals[0] = &op;
                    return s;
                }};
    }
};

struct TCheckCase {
    const char* Text;
    const char* Line;
    bool Ok;
};

TEST_F(FormulaEditorTest, EveryEditIsCheckedAndPreviewed) {
    TFormulaEditorLogic e(Target());
    EXPECT_EQ(e.Caption(), "F1 =");
    const TCheckCase cases[] = {
        {"", "F1[0] undefined", true},
        {"1/0", "F1[0] = NaN", true},
        {"SQRT(-1)", "Square Root from Neg number", false},
        {"CH1+", "(5): Syntax Error", false},
        {"CH1*2", "F1[0] = 0.5", true},
        {"1E+5", "(3): '+' after the exponent mark: write 1E5, or 1*E+5 for the constant e", false},
        {"CH3", "'CH3' is not available", false},
    };
    for (const auto& c : cases) {
        e.SetText(c.Text, 0);
        EXPECT_EQ(e.ErrorLine(), c.Line) << c.Text;
        EXPECT_EQ(e.OkEnabled(), c.Ok) << c.Text;
        // The parse of each edit goes into the function's own formula; an empty text leaves it as it was.
        if (*c.Text) {
            EXPECT_EQ(equator.EquationValid(), c.Ok) << c.Text;
        }
    }
}

TEST_F(FormulaEditorTest, CursorKeysAndKeypadInsertAtTheCursor) {
    TFormulaEditorLogic e(Target());
    e.DeleteBack();  // at position 0: nothing
    EXPECT_EQ(e.Text(), "");
    e.PressSource(1u << 0);  // "Ch1"
    e.PressDigit(1u << 2);   // "*"
    e.PressDigit(1u << 13);  // "2"
    EXPECT_EQ(e.Text(), "Ch1*2");
    e.CursorHome();
    e.CursorRight();
    e.CursorRight();
    e.CursorRight();
    e.PressAlgebra(11);  // "^2"
    EXPECT_EQ(e.Text(), "Ch1^2*2");
    EXPECT_EQ(e.Cursor(), 5);
    e.CursorLeft();
    e.DeleteBack();
    EXPECT_EQ(e.Text(), "Ch12*2");
    EXPECT_EQ(e.Cursor(), 3);
    e.CursorEnd();
    e.PressDigit(3);  // two keys at once: "?"
    EXPECT_EQ(e.Text(), "Ch12*2?");
    e.PressTrig(1);     // Asine inserts nothing
    e.PressAlgebra(1);  // Differentiate inserts nothing
    EXPECT_EQ(e.Text(), "Ch12*2?");
    e.Clear();
    EXPECT_EQ(e.Text(), "");
    EXPECT_EQ(e.ErrorLine(), "F1[0] undefined");
    // A pasted second line is not part of the formula.
    e.SetText("2+2\nCH1", 99);
    EXPECT_EQ(e.Text(), "2+2");
    EXPECT_EQ(e.Cursor(), 3);
}

TEST_F(FormulaEditorTest, OkStoresTheTextCancelRestoresTheFormulaInForce) {
    stored = "CH1*2";
    equator.LoadFromString(stored);
    {
        TFormulaEditorLogic e(Target());
        EXPECT_EQ(e.Text(), "CH1*2");
        e.SetText("CH1+", 4);  // a bad edit parses into the function's formula...
        EXPECT_FALSE(equator.EquationValid());
        e.Cancel();  // ...and Cancel puts the old one back
    }
    EXPECT_EQ(stored, "CH1*2");
    EXPECT_TRUE(equator.EquationValid());
    EXPECT_EQ(equator.Text(), "CH1*2");
    {
        TFormulaEditorLogic e(Target());
        e.SetText("CH1-1", 5);
        e.Accept();
    }
    EXPECT_EQ(stored, "CH1-1");
    EXPECT_EQ(equator.Text(), "CH1-1");
    // A function that had no formula has none again after Cancel.
    TExpression none;
    std::string noText;
    TFormulaEditorLogic e({1, &none, &noText, nullptr});
    e.SetText("2+3", 3);
    EXPECT_FALSE(none.IsEmpty());
    e.Cancel();
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.EquationValid());
    EXPECT_EQ(noText, "");
}

class FormulaKeypadTest : public test::SettingsFixture {};

TEST_F(FormulaKeypadTest, KeypadSettingsReachTheOpenEditorAndPopUp) {
    CreateFormulaEditorCommands(state);
    TExpression equator;
    std::string stored;
    TFormulaEditorLogic e({2, &equator, &stored, nullptr});
    TFormulaEditorState& fe = state.Analysis.FormulaEditor;
    // As the keypad's buttons press them.
    auto key = [](TCheckSwApplHandler* h, int item) { h->SetValueOfCheckBoxVarFromSwither(item, true, wchswLeftBtn); };
    key(fe.Src, 5);  // no editor open: nothing happens
    fe.Open = &e;
    key(fe.Src, 5);
    key(fe.Dig, 1);
    fe.Cat->SwitchValueFromSwitcher(1);
    key(fe.Op, 0);
    key(fe.Dig, 12);
    fe.Cat->SwitchValueFromSwitcher(0);
    key(fe.Op, 6);
    EXPECT_EQ(e.Text(), "F2-Sin()11/");
    EXPECT_EQ(e.FunctionName(), "F3");
    fe.Open = nullptr;
    for (TCheckSwApplHandler* h : {fe.Src, fe.Dig, fe.Op}) EXPECT_EQ(h->GetValueForProgram(), 0u);
    // The memory keys are there but disabled; the keys are panel-only.
    uint64_t disabled = 0;
    int index = 0;
    fe.MR->ReturnAllconditionsOfHandler(index, disabled);
    EXPECT_EQ(disabled, (1u << 10) - 1);
    headerOff();
    EXPECT_EQ(exec("Shadow:Formula:Src?"), "ERROR");
}

}  // namespace
}  // namespace zs
