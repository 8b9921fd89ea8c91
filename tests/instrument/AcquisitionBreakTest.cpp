// Breaking a running acquisition and draining its stream up to the end code, over the emulated
// instrument (LAN on 127.0.0.70..89, USB over the fake pipes).
#include <gtest/gtest.h>

#include <algorithm>

#include "instrument/AcquisitionBreak.h"
#include "instrument/LanTransport.h"
#include "instrument/SettingsSenders.h"
#include "instrument/TextProtocol.h"
#include "instrument/UsbTransport.h"
#include "peer/PeerFixture.h"

namespace zs::test {
namespace {

std::string WordText(std::initializer_list<uint16_t> words) {
    std::string s;
    for (uint16_t w : words) {
        s += static_cast<char>(w & 0xFF);
        s += static_cast<char>(w >> 8);
    }
    return s;
}

class BreakTest : public PeerFixture {
protected:
    BreakTest() {
        auto& h = state.Instrument.Hooks;
        h.FinishAllSignalLayers = [this] { ++layersFinished; };
        h.EnableFlagRegisterTimer = [this] { ++timerEnabled; };
        h.KeepUiAlive = [this] { ++uiPasses; };
        peer.SetAnswer("N?", "42");
    }
    void ConnectLan(int n) {
        StartLan(n);
        ASSERT_EQ(ConnectOverLan(), crConnected);
    }
    void ConnectUsb() {
        UseFakeUsb();
        ASSERT_EQ(ConnectOverUsb(), crConnected);
    }
    // What the acquisition start does: tell the instrument to run, then count the stream as open.
    void StartStream(const peer::TStreamPlan& plan) {
        peer.SetStream(plan);
        state.Instrument.ByteRing.ClearBuffer();
        SendCommand(state, "Run:GO", true);
        state.Instrument.AcqStreamingFlag = true;
        state.Instrument.LastLanDataTime = std::chrono::steady_clock::now();
    }
    // The link is usable again: the next answer is an answer, not sample data.
    void ExpectCleanLink() {
        EXPECT_FALSE(state.Instrument.BreakDrainFlag);
        EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
        EXPECT_EQ(state.Instrument.ByteRing.ReadyAllPoints(), 0);
        EXPECT_EQ(QueryInt(state, "N", 0, false, true), 42);
        EXPECT_FALSE(IsCommError(state));
    }
    peer::TStreamPlan Endless() {
        peer::TStreamPlan p;
        p.Endless = true;
        return p;
    }
    int layersFinished = 0;
    int timerEnabled = 0;
    int uiPasses = 0;
};

TEST_F(BreakTest, NotStreamingOnlyResetsTheSeries) {
    ConnectLan(70);
    auto& s = state.Instrument;
    s.AcqCounter = 5;
    s.UnitReadyFlag = true;
    BreakAcquisition(state, false);
    EXPECT_EQ(s.AcqCounter, 5);
    EXPECT_FALSE(s.ForceLayerReset);
    s.CyclePrepared = true;
    BreakAcquisition(state, true);
    EXPECT_EQ(s.AcqCounter, 0);
    EXPECT_FALSE(s.CyclePrepared);
    EXPECT_TRUE(s.ForceLayerReset);
    EXPECT_EQ(peer.Count("ACQ:BREAK"), 0);
    EXPECT_EQ(layersFinished, 0);
    // Not while the program is ending.
    s.CyclePrepared = true;
    s.Hooks.IsProgramTerminating = [] { return true; };
    BreakAcquisition(state, true);
    EXPECT_TRUE(s.CyclePrepared);
}

TEST_F(BreakTest, DemoModeFinishesTheLayersAndSendsNothing) {
    DefineInterface(state, "Demo");
    state.Instrument.AcqStreamingFlag = true;
    BreakAcquisition(state, false);
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    EXPECT_EQ(layersFinished, 1);
    EXPECT_EQ(timerEnabled, 0);
    EXPECT_TRUE(peer.Transcript().empty());
}

TEST_F(BreakTest, LanBreakDrainsUpToTheEndCode) {
    ConnectLan(71);
    StartStream(Endless());
    ASSERT_TRUE(peer::TPeerServer::WaitFor([this] { return peer.StreamWordsSent() > 1000; }, 30000));
    BreakAcquisition(state, true);
    EXPECT_EQ(peer.Count("ACQ:BREAK"), 1);
    EXPECT_EQ(peer.BreaksWhileStreaming(), 1);
    EXPECT_FALSE(peer.Streaming());
    EXPECT_EQ(layersFinished, 1);
    EXPECT_EQ(timerEnabled, 1);
    ExpectCleanLink();
}

// A query asked while a stream runs breaks it first; the drain's wait keeps the window alive, and what the
// window's timers ask for meanwhile (an acquisition's start, another exchange) waits until the break is
// over. A stream started inside the drain went out before the query, which the instrument then answered
// inside the new stream: the answer was lost and the link dropped after its time-out.
TEST_F(BreakTest, NothingStartsInsideABreaksDrainAndTheQueryThatBrokeGetsItsAnswer) {
    ConnectLan(72);
    auto& s = state.Instrument;
    s.Acq.LinkIsDataSource = true;
    peer::TStreamPlan plan = Endless();
    plan.BreakTailWords = 30000;  // a tail that takes the drain several passes
    StartStream(plan);
    ASSERT_TRUE(peer::TPeerServer::WaitFor([this] { return peer.StreamWordsSent() > 1000; }, 30000));
    bool nestedStart = false;
    uint64_t nestedExchange = 1;
    s.Hooks.KeepUiAlive = [&] {
        ++uiPasses;
        if (uiPasses != 1) return;
        EXPECT_TRUE(StartAcquisition(state, 1));
        nestedStart = s.Acq.StartPending;
        nestedExchange = BeginExchangeOverLink(state, "N?", false);
    };
    const uint64_t id = BeginExchangeOverLink(state, "N?", false);
    ASSERT_NE(id, 0u);
    ASSERT_GT(uiPasses, 0) << "the break drained without a pass of the window";
    EXPECT_TRUE(nestedStart) << "the start waits for the break's end";
    EXPECT_EQ(nestedExchange, 0u) << "no exchange begins inside the drain";
    EXPECT_FALSE(s.AcqStreamingFlag);
    AwaitExchangeOverLink(state, id);
    std::string answer;
    EXPECT_EQ(PollExchangeOverLink(state, id, answer), TExchangeState::Answered);
    EXPECT_EQ(CutAnswerLine(answer), "42");
    EXPECT_FALSE(IsCommError(state));
    const std::vector<std::string> t = peer.Transcript();
    const auto brk = std::find(t.begin(), t.end(), "ACQ:BREAK");
    ASSERT_NE(brk, t.end());
    ASSERT_NE(brk + 1, t.end());
    EXPECT_EQ(*(brk + 1), "N?") << "the query follows its break, with no new stream between them";
    EXPECT_EQ(std::count(t.begin(), t.end(), "Run:GO"), 1);
}

TEST_F(BreakTest, UsbBreakDrainsUpToTheEndCode) {
    ConnectUsb();
    StartStream(Endless());
    int ready = 0;
    ASSERT_TRUE(ReadSignalData(state, ready, false));  // the decoder took some words meanwhile
    state.Instrument.ByteRing.Getting_N_Points(ready);
    BreakAcquisition(state, false);
    EXPECT_EQ(peer.BreaksWhileStreaming(), 1);
    EXPECT_FALSE(peer.Streaming());
    ExpectCleanLink();
}

TEST_F(BreakTest, EndCodeSplitAcrossTwoReads) {
    ConnectUsb();
    peer::TStreamPlan p = Endless();
    p.SplitEndCode = true;
    StartStream(p);
    BreakAcquisition(state, false);
    EXPECT_FALSE(peer.Streaming());
    EXPECT_FALSE(IsCommError(state));
    ExpectCleanLink();
}

TEST_F(BreakTest, InjectedEndCodeFollowedByWordsIsNotTheEnd) {
    ConnectUsb();
    // A stream nobody else feeds: the instrument is idle, only these chunks arrive.
    state.Instrument.AcqStreamingFlag = true;
    usb->Inject(WordText({5, 0, 0x0B0B, 6, 7}));
    usb->Inject(WordText({8, 0, 0x0B0B}));
    usb->Inject(WordText({9, 9}));
    BreakAcquisition(state, false);
    EXPECT_EQ(peer.BreaksWhileIdle(), 1);
    EXPECT_EQ(usb->Queued(), 1u);  // {9, 9} is still there: the second chunk ended the drain
    EXPECT_FALSE(IsCommError(state));
}

TEST_F(BreakTest, AStreamThatHasEndedAlreadyIsNotBrokenAgain) {
    ConnectLan(72);
    peer::TStreamPlan p;
    p.SampleWords = 300;
    StartStream(p);
    ASSERT_TRUE(peer::TPeerServer::WaitFor([this] { return !peer.Streaming(); }, 30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its last bytes are on the way
    BreakAcquisition(state, false);
    EXPECT_EQ(peer.Count("ACQ:BREAK"), 0);
    ExpectCleanLink();
}

TEST_F(BreakTest, ALostLinkHasNoStreamToStop) {
    ConnectLan(73);
    StartStream(Endless());
    SetCommError(state);
    BreakAcquisition(state, false);
    EXPECT_EQ(peer.Count("ACQ:BREAK"), 0);
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    EXPECT_FALSE(state.Instrument.BreakDrainFlag);
}

TEST_F(BreakTest, ALinkClosedBeforeTheBreakIsLeftToTheReconnection) {
    ConnectLan(74);
    peer::TStreamPlan p = Endless();
    p.CloseAfterWords = 3000;
    StartStream(p);
    ASSERT_TRUE(peer::TPeerServer::WaitFor([this] { return !server->ClientConnected(); }, 30000));
    BreakAcquisition(state, false);
    EXPECT_EQ(peer.Count("ACQ:BREAK"), 0);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_EQ(state.Instrument.ByteRing.ReadyAllPoints(), 0);
    EXPECT_TRUE(ReconnectInstrument(state));
    ClearCommError(state);
    ExpectCleanLink();
}

TEST_F(BreakTest, UsbLinkLostDuringTheDrainReconnects) {
    ConnectUsb();
    peer::TStreamPlan p = Endless();
    p.CloseAfterWords = 200;
    StartStream(p);
    int ready = 0;
    ASSERT_TRUE(ReadSignalData(state, ready, false));  // the chunk after which the link goes
    BreakAcquisition(state, false);
    EXPECT_EQ(usb->Opens, 2);
    ExpectCleanLink();
}

// Over LAN the break makes no reconnection of its own: the main loop makes it step by step.
TEST_F(BreakTest, StalledStreamEndsInAReconnection) {
    ConnectLan(75);
    peer::TStreamPlan p = Endless();
    p.StallAfterWords = 500;
    StartStream(p);
    ASSERT_TRUE(peer::TPeerServer::WaitFor([this] { return peer.StreamWordsSent() >= 500; }, 30000));
    BreakAcquisition(state, false);  // nothing more comes: the watchdog closes the link
    EXPECT_EQ(server->Accepted(), 1);
    EXPECT_EQ(state.Instrument.LanLink, nullptr);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_FALSE(state.Instrument.BreakDrainFlag);
    ASSERT_TRUE(ReconnectInstrument(state));
    EXPECT_EQ(server->Accepted(), 2);
    ClearCommError(state);
    ExpectCleanLink();
}

TEST_F(BreakTest, AStreamThatNeverEndsIsGivenUp) {
    ConnectLan(76);
    peer::TStreamPlan p = Endless();
    p.IgnoreBreak = true;
    StartStream(p);
    state.Instrument.Timeouts.BreakDrainLimitMs = 500;
    BreakAcquisition(state, false);
    EXPECT_TRUE(IsCommError(state));  // the acquisition step reconnects from the main loop
    EXPECT_FALSE(state.Instrument.BreakDrainFlag);
    EXPECT_GT(uiPasses, 0);
}

TEST_F(BreakTest, StopWorkEndsTheDrainAtOnce) {
    ConnectUsb();
    peer::TStreamPlan p = Endless();
    p.IgnoreBreak = true;
    StartStream(p);
    state.Instrument.Hooks.IsStopWorkInProgress = [] { return true; };
    BreakAcquisition(state, false);
    EXPECT_EQ(uiPasses, 0);
    EXPECT_FALSE(state.Instrument.BreakDrainFlag);
}

TEST_F(BreakTest, ClosingTheWindowLimitsTheDrainTo24Passes) {
    ConnectUsb();
    peer::TStreamPlan p = Endless();
    p.IgnoreBreak = true;
    p.KeepAliveEvery = 0;
    StartStream(p);
    state.Instrument.Hooks.IsMainWindowClosing = [] { return true; };
    BreakAcquisition(state, false);
    EXPECT_EQ(uiPasses, 24);
}

TEST_F(BreakTest, ReconnectionInTheDrainIsBounded) {
    ConnectUsb();
    peer::TStreamPlan p = Endless();
    p.CloseAfterWords = 200;
    StartStream(p);
    int ready = 0;
    ASSERT_TRUE(ReadSignalData(state, ready, false));
    usb->Present = false;  // the instrument does not come back
    splash.clear();
    BreakAcquisition(state, false);
    EXPECT_EQ(usb->Opens, 1);
    const auto attempts = std::count_if(splash.begin(), splash.end(), [](const std::string& t) {
        return t.rfind("Cannot connect to device via USB.", 0) == 0;
    });
    EXPECT_EQ(attempts, state.Instrument.Timeouts.BreakReconnectAttempts);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_FALSE(state.Instrument.BreakDrainFlag);
}

}  // namespace
}  // namespace zs::test
