// Channel settings: attenuation and units, enabling, the offset range that follows the scale, the
// converter descriptions, the deskew points, and the handler lookups by path.
#include <gtest/gtest.h>

#include "AcqSettingsFixture.h"
#include "common/Assert.h"

namespace zs::test {
namespace {

TEST(DeskewControl, PointsBeforeAndAfterTheRecord) {
    TDeskewControl d;
    int changes = 0;
    d.OnPointsChanged = [&] { ++changes; };
    d.SetChannelAcq(0, true);
    d.SetChannelAcq(1, true);
    // 10 ps per point is a valid step (equivalent time goes below it) and must not become 1 s.
    d.SetPhysSecByPoint(1e-11);
    d.SetDeskewS(0, 20e-12);
    d.SetDeskewS(1, -30e-12);
    // Positive and negative deskews are counted apart, each rounded up to whole points and
    // returned as a positive count: 20 ps over 10 ps is 2, and 30 ps over 10 ps is 3.
    EXPECT_EQ(d.GetMaxDeskewPoints(), 2);
    EXPECT_EQ(d.GetMinDeskewPoints(), 3);
    EXPECT_EQ(d.PhysSecByPoint(), 1e-11);
    d.SetChannelAcq(1, false);
    EXPECT_EQ(d.GetMaxDeskewPoints(), 2);
    EXPECT_EQ(d.GetMinDeskewPoints(), 0);
    // Six setter calls have run but only three notifications came, matching the moves of a count:
    // the maximum to 2, the minimum to 3, and the minimum back to 0 when its channel went off.
    EXPECT_EQ(changes, 3);
    d.SetDeskewS(0, 25e-12);  // still 3 points? ceil(2.5) = 3
    EXPECT_EQ(d.GetMaxDeskewPoints(), 3);
    // A channel the model lacks does not count.
    d.SetChannelAcq(3, true);
    // 1 ns over 10 ps would be 100 points, so the maximum of 3 below shows that the fourth channel
    // is left out once the model has two.
    d.SetDeskewS(3, 1e-9);
    d.SetModelChannelCount(2);
    EXPECT_EQ(d.GetMaxDeskewPoints(), 3);
    // Only no time at all is replaced.
    d.SetPhysSecByPoint(0);
    EXPECT_EQ(d.PhysSecByPoint(), 1);
    EXPECT_EQ(d.GetMaxDeskewPoints(), 1);  // 25 ps over 1 s: part of one point
}

class ChannelSettingsTest : public AcqSettingsFixture {
protected:
    // Zero-based, while the command paths count from one: ch(0) holds the handlers of "Ch1:".
    TChannelHandlers& ch(int n) { return state.Signal.Channels.H[static_cast<size_t>(n)]; }
};

TEST_F(ChannelSettingsTest, AttenuationScalesWhatIsShownAndEntered) {
    headerOff();
    exec("Ch1:Atten:Unit DB");
    // 20 dB is a voltage ratio of 10. The stored scale stays as it is at the input, and the factor
    // applies on the way out and in: 0.1 is shown as 1 V/div, and an entered 2 is stored as 0.2.
    exec("Ch1:Atten:DB 20");
    EXPECT_DOUBLE_EQ(GetChannelAttenuation(state, 0), 10);
    EXPECT_EQ(exec("Ch1:Scale?"), "1 V/div");  // stored 0.1
    exec("Ch1:Scale 2");
    EXPECT_DOUBLE_EQ(GetChannelScale(state, 0), 0.2);
    exec("Ch1:Atten:Unit Ratio");
    exec("Ch1:Atten:Ratio 2");
    // The stored 0.2 survives the change of attenuation, so a ratio of 2 now shows 0.4 V/div.
    EXPECT_EQ(exec("Ch1:Scale?"), "400 mV/div");
    exec("Ch1:Atten:Unit Off");
    EXPECT_DOUBLE_EQ(GetChannelAttenuation(state, 0), 1);
    EXPECT_TRUE(ch(0).AttenRatio->Disabled());
    EXPECT_TRUE(ch(0).AttenDimens->Disabled());
}

TEST_F(ChannelSettingsTest, UnitOfEachDimension) {
    headerOff();
    const struct {
        const char* unit;
        const char* dimens;
        const char* shown;
    } cases[] = {{"Off", "Watt", "V"},
                 {"Ratio", "Volt", "V"},
                 {"Ratio", "Watt", "W"},
                 {"DB", "Ampere", "A"},
                 {"Ratio", "Unknown", "?"}};
    // Every row sets both the unit and the dimension, so no row depends on the one before. The
    // first shows that with attenuation off the dimension is ignored and volts are shown.
    for (const auto& c : cases) {
        exec(std::string("Ch2:Atten:Unit ") + c.unit);
        exec(std::string("Ch2:Atten:Dimens ") + c.dimens);
        EXPECT_EQ(ChannelVerticalUnit(state, 1), c.shown) << c.unit << " " << c.dimens;
    }
    // The loop ended on Unknown, so watts have to be chosen again before the offset's text is
    // checked.
    exec("Ch2:Atten:Unit Ratio");
    exec("Ch2:Atten:Dimens Watt");
    EXPECT_EQ(exec("Ch2:Offset?"), " 0 W");
}

TEST_F(ChannelSettingsTest, ScaleChangeResetsTheOffsetRange) {
    headerOff();
    exec("Ch1:Offset 1.5");
    EXPECT_DOUBLE_EQ(GetChannelOffset(state, 0), 1.5);
    // At 0.05 V/div the offset range is -1 to 1, so the 1.5 entered before is cut to 1. The
    // instrument must receive the cut value, while PreviousOffset keeps the 1.5.
    exec("Ch1:Scale 0.05");
    EXPECT_DOUBLE_EQ(GetChannelOffset(state, 0), 1);
    EXPECT_EQ(ch(0).Offset->Min(), -1);
    EXPECT_EQ(ch(0).Offset->Max(), 1);
    EXPECT_EQ(ch(0).Offset->StepSize(tacfCoarse), 0.01);
    EXPECT_EQ(ch(0).Offset->StepSize(tacfFine), 0.002);
    EXPECT_EQ(log.Last("SendChannelOffset"), "SendChannelOffset 0 1");
    EXPECT_DOUBLE_EQ(state.Signal.Channels.PreviousOffset[0], 1.5);  // the last one a client set
}

TEST_F(ChannelSettingsTest, TheOnlyChannelStaysAcquired) {
    headerOff();
    ASSERT_TRUE(state.Signal.SignalSources.GetEnablity(Ch1));
    exec("Ch2:Display Off");
    exec("Ch3:Display Off");
    exec("Ch4:Display Off");
    // Ch1 goes last because the rule applies only when no other channel is left: its trace is
    // hidden, but it stays enabled and acquired.
    exec("Ch1:Display Off");
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(Ch1));
    EXPECT_TRUE(ch(0).AcqOnlyEn->GetValueForProgram());
    EXPECT_TRUE(state.Signal.SignalSources.GetHidden(Ch1));
    // The number is a bit set with Ch1 in bit 0, so Ch1 alone is 1, and Ch1 with Ch2 is 1 + 2 = 3.
    EXPECT_EQ(log.Last("SendAcqChannels"), "SendAcqChannels 1");
    exec("Ch2:Display On");
    EXPECT_EQ(log.Last("SendAcqChannels"), "SendAcqChannels 3");
    EXPECT_TRUE(ch(1).AcqOnlyEn->Disabled());  // while displayed
}

TEST_F(ChannelSettingsTest, MathOperandKeepsItsChannelAcquired) {
    headerOff();
    // Stands in for the math functions: the first function has two operands, and the one with
    // index 1 is Ch2. That function must also be enabled for its operand to hold the channel.
    state.Signal.Hooks.GetFunctionOperandSource = [](int f, int k) { return f == 0 && k == 1 ? snCh2 : snNone; };
    state.Signal.Hooks.GetFunctionSourceOperandCount = [](int) { return 2; };
    state.Signal.SignalSources.SetEnablity(snF1, true);
    // Switched on first, so that the Off that follows is a real change whatever the starting state
    // was.
    exec("Ch2:Display On");
    exec("Ch2:Display Off");
    EXPECT_TRUE(ch(1).AcqOnlyEn->GetValueForProgram());
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snCh2));
}

TEST_F(ChannelSettingsTest, ChannelsTheModelLacksStayOff) {
    UseModel(11);  // two channels
    headerOff();
    // Off first, so the On is a change that has to be refused, not a repeat of the present value.
    exec("Ch3:Display Off");
    exec("Ch3:Display On");
    EXPECT_FALSE(ch(2).Display->GetValueForProgram());
    EXPECT_FALSE(state.Signal.SignalSources.GetEnablity(snCh3));
    EXPECT_TRUE(ch(3).Select->Disabled());
    EXPECT_FALSE(ch(1).Select->Disabled());
    UseModel(9);  // one channel
    EXPECT_TRUE(ch(1).Select->Disabled());
}

TEST_F(ChannelSettingsTest, ConverterDescriptionsAreCheckedBeforeUse) {
    std::string error;
    EXPECT_TRUE(ParseAdcInfoAnswer(state, 0, "0.8, 2047.5, 4096", error)) << error;
    // A reference to the stored record, so the checks after each rejected answer look at the live
    // values and not at a copy.
    const TAdcInfo& a = state.Signal.Channels.Adc[0];
    EXPECT_EQ(a.FullScale, 0.8);
    EXPECT_EQ(a.ZeroCode, 2048);  // to the nearest, half to even
    EXPECT_EQ(a.Codes, 4096);
    CheckChannelCodeRanges(state);
    // One channel with more than 256 codes is enough to clear the flag; here Ch1 has 4096.
    EXPECT_FALSE(state.Signal.Channels.CodeRangesUpTo256);
    // The largest scale is an eighth of the converter's full scale: 0.8 V / 8 = 0.1 V/div.
    EXPECT_DOUBLE_EQ(ChannelMaxVoltsPerDiv(state, 0), 0.1);

    // The rows cover text that is not three numbers, too few codes and a full scale not above
    // zero. The 0.0001 row shows that a code count above zero is still refused when it is below 2.
    const struct {
        const char* answer;
        const char* says;
    } bad[] = {{"0.8 128", "three numbers"},     {"abc 1 2", "three numbers"},
               {"0.8 128 0", "at least 2"},      {"0.8 128 1", "at least 2"},
               {"0.8 128 0.0001", "at least 2"}, {"0 128 256", "above 0 V"},
               {"-1 128 256", "above 0 V"},      {"", "three numbers"}};
    for (const auto& b : bad) {
        EXPECT_FALSE(ParseAdcInfoAnswer(state, 0, b.answer, error)) << b.answer;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.answer << ": " << error;
        EXPECT_NE(error.find("Ch1"), std::string::npos) << error;
        EXPECT_EQ(a.FullScale, 0.8) << b.answer;  // the stored description stays
        EXPECT_EQ(a.Codes, 4096) << b.answer;
    }
}

TEST_F(ChannelSettingsTest, AdcInfoBoundsTheScale) {
    // Scripted before the call because the answers are fetched while it runs. Ch3 and Ch4 have no
    // script and so answer with their stored descriptions.
    log.Answer("Ch1:GetAdcInfo?", [] { return "0.8 128 256"; });
    log.Answer("Ch2:GetAdcInfo?", [] { return "4 128 256"; });
    ApplyAdcInfoToChannelHandlers(state);
    EXPECT_DOUBLE_EQ(ch(0).Scale->Max(), 0.1);
    EXPECT_DOUBLE_EQ(ch(1).Scale->Max(), 0.5);
    // The limit over the whole instrument is that of the least sensitive channel: 4 V / 8 = 0.5
    // V/div, against 0.1 for Ch1.
    EXPECT_DOUBLE_EQ(MaxChannelVoltsPerDiv(state), 0.5);
    EXPECT_TRUE(state.Signal.Channels.CodeRangesUpTo256);
    // A lower bound of one send for each of the four channels; repeats are allowed.
    EXPECT_GE(log.Count("SendChannelBand"), 4);
    EXPECT_GE(log.Count("SendChannelInvert"), 4);
}

TEST_F(ChannelSettingsTest, ChannelAndBandOfAPath) {
    // The channel is found from the "Ch<n>" part wherever it stands in the path, also behind
    // "SHADOW:" or a trigger prefix. A path without one, such as a time base setting, raises an
    // assertion instead of returning a default channel.
    EXPECT_EQ(ChannelOfHandler(ch(2).Scale), 2);
    EXPECT_EQ(ChannelOfHandler(ch(0).CalVolt), 0);  // "SHADOW:Ch1:CalVolt"
    EXPECT_EQ(ChannelOfHandler(state.Signal.Trigger.Ch[3].Level), 3);
    EXPECT_THROW(ChannelOfHandler(state.Signal.TimeBase.Units), EAssertionFailed);
    // These commands exist only for their paths. "NARROW" in capitals is still found as band 2, so
    // the case of the word does not matter.
    auto* full = root().AddOnOffCommand("Test:Full:X", false, nullptr, nullptr);
    auto* narrow = root().AddOnOffCommand("Test:NARROW:X", false, nullptr, nullptr);
    EXPECT_EQ(BandwidthOfHandler(full), 0);
    EXPECT_EQ(BandwidthOfHandler(narrow), 2);
    EXPECT_THROW(BandwidthOfHandler(ch(0).Scale), EAssertionFailed);
    EXPECT_EQ(ChannelMnemonicPrefix(1), "Ch2:");
    EXPECT_EQ(ChannelMnemonicPrefix(1, false), "Ch2");
    EXPECT_EQ(BandwidthMnemonic(1), "Middle:");
    EXPECT_EQ(GetTopTextZone(5), 3);
}

TEST_F(ChannelSettingsTest, ChangesReachTheSenders) {
    headerOff();
    // Drops what was recorded during set-up, so the zero count of calibration sends below speaks
    // only of the commands in this test.
    log.Clear();
    exec("Ch2:Band Narrow");
    exec("Ch2:Invert On");
    exec("SHADOW:Ch2:CalVolt 0.1");
    EXPECT_EQ(log.Last("SendChannelBand"), "SendChannelBand 1 2");
    EXPECT_EQ(log.Last("SendChannelInvert"), "SendChannelInvert 1 on");
    EXPECT_EQ(log.Count("SendCalVoltage"), 0);  // SHADOW: is refused to clients
    // The same setting changed through its handler does reach the sender, so the refusal above
    // lies in the client's path and not in the setting itself.
    ch(1).CalVolt->SetValueFromSwitcher(0.1);
    EXPECT_EQ(log.Last("SendCalVoltage"), "SendCalVoltage 1 0.1");
}

}  // namespace
}  // namespace zs::test
