// Settings reach the emulated instrument as their text commands, through the plain senders (LAN on
// 127.0.0.181..189, USB over the fake pipes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/MainCommands.h"
#include "instrument/SendersFixture.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs::test {
namespace {

// The parameter chooses the link, true for LAN and false for USB, and every test runs once over
// each.
class SettingsSendersTest : public SendersFixture, public ::testing::WithParamInterface<bool> {
protected:
    void Start(int n) {
        StartSenders(GetParam(), GetParam() ? n : 0);
        state.Root().Exec("Header OFF");
        // Drops the lines of the connection and the setup, so that a test sees only what its own
        // commands send.
        MarkReceived();
    }
    std::string Exec(const std::string& line) { return state.Root().Exec(line); }
    // Looks for a whole line, not a part of one. It suits settings that send several lines, where
    // the order and the other lines do not matter.
    static bool Has(const Lines& l, const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); }
};

TEST_P(SettingsSendersTest, ChannelSettings) {
    Start(181);
    Exec("Ch1:Offset 0.25");
    // Comparing the whole list also proves that nothing else was sent.
    EXPECT_EQ(Received(), Lines{"Ch1:Offset 0.25"});
    Exec("Ch2:Band Middle");
    EXPECT_EQ(Received(), Lines{"Ch2:Band Middle"});
    Exec("Ch1:Invert On");
    EXPECT_EQ(Received(), Lines{"Ch1:Invert On"});
    Exec("Ch2:Display Off");
    // Takes the lines of switching off out of the way, so that the next call returns those of
    // switching on alone.
    Received();
    Exec("Ch2:Display On");
    EXPECT_TRUE(Has(Received(), "Acq:Channels? 1 2"));
    EXPECT_TRUE(peer.EveryLineEndedWithCrLf());
}

TEST_P(SettingsSendersTest, ConverterDescriptionsAreAskedAndChecked) {
    Start(182);
    peer.SetAnswer("Ch1:GetAdcInfo?", "0.8 128 256");
    // The numbers may be separated by blanks or by commas; this answer is refused for its last
    // number, 0.
    peer.SetAnswer("Ch2:GetAdcInfo?", "0.8, 128, 0");
    peer.SetAnswer("Ch3:GetAdcInfo?", "4 2048 4096");
    peer.SetAnswer("Ch4:GetAdcInfo?", "4 2048 4096");
    ApplyAdcInfoToChannelHandlers(state);
    const Lines l = Received();
    for (const char* q : {"Ch1:GetAdcInfo?", "Ch2:GetAdcInfo?", "Ch3:GetAdcInfo?", "Ch4:GetAdcInfo?"})
        EXPECT_TRUE(Has(l, q)) << q;
    // The largest scale is an eighth of the first number: 0.8 gives 0.1, and 4 gives 0.5 for the
    // third channel.
    EXPECT_DOUBLE_EQ(state.Signal.Channels.H[0].Scale->Max(), 0.1);
    EXPECT_DOUBLE_EQ(state.Signal.Channels.H[1].Scale->Max(), 0.25);  // refused: the description stays
    EXPECT_DOUBLE_EQ(state.Signal.Channels.H[2].Scale->Max(), 0.5);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("Ch2 converter description"), std::string::npos) << dialogs.messages[0];
    EXPECT_FALSE(state.Signal.Channels.CodeRangesUpTo256);
    // A refused description brings up one message but does not count as a communication error.
    EXPECT_FALSE(IsCommError(state));
}

TEST_P(SettingsSendersTest, TriggerSettings) {
    Start(183);
    Exec("Trig:Analog:Ch1:Level 0.1");
    // The program's Analog trigger branch goes out under the instrument's own name for it, HF.
    EXPECT_EQ(Received(), Lines{"Trig:HF:Ch1:Level 0.1"});
    Exec("Trig:Analog:Ch2:Slope Neg");
    EXPECT_EQ(Received(), Lines{"Trig:HF:Ch2:Slope Neg"});
    Exec("Trig:Analog:Ch1:Sensitivity Var");
    // Drops what the change of sensitivity sent, so that the hysteresis command is compared alone.
    Received();
    Exec("Trig:Analog:Ch1:Hyst 40");
    EXPECT_EQ(Received(), Lines{"Trig:HF:Ch1:Hyst 40"});
    Exec("Trig:Analog:Source Ch2");
    EXPECT_TRUE(Has(Received(), "Trig:HF:Channel Ch2"));
    Exec("Trig:Mode Trig");
    EXPECT_EQ(Received(), Lines{"Trig:Mode Trig"});
    Exec("Trig:Analog:Style IntClock");
    const Lines l = Received();
    EXPECT_TRUE(Has(l, "Trig:HF:Mode IntClk"));
    EXPECT_TRUE(Has(l, "Trig:HF:IntClkPeriod 2E-6"));
}

TEST_P(SettingsSendersTest, TimebaseSettings) {
    Start(184);
    Exec("INSTR:TimeBase:ScaleT 1us");
    const Lines l = Received();
    EXPECT_TRUE(Has(l, "TB:MODE RealTime"));
    EXPECT_TRUE(Has(l, "TB:TIMEBYPOINT 4E-9"));  // 2500 points at 250 MS/s
    // 2500 points of 4 ns cover 10 us, ten times the scale, and the record is 6 points longer. The
    // pretrigger count is 2 more than its share of the 2500: 1250 + 2 here, and 250 + 2 once the
    // trigger position is 10 percent.
    EXPECT_TRUE(Has(l, "Acq:RecordLen 2506"));
    EXPECT_TRUE(Has(l, "TB:PRETRIGPNT 1252"));
    Exec("TB:TrigPos 10");
    EXPECT_TRUE(Has(Received(), "TB:PRETRIGPNT 252"));
}

TEST_P(SettingsSendersTest, HoldoffByTimeAndByEvents) {
    Start(185);
    Exec("INSTR:Trig:HoldoffMd Random");
    EXPECT_EQ(Received(), Lines{"Trig:Holdoff:Mode Random"});
    Exec("Trig:HoffRandMax 2ms");
    // Times go out in seconds without a unit, whatever unit was typed: 2ms becomes 0.002 and 10us
    // becomes 1E-5.
    EXPECT_EQ(Received(), Lines{"Trig:HoldOff:RandTMax 0.002"});
    Exec("Trig:HoldoffTime 10us");
    EXPECT_EQ(Received(), Lines{"Trig:HoldOff:Time 1E-5"});

    // Both answers must be set before the mode changes, because the change itself asks for them.
    peer.SetAnswer("Trig:Holdoff:Events:TrigFreq?", "1E9");
    peer.SetAnswer("Freq:MaxDivider?", "16");
    Exec("INSTR:Trig:HoldoffMd Events");
    const Lines l = Received();
    EXPECT_TRUE(Has(l, "Trig:Holdoff:Events:TrigFreq? 0"));
    EXPECT_TRUE(Has(l, "Freq:MaxDivider? 0"));
    // Two numbers are packed into one, the first times 65536 plus the second: 16 * 65536 + 2000 =
    // 1050576, and 4 * 65536 + 20000 = 282144.
    EXPECT_TRUE(Has(l, "Trig:Holdoff:Events:Setcount? 1050576"));  // 16 and 2000
    EXPECT_TRUE(Has(l, "Trig:Holdoff:Events:Setcount? 282144"));   // 4 and 20000
    EXPECT_TRUE(Has(l, "Trig:Holdoff:Events:PatLength 508"));
    EXPECT_TRUE(Has(l, "Trig:Holdoff:Mode Events"));
    Exec("Trig:PattAddDelay On");
    EXPECT_EQ(Received(), Lines{"Trig:Holdoff:Events:AddDelay On"});
    Exec("INSTR:Trig:PatternLockMode Manual");
    Received();
    Exec("Trig:PattDelay 3");
    EXPECT_TRUE(Has(Received(), "Trig:Holdoff:Events:Delay 3"));
}

TEST_P(SettingsSendersTest, HugeMaximumDividerIsRefused) {
    Start(186);
    peer.SetAnswer("Trig:Holdoff:Events:TrigFreq?", "1E9");
    peer.SetAnswer("Freq:MaxDivider?", "1024");
    // The refusal reaches the user as a message, not as an exception, and the holdoff stays by
    // time with no mode command sent.
    EXPECT_NO_THROW(Exec("INSTR:Trig:HoldoffMd Events"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("1024"), std::string::npos);
    EXPECT_EQ(GetHoldoffPatternMode(state), hpmTime);
    EXPECT_FALSE(Has(Received(), "Trig:Holdoff:Mode Events"));
}

TEST_P(SettingsSendersTest, TriggerFrequencyQuery) {
    Start(187);
    // The instrument reports ready at once, so the result can be fetched without waiting for a
    // measurement.
    peer.SetAnswer("Freq:Ready?", "On");
    peer.SetAnswer("Freq:Result?", "1.25E8");
    EXPECT_EQ(Exec("Trig:GetFreq 100"), " F=125 MHz");
    const Lines l = Received();
    EXPECT_TRUE(Has(l, "Freq:Start"));
    EXPECT_TRUE(Has(l, "Freq:Ready?"));
    EXPECT_TRUE(Has(l, "Freq:Result?"));
}

// The timebase dither asks for the amplitude of half its steps, rounded up.
TEST_P(SettingsSendersTest, DitherAmplitudeIsAsked) {
    Start(188);
    ASSERT_LT(std::fabs(GetTriggerDelay(state)), 1e-7);  // a long delay would scale the steps
    state.Signal.TimeBase.DitherSteps->ChangeValueFromProgram(5);
    // Half of 5 steps is 2.5, which rounds up to 3.
    EXPECT_EQ(Received(), Lines{"TB:AMPLVCXO? 3"});
}

// Without this the parameterised tests would not run at all. The last argument names the two runs
// Lan and Usb, so a failure shows its link.
INSTANTIATE_TEST_SUITE_P(Links, SettingsSendersTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Lan" : "Usb"; });

}  // namespace
}  // namespace zs::test
