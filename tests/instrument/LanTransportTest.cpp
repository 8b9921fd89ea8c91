// The LAN link: opening it (guarded, bounded), the acquisition-data watchdog and the IP address of a
// list entry. Emulator addresses 127.0.0.40..49.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "common/Assert.h"
#include "common/NetGuard.h"
#include "instrument/LanTransport.h"
#include "instrument/UsbTransport.h"
#include "peer/PeerFixture.h"

namespace zs::test {
namespace {

TEST(ExtractIpAddress, AddressInsideAListEntry) {
    EXPECT_EQ(ExtractIpAddress("192.168.0.5"), "192.168.0.5");
    EXPECT_EQ(ExtractIpAddress("Default (192.168.0.221)"), "192.168.0.221");
    EXPECT_EQ(ExtractIpAddress("10.1.2.3 office"), "10.1.2.3");
    for (const char* bad : {"LAN 10.0.0.1", "no address", ""}) {
        try {
            ExtractIpAddress(bad);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "IP not found");
        }
    }
}

class LanOpenTest : public PeerFixture {};

TEST_F(LanOpenTest, ALanAddressIsRefusedWhileTestsRun) {
    // Translates one key and returns the others unchanged, so the expected splash texts do not
    // depend on a language file.
    state.Env().LanguageText = [](const std::string& k) { return k == "_not_found" ? " not found" : k; };
    EXPECT_EQ(ConnectInstrument(state, false, "192.168.0.10"), crFailed);
    EXPECT_NE(state.Instrument.LastLanConnectError.find("only loopback"), std::string::npos)
        << state.Instrument.LastLanConnectError;
    // A failed connection must leave neither a link nor a current interface behind.
    EXPECT_EQ(state.Instrument.LanLink, nullptr);
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "");
    ASSERT_FALSE(splash.empty());
    EXPECT_EQ(splash.back(), GetCurrentModelName(state) + " not found");
}

TEST_F(LanOpenTest, NobodyListening) {
    // A loopback port without a listener refuses at once, so the 1000 ms are not used up.
    EXPECT_EQ(OpenLanInstrument(state, "127.0.0.41", 1000), nullptr);
    EXPECT_EQ(state.Instrument.LanLink, nullptr);
    // A socket error is no failure to report: only the connecting text was shown.
    EXPECT_EQ(splash, std::vector<std::string>{"WaitTCP_IP"});
}

TEST_F(LanOpenTest, AReachableInstrumentThatNeverAcceptsGivesNothingAfterTheWait) {
    // A listener whose queue is full drops further connection requests unanswered.
    const int ls = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kInstrumentLanPort);
    inet_pton(AF_INET, "127.0.0.42", &sa.sin_addr);
    ASSERT_EQ(::bind(ls, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // On Linux a backlog of 0 still holds one connection. The filler takes that place, so the next
    // request gets no answer and the opening has to run into its time limit.
    ASSERT_EQ(::listen(ls, 0), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(GuardedConnect(filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenLanInstrument(state, "127.0.0.42", 1000), nullptr);
    // The lower bound shows that the wait really took place; 900 instead of 1000 leaves room for
    // timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
    EXPECT_EQ(splash, std::vector<std::string>{"WaitTCP_IP"});
    ::close(filler);
    ::close(ls);
}

TEST_F(LanOpenTest, BadAddressTextIsAFailure) {
    EXPECT_EQ(OpenLanInstrument(state, "not an address", 1000), nullptr);
    EXPECT_NE(state.Instrument.LastLanConnectError.find("not an IPv4 address"), std::string::npos);
    EXPECT_EQ(splash.size(), 1u);  // "not found" only; no connecting text
}

TEST_F(LanOpenTest, DataWatchdogClosesTheLinkAfterFiveSecondsOfSilence) {
    StartLan(43);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    auto& s = state.Instrument;
    s.Timeouts.LanDataWatchdogMs = 5000;
    // ReadSignalData asserts that a stream is running or a break is asked for, so the flag comes
    // before the first call.
    s.AcqStreamingFlag = true;
    // Starts at -1, so the 0 expected below shows that the call wrote it.
    int ready = -1;
    // The last arrival is backdated instead of slept through. 4900 ms is within the limit of 5000
    // and 5100 beyond it; in between, no data is still a successful read with nothing ready.
    s.LastLanDataTime = std::chrono::steady_clock::now() - std::chrono::milliseconds(4900);
    EXPECT_TRUE(ReadSignalData(state, ready, false));
    EXPECT_EQ(ready, 0);
    EXPECT_NE(s.LanLink, nullptr);
    EXPECT_FALSE(IsCommError(state));
    s.LastLanDataTime = std::chrono::steady_clock::now() - std::chrono::milliseconds(5100);
    EXPECT_FALSE(ReadSignalData(state, ready, false));
    EXPECT_EQ(s.LanLink, nullptr);
    EXPECT_TRUE(IsCommError(state));
}

TEST_F(LanOpenTest, ArrivingDataFeedTheRingAndTheWatchdog) {
    StartLan(44);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    auto& s = state.Instrument;
    SendCommand(state, "Run:GO", true);
    s.AcqStreamingFlag = true;
    const auto before = std::chrono::steady_clock::now();
    // Set to a time before the start, so the comparison below holds only if arriving data renewed
    // it.
    s.LastLanDataTime = before - std::chrono::milliseconds(900);
    int ready = 0;
    // Polls until a read delivers something, for at most 30 s; ASSERT because the ring values
    // below mean nothing without data.
    ASSERT_TRUE(peer::TPeerServer::WaitFor([&] { return ReadSignalData(state, ready, false) && ready > 0; }, 30000));
    EXPECT_GE(s.LastLanDataTime, before);  // the watchdog was fed by the data, however late they came
    // Low byte first: the time-offset block leads the stream.
    EXPECT_EQ(s.ByteRing.Value(0), 0);
    EXPECT_EQ(s.ByteRing.Value(1), 0x1D1D);
}

TEST_F(LanOpenTest, ReadingAcquisitionDataNeedsAStreamOrABreak) {
    int ready = 0;
    // Neither condition holds: no acquisition was started and the last argument asks for no break.
    EXPECT_THROW(ReadSignalData(state, ready, false), EAssertionFailed);
}

}  // namespace
}  // namespace zs::test
