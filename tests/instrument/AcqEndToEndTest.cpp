// A whole real-time acquisition over the emulated instrument (LAN on 127.0.0.220..229): the start sends
// "Run:GO", the stream is decoded into the channel signals as volts at their times, and a remote
// client reads the same points back through the waveform commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "instrument/AcqStep.h"
#include "instrument/TextProtocol.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/TimeBaser.h"
#include "support/NumberList.h"
#include "support/WaitUntil.h"

namespace zs::test {
namespace {

// The instrument's k-th sample of a stream, over all channels taking part.
int PeerSample(int k) { return 0x0100 + (k * 7) % 0x7000; }

class AcqEndToEndTest : public PeerFixture {
protected:
    AcqEndToEndTest() {
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        state.Root().Exec("Header OFF", false);
        // Record what the time-offset block asked of the interpolator.
        auto& calc = state.Instrument.Acq.Hooks.CalcIPTimeOffset;
        auto real = calc;
        calc = [this, real](int coarse, uint16_t ip, bool noRandom) {
            const double t = real ? real(coarse, ip, noRandom) : 0.0;
            offsets.push_back({coarse, ip, t});
            return t;
        };
    }
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }

    // Connects and enables the channels of mask; notes the record length the instrument was sent.
    void Prepare(int lanHost, uint8_t mask) {
        peer.SetAnswer("Freq:Ready?", "OFF");  // the trigger frequency counter is asked when the mode changes
        for (int ch = 1; ch <= 4; ++ch) peer.SetAnswer("Ch" + std::to_string(ch) + ":GetAdcInfo?", "2,20480,32000");
        StartLan(lanHost);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        // Real time: the whole record arrives as one part behind one time-offset block.
        SetSamplingModeSelector(state, smsRealTime);
        ASSERT_FALSE(IsCommError(state)) << peer.Transcript().back();
        state.Instrument.UnitReadyFlag = true;
        ASSERT_FALSE(IsRandomEtMode(state));
        // Off and on again, so that the channels taking part are enabled as sources as well.
        for (int ch = 0; ch < 4; ++ch)
            if (mask & (1u << ch)) exec("Ch" + std::to_string(ch + 1) + ":Display OFF;Display ON");
        for (int ch = 0; ch < 4; ++ch)
            if (!(mask & (1u << ch))) exec("Ch" + std::to_string(ch + 1) + ":Display OFF");
        for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(state.Signal.SignalSources.GetEnablity(ch), (mask >> ch) & 1) << ch;
        channels = 0;
        for (int ch = 0; ch < 4; ++ch) channels += (mask >> ch) & 1;
        recLen = GetRecLen(state);
        ASSERT_GT(recLen, 0);
        // The instrument streams the record length it was sent, which holds the deskew reserve.
        sentLen = HeardNumber(
            "Acq:RecordLen ", [&](int v) { return v > recLen; }, 5000);
        ASSERT_GT(sentLen, recLen);
    }

    // Connects, enables the channels of mask, and runs one single acquisition to its end.
    void Acquire(int lanHost, uint8_t mask) {
        Prepare(lanHost, mask);
        if (HasFatalFailure()) return;
        RunSingle();
    }

    // The instrument streams one whole record per start.
    void StreamWholeRecords() {
        peer::TStreamPlan plan;
        plan.SampleWords = sentLen * channels;
        plan.KeepAliveEvery = 300;  // keep-alive codes in the middle of the record
        peer.SetStream(plan);
    }

    // Runs one single acquisition to its end; every stream started since is placed by its own offset.
    void RunSingle() {
        StreamWholeRecords();
        const size_t before = peer.Transcript().size();
        const size_t offsetsBefore = offsets.size();
        SetRunControlSingle(state);
        ASSERT_FALSE(IsCommError(state));
        // The stream arrives in its own time: step until the single acquisition has stopped.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (GetRunControlState(state) != rcsStop && std::chrono::steady_clock::now() < limit) {
            AcqProcessStep(state);
            ASSERT_FALSE(IsCommError(state)) << state.Instrument.Acq.StreamError;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(GetRunControlState(state), rcsStop);
        EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
        EXPECT_FALSE(peer.Streaming());
        const auto sent = LinesFrom(before);
        // Every stream was started with "Run:GO" and placed by its own time-offset block.
        const auto starts = std::count(sent.begin(), sent.end(), std::string("Run:GO"));
        EXPECT_GE(starts, 1);
        EXPECT_EQ(static_cast<size_t>(starts), offsets.size() - offsetsBefore);
        for (const Offset& o : offsets) {
            EXPECT_EQ(o.Coarse, CoarseCountOfTimeOffset(5, 1));
            EXPECT_EQ(o.Ip, 0x1234);
        }
    }

    // Starts a single whose stream stops after the first words of the record, and steps until those
    // words are written into the signals: the acquisition stays in progress.
    void StartStalledSingle(int words) {
        peer::TStreamPlan plan;
        plan.SampleWords = sentLen * channels;
        plan.StallAfterWords = words;
        peer.SetStream(plan);
        SetRunControlSingle(state);
        ASSERT_TRUE(peer::TPeerServer::WaitFor(
            [&] {
                AcqProcessStep(state);
                return peer.StreamWordsSent() >= words;
            },
            30000));
        for (int i = 0; i < 20; ++i) {
            AcqProcessStep(state);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(state.Instrument.AcqStreamingFlag);
    }

    // The code of point i of the channel that is n-th (0-based) among those taking part.
    int ExpectedCode(int n, int i) const { return PeerSample((i + pointsBefore) * channels + n); }

    // Every point holds its sample in volts, within the writer's dither of four codes either way.
    void ExpectVolts(int ch, int n) {
        const TAcquisitionState& a = state.Instrument.Acq;
        const double gain = a.CodeGain[static_cast<size_t>(ch)], offset = a.CodeOffset[static_cast<size_t>(ch)];
        ASSERT_NE(gain, 0.0);
        const TSignalObj& o = state.Signal.YT(ch);
        ASSERT_EQ(o.KolPointsAbs(), recLen);
        double worst = 0;
        for (int i = 0; i < recLen; ++i) {
            const double v = o.ReVAW()[static_cast<size_t>(i)];
            const double code = (v - offset) / gain;
            worst = std::max(worst, std::abs(code - ExpectedCode(n, i)));
            ASSERT_LE(std::abs(code - ExpectedCode(n, i)), 4.0 + 1e-6) << "Ch" << ch + 1 << " point " << i;
        }
        EXPECT_GT(worst, 0.0);  // dithered, not copied
        // Point 0 is the first sample at or after the left screen edge, placed by the stream's time offset.
        const double dt = o.ArgNaTchkMain();
        EXPECT_NEAR(o.FactFirstPointTime(), offsets.back().T + pointsBefore * dt, dt * 1e-6);
        EXPECT_GE(o.FactFirstPointTime(), o.Time_LeftScreen_Main() - dt * 1e-6);
        EXPECT_LT(o.FactFirstPointTime(), o.Time_LeftScreen_Main() + dt);
    }

    // The remote client's view: the preamble scales the listed points, which are the signal's own.
    void ExpectRemoteReadBack(int ch) {
        const TSignalObj& o = state.Signal.YT(ch);
        exec("Wfm:Source Ch" + std::to_string(ch + 1));
        EXPECT_EQ(std::stoi(exec("Wfm:Preamb? POIN")), recLen);
        const double xinc = std::stod(exec("Wfm:Preamb? XINC"));
        EXPECT_NEAR(xinc, o.ArgNaTchkMain(), std::abs(o.ArgNaTchkMain()) * 1e-4);
        const double xorg = std::stod(exec("Wfm:Preamb? XORG"));
        EXPECT_NEAR(xorg, o.FactFirstPointTime(), std::abs(xinc) * 1e-3);
        const std::vector<double> data = ParseNumberList(exec("Wfm:Data?"));
        ASSERT_EQ(static_cast<int>(data.size()), recLen);
        for (int i = 0; i < recLen; ++i) {
            const double v = o.ReVAW()[static_cast<size_t>(i)];
            ASSERT_NEAR(data[static_cast<size_t>(i)], v, std::abs(v) * 1e-4 + 1e-12) << "point " << i;
        }
    }

    struct Offset {
        int Coarse;
        uint16_t Ip;
        double T;
    };
    std::vector<Offset> offsets;
    int recLen = 0;
    int sentLen = 0;
    int channels = 0;
    int pointsBefore = 0;
};

TEST_F(AcqEndToEndTest, OneChannel) {
    Acquire(220, 0x01);
    pointsBefore = state.Signal.YT(Ch1).PointsBeforeLeft();
    ExpectVolts(Ch1, 0);
    ExpectRemoteReadBack(Ch1);
}

TEST_F(AcqEndToEndTest, TwoChannelsInterleaved) {
    Acquire(221, 0x03);
    pointsBefore = state.Signal.YT(Ch1).PointsBeforeLeft();
    EXPECT_EQ(state.Signal.YT(1).PointsBeforeLeft(), pointsBefore);
    ExpectVolts(Ch1, 0);
    ExpectVolts(1, 1);
    ExpectRemoteReadBack(Ch1);
    ExpectRemoteReadBack(1);
}

// A single stopped while the instrument streams leaves no completed acquisition behind: the next
// single starts the instrument again and stops only when its own record is in.
TEST_F(AcqEndToEndTest, SingleAfterAStopAcquiresAnew) {
    Prepare(222, 0x01);
    ASSERT_FALSE(HasFatalFailure());
    peer::TStreamPlan endless;
    endless.Endless = true;
    peer.SetStream(endless);
    SetRunControlSingle(state);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.StreamWordsSent() < 2000 && std::chrono::steady_clock::now() < limit) {
        AcqProcessStep(state);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(state.Instrument.AcqStreamingFlag);
    SetRunControlStop(state);
    EXPECT_EQ(peer.Count("ACQ:BREAK"), 1);
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    ASSERT_FALSE(IsCommError(state));
    // The record broken off is never given to a client, nor left in the signal for the screen, the
    // markers and the measurements.
    exec("Wfm:Source Ch1");
    EXPECT_EQ(exec("Wfm:Data?"), "SIGNAL IS ABSENT");
    EXPECT_EQ(exec("Wfm:Preamb? POIN"), "0");
    const TSignalObj& o = state.Signal.YT(Ch1);
    for (int i = 0; i < o.KolPointsAbs(); ++i) ASSERT_EQ(o.ReVAW()[static_cast<size_t>(i)], NoPointValue) << i;
    RunSingle();
    pointsBefore = state.Signal.YT(Ch1).PointsBeforeLeft();
    ExpectVolts(Ch1, 0);
    ExpectRemoteReadBack(Ch1);
}

// While the next acquisition is set up and started, the preamble still describes the points that
// "Wfm:Data?" returns, those of the last acquisition; once new points arrive, their time takes over.
TEST_F(AcqEndToEndTest, PreambleDescribesThePointsHeldWhileTheNextAcquisitionStarts) {
    exec("Wfm:Source Ch1");
    Acquire(223, 0x01);
    ASSERT_FALSE(HasFatalFailure());
    // The first acquisition set the signal's scales up, which the next start takes for a change and
    // clears the points; from the second on the points stay until new ones come.
    RunSingle();
    ASSERT_FALSE(HasFatalFailure());
    const TSignalObj& o = state.Signal.YT(Ch1);
    const double first = o.FactFirstPointTime();
    ASSERT_NE(first, o.Time_LeftScreen_Main());
    const std::string xorg = exec("Wfm:Preamb? XORG");
    const std::string data = exec("Wfm:Data?");
    StreamWholeRecords();
    SetRunControlSingle(state);
    // The turn: set-up of the signals and, once the channel set is answered, "Run:GO"; nothing read yet.
    test::WaitUntil([&] { return state.Instrument.AcqStreamingFlag; },
                    [&] {
                        AcqProcessStep(state);
                        if (!state.Instrument.AcqStreamingFlag)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    });
    ASSERT_TRUE(state.Instrument.AcqStreamingFlag);
    EXPECT_DOUBLE_EQ(o.FactFirstPointTime(), first);
    EXPECT_EQ(exec("Wfm:Preamb? XORG"), xorg);
    EXPECT_EQ(exec("Wfm:Data?"), data);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetRunControlState(state) != rcsStop && std::chrono::steady_clock::now() < limit) {
        AcqProcessStep(state);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(GetRunControlState(state), rcsStop);
    pointsBefore = o.PointsBeforeLeft();
    ExpectVolts(Ch1, 0);
    ExpectRemoteReadBack(Ch1);
}

// A client served between two acquisition steps reads the last completed record and the preamble of
// its points, never the record being written: here the next one is half new, half absent.
TEST_F(AcqEndToEndTest, TransferGivesTheLastCompletedRecordWhileTheNextIsWritten) {
    Acquire(224, 0x01);
    ASSERT_FALSE(HasFatalFailure());
    exec("Wfm:Source Ch1");
    const std::string data = exec("Wfm:Data?"), preamb = exec("Wfm:Preamb?");
    ASSERT_EQ(ParseNumberList(data).size(), static_cast<size_t>(recLen));
    exec("Ch1:Scale 0.2");  // the next start clears the points and gives them new volts
    StartStalledSingle(sentLen / 2);
    ASSERT_FALSE(HasFatalFailure());
    const TSignalObj& o = state.Signal.YT(Ch1);
    ASSERT_EQ(o.KolPointsAbs(), recLen);
    ASSERT_NE(o.ReVAW()[0], NoPointValue);
    ASSERT_EQ(o.ReVAW()[static_cast<size_t>(recLen - 1)], NoPointValue);
    EXPECT_EQ(exec("Wfm:Data?"), data);
    EXPECT_EQ(exec("Wfm:Preamb?"), preamb);
}

// After a stop the signal that the screen, the markers and the measurements read and the transfer hold
// one and the same whole record: the completed one, when the stop broke the next acquisition off, or
// the next one, when its stream had ended and only its counting was left.
class AcqRecordAfterStopTest : public AcqEndToEndTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AcqRecordAfterStopTest, TheSignalAndTheTransferHoldOneWholeRecord) {
    const bool broken = GetParam();
    Acquire(broken ? 225 : 226, 0x01);
    ASSERT_FALSE(HasFatalFailure());
    RunSingle();  // from the second acquisition on the points stay until new ones come
    ASSERT_FALSE(HasFatalFailure());
    exec("Wfm:Source Ch1");
    const TSignalObj& o = state.Signal.YT(Ch1);
    const std::vector<double> completed(o.ReVAW().begin(), o.ReVAW().begin() + recLen);
    const double completedFirst = o.FactFirstPointTime();
    // New volts for every point of the next acquisition: the offset moves them by 50 mV.
    exec("Ch1:Offset 0.05");
    if (broken) {
        StartStalledSingle(sentLen / 2);
    } else {
        StreamWholeRecords();
        SetRunControlSingle(state);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The start may come a step or more later (an answer the loop awaits holds it on a loaded
        // machine): step until the stream has started and ended.
        bool started = false;
        while (std::chrono::steady_clock::now() < limit) {
            AcqProcessStep(state);
            started = started || state.Instrument.AcqStreamingFlag;
            if (started && !state.Instrument.AcqStreamingFlag) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(started);
        ASSERT_FALSE(state.Instrument.AcqStreamingFlag);
        ASSERT_EQ(GetRunControlState(state), rcsSingle) << "counted already: the stop comes too late";
    }
    ASSERT_FALSE(HasFatalFailure());
    SetRunControlStop(state);
    for (int i = 0; i < 3; ++i) AcqProcessStep(state);  // the refreshes of a stopped instrument
    ASSERT_EQ(o.KolPointsAbs(), recLen);
    if (broken) {
        for (int i = 0; i < recLen; ++i)
            ASSERT_EQ(o.ReVAW()[static_cast<size_t>(i)], completed[static_cast<size_t>(i)]) << "point " << i;
        EXPECT_EQ(o.FactFirstPointTime(), completedFirst);
    } else {
        pointsBefore = o.PointsBeforeLeft();
        ExpectVolts(Ch1, 0);
        EXPECT_GT(o.ReVAW()[0], completed[0] + 0.04) << "the new acquisition's points";
    }
    ExpectRemoteReadBack(Ch1);
}

INSTANTIATE_TEST_SUITE_P(Stops, AcqRecordAfterStopTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WhileStreaming" : "AfterTheEndCode");
});

// The instrument answers the channel set late: neither the setting that sent it nor the steps wait for
// that answer, the start sends "Run:GO" only once it has come, and the acquisition then completes.
TEST_F(AcqEndToEndTest, AStartAnsweredLateHoldsNoStepAndGoesOnOnceTheAnswerCame) {
    Prepare(229, 0x01);
    ASSERT_FALSE(HasFatalFailure());
    state.Instrument.Timeouts.LanAnswerMs = 5000;
    Fault("Acq:Channels?", peer::TFault::Late, "", 1, 2000);
    using TClock = std::chrono::steady_clock;
    auto t0 = TClock::now();
    exec("Ch2:Display ON");
    TClock::duration longest = TClock::now() - t0;
    channels = 2;
    StreamWholeRecords();
    const int starts = peer.Count("Run:GO");
    SetRunControlSingle(state);
    int stepsWhileLate = 0;
    const auto limit = TClock::now() + std::chrono::seconds(20);
    while (GetRunControlState(state) != rcsStop && TClock::now() < limit) {
        const bool late = AnswerAwaited(state);
        t0 = TClock::now();
        AcqProcessStep(state);
        longest = std::max(longest, TClock::now() - t0);
        if (late) {
            ++stepsWhileLate;
            EXPECT_EQ(peer.Count("Run:GO"), starts);
        }
        ASSERT_FALSE(IsCommError(state));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(stepsWhileLate, 10);
    EXPECT_LT(longest, std::chrono::milliseconds(1000));
    ASSERT_EQ(GetRunControlState(state), rcsStop);
    EXPECT_GT(peer.Count("Run:GO"), starts);
    pointsBefore = state.Signal.YT(Ch1).PointsBeforeLeft();
    ExpectVolts(Ch1, 0);
    ExpectVolts(1, 1);
}

// A stream that never reaches its end, with keep-alive codes in it or without: once it has run past what
// the record can hold (an input buffer's room) the acquisition is broken off with "ACQ:BREAK" and a
// message naming the instrument, and a Single ends there; an instrument that does it again is not told
// of at every acquisition, and the next acquisition with a stream that ends completes as usual.
class AcqStreamPastRecordTest : public AcqEndToEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(AcqStreamPastRecordTest, IsBrokenOffWithAMessageAndASingleEnds) {
    const int keepAliveEvery = GetParam();
    Prepare(keepAliveEvery > 0 ? 227 : 228, 0x01);
    ASSERT_FALSE(HasFatalFailure());
    peer::TStreamPlan endless;
    endless.Endless = true;
    endless.KeepAliveEvery = keepAliveEvery;
    peer.SetStream(endless);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int single = 1; single <= 2; ++single) {
        SCOPED_TRACE(single);
        const size_t before = peer.Transcript().size();
        SetRunControlSingle(state);
        while (GetRunControlState(state) != rcsStop && std::chrono::steady_clock::now() < limit) {
            AcqProcessStep(state);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(GetRunControlState(state), rcsStop);
        const auto sent = LinesFrom(before);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("ACQ:BREAK")), 1);
        EXPECT_FALSE(IsCommError(state));
        ASSERT_EQ(dialogs.messages.size(), 1u);
    }
    const std::string& m = dialogs.messages[0];
    EXPECT_NE(m.find(GetCurrentModelName(state)), std::string::npos) << m;
    EXPECT_NE(m.find(server->Address()), std::string::npos) << m;
    EXPECT_NE(m.find("past the end of its record"), std::string::npos) << m;
    RunSingle();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    pointsBefore = state.Signal.YT(Ch1).PointsBeforeLeft();
    ExpectVolts(Ch1, 0);
}

INSTANTIATE_TEST_SUITE_P(KeepAlive, AcqStreamPastRecordTest, ::testing::Values(300, 0),
                         [](const auto& info) { return info.param ? "WithKeepAliveCodes" : "WithoutKeepAliveCodes"; });

}  // namespace
}  // namespace zs::test
