// The math functions F1..F4 through their settings, as a remote client drives them: operations and their
// results read back with "Wfm:Data?" against numpy, the enabling rules, refused codes and operands,
// operands of different lengths, the vertical scales, the low-jitter and branch-defect functions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

#include "../MeasFixture.h"
#include "MathFixture.h"
#include "analysis/math/FunctionFormula.h"
#include "analysis/math/MathFunctions.h"
#include "framework/EditApplHandler.h"
#include "instrument/WfmCommands.h"
#include "signal/Recalculation.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

using test::Fixture;

constexpr double kDt = 2e-9;  // the fixture's time per point

class MathFunctionsTest : public test::MeasFixture {
protected:
    MathFunctionsTest() {
        env().Dialogs = &dialogs;
        state.Core.Language.Strings.FillBuiltIn();
        env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        // A source list never offers a source that is off: the channels are on from the start.
        for (int ch = Ch1; ch <= snCh4; ++ch) state.Signal.SignalSources.SetEnablity(ch, true);
        CreateMathCommands(state);
        RegisterWfmCommands(state);
        headerOff();
    }

    TMathFunctionHandlers& fh(int n) { return state.Analysis.Math.F.at(static_cast<size_t>(n)).H; }

    // Source sn holds the points v, acquired and valid.
    TSignalObj& Put(int sn, const std::vector<double>& v, double dt = kDt, double vpd = 0.5) {
        TSignalObj& o = Wave(
            sn, static_cast<int>(v.size()), [&](int i) { return v[static_cast<size_t>(i)]; }, dt, 0, vpd);
        state.Signal.SignalStatus.SetSigStatus(sn, ssPainted);
        return o;
    }

    void Run(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) ASSERT_NE(exec(l), "ERROR") << l;
    }

    // The points of source name ("F1") as the remote client reads them.
    std::vector<double> Data(const std::string& source) {
        exec("Wfm:Source " + source);
        const std::string r = exec("Wfm:Data?");
        std::vector<double> v;
        std::stringstream s(r);
        std::string item;
        while (std::getline(s, item, ',')) v.push_back(std::stod(item));
        return v;
    }

    tSigStatus Status(int sn) { return state.Signal.SignalStatus.GetSigStatus(sn); }

    // A new acquisition of Ch1 with the points v, through the recalculation chain as the pipeline runs it.
    void AcquireCh1(const std::vector<double>& v) {
        Put(Ch1, v);
        state.Signal.SignalStatus.SetSigStatus(Ch1, ssMustRecalc);
        SostaritjIliOtklFuncSpectrGdeNado(state.Signal);
        state.Signal.SignalStatus.SetSigStatus(Ch1, ssCalculated);
        ReCalculateFuncAndSpectrGdeNado(state.Signal);
    }

    test::FakeDialogs dialogs;
};

// The remote reply carries five significant digits.
void ExpectFiveDigits(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    double scale = 0;
    for (double e : expected) scale = std::max(scale, std::fabs(e));
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 6e-5 * std::fabs(expected[i]) + 1e-9 * scale) << what << " at point " << i;
}

TEST_F(MathFunctionsTest, RemoteResultsAgreeWithNumpy) {
    Put(Ch1, Fixture("a"));
    Put(snCh2, Fixture("b"));
    struct Case {
        std::vector<std::string> setup;
        const char* read;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"F1:Category Arithm", "F1:ArithmOp Add"}, "F1", "add"},
        {{"F1:Category Arithm", "F1:ArithmOp Multiply"}, "F1", "mult"},
        {{"F1:Category Arithm", "F1:ArithmOp Divide"}, "F1", "div"},
        {{"F1:Category Arithm", "F1:ArithmOp Invert"}, "F1", "invert"},
        {{"F1:Category Algebra", "F1:AlgebraOp Differentiate"}, "F1", "diff"},
        {{"F1:Category Algebra", "F1:AlgebraOp Integrate"}, "F1", "integr"},
        {{"F1:Category Algebra", "F1:AlgebraOp SqRtOfSum"}, "F1", "sqrtsum"},
        {{"F1:Category Arithm", "F1:ArithmOp Multiply", "F1:Source2 Constant", "F1:Const 2.5"}, "F1", "mult_const"},
        {{"F1:Category Misc", "F1:MiscOp Smooth", "F1:SmoothLen 7"}, "F1", "smooth7"},
        {{"F1:Category FFT", "F1:FFTOp FftMagn", "F1:Window Rectang"}, "F1", "fftmagn0"},
        {{"F1:Category FFT", "F1:FFTOp FftMagn", "F1:Window Hamming"}, "F1", "fftmagn1"},
        {{"F1:Category FFT", "F1:FFTOp FftMagn", "F1:Window Hanning"}, "F1", "fftmagn2"},
        {{"F1:Category FFT", "F1:FFTOp FftMagn", "F1:Window Flattop"}, "F1", "fftmagn3"},
        {{"F1:Category FFT", "F1:FFTOp FftMagn", "F1:Window BlackHarr"}, "F1", "fftmagn4"},
        {{"F1:Category FFT", "F1:FFTOp FftMagn", "F1:Window KaiserBess"}, "F1", "fftmagn5"},
        // A chain: F2 differentiates F1 = Ch1 * Ch2.
        {{"F1:Category Arithm", "F1:ArithmOp Multiply", "F2:Category Algebra", "F2:AlgebraOp Differentiate",
          "F2:Source1 F1", "F2:On ON"},
         "F2",
         "chain_diff_mult"},
        // The round trip: F2 is the inverse of F1's complex spectrum of Ch1.
        {{"F1:Category FFT", "F1:FFTOp Fft", "F1:Window Rectang", "F2:Category FFT", "F2:FFTOp IFFT", "F2:Source1 F1",
          "F2:On ON"},
         "F2",
         "a"},
    };
    for (const Case& c : cases) {
        Run({"F1:Source1 Ch1", "F1:Source2 Ch2", "F1:On ON"});
        Run(c.setup);
        ExpectFiveDigits(Data(c.read), Fixture(c.expected), c.expected);
        Run({"F1:On OFF", "F2:On OFF", "F1:Source2 Ch2"});
    }
}

TEST_F(MathFunctionsTest, ASpectrumHasItsFrequencyAxisAndTheFunctionFollowsEachAcquisition) {
    Put(Ch1, Fixture("a"));
    Run({"F1:Category FFT", "F1:FFTOp FftMagn", "F1:On ON"});
    const TSignalObj& f1 = state.Signal.YT(snF1);
    EXPECT_TRUE(f1.Spectrum());
    EXPECT_EQ(f1.SpectrFormat(), sfModul);
    EXPECT_EQ(f1.Dimens_X_Main(), "Hz");
    EXPECT_DOUBLE_EQ(f1.ArgNaTchkMain(), 1 / (100 * kDt));  // 5 MHz per bin
    EXPECT_EQ(Status(snF1), ssPainted);

    // A new acquisition of Ch1 (the points doubled) recomputes F1 through the chain.
    std::vector<double> twice = Fixture("a");
    for (double& x : twice) x *= 2;
    AcquireCh1(twice);
    std::vector<double> expected = Fixture("fftmagn0");
    for (double& x : expected) x *= 2;
    ExpectFiveDigits(Data("F1"), expected, "after the second acquisition");
}

TEST_F(MathFunctionsTest, CategoriesAndOperationsEnableTheirSettings) {
    TMathFunctionHandlers& h = fh(0);
    Run({"F1:Category BitOp", "F1:BitOp NOT"});
    EXPECT_EQ(GetFunctionOperation(state, 0), t1oNOT);
    EXPECT_FALSE(h.Thresh[0]->Disabled());
    EXPECT_TRUE(h.Thresh[1]->Disabled());
    EXPECT_TRUE(h.SorceInvert->Disabled());
    EXPECT_TRUE(h.Source[1]->Disabled());

    Run({"F1:BitOp XOR"});
    EXPECT_EQ(GetFunctionOperation(state, 0), t4oXOR);
    for (int k = 0; k < 2; ++k) EXPECT_FALSE(h.Thresh[static_cast<size_t>(k)]->Disabled()) << k;
    EXPECT_FALSE(h.SorceInvert->Disabled());
    EXPECT_FALSE(h.Source[2]->Disabled());
    EXPECT_FALSE(h.Source[3]->Disabled());
    EXPECT_TRUE(h.Thresh[2]->Disabled());  // Source3 is "Don't Care"
    Run({"F1:Source3 Ch3"});
    EXPECT_EQ(exec("F1:Source3?"), "Ch3");
    EXPECT_FALSE(h.Thresh[2]->Disabled());

    // Constant as the second operand: Const follows; the bit operations refuse a constant.
    Run({"F1:Category Arithm", "F1:ArithmOp Add", "F1:Source2 Constant"});
    EXPECT_FALSE(h.Const->Disabled());
    Run({"F1:Category BitOp"});
    EXPECT_NE(h.Source[1]->GetValueForProgram(), snConst);
    EXPECT_TRUE(h.Const->Disabled());

    Run({"F1:Category FFT", "F1:FFTOp FftMagn"});
    EXPECT_FALSE(h.Window->Disabled());
    EXPECT_FALSE(h.Suppress->Disabled());
    exec("F1:Suppress DC,Phase");
    EXPECT_TRUE(h.SupprLevel->Disabled());  // no phase suppression for a magnitude
    Run({"F1:FFTOp FftPhase"});
    EXPECT_FALSE(h.SupprLevel->Disabled());
    exec("F1:Suppress DC");
    EXPECT_TRUE(h.SupprLevel->Disabled());

    Run({"F1:Category Formula"});
    EXPECT_EQ(GetFunctionOperation(state, 0), tFormulaEditor);
    EXPECT_FALSE(h.Formula->Disabled());
    for (TRadioSwApplHandler* list : h.OpList) EXPECT_TRUE(list->Disabled());
    EXPECT_TRUE(h.On->Disabled());  // no formula yet
    Run({"F1:Category Arithm"});
    EXPECT_FALSE(h.OpList[mcArithm]->Disabled());
    EXPECT_TRUE(h.OpList[mcAlgebra]->Disabled());

    // Only F2's select button starts on; F2 cannot be switched off while its special operation is on.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(fh(n).Select->GetValueForProgram(), n == 1) << n;
    Run({"F2:SpecOperat ON"});
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snF2));
    exec("F2:On OFF");
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snF2));
    Run({"F2:SpecOperat OFF"});
}

TEST_F(MathFunctionsTest, CodesWithoutAResultLeaveTheFunctionAbsentAndOperandsOutsideTheListsAreRefused) {
    Put(Ch1, Fixture("a"));
    Put(snCh2, Fixture("b"));
    Run({"F1:On ON"});
    ASSERT_EQ(Status(snF1), ssPainted);
    for (int op : {6, 7, 8, 15, 54, 55, 56, 57, 63, 66, 67, 68, 71, 200, 1000}) {
        // The operation setting is panel-only; program code and setups reach it.
        fh(0).Operation->ChangeValueFromProgram(op);
        EXPECT_EQ(GetFunctionOperation(state, 0), op);
        EXPECT_EQ(Status(snF1), ssIsAbsent) << op;
        // The remote client is not handed the points of the last result.
        exec("Wfm:Source F1");
        EXPECT_EQ(exec("Wfm:Data?"), "SIGNAL IS ABSENT") << op;
        fh(0).Operation->ChangeValueFromProgram(0);
        EXPECT_EQ(Status(snF1), ssPainted) << op;
    }
    // The lists offer no XY, DB or Hist operand, and no constant as the first.
    for (const char* bad : {"XY", "DB", "Hist", "Constant", "\"Don't Care\""}) {
        exec(std::string("F1:Source1 ") + bad);
        EXPECT_EQ(exec("F1:Source1?"), "Ch1") << bad;
    }
    EXPECT_THROW(GetFunctionOperandSource(state, 0, 0), std::out_of_range);
    EXPECT_THROW(GetFunctionOperandSource(state, 0, 5), std::out_of_range);

    // Memories are operands like the channels.
    Put(snM1, Fixture("a"));
    Run({"F1:Source1 M1"});
    ExpectFiveDigits(Data("F1"), Fixture("add"), "M1 + Ch2");
}

// F1 and F2 defined on each other are never computed: they answer as absent signals do, through every
// acquisition of their channel operand, until the loop is broken.
TEST_F(MathFunctionsTest, FunctionsDefinedOnEachOtherAnswerAsAbsentSignals) {
    Put(Ch1, Fixture("a"));
    Put(snCh2, Fixture("b"));
    Run({"F1:Source1 Ch1", "F1:Source2 Ch2", "F1:On ON", "F2:Source1 F1", "F2:Source2 Ch2", "F2:On ON"});
    ExpectFiveDigits(Data("F1"), Fixture("add"), "F1 before the loop");
    const size_t messages = dialogs.messages.size();
    Run({"F1:Source1 F2"});
    ASSERT_EQ(dialogs.messages.size(), messages + 1);
    EXPECT_NE(dialogs.messages.back().find("F1, F2"), std::string::npos) << dialogs.messages.back();
    std::vector<double> twice = Fixture("a");
    for (double& x : twice) x *= 2;
    const std::vector<double>* acquisitions[] = {&twice, &Fixture("a")};
    for (const std::vector<double>* ch1 : acquisitions) {
        AcquireCh1(*ch1);
        for (const char* f : {"F1", "F2"}) {
            exec(std::string("Wfm:Source ") + f);
            EXPECT_EQ(exec("Wfm:Data?"), "SIGNAL IS ABSENT") << f;
            EXPECT_EQ(exec("Wfm:Preamb? POIN"), "0") << f << ": the preamble agrees";
        }
    }
    EXPECT_EQ(dialogs.messages.size(), messages + 1) << "the loop is named once";

    // Broken again, both follow their operands.
    Run({"F1:Source1 Ch1"});
    AcquireCh1(Fixture("a"));
    ExpectFiveDigits(Data("F1"), Fixture("add"), "F1 after the loop");
    std::vector<double> f2 = Fixture("add");
    for (size_t i = 0; i < f2.size(); ++i) f2[i] += Fixture("b")[i];
    ExpectFiveDigits(Data("F2"), f2, "F2 after the loop");
    exec("Wfm:Source F2");
    EXPECT_EQ(exec("Wfm:Preamb? POIN"), std::to_string(f2.size()));
}

TEST_F(MathFunctionsTest, OperandsOfDifferentLengthsAndEmptyOperands) {
    std::vector<double> shortOne(1000), longOne(3000);
    for (size_t i = 0; i < shortOne.size(); ++i) shortOne[i] = static_cast<double>(i);
    for (size_t i = 0; i < longOne.size(); ++i) longOne[i] = 0.001 * static_cast<double>(i);
    for (bool shortFirst : {true, false}) {
        Put(Ch1, shortFirst ? shortOne : longOne);
        Put(snCh2, shortFirst ? longOne : shortOne);
        Run({"F1:On ON"});
        const std::vector<double> r = Data("F1");
        ASSERT_EQ(r.size(), 1000u) << shortFirst;
        for (size_t i = 0; i < r.size(); i += 111) EXPECT_NEAR(r[i], i + 0.003 * i, 1e-4 * (1 + i)) << i;
        Run({"F1:On OFF"});
    }
    // An operand with no points: an empty result, finite scales, nothing read.
    Put(Ch1, Fixture("a"));
    Put(snCh2, {});
    for (const char* op : {"Divide", "Multiply", "Add"}) {
        Run({"F1:ArithmOp " + std::string(op), "F1:On ON"});
        EXPECT_EQ(state.Signal.YT(snF1).KolPointsAbs(), 0) << op;
        EXPECT_TRUE(std::isfinite(fh(0).Scale.VoltScale->GetValueForProgram())) << op;
        EXPECT_GT(fh(0).Scale.VoltScale->GetValueForProgram(), 0) << op;
        Run({"F1:On OFF"});
    }
    // A bit operation whose later operand is shorter: points past it are absent.
    Put(snCh2, std::vector<double>(50, 1.0));
    Run({"F1:Category BitOp", "F1:BitOp AND", "F1:On ON"});
    const TSignalObj& f1 = state.Signal.YT(snF1);
    ASSERT_EQ(f1.KolPointsAbs(), 100);
    EXPECT_NE(f1.GetReAbs(49), NoPointValue);
    EXPECT_EQ(f1.GetReAbs(50), NoPointValue);
}

TEST_F(MathFunctionsTest, DivideByASignalWithZeroScaleKeepsAFiniteScale) {
    Put(Ch1, Fixture("a"));
    TSignalObj& b = Put(snCh2, Fixture("b"), kDt, 0);
    b.SetMiddle_Y_Value(0);
    Run({"F1:ArithmOp Divide", "F1:On ON"});
    const double v = fh(0).Scale.VoltScale->GetValueForProgram();
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 0);
    ExpectFiveDigits(Data("F1"), Fixture("div"), "a / b");
}

TEST_F(MathFunctionsTest, AWrongArgumentKindIsReportedOnce) {
    Put(Ch1, Fixture("a"));
    Run({"F1:Category FFT", "F1:FFTOp Fft", "F1:On ON", "F2:Source1 F1", "F2:ArithmOp Absolute", "F2:On ON"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "\"Absolute\" function is not available for complex argunemt!");
    EXPECT_EQ(Status(snF2), ssIsAbsent);
    exec("F2:Const 1");  // recomputes: the same error is not shown again
    EXPECT_EQ(dialogs.messages.size(), 1u);

    Run({"F2:Source1 Ch1", "F2:Category FFT", "F2:FFTOp IFFT"});
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1], "\"Inverse FFT\" function is not available for non-complex argunemt Ch1!");
}

TEST_F(MathFunctionsTest, AMissingPointLeavesTheSpectrumAbsentWithAHint) {
    std::vector<double> a = Fixture("a");
    a[17] = NoPointValue;
    Put(Ch1, a);
    Run({"F1:Category FFT", "F1:FFTOp FftMagn", "F1:On ON"});
    EXPECT_EQ(Status(snF1), ssIsAbsent);
    ASSERT_EQ(state.Core.Hints.Count(), 1u);
    EXPECT_EQ(state.Core.Hints.Text(0), "Some points of the waveform are still not acquired.");
    Put(Ch1, Fixture("a"));
    exec("F1:Window Hanning");
    EXPECT_EQ(Status(snF1), ssPainted);
    EXPECT_EQ(state.Core.Hints.Count(), 0u);
}

TEST_F(MathFunctionsTest, TheProposedScaleReplacesTheUsersOnlyOnANoticeableChange) {
    Run({"F1:On ON"});
    TFunctionScaleHandlers& s = fh(0).Scale;
    ApplyFunctionScale(state, 0, 0, 1);  // the operation's first proposal
    exec("F1:VoltScale 2");              // the user's choice
    struct Case {
        double proposal;
        double expected;
    };
    for (const Case& c : {Case{5, 2}, Case{0.2, 2}, Case{20, 20}, Case{1, 1}}) {
        ApplyFunctionScale(state, 0, 0, c.proposal);
        EXPECT_DOUBLE_EQ(s.VoltScale->GetValueForProgram(), c.expected) << c.proposal;
        if (c.expected == 20) {
            // Back to the user's choice for the next proposal.
            exec("F1:VoltScale 2");
            ApplyFunctionScale(state, 0, 0, 2);
        }
    }
    // Another operation always rescales, even to a close scale.
    exec("F1:ArithmOp Subtract");
    exec("F1:VoltScale 1.5");
    ApplyFunctionScale(state, 0, 0, 1.2);
    EXPECT_DOUBLE_EQ(s.VoltScale->GetValueForProgram(), 1.2);
    // The middle moves by three divisions: the offset stays; by five: the offset range recentres.
    exec("F1:VoltOffset 0.1");
    ApplyFunctionScale(state, 0, 3 * 1.2, 1.2);
    EXPECT_DOUBLE_EQ(s.VoltOffset->GetValueForProgram(), 0.1);
    ApplyFunctionScale(state, 0, 5 * 1.2, 1.2);
    EXPECT_NEAR(s.VoltOffset->GetValueForProgram(), 6, 1e-9);
    EXPECT_NEAR(s.VoltOffset->Max(), 1.2 * 35, 1e-9);

    // A zero, negative or broken proposal never divides by zero: the scale stays finite and positive.
    for (double bad : {0.0, -0.0, -3.0, std::nan(""), HUGE_VAL}) {
        ApplyFunctionScale(state, 0, std::nan(""), bad);
        const double v = s.VoltScale->GetValueForProgram();
        EXPECT_TRUE(std::isfinite(v) && v > 0) << bad;
        EXPECT_TRUE(std::isfinite(s.VoltOffset->GetValueForProgram())) << bad;
    }
}

TEST_F(MathFunctionsTest, SpectraShowOnlyTheirScaleSettings) {
    Put(Ch1, Fixture("a"));
    TFunctionScaleHandlers& s = fh(0).Scale;
    Run({"F1:Category FFT", "F1:FFTOp FftMagn", "F1:On ON", "F1:VScaleType Logarithm"});
    EXPECT_TRUE(s.VoltScale->Invisible());
    EXPECT_FALSE(s.DBScale->Invisible());
    EXPECT_TRUE(s.PhaseScale->Invisible());
    EXPECT_TRUE(state.Signal.YT(snF1).VertScale_is_Logarithmic());
    Run({"F1:FFTOp FftPhase"});
    EXPECT_TRUE(s.VoltScale->Invisible());
    EXPECT_TRUE(s.DBScale->Invisible());
    EXPECT_FALSE(s.PhaseScale->Invisible());
    EXPECT_EQ(state.Signal.YT(snF1).OsnEdinicaYAbs(), "Degrees");
    exec("F1:PhaseScale 90");  // typed in degrees
    EXPECT_DOUBLE_EQ(s.PhaseScale->GetValueForProgram(), 2);
    EXPECT_EQ(exec("F1:PhaseScale?").substr(0, 4), "90°");
}

TEST_F(MathFunctionsTest, BranchDefectDrawsTheMeanOfEachBranch) {
    struct Case {
        std::vector<double> points;
        std::vector<double> means;  // of the eight branches
    };
    std::vector<double> equal(800);
    for (size_t i = 0; i < equal.size(); ++i) equal[i] = 0.25 + ((i / 8) % 2 ? 0.1 : -0.1);
    // Eight present points among absent ones: each branch is one sample.
    const double X = NoPointValue;
    const std::vector<Case> cases = {
        {equal, std::vector<double>(8, 0.25)},
        {{X, 0, 1, X, 2, 3, 4, X, X, 5, 6, 7, X}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        Put(Ch1, c.points);
        fh(0).Operation->ChangeValueFromProgram(t1oADC_BranchDefect);
        Run({"F1:On ON"});
        const TSignalObj& f1 = state.Signal.YT(snF1);
        ASSERT_EQ(f1.KolPointsAbs(), 2000);
        for (int p = 0; p < 2000; p += 50)
            EXPECT_NEAR(f1.GetReAbs(p), c.means[static_cast<size_t>((p / 100) % 8)], 1e-12) << p;
        Run({"F1:On OFF"});
    }
    // No present point: no result.
    Put(Ch1, {X, X, X});
    Run({"F1:On ON"});
    EXPECT_EQ(Status(snF1), ssIsAbsent);
}

TEST_F(MathFunctionsTest, TheTrendOfThePeriod) {
    test::Trapezoid t;  // 1000 points per period, 1 ns per point
    std::vector<double> v(8000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = t(static_cast<int>(i));
    Put(Ch1, v, 1e-9);
    Run({"F1:Category Misc", "F1:MiscOp Trend", "F1:TrendMeas Period", "F1:On ON"});
    const TSignalObj& f1 = state.Signal.YT(snF1);
    ASSERT_EQ(Status(snF1), ssPainted);
    EXPECT_NEAR(f1.GetReAbs(3000), 1e-6, 1e-9);
    EXPECT_EQ(f1.OsnEdinicaYAbs(), "s");
}

TEST_F(MathFunctionsTest, AFormulaComputesFromTheSignals) {
    Put(Ch1, Fixture("a"));
    Put(snCh2, Fixture("b"));
    Run({"F1:Category Formula"});
    std::string error;
    EXPECT_FALSE(SetFunctionFormula(state, 0, "CH1*(", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fh(0).On->Disabled());
    ASSERT_TRUE(SetFunctionFormula(state, 0, "CH1*CH2", error)) << error;
    EXPECT_FALSE(fh(0).On->Disabled());
    Run({"F1:On ON"});
    ExpectFiveDigits(Data("F1"), Fixture("mult"), "CH1*CH2");
    // A bad formula later keeps the one in force.
    EXPECT_FALSE(SetFunctionFormula(state, 0, "CH1+*", error));
    exec("F1:Const 1");
    ExpectFiveDigits(Data("F1"), Fixture("mult"), "still CH1*CH2");

    // After a setup replay a formula function without a formula goes back to Arithm.
    Run({"F2:Category Formula"});
    ResetMathSpecialModes(state);
    EXPECT_EQ(GetFunctionCategory(state, 1), mcArithm);
    EXPECT_EQ(GetFunctionCategory(state, 0), mcFormula);
}

TEST_F(MathFunctionsTest, EnteringTheFormulaCategoryWithoutAFormulaOpensTheEditor) {
    std::vector<int> opened;
    state.Analysis.Meas.Hooks.OpenFormulaEditor = [&](int fn) {
        opened.push_back(fn);
        std::string error;
        // The user types a formula and presses OK.
        if (fn == 2) SetFunctionFormula(state, fn, "CH1+CH2", error);
    };
    Run({"F3:Category Formula"});
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_FALSE(fh(2).On->Disabled());  // the enablement follows what the editor left
    // With a formula there is nothing to ask; a setup replay never opens the editor.
    Run({"F3:Category Arithm", "F3:Category Formula"});
    EXPECT_EQ(opened, std::vector<int>{2});
    env().RestoreFlag = 1;
    Run({"F4:Category Formula"});
    env().RestoreFlag = 0;
    EXPECT_EQ(opened, std::vector<int>{2});
}

TEST_F(MathFunctionsTest, TheNormalizationOperationGoesToTheTdrCorrectionForF1AndF2Only) {
    Put(Ch1, Fixture("a"));
    std::set<int> asked;
    auto& hook = state.Analysis.Meas.Hooks.CalcNormalizedTdrSignal;
    for (int n : {0, 1, 2}) fh(n).On->ChangeValueFromProgram(true);
    // Without the normalization unit nothing is computed.
    for (int n : {0, 1, 2}) {
        fh(n).Operation->ChangeValueFromProgram(t1oAdditionNorm);
        EXPECT_EQ(Status(snF1 + n), ssIsAbsent) << n;
    }
    hook = [&](int fn) {
        asked.insert(fn);
        TSignalObj& r = state.Signal.YT(snF1 + fn);
        r.SetKolPointsAbs(3);
        for (int i = 0; i < 3; ++i) r.SetReAbs(i, 0.25 * i);
        return true;
    };
    for (int n : {0, 1, 2}) {
        fh(n).Operation->ChangeValueFromProgram(0);
        fh(n).Operation->ChangeValueFromProgram(t1oAdditionNorm);
    }
    EXPECT_EQ(asked, (std::set<int>{0, 1}));
    EXPECT_EQ(Status(snF1), ssPainted);
    EXPECT_EQ(Data("F2"), (std::vector<double>{0, 0.25, 0.5}));
    EXPECT_EQ(Status(snF3), ssIsAbsent);
    // A normalization that fails leaves the function absent.
    hook = [](int) { return false; };
    fh(0).Operation->ChangeValueFromProgram(0);
    fh(0).Operation->ChangeValueFromProgram(t1oAdditionNorm);
    EXPECT_EQ(Status(snF1), ssIsAbsent);
}

// ---- low jitter ----
// References sampled with timebase jitter: ref = A sin(w t), del = A sin(w t - 90 degrees), the data the
// reference itself; point 0 has no jitter, so the captured phase offset is exact.
struct TJitteredRefs {
    int N = 4000;
    double dt = 1e-11;
    double period = 40e-11;  // 40 points
    double A = 0.4;
    double jitterPoints = 3;
    std::vector<double> data, ref, del, trueTime;
    explicit TJitteredRefs(unsigned seed, double amplitude = 0.4) : A(amplitude) {
        std::mt19937 gen(seed);
        std::normal_distribution<double> jit(0, jitterPoints * dt);
        const double w = 2 * std::numbers::pi / period;
        for (int i = 0; i < N; ++i) {
            const double t = i * dt + (i == 0 ? 0 : jit(gen));
            trueTime.push_back(t);
            ref.push_back(A * std::sin(w * t));
            del.push_back(A * std::sin(w * t - std::numbers::pi / 2));
            data.push_back(ref.back());
        }
    }
};

class LowJitterTest : public MathFunctionsTest {
protected:
    void Acquire(const TJitteredRefs& r) {
        Put(Ch1, r.data, r.dt);
        Put(snCh3, r.ref, r.dt);
        Put(snCh4, r.del, r.dt);
        state.Signal.SignalStatus.SetSigStatus(snF1, ssMustRecalc);
        ReCalculateFuncAndSpectrGdeNado(state.Signal);
    }
    // The debug list is never the category's: the operation setting chooses the function.
    void Choose() {
        fh(0).Operation->ChangeValueFromProgram(t3o_LowJitter);
        Run({"F1:LJ:Freq 2.5E+09", "F1:Source2 Ch3", "F1:Source3 Ch4", "F1:On ON"});
        ASSERT_EQ(exec("F1:Source3?"), "Ch4");
    }
};

TEST_F(LowJitterTest, LearnsTheReferencesAndMovesEachSampleToItsTime) {
    Choose();
    Acquire(TJitteredRefs(1));  // 4000 samples: still learning
    EXPECT_EQ(Status(snF1), ssIsAbsent);
    Acquire(TJitteredRefs(2));
    ASSERT_EQ(Status(snF1), ssPainted);
    const TLowJitterHandlers& lj = fh(0).LJ;
    EXPECT_NEAR(lj.Phase->GetValueForProgram(), 90, 2);
    EXPECT_NEAR(lj.RefAmpl->GetValueForProgram(), 0.8, 0.02);  // peak to peak
    EXPECT_NEAR(lj.DelRefAmpl->GetValueForProgram(), 0.8, 0.02);
    EXPECT_NEAR(lj.RefOffset->GetValueForProgram(), 0, 0.02);

    const TJitteredRefs r(3);
    Acquire(r);
    const TSignalObj& f1 = state.Signal.YT(snF1);
    const double w = 2 * std::numbers::pi / r.period;
    double corrected = 0, raw = 0;
    int written = 0;
    for (int j = 0; j < r.N; ++j) {
        const double v = f1.GetReAbs(j);
        raw = std::max(raw, std::fabs(r.data[static_cast<size_t>(j)] - r.A * std::sin(w * j * r.dt)));
        if (v == NoPointValue) continue;
        ++written;
        corrected = std::max(corrected, std::fabs(v - r.A * std::sin(w * j * r.dt)));
    }
    EXPECT_GT(written, r.N / 2);
    // Placed at the nearest point: off by at most half a point's phase.
    EXPECT_LT(corrected, r.A * w * r.dt * 0.6);
    EXPECT_GT(raw, 3 * corrected);
}

TEST_F(LowJitterTest, UnusableReferencesLeaveTheFunctionAbsentWithoutACrash) {
    Choose();
    TJitteredRefs flat(4);
    std::fill(flat.ref.begin(), flat.ref.end(), 0.1);
    for (int k = 0; k < 3; ++k) Acquire(flat);
    EXPECT_EQ(Status(snF1), ssIsAbsent);

    TJitteredRefs absent(5);
    std::fill(absent.ref.begin(), absent.ref.end(), NoPointValue);
    for (int k = 0; k < 3; ++k) Acquire(absent);
    EXPECT_EQ(Status(snF1), ssIsAbsent);

    // The bins are laid on the first acquisition (a small amplitude): larger values later fall outside
    // them and are left out.
    FreeLowJitterSolver(state);
    Acquire(TJitteredRefs(6, 0.2));
    Acquire(TJitteredRefs(7, 0.4));
    ASSERT_TRUE(state.Analysis.Math.LowJitter.Solver);
    EXPECT_GT(state.Analysis.Math.LowJitter.Solver->SkippedValues(), 0);
    for (unsigned seed = 10; seed < 20 && Status(snF1) != ssPainted; ++seed) Acquire(TJitteredRefs(seed, 0.2));
    ASSERT_EQ(Status(snF1), ssPainted);
    // Data absent at point 0: the phase offset is captured at the first sample there is.
    TJitteredRefs big(8, 0.4);
    big.data[0] = NoPointValue;
    Choose();  // the phase offset is to be captured again
    Acquire(big);
    EXPECT_EQ(Status(snF1), ssPainted);
    EXPECT_EQ(state.Analysis.Math.LowJitter.PhaseOffset < 50000, true);
    // A shorter reference than the data is read only as far as it goes.
    TJitteredRefs r(9);
    r.ref.resize(100);
    Acquire(r);
    EXPECT_EQ(Status(snF1), ssPainted);
}

}  // namespace
}  // namespace zs

namespace zs {
namespace {

TEST(HisticonTest, TheFirst32ValuesFixTheScaleAndLaterValuesAreCounted) {
    THisticonFunction h;
    TSignalObj r(snF1);
    for (int i = 0; i < 31; ++i) h.AddPointToFunction(r, "s", 1, 10 + (i % 2 ? 1 : -1));
    EXPECT_FALSE(h.XScaleDefined());
    EXPECT_EQ(r.KolPointsAbs(), 1024);
    EXPECT_EQ(r.OsnEdinicaYAbs(), "Hits");
    h.AddPointToFunction(r, "s", 1, 11);
    ASSERT_TRUE(h.XScaleDefined());
    const double sigma = std::sqrt(32.0 / 31), step = sigma / 100;
    EXPECT_NEAR(r.ArgNaTchkMain(), step, 1e-15);
    EXPECT_NEAR(r.FactFirstPointTime(), 10 - 499 * step, 1e-12);
    EXPECT_EQ(r.Dimens_X_Main(), "s");
    // +-1 from the mean is 98.4 steps: bins 401 and 597, 16 values each.
    EXPECT_EQ(r.GetReAbs(401), 16);
    EXPECT_EQ(r.GetReAbs(597), 16);
    EXPECT_DOUBLE_EQ(r.VoltNaDelenieAbs(), 4);
    EXPECT_DOUBLE_EQ(r.Middle_Y_Value(), 8);
    h.AddPointToFunction(r, "s", 1, 10);
    EXPECT_EQ(r.GetReAbs(499), 1);
    // Beyond the bins, or beyond 10,000 steps: not counted.
    h.AddPointToFunction(r, "s", 1, 10 + 600 * step);
    h.AddPointToFunction(r, "s", 1, 10 + 20000 * step);
    double total = 0;
    for (int i = 0; i < 1024; ++i) total += r.GetReAbs(i);
    EXPECT_EQ(total, 33);
    h.StartNewHisticon();
    EXPECT_FALSE(h.XScaleDefined());
}

}  // namespace
}  // namespace zs
