// The "Eye:" settings on the started demo program: the bounds keep their distance, the parameter lists
// hold ten, "Eye:Res" refuses bad arguments with its texts, and the measurement cycle runs on schedule.
#include <gtest/gtest.h>

#include <string>

#include "integrity/EyeUnit.h"
#include "program/StartedProgram.h"
#include "signal/SignalObj.h"

namespace zs {
namespace {

TEST(EyeSettingsTest, TheRightBoundStaysTwoAndAHalfPercentRightOfTheLeft) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        root.Exec("Eye:LeftBound 80");
        EXPECT_EQ(root.Exec("Eye:RightBound?"), root.Exec("Eye:LeftBound 80;:Eye:RightBound?"));
        EXPECT_NEAR(st.Integrity.Eye.H.RightBound->GetValueForProgram(), 82.5, 1e-9);
        root.Exec("Eye:RightBound 20");
        EXPECT_NEAR(st.Integrity.Eye.H.LeftBound->GetValueForProgram(), 17.5, 1e-9);
    });
}

TEST(EyeSettingsTest, AnEleventhParameterDropsTheFirst) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        root.Exec("Eye:Measure NRZ");
        root.Exec(
            "Eye:XNRZParam Area,BitRate,BitTime,CrossTime,CycleArea,DutCycDistP,DutCycDistS,EyeWidth,EyeWidthP,"
            "FallTime");
        ASSERT_EQ(st.Integrity.Eye.Params[0].size(), 10u);
        root.Exec("Eye:YNRZParam Mean");
        const auto& list = st.Integrity.Eye.Params[0];
        ASSERT_EQ(list.size(), 10u);
        EXPECT_EQ(list.front().Number, 1) << "Area went first";
        EXPECT_EQ(list.back().Axis, eyeAxisY);
        EXPECT_EQ(root.Exec("Eye:XNRZParam?").find("Area"), std::string::npos) << "unchecked in its selector";
        // The disabled amplitude items never join.
        root.Exec("Eye:YNRZParam AvgPower");
        EXPECT_EQ(root.Exec("Eye:YNRZParam?").find("AvgPower"), std::string::npos);
    });
}

TEST(EyeSettingsTest, TheRemoteReplyAnswersBadArgumentsWithItsTexts) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        EXPECT_EQ(root.Exec("Eye:Res? 1"), "Eye Measure OFF");
        root.Exec("Eye:Measure NRZ");
        EXPECT_EQ(root.Exec("Eye:Res? 1"), "Eye Measure OFF") << "no parameter selected";
        // With the header the path stands apart from the text, as in every other reply.
        root.Exec("Header ON");
        EXPECT_EQ(root.Exec("Eye:Res? 1"), "EYE:RES:1 Eye Measure OFF");
        EXPECT_EQ(root.Exec("Meas:Res? 1"), "MEAS:RES:1 Measure OFF");
        root.Exec("Header OFF");
        root.Exec("Eye:XNRZParam BitRate,BitTime");
        struct Case {
            const char* argument;
            const char* reply;
        };
        for (const Case& c :
             {Case{"0", "INVALID NUMBER OF PARAMETER"}, Case{"3", "INVALID NUMBER OF PARAMETER"},
              Case{"x", "INVALID NUMBER OF PARAMETER"}, Case{"", "INVALID NUMBER OF PARAMETER"},
              Case{"99999999999", "INVALID NUMBER OF PARAMETER"}, Case{"1:bogus", "BAD STATISTIC PARAMETER"},
              Case{"2:cycle", "0"}, Case{"2:Wfm", "0"}, Case{"1:mean", "  Undefined"}})
            EXPECT_EQ(root.Exec(std::string("Eye:Res? ") + c.argument), c.reply) << c.argument;
        const std::string list = root.Exec("Eye:Res? list");
        EXPECT_NE(list.find("1  "), std::string::npos) << list;
        EXPECT_NE(list.find("2  "), std::string::npos) << list;
        root.Exec("Header ON");
        EXPECT_NE(root.Exec("Eye:Res? 1:bogus").find(":1:BOGUS BAD STATISTIC PARAMETER"), std::string::npos);
    });
}

// Without statistics the eye is evaluated after the first full cycle and then every sixteenth of it.
TEST(EyeSettingsTest, CalculationsFollowTheCycle) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        root.Exec("Eye:Measure NRZ;:Eye:WfmsInCycle 64");
        TEyeState& e = st.Integrity.Eye;
        std::vector<int> due;
        for (int w = 1; w <= 76; ++w) {
            st.Signal.YT(Ch1).SetEyeIsOld(true);
            const int before = e.NextCalcAt;
            ProcessEyeAcquisition(st);
            if (e.NextCalcAt != before || e.WfmCounter == 0) due.push_back(w);
            if (e.WfmCounter == 0) break;  // the demo trace gave no eye: the cycle starts again
        }
        ASSERT_FALSE(due.empty());
        EXPECT_EQ(due.front(), 64);
        if (e.EyeCalculated) {
            EXPECT_EQ(due, (std::vector<int>{64, 68, 72, 76}));
        }
        // With statistics a calculation closes each cycle and the counter starts again.
        root.Exec("Eye:Statistic ON");
        ClearEyeMeasurements(st);
        for (int w = 1; w <= 64; ++w) {
            st.Signal.YT(Ch1).SetEyeIsOld(true);
            ProcessEyeAcquisition(st);
        }
        EXPECT_EQ(e.WfmCounter, 0);
        // A waveform that is not new adds nothing.
        ProcessEyeAcquisition(st);
        EXPECT_EQ(e.WfmCounter, 0);
    });
}

TEST(EyeSettingsTest, TheStatisticsEditorFollowsTheMode) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Eye:Statistic ON;:Eye:Mode Weight");
        EXPECT_EQ(EyeStatEditorBinding(st).Mnemonic, "Weight");
        EXPECT_EQ(EyeStatEditorBinding(st).Caption, st.Framework.Env.Text("UpWEIGHT"));
        root.Exec("Eye:Mode Window");
        EXPECT_EQ(EyeStatEditorBinding(st).Mnemonic, "Window");
        EXPECT_EQ(EyeStatEditorBinding(st).Caption, st.Framework.Env.Text("UpWAVEFORMS"));
        EXPECT_FALSE(st.Integrity.Eye.H.Window->Disabled());
        EXPECT_TRUE(st.Integrity.Eye.H.Weight->Disabled());
    });
}

}  // namespace
}  // namespace zs
