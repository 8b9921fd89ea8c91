// The front-panel probe module against the emulated instrument (127.0.0.60): detection, the alarm
// handling with its windows, presence with hysteresis, the labels and supplies, the bounded repeats of a
// module that stops answering properly, and the test window's memo texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "calibration/CalibrationUnit.h"
#include "calibration/FrontPanel.h"
#include "core/MainCommands.h"
#include "core/TextCommands.h"
#include "framework/SettingsAccess.h"
#include "instrument/AcquisitionState.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"

namespace zs::test {
namespace {

class FrontPanelTest : public PeerFixture {
protected:
    FrontPanelTest() {
        RegisterAllSettings(state);
        InstallCalibrationUnit(state);
    }
    // Connected to a model with the module's port, the module answering (or not).
    void Connect(bool module = true) {
        peer.SetProbeModule(module);
        StartLan(60);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        state.Core.Identity.ModelCode = 13;
        ASSERT_TRUE(HasFrontPanel(state));
    }
    bool LabelShown(int ch) {
        TAppleHandler* h = FindSetting(&state.Env(), "Ch" + std::to_string(ch + 1) + ":Atten:Dongle");
        EXPECT_NE(h, nullptr);
        return h && !h->Invisible();
    }
    // A command has no answer: a query after it makes sure the instrument has taken it.
    void Sync() { TryQueryInt(state, "Sync?", 0, true, false); }
    std::pair<int, int> Window(int slot) {
        Sync();
        return peer.ProbeWindow(slot);
    }
    std::vector<std::string> ProbeCommandsFrom(size_t from) {
        Sync();
        const auto all = peer.ProbeCommands();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    const TFrontPanelState& FP() const { return state.Calibration.FrontPanel; }
};

TEST_F(FrontPanelTest, DetectionNeedsTheDeviceTypeAndTheModelsPort) {
    Connect();
    EXPECT_TRUE(DetectFrontPanel(state));
    EXPECT_TRUE(IsFrontPanelPresent(state));
    peer.SetProbeModule(true, "30 41 00 01 00 00 00 00");
    EXPECT_FALSE(DetectFrontPanel(state));
    peer.SetProbeModule(false);  // no module: the pass-through answers "0"
    EXPECT_FALSE(DetectFrontPanel(state));
    peer.SetProbeModule(true);
    EXPECT_TRUE(DetectFrontPanel(state));
    state.Core.Identity.ModelCode = 7;  // a model without the port
    EXPECT_FALSE(IsFrontPanelPresent(state));
}

TEST_F(FrontPanelTest, PluggingAProbeIntoCh2MovesItsWindowShowsItsLabelAndPowersIt) {
    Connect();
    ASSERT_TRUE(DetectFrontPanel(state));
    // Start-up: forced, every input gets a window around its (empty) code.
    PollFrontPanel(state, true);
    for (int slot : {2, 3, 4, 5}) EXPECT_EQ(Window(slot), std::make_pair(64900, 65100)) << slot;
    EXPECT_EQ(Window(0), std::make_pair(0, 65535));  // no channel: left alone
    for (int ch = 0; ch < 4; ++ch) EXPECT_FALSE(LabelShown(ch));

    const size_t from = peer.ProbeCommands().size();
    peer.SetProbeCode(5, 30000);
    PollFrontPanel(state, false);  // "Probe:Getalarm" answers ON now
    const auto sent = ProbeCommandsFrom(from);
    EXPECT_TRUE(Has(sent, AlarmWindowCommand(5, 29900, 30100))) << "window around 30000";
    EXPECT_EQ(AlarmWindowCommand(5, 29900, 30100), "2 70 5 75 94 74 CC");
    EXPECT_EQ(Window(5), std::make_pair(29900, 30100));
    EXPECT_FALSE(Has(sent, AlarmWindowCommand(4, 64900, 65100))) << "only the flagged input moves";
    EXPECT_EQ(FP().LastCode[1], 30000);
    EXPECT_TRUE(FP().Present[1]);
    EXPECT_TRUE(LabelShown(1));
    EXPECT_FALSE(LabelShown(0));
    EXPECT_TRUE(Has(sent, "2 93 0 08 3C 3C 3C"));

    // Unplugged: the label goes, the supply with it.
    const size_t again = peer.ProbeCommands().size();
    peer.SetProbeCode(5, 65500);
    PollFrontPanel(state, false);
    EXPECT_FALSE(FP().Present[1]);
    EXPECT_FALSE(LabelShown(1));
    EXPECT_TRUE(Has(ProbeCommandsFrom(again), "2 93 0 00 3C 3C 3C"));
}

TEST_F(FrontPanelTest, AResetByteFlagsAllFourInputs) {
    Connect();
    ASSERT_TRUE(DetectFrontPanel(state));
    peer.SetProbeReset(true);
    const size_t from = peer.ProbeCommands().size();
    PollFrontPanel(state, false);
    const auto sent = ProbeCommandsFrom(from);
    for (int slot : {2, 3, 4, 5}) EXPECT_TRUE(Has(sent, AlarmWindowCommand(slot, 64900, 65100))) << slot;
    EXPECT_FALSE(Has(sent, AlarmWindowCommand(0, 64900, 65100)));
}

TEST_F(FrontPanelTest, PresenceHasOneThresholdWithHysteresisInBothReadings) {
    // Present below 62000, gone from 62768 on, kept between.
    struct TCase {
        bool before;
        int code;
        bool after;
    };
    for (const TCase& c :
         {TCase{false, 61999, true}, TCase{false, 62000, false}, TCase{false, 62500, false}, TCase{true, 62500, true},
          TCase{true, 62767, true}, TCase{true, 62768, false}, TCase{true, 0, true}, TCase{false, 65535, false}})
        EXPECT_EQ(NextPresence(c.before, c.code), c.after) << c.before << " " << c.code;

    // 62500 read by the periodic reading and by the alarm handling gives the same answer.
    Connect();
    ASSERT_TRUE(DetectFrontPanel(state));
    peer.SetProbeCode(4, 62500);
    ReadFrontPanelProbeState(state);
    EXPECT_FALSE(FP().Present[0]);
    PollFrontPanel(state, true);
    EXPECT_FALSE(FP().Present[0]);
    peer.SetProbeCode(4, 30000);
    ReadFrontPanelProbeState(state);
    ASSERT_TRUE(FP().Present[0]);
    peer.SetProbeCode(4, 62500);
    PollFrontPanel(state, true);
    EXPECT_TRUE(FP().Present[0]);
    ReadFrontPanelProbeState(state);
    EXPECT_TRUE(FP().Present[0]);
}

TEST_F(FrontPanelTest, WithoutTheModuleEveryInputIsEmptyAndNoSupplyIsSent) {
    Connect(false);
    EXPECT_FALSE(DetectFrontPanel(state));
    PollFrontPanel(state, true);
    ReadFrontPanelProbeState(state);
    for (int ch = 0; ch < 4; ++ch) EXPECT_FALSE(FP().Present[static_cast<size_t>(ch)]);
    EXPECT_EQ(peer.Count("Probe:Sendcommand 2 93"), 0);
    EXPECT_EQ(peer.Count("Probe:Getalarm"), 0);
}

// After a break the module is left 50 ms to settle, without a wait that holds the event loop: the
// alarm is handled by the ticks after them, each taking what has come without waiting, once.
TEST_F(FrontPanelTest, TheAlarmAfterABreakIsHandledOnceTheModuleHasSettled) {
    Connect();
    ASSERT_TRUE(DetectFrontPanel(state));
    PollFrontPanel(state, true);
    peer.SetProbeCode(5, 30000);
    const auto before = std::chrono::steady_clock::now();
    PollFrontPanelAfterBreak(state);
    EXPECT_NE(FP().LastCode[1], 30000) << "handled before the module settled";
    const auto deadline = before + std::chrono::seconds(20);
    std::chrono::steady_clock::duration longest{};
    while (FP().AlarmAfterBreakDue && std::chrono::steady_clock::now() < deadline) {
        const auto t0 = std::chrono::steady_clock::now();
        ServeFrontPanelAlarmAfterBreak(state);
        longest = std::max(longest, std::chrono::steady_clock::now() - t0);
    }
    EXPECT_FALSE(FP().AlarmAfterBreakDue);
    EXPECT_LT(longest, std::chrono::milliseconds(500)) << "a tick waited for the module";
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    EXPECT_EQ(FP().LastCode[1], 30000);
    EXPECT_TRUE(FP().Present[1]);
    const int alarms = peer.Count("Probe:Sendcommand 2 07 0");
    ServeFrontPanelAlarmAfterBreak(state);
    EXPECT_EQ(peer.Count("Probe:Sendcommand 2 07 0"), alarms) << "handled again";
}

TEST_F(FrontPanelTest, PollingIsSkippedWhileACommunicationErrorIsPending) {
    Connect();
    ASSERT_TRUE(DetectFrontPanel(state));
    const int before = peer.Count("Probe:");
    SetCommError(state);
    PollFrontPanel(state, true);
    EXPECT_EQ(peer.Count("Probe:"), before);
}

// A module that stops answering properly is given up on after a bounded number of repeats: it is then
// absent (no more polling), every input counts as empty, and the user is told once.
TEST_F(FrontPanelTest, BadAnswersAreBoundedThenTheModuleIsGivenUpAndReportedOnce) {
    const int passes = state.Instrument.Acq.Commands.ProbeAnswerPassLimit;
    struct TCase {
        const char* name;
        const char* codeAnswer;  // in place of the converter codes ("" none)
        int stuckAlarm;
        const char* counted;  // the requests the repeats are counted by
        int expected;
    };
    const TCase cases[] = {
        // The all-FF pattern is asked again, up to the pass limit; a wrong count is an error at once.
        {"all FF", "FF FF FF FF FF FF FF FF", 0, "Probe:GetAnswer? 8", passes},
        {"too few numbers", "12 34 56", 0, "Probe:GetAnswer? 8", 1},
        {"too many numbers", "1 2 3 4 5 6 7 8 9", 0, "Probe:GetAnswer? 8", 1},
        {"not numbers", "12 34 GG 00 11 22 33 44", 0, "Probe:GetAnswer? 8", 1},
        {"link error word", "Timeout", 0, "Probe:GetAnswer? 8", 1},
        // Four rounds handled, the fifth reading still flags: two alarm reads per reading.
        {"alarm that never clears", "", 1 << 4, "Probe:Sendcommand 2 07 0", 2 * (kFrontPanelAlarmRounds + 1)},
    };
    Connect();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        peer.ClearFaults();
        peer.SetProbeStuckAlarm(0);
        dialogs.messages.clear();
        ASSERT_TRUE(DetectFrontPanel(state));
        peer.SetProbeCode(4, 30000);
        ReadFrontPanelProbeState(state);
        ASSERT_TRUE(FP().Present[0]);
        ASSERT_TRUE(LabelShown(0));

        if (*c.codeAnswer) Fault("Probe:GetAnswer? 8", peer::TFault::Replace, c.codeAnswer, -1);
        peer.SetProbeStuckAlarm(c.stuckAlarm);
        const int before = peer.Count(c.counted);
        PollFrontPanel(state, true);
        EXPECT_EQ(peer.Count(c.counted) - before, c.expected);
        EXPECT_FALSE(IsFrontPanelPresent(state));
        EXPECT_FALSE(FP().LastError.empty());
        EXPECT_FALSE(FP().Present[0]);
        EXPECT_FALSE(LabelShown(0));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_NE(dialogs.messages[0].find("Front Panel"), std::string::npos);

        // Given up: later polls ask the module nothing and report nothing more.
        const int probe = peer.Count("Probe:");
        PollFrontPanel(state, true);
        PollFrontPanel(state, false);
        ReadFrontPanelProbeState(state);
        EXPECT_EQ(peer.Count("Probe:"), probe);
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
}

TEST_F(FrontPanelTest, TheAlarmWindowStaysWithinTheCodeRange) {
    struct TCase {
        int code, lower, upper;
    };
    for (const TCase& c : {TCase{30000, 29900, 30100}, TCase{99, 0, 199}, TCase{100, 0, 200},
                           TCase{65435, 65335, 65535}, TCase{65436, 65336, 65535}, TCase{0, 0, 100}}) {
        EXPECT_EQ(AlarmWindowLower(c.code), c.lower) << c.code;
        EXPECT_EQ(AlarmWindowUpper(c.code), c.upper) << c.code;
    }
    EXPECT_EQ(AlarmWindowCommand(2, 0, 65535), "2 70 2 FF FF 0 0");
}

TEST_F(FrontPanelTest, ParsingAcceptsExactlyTheExpectedCountOfBytes) {
    EXPECT_EQ(ParseProbeBytes("32 41 0A", 3), (std::vector<int>{0x32, 0x41, 0x0A}));
    EXPECT_EQ(ParseProbeBytes("  32  41 a ", 3), (std::vector<int>{0x32, 0x41, 0x0A}));
    for (const char* bad : {"32 41", "32 41 0A 0B", "32 41 100", "32 -1 0A", "32 41 0x", "", "Timeout"})
        EXPECT_FALSE(ParseProbeBytes(bad, 3).has_value()) << bad;
}

// Without a loop that carries work the window's asks wait for their answers: the text is there at once.
template <class F>
std::string TextOf(F&& ask) {
    std::string text = "(none)";
    ask([&](const std::string& t) { text = t; });
    return text;
}

TEST_F(FrontPanelTest, TheProbeTestWindowsTextsAndCommands) {
    Connect();
    ASSERT_TRUE(DetectFrontPanel(state));
    EXPECT_EQ(TextOf([&](auto then) { ProbeTestReadId(state, then); }),
              "Read device type (0x01):    32 41 00 01 00 00 00 00\r\n"
              "Read Unique ID (0x02 0x99): A0 A1 A2 A3  A4 A5 A6 A7  A8 A9 AA AB  AC AD AE AF\r\r\n");

    peer.SetProbeCode(4, 0x1234);
    peer.SetProbeCode(5, 300);
    peer.SetProbeCode(2, 65535);
    peer.SetProbeCode(3, 7);
    EXPECT_EQ(TextOf([&](auto then) { ProbeTestAdcCodes(state, then); }),
              "\r\nADC Codes:   Ch1=0x1234 (4660);    Ch2=0x012C (300);    Ch3=0xFFFF (65535);    Ch4=0x0007 (7)");

    const size_t from = peer.ProbeCommands().size();
    const std::string frames = ProbeTestSetFrames(state);
    EXPECT_NE(frames.find("\r\nLimits for ADC[0] Setted:  0 .. 65535"), std::string::npos);
    EXPECT_NE(frames.find("\r\nLimits for ADC[4] Setted:  4560 .. 4760"), std::string::npos);
    EXPECT_NE(frames.find("\r\nLimits for ADC[3] Setted:  0 .. 107"), std::string::npos);
    EXPECT_NE(frames.find("\r\nLimits for ADC[2] Setted:  65435 .. 65535"), std::string::npos);
    EXPECT_EQ(ProbeCommandsFrom(from).size(), 8u);
    EXPECT_EQ(Window(5), std::make_pair(200, 400));

    peer.SetProbeCode(5, 100);  // outside its window now: bit 5
    peer.SetProbeReset(true);
    EXPECT_EQ(TextOf([&](auto then) { ProbeTestGetAlarm(state, then); }),
              "\r\nCmnds: 0x02 0x07 0x00;  Answ = 20 01    ( 0 0 0 0 0 1 0 0) -  Ch2 - Rst\r\n");
    peer.SetProbeReset(false);
    peer.SetProbeStuckAlarm(0x41);
    peer.SetProbeCode(5, 300);
    EXPECT_EQ(TextOf([&](auto then) { ProbeTestGetAlarm(state, then); }),
              "\r\nCmnds: 0x02 0x07 0x00;  Answ = 41 00    ( 1 0 0 0 0 0 1 0) -  ? ? - NO Rst\r\n");

    const size_t supply = peer.ProbeCommands().size();
    ProbeTestSetSupply(state, false);
    ProbeTestSetSupply(state, true);
    EXPECT_EQ(ProbeCommandsFrom(supply), (std::vector<std::string>{"2 93 0 00 3C 3C 3C", "2 93 0 3C 3C 3C 3C"}));
    EXPECT_TRUE(FP().Supply12V);
}

TEST_F(FrontPanelTest, TheStatisticsRunTakesFortyReadingsThenWritesEachSlot) {
    Connect();
    ASSERT_TRUE(DetectFrontPanel(state));
    for (int s = 0; s < 8; ++s) peer.SetProbeCode(s, 1000 * (s + 1));
    TProbeTestSession session;
    EXPECT_EQ(ProbeTestStartText(session), "\r\nCmnds:   (0x02 0x60 0x00)          (0x02 0x60 0x01)\r\n");
    EXPECT_EQ(ProbeTestStartText(session), "") << "a run under way is not restarted";
    bool done = false;
    auto tick = [&] {
        std::string text = "(none)";
        ProbeTestReadCodes(
            state, [&](const std::string& a, const std::string& b) { text = ProbeTestTick(session, a, b, done); });
        return text;
    };
    const std::string first = tick();
    EXPECT_FALSE(done);
    EXPECT_EQ(
        first,
        "00   03 E8 07 D0 0B B8 0F A0   13 88 17 70 1B 58 1F 40   (03E8 07D0 0BB8 0FA0  1388 1770 1B58 1F40)\r\n");
    std::string last;
    int ticks = 1;
    while (!done && ticks < 100) {
        last = tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 40);
    EXPECT_FALSE(session.Running);
    EXPECT_EQ(last.rfind("39   ", 0), 0u);
    EXPECT_NE(last.find("\r\nStatistics of 40 measurements\r\n"), std::string::npos);
    EXPECT_NE(
        last.find(
            "   Channel 5 ( Ch1 ):  Mean =  5000.0; Min = 05000; Max = 05000; Max-Min = 00000; StdDev = 0.000000d"),
        std::string::npos);
    EXPECT_NE(last.find("   Channel 1 (  -  ):"), std::string::npos);
    EXPECT_NE(last.find("Channel 4 ( Ch4 ):  Mean =  4000.0; Min = 04000; Max = 04000; Max-Min = 00000; StdDev = "
                        "0.000000d\r\n\r\n   Channel 5"),
              std::string::npos)
        << "an empty line after slot 4";

    // A garbled reading stops the run with a note instead of a line of codes.
    ProbeTestStartText(session);
    Fault("Probe:GetAnswer? 8", peer::TFault::Replace, "12 34", 1);
    const std::string bad = tick();
    EXPECT_TRUE(done);
    EXPECT_FALSE(session.Running);
    EXPECT_NE(bad.find("the run is stopped"), std::string::npos);
}

TEST_F(FrontPanelTest, TheTestWindowStopsAcquisitionWhileItIsShown) {
    int runWhileShown = -1;
    state.Calibration.Hooks.ShowProbeTestWindowModal = [&] { runWhileShown = GetRunControlState(state); };
    SetRunControlState(state, rcsRun);
    ShowProbeTestWindow(state);
    EXPECT_EQ(runWhileShown, rcsStop);
    EXPECT_EQ(GetRunControlState(state), rcsRun);

    state.Calibration.Hooks.ShowProbeTestWindowModal = [] { throw std::runtime_error("window failed"); };
    EXPECT_THROW(ShowProbeTestWindow(state), std::runtime_error);
    EXPECT_EQ(GetRunControlState(state), rcsRun);
}

}  // namespace
}  // namespace zs::test
