// The LAN zone, its checks and the scan of it (emulated instruments on 127.0.0.171 and 175, a host on
// 127.0.0.173 that accepts connections but is no instrument), and the instrument's own network set-up
// over the emulated link (127.0.0.180..182).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/IniFileDot.h"
#include "instrument/LanSettings.h"
#include "peer/PeerFixture.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

TEST(LanZone, ChecksGiveTheDialogsMessages) {
    struct Case {
        const char *mask, *first, *last, *message;
    } cases[] = {
        {"255.255.255.0", "192.168.0.220", "192.168.0.229", ""},
        {"255.255.255.0", "192.168.0.220", "192.168.1.5",
         "for Subnet Mask = 255.255.255.0 and first IP address = 192.168.0.220\r\nthe last IP address must be from "
         "192.168.0.1 to 192.168.0.254"},
        {"255.255.255.0", "192.168.0.0", "192.168.0.5",
         "for Subnet Mask = 255.255.255.0 IP address = 192.168.0.0 is unallowed"},
        {"255.255.255.240", "10.0.0.1", "10.0.0.15",
         "for Subnet Mask = 255.255.255.240 IP address = 10.0.0.15 is unallowed"},
        {"255.255.255.0", "192.168.0.300", "192.168.0.5", "the first IP address 192.168.0.300 is not an IP address"},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckLanZone(c.mask, c.first, c.last), c.message) << c.first << " " << c.last;
}

TEST(LanZone, StoredSwappedAndRefusedWithoutWriting) {
    TempDir dir;
    const std::string path = dir.Path() + "/System_Configuration.ini";
    // First and last are given in reverse and must come back from the file in ascending order.
    EXPECT_EQ(StoreLanZone(path, "255.255.255.0", "192.168.0.229", "192.168.0.220", "192.168.0.1"), "");
    TCommonLAN_Settings first(path);
    EXPECT_EQ(first.FFirstIP, "192.168.0.220");
    EXPECT_EQ(first.FLastIP, "192.168.0.229");
    EXPECT_EQ(StoreLanZone(path, "255.255.255.240", "192.168.0.230", "192.168.0.225", "192.168.0.1"), "");
    TCommonLAN_Settings s(path);
    EXPECT_EQ(s.FFirstIP, "192.168.0.225");
    EXPECT_EQ(PreselectedSubnetMaskIndex(s.FSubnetMask), 0);  // 255.255.255.240 is offered first
    EXPECT_EQ(PreselectedSubnetMaskIndex("255.0.0.0"), 4);    // not offered: 255.255.255.0
    // A zone across subnets is refused and the stored one stays.
    EXPECT_NE(StoreLanZone(path, "255.255.255.0", "192.168.0.220", "192.168.1.5", "192.168.0.1"), "");
    // The zone itself is valid here; a gateway that is no address is enough to refuse the whole
    // set.
    EXPECT_NE(StoreLanZone(path, "255.255.255.0", "192.168.0.220", "192.168.0.225", "gateway"), "");
    // Reads the file anew. Had either refused call written, the mask would now be 255.255.255.0.
    TCommonLAN_Settings again(path);
    EXPECT_EQ(again.FSubnetMask, "255.255.255.240");
    EXPECT_EQ(again.FLastIP, "192.168.0.230");
    // The defaults of a missing file.
    TCommonLAN_Settings none(dir.Path() + "/none.ini");
    EXPECT_EQ(none.FFirstIP, "192.168.0.220");
    EXPECT_EQ(none.FGateway, "192.168.0.1");
}

// A host that takes connections and says something that is not an instrument's signature.
class NotAnInstrument {
public:
    // Binds and listens before the thread starts, so a scan can connect as soon as the constructor
    // returns. If the address is taken, ok stays false, no thread runs, and the test must do
    // without this host.
    explicit NotAnInstrument(const std::string& address) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(55594);
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd, 8) == 0;
        if (ok)
            thread = std::thread([this] {
                while (!stop) {
                    sockaddr_in peer{};
                    socklen_t l = sizeof peer;
                    // Blocks until a connection comes or the destructor shuts the socket down; the
                    // error then ends the loop.
                    const int c = ::accept(fd, reinterpret_cast<sockaddr*>(&peer), &l);
                    if (c < 0) break;
                    ++accepted;
                    // The terminating null is not sent. MSG_NOSIGNAL keeps a peer that has already
                    // hung up from killing the test process with SIGPIPE.
                    const char hello[] = "SSH-2.0-something\r\n";
                    (void)!::send(c, hello, sizeof hello - 1, MSG_NOSIGNAL);
                    ::close(c);
                }
            });
    }
    // The flag and the shutdown come before the join, because the thread may be blocked in accept
    // and would otherwise never end. The join is needed because destroying a joinable std::thread
    // terminates the program.
    ~NotAnInstrument() {
        stop = true;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        if (thread.joinable()) thread.join();
    }
    int fd = -1;
    bool ok = false;
    // This and accepted are shared between the accepting thread and the test's thread, hence
    // atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::thread thread;
};

std::string Host(const std::string& address, int last) {
    return address.substr(0, address.rfind('.') + 1) + std::to_string(last);
}

int LastOctet(const std::string& address) { return std::stoi(address.substr(address.rfind('.') + 1)); }

TEST(LanScan, ListsOnlyHostsThatAnswerAsAnInstrument) {
    // Declared before the servers that take them, so they are destroyed after them.
    peer::TPeerInstrument a, b;
    peer::TPeerServer sa(a, 171), sb(b, 175);
    // The zone is where the servers listen (another loopback net when 127.0.0.x is taken).
    if (Host(sa.Address(), 0) != Host(sb.Address(), 0)) GTEST_SKIP() << "the servers got different loopback nets";
    // One address is added at each end: servers at 171 and 175 give a zone of 170 to 176, seven
    // addresses.
    const int lo = std::min(LastOctet(sa.Address()), LastOctet(sb.Address())) - 1;
    const int hi = std::max(LastOctet(sa.Address()), LastOctet(sb.Address())) + 1;
    // Takes the middle of the zone, 173 in that example. With servers at 171 and 172 the middle of
    // 170 to 173 is 171, which the first server holds, so the upper end is used.
    NotAnInstrument other(Host(sa.Address(), (lo + hi) / 2 == LastOctet(sa.Address()) ? hi : (lo + hi) / 2));
    TLanScan scan(Host(sa.Address(), hi), Host(sa.Address(), lo), "");  // given the wrong way round
    ASSERT_TRUE(scan.Valid());
    EXPECT_EQ(scan.Total(), hi - lo + 1);
    // Step carries the scan forward and returns true while there is work left, so this loop runs
    // it to its end.
    while (scan.Step(50)) {}
    EXPECT_EQ(scan.Probed(), scan.Total());
    EXPECT_EQ(scan.ProgressPercent(), 100);
    std::vector<std::string> want{sa.Address(), sb.Address()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(scan.Found(), want);
    // Checked only if the extra host got its address; the scan's own result does not depend on it.
    if (other.ok) {
        EXPECT_GE(other.accepted.load(), 1);  // it was asked, and not listed
    }
    EXPECT_EQ(scan.ResultText(), "The scanning is finished.\r\r\n 2 Instruments was found.");
    EXPECT_NE(
        scan.ProgressText().find("(" + std::to_string(scan.Total()) + "/" + std::to_string(scan.Total()) + " checked)"),
        std::string::npos);
}

TEST(LanScan, TheLinkedInstrumentIsListedWithoutAProbeAndTheProbesAreBounded) {
    // 60 addresses with nobody listening: at most 32 probes at once, each one counted once.
    TLanScan::TOptions o;
    // Short waits limit the time a silent address can cost. Sixty addresses exceed the limit of
    // 32, so the probes cannot all run together.
    o.ConnectTimeoutMs = 200;
    o.AnswerTimeoutMs = 200;
    // The third argument is the address of the instrument already linked. Nobody answers there,
    // yet it must be listed, and it still counts among the sixty probed.
    TLanScan scan("127.0.3.1", "127.0.3.60", "127.0.3.7", o);
    ASSERT_TRUE(scan.Valid());
    while (scan.Step(20)) EXPECT_LE(scan.Running(), 32);
    // Running is seen only between steps; the peak also covers what happened inside one.
    EXPECT_LE(scan.PeakRunning(), 32);
    EXPECT_EQ(scan.Probed(), 60);
    EXPECT_EQ(scan.Found(), (std::vector<std::string>{"127.0.3.7"}));
}

TEST(LanScan, AddressesOutsideLoopbackAreRefusedByTheGuardAndTermination) {
    TLanScan bad("192.168.0.300", "192.168.0.229", "");
    EXPECT_FALSE(bad.Valid());
    TLanScan huge("0.0.0.1", "255.255.255.254", "");  // no zone of a subnet is this large
    EXPECT_FALSE(huge.Valid());
    // Under the test guard every probe of a real LAN address is refused at once: nothing goes out.
    TLanScan lan("192.168.0.220", "192.168.0.229", "");
    ASSERT_TRUE(lan.Valid());
    // A refused probe still counts as probed, so the ten addresses from 220 to 229 are all gone
    // through and the loop ends.
    while (lan.Step(10)) {}
    EXPECT_EQ(lan.Probed(), 10);
    EXPECT_TRUE(lan.Found().empty());
    TLanScan stopped("127.0.4.1", "127.0.4.200", "");
    // One step without waiting starts the scan and leaves it unfinished, so Terminate has
    // something to stop. Afterwards no probe may be left running.
    stopped.Step(0);
    stopped.Terminate();
    EXPECT_TRUE(stopped.Finished());
    EXPECT_EQ(stopped.Running(), 0);
    EXPECT_EQ(stopped.ResultText(), "The scanning is terminated by user.\r\r\n 0 Instruments was found.");
}

// Without a loop that carries work the reads and stores wait for their answers: each is over at once.
class InstrumentNetworkTest : public PeerFixture {
protected:
    InstrumentNetworkTest() { state.Instrument.LanSetupWaits = {0, 0, 0}; }
    // The callback writes to a local by reference, so it has to run before the read returns. The
    // zero waits set in the constructor ensure that.
    TInstrumentTcpIp ReadTcpIp() {
        TInstrumentTcpIp r;
        ReadInstrumentTcpIp(state, [&](const TInstrumentTcpIp& read) { r = read; });
        return r;
    }
    std::string StoreTcpIp(const std::string& address, const std::string& mask, const std::string& gateway) {
        // An empty text means success, so the start value must differ from it, or a callback that
        // never ran would look like a successful store.
        std::string error = "(not over)";
        StoreInstrumentTcpIp(state, address, mask, gateway, [&](const std::string& e) { error = e; });
        return error;
    }
    TMACAdr ReadMac() {
        // Starts as all zeros, which cannot be mistaken for the all 255 that stands for no
        // instrument.
        TMACAdr m{};
        ReadInstrumentMac(state, [&](const TMACAdr& read) { m = read; });
        return m;
    }
    bool StoreMac(const TMACAdr& mac) {
        bool stored = false;
        StoreInstrumentMac(state, mac, [&](bool ok) { stored = ok; });
        return stored;
    }
};

TEST_F(InstrumentNetworkTest, StoresGatewayMaskAndAddressInOrderAndStopsAtARefusal) {
    StartLan(180);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    TInstrumentTcpIp now = ReadTcpIp();
    ASSERT_TRUE(now.Address.correct);
    // Form 2 is the plain dotted text; form 1, used for the gateway below, pads the octets with
    // spaces.
    EXPECT_EQ(IpPropertyToStr(now.Address, 2), "192.168.0.221");
    EXPECT_EQ(StoreTcpIp("192.168.0.225", "255.255.255.0", "192.168.0.2"), "");
    now = ReadTcpIp();
    EXPECT_EQ(IpPropertyToStr(now.Address, 2), "192.168.0.225");
    EXPECT_EQ(IpPropertyToStr(now.Gateway, 1), "  192 . 168 . 0 . 2");
    // Bad texts are named before anything is sent.
    EXPECT_EQ(StoreTcpIp("1.2.3", "255.255.255.0", "192.168.0.2"), "incorrIPAddress");
    EXPECT_EQ(StoreTcpIp("192.168.0.226", "mask", "192.168.0.2"), "incorrSubnetMask");
    // The mask is refused: the gateway before it stays stored, the address after it is not sent.
    Fault("Info:TCPIP:SubMask? ", peer::TFault::Replace, "255 255 0 0");
    // Marks the end of the transcript, so that the search below covers this store alone and not
    // the earlier successful one, which did send an address.
    const size_t before = peer.Transcript().size();
    EXPECT_EQ(StoreTcpIp("192.168.0.227", "255.255.255.0", "192.168.0.3"), "ERR_WrSubnetMask");
    for (const auto& l : LinesFrom(before)) EXPECT_EQ(l.rfind("Info:TCPIP:MyIP", 0), std::string::npos) << l;
    // Without this the replaced mask answer would also reach the next read.
    peer.ClearFaults();
    now = ReadTcpIp();
    // Nothing is rolled back: the gateway is already the new .3 while the address is still .225
    // from the first store.
    EXPECT_EQ(IpPropertyToStr(now.Gateway, 2), "192.168.0.3");
    EXPECT_EQ(IpPropertyToStr(now.Address, 2), "192.168.0.225");
    RestoreInstrumentTcpIpDefaults(state, nullptr);
    EXPECT_EQ(IpPropertyToStr(ReadTcpIp().Address, 2), "192.168.0.221");
}

TEST_F(InstrumentNetworkTest, TheMacAddressIsEditedInHexAndStoredInDecimal) {
    TMACAdr mac{};
    // The warning depends on the first octet: 02 is even and passes, 01 is odd. The lowest bit of
    // that octet marks a multicast address, which no single device may have.
    EXPECT_TRUE(ParseMacEditText("02-00-00-00-00-01", mac));
    EXPECT_FALSE(MacNeedsEvenWarning(mac));
    EXPECT_TRUE(ParseMacEditText("01-1a-2B-3c-4d-5e", mac));
    EXPECT_TRUE(MacNeedsEvenWarning(mac));
    EXPECT_EQ(MacToEditText(mac), "01-1a-2b-3c-4d-5e");
    // One group too few, one too many, digits that are not hexadecimal, and a value beyond one
    // byte.
    for (const char* bad : {"01-1a-2b-3c-4d", "01-1a-2b-3c-4d-5e-6f", "01-1a-2b-3c-4d-zz", "01-1a-2b-3c-4d-100"})
        EXPECT_FALSE(ParseMacEditText(bad, mac)) << bad;
    // Without an instrument the MAC reads all 255.
    TMACAdr none = ReadMac();
    EXPECT_EQ(none, (TMACAdr{255, 255, 255, 255, 255, 255}));
    StartLan(181);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    EXPECT_EQ(ReadMac(), (TMACAdr{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    ASSERT_TRUE(ParseMacEditText("02-00-00-00-00-01", mac));
    EXPECT_TRUE(StoreMac(mac));
    // The address goes out as six separate decimal numbers, exactly once.
    EXPECT_EQ(peer.Count("Info:TCPIP:GETMAC? 2 0 0 0 0 1"), 1);
    // The answer ends in 9 where 1 was sent, so the store must report failure although the
    // instrument did reply.
    Fault("Info:TCPIP:GETMAC? ", peer::TFault::Replace, "2 0 0 0 0 9");
    EXPECT_FALSE(StoreMac(mac));
}

TEST(LanZone, TheNewAddressMustLieInTheZone) {
    TempDir dir;
    TCommonLAN_Settings zone(dir.Path() + "/x.ini");
    EXPECT_TRUE(IsAddressInZone("192.168.0.225", zone));
    EXPECT_FALSE(IsAddressInZone("192.168.0.230", zone));
    // An incomplete address is simply not in the zone; it raises no error.
    EXPECT_FALSE(IsAddressInZone("192.168.0", zone));
    EXPECT_NE(CorruptedLanSettingsText("if you needs to make TCP/IP settings - please:")
                  .find("   2. Open the \"System\"->\"Common LAN Settings\" Menu;"),
              std::string::npos);
}

}  // namespace
}  // namespace zs::test
