// The instrument commands against the emulated instrument (LAN on 127.0.0.201..209): the cache of
// values last sent, the acquisition start, and the queries with answers that do not parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "instrument/AcqPointWriter.h"
#include "instrument/SendersFixture.h"
#include "signal/InstrumentCommands.h"
#include "signal/TimeBaser.h"
#include "support/FakeDialogs.h"
#include "support/WaitUntil.h"

namespace zs::test {
namespace {

// Notes every command the road hands it, as "Name arg arg".
class TNotedCommands final : public TInstrumentCommands {
public:
    // Keeps a reference to the caller's list, not a copy, so the list has to outlive every command
    // sent through this object.
    explicit TNotedCommands(std::vector<std::string>& got) : got(got) {}
    void SendHoldoffMode(int m) override { Note("HoldoffMode", m); }
    void SendHoldoffTime(double x) override { Note("Holdoff", x); }
    void SendHoldoffRandomLimit(bool isMax, double x) override { Note("RandomLimit", isMax, x); }
    void SendHoldoffPatternLength(int n) override { Note("PatLength", n); }
    void SendHoldoffEventsDelay(int n) override { Note("EventsDelay", n); }
    void SendHoldoffAddDelay(bool on) override { Note("AddDelay", on); }
    void SendHoldoffSetCount(int a, int b) override { Note("SetCount", a, b); }
    void SendTrigChannel(int ch) override { Note("TrigChannel", ch); }
    void SendTrigIntClkPeriod(double x) override { Note("IntClk", x); }
    void SendTrigSlope(int ch, int s) override { Note("Slope", ch, s); }
    void SendTrigHfMode(int m) override { Note("Style", m); }
    void SendTrigLevel(int ch, double x) override { Note("TriggerLevel", ch, x); }
    void SendTrigHysteresis(int ch, double x) override { Note("Hysteresis", ch, x); }
    // The argument is folded into the name, so the note is a bare "Triggered" or "FreeRun" with
    // nothing after it.
    void SendTrigMode(bool trig) override { Note(trig ? "Triggered" : "FreeRun"); }
    // The second argument is left out of the note, so a comparison here cannot tell which value
    // the sender passed for it.
    void SendRecordLength(int n, bool) override { Note("RecordLength", n); }
    void SendRandKExpand(int k) override { Note("RandK", k); }
    void SendSegmentCount(int n) override { Note("Segments", n); }
    void SendPeakDetectRatio(int n) override { Note("PeakDetect", n); }
    // The segmented flag changes the name and the mode number follows: mode 0 with the flag set is
    // noted as "Mode segmented 0".
    void SendTbModeCommand(int m, bool seg) override { Note(seg ? "Mode segmented" : "Mode", m); }
    void SendTimeByPoint(double x) override { Note("Period", x); }
    void SendPreTrigPoints(int n) override { Note("Pretrigger", n); }
    // The note shows the channel set as a decimal mask, not as channel numbers: 0x04, the third
    // channel alone, becomes "Channels 4".
    void SendAcqChannels(uint8_t set, bool) override { Note("Channels", int{set}); }
    void SendVcxoDither(int steps) override { Note("VcxoDither", steps); }
    void SendCalVoltage(int ch, double x) override { Note("CalVoltage", ch, x); }
    void SendChannelOffset(int ch, double x) override { Note("Offset", ch, x); }
    void SendChannelBand(int ch, int b) override { Note("Band", ch, b); }
    void SendChannelInvert(int ch, bool on) override { Note("Invert", ch, on); }
    void SendEventsPatternLength(int n) override { Note("EventsPatternLength", n); }
    void SendPatternBit(int bit) override { Note("PatternBit", bit); }
    void SendHoldoffEventsMode(bool on) override { Note("EventsMode", on); }
    void SendPatternOn() override { Note("PatternOn"); }
    void SendTdrOutputEnable(bool srd, int out, bool on) override { Note("TdrEnable", srd, out, on); }
    void SendTdSensitivity(int out, double x) override { Note("TdSensitivity", out, x); }
    void SendSrdAmplitude(int out, double x) override { Note("SrdAmplitude", out, x); }
    void SendSrdPerform(int out, bool fast) override { Note("SrdPerform", out, fast); }
    void SendTdrPolarity(bool srd, int out, bool neg) override { Note("TdrPolarity", srd, out, neg); }
    void SendTdrWidth(bool srd, double x) override { Note("TdrWidth", srd, x); }
    void SendSrdDelay(double x) override { Note("SrdDelay", x); }
    void SendTdrDeskew(bool srd, double x) override { Note("TdrDeskew", srd, x); }
    void SendFinishSegments() override { Note("FinishSegments"); }
    // Pushes its line directly because the Text overloads take only numbers and flags.
    void SendGeneratorBitRateItems(const std::string& items) override { got.push_back("BitRateItems " + items); }
    void SendGeneratorBitRate(int i) override { Note("BitRate", i); }
    void SendGeneratorChannelCount(int n) override { Note("ChannelCount", n); }

private:
    // The three overloads decide how an argument looks, so the declared type of a command's
    // parameter matters: a bool prints as on or off, while an int of the same value would print as
    // 1 or 0.
    static std::string Text(int v) { return std::to_string(v); }
    static std::string Text(bool v) { return v ? "on" : "off"; }
    // Uses the program's own formatter for reals, so the expected texts follow its style: 2e-9 is
    // noted as "2E-9" and 0.2 as "0.2".
    static std::string Text(double v) { return FormatCommandReal(v); }
    // Joins the name and the arguments with single spaces through a fold over the comma operator,
    // which keeps them in order. Note("Offset", 2, -0.3) gives "Offset 2 -0.3", and a call without
    // arguments leaves the bare name.
    template <class... A>
    void Note(const std::string& name, A... a) {
        std::string s = name;
        ((s += " " + Text(a)), ...);
        got.push_back(s);
    }
    std::vector<std::string>& got;
};

// Runs the senders over a real link to the emulated instrument, so the tests compare the text
// lines that arrive there and not the calls made.
class InstrumentCommandsTest : public SendersFixture {
protected:
    // Every test passes a number of its own, which keeps the emulated instruments apart. Marking
    // comes last so that lines sent while the link is being set up stay out of the later
    // comparisons.
    void Start(int n) {
        StartSenders(true, n);
        InstallAcquisitionWriter(state);
        MarkReceived();
    }
};

// Each remembered value reaches the instrument once per change, and again after the cache is cleared.
TEST_F(InstrumentCommandsTest, RememberedValuesAreSentOncePerChange) {
    Start(201);
    // Pairs a send with the exact lines it must produce. The calibrator case expects two lines
    // because its two levels go out as separate commands, and 0x05 has bits 0 and 2 set, which the
    // instrument is told as channels 1 and 3.
    const struct {
        std::function<void()> send;
        Lines lines;
    } cases[] = {
        {[this] { SendRecordLength(state, 2000, false); }, {"Acq:RecordLen 2000"}},
        {[this] { SendPreTrigPoints(state, 250); }, {"TB:PRETRIGPNT 250"}},
        {[this] { SendHoldoffPatternLength(state, 508); }, {"Trig:Holdoff:Events:PatLength 508"}},
        {[this] { SendRandKExpand(state, 4); }, {"Acq:RandKExpand 4"}},
        {[this] { SendAcqChannels(state, 0x05, false); }, {"Acq:Channels? 1 3"}},
        {[this] { SendCalibratorLevels(state, 0.4, -0.4); }, {"InOut:Level 0.4", "InOut:Lvl2 -0.4"}},
    };
    // The first round starts with nothing remembered and the second starts after the cache was
    // cleared, so the same expectations hold in both. Within a round the repeated send must stay
    // silent.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            c.send();
            EXPECT_EQ(Received(), c.lines) << c.lines[0];
            c.send();
            EXPECT_EQ(Received(), Lines{}) << c.lines[0];
        }
        // The link's re-initialisation and the re-application of all settings clear the cache.
        ASSERT_TRUE(state.Instrument.Hooks.ClearOldSentValues);
        // Called through the hook, the way the link code reaches it, so this also shows that the
        // hook was installed.
        state.Instrument.Hooks.ClearOldSentValues();
    }
    SendRecordLength(state, 2001, false);
    EXPECT_EQ(Received(), Lines{"Acq:RecordLen 2001"});
    // A level within a millionth of a volt of the one sent is the same level.
    SendCalibratorLevels(state, 0.4, -0.4);
    // The cache is empty here, so both levels were just sent; reading the lines away keeps them
    // out of the next comparison.
    Received();
    // The first level differs by 0.0000005 V, half of the tolerance, and the second not at all, so
    // neither line may go out.
    SendCalibratorLevels(state, 0.4000005, -0.4);
    EXPECT_EQ(Received(), Lines{});
}

TEST_F(InstrumentCommandsTest, ReapplyingAfterReconnectionSendsEverySettingAgain) {
    Start(202);
    state.Root().Exec("INSTR:TimeBase:ScaleT 1us");
    // Discards the lines caused by the new scale. Those lines also leave the record length and the
    // pretrigger count remembered, which the first reapply below relies on.
    Received();
    // Refreshes the time base with the reapply flag raised for just that call, then counts two
    // particular lines. The result is 0 when both values were held back and 2 when each went out
    // once.
    auto reapply = [this] {
        state.Env().ReapplyAllSettings = true;
        RefreshTimeBaser(state);
        state.Env().ReapplyAllSettings = false;
        const Lines l = Received();
        return std::count(l.begin(), l.end(), "Acq:RecordLen 2506") +
               std::count(l.begin(), l.end(), "TB:PRETRIGPNT 1252");
    };
    // Reapplying alone does not get past the remembered values: both were sent with the scale
    // change, so neither goes out again.
    EXPECT_EQ(reapply(), 0);
    // After a reconnection every setting that the instrument loses goes out again.
    ASSERT_TRUE(state.Instrument.Acq.Hooks.SendAllInstrumentSettings);
    state.Instrument.Acq.Hooks.SendAllInstrumentSettings();
    const Lines resent = Received();
    // Searches for a few lines instead of comparing the whole list, so other settings in the
    // resend, and their order, do not matter here.
    for (const char* line : {"Ch1:Offset 0", "Ch4:Offset 0", "Acq:RecordLen 2506", "TB:PRETRIGPNT 1252"})
        EXPECT_NE(std::find(resent.begin(), resent.end(), line), resent.end()) << line;
    // The resend does not leave these two values remembered: the next refresh sends both again,
    // and only the one after it is silent.
    EXPECT_EQ(reapply(), 2);
    EXPECT_EQ(reapply(), 0);
}

TEST_F(InstrumentCommandsTest, HoldoffSetCountArgument) {
    Start(203);
    // The two counts travel in one number, the first in the upper 16 bits and the second in the
    // lower: 2 * 65536 + 5 = 131077.
    SendHoldoffSetCount(state, 2, 5);
    EXPECT_EQ(Received(), Lines{"Trig:Holdoff:Events:Setcount? 131077"});
}

TEST_F(InstrumentCommandsTest, TemperatureIsSmoothedAndABadAnswerIsALinkError) {
    Start(204);
    peer.SetAnswer("Info:GetTemp?", "30");
    // The first reading is asked for with true and comes back unsmoothed.
    EXPECT_DOUBLE_EQ(ReadInstrumentTemperature(state, true, false), 30);
    peer.SetAnswer("Info:GetTemp?", "38");
    // A new reading moves the kept value by one eighth of the difference: 30 + (38 - 30) / 8 = 31.
    EXPECT_DOUBLE_EQ(ReadInstrumentTemperature(state, false, false), 31);
    peer.SetAnswer("Info:GetTemp?", "warm");
    // An answer that is no number leaves the smoothed value at 31, so a single bad answer cannot
    // disturb the average; the failure shows in the link error and in the error text, which quotes
    // the answer.
    EXPECT_DOUBLE_EQ(ReadInstrumentTemperature(state, false, false), 31);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_NE(state.Instrument.Acq.Commands.LastAnswerError.find("\"warm\""), std::string::npos);
}

TEST_F(InstrumentCommandsTest, PllTestAsksAgainWhenBitZeroIsClear) {
    Start(205);
    // Answers are read as hexadecimal. The first one, A, is 1010 in binary with bit 0 clear, so
    // the question is put again in its second form, with the argument 1; the answer 3 is 0011,
    // with bit 0 set, and ends the asking.
    Fault("Test:PLL:Initial?", peer::TFault::Replace, "A");
    peer.SetAnswer("Test:PLL:Initial?", "3");
    EXPECT_EQ(TestPllInitial(state), 1);
    EXPECT_EQ(Received(), (Lines{"Test:PLL:Initial?", "Test:PLL:Initial? 1"}));
    // Having to ask twice is no link failure as long as the answers parse.
    EXPECT_FALSE(IsCommError(state));
    // An answer that is not hexadecimal: not locked, and the link counts as failed.
    peer.SetAnswer("Test:PLL:Initial?", "locked");
    EXPECT_EQ(TestPllInitial(state), -256);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_NE(state.Instrument.Acq.Commands.LastAnswerError.find("Test:PLL:Initial?"), std::string::npos);
}

TEST_F(InstrumentCommandsTest, ComparatorAnswersOutsideTheCodeRangeAreRefused) {
    Start(206);
    const struct {
        // Codes fill one byte, so 255 is the last accepted value and 256 the first refused. A
        // number outside the range is treated just like text that does not parse: no value, and a
        // link error.
        const char* answer;
        std::optional<int> value;
    } cases[] = {{"17", 17}, {"255", 255}, {"256", std::nullopt}, {"-1", std::nullopt}, {"x", std::nullopt}};
    for (const auto& c : cases) {
        // The error flag stays set once raised. Without clearing it, the cases after "256" would
        // pass on that case's error without raising one of their own.
        ClearCommError(state);
        peer.SetAnswer("Trig:Hf:ComparValue?", c.answer);
        // Starts empty, so a query that throws leaves no value behind and fails the comparison for
        // the good answers as well.
        std::optional<int> v;
        EXPECT_NO_THROW(v = QueryTrigComparatorValue(state)) << c.answer;
        EXPECT_EQ(v, c.value) << c.answer;
        EXPECT_EQ(IsCommError(state), !c.value.has_value()) << c.answer;
    }
}

TEST_F(InstrumentCommandsTest, SelfTestReportsTheRowsThatDoNotAnswer) {
    Start(207);
    state.Core.Identity.ModelCode = 5;  // four channels, 25/16 GHz
    // The tables are rebuilt for the same code as the line above; model code and tables have to
    // agree.
    state.Core.Identity.ModelTables = MakeModelTables(5);
    peer.SetAnswer("Test:I2C:Response?", "011");
    peer.SetAnswer("Test:RgDAC:Response?", "Yes");
    // The general answer is "Yes", and just the query with index 25 is answered "No", so exactly
    // one row may turn up in the report.
    Fault("Test:RgDAC:Response? 25", peer::TFault::Replace, "No");
    const std::string report = RunHardwareSelfTest(state);
    const Lines l = Received();
    // Leaves out the first line received, so that the comparison covers the converter queries
    // alone.
    const Lines asked(l.begin() + 1, l.end());
    EXPECT_EQ(asked, (Lines{"Test:RgDAC:Response? 1", "Test:RgDAC:Response? 5", "Test:RgDAC:Response? 9",
                            "Test:RgDAC:Response? 13", "Test:RgDAC:Response? 17", "Test:RgDAC:Response? 21",
                            "Test:RgDAC:Response? 25", "Test:RgDAC:Response? 27", "Test:RgDAC:Response? 29"}));
    // 22 is the position in the list, while the query above used the row's ARM_Index, 25. The
    // indexes have gaps, so the two numbers differ for the same row.
    const std::string caption = GetSelfTestDacList(5)[22].Caption;
    EXPECT_EQ(caption.substr(0, 13), "Ch3 Trig Hyst");
    // The whole text is compared, line ends included, which also proves that none of the rows
    // answering "Yes" is listed.
    EXPECT_EQ(report, "Next equipment:\r\r\n" + caption + "\r\n\r\r\n        not responded");
    EXPECT_NE(caption.find("D108.02-03-04"), std::string::npos);
    ASSERT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(InstrumentCommandsTest, ProbeAnswerWaitIsBounded) {
    Start(208);
    peer.SetAnswer("Probe:GetAnswer?", "FF FF FF");
    // The emulated probe gives the same answer every time, and it is one that the wait does not
    // accept, so only this limit ends the loop.
    state.Instrument.Acq.Commands.ProbeAnswerPassLimit = 3;
    std::string answer;
    ProbeCommandWithAnswer(state, "R 12", 3, true, answer, 0);
    // When the limit is reached, the caller still gets the last answer read.
    EXPECT_EQ(answer, "FF FF FF");
    // The 3 inside the query text is the argument of the call above; the expected count of 3 comes
    // from the pass limit. Each pass sends the command again and then asks, so both lines are
    // counted three times.
    EXPECT_EQ(peer.Count("Probe:GetAnswer? 3"), 3);
    EXPECT_EQ(peer.Count("Probe:Sendcommand R 12"), 3);
}

TEST_F(InstrumentCommandsTest, AcquisitionStartSendsTheChannelsAndGo) {
    Start(209);
    state.Instrument.Acq.LinkIsDataSource = true;
    // Returns true although the stream is not open yet, so true means that the start did not fail,
    // not that the instrument is running.
    EXPECT_TRUE(StartAcquisition(state, 0x03));
    // "Run:GO" waits for the answer to the channel set, never the caller: the start made again once the
    // answer is in sends it.
    test::WaitUntil([&] { return state.Instrument.AcqStreamingFlag; },
                    [&] {
                        // The pause gives the answer time to arrive before the start is made
                        // again; the streaming flag ends the loop.
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        EXPECT_TRUE(StartAcquisition(state, 0x03));
                    });
    EXPECT_TRUE(state.Instrument.AcqStreamingFlag);
    EXPECT_TRUE(state.Instrument.Acq.AcqStartTimeStamped);
    // The instrument takes the lines in its own thread.
    test::WaitUntil([&] { return LinesFrom(mark).size() >= 2; },
                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    // The mask 0x03 is sent as channels 1 and 2. The start was called at least twice, yet the
    // channel line appears once, because an unchanged channel set is not sent again.
    EXPECT_EQ(LinesFrom(mark), (Lines{"Acq:Channels? 1 2", "Run:GO"}));
    // A second start while the stream is open sends nothing.
    EXPECT_TRUE(StartAcquisition(state, 0x03));
    EXPECT_EQ(LinesFrom(mark).size(), 2u);
}

TEST(InstrumentCommandsDemo, AcquisitionStartRunsTheSimulatedInstrument) {
    TProgramState state;
    InstallSettingsSenders(state);
    int started = 0;
    std::vector<std::string> got;
    state.Signal.Sim.StartSimulatedAcquisition = [&] { ++started; };
    // The road owns the noting object, while the list it writes to stays here for the checks.
    state.Signal.Senders.Road.Simulated = std::make_unique<TNotedCommands>(got);
    // A start that fails leaves the stream closed.
    SetCommError(state);
    EXPECT_FALSE(StartAcquisition(state, 0x04));
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    ClearCommError(state);
    EXPECT_TRUE(StartAcquisition(state, 0x04));
    // The failed start reached the simulated instrument too, so the count is 2; what the link
    // error prevents is the opening of the stream.
    EXPECT_EQ(started, 2);
    // The channel set was handed over by the first start and stays remembered through its failure,
    // so the second start does not repeat it.
    EXPECT_EQ(got, std::vector<std::string>{"Channels 4"});
    EXPECT_TRUE(state.Instrument.AcqStreamingFlag);
}

TEST(InstrumentCommandsDemo, ConverterDescriptionsComeFromTheSimulatedInstrument) {
    TProgramState state;
    std::vector<std::string> asked;
    // Stands in for the simulated instrument's answers and notes the questions, which shows that
    // each of the four channels is asked once and in order.
    state.Signal.Sim.AnswerSimulatedQuery = [&](const std::string& q, std::string& a) {
        asked.push_back(q);
        a = "2,20480,32000";
        return true;
    };
    ReadAdcInfoOfChannels(state, true);
    EXPECT_EQ(asked, (Lines{"Ch1:GetAdcInfo?", "Ch2:GetAdcInfo?", "Ch3:GetAdcInfo?", "Ch4:GetAdcInfo?"}));
    // The second field of the answer becomes the zero code and the third the number of codes.
    // Index 3 is the fourth channel, so the last answer was stored as well.
    EXPECT_EQ(state.Signal.Channels.Adc[3].ZeroCode, 20480);
    EXPECT_DOUBLE_EQ(state.Signal.Channels.Adc[3].Codes, 32000);
    EXPECT_FALSE(state.Signal.Channels.CodeRangesUpTo256);
}

// An instrument whose converter descriptions cannot be read is told of once per channel and answer, not
// again at every sampling-mode change; a channel that answered well in between is told of again.
TEST(InstrumentCommandsDemo, AConverterDescriptionThatCannotBeReadIsToldOfOnce) {
    TProgramState state;
    test::FakeDialogs dialogs;
    state.Env().Dialogs = &dialogs;
    // The answer lambda holds this string by reference, so assigning to it changes what Ch2
    // replies at the next reading. "0" lacks the other two fields of a description.
    std::string ch2 = "0";
    state.Signal.Sim.AnswerSimulatedQuery = [&](const std::string& q, std::string& a) {
        a = q == "Ch2:GetAdcInfo?" ? ch2 : "2,20480,32000";
        return true;
    };
    // Counts over the whole list of messages, which is never emptied, so the expected numbers add
    // up: 1 after "0", 2 after "bad", 3 after the second "bad".
    const auto told = [&] {
        return std::count_if(dialogs.messages.begin(), dialogs.messages.end(), [](const std::string& m) {
            return m.find("Ch2 converter description") != std::string::npos;
        });
    };
    ReadAdcInfoOfChannels(state, true);
    ReadAdcInfoOfChannels(state, true);
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "the channels that answer well say nothing";
    ch2 = "bad";
    ReadAdcInfoOfChannels(state, true);
    EXPECT_EQ(told(), 2) << "another answer is told of";
    // A good answer makes the program forget what it last complained of, so the same "bad" counts
    // as new afterwards.
    ch2 = "2,20480,32000";
    ReadAdcInfoOfChannels(state, true);
    ch2 = "bad";
    ReadAdcInfoOfChannels(state, true);
    EXPECT_EQ(told(), 3) << "after a good answer the same fault is told of again";
}

TEST(SelfTestDacList, RowsByModelKind) {
    const struct {
        uint8_t model;
        size_t rows;
        int index;  // a row to look at
        const char* caption;
        double fullScale;
    } cases[] = {
        {7, 12, 11, "RG PCA9555A /0x", 0.0},    {2, 23, 20, "Ch4 Trig Hyst", 2.5}, {5, 27, 25, "Ch3 Trig Hyst", 2.5},
        {3, 29, 19, "Cal. Out - Low Lvl", 2.5}, {3, 29, 24, "Ch2 Trig Hyst", 2.5}, {3, 29, 4, "Ch1 Trigger Level", 2.5},
    };
    for (const auto& c : cases) {
        const TDACsInfoForTest l = GetSelfTestDacList(c.model);
        ASSERT_EQ(l.size(), c.rows) << int(c.model);
        // The indexes must rise strictly, which rules out duplicates, but they may skip numbers;
        // rows are therefore looked up by ARM_Index below and not by position.
        for (size_t i = 1; i < l.size(); ++i) EXPECT_LT(l[i - 1].ARM_Index, l[i].ARM_Index) << int(c.model);
        const auto it = std::find_if(l.begin(), l.end(), [&](const TDACsInfo& r) { return r.ARM_Index == c.index; });
        ASSERT_NE(it, l.end()) << int(c.model) << " " << c.index;
        // rfind with position 0 matches only at the start, so this is a prefix check that leaves
        // the rest of the caption free.
        EXPECT_EQ(it->Caption.rfind(c.caption, 0), 0u) << it->Caption;
        EXPECT_EQ(it->FullScaleVoltage, c.fullScale) << it->Caption;
    }
}

// In demo mode the senders hand their values to the simulated instrument; the remembered values only
// when they change.
TEST(InstrumentCommandsDemo, SendersHandTheirValuesToTheSimulatedInstrument) {
    TProgramState state;
    std::vector<std::string> got;
    state.Signal.Senders.Road.Simulated = std::make_unique<TNotedCommands>(got);
    // The order of the cases matters: the second repeats the first and expects nothing, since the
    // record length is already remembered.
    const struct {
        std::function<void()> send;
        std::vector<std::string> handed;
    } cases[] = {
        {[&] { SendRecordLength(state, 4000, false); }, {"RecordLength 4000"}},
        {[&] { SendRecordLength(state, 4000, false); }, {}},
        {[&] { SendPreTrigPoints(state, 400); }, {"Pretrigger 400"}},
        {[&] { SendRandKExpand(state, 8); }, {"RandK 8"}},
        {[&] { SendSegmentCount(state, 16); }, {"Segments 16"}},
        {[&] { SendPeakDetectRatio(state, 5); }, {"PeakDetect 5"}},
        {[&] { SendTbModeCommand(state, 0, true); }, {"Mode segmented 0"}},
        {[&] { SendTimeByPoint(state, 2e-9); }, {"Period 2E-9"}},
        {[&] { SendHoldoffTime(state, 1e-5); }, {"Holdoff 1E-5"}},
        {[&] { SendTrigMode(state, false); }, {"FreeRun"}},
        {[&] { SendTrigIntClkPeriod(state, 4e-6); }, {"IntClk 4E-6"}},
        {[&] { SendTrigHfMode(state, 3); }, {"Style 3"}},
        {[&] { SendTrigLevel(state, 1, 0.2); }, {"TriggerLevel 1 0.2"}},
        {[&] { SendHoldoffPatternLength(state, 127); }, {"PatLength 127"}},
        {[&] { SendChannelOffset(state, 2, -0.3); }, {"Offset 2 -0.3"}},
        {[&] { SendChannelInvert(state, 3, true); }, {"Invert 3 on"}},
    };
    for (const auto& c : cases) {
        // Each case is compared with its own commands alone, so the list is emptied before the
        // send.
        got.clear();
        c.send();
        // The label is chosen with care because the repeat case has an empty list, where reading
        // element 0 would be out of range.
        EXPECT_EQ(got, c.handed) << (c.handed.empty() ? std::string("(repeat)") : c.handed[0]);
    }
    // The pretrigger points are where the time offsets are reckoned from; clearing the cache keeps them.
    ClearOldSentValues(state);
    EXPECT_EQ(state.Signal.Senders.LastPreTrigPoints, 400);
}

}  // namespace
}  // namespace zs::test
