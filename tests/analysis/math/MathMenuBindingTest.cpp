// What the math side menu shows of the function it edits, its exclusive function buttons and its
// "Measure.." and "Save.." buttons.
#include <gtest/gtest.h>

#include "../MeasFixture.h"
#include "analysis/math/FunctionFormula.h"
#include "analysis/math/MathFunctions.h"
#include "analysis/math/MathMenuBinding.h"
#include "core/SaveRecall.h"
#include "signal/WaveformSaveRecall.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

// Drives the shared state in two ways, by command strings through exec and by changing handler
// values directly, then checks what the menu functions report. MathMenuBinding is called again
// after each change, so every check reads a newly built description. Function numbers count from
// 0, so index 2 is the F3 of the command strings. Header output is off so that replies can be
// compared as bare words such as "PARAM".
class MathMenuBindingTest : public test::MeasFixture {
protected:
    MathMenuBindingTest() {
        env().Dialogs = &dialogs;
        CreateMathCommands(state);
        headerOff();
    }
    // Returns a reference, so a test changes the handlers held in the state and not a copy. fh(0)
    // is F1.
    TMathFunctionHandlers& fh(int n) { return state.Analysis.Math.F.at(static_cast<size_t>(n)).H; }
    test::FakeDialogs dialogs;
};

TEST_F(MathMenuBindingTest, TheCategoryChoosesTheSubPanelAndTheTrigonometricLabel) {
    struct Case {
        const char* Setting;
        int Panel;
        const char* TrigLabel;
    };
    // The rows run in order on one state. The TrigonOp rows follow the row that selects Trigonom,
    // and ACotangent comes last among them, so the rows after it start from an operation labelled
    // in radians.
    const Case cases[] = {
        {"F3:Category Arithm", mmpArithm, "Radian / Vert div"},
        {"F3:Category Algebra", mmpAlgebra, "Radian / Vert div"},
        {"F3:Category Trigonom", mmpTrigonom, "Radian / Vert div"},
        {"F3:TrigonOp ASine", mmpTrigonom, "1 / Vert div"},
        {"F3:TrigonOp ACosine", mmpTrigonom, "1 / Vert div"},
        {"F3:TrigonOp ATangent", mmpTrigonom, "1 / Vert div"},
        {"F3:TrigonOp ACotangent", mmpTrigonom, "Radian / Vert div"},
        {"F3:Category FFT", mmpFFT, "Radian / Vert div"},
        {"F3:Category BitOp", mmpBitOp, "Radian / Vert div"},
        {"F3:Category Misc", mmpMisc, "Radian / Vert div"},
        // The seventh item shows the formula panel: the debug panel is never chosen by the selector.
        {"F3:Category Formula", mmpFormula, "Radian / Vert div"},
    };
    // The first rows expect the radian label, so the operation is set here and not left to its
    // default.
    exec("F3:TrigonOp Sine");
    for (const Case& c : cases) {
        // ASSERT ends the test at a refused setting, since the later rows build on the state this
        // one leaves.
        ASSERT_EQ(exec(c.Setting), "") << c.Setting;
        const TMathMenuBinding b = MathMenuBinding(state, 2);
        EXPECT_EQ(b.Group, "F3");
        EXPECT_EQ(b.SubPanel, c.Panel) << c.Setting;
        EXPECT_EQ(b.TrigFactorLabel, c.TrigLabel) << c.Setting;
    }
}

TEST_F(MathMenuBindingTest, FormulaLineTdrNoteAndLowJitterGroup) {
    EXPECT_EQ(MathMenuBinding(state, 1).FormulaLine, "F2=");
    std::string error;
    // SetFunctionFormula fills error when it returns false, and the text is then printed with the
    // failure.
    ASSERT_TRUE(SetFunctionFormula(state, 1, "CH1*2", error)) << error;
    EXPECT_EQ(MathMenuBinding(state, 1).FormulaLine, "F2=CH1*2");

    EXPECT_FALSE(MathMenuBinding(state, 0).TdrPanel);
    // The switch belongs to one function: F1's panel appears while F2's stays off.
    fh(0).SpecOperat->ChangeValueFromProgram(true);
    EXPECT_TRUE(MathMenuBinding(state, 0).TdrPanel);
    EXPECT_FALSE(MathMenuBinding(state, 1).TdrPanel);
    fh(0).SpecOperat->ChangeValueFromProgram(false);

    EXPECT_FALSE(MathMenuBinding(state, 0).LowJitterGroup);
    // Value 2 of F1's mcDebug list brings the group up and value 0 takes it away again.
    fh(0).OpList[mcDebug]->ChangeValueFromProgram(2);
    EXPECT_TRUE(MathMenuBinding(state, 0).LowJitterGroup);
    fh(0).OpList[mcDebug]->ChangeValueFromProgram(0);
    EXPECT_FALSE(MathMenuBinding(state, 0).LowJitterGroup);
}

TEST_F(MathMenuBindingTest, TheFunctionButtonsAreExclusive) {
    // Only F2's button starts on.
    EXPECT_EQ(MathMenuSelectedFunction(state), 1);
    EXPECT_EQ(FollowMathFunctionButtons(state, 1), 1);
    // F2 and F3 are now both on. The second argument names the button that was active before,
    // which is how the newly pressed one can be told apart.
    fh(2).Select->ChangeValueFromProgram(true);  // F3 pressed
    EXPECT_EQ(FollowMathFunctionButtons(state, 1), 2);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(fh(n).Select->GetValueForProgram(), n == 2) << n;
    // The active button pressed again (turned off) stays the active one.
    fh(2).Select->ChangeValueFromProgram(false);
    // No button is on at this point, so the previous index is kept and its button is switched on
    // again.
    EXPECT_EQ(FollowMathFunctionButtons(state, 2), 2);
    EXPECT_TRUE(fh(2).Select->GetValueForProgram());
}

TEST_F(MathMenuBindingTest, MeasureShowsTheFunctionsParametersAndSaveAsksForTheDialog) {
    MeasureSource(state, snF3);
    EXPECT_EQ(exec("Meas:Display?"), "PARAM");
    EXPECT_EQ(exec("Meas:DisplSrc?"), "F3");
    const TMeasSourceHandlers& h = state.Analysis.Meas.H.Src.at(snF3);
    // The mask looks at the low five bits only, and all five must be set. Higher bits may have
    // either value.
    EXPECT_EQ(h.Lists[tpgXParams]->GetValueForProgram() & 0x1F, 0x1Fu);
    EXPECT_EQ(h.Lists[tpgYParams]->GetValueForProgram() & 0x1F, 0x1Fu);

    // Checked before the call, so that the flag seen afterwards must come from the request.
    EXPECT_FALSE(state.Core.SaveRecall.SaveWaveformRequested);
    RequestSaveOfFunction(state, 2);
    EXPECT_TRUE(state.Core.SaveRecall.SaveWaveformRequested);
}

}  // namespace
}  // namespace zs
