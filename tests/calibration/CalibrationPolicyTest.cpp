// The question before a self-calibration and the calibrations its answer starts, in their order.
#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/CalibrationPolicy.h"
#include "calibration/CalibrationUnit.h"
#include "core/LanguageTexts.h"
#include "framework/SettingsAccess.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Builds a program state with scripted dialogs and a temporary data folder, and replaces the two
// calibration starters with ones that only log. The hooks are assigned after
// InstallCalibrationUnit, so the logging versions are the ones in place when a test begins.
class CalibrationPolicyTest : public ::testing::Test {
protected:
    CalibrationPolicyTest() {
        state.Env().Dialogs = &dialogs;
        state.Core.Folders = MakeUserDataFolders(dir.Path());
        InitLanguages(state);
        RegisterAllSettings(state);
        InstallCalibrationUnit(state);
        auto& h = state.Calibration.Hooks;
        h.StartTimebaseCalibrationRun = [this](int kind, bool, bool autoClose) {
            // Kind 7 with autoClose gives "timebase 7 auto"; the unnamed flag is left out of the
            // log, so these tests do not check it.
            started.push_back("timebase " + std::to_string(kind) + (autoClose ? " auto" : ""));
        };
        h.StartChannelCalibration = [this](int kind, bool, bool autoClose) {
            started.push_back("channels " + std::to_string(kind) + (autoClose ? " auto" : ""));
        };
    }
    // The folder and the dialogs are declared before the state and so destroyed after it, which
    // keeps the state's dialog pointer valid for its whole life.
    TempDir dir;
    FakeDialogs dialogs;
    TProgramState state;
    std::vector<std::string> started;
};

TEST_F(CalibrationPolicyTest, TheTemperatureReasonShowsTheStepAndBothInstructions) {
    state.Root().Exec("Util:TempChange 2", false);
    const std::string text = AutocalQuestionText(state, crTemperature);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(text.rfind("Temperature changed by 2.0°C.\r\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("ready to perform Timebase and Channels Calibration!"), std::string::npos);
    EXPECT_NE(text.find("Please remove all input connections"), std::string::npos);
    EXPECT_EQ(AutocalReasonText(state, 3), "");
}

// The power-on reason names the minutes the program has run, on the clock the reminder itself reads (the
// steady clock while no other is installed): started five minutes ago, it says 5.
TEST_F(CalibrationPolicyTest, ThePowerOnReasonCountsTheMinutesSinceTheStart) {
    ASSERT_FALSE(state.Signal.Utility.Hooks.NowMinutes);
    // Shifts the recorded start instead of waiting, whatever value the clock had given it.
    state.Signal.Utility.StartMinutes -= 5;
    EXPECT_EQ(AutocalReasonText(state, crPowerOn), "5 min. after Power On.");
}

TEST_F(CalibrationPolicyTest, TheAnswerDecidesWhatRunsAndTheTimebaseGoesFirst) {
    struct Case {
        int answer;
        std::vector<std::string> started;
    } cases[] = {{aaNone, {}},
                 {-1, {}},  // the dialog closed without a button
                 {aaTimebase, {"timebase 7 auto"}},
                 {aaChannels, {"channels 7 auto"}},
                 {aaBoth, {"timebase 7 auto", "channels 7 auto"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The cases share one fixture, so starts logged by the previous case must go before the
        // next comparison. Comparing whole vectors also checks the order: channels before timebase
        // would fail the last case.
        started.clear();
        dialogs.answers = {c.answer};
        state.Signal.Utility.Hooks.RunAutoCalibration(crPeriod);
        EXPECT_EQ(started, c.started);
        // Has to stop the test on failure, because back() on an empty vector is undefined.
        ASSERT_FALSE(dialogs.questions.empty());
        EXPECT_EQ(dialogs.questions.back().rfind("Confirm Autocalibration: ", 0), 0u);
    }
}

TEST_F(CalibrationPolicyTest, TheChannelSwitchesFollowTheSetAndTheModel) {
    // Bits 0 and 2 are set, so Ch1 and Ch3 must be on and Ch2 and Ch4 off, each in both of its
    // switches.
    SetCalibrationChannelSwitches(state, 0b0101, true);
    const char* on[] = {"Ch1:Display", "Ch1:AcqOnlyEn", "Ch3:Display", "Ch3:AcqOnlyEn"};
    const char* off[] = {"Ch2:Display", "Ch2:AcqOnlyEn", "Ch4:Display", "Ch4:AcqOnlyEn"};
    for (const char* m : on) {
        // Starts at the opposite of the expected value, so a lookup that reports success without
        // writing `v` fails too; the loop below does the same with true.
        bool v = false;
        EXPECT_TRUE(OnOffSettingValue(&state.Env(), m, v) && v) << m;
    }
    for (const char* m : off) {
        bool v = true;
        EXPECT_TRUE(OnOffSettingValue(&state.Env(), m, v) && !v) << m;
    }
}

}  // namespace
}  // namespace zs::test
