// The branch places window's logic: its bars, the decimation rules and the test set-up of channel 1
// (over the emulated instrument on 127.0.0.211), which hiding the window takes back.
#include <gtest/gtest.h>

#include "core/LanguageTexts.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "instrument/BranchPlaces.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/LanSettings.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"

namespace zs::test {
namespace {

// The reference is how far the lowest branch lies from the middle: branch 4 has 95 against 100,
// which gives 5. Each bar is its own distance divided by that reference and scaled to 80 pixels,
// so 98 gives -2 / 5 * 80 = -32 and 103 gives 48. The sign is kept, so branches below the middle
// have negative heights.
TEST(BranchBars, TheLowestBranchIsMarkedAndTheBarsScaleToIt) {
    TBranchGraph g;
    g.Middle = 100;
    g.Values = {100, 98, 101, 100, 95, 100, 103, 100};
    const TBranchBars b = BranchBars(g, 219);  // 200 pixels under the header: bars up to 80
    EXPECT_EQ(b.Marked, 4);
    EXPECT_DOUBLE_EQ(b.Reference, 5);
    EXPECT_EQ(b.Heights, (std::array<int, 8>{0, -32, 16, 0, -80, 0, 48, 0}));
    // All branches at the middle: no bars and the reference is 1.
    TBranchGraph flat;
    flat.Middle = 7;
    flat.Values.fill(7);
    const TBranchBars f = BranchBars(flat, 219);
    // With every distance 0 the reference can't come from the lowest branch. A reference of 1
    // keeps the scaling defined and leaves all eight bars at 0.
    EXPECT_DOUBLE_EQ(f.Reference, 1);
    EXPECT_EQ(f.Heights, (std::array<int, 8>{}));
    EXPECT_EQ(BranchHeaderText(0), "000");
    EXPECT_EQ(BranchHeaderText(5), "101");
    EXPECT_EQ(BranchHeaderText(7), "111");
}

// The value is passed in and corrected in place. A typed value below 10 goes to one of 1, 2, 4 and
// 10 (3 and 5 both become 4, 8 becomes 10), while 37 stays as typed. Steps walk the same series in
// both directions, and stepping down from 1 stays at 1.
TEST(BranchDecimation, Dec1KeepsToOneTwoFourAndTenOnwards) {
    struct Case {
        double from;
        bool direct, increase, fine;
        double to;
    } cases[] = {
        {0, true, false, false, 1},   {5, true, false, false, 4},    {3, true, false, false, 4},
        {8, true, false, false, 10},  {2, true, false, false, 2},    {37, true, false, false, 37},
        {1, false, true, true, 2},    {2, false, true, false, 4},    {4, false, true, true, 10},
        {11, false, false, true, 10}, {12, false, false, false, 10}, {10, false, false, true, 4},
        {4, false, false, true, 2},   {2, false, false, false, 1},   {1, false, false, true, 1},
    };
    for (const Case& c : cases) {
        double v = c.from;
        EXPECT_TRUE(Dec1AllowedValue(v, c.direct, c.increase, c.fine));
        EXPECT_EQ(v, c.to) << c.from << (c.direct ? " typed" : c.increase ? " up" : " down");
    }
    double v = 10;
    // False tells the caller that the rule did not choose the next value, so only the result is
    // checked here and not what v holds.
    EXPECT_FALSE(Dec1AllowedValue(v, false, true, true)) << "from 10 on the ordinary steps go up";
}

class BranchPlacesTest : public PeerFixture {
protected:
    BranchPlacesTest() {
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        exec("Header OFF");
    }
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }
    // Gives null when the setting is missing or is not an integer editor, so callers check the
    // pointer before they use it.
    TIntEditApplHandler* Dec(const std::string& name) {
        return dynamic_cast<TIntEditApplHandler*>(state.Root().FindHandlerOfFullMnemonic("SHADOW:BrnchPlcs:" + name));
    }
    // Looks for a whole line, not a part of one, among those the instrument received from the
    // given transcript position on. Each call adds a question of its own to the transcript, so
    // positions for later checks are taken after the calls that belong to the earlier step.
    bool Sent(size_t from, const std::string& line) {
        // A question and its answer: the instrument has read every line sent before it.
        TTcpIpProperty v;
        ReadInstrumentNetworkValue(state, 0, v);
        for (const auto& l : LinesFrom(from))
            if (l == line) return true;
        return false;
    }
};

TEST_F(BranchPlacesTest, TheDecimationSetsTheRealTimePeriod) {
    DefineInterface(state, "Demo");
    TBranchPlacesSession s;
    s.Show(state);
    // The settings are the window's own (hidden from remote clients): the panel's editors set them.
    auto* dec100 = Dec("Dec100");
    auto* dec1 = Dec("Dec1");
    auto* res = dynamic_cast<TLabelApplHandler*>(state.Root().FindHandlerOfFullMnemonic("SHADOW:BrnchPlcs:DecRes"));
    ASSERT_TRUE(dec100 && dec1 && res);
    EXPECT_EQ(dec1->GetValueForProgram(), 1) << "Dec100 starts at 0, so Dec1 starts under its rule";
    // The typed 5 becomes 4, and the expected period of 8 ns is 4 times 2 ns. The same 2 ns per
    // step gives the 1e-5 s expected below for a decimation of 5000.
    dec1->SetValueFromSwitcher(5);
    EXPECT_EQ(dec1->GetValueForProgram(), 4);
    EXPECT_TRUE(IsRealTimeMode(state));
    EXPECT_EQ(GetRecLen(state), 5000);
    EXPECT_NEAR(GetSamplePeriod(state), 8e-9, 1e-18);
    EXPECT_EQ(res->GetValueForProgram(), "4");
    dec1->SetChangingCommand(ehIncreaseFine, 1);
    EXPECT_EQ(dec1->GetValueForProgram(), 10);
    dec100->SetValueFromSwitcher(5000);
    dec1->SetValueFromSwitcher(0);
    EXPECT_EQ(dec1->GetValueForProgram(), 0) << "with Dec100 set, Dec1 may be 0";
    EXPECT_NEAR(GetSamplePeriod(state), 1e-5, 1e-15);
    EXPECT_EQ(res->GetValueForProgram(), "5000");
    dec1->SetValueFromSwitcher(3);
    EXPECT_EQ(dec1->GetValueForProgram(), 3) << "the rule holds only while Dec100 is 0";
    // Back to Dec100 0: Dec1 is under its rule again.
    dec100->SetValueFromSwitcher(0);
    EXPECT_EQ(dec1->GetValueForProgram(), 4);
    EXPECT_NEAR(GetSamplePeriod(state), 8e-9, 1e-18);
    s.Hide(state);
}

TEST_F(BranchPlacesTest, HidingGivesChannel1BackWhatTheTestSetUpChanged) {
    StartLan(211);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    // These values differ from what the test set-up applies (-0.6, 0.2 and bandwidth 2), so the
    // checks after Hide can tell a real restoration from settings that were never touched.
    exec("Ch1:Offset 0.15;Scale 0.05;Band Full");
    const size_t before = peer.Transcript().size();
    TBranchPlacesSession s;
    s.Show(state);
    EXPECT_TRUE(Sent(before, "Test:ComndADC 10"));
    EXPECT_TRUE(Sent(before, "Flash:Vertical:Ch1:Narrow:AdcGain -64"));
    EXPECT_NEAR(GetChannelOffset(state, 0), -0.6, 1e-9);
    EXPECT_NEAR(GetChannelScale(state, 0), 0.2, 1e-9);
    EXPECT_EQ(GetChannelBandwidth(state, 0), 2);
    EXPECT_TRUE(IsChannelDisplayed(state, 0));
    // The remembered previous offset has to move together with the offset, both when the set-up is
    // applied and when it is taken back.
    EXPECT_NEAR(state.Signal.Channels.PreviousOffset[0], -0.6, 1e-9);
    const size_t shown = peer.Transcript().size();
    s.Hide(state);
    EXPECT_TRUE(Sent(shown, "Test:ComndADC 11"));
    EXPECT_TRUE(Sent(shown, "Flash:Vertical:Calibre:Read?") || Sent(shown, "Flash:Vertical:Calibre:Read"))
        << "the vertical calibration is read again";
    // The test set-up sent its own AdcGain for channel 1. The vertical module must not stay marked
    // as changed once its calibration has been read again.
    EXPECT_FALSE(state.Instrument.Flash.Changed[camVertical]);
    EXPECT_NEAR(GetChannelOffset(state, 0), 0.15, 1e-9);
    EXPECT_NEAR(GetChannelScale(state, 0), 0.05, 1e-9);
    EXPECT_EQ(GetChannelBandwidth(state, 0), 0);
    EXPECT_NEAR(state.Signal.Channels.PreviousOffset[0], 0.15, 1e-9);
    // A second hide (the window hidden twice) changes nothing.
    exec("Ch1:Offset 0.3");
    // The first hide has already given back 0.15. Restoring it once more would overwrite the 0.3
    // that was set after the window was hidden.
    s.Hide(state);
    EXPECT_NEAR(GetChannelOffset(state, 0), 0.3, 1e-9);
}

}  // namespace
}  // namespace zs::test
