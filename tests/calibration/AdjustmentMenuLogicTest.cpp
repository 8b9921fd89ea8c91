// What the adjustment side menu binds and shows, without its widgets: the Inputs page by the all-channel
// band and the model's bands, the ADC page by the adjustment channel, its band and the branch, the
// captions, the branch listing and the hidden runtime-error panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "calibration/AdjustmentMenuLogic.h"
#include "calibration/AdjustmentTree.h"
#include "calibration/CalibrationUnit.h"
#include "core/ModelTable.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Computes what the adjustment menu would bind and show from a registered settings tree, with no
// instrument connected. The fixture registers the settings once, with the four-channel model's
// tables; a test then makes choices through Choose or swaps the tables through UseModel, and
// compares the resulting binding, caption or listing. Mnemonics from the bindings are looked up in
// the tree again, so a well-formed but unknown name fails too. The runtime-error panel uses no
// program state and is driven alone as a small state machine.
class AdjustmentMenuLogicTest : public ::testing::Test {
protected:
    AdjustmentMenuLogicTest() {
        state.Core.Folders = MakeUserDataFolders(dir.Path());
        std::filesystem::create_directories(state.Core.Folders[OthersFolder]);
        // The tables have to be in place when the settings are registered. Later UseModel calls
        // swap the tables without registering anything again.
        UseModel(tou_H5804_05);
        RegisterAllSettings(state);
        InstallCalibrationUnit(state);
    }
    void UseModel(int code) {
        state.Core.Identity.ModelCode = static_cast<uint8_t>(code);
        SetModelTables(state);
    }
    // Items count from 0. A failed ASSERT returns from this helper only, so the calling test goes
    // on with the failure recorded.
    void Choose(const std::string& mnemonic, int item) {
        auto* r = dynamic_cast<TRadioSwApplHandler*>(FindSetting(&state.Env(), mnemonic));
        ASSERT_NE(r, nullptr) << mnemonic;
        r->ChangeValueFromProgram(item);
    }
    // std::getline keeps empty lines but adds none after a final newline: "a\n\nb\n" gives "a",
    // "", "b". The counts below therefore do not depend on how the listing ends.
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    TempDir dir;
    TProgramState state;
};

// Choice 0 has no band of its own: the bindings fall back to the Full mnemonics, while the label
// asks for a bandwidth and all four channels are disabled.
TEST_F(AdjustmentMenuLogicTest, TheInputsPageFollowsTheAllChannelBandAndTheModelsBands) {
    struct Case {
        int model;
        int choice;  // "SHADOW:AllChsBand": 0 Differ, 1 Full, 2 Middle, 3 Narrow
        const char* label;
        const char* ch1Zero;
        const char* ch2Gain;
    };
    const Case cases[] = {
        {tou_H5804_05, 0, "Please select Bandwidth", "Ch1:Full:OffstZero", "Ch2:Full:OffstGain"},
        {tou_H5804_05, 1, "Full Bandwidth Settings", "Ch1:Full:OffstZero", "Ch2:Full:OffstGain"},
        {tou_H5804_05, 2, "Middle Bandwidth Settings", "Ch1:Middle:OffstZero", "Ch2:Middle:OffstGain"},
        {tou_H5804_05, 3, "Narrow Bandwidth Settings", "Ch1:Narrow:OffstZero", "Ch2:Narrow:OffstGain"},
        {tou_H5802L_05, 0, "Please select Bandwidth", "Ch1:Full:OffstZero", "Ch2:Full:OffstGain"},
        {tou_H5802L_05, 1, "Full Bandwidth Settings", "Ch1:Full:OffstZero", "Ch2:Full:OffstGain"},
        {tou_H5802L_05, 2, "Middle Bandwidth Settings", "Ch1:Middle:OffstZero", "Ch2:Middle:OffstGain"},
        {tou_H5802L_05, 3, "Narrow Bandwidth Settings", "Ch1:Narrow:OffstZero", "Ch2:Narrow:OffstGain"},
    };
    for (const Case& c : cases) {
        UseModel(c.model);
        Choose("SHADOW:AllChsBand", c.choice);
        const TInputsBinding b = InputsBinding(state);
        const std::string where = "model " + std::to_string(c.model) + ", choice " + std::to_string(c.choice);
        EXPECT_EQ(b.BandLabel, c.label) << where;
        EXPECT_EQ(b.Channels[0].ZeroMnemonic, c.ch1Zero) << where;
        EXPECT_EQ(b.Channels[1].GainMnemonic, c.ch2Gain) << where;
        // Bands count from 0 here but choices from 1: choice 3, Narrow, asks for band 2. Choice 0
        // would give -1, so 0 is passed; that mask has no effect, as choice 0 expects every
        // channel disabled.
        const uint8_t withBand = state.Core.Identity.ModelTables.ChannelsWithBandMask(c.choice > 0 ? c.choice - 1 : 0);
        for (int ch = 0; ch < 4; ++ch) {
            const TInputsChannelBinding& cb = b.Channels[static_cast<size_t>(ch)];
            // Every editor stays bound to a real setting, chosen band or not.
            EXPECT_NE(FindSetting(&state.Env(), "Flash:Vertical:" + cb.ZeroMnemonic), nullptr) << where;
            EXPECT_NE(FindSetting(&state.Env(), "Flash:Vertical:" + cb.GainMnemonic), nullptr) << where;
            EXPECT_EQ(cb.Enabled, c.choice != 0 && ((withBand >> ch) & 1u)) << where << ", Ch" << ch + 1;
            if (c.choice == 0) {
                EXPECT_FALSE(cb.Enabled) << where;
            }
            // A two-channel model has no Ch3 or Ch4 in any band.
            if (c.model == tou_H5802L_05 && ch >= 2) {
                EXPECT_FALSE(cb.Enabled) << where << ", Ch" << ch + 1;
            }
        }
        // The mask above comes from the same model tables as the binding, so a wrong mask could
        // agree with itself. This expectation is fixed and does not use it.
        if (c.model == tou_H5804_05 && c.choice == 1) {
            for (const auto& cb : b.Channels) EXPECT_TRUE(cb.Enabled) << where;
        }
    }
}

// Items and the branch argument count from 0, names from 1: item 2 is Ch3, branch 4 is Brnch5. The
// page must find the chosen channel first, then read that channel's band.
TEST_F(AdjustmentMenuLogicTest, TheAdcPageFollowsTheAdjustmentChannelItsBandAndTheBranch) {
    Choose("SHADOW:Flash:Vertical:Channel", 2);
    Choose("Ch3:Band", bwNarrow);
    const TAdcPageBinding b = AdcPageBinding(state, 4);
    EXPECT_EQ(b.BandSelector, ":Ch3:Band");
    EXPECT_EQ(b.ChannelGroup, "Ch3");
    EXPECT_EQ(b.BandGroup, "Narrow");
    EXPECT_EQ(b.BranchGroup, "Brnch5");
    EXPECT_EQ(b.GainLabel, "Branch 5 Gain");
    EXPECT_EQ(b.OffsetLabel, "Branch 5 Offset");
    EXPECT_EQ(b.ChannelBandText, "Ch3 Narrow Bw");
    EXPECT_EQ(b.BranchSelectorLabel, "Branch (Ch3 Narrow Bw)");
    // The groups compose the mnemonics of real settings.
    const std::string band = "Flash:Vertical:" + b.ChannelGroup + ":" + b.BandGroup + ":";
    for (const char* key : {"AdcGain", "AdcRef"}) EXPECT_NE(FindSetting(&state.Env(), band + key), nullptr) << key;
    for (const char* key : {"Gain", "Offset"})
        EXPECT_NE(FindSetting(&state.Env(), band + b.BranchGroup + ":" + key), nullptr) << key;
    // The selector begins with a colon, which is dropped to get the mnemonic for the lookup.
    EXPECT_NE(FindSetting(&state.Env(), b.BandSelector.substr(1)), nullptr);
    // A branch out of range is held at the nearest one.
    EXPECT_EQ(AdcPageBinding(state, 11).BranchGroup, "Brnch8");
    EXPECT_EQ(AdcPageBinding(state, -1).BranchGroup, "Brnch1");
}

TEST_F(AdjustmentMenuLogicTest, Captions) {
    // Items 4 and -1 share the caption of item 1, so an index without its own text still gets one.
    const std::pair<int, const char*> adc[] = {{0, "Full Everywhere Calibrate.."},
                                               {1, "Full Calibrate.."},
                                               {2, "Gain Calibrate.."},
                                               {3, "Zero Calibrate.."},
                                               {4, "Full Calibrate.."},
                                               {-1, "Full Calibrate.."}};
    for (const auto& [item, caption] : adc) EXPECT_EQ(AdcCalibrateCaption(item), caption) << item;
    // The setting is in volts, the caption in millivolts with one decimal: 0.125 V reads 125.0 mV.
    ASSERT_TRUE(SetAdjustmentValue(state, camCalibrator, "CalVoltage", 0.125));
    EXPECT_EQ(CalibratorVoltageCaption(state), "Calibrator Voltage (125.0 mV)");
    EXPECT_EQ(Trig4Caption(state), "Ch4 vs Ch1");
    UseModel(tou_H5802L_05);
    EXPECT_EQ(Trig4Caption(state), "External vs Ch1");
}

// Columns count from 1: the 6 characters of the label get 9 spaces, so the value is the 16th
// character. A line already 20 long gets the value at its end, with no space between and nothing
// cut off.
TEST_F(AdjustmentMenuLogicTest, PutAtColumnPadsToTheColumnOrAppendsToALongerLine) {
    std::string line = "  Gain";
    PutAtColumn(line, 16, "7");
    EXPECT_EQ(line, "  Gain         7");
    std::string longer(20, 'x');
    PutAtColumn(longer, 16, "-3");
    EXPECT_EQ(longer, std::string(20, 'x') + "-3");
}

// Nothing has been set, so each number is 0. Gains start at columns 16, 28 and 40, under the band
// names; offsets start four further right, at 20, 32 and 44.
TEST_F(AdjustmentMenuLogicTest, TheBranchListingOfAChannelWithNoCoefficientsShowsZeroInEveryColumn) {
    const std::vector<std::string> lines = Lines(BranchInfoText(state, 0));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], std::string(28, ' ') + "Branches Info");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3],
              std::string(15, ' ') + "Full" + std::string(8, ' ') + "Middle" + std::string(6, ' ') + "Narrow");
    EXPECT_EQ(lines[4],
              std::string(15, ' ') + "-------" + std::string(5, ' ') + "-------" + std::string(5, ' ') + "-------");
    const std::string gains =
        "  Gain" + std::string(9, ' ') + "0" + std::string(11, ' ') + "0" + std::string(11, ' ') + "0";
    const std::string offsets =
        "  Offset" + std::string(11, ' ') + "0" + std::string(11, ' ') + "0" + std::string(11, ' ') + "0";
    // Branch 1 right after the heading, each further one after an empty line.
    size_t i = 5;
    // Branch 1 takes 3 lines and the other seven take 4 each, so i ends at 5 + 3 + 28 = 36. The
    // final comparison with the size makes surplus lines fail as well.
    for (int br = 1; br <= 8; ++br) {
        if (br > 1) {
            ASSERT_LT(i, lines.size());
            EXPECT_EQ(lines[i++], "") << br;
        }
        ASSERT_LT(i + 2, lines.size());
        EXPECT_EQ(lines[i++], "Brnch" + std::to_string(br) + ":");
        EXPECT_EQ(lines[i++], gains) << br;
        EXPECT_EQ(lines[i++], offsets) << br;
    }
    EXPECT_EQ(i, lines.size());
}

// Each band gets one value, and lengths and signs differ, so a swapped row or column shows.
// Argument 1 is Ch2. Padding shrinks with the value: 9 spaces follow -12 where 11 follow 0, which
// keeps the next gain at column 40.
TEST_F(AdjustmentMenuLogicTest, TheBranchListingPlacesEachBandsValuesInItsColumn) {
    ASSERT_TRUE(SetAdjustmentValue(state, camVertical, "Ch2:Middle:Brnch3:Gain", -12));
    ASSERT_TRUE(SetAdjustmentValue(state, camVertical, "Ch2:Narrow:Brnch3:Offset", 150));
    ASSERT_TRUE(SetAdjustmentValue(state, camVertical, "Ch2:Full:Brnch3:Offset", -160));
    const std::vector<std::string> lines = Lines(BranchInfoText(state, 1));
    // Heading (5 lines), branches 1 and 2 (3 and 4 lines), then branch 3's empty line and key.
    ASSERT_GT(lines.size(), 15u);
    EXPECT_EQ(lines[13], "Brnch3:");
    EXPECT_EQ(lines[14],
              "  Gain" + std::string(9, ' ') + "0" + std::string(11, ' ') + "-12" + std::string(9, ' ') + "0");
    EXPECT_EQ(lines[15],
              "  Offset" + std::string(11, ' ') + "-160" + std::string(8, ' ') + "0" + std::string(11, ' ') + "150");
    // Another channel's listing is not touched.
    EXPECT_EQ(Lines(BranchInfoText(state, 0))[14].find("-12"), std::string::npos);
}

// Enter starts the timer; its tick stops it and shows the text; Leave hides the text and stops the
// timer. Release reports an error just while the text is shown, so leaving and entering again
// needs a new tick.
TEST(RuntimeErrorPanel, OnlyAReleaseOverThePanelRaisedByItsTimerRaisesTheError) {
    enum Step { enter, fire, leave };
    struct Case {
        std::vector<Step> steps;
        bool raises;
        bool timerRunning;
    };
    const Case cases[] = {
        {{}, false, false},
        {{enter}, false, true},
        {{enter, fire}, true, false},
        {{enter, fire, leave}, false, false},
        {{enter, leave, fire}, false, false},  // a tick after leaving comes too late
        {{fire, enter}, false, true},          // a tick before entering raises nothing
        {{enter, fire, leave, enter}, false, true},
        {{enter, fire, leave, enter, fire}, true, false},
    };
    for (const Case& c : cases) {
        TRuntimeErrorPanel p;
        std::string where;
        for (Step s : c.steps) {
            where += s == enter ? "enter " : s == fire ? "fire " : "leave ";
            if (s == enter)
                p.Enter();
            else if (s == fire)
                p.TimerFired();
            else
                p.Leave();
        }
        // Release is called before TextShown, so the next check also states that a release does
        // not hide the text.
        EXPECT_EQ(p.Release(), c.raises) << where;
        EXPECT_EQ(p.TextShown(), c.raises) << where;
        EXPECT_EQ(p.TimerRunning(), c.timerRunning) << where;
    }
    // White with each byte divided by 1.03: the hidden text in the panel's own colour does not show.
    EXPECT_EQ(RuntimeErrorPanelColor(), 0xF7F7F7u);
}

}  // namespace
}  // namespace zs::test
