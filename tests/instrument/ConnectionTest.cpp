// Connecting, identifying and reconnecting, over the emulated instrument (LAN on 127.0.0.50..69,
// USB over the fake pipes).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "instrument/AcqStep.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/Connection.h"
#include "instrument/LanTransport.h"
#include "instrument/UsbTransport.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"

namespace zs::test {
namespace {

using Lines = std::vector<std::string>;
const Lines kIdentification = {"Info:GetSign?", "TEST:RGDAC:DATA? 5", "TEST:RGDAC:DATA? 7", "TEST:RGDAC:DATA? 9",
                               "Info:GetVer:SW?"};

class ConnectTest : public PeerFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool Lan() const { return GetParam(); }
    int Connect(int n) { return ConnectOver(Lan(), n); }
    void ExpectNoLink() {
        EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "");
        EXPECT_EQ(state.Instrument.LanLink, nullptr);
        EXPECT_FALSE(state.Instrument.Usb.IsOpen());
    }
};

TEST_P(ConnectTest, ConnectsAndIdentifies) {
    ASSERT_EQ(Connect(Lan() ? 50 : 0), crConnected);
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), Lan() ? "LAN" : "USB");
    EXPECT_EQ(state.Instrument.InstrumentSignature, "ZarnScope Hunter");
    EXPECT_TRUE(IsZarnSignature(state));
    EXPECT_EQ(peer.Transcript(), kIdentification);
    EXPECT_FALSE(IsCommError(state));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(state.Instrument.InstrumentAddressText, Lan() ? server->Address() : "");
}

TEST_P(ConnectTest, OtherAcceptedSignature) {
    peer.SetAnswer("Info:GetSign?", "TavikScope Hunt Type");
    ASSERT_EQ(Connect(Lan() ? 51 : 0), crConnected);
    EXPECT_FALSE(IsZarnSignature(state));
}

TEST_P(ConnectTest, StaleLineBeforeTheSignature) {
    Fault("Info:GetSign?", peer::TFault::StaleLineBefore, "stale");
    ASSERT_EQ(Connect(Lan() ? 52 : 0), crConnected);
    EXPECT_EQ(dialogs.messages, Lines{"Bad Signature stale"});
    EXPECT_TRUE(IsZarnSignature(state));
}

TEST_P(ConnectTest, SignatureCutTo64CharactersBeforeTheComparison) {
    peer.SetAnswer("Info:GetSign?", "ZarnScope Hunter" + std::string(60, 'x'));
    if (Lan()) {
        EXPECT_EQ(Connect(53), crBusyLan);  // rejected; then nothing more comes: the busy dialog
    } else {
        EXPECT_EQ(Connect(0), crFailed);  // rejected; then the lost-communication dialog
        EXPECT_TRUE(state.Instrument.QuitRequested);
    }
    ASSERT_GE(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].rfind("Bad Signature ZarnScope Hunter", 0), 0u);
    EXPECT_EQ(state.Instrument.InstrumentSignature, "Bad Signature");
    ExpectNoLink();
}

TEST_P(ConnectTest, EchoMismatchIsAFailedConnectionAndNothingIsSentAfterIt) {
    Fault("TEST:RGDAC:DATA? 9", peer::TFault::Replace, "8");
    EXPECT_EQ(Connect(Lan() ? 54 : 0), crFailed);
    EXPECT_TRUE(IsCommError(state));
    ExpectNoLink();
    // The resynchronising read found nothing; no version query went out.
    EXPECT_EQ(peer.Count("Info:GetVer"), 0);
    const size_t n = peer.Transcript().size();
    EXPECT_FALSE(SendCommand(state, "Info:GetVer:SW?", true) && IsInstrumentConnected(state));
    EXPECT_EQ(peer.Transcript().size(), n);
}

TEST_P(ConnectTest, NonNumericEchoIsAFailedConnection) {
    Fault("TEST:RGDAC:DATA? 5", peer::TFault::Replace, "five");
    EXPECT_EQ(Connect(Lan() ? 55 : 0), crFailed);
    EXPECT_TRUE(IsCommError(state));
    ExpectNoLink();
}

TEST_P(ConnectTest, DroppedLinkDuringTheEcho) {
    Fault("TEST:RGDAC:DATA? 7", peer::TFault::CloseConnection);
    EXPECT_EQ(Connect(Lan() ? 56 : 0), crFailed);
    ExpectNoLink();
    EXPECT_EQ(peer.Count("Info:GetVer"), 0);
}

TEST_P(ConnectTest, DemoModeErrorDoesNotReconnectAnything) {
    DefineInterface(state, "Demo");
    SetCommError(state);
    EXPECT_TRUE(ReconnectInstrument(state));
    EXPECT_EQ(state.Instrument.LanLink, nullptr);
    EXPECT_TRUE(splash.empty());  // no connection was even tried
    EXPECT_TRUE(state.Instrument.LastLanConnectError.empty());
    // A LAN interface without an address does not try either.
    DefineInterface(state, "LAN");
    state.Instrument.InstrumentAddressText.clear();
    EXPECT_FALSE(ReconnectInstrument(state));
    EXPECT_TRUE(splash.empty());
}

INSTANTIATE_TEST_SUITE_P(Links, ConnectTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Lan" : "Usb"; });

// ---------------------------------------------------------------------------------------------------
class LanConnectTest : public PeerFixture {};

TEST_F(LanConnectTest, BusyInstrument) {
    Fault("Info:GetSign?", peer::TFault::Silence);
    StartLan(57);
    EXPECT_EQ(ConnectOverLan(), crBusyLan);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find("is busy."), std::string::npos);
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "");
    EXPECT_EQ(state.Instrument.LanLink, nullptr);
}

TEST_F(LanConnectTest, StaleEchoAnswerIsDroppedBeforeTheNextQuery) {
    // The instrument answers 7 twice; the extra line is in the socket when 9 is asked.
    Fault("TEST:RGDAC:DATA? 7", peer::TFault::TwoLines);
    StartLan(58);
    EXPECT_EQ(ConnectOverLan(), crConnected);
    EXPECT_EQ(QueryIntArg(state, "TEST:RGDAC:DATA", 3), 3);
}

TEST_F(LanConnectTest, ReconnectsAfterALostLink) {
    StartLan(59);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    server->DropClient();
    ASSERT_TRUE(peer::TPeerServer::WaitFor([this] { return !server->ClientConnected(); }, 30000));
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), kQueryIntError);
    EXPECT_TRUE(IsCommError(state));
    const size_t mark = peer.Transcript().size();
    EXPECT_TRUE(ReconnectInstrument(state));
    EXPECT_EQ(server->Accepted(), 2);
    EXPECT_EQ(LinesFrom(mark),
              (Lines{"Info:GETVER:SW?", "TEST:RGDAC:DATA? 5", "TEST:RGDAC:DATA? 7", "TEST:RGDAC:DATA? 9"}));
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), 0);
}

TEST_F(LanConnectTest, ReconnectionWithoutTheArmVersionSkipsTheEcho) {
    peer.SetAnswer("Info:GetVer:SW?", "Zir5800 ver 4_5_131 (2020-06-25)");
    StartLan(60);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    const size_t mark = peer.Transcript().size();
    EXPECT_TRUE(ReconnectLan(state));
    EXPECT_EQ(LinesFrom(mark), Lines{"Info:GETVER:SW?"});
}

TEST_F(LanConnectTest, ReconnectionThatGetsNoAnswerFails) {
    StartLan(61);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    Fault("Info:GETVER:SW?", peer::TFault::Silence);
    EXPECT_FALSE(ReconnectLan(state));
    EXPECT_TRUE(IsCommError(state));
    EXPECT_EQ(state.Instrument.LanLink, nullptr);
}

TEST_F(LanConnectTest, ReconnectionToAGoneInstrumentFailsWithinItsWait) {
    StartLan(62);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    server.reset();
    EXPECT_FALSE(ReconnectInstrument(state));
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "LAN");  // the same kind of link is tried again later
}

// The acquisition step reconnects a lost LAN link step by step: the link is lost and the step has
// waited out its first steps.
class LanReconnectStepTest : public LanConnectTest {
protected:
    void LoseLink(int n) {
        StartLan(n);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        state.Instrument.UnitReadyFlag = true;
        CloseLanLink(state);
        SetCommError(state);
        state.Instrument.Acq.CommErrorStepCount = kCommErrorWaitSteps;
    }
    // Steps until the attempt in progress has ended; false when it is still pending after the deadline.
    bool StepUntilTheAttemptEnds(int ms) {
        return peer::TPeerServer::WaitFor(
            [this] {
                AcqProcessStep(state);
                return !ReconnectAttemptPending(state);
            },
            ms);
    }
};

// After a failed attempt the next one waits, the pause doubling up to the most, and the steps in
// between neither connect nor send. Against an instrument that drops every connection and one that
// accepts it but never answers, an attempt sends one query and ends at its answer time-out at most.
TEST_F(LanReconnectStepTest, AttemptsBackOff) {
    struct Case {
        bool Mute;
        int FirstMs, MaxMs;
        std::vector<int> Pauses;
    };
    const Case cases[] = {
        {false, 500, 10000, {500, 1000, 2000, 4000, 8000, 10000, 10000}},
        {true, 250, 1000, {250, 500, 1000, 1000}},
    };
    LoseLink(63);
    TInstrumentState& in = state.Instrument;
    TAcquisitionState& a = in.Acq;
    in.Timeouts.LanAnswerMs = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mute ? "mute" : "dropping");
        in.Timeouts.ReconnectBackoffFirstMs = c.FirstMs;
        in.Timeouts.ReconnectBackoffMaxMs = c.MaxMs;
        peer.ClearFaults();
        peer.SetMute(c.Mute);
        if (!c.Mute) Fault("", peer::TFault::CloseConnection, "", -1);
        a.ReconnectDelayMs = 0;
        a.NextReconnectTime = {};
        const size_t mark = peer.Transcript().size();
        for (const int pause : c.Pauses) {
            const size_t attempts = splash.size();  // each connection attempt shows the connecting text
            ASSERT_TRUE(StepUntilTheAttemptEnds(30000));
            ASSERT_EQ(splash.size(), attempts + 1);
            EXPECT_TRUE(IsCommError(state));
            EXPECT_EQ(in.LanLink, nullptr);
            EXPECT_EQ(a.ReconnectDelayMs, pause);
            for (int i = 0; i < 50; ++i) AcqProcessStep(state);
            EXPECT_EQ(splash.size(), attempts + 1);
            EXPECT_FALSE(ReconnectAttemptPending(state));
            a.NextReconnectTime = std::chrono::steady_clock::now();  // the pause is over
        }
        const int n = static_cast<int>(c.Pauses.size());
        EXPECT_TRUE(peer::TPeerServer::WaitFor([&] { return peer.Count("Info:GETVER:SW?") >= n; }, 30000));
        EXPECT_EQ(LinesFrom(mark), Lines(c.Pauses.size(), "Info:GETVER:SW?"));
    }
    // The instrument answers again: the next due attempt reconnects and the back-off starts afresh.
    peer.ClearFaults();
    peer.SetMute(false);
    ASSERT_TRUE(StepUntilTheAttemptEnds(30000));
    EXPECT_FALSE(IsCommError(state));
    EXPECT_NE(in.LanLink, nullptr);
    EXPECT_EQ(a.ReconnectDelayMs, 0);
}

// Against a mute instrument the attempt is pending for its whole answer time-out, and no step waits
// for it meanwhile: with a time-out of a minute, steps go on returning while the query is unanswered.
// Commands sent meanwhile fail at once, as on a lost link, and never reach the instrument.
TEST_F(LanReconnectStepTest, NoStepWaitsForAMuteInstrument) {
    LoseLink(64);
    state.Instrument.Timeouts.LanAnswerMs = 60000;
    peer.SetMute(true);
    const size_t mark = peer.Transcript().size();
    AcqProcessStep(state);
    ASSERT_TRUE(ReconnectAttemptPending(state));
    ASSERT_TRUE(peer::TPeerServer::WaitFor(
        [this, mark] {
            AcqProcessStep(state);
            return peer.Transcript().size() > mark;
        },
        30000));
    for (int i = 0; i < 200; ++i) AcqProcessStep(state);
    EXPECT_TRUE(ReconnectAttemptPending(state));
    EXPECT_TRUE(IsCommError(state));
    EXPECT_EQ(state.Instrument.LanLink, nullptr);  // the link being identified is not the program's yet
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), kQueryIntError);
    EXPECT_EQ(LinesFrom(mark), Lines{"Info:GETVER:SW?"});
    // A switch of instrument ends the attempt with its link.
    CloseInstrumentLink(state);
    EXPECT_FALSE(ReconnectAttemptPending(state));
    EXPECT_TRUE(peer::TPeerServer::WaitFor([this] { return !server->ClientConnected(); }, 5000));
}

// The answer time-out of an attempt is that of any answer: a mute instrument's attempt ends no
// sooner; an instrument that answers late within it is reconnected, and the query sent meanwhile
// did not take its answer.
TEST_F(LanReconnectStepTest, AnAttemptWaitsTheAnswerTimeOut) {
    LoseLink(65);
    TInstrumentState& in = state.Instrument;
    in.Timeouts.LanAnswerMs = 400;
    peer.SetMute(true);
    const size_t before = peer.Transcript().size();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StepUntilTheAttemptEnds(30000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(LinesFrom(before), Lines{"Info:GETVER:SW?"});
    EXPECT_TRUE(IsCommError(state));

    peer.SetMute(false);
    in.Timeouts.LanAnswerMs = 5000;
    Fault("Info:GETVER:SW?", peer::TFault::Late, "", 1, 300);
    in.Acq.NextReconnectTime = std::chrono::steady_clock::now();
    const size_t mark = peer.Transcript().size();
    AcqProcessStep(state);
    ASSERT_TRUE(ReconnectAttemptPending(state));
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), kQueryIntError);
    ASSERT_TRUE(StepUntilTheAttemptEnds(30000));
    EXPECT_FALSE(IsCommError(state));
    const Lines lines = LinesFrom(mark);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
              (Lines{"Info:GETVER:SW?", "TEST:RGDAC:DATA? 5", "TEST:RGDAC:DATA? 7", "TEST:RGDAC:DATA? 9",
                     "Info:IndivData?"}));  // then the identity is read again
    EXPECT_EQ(QueryIntArg(state, "TEST:RGDAC:DATA", 3), 3);
}

// The echo of a step-wise attempt is checked as in a connection: out of step, one more line is read and
// must be the echo of 9; a wrong one fails the attempt.
TEST_F(LanReconnectStepTest, OutOfStepEchoes) {
    const struct {
        peer::TFault Fault;
        const char* Text;
        bool Reconnected;
    } cases[] = {{peer::TFault::TwoLines, "", true}, {peer::TFault::Replace, "8", false}};
    LoseLink(66);
    state.Instrument.Timeouts.LanAnswerMs = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        peer.ClearFaults();
        Fault(c.Fault == peer::TFault::TwoLines ? "TEST:RGDAC:DATA? 7" : "TEST:RGDAC:DATA? 9", c.Fault, c.Text);
        SetCommError(state);
        state.Instrument.Acq.CommErrorStepCount = kCommErrorWaitSteps;
        state.Instrument.Acq.NextReconnectTime = {};
        AcqProcessStep(state);
        ASSERT_TRUE(StepUntilTheAttemptEnds(30000));
        EXPECT_EQ(IsCommError(state), !c.Reconnected);
        EXPECT_EQ(state.Instrument.LanLink != nullptr, c.Reconnected);
    }
}

// ---------------------------------------------------------------------------------------------------
class UsbConnectTest : public PeerFixture {
protected:
    UsbConnectTest() { UseFakeUsb(); }
};

TEST_F(UsbConnectTest, NoDevice) {
    usb->Present = false;
    std::vector<std::string> errors;
    state.Instrument.Hooks.SplashStatusText = [&](const std::string& t) { errors.push_back(t); };
    EXPECT_EQ(ConnectOverUsb(), crFailed);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_FALSE(state.Instrument.Usb.IsOpen());
    ASSERT_EQ(errors.size(), 1u);  // the hook went to the splash status line
    EXPECT_EQ(errors[0].rfind("Cannot connect to device via USB.", 0), 0u);
}

TEST_F(UsbConnectTest, LostCommunicationAtIdentificationQuits) {
    Fault("Info:GetSign?", peer::TFault::Silence);
    EXPECT_EQ(ConnectOverUsb(), crFailed);
    EXPECT_TRUE(state.Instrument.QuitRequested);
    EXPECT_TRUE(dialogs.messages.empty());  // the lost-communication dialog, no "Bad Signature"
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(UsbConnectTest, EmptyAnswerToTheSignature) {
    Fault("Info:GetSign?", peer::TFault::RawAnswer, "");
    EXPECT_EQ(ConnectOverUsb(), crFailed);
    EXPECT_FALSE(state.Instrument.QuitRequested);
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(UsbConnectTest, OutOfStepEchoGetsBackInStep) {
    // 7 is answered twice, so the answer to 9 is the extra 7 and the resynchronising read gets 9.
    Fault("TEST:RGDAC:DATA? 7", peer::TFault::TwoLines);
    EXPECT_EQ(ConnectOverUsb(), crConnected);
    EXPECT_FALSE(IsCommError(state));
    EXPECT_EQ(QueryIntArg(state, "TEST:RGDAC:DATA", 3), 3);
}

TEST_F(UsbConnectTest, EchoTimeoutIsAFailure) {
    Fault("TEST:RGDAC:DATA? 9", peer::TFault::Replace, "8");
    EXPECT_EQ(ConnectOverUsb(), crFailed);
    EXPECT_TRUE(IsCommError(state));
}

TEST_F(UsbConnectTest, ReconnectsAfterALostLink) {
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    Fault("A?", peer::TFault::CloseConnection);
    EXPECT_EQ(QueryInt(state, "A", 0, false, true), kQueryIntError);
    EXPECT_TRUE(IsCommError(state));
    const size_t mark = peer.Transcript().size();
    EXPECT_TRUE(ReconnectInstrument(state));
    EXPECT_EQ(usb->Opens, 2);
    EXPECT_EQ(LinesFrom(mark),
              (Lines{"Info:GetSign?", "TEST:RGDAC:DATA? 5", "TEST:RGDAC:DATA? 7", "TEST:RGDAC:DATA? 9"}));
    EXPECT_FALSE(IsCommError(state));
}

TEST_F(UsbConnectTest, ReconnectionWithABadSignatureFails) {
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    peer.SetAnswer("Info:GetSign?", "Somebody else");
    EXPECT_FALSE(ReconnectUsb(state));
    EXPECT_EQ(dialogs.messages.front(), "Bad Signature Somebody else");
    // Nothing more came: the lost-communication answer ends the loop and the program is to close.
    EXPECT_TRUE(state.Instrument.QuitRequested);
    EXPECT_EQ(dialogs.messages.back(), "Bad Signature Stop Device and Close SW");
}

TEST_F(UsbConnectTest, ReconnectionEchoMismatchFails) {
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    Fault("TEST:RGDAC:DATA? 9", peer::TFault::Replace, "8");
    EXPECT_FALSE(ReconnectUsb(state));
    EXPECT_TRUE(IsCommError(state));
}

// ---------------------------------------------------------------------------------------------------
TEST(Reinit, AfterAReconnection) {
    TProgramState st;
    std::vector<std::string> calls;
    auto& h = st.Instrument.Hooks;
    h.LimitHoldoffTimeMax = [&] { calls.push_back("max 15"); };
    h.RefreshSystemInfo = [&] { calls.push_back("info"); };
    h.ReadAllCalibrationFlash = [&] {
        calls.push_back(std::string("flash") + (st.Env().ReapplyAllSettings ? " reapply" : "") +
                        (st.Instrument.UnitReadyFlag ? " ready" : ""));
    };
    h.InitAllVarsAndHandlers = [&] {
        calls.push_back(std::string("init") + (st.Env().ReapplyAllSettings ? " reapply" : ""));
    };
    ReinitAfterReconnect(st);
    EXPECT_EQ(calls, (std::vector<std::string>{"max 15", "info", "flash reapply", "init reapply"}));
    EXPECT_FALSE(st.Env().ReapplyAllSettings);
    EXPECT_TRUE(st.Instrument.UnitReadyFlag);
    // A failing service leaves no re-apply behind.
    h.InitAllVarsAndHandlers = [] { throw std::runtime_error("boom"); };
    EXPECT_THROW(ReinitAfterReconnect(st), std::runtime_error);
    EXPECT_FALSE(st.Env().ReapplyAllSettings);
}

TEST(Reinit, ResetInstrumentStateSendsEveryValueAgain) {
    const struct {
        int model;
        double holdoff, tdiv;
        std::vector<double> holdoffs, tdivs;
        int channels;
    } cases[] = {{13, 1e-5, 5e-10, {1.4e-5, 1e-5}, {1.2e-9, 5e-10}, 4},
                 {11, 2e-5, 2e-9, {1e-5, 2e-5}, {8e-10, 2e-9}, 2},
                 {9, 1.2e-5, 1e-9, {1e-5, 1.2e-5}, {8e-10, 1e-9}, 1}};
    for (const auto& c : cases) {
        TProgramState st;
        st.Core.Identity.ModelCode = static_cast<uint8_t>(c.model);
        SetModelTables(st);
        std::vector<int> offsets;
        std::vector<double> holdoffs, tdivs;
        int cleared = 0;
        auto& h = st.Instrument.Hooks;
        h.SendChannelOffset = [&](int ch) { offsets.push_back(ch); };
        h.GetHoldoffPeriod = [&] { return c.holdoff; };
        h.SetHoldoffTime = [&](double t) { holdoffs.push_back(t); };
        h.GetTimePerDiv = [&] { return c.tdiv; };
        h.SetTimePerDiv = [&](double t) { tdivs.push_back(t); };
        h.ClearOldSentValues = [&] { ++cleared; };
        ResetInstrumentState(st);
        EXPECT_EQ(static_cast<int>(offsets.size()), c.channels) << c.model;
        EXPECT_EQ(holdoffs, c.holdoffs) << c.model;
        EXPECT_EQ(tdivs, c.tdivs) << c.model;
        EXPECT_EQ(cleared, 1);
    }
}

TEST(VersionGates, LinkAndModelDependentTests) {
    TProgramState st;
    auto& id = st.Core.Identity.InstrumentIdentity;
    id.FW_Ver.VerNo = {4, 2, 1, 32};
    id.FPGAVer.VerNo = {1, 4, -1, -1};
    st.Core.Identity.ModelCode = 13;
    EXPECT_FALSE(FirmwareAtLeast421(st));  // no instrument
    EXPECT_TRUE(CanDivideHoldoffEvents(st));
    EXPECT_TRUE(HasHoldoffEvents(st));
    DefineInterface(st, "LAN");
    EXPECT_TRUE(FirmwareAtLeast421(st));
    EXPECT_FALSE(CanQueryFreqMaxDivider(st));
    EXPECT_FALSE(CanDivideHoldoffEvents(st));
    id.FW_Ver.VerNo = {4, 2, 2, 6};
    EXPECT_TRUE(CanQueryFreqMaxDivider(st));
    id.FW_Ver.VerNo = {4, 2, 1, 31};
    EXPECT_FALSE(FirmwareAtLeast421(st));
    id.FPGAVer.VerNo = {1, 5, -1, -1};
    EXPECT_TRUE(CanDivideHoldoffEvents(st));
    id.FPGAVer.VerNo = {1, 4, -1, -1};
    st.Core.Identity.ModelCode = 9;
    EXPECT_TRUE(CanDivideHoldoffEvents(st));
}

TEST(ModelFeatures, ClockRecoveryAndFrontPanel) {
    TProgramState st;
    st.Core.Identity.ModelCode = 13;
    EXPECT_TRUE(IsCdrInstalled(st));  // without an instrument
    DefineInterface(st, "LAN");
    EXPECT_FALSE(IsCdrInstalled(st));  // the calibration flag, off
    SetFlashValue(st, camCalibrator, "InstallCDR", 1);
    EXPECT_TRUE(IsCdrInstalled(st));
    st.Core.Identity.ModelCode = 9;
    EXPECT_FALSE(IsCdrInstalled(st));  // one channel

    st.Core.Identity.ModelCode = 13;
    st.Instrument.InstrumentSignature = "ZarnScope Hunter";
    EXPECT_TRUE(HasFrontPanel(st));
    for (int code : {0, 2, 4, 7, 8}) {
        st.Core.Identity.ModelCode = static_cast<uint8_t>(code);
        EXPECT_FALSE(HasFrontPanel(st)) << code;
    }
    st.Core.Identity.ModelCode = 13;
    st.Instrument.InstrumentSignature = "TavikScope Hunt Type";
    EXPECT_FALSE(HasFrontPanel(st));
    st.Instrument.InstrumentSignature = "ZarnScope Hunter";
    DefineInterface(st, "Demo");
    EXPECT_FALSE(HasFrontPanel(st));
}

// ---------------------------------------------------------------------------------------------------
// The set-up of each new link with the program's modules in place.
class LinkSetupTest : public PeerFixture {
protected:
    LinkSetupTest() {
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
    }
    // The link goes and the steps make it again, its set-up as after any loss.
    void Reconnect() {
        CloseLanLink(state);
        SetCommError(state);
        state.Instrument.Acq.CommErrorStepCount = kCommErrorWaitSteps;
        ASSERT_TRUE(peer::TPeerServer::WaitFor(
            [this] {
                AcqProcessStep(state);
                return !IsCommError(state);
            },
            30000));
    }
    int Shown(const std::string& part) const {
        return static_cast<int>(std::count_if(dialogs.messages.begin(), dialogs.messages.end(),
                                              [&](const std::string& m) { return m.find(part) != std::string::npos; }));
    }
};

// A link that comes and goes to an instrument whose set-up raises messages (the emulator answers "0" to
// the converter descriptions and the calibration memory): each is shown once while it stands, not once
// per reconnection; a set-up without one ends it, and the next that raises it shows it again.
TEST_F(LinkSetupTest, ALinkThatComesAndGoesShowsEachMessageOnceWhileItStands) {
    StartLan(66);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    state.Instrument.UnitReadyFlag = true;
    Reconnect();
    const std::vector<std::string> first = dialogs.messages;
    const std::string adc = "Ch1 converter description \"0\"";
    ASSERT_EQ(Shown(adc), 1) << ::testing::PrintToString(first);
    for (int i = 0; i < 5; ++i) Reconnect();
    EXPECT_EQ(dialogs.messages, first);
    peer.SetAnswer("Ch1:GetAdcInfo?", "2,20480,32000");
    Reconnect();
    EXPECT_EQ(dialogs.messages, first);
    peer.SetAnswer("Ch1:GetAdcInfo?", "0");
    Reconnect();
    ASSERT_EQ(dialogs.messages.size(), first.size() + 1);
    EXPECT_NE(dialogs.messages.back().find(adc), std::string::npos) << dialogs.messages.back();
}

}  // namespace
}  // namespace zs::test
