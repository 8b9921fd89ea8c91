// The automatic pattern search, driven acquisition by acquisition with a simulated channel: the
// signal is a clean pattern of two levels once the trigger locks (the candidate is the true length),
// otherwise a smear between them.
#include <gtest/gtest.h>

#include <cmath>

#include "AcqSettingsFixture.h"
#include "framework/SettingsAccess.h"
#include "signal/AcqSettingsHooks.h"

namespace zs::test {
namespace {

class PatternSearchTest : public AcqSettingsFixture {
protected:
    PatternSearchTest() {
        log.Answer("Trig:Holdoff:Events:TrigFreq? 0", [] { return "1E8"; });
        state.Signal.AcqHooks->PatternSearch.RunFindPatternForm = [this](TFindPatternTrig& f) {
            running = IsPatternSearchRunning(state);
            searchFlag = state.Signal.Holdoff.Obj.FindPatternSearch();
            lengthAtStart = GetPatternLength(state);
            for (int i = 0; i < 200 && !f.Closed(); ++i) {
                Acquire(GetPatternLength(state));
                f.ContinueAutoFindPatternLengthAndAddDivider();
                ++acquisitions;
            }
        };
        headerOff();
    }
    // One averaged acquisition of channel 1: bits of a pattern when the length locks, otherwise mostly the
    // mean of bits that do not line up.
    void Acquire(int length) {
        TSignalObj& s = state.Signal.YT(Ch1);
        s.SetKolPointsAbs(500);
        for (int i = 0; i < 500; ++i) {
            double v;
            if (length == lockLength)
                v = ((i / 10) % 3 == 0) ? 0.4 : -0.4;
            else if ((i + acquisitions) % 10 < 3)
                v = (i % 2) ? 0.4 : -0.4;  // a few sweeps' edges stand out of the average
            else
                v = 0.05 * (((i * 37 + acquisitions * 11) % 21) - 10) / 10.0;
            s.SetReAbs(i, v);
        }
    }

    int lockLength = 255;
    int acquisitions = 0;
    bool running = false;
    bool searchFlag = false;
    int lengthAtStart = 0;
};

TEST_F(PatternSearchTest, FindsTheLockingLengthAndKeepsTheUsersDivider) {
    state.Signal.PatternLengths.Values = {127, 255, 511};
    exec("Trig:ExtDivider 4");
    exec("TB:Units Bit");
    exec("INSTR:Trig:PatternLockMode AutoDetect");
    EXPECT_TRUE(running);
    EXPECT_TRUE(searchFlag);
    EXPECT_EQ(lengthAtStart, 61);
    EXPECT_FALSE(IsPatternSearchRunning(state));
    EXPECT_FALSE(state.Signal.Holdoff.Obj.FindPatternSearch());
    // 3 acquisitions for the levels (61, 73, 89), 5 for 127, 5 for 255, one for the delay.
    EXPECT_EQ(acquisitions, 3 + 5 + 5 + 1);
    EXPECT_EQ(GetPatternLength(state), 255);
    EXPECT_EQ(GetEventsCount(state), 255);
    // The search finds no external divider: the user's one stays.
    EXPECT_EQ(state.Signal.Holdoff.ExtDivider->GetValueForProgram(), 4);
    // What the search set up for itself is undone.
    EXPECT_EQ(GetHorizontalUnits(state), 1);
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmAutoPatt);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PatternSearchTest, NothingLocksAndTheModeFallsBack) {
    state.Signal.PatternLengths.Values = {127, 511};
    exec("INSTR:Trig:HoldoffMd Events");
    exec("INSTR:Trig:PatternLockMode AutoDetect");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], SignalText(&env(), "PatternNOTFound"));
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmEvents);  // the last mode before the pattern modes
    EXPECT_EQ(GetPatternLength(state), 127);             // undone
}

TEST_F(PatternSearchTest, AClientsChangeDuringTheSearchStaysWhenTheSearchPutsItsSettingsBack) {
    state.Signal.PatternLengths.Values = {255};
    exec("TB:Units Bit");
    // Started from the trigger menu; a client sends a line while the search window is open.
    const auto search = state.Signal.AcqHooks->PatternSearch.RunFindPatternForm;
    state.Signal.AcqHooks->PatternSearch.RunFindPatternForm = [&](TFindPatternTrig& f) {
        exec("Ch2:Offset 0.125");
        search(f);
    };
    StartAutoFindPattern(state, 0);
    ASSERT_GT(acquisitions, 0);
    EXPECT_DOUBLE_EQ(Num("Ch2:Offset"), 0.125);
    EXPECT_EQ(GetHorizontalUnits(state), 1) << "what the search set up for itself is undone";
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_DOUBLE_EQ(Num("Ch2:Offset"), 0) << "the client's change is a step of its own";
}

TEST_F(PatternSearchTest, StepsOfOneSearch) {
    state.Signal.PatternLengths.Values = {255};
    TFindPatternTrig f(state, 0, 1e9);
    std::vector<std::string> trace;
    f.Trace = [&](const std::string& t) { trace.push_back(t); };
    f.Show();
    SetPatternLengthAndEvents(state, 61);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.Stage(), fsFindMeanAndDisp);
        Acquire(GetPatternLength(state));
        f.ContinueAutoFindPatternLengthAndAddDivider();
    }
    EXPECT_EQ(f.Stage(), fsFindPattern);
    EXPECT_EQ(f.GetLength(), 255);
    EXPECT_LT(f.LowerLevel(), f.UpperLevel());
    for (int i = 0; i < 4; ++i) {
        Acquire(255);
        f.ContinueAutoFindPatternLengthAndAddDivider();
        EXPECT_EQ(f.Stage(), fsFindPattern);
    }
    Acquire(255);  // the fifth: no sample between the levels counts as found
    f.ContinueAutoFindPatternLengthAndAddDivider();
    EXPECT_EQ(f.Stage(), fsFindDelayPred);
    EXPECT_TRUE(state.Signal.Holdoff.PattAddDelay->GetValueForProgram());
    EXPECT_EQ(f.ProgressPercent(), 33);  // 1 of 3
    Acquire(255);                        // as many transitions with the delay: it is not needed
    f.ContinueAutoFindPatternLengthAndAddDivider();
    EXPECT_TRUE(f.Closed());
    EXPECT_EQ(f.Result(), frOk);
    EXPECT_FALSE(f.AddDelayResult());
    EXPECT_FALSE(state.Signal.Holdoff.PattAddDelay->GetValueForProgram());
    EXPECT_EQ(f.GetExternalDivider(), 0);
    EXPECT_EQ(trace.front(), "Stage=0");
    EXPECT_NE(std::find(trace.begin(), trace.end(), " Fnd := 1"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), " wo/w del: 16 / 16 "), trace.end());
}

}  // namespace
}  // namespace zs::test
