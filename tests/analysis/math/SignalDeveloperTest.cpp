// The clean-signal debug function: absent until 10000 hits are collected, then a noise-free copy of a
// two-level waveform with its edges, through the function's operation setting as a user chooses it.
#include <gtest/gtest.h>

#include <cmath>

#include "../MeasFixture.h"
#include "analysis/math/MathFunctions.h"
#include "analysis/math/SignalDeveloper.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

constexpr double kLow = -0.2, kHigh = 0.2;
constexpr int kPoints = 8000;  // two points per screen column
constexpr double kRamp = 36;   // columns: steeper than the 40-column intervals the levels are found in

// At screen column c: -0.2 V, a rise at 2000, 0.2 V, a fall at 3000, -0.2 V; a little deterministic noise.
double Square(double c, int acquisition) {
    double v = kLow;
    if (c >= 2000 && c < 2000 + kRamp)
        v = kLow + (kHigh - kLow) * (c - 2000) / kRamp;
    else if (c >= 2000 + kRamp && c < 3000)
        v = kHigh;
    else if (c >= 3000 && c < 3000 + kRamp)
        v = kHigh - (kHigh - kLow) * (c - 3000) / kRamp;
    return acquisition < 0 ? v : v + 0.004 * std::sin(c * 12.9898 + acquisition * 78.233);
}

class SignalDeveloperTest : public test::MeasFixture {
protected:
    SignalDeveloperTest() {
        env().Dialogs = &dialogs;
        CreateMathCommands(state);
        headerOff();
    }
    void Acquire(int k, int sn = Ch1) {
        Wave(
            sn, kPoints, [k](int i) { return Square(i / 2.0, k); }, 1e-12, 0, 0.1);
        state.Signal.SignalStatus.SetSigStatus(sn, ssPainted);
    }
    bool Calc() { return CalculateFunction(state, 0); }
    test::FakeDialogs dialogs;
};

TEST_F(SignalDeveloperTest, AbsentUntilTenThousandHitsThenACleanCopyWithItsEdges) {
    TMathFunctionHandlers& h = state.Analysis.Math.F[0].H;
    h.On->ChangeValueFromProgram(true);
    h.Operation->ChangeValueFromProgram(t1oAutocorrTempHistogram);
    // 8000 hits per acquisition: the second brings 16000.
    Acquire(0);
    EXPECT_FALSE(Calc());
    EXPECT_EQ(state.Signal.SignalStatus.GetSigStatus(snF1), ssIsAbsent);
    Acquire(1);
    ASSERT_TRUE(Calc());
    const TSignalDeveloper& d = *state.Analysis.Math.Developers[Ch1];
    // An edge needs 300 hits in each of its nine row bands (8 points of a ramp per acquisition): until
    // then the result is the interval signal alone.
    EXPECT_FALSE(d.RisingEdgeFound());
    for (int k = 2; k < 40; ++k) {
        Acquire(k);
        ASSERT_TRUE(Calc()) << k;
    }
    const TSignalObj& r = state.Signal.YT(snF1);
    ASSERT_EQ(r.KolPointsAbs(), 4000);
    EXPECT_DOUBLE_EQ(r.ArgNaTchkMain(), 2e-12);  // 4000 points over the operand's 8000
    EXPECT_TRUE(d.RisingEdgeFound());
    EXPECT_TRUE(d.FallingEdgeFound());
    // The plateaus at their levels (one row is 0.8 V / 1024), the noise gone.
    const double row = 0.8 / 1024;
    for (int p : {100, 1000, 1900, 3200, 3900}) EXPECT_NEAR(r.GetReAbs(p), kLow, 2 * row) << p;
    for (int p : {2100, 2500, 2900}) EXPECT_NEAR(r.GetReAbs(p), kHigh, 2 * row) << p;
    // The edges follow the ramps.
    for (int p : {2009, 2018, 2027}) EXPECT_NEAR(r.GetReAbs(p), Square(p, -1), 0.02) << p;
    for (int p : {3009, 3018, 3027}) EXPECT_NEAR(r.GetReAbs(p), Square(p, -1), 0.02) << p;

    // Clearing the display frees the developers: collection starts again.
    FreeSignalDevelopers(state);
    EXPECT_EQ(state.Analysis.Math.Developers[Ch1], nullptr);
    Acquire(40);
    EXPECT_FALSE(Calc());
}

TEST_F(SignalDeveloperTest, AMemoryOperandGivesNoResultAndAFlatSignalOnlyItsLevel) {
    TMathFunctionHandlers& h = state.Analysis.Math.F[0].H;
    h.On->ChangeValueFromProgram(true);
    h.Operation->ChangeValueFromProgram(t1oAutocorrTempHistogram);
    // A memory is offered as the operand but has no developer: no result and no fault.
    for (int k = 0; k < 2; ++k) Acquire(k, snM1);
    h.Source[0]->ChangeValueFromProgram(snM1);
    EXPECT_FALSE(Calc());
    // A flat signal has no edge: the result is the level alone.
    h.Source[0]->ChangeValueFromProgram(Ch1);
    for (int k = 0; k < 2; ++k) {
        Wave(
            Ch1, kPoints, [](int) { return 0.1; }, 1e-12, 0, 0.1);
        state.Signal.SignalStatus.SetSigStatus(Ch1, ssPainted);
        EXPECT_EQ(Calc(), k == 1) << k;
    }
    const TSignalDeveloper& d = *state.Analysis.Math.Developers[Ch1];
    EXPECT_FALSE(d.RisingEdgeFound());
    EXPECT_FALSE(d.FallingEdgeFound());
    for (int p : {0, 2000, 3999}) EXPECT_NEAR(state.Signal.YT(snF1).GetReAbs(p), 0.1, 0.8 / 1024) << p;
}

}  // namespace
}  // namespace zs
