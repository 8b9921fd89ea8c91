// The line format both ways, the typed send and query routines with their error values, and the
// answer readers and the exchanges the main loop carries over the emulated instrument (LAN on
// 127.0.0.10..39, USB over the fake pipes).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <memory>
#include <thread>
#include <vector>

#include "framework/SettingsEnv.h"
#include "instrument/GssSettings.h"
#include "instrument/LanTransport.h"
#include "instrument/TextProtocol.h"
#include "peer/PeerFixture.h"
#include "support/WaitUntil.h"

namespace zs::test {
namespace {

const std::string kEnd = "\xC2\xB6";  // ¶
const std::string kCr = "\xC2\xAC";   // ¬

TEST(AnswerMarks, LastCharacterAndCrBeforeIt) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"123\r\n", "123" + kCr + kEnd},
        {"123\n", "123" + kEnd},
        {"\n", kEnd},
        {"", kEnd},
        {"X", kEnd},
        {"\r\n", kCr + kEnd},
        {"a\xC3\xA9", "a" + kEnd},  // the last character is the two-byte é
        {"\xC3\xA9\r\n", "\xC3\xA9" + kCr + kEnd},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkAnswer(c.in), c.out) << c.in;
    EXPECT_EQ(CutAnswerLine("123" + kCr + kEnd), "123");
    EXPECT_EQ(CutAnswerLine("123" + kEnd), "123" + kEnd);
}

TEST(CommandText, RealsWithEightDigitsDotAndExponent) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {2e-11, "2E-11"},           {0, "0"},         {-0.0, "0"},    {0.5, "0.5"},   {1.23456789, "1.2345679"},
        {123456789, "1.2345679E8"}, {1e-4, "0.0001"}, {1e-5, "1E-5"}, {-2.5, "-2.5"}, {5e9, "5E9"},
        {12345678, "12345678"}};
    for (const auto& c : cases) EXPECT_EQ(FormatCommandReal(c.x), c.text) << c.x;
    // The user's decimal comma changes nothing.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        EXPECT_EQ(FormatCommandReal(0.5), "0.5");
        double v = 0;
        EXPECT_TRUE(ParseAnswerReal("0.5", v));
        EXPECT_EQ(v, 0.5);
        std::setlocale(LC_ALL, "C");
    }
}

TEST(CommandText, NonAsciiBecomesOneQuestionMarkPerCharacter) {
    EXPECT_EQ(ToAnsiCodePage("Trig:HF:Mode"), "Trig:HF:Mode");
    EXPECT_EQ(ToAnsiCodePage("a\xC3\xA9z\xE2\x82\xAC"), "a?z?");
}

TEST(AnswerNumbers, WholeTextMustBeTheNumber) {
    const struct {
        const char* text;
        bool ok;
        int32_t v;
    } ints[] = {{"123", true, 123},
                {"-5", true, -5},
                {"+7", true, 7},
                {"0", true, 0},
                {"2147483647", true, 2147483647},
                {"2147483648", false, 0},
                {"12a", false, 0},
                {" 5", false, 0},
                {"5 ", false, 0},
                {"", false, 0},
                {"-", false, 0},
                {"+-1", false, 0},
                {"1.0", false, 0},
                {"123\xC2\xB6", false, 0}};
    for (const auto& c : ints) {
        int32_t v = 0;
        EXPECT_EQ(ParseAnswerInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
    const struct {
        const char* text;
        bool ok;
        double v;
    } reals[] = {{"1.5", true, 1.5}, {"-2E-11", true, -2e-11}, {"3e2", true, 300},  {".5", true, 0.5}, {"5.", true, 5},
                 {"+1", true, 1},    {"1,5", false, 0},        {"inf", false, 0},   {"nan", false, 0}, {"1e", false, 0},
                 {"e5", false, 0},   {"", false, 0},           {"1e999", false, 0}, {"0x10", false, 0}};
    for (const auto& c : reals) {
        double v = 0;
        EXPECT_EQ(ParseAnswerReal(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.text;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
TEST(CurrentInterface, DefineSetsTheSimulatedGeneratorSelectors) {
    TProgramState st;
    RegisterGssCommands(st);
    TRadioSwApplHandler* gen[4];
    for (int n = 0; n < 4; ++n) {
        gen[n] = st.Instrument.Simulator.Ch[static_cast<size_t>(n)].Generator;
        gen[n]->ChangeValueFromProgram(5);
    }
    DefineInterface(st, "Demo");
    EXPECT_FALSE(IsInstrumentConnected(st));
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(gen[n]->GetValueForProgram(), n);
        EXPECT_TRUE(gen[n]->IsItemDisabled(5));
    }
    DefineInterface(st, "USB");
    EXPECT_TRUE(IsInstrumentConnected(st));
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(gen[n]->GetValueForProgram(), 5);
        EXPECT_EQ(gen[n]->DisableBtns(), 0u);
    }
    DefineInterface(st, "LAN");
    EXPECT_TRUE(IsInstrumentConnected(st));
    DefineInterface(st, "");
    EXPECT_FALSE(IsInstrumentConnected(st));
}

TEST(NoInstrument, SendsNothingAndAnswersStandIns) {
    TProgramState st;
    int finished = 0;
    st.Instrument.Hooks.FinishAllSignalLayers = [&] { ++finished; };
    DefineInterface(st, "Demo");
    st.Instrument.AcqStreamingFlag = true;  // a running simulated acquisition
    EXPECT_TRUE(SendCommand(st, "Trig:HF:Mode Auto", false));
    EXPECT_FALSE(st.Instrument.AcqStreamingFlag);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ReadAnswer(st, true), "Not Pribor");
    EXPECT_EQ(QueryInt(st, "A", 0, false, true), 0);
    EXPECT_EQ(QueryDouble(st, "A", false, true), 0.0);
    EXPECT_FALSE(IsCommError(st));
    // The caller of an on/off query tests the link first: the flag is set.
    EXPECT_FALSE(QueryOnOff(st, "A", false, true));
    EXPECT_TRUE(IsCommError(st));
    // Nothing to adopt without an instrument.
    EXPECT_FALSE(TryQueryInt(st, "A", 0, false, true).has_value());
    EXPECT_FALSE(TryQueryDouble(st, "A", false, true).has_value());
}

// ---------------------------------------------------------------------------------------------------
// The same exchanges over both links.
class LinkTest : public PeerFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool Lan() const { return GetParam(); }
    void Connect(int n) {
        ASSERT_EQ(ConnectOver(Lan(), n), crConnected);
        mark = peer.Transcript().size();
    }
    size_t mark = 0;
};

TEST_P(LinkTest, TypedRoutinesSendTheirFormats) {
    Connect(Lan() ? 10 : 0);
    SendCommandInt(state, "B", -3, true);
    SendOnOff(state, "A", true);
    SendDouble(state, "TB:TIMEBYPOINT", false, 2e-11);
    QueryIntArg(state, "TEST:RGDAC:DATA", 5);
    QueryOnOffArg(state, "X", false);
    QueryDoubleArg(state, "Y", true, 2.5);
    QueryInt(state, "Z?", 0, true, true);
    QueryDouble(state, "W", false, true);
    EXPECT_EQ(LinesFrom(mark), (std::vector<std::string>{"B -3", "A On", "TB:TIMEBYPOINT 2E-11", "TEST:RGDAC:DATA? 5",
                                                         "X? Off", "Y? 2.5", "Z?", "W?"}));
    EXPECT_TRUE(peer.EveryLineEndedWithCrLf());
}

TEST_P(LinkTest, AnswersAndTheirErrors) {
    peer.SetAnswer("N?", "123");
    peer.SetAnswer("R?", "-2.5E-3");
    peer.SetAnswer("S?", "on");
    peer.SetAnswer("T?", "1");
    Connect(Lan() ? 11 : 0);
    EXPECT_EQ(QueryInt(state, "N", 0, false, true), 123);
    EXPECT_DOUBLE_EQ(QueryDouble(state, "R", false, true), -2.5e-3);
    EXPECT_TRUE(QueryOnOff(state, "S", false, true));
    EXPECT_FALSE(IsCommError(state));
    SendCommand(state, "N?", true);
    EXPECT_EQ(ReadAnswer(state, false), "123" + kCr + kEnd);

    EXPECT_FALSE(QueryOnOff(state, "T", false, true));
    EXPECT_TRUE(IsCommError(state));
    ClearCommError(state);

    Fault("N?", peer::TFault::RawAnswer, "123\n");  // no CR
    SendCommand(state, "N?", true);
    EXPECT_EQ(ReadAnswerLine(state, false), "123" + kEnd);
    EXPECT_FALSE(IsCommError(state));
    Fault("N?", peer::TFault::RawAnswer, "123\n");
    EXPECT_EQ(QueryInt(state, "N", 0, false, true), kQueryIntError);
    EXPECT_TRUE(IsCommError(state));
    ClearCommError(state);

    Fault("R?", peer::TFault::Replace, "abc");
    EXPECT_EQ(QueryDouble(state, "R", false, true), kQueryDoubleError);
    EXPECT_TRUE(IsCommError(state));
}

TEST_P(LinkTest, ATimedOutAnswerIsNeverAdopted) {
    peer.SetAnswer("CAL:GAIN?", "1.25");
    Connect(Lan() ? 12 : 0);
    double gain = 0.75;  // a calibration value
    Fault("CAL:GAIN?", peer::TFault::Silence);
    if (auto v = TryQueryDouble(state, "CAL:GAIN", false, true)) gain = *v;
    EXPECT_EQ(gain, 0.75);
    EXPECT_TRUE(IsCommError(state));
    // The plain routine hands out the error value, which callers must not take either.
    ClearCommError(state);
    if (Lan()) {
        ASSERT_TRUE(ReconnectInstrument(state));
    }
    Fault("CAL:GAIN?", peer::TFault::Silence);
    EXPECT_EQ(QueryDouble(state, "CAL:GAIN", false, true), kQueryDoubleError);
    EXPECT_TRUE(IsCommError(state));
    ClearCommError(state);
    if (Lan()) {
        ASSERT_TRUE(ReconnectInstrument(state));
    }
    if (auto v = TryQueryDouble(state, "CAL:GAIN", false, true)) gain = *v;
    EXPECT_EQ(gain, 1.25);
    int32_t n = 7;
    Fault("CAL:N?", peer::TFault::Replace, "Timeout");
    if (auto v = TryQueryInt(state, "CAL:N", 0, false, true)) n = *v;
    EXPECT_EQ(n, 7);
    bool on = true;
    Fault("CAL:ON?", peer::TFault::Replace, "maybe");
    if (auto v = TryQueryOnOff(state, "CAL:ON", false, true)) on = *v;
    EXPECT_TRUE(on);
}

// Exchanges the loop carries: every look comes back at once while the first answer is late, each
// answer goes to the query it follows, and a query made at once afterwards gets its own.
TEST_P(LinkTest, ALateAnswerIsTakenWhenItComesWithoutHoldingTheLoop) {
    peer.SetAnswer("N?", "5");
    peer.SetAnswer("M?", "6");
    Connect(Lan() ? 21 : 0);
    // Over the fake pipes time is what the reads asked for: the answer comes after that many looks.
    Fault("N?", peer::TFault::Late, "", 1, Lan() ? 1500 : 400);
    state.Instrument.Timeouts.LanAnswerMs = 5000;
    const size_t readsBefore = usb ? usb->ReadTimeouts.size() : 0;
    TLinkExchange late, next;
    ASSERT_TRUE(late.Start(state, "N?", true));
    ASSERT_TRUE(next.Start(state, "M?", true));
    EXPECT_TRUE(SendCommand(state, "C 1", true));
    EXPECT_TRUE(AnswerAwaited(state));
    int looks = 0;
    std::chrono::steady_clock::duration longest{};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        const auto t0 = std::chrono::steady_clock::now();
        const TExchangeState s = next.Poll();
        const TExchangeState first = late.Poll();
        longest = std::max(longest, std::chrono::steady_clock::now() - t0);
        if (first != TExchangeState::Waiting) break;
        EXPECT_EQ(s, TExchangeState::Waiting);  // its answer comes after the late one
        ++looks;
        if (Lan()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(late.State(), TExchangeState::Answered);
    EXPECT_EQ(late.Line(), "5");
    test::WaitUntil([&] { return next.Poll() != TExchangeState::Waiting; },
                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    EXPECT_EQ(next.State(), TExchangeState::Answered);
    EXPECT_EQ(next.Line(), "6");
    EXPECT_GT(looks, 10);
    EXPECT_LT(longest, std::chrono::milliseconds(500));
    EXPECT_FALSE(AnswerAwaited(state));
    EXPECT_FALSE(IsCommError(state));
    if (usb) {
        // Each look at the in pipe ended within a millisecond.
        const std::vector<int> reads(usb->ReadTimeouts.begin() + static_cast<long>(readsBefore),
                                     usb->ReadTimeouts.end());
        EXPECT_GT(reads.size(), 10u);
        EXPECT_EQ(reads, std::vector<int>(reads.size(), 1));
    }
    peer.SetAnswer("M?", "7");
    EXPECT_EQ(QueryInt(state, "M", 0, false, true), 7);
    EXPECT_EQ(LinesFrom(mark), (std::vector<std::string>{"N?", "M?", "C 1", "M?"}));
}

// An answer that never comes: the exchange fails once the answer time-out has passed, counted by the
// looks, and the link counts as lost as after any unanswered query.
TEST_P(LinkTest, AnUnansweredExchangeFailsAfterTheAnswerTimeOut) {
    Connect(Lan() ? 22 : 0);
    state.Instrument.Timeouts.UsbAnswerMs = 300;
    Fault("N?", peer::TFault::Silence);
    std::optional<double> value = 1.5;
    TLinkExchange x;
    const auto t0 = std::chrono::steady_clock::now();
    while (!StepQueryDouble(state, x, "N", false, true, value))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(Lan() ? 900 : 250));
    EXPECT_FALSE(value);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_FALSE(AnswerAwaited(state));
    if (Lan()) {
        EXPECT_EQ(state.Instrument.LanLink, nullptr);
    }
}

// Given up before its answer came: the link takes that answer and drops it, so that it is never read
// as the answer of the next query; one that must be an integer and is not still sets the flag.
TEST_P(LinkTest, AnAnswerNobodyTakesIsDroppedNotTakenForTheNext) {
    peer.SetAnswer("N?", "5");
    peer.SetAnswer("M?", "6");
    Connect(Lan() ? 23 : 0);
    Fault("N?", peer::TFault::Late, "", 1, 200);
    {
        TLinkExchange x;
        ASSERT_TRUE(x.Start(state, "N?", true));
    }
    EXPECT_TRUE(AnswerAwaited(state));
    EXPECT_EQ(QueryInt(state, "M", 0, false, true), 6);
    EXPECT_FALSE(IsCommError(state));

    Fault("N?", peer::TFault::Replace, "abc");
    SendQueryWithoutWaiting(state, "N?", true, true);
    test::WaitUntil([&] { return !AnswerAwaited(state); },
                    [&] {
                        ServiceLinkExchange(state, 0);
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    });
    EXPECT_FALSE(AnswerAwaited(state));
    EXPECT_TRUE(IsCommError(state));
    ClearCommError(state);
    EXPECT_EQ(QueryInt(state, "M", 0, false, true), 6);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Lan" : "Usb"; });

// ---------------------------------------------------------------------------------------------------
class LanAnswerTest : public PeerFixture {};

TEST_F(LanAnswerTest, StaleLinesDoNotPutLaterAnswersOutOfStep) {
    peer.SetAnswer("A?", "1");
    peer.SetAnswer("B?", "2");
    peer.SetAnswer("C?", "3");
    StartLan(13);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    // An unasked line lies in the socket before the query; another query is answered twice.
    server->SendRaw("stale\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), 1);
    Fault("B?", peer::TFault::TwoLines, "22");
    EXPECT_EQ(QueryInt(state, "B", 0, false, true), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the second line arrives meanwhile
    EXPECT_EQ(QueryInt(state, "C", 0, false, true), 3);
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), 1);
    EXPECT_FALSE(IsCommError(state));
}

TEST_F(LanAnswerTest, TwoLinesInOneReadAreTwoAnswers) {
    StartLan(14);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    Fault("Q?", peer::TFault::RawAnswer, "first\r\nsecond\r\n");
    SendCommand(state, "Q?", true);
    EXPECT_EQ(ReadAnswerLine(state, false), "first");
    EXPECT_EQ(ReadAnswerLine(state, false), "second");
}

TEST_F(LanAnswerTest, SplitAnswerIsJoinedAndHighBytesReadAsUnderscore) {
    StartLan(15);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    Fault("Q?", peer::TFault::Silence);
    SendCommand(state, "Q?", true);
    std::thread later([this] {
        server->SendRaw("1\xE9");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server->SendRaw("3\r\n");
    });
    EXPECT_EQ(ReadAnswer(state, false), "1_3" + kCr + kEnd);
    later.join();
}

TEST_F(LanAnswerTest, LateAnswerWithinTheWaitIsRead) {
    peer.SetAnswer("A?", "1");
    StartLan(16);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    Fault("A?", peer::TFault::Late, "", 1, 300);
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), 1);
    EXPECT_FALSE(IsCommError(state));
}

TEST_F(LanAnswerTest, SilenceClosesTheLinkOrAsksAboutTheBusyInstrument) {
    StartLan(17);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    Fault("Q?", peer::TFault::Silence, "", 2);
    SendCommand(state, "Q?", true);
    EXPECT_EQ(ReadAnswer(state, true), "Stop Busy LAN Device");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find("TavikScope 1k/2k with IP Address = " + server->Address()), std::string::npos);
    EXPECT_NE(dialogs.questions[0].find("(IP = " + server->Address() + ") is busy."), std::string::npos);
    EXPECT_NE(state.Instrument.LanLink, nullptr);

    SendCommand(state, "Q?", true);
    EXPECT_EQ(ReadAnswer(state, false), "Disconnect");
    EXPECT_EQ(state.Instrument.LanLink, nullptr);
    EXPECT_TRUE(IsCommError(state));
    // Nothing is sent on the freed link, and reading says so.
    EXPECT_FALSE(SendCommand(state, "A?", true));
    EXPECT_EQ(ReadAnswer(state, false), "Disconnection");
    EXPECT_EQ(peer.Count("A?"), 0);
}

TEST_F(LanAnswerTest, AnAnswerLongerThanTheBufferIsCutNotOverrun) {
    StartLan(18);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    Fault("Q?", peer::TFault::RawAnswer, std::string(12000, 'A') + "\r\n");
    SendCommand(state, "Q?", true);
    const std::string a = ReadAnswer(state, false);
    EXPECT_EQ(a, std::string(TLanAnswerBuffer::kSize - 1, 'A') + kEnd);
    peer.SetAnswer("N?", "5");
    EXPECT_EQ(QueryInt(state, "N", 0, false, true), 5);
}

TEST_F(LanAnswerTest, PeerClosingEndsTheWaitAtOnce) {
    StartLan(19);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    state.Instrument.Timeouts.LanAnswerMs = 60000;  // the close, not the time-out, must end the wait
    Fault("Q?", peer::TFault::CloseConnection);
    SendCommand(state, "Q?", true);
    EXPECT_EQ(ReadAnswer(state, false), "Disconnect");
    EXPECT_TRUE(IsCommError(state));
}

TEST_F(LanAnswerTest, TheFullAnswerWaitIsFiveSeconds) {
    EXPECT_EQ(TLinkTimeouts{}.LanAnswerMs, 5000);
    EXPECT_EQ(TLinkTimeouts{}.LanDataWatchdogMs, 5000);
    EXPECT_EQ(TLinkTimeouts{}.UsbAnswerMs, 20000);
    StartLan(20);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    state.Instrument.Timeouts = TLinkTimeouts{};
    Fault("Q?", peer::TFault::Silence);
    SendCommand(state, "Q?", true);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadAnswer(state, false), "Disconnect");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4900));
}

// An answer the time-out cut off before its line end ("0.12" and then nothing) is no answer: it is
// never taken, and the link counts as lost, whether a caller waited for it or the loop carried it.
TEST_F(LanAnswerTest, AnAnswerCutOffBeforeItsLineEndIsNeverTaken) {
    for (const bool carried : {false, true}) {
        SCOPED_TRACE(carried ? "carried by the loop" : "waited for");
        StartLan(carried ? 25 : 24);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        Fault("Freq:Result?", peer::TFault::RawAnswer, "0.12");
        std::optional<double> hz;
        if (carried) {
            TLinkExchange x;
            while (!StepQueryDouble(state, x, "Freq:Result", false, true, hz))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else {
            hz = TryQueryDouble(state, "Freq:Result", false, true);
        }
        EXPECT_FALSE(hz) << *hz;
        EXPECT_TRUE(IsCommError(state));
        EXPECT_EQ(state.Instrument.LanLink, nullptr);
        ClearCommError(state);
    }
}

// Work that goes on with its answers (a client's value edit, a sampling mode's converter read) sends its
// first query at once and leaves the rest to the loop, which takes each answer when it has come: a late
// answer holds no caller, the answers keep the order asked, two works of one client's command follow
// each other on its line. Inside a link's set-up (or before the start-up is done) the same work waits for
// its answers where it is asked for.
TEST_F(LanAnswerTest, WorkWithLateAnswersIsCarriedByTheLoopOrWaitsInPlaceDuringASetUp) {
    peer.SetAnswer("N?", "5");
    peer.SetAnswer("M?", "6");
    StartLan(26);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    state.Core.Startup.StartupFinished = true;
    std::vector<TCommandWait> loop;
    state.Env().RunWaitLater = [&](TCommandWait w) { loop.push_back(std::move(w)); };
    std::vector<std::string> order;
    auto query = [&](const std::string& q) {
        auto x = std::make_shared<TLinkExchange>();
        return [&, x, q] {
            std::optional<int32_t> v;
            if (!StepQueryInt(state, *x, q, false, true, v)) return false;
            order.push_back(q + "=" + (v ? std::to_string(*v) : "none"));
            return true;
        };
    };
    auto runLoop = [&] {
        test::WaitUntil(
            [&] {
                std::string reply;
                std::erase_if(loop, [&](TCommandWait& w) { return w.Step(reply); });
                return loop.empty();
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(kLinkWorkLookMs)); });
    };
    const size_t mark = peer.Transcript().size();

    // A button's work: both queries go out at once, the loop takes their answers in order.
    Fault("N?", peer::TFault::Late, "", 1, 300);
    auto t0 = std::chrono::steady_clock::now();
    CarryLinkWork(state, query("N"));
    CarryLinkWork(state, query("M"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    EXPECT_EQ(loop.size(), 2u);
    EXPECT_TRUE(order.empty());
    runLoop();
    // Each work takes its own answer. The two are separate works of the loop: when both answers come
    // between two looks, the second may end first.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"M=6", "N=5"}));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));

    // A client's command: its line takes the works, the second behind the first.
    order.clear();
    Fault("N?", peer::TFault::Late, "", 1, 300);
    state.Env().WaitsCarried = true;
    CarryLinkWork(state, query("N"));
    CarryLinkWork(state, query("M"));
    state.Env().WaitsCarried = false;
    EXPECT_TRUE(loop.empty());
    ASSERT_TRUE(state.Env().HandedWait);
    TCommandWait line = std::move(*state.Env().HandedWait);
    state.Env().HandedWait.reset();
    std::string reply;
    test::WaitUntil([&] { return line.Step(reply); },
                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(kLinkWorkLookMs)); });
    EXPECT_EQ(order, (std::vector<std::string>{"N=5", "M=6"}));

    // A link's set-up: the work waits for its answer where it is asked for.
    order.clear();
    Fault("N?", peer::TFault::Late, "", 1, 300);
    t0 = std::chrono::steady_clock::now();
    {
        const TLinkSetupScope setup(state);
        CarryLinkWork(state, query("N"));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    EXPECT_EQ(order, std::vector<std::string>{"N=5"});
    EXPECT_TRUE(loop.empty());
    EXPECT_FALSE(IsCommError(state));
    EXPECT_FALSE(AnswerAwaited(state));
    EXPECT_EQ(LinesFrom(mark), (std::vector<std::string>{"N?", "M?", "N?", "M?", "N?"}));
}

}  // namespace
}  // namespace zs::test
