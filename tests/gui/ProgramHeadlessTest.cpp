// The real program, started without a display and driven through its remote socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <locale.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

#include "ProgramProcess.h"
#include "calibration/PeerCalPlant.h"
#include "common/NetGuard.h"
#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"
#include "core/UserDataFolders.h"
#include "framework/ValueText.h"
#include "peer/PeerServer.h"
#include "support/NumberList.h"
#include "support/TempDir.h"
#include "support/TestsDir.h"

extern char** environ;

namespace zs {
namespace {

namespace fs = std::filesystem;
using test::ParseNumberList;
using test::TempDir;
using Clock = std::chrono::steady_clock;

using Program = test::ProgramProcess;
using test::ProgramPath;

// Every line the program wrote to stderr starts with its name, and none holds a text the language texts
// left out (a Cyrillic letter of the original texts).
void ExpectEveryStderrLineNamed(const std::string& err) {
    std::istringstream in(err);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        EXPECT_EQ(line.rfind("zarnsample: ", 0), 0u) << "stderr line " << n << ": " << line;
    }
    EXPECT_EQ(err.find_first_of("\xD0\xD1"), std::string::npos) << err;
}

TEST(ProgramHeadless, DemoStartDrivenRemotelyAndClosedBySigterm) {
    ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
    TempDir dir;
    Program p(dir, {"Demo", "--non-interactive"});
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Connect(60)) << TempDir::ReadFile(dir / "stderr.txt");

    EXPECT_EQ(p.Ask("Header OFF;INSTR:Current:Get?"), "Demo");
    EXPECT_EQ(p.Ask("INSTR:GUIReady?"), "ON");
    EXPECT_EQ(p.Ask("*RunControl?"), "RUN");
    // Demo mode acquires on its own: Ch1 fills with a whole record that a client reads back. Until the
    // first acquisition completes the channel answers as an absent signal. Its equivalent-time records
    // are built from many triggers, so the first ones may still hold absent points, which the next
    // acquisitions fill; every record read is as long as the preamble says.
    p.Send("Wfm:Source Ch1");
    std::vector<double> points;
    bool whole = false;
    for (auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until && !whole;) {
        const std::string data = p.Ask("Wfm:Data?");
        if (data == "SIGNAL IS ABSENT") {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        points = ParseNumberList(data);
        ASSERT_FALSE(points.empty()) << data.substr(0, 200);
        EXPECT_EQ(static_cast<double>(points.size()), std::stod(p.Ask("Wfm:Preamb? POIN")));
        whole = true;
        for (double v : points) {
            ASSERT_TRUE(std::abs(v) < 1e3 || v == -3.4028e38) << v;  // a sample, or the absent point's text
            whole = whole && std::abs(v) < 1e3;
        }
    }
    EXPECT_TRUE(whole) << "the demo fills its record";
    EXPECT_EQ(p.Ask("Wfm:Preamb? XU"), "s");
    EXPECT_GT(std::stod(p.Ask("Wfm:Preamb? XINC")), 0.0);
    p.Send("*RunControl Stop");
    EXPECT_EQ(p.Ask("*RunControl?"), "STOP");
    p.Send("Save:Disk:FileFormat Verbose");
    p.Send("Save:Setup:FileName remote1");
    p.Send("Save:Setup:Save");
    p.Send("Save:Disk:FileFormat YOnly");
    EXPECT_EQ(p.Ask("Save:Disk:FileFormat?"), "YONLY");
    p.Send("Save:Setup:Recall");
    EXPECT_EQ(p.Ask("Save:Disk:FileFormat?"), "VERBOSE");
    EXPECT_EQ(p.Ask("Save:Setup:FileName ../../outside").rfind("ERROR: refused file name", 0), 0u);
    EXPECT_EQ(p.Ask("No:Such:Thing?"), "ERROR");

    const std::string root = dir / "data/Korvane SW/TS_1k-2k/";
    EXPECT_EQ(TempDir::ReadFile(root + "Setup Files/remote1.set").rfind("Signature = 2.2.1\r\n", 0), 0u);

    // The connected client does not keep a signal from closing the program in order.
    EXPECT_EQ(p.Terminate(SIGTERM, 60), 0) << TempDir::ReadFile(dir / "stderr.txt");
    bool powerOff = false;
    for (const auto& e : fs::directory_iterator(root + "Setup Files"))
        powerOff = powerOff || e.path().filename().string().rfind("~SetpPwrOffForDemo_", 0) == 0;
    EXPECT_TRUE(powerOff);
    EXPECT_FALSE(fs::exists(root + "Others/TS_1k-2k_SW.ini")) << "a run without a screen stores no placement";
    EXPECT_NE(TempDir::ReadFile(dir / "stdout.txt").find("remote server on " + p.SocketPath()), std::string::npos);
    EXPECT_FALSE(fs::exists(p.SocketPath()));
}

// Under a locale that writes a decimal comma the program keeps "." in the numbers it writes and reads
// itself: its replies, the texts it made while starting, and a channel calibration of the demo, which
// reads its converters' branch report as an instrument sends it.
TEST(ProgramHeadless, ACommaLocaleLeavesTheProgramsNumbersWithThePoint) {
    const locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!comma) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    freelocale(comma);
    TempDir dir;
    Program p(dir, {"Demo", "--non-interactive"}, {"LC_ALL=de_DE.UTF-8"});
    ASSERT_TRUE(p.Connect(60)) << TempDir::ReadFile(dir / "stderr.txt");
    EXPECT_EQ(p.Ask("Header OFF;:Flash:TB:Interp:ZeroVolt?"), "-2.500V");
    EXPECT_EQ(p.Ask("Flash:TB:Interp:LastAmplit?"), "40000 (100.00%)");
    // The demo's signals as quiet as they go, as before a calibration at the bench.
    for (int ch = 1; ch <= 4; ++ch) {
        const std::string c = "Ch" + std::to_string(ch);
        const std::string generator = p.Ask("GSS:" + c + ":Generator?");
        if (generator == "Off" || generator.empty()) continue;
        p.Send("GSS:" + generator + ":Vert:" + c + ":Amplitude 0.001;:GSS:" + generator + ":Vert:" + c + ":Offset 0");
    }
    const std::string report = dir / "data/Korvane SW/TS_1k-2k/Others/Autocalibration Channels.txt";
    EXPECT_EQ(p.Ask("Flash:Vertical:Autocal:Start;:FLASH:Calibr:AutocalResult?"), "1 ") << TempDir::ReadFile(report);
    EXPECT_NE(TempDir::ReadFile(report).find("Gain = 0."), std::string::npos) << TempDir::ReadFile(report);
    EXPECT_EQ(p.Terminate(SIGTERM, 60), 0);
}

TEST(ProgramHeadless, SigintClosesToo) {
    TempDir dir;
    Program p(dir, {"Demo", "--non-interactive"});
    ASSERT_TRUE(p.Connect(60));
    EXPECT_EQ(p.Terminate(SIGINT, 60), 0);
}

// Without an instrument the start asks how to go on; a signal while it asks ends the program as the
// question's "Exit" would, instead of leaving it waiting for an answer nobody gives.
TEST(ProgramHeadless, ASignalEndsTheProgramWhileTheStartQuestionIsOpen) {
    for (const int sn : {SIGTERM, SIGINT}) {
        TempDir dir;
        Program p(dir, {"USB"});  // no instrument on USB here; no network is tried
        ASSERT_TRUE(p.Started());
        // The signal handler is in place once the program names its files; the question follows.
        for (auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
            if (TempDir::ReadFile(dir / "stdout.txt").find("program files in") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(p.Terminate(sn, 60), 1) << sn << ": " << TempDir::ReadFile(dir / "stderr.txt");
        EXPECT_FALSE(fs::exists(p.SocketPath()));
    }
}

// A run on a made-up screen (1600x1000 pixels at scale 2 leave 800x500 for windows) leaves the placement
// a desktop run stored as it was: the next start on the desktop opens where and as large as it closed.
// (The window's fit into a small screen is checked in process, WindowPlacement.TheMainWindowStarts...)
TEST(ProgramHeadless, AnOffscreenRunLeavesTheStoredWindowPlacementAsItWas) {
    TempDir dir;
    const std::string config = dir / "screens.json";
    {
        std::FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1600, "height": 1000}]})", f);
        std::fclose(f);
    }
    const std::string ini = dir / "data/Korvane SW/TS_1k-2k/Others/TS_1k-2k_SW.ini";
    const std::string desktop = "[Window]\r\nTop=40\r\nLeft=60\r\nWidth=1280\r\nHeight=730\r\nState=0\r\n";
    TempDir::WriteFile(ini, desktop);
    Program p(dir, {"Demo", "--non-interactive"},
              {"QT_QPA_PLATFORM=offscreen:configfile=" + config, "QT_SCALE_FACTOR=2"});
    ASSERT_TRUE(p.Connect(60)) << TempDir::ReadFile(dir / "stderr.txt");
    p.Send("Header OFF");
    for (auto until = Clock::now() + std::chrono::seconds(60);
         Clock::now() < until && p.Ask("INSTR:GUIReady?") != "ON";)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(p.Terminate(SIGTERM, 60), 0) << TempDir::ReadFile(dir / "stderr.txt");
    EXPECT_EQ(TempDir::ReadFile(ini), desktop);
}

// A LAN instrument that hangs: it accepts every reconnection and never answers. The attempts are made
// step by step by the main loop, so a remote client is answered while one is pending, far within the
// answer time-out (5 s) that each attempt waits; once the instrument answers again it is reconnected
// and acquires.
TEST(ProgramHeadless, AMuteLanInstrumentHoldsNoReplyAndIsReconnectedOnceItAnswers) {
    peer::TPeerInstrument peer;
    peer::TPeerServer server(peer, 250);
    TempDir dir;
    TempDir::WriteFile(dir / "data/Korvane SW/TS_1k-2k/Others/System_Configuration.ini",
                       "[LAN_Instruments_List]\r\nIP Addresses=" + server.Address() + "\r\n");
    Program p(dir, {"LAN_IP=" + server.Address(), "--non-interactive"});
    ASSERT_TRUE(p.Connect(120)) << TempDir::ReadFile(dir / "stderr.txt");
    ASSERT_EQ(p.Ask("Header OFF;INSTR:Current:Get?"), "LAN_IP=" + server.Address());
    auto waitFor = [&](const std::function<bool()>& cond) {
        for (auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until;) {
            if (cond()) return true;
            p.Ask("*RunControl?");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return peer.Count("Run:GO") > 0; }));

    const int asked = peer.Count("Info:GETVER:SW?");
    peer.SetMute(true);
    server.DropClient();
    // Two attempts begun: the first has waited out its time-out and its pause.
    Clock::duration longest{};
    ASSERT_TRUE(waitFor([&] {
        const auto t0 = Clock::now();
        EXPECT_FALSE(p.Ask("*RunControl?").empty());
        longest = std::max(longest, Clock::now() - t0);
        return peer.Count("Info:GETVER:SW?") >= asked + 2;
    }));
    EXPECT_LT(longest, std::chrono::seconds(2));

    const int identities = peer.Count("Info:IndivData?"), runs = peer.Count("Run:GO");
    peer.SetMute(false);
    ASSERT_TRUE(waitFor([&] { return peer.Count("Info:IndivData?") > identities && peer.Count("Run:GO") > runs; }))
        << TempDir::ReadFile(dir / "stderr.txt");
    EXPECT_EQ(p.Ask("INSTR:Current:Get?"), "LAN_IP=" + server.Address());
    EXPECT_EQ(p.Terminate(SIGTERM, 60), 0) << TempDir::ReadFile(dir / "stderr.txt");
}

// A TCP port that another program holds first: the program says on stderr that it serves no TCP, and its
// Unix socket is served all the same.
TEST(ProgramHeadless, ATakenTcpPortLeavesTheUnixSocketServed) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(holder, 4), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    const std::string port = std::to_string(ntohs(sa.sin_port));
    TempDir dir;
    Program p(dir, {"Demo", "--non-interactive", "--remote-tcp", port});
    ASSERT_TRUE(p.Connect(60)) << TempDir::ReadFile(dir / "stderr.txt");
    EXPECT_EQ(p.Ask("Header OFF;INSTR:Current:Get?"), "Demo");
    EXPECT_NE(TempDir::ReadFile(dir / "stderr.txt")
                  .find("zarnsample: the remote server serves no TCP: cannot listen on 127.0.0.1:" + port +
                        ": Address already in use\n"),
              std::string::npos)
        << TempDir::ReadFile(dir / "stderr.txt");
    EXPECT_NE(TempDir::ReadFile(dir / "stdout.txt").find("remote server on " + p.SocketPath() + "\n"),
              std::string::npos);
    EXPECT_EQ(p.Terminate(SIGTERM, 60), 0) << TempDir::ReadFile(dir / "stderr.txt");
    ::close(holder);
}

// The lines the instrument took that store a calibration module in its flash memory.
std::vector<std::string> FlashStores(const peer::TPeerInstrument& peer) {
    std::vector<std::string> stores;
    for (const std::string& l : peer.Transcript()) {
        std::string u = l;
        for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (u.rfind("FLASH:", 0) == 0 && (u.find("WRITE") != std::string::npos)) stores.push_back(l);
    }
    return stores;
}

// A LAN program on the emulator, run without a window's questions (its default answers are taken).
struct TLanProgram {
    peer::TPeerInstrument peer;
    std::unique_ptr<peer::TPeerServer> server;
    TempDir dir;
    std::unique_ptr<Program> p;
    TLanProgram(int n, bool flashMemory) {
        peer.EnableFlashMemory(flashMemory);
        server = std::make_unique<peer::TPeerServer>(peer, n);
        TempDir::WriteFile(dir / "data/Korvane SW/TS_1k-2k/Others/System_Configuration.ini",
                           "[LAN_Instruments_List]\r\nIP Addresses=" + server->Address() + "\r\n");
        p = std::make_unique<Program>(dir,
                                      std::vector<std::string>{"LAN_IP=" + server->Address(), "--non-interactive"});
    }
    std::string Stderr() const { return TempDir::ReadFile(dir / "stderr.txt"); }
    // Asks the program something while waiting, so that a program that serves nobody shows.
    bool WaitFor(const std::function<bool()>& cond, int seconds) {
        for (auto until = Clock::now() + std::chrono::seconds(seconds); Clock::now() < until;) {
            if (cond()) return true;
            p->Ask("*RunControl?");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

// Nothing goes into the instrument's flash memory that nobody changed: not after link drops (each a
// reconnection, during the start-up calibration), not on an instrument whose calibration memory cannot be
// read. Closing asks nothing, as no module holds a change.
TEST(ProgramHeadless, NoCalibrationNobodyChangedIsStoredOrAskedAbout) {
    struct TCase {
        const char* Name;
        bool FlashMemory;  // off: every module read answers 0, "Error Reading of Calibration memory!"
        int Drops;
    };
    for (const TCase& c : {TCase{"five link drops", true, 5}, TCase{"unreadable calibration memory", false, 0}}) {
        SCOPED_TRACE(c.Name);
        TLanProgram lan(252, c.FlashMemory);
        ASSERT_TRUE(lan.p->Connect(120)) << lan.Stderr();
        lan.p->Send("Header OFF");
        ASSERT_TRUE(lan.WaitFor([&] { return lan.peer.Count("Run:GO") > 0; }, 120)) << lan.Stderr();
        for (int i = 0; i < c.Drops; ++i) {
            lan.server->DropClient();
            const auto next = Clock::now() + std::chrono::milliseconds(1500);
            lan.WaitFor([&] { return Clock::now() > next; }, 10);
        }
        // Run on for five seconds.
        const auto end = Clock::now() + std::chrono::seconds(5);
        lan.WaitFor([&] { return Clock::now() > end; }, 10);
        EXPECT_EQ(lan.p->Terminate(SIGTERM, 120), 0) << lan.Stderr();
        EXPECT_EQ(FlashStores(lan.peer), std::vector<std::string>{});
        EXPECT_EQ(lan.Stderr().find("Calibration constants were changed"), std::string::npos) << lan.Stderr();
        // Nor is a module value sent that the program never read: the timebase calibration gives the
        // interpolator's auto-adjustment back as the instrument had it.
        if (!c.FlashMemory) {
            EXPECT_EQ(lan.peer.Count("Flash:TB:Interp:AutoAdjust? On"), 0);
        }
    }
}

// A link that comes and goes to an instrument whose calibration memory cannot be read: each reconnection
// raises the same messages again, which the program says once (on stderr without a window) while they
// stand, not once per reconnection.
TEST(ProgramHeadless, AFlappingLinkSaysEachStandingMessageOnce) {
    TLanProgram lan(247, false);
    ASSERT_TRUE(lan.p->Connect(120)) << lan.Stderr();
    lan.p->Send("Header OFF");
    ASSERT_TRUE(lan.WaitFor([&] { return lan.peer.Count("Run:GO") > 0; }, 120)) << lan.Stderr();
    const auto said = [&](const std::string& text) {
        const std::string e = lan.Stderr();
        int n = 0;
        for (size_t at = e.find(text); at != std::string::npos; at = e.find(text, at + 1)) ++n;
        return n;
    };
    const int first = said("Error Reading of Calibration memory!");
    ASSERT_GT(first, 0) << lan.Stderr();
    for (int i = 0; i < 6; ++i) {
        const int accepted = lan.server->Accepted();
        lan.server->DropClient();
        ASSERT_TRUE(lan.WaitFor([&] { return lan.server->Accepted() > accepted; }, 60)) << lan.Stderr();
        // Past the set-up of the new link.
        const auto next = Clock::now() + std::chrono::milliseconds(1500);
        lan.WaitFor([&] { return Clock::now() > next; }, 10);
    }
    EXPECT_EQ(said("Error Reading of Calibration memory!"), first) << lan.Stderr();
    EXPECT_EQ(lan.p->Terminate(SIGTERM, 120), 0) << lan.Stderr();
}

// With the link lost, a signal closes at once, also with a client's calibration change not stored: no
// question, nothing written.
TEST(ProgramHeadless, ASignalClosesAtOnceWhenTheLinkIsLost) {
    for (const int sn : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sn);
        TLanProgram lan(253, true);
        ASSERT_TRUE(lan.p->Connect(120)) << lan.Stderr();
        lan.p->Send("Header OFF");
        ASSERT_TRUE(lan.WaitFor([&] { return lan.peer.Count("Run:GO") > 0; }, 120)) << lan.Stderr();
        auto value = [&] {
            const std::string a = lan.p->Ask("Flash:Calibrat:OutCalZero?");
            return std::atoi(a.c_str());
        };
        lan.p->Send("Flash:Calibrat:OutCalZero 32800");
        ASSERT_EQ(value(), 32800);
        ASSERT_EQ(lan.peer.FlashValue("Flash:Calibrat:OutCalZero"), "32800");
        lan.server.reset();
        // The link is lost once a value no longer reaches the instrument (the setting keeps its own then).
        int v = 32816;
        ASSERT_TRUE(lan.WaitFor(
            [&] {
                lan.p->Send("Flash:Calibrat:OutCalZero " + std::to_string(v));
                const bool lost = value() != v;
                v = v == 32816 ? 32832 : 32816;
                return lost;
            },
            120))
            << lan.Stderr();
        EXPECT_EQ(lan.p->Terminate(sn, 60), 0) << lan.Stderr();
        EXPECT_EQ(lan.Stderr().find("Close the program anyway"), std::string::npos) << lan.Stderr();
        ExpectEveryStderrLineNamed(lan.Stderr());
        EXPECT_EQ(FlashStores(lan.peer), std::vector<std::string>{});
    }
}

// A client of the program's remote server on its Unix socket or on TCP, timing each reply.
class TTimedClient {
public:
    TTimedClient(const std::string& unixPath, int tcpPort) {
        if (tcpPort > 0) {
            FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(static_cast<uint16_t>(tcpPort));
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (GuardedConnect(FFd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) Close();
        } else {
            FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un sa{};
            sa.sun_family = AF_UNIX;
            std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", unixPath.c_str());
            if (GuardedConnect(FFd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) Close();
        }
        if (FFd >= 0) {
            timeval tv{120, 0};
            ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        }
    }
    ~TTimedClient() { Close(); }
    bool Connected() const { return FFd >= 0; }
    bool Send(const std::string& line) {
        const std::string l = line + "\n";
        return ::send(FFd, l.data(), l.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(l.size());
    }
    // The reply line; empty when none came.
    std::string Ask(const std::string& line) {
        if (!Send(line)) return {};
        std::string r;
        char c = 0;
        while (::recv(FFd, &c, 1, 0) == 1 && c != '\n') r += c;
        return r;
    }

private:
    void Close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    int FFd = -1;
};

// A named pipe where a client names a waveform or a setup to load: the client's error comes at once, the
// other clients are served meanwhile, and a signal still closes the program. The power-off setup that
// cannot be written at the close (a folder stands in its place) is told on stderr, every line of which
// starts with the program's name.
TEST(ProgramHeadless, ANamedPipeToLoadHoldsNobodyAndTheCloseSaysWhatItCouldNotSave) {
    TempDir dir;
    const std::string root = dir / "data/Korvane SW/TS_1k-2k/";
    std::string powerOff;
    {
        // A first run names the power-off setup of the demo.
        Program first(dir, {"Demo", "--non-interactive"});
        ASSERT_TRUE(first.Connect(60)) << TempDir::ReadFile(dir / "stderr.txt");
        ASSERT_EQ(first.Terminate(SIGTERM, 60), 0);
        for (const auto& e : fs::directory_iterator(root + "Setup Files"))
            if (e.path().filename().string().rfind("~SetpPwrOffFor", 0) == 0) powerOff = e.path().string();
        ASSERT_FALSE(powerOff.empty());
    }
    fs::remove(powerOff);
    fs::create_directory(powerOff);
    ASSERT_EQ(::mkfifo((root + "Waveforms/Waveform Files/zs_fifo.wfm").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((root + "Setup Files/zs_fifo.set").c_str(), 0644), 0);
    Program p(dir, {"Demo", "--non-interactive"});
    ASSERT_TRUE(p.Connect(60)) << TempDir::ReadFile(dir / "stderr.txt");
    TTimedClient other(p.SocketPath(), 0);
    ASSERT_TRUE(other.Connected());
    EXPECT_EQ(p.Ask("Header OFF;*RunControl?"), "RUN");
    for (const char* line : {"Save:Disk:FileName zs_fifo.wfm;:Save:M1:LoadFromDsk",
                             "Save:Setup:FileName zs_fifo.set;:Save:Setup:Recall"}) {
        SCOPED_TRACE(line);
        const auto start = Clock::now();
        const std::string reply = p.Ask(line);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(reply.rfind("ERROR: cannot ", 0), 0u) << reply;
        EXPECT_NE(reply.find("zs_fifo."), std::string::npos) << reply;
        EXPECT_NE(reply.find("Is a named pipe (FIFO), not a file"), std::string::npos) << reply;
        EXPECT_EQ(other.Ask("*RunControl?"), "RUN");
    }
    EXPECT_EQ(p.Terminate(SIGTERM, 60), 0) << TempDir::ReadFile(dir / "stderr.txt");
    const std::string err = TempDir::ReadFile(dir / "stderr.txt");
    EXPECT_NE(err.find("zarnsample: The setup at closing was not stored"), std::string::npos) << err;
    EXPECT_NE(err.find("zarnsample: Cannot write the setup file \"" + powerOff + "\": Is a directory"),
              std::string::npos)
        << err;
    ExpectEveryStderrLineNamed(err);
}

// The program on a LAN instrument of the emulator with its remote server on the Unix socket and on a TCP
// port (one below the kernel's ephemeral range, from the pid; a port taken already is given up for the
// next); null when it could not be started so.
std::unique_ptr<Program> StartOnLanWithTcp(const TempDir& dir, const peer::TPeerServer& server, int& port) {
    TempDir::WriteFile(dir / "data/Korvane SW/TS_1k-2k/Others/System_Configuration.ini",
                       "[LAN_Instruments_List]\r\nIP Addresses=" + server.Address() + "\r\n");
    for (int attempt = 1; attempt <= 5; ++attempt) {
        port = 20000 + static_cast<int>((::getpid() * 7 + attempt * 1009 + server.Address().back()) % 10000);
        auto p =
            std::make_unique<Program>(dir, std::vector<std::string>{"LAN_IP=" + server.Address(), "--non-interactive",
                                                                    "--remote-tcp", std::to_string(port)});
        const std::string up = "127.0.0.1:" + std::to_string(port) + "\n";
        for (auto until = Clock::now() + std::chrono::seconds(120); Clock::now() < until;) {
            if (TempDir::ReadFile(dir / "stdout.txt").find(up) != std::string::npos)
                return p->Connect(10) ? std::move(p) : nullptr;
            if (TempDir::ReadFile(dir / "stderr.txt").find("remote server is not available") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return nullptr;
}

// Every query the program asks while an acquisition runs or stands, answered 7 s late, or with part of an
// answer without its line end and then nothing: while the instrument is late, a client on the Unix socket
// and one on TCP asking every few milliseconds are answered at once, not after the 5 s answer time-out; the
// link is then taken as lost after that time-out, the program reconnects, acquires again and ends cleanly.
// The program asks some of them by itself (the periodic checks), others when a third client's line makes
// it (a setting whose instrument command answers, a client's own value, the counter a client asks for):
// where that line needs the answer, the client's next line is answered only once the answer's time-out
// has passed, and the others wait for nothing. The emulator's analogue side gives the
// start-up's timebase calibration its edge, so that the periodic checks it holds off begin; its memory holds
// the timebase of an instrument calibrated before, so that the start-up keeps the phase it finds there (the
// interpolator's step and the phase's: about 150 records, against 3,200 for a whole calibration).
struct TLateAnswerCase {
    const char* Name;
    // 127.0.0.N of the late answer and of the cut one: hosts no other test's instrument sits on, since these
    // run beside the other tests (and outside the LAN scan test's zone, 240 to 244).
    std::array<int, 2> Hosts;
    const char* Query;               // the beginning of the line the instrument answers late or cuts off
    std::vector<std::string> Setup;  // lines before the answer goes wrong
    std::string Asking;              // the line of a third client that makes the program ask ("": it asks by itself)
    bool LineWaits = false;          // that line goes on with the answer: the client's next line waits for it
    bool PlugsProbe = false;         // a probe plugged into Ch1 raises the front panel's alarm
    // Asked by a step of the start-up's timebase calibration: the instrument is late from the start on, and
    // slow with the answers before (so that the clients are there when it asks).
    bool StartUpCalibration = false;
};

void PrintTo(const TLateAnswerCase& c, std::ostream* os) { *os << c.Name; }

// clang-format off
const TLateAnswerCase kLateAnswerCases[] = {
    // The periodic checks: the self-calibration reminder's temperature and the front panel's alarm, every
    // two seconds; the alarm's handling once a probe comes; the trigger counter, every 1.5 s.
    {"TemperatureRunning", {190, 191}, "Info:GetTemp?", {}, ""},
    {"TemperatureStanding", {192, 193}, "Info:GetTemp?", {"*RunControl Stop"}, ""},
    {"ProbeAlarm", {194, 195}, "Probe:Getalarm?", {}, ""},
    {"ProbeAlarmAnswer", {196, 197}, "Probe:GetAnswer? 2", {}, "", false, true},
    {"CounterReady", {198, 199}, "Freq:Ready?", {}, ""},
    {"CounterResult", {200, 235}, "Freq:Result?", {}, ""},
    // Holdoff by events measures the trigger frequency on the instrument's own counter, every 1.5 s.
    {"EventsFrequency", {236, 237}, "Trig:Holdoff:Events:TrigFreq?", {"INSTR:Trig:HoldoffMd Events"}, ""},
    // The channel set a client's setting sends while stopped. Channel 2 is first taken out of the set, so
    // that switching its display on changes the set whichever channels were acquired before.
    {"ChannelSet", {221, 245}, "Acq:Channels?", {"*RunControl Stop", "Ch2:Display OFF", "Ch2:AcqOnlyEn OFF"},
     "Ch2:Display ON"},
    // The counter asked by a client while stopped.
    {"CounterOfAClient", {238, 246}, "Freq:Result?", {"*RunControl Stop", "Trig:Analog:Style Edge"},
     "Trig:Freq:Meas?", true},
    // A calibration value a client sets: the instrument answers the value it took.
    {"CalibrationValue", {239, 222}, "Flash:Calibrat:OutCalZero?", {}, "Flash:Calibrat:OutCalZero 32800", true},
    // A sampling mode a client chooses: the channels' converter descriptions are read again.
    {"ConverterDescription", {248, 249}, "Ch1:GetAdcInfo?", {"INSTR:TimeBase:SampleModeSet RandomET"},
     "INSTR:TimeBase:SampleModeSet RealTime", true},
    // A step of a calibration, which its window shows: the interpolator's statistics it reads.
    {"CalibrationStep", {223, 251}, "Run:Interpol:GetHist?", {}, "", false, false, true},
    // A calibration module a client reads again from the instrument's memory: its status first.
    {"FlashModuleRead", {136, 137}, "Flash:Calibrat:Calibre:Read?", {}, "Flash:Calibrat:CalRead", true},
    // A calibration module a client stores, once a value of it has changed.
    {"FlashModuleStore", {138, 139}, "Flash:Calibrat:Calibre:Write?", {"Flash:Calibrat:OutCalZero 32800"},
     "Flash:Calibrat:CalWrite", true},
    // The hardware test's DAC register a client selects: the instrument answers the register it took.
    {"RampDacSelect", {140, 141}, "Test:RgDAC:Select?", {}, "RampDAC:Select 3", true},
    // A client asks the TD head of a stimulus output to be detected.
    {"TdHeadDetection", {142, 143}, "TdGen:DetectHeads?", {}, "TDR:Stimul:Td:Out1:Autocal", true},
    // Holdoff by events a client chooses: the trigger frequency is measured before the mode is taken.
    {"EventsFrequencySetUp", {144, 145}, "Trig:Holdoff:Events:TrigFreq?", {}, "INSTR:Trig:HoldoffMd Events", true},
    // A sampling mode a client chooses in holdoff by events: the trigger frequency is measured afresh.
    {"EventsFrequencyOfASamplingMode", {146, 147}, "Trig:Holdoff:Events:TrigFreq?",
     {"INSTR:Trig:HoldoffMd Events", "INSTR:TimeBase:SampleModeSet RandomET"}, "INSTR:TimeBase:SampleModeSet RealTime",
     true},
    // The instrument's own network address a client asks for.
    {"NetworkAddress", {148, 149}, "Info:TCPIP:MyIP?", {}, "GetInfo? IpAddress", true},
};
// clang-format on

class LateAnswer : public ::testing::TestWithParam<std::tuple<TLateAnswerCase, bool>> {};

TEST_P(LateAnswer, HoldsNoClientAndTheLinkIsStillLostAfterItsTimeOut) {
    const auto& [c, late] = GetParam();
    using ms = std::chrono::milliseconds;
    const auto began = Clock::now();
    peer::TPeerInstrument peer;
    test::TPeerCalPlant plant;
    plant.InstallInto(peer);
    plant.HoldCalibratedTimebase(peer);
    peer::TStreamPlan plan;
    plan.ChunkWords = 16384;  // a whole record in one transfer, as the plant's records are made
    peer.SetStream(plan);
    peer.SetProbeModule(true);
    peer.SetAnswer("Freq:Ready?", "ON");
    peer.SetAnswer("Freq:Result?", "1E8");
    peer.SetAnswer("Trig:Holdoff:Events:TrigFreq?", "1.5E8");
    peer.SetAnswer("Freq:MaxDivider?", "16");
    struct TUnplug {
        peer::TPeerInstrument& Peer;
        ~TUnplug() { Peer.SetAnalog(nullptr); }
    } unplug{peer};
    const peer::TFaultRule fault{c.Query, late ? peer::TFault::Late : peer::TFault::RawAnswer, late ? "" : "0.12", 7000,
                                 1};
    if (c.StartUpCalibration) {
        // Each of the five readings before is answered 1.5 s late, within the answer time-out.
        peer.AddFault(peer::TFaultRule{"Run:Interpol:StartTest?", peer::TFault::Late, "", 1500, 5});
        peer.AddFault(fault);
    }
    peer::TPeerServer server(peer, c.Hosts[late ? 0 : 1]);
    TempDir dir;
    int port = 0;
    auto p = StartOnLanWithTcp(dir, server, port);
    ASSERT_TRUE(p) << TempDir::ReadFile(dir / "stderr.txt");
    ASSERT_EQ(p->Ask("Header OFF;INSTR:Current:Get?"), "LAN_IP=" + server.Address());
    auto waitFor = [&](const std::function<bool()>& cond) {
        for (auto until = Clock::now() + std::chrono::seconds(180); Clock::now() < until;) {
            if (cond()) return true;
            p->Ask("*RunControl?");
            std::this_thread::sleep_for(ms(20));
        }
        return false;
    };
    // The reminder's temperature, asked once at the connection, comes again once the start-up's timebase
    // calibration has ended: the periodic checks run from then on.
    if (!c.StartUpCalibration) {
        ASSERT_TRUE(waitFor([&] { return peer.Count("Info:GetTemp?") >= 2; })) << TempDir::ReadFile(dir / "stderr.txt");
    }
    for (const std::string& l : c.Setup) p->Send(l);
    ASSERT_FALSE(p->Ask("*RunControl?").empty());
    TTimedClient tcp("", port), asking(p->SocketPath(), 0);
    ASSERT_TRUE(tcp.Connected());
    ASSERT_TRUE(asking.Connected());
    ASSERT_FALSE(tcp.Ask("Header OFF;*RunControl?").empty());
    ASSERT_FALSE(asking.Ask("Header OFF;*RunControl?").empty());
    // The instrument is late from its query on until the link is lost, as a watcher of the emulator sees it.
    const int accepted = server.Accepted(), runs = peer.Count("Run:GO"), askedBefore = peer.Count(c.Query);
    std::atomic<bool> done{false};
    std::atomic<int64_t> askedAtNs{0}, lostAtNs{0}, gaveUpAtNs{0};
    const auto nsNow = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    };
    std::thread watcher([&] {
        while (!done && lostAtNs == 0) {
            if (askedAtNs == 0 && peer.Count(c.Query) > askedBefore) {
                askedAtNs = nsNow();
            }
            if (askedAtNs != 0 && server.Accepted() > accepted) {
                // Reconnected: the connection that ended last is the one the program gave up.
                gaveUpAtNs = server.LastClosedNs();
                lostAtNs = nsNow();
            }
            std::this_thread::sleep_for(ms(1));
        }
    });
    // Each answer's wait, from its question to its reply (0 for a reply that never came), in nanoseconds of the
    // steady clock. What of a wait the late answer may have caused lies between the program's query and the
    // moment the program gave the link up (the emulator's end of the connection): the reconnection's own
    // set-up, which serves nobody until it is whole, begins there.
    struct TWait {
        int64_t From = 0, To = 0;
    };
    std::vector<TWait> tcpWaits;
    std::thread tcpClient([&] {
        while (!done) {
            const int64_t t0 = nsNow();
            const bool answered = !tcp.Ask("*RunControl?").empty();
            tcpWaits.push_back({t0, answered ? nsNow() : 0});
            std::this_thread::sleep_for(ms(3));
        }
    });
    const size_t transcriptAtFault = peer.Transcript().size();
    if (!c.StartUpCalibration) peer.AddFault(fault);
    std::atomic<int64_t> nextAtNs{0};
    std::atomic<size_t> heardAtNext{0};
    std::string nextReply;
    std::thread askingClient([&] {
        if (c.Asking.empty()) return;
        if (c.Asking.back() == '?')
            asking.Ask(c.Asking);
        else
            asking.Send(c.Asking);
        // The client's next line runs after the one that made the program ask.
        nextReply = asking.Ask("*RunControl?");
        nextAtNs = nsNow();
        heardAtNext = peer.Transcript().size();
    });
    if (c.PlugsProbe) peer.SetProbeCode(4, 30000);
    const auto faultAt = Clock::now();
    std::vector<TWait> unixWaits;
    while (Clock::now() - faultAt < std::chrono::seconds(120)) {
        const int64_t t0 = nsNow();
        const bool answered = !p->Ask("*RunControl?").empty();
        EXPECT_TRUE(answered);
        unixWaits.push_back({t0, answered ? nsNow() : 0});
        // Reconnected, and the reconnection's set-up under way or behind (a question asked while it runs
        // waits for its end, and that wait is counted whole): the late answer, had the program waited for
        // it, would have come 7 s after the query and kept the link (the watcher would never see a new
        // connection); the old connection's end drops it.
        if (lostAtNs != 0 && nsNow() - lostAtNs > int64_t{400'000'000}) break;
        std::this_thread::sleep_for(ms(3));
    }
    done = true;
    watcher.join();
    tcpClient.join();
    askingClient.join();
    const auto askedAt = Clock::time_point(std::chrono::nanoseconds(askedAtNs.load()));
    const auto lostAt = Clock::time_point(std::chrono::nanoseconds(lostAtNs.load()));
    const int64_t gaveUpNs = gaveUpAtNs > askedAtNs ? gaveUpAtNs.load() : lostAtNs.load();
    // The worst wait in all (a reply that never came counts as endless), and the worst share of a wait that
    // lies within the late span.
    const auto worstOf = [&](const std::vector<TWait>& waits, bool lateShare) {
        int64_t worst = 0;
        for (const TWait& w : waits) {
            const int64_t to = w.To ? w.To : INT64_MAX;
            if (!lateShare) {
                worst = std::max(worst, w.To ? to - w.From : INT64_MAX);
                continue;
            }
            const int64_t from = std::max(w.From, askedAtNs.load()), until = std::min(to, gaveUpNs);
            if (until > from) worst = std::max(worst, until - from);
        }
        return std::chrono::nanoseconds(worst);
    };
    const auto worstUnix = worstOf(unixWaits, false), worstUnixLate = worstOf(unixWaits, true);
    const auto worstTcp = worstOf(tcpWaits, false), worstTcpLate = worstOf(tcpWaits, true);
    const auto msOf = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf(
        "%s %s: worst wait while the instrument was late: Unix %.1f ms, TCP %.1f ms; in all: Unix %.1f ms, TCP "
        "%.1f ms; link lost %.0f ms after the query\n",
        c.Name, late ? "late" : "cut", msOf(worstUnixLate), msOf(worstTcpLate), msOf(worstUnix), msOf(worstTcp),
        msOf(lostAt - askedAt));
    ASSERT_NE(askedAt, Clock::time_point{}) << "the program never asked " << c.Query;
    EXPECT_LT(worstUnixLate, ms(100));
    EXPECT_LT(worstTcpLate, ms(100));
    // The reconnection's own set-up (the instrument read again, every setting sent again) serves nobody
    // until it is whole; it waits for no late answer either.
    EXPECT_LT(worstUnix, std::chrono::seconds(2));
    EXPECT_LT(worstTcp, std::chrono::seconds(2));
    // The link is given up after the answer time-out, neither before nor never.
    ASSERT_NE(lostAt, Clock::time_point{});
    EXPECT_GE(lostAt - askedAt, ms(4500));
    if (!c.Asking.empty()) {
        EXPECT_FALSE(nextReply.empty()) << "the asking client's next line was never answered";
        const auto nextAt = Clock::time_point(std::chrono::nanoseconds(nextAtNs.load()));
        if (c.LineWaits) {
            EXPECT_GE(nextAt - askedAt, ms(4500))
                << "its next line ran before the answer's time-out, answered \"" << nextReply
                << "\" when the instrument had heard " << heardAtNext - transcriptAtFault << " lines after the fault";
        }
    }
    // Reconnected, it acquires again.
    p->Send("*RunControl Run");
    EXPECT_TRUE(waitFor([&] { return peer.Count("Run:GO") > runs; }));
    EXPECT_EQ(p->Terminate(SIGTERM, 60), 0);
    if (HasFailure()) {
        // What the program said, and what the instrument heard from the fault on (the stream's starts left
        // out; the calibration's other "Run:" queries stay), to tell a failure in CI from the order of events.
        std::string heard;
        const std::vector<std::string> lines = peer.Transcript();
        for (size_t i = std::min(transcriptAtFault, lines.size()); i < lines.size(); ++i)
            if (!lines[i].starts_with("Run:GO")) heard += lines[i] + "\n";
        const auto sinceBegan = [&](Clock::time_point t) { return std::chrono::duration<double>(t - began).count(); };
        ADD_FAILURE() << "from the test's start: the fault at " << sinceBegan(faultAt) << " s, the query at "
                      << sinceBegan(askedAt) << " s, the link lost at " << sinceBegan(lostAt) << " s, the end at "
                      << sinceBegan(Clock::now()) << " s\nthe program's stderr:\n"
                      << TempDir::ReadFile(dir / "stderr.txt") << "\nthe instrument heard after the fault:\n"
                      << heard;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryQuery, LateAnswer,
                         ::testing::Combine(::testing::ValuesIn(kLateAnswerCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "Late" : "Cut");
                         });

// A client that first asks the model (as a script checks what it drives), then runs the jitter page's
// example on the two-channel demo (without the channel's vertical noise, which would add to the random
// jitter): the analysis goes through its rounds and gives what the generator was told, 20 ps of random
// jitter and a duty-cycle distortion of 2 % of half the 10 ns bit.
TEST(ProgramHeadless, AJitterRunAfterTheModelQueryGivesItsResults) {
    TempDir dir;
    const std::string others = dir / "data/Korvane SW/TS_1k-2k/Others";
    fs::create_directories(others);
    WriteDemoUnitInfo(others + "/DemoUnits.ini", "Demo", ModelToModelFlashCode(tou_TS5145), 2021, 7, 9, "Nr.00077");
    Program p(dir, {"Demo", "--non-interactive"});
    ASSERT_TRUE(p.Connect(180)) << TempDir::ReadFile(dir / "stderr.txt");
    ASSERT_EQ(p.Ask("Header OFF;:GetInfo? Model"), "TavikScope 5145");
    for (const char* line :
         {"GSS:Ch1:Generator A", "GSS:Ch1:Output PRBS", "GSS:Ch2:Generator A", "GSS:Ch2:Output Clock",
          "GSS:A:Horiz:PrbsMode NRZ", "GSS:A:Horiz:PrbsLength 5", "GSS:A:Horiz:Frequency 100 MEG",
          "GSS:A:Horiz:PulseRiseT 4 ns", "GSS:A:Horiz:PulseFallT 4 ns", "GSS:A:Horiz:Jitter 0", "GSS:A:DataRJ 20 ps",
          "GSS:A:DutyCycleDist 2", "GSS:A:Vert:Ch1:Noise 0", "GSS:Ch1:CableLength 5 ns", "Trig:Analog:Source Ch2",
          "Trig:Analog:Ch2:Level 0", "Ch1:Scale 200 mV", "*RunControl Single"})
        p.Send(line);
    const auto stopped = Clock::now() + std::chrono::minutes(3);
    while (p.Ask("*RunControl?") != "STOP" && Clock::now() < stopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(p.Ask("*RunControl?"), "STOP");
    for (const char* line : {"INSTR:Trig:PatternLockMode Manual", "Trig:PattLen 31", "Jitter:Source Ch1",
                             "Jitter:JParam DataDepend,Random,DutyCycleDist,InterSymbol", "Jitter:JitterOn ON"})
        p.Send(line);
    ASSERT_EQ(p.Ask("Jitter:JitterOn?"), "ON");
    p.Send("*RunControl Run");
    // "DataDepend,<rounds>" once a round has ended.
    auto rounds = [&] {
        const std::string s = p.Ask("Jitter:Res? STATE");
        const size_t comma = s.find(',');
        return comma == std::string::npos ? 0 : std::atoi(s.c_str() + comma + 1);
    };
    const auto until = Clock::now() + std::chrono::minutes(4);
    while (rounds() < 1 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_GE(rounds(), 1) << p.Ask("Jitter:Res? STATE");
    EXPECT_NEAR(ParseValueWithPrefix(p.Ask("Jitter:Res? Random"), "s"), 20e-12, 2e-12);
    EXPECT_NEAR(ParseValueWithPrefix(p.Ask("Jitter:Res? DutyCycleDist"), "s"), 0.02 * 10e-9 / 2, 10e-12);
    EXPECT_EQ(p.Terminate(SIGTERM, 120), 0) << TempDir::ReadFile(dir / "stderr.txt");
}

TEST(ProgramHeadless, ABadOptionIsRefused) {
    TempDir dir;
    Program p(dir, {"--remote-tcp", "70000"});
    EXPECT_EQ(p.Terminate(0, 30), 2);
    EXPECT_NE(TempDir::ReadFile(dir / "stderr.txt").find("1 to 65535"), std::string::npos);
}

// Asking for the usage or the version prints it and ends; an option the program does not take ends with
// the usage on stderr and status 2. None of them starts the demo, and none needs a display.
TEST(ProgramHeadless, TheCommandLineAnswersHelpAndVersionAndRefusesUnknownOptions) {
    struct TCase {
        std::vector<std::string> args;
        int status;
        const char* out;  // begins stdout
        const char* err;  // in stderr
    };
    const TCase cases[] = {
        {{"--help"}, 0, "usage: zarnsample", ""},
        {{"-h"}, 0, "usage: zarnsample", ""},
        {{"--version"}, 0, "zarnsample 4.5.131.0\n", ""},
        {{"--bogus"}, 2, "", "zarnsample: unknown option \"--bogus\"\nzarnsample: usage: zarnsample"},
        {{"Demo", "-x"}, 2, "", "unknown option \"-x\""},
        // The installer's command, wherever its option stands, takes no instrument.
        {{"Demo", "--set-access-code", "probe"}, 2, "", "unexpected \"Demo\""},
    };
    for (const TCase& c : cases) {
        TempDir dir;
        // No display at all: the answer comes before any window would need one.
        Program p(dir, c.args, {"QT_QPA_PLATFORM=xcb", "DISPLAY="});
        ASSERT_TRUE(p.Started());
        EXPECT_EQ(p.Terminate(0, 60), c.status) << c.args[0];
        const std::string out = TempDir::ReadFile(dir / "stdout.txt"), err = TempDir::ReadFile(dir / "stderr.txt");
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << c.args[0] << ": " << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << c.args[0] << ": " << err;
        if (c.status != 0) {
            EXPECT_TRUE(out.empty()) << out;
        }
        EXPECT_FALSE(std::filesystem::exists(p.SocketPath())) << "no remote server was started";
    }
}

// "WriteListOfCommands": every setting a remote client can reach, one a line in the order of the registered
// settings (the fixture of the registration test, without its "SHADOW:" and "NOGPIB:" paths), each its
// command followed by its handler's type line, in which every "," is replaced by ", ", with CR LF line
// ends, goes to Others/List_of_TX5800_Commands.txt; the path is printed and the program ends at once, with
// no instrument, window or remote server. The switch is a word of any letter case, wherever it stands.
TEST(ProgramHeadless, WriteListOfCommandsWritesEveryRemoteCommandWithItsTypeLineAndEnds) {
    std::vector<std::string> paths;
    {
        std::istringstream fixture(TempDir::ReadFile(test::TestsDir() + "/program/RegisteredSettings.txt"));
        std::string line;
        while (std::getline(fixture, line)) {
            const std::string path = line.substr(0, line.find(' '));
            std::string upper = path;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper.find("SHADOW:") == std::string::npos && upper.find("NOGPIB:") == std::string::npos)
                paths.push_back(path);
        }
    }
    ASSERT_GT(paths.size(), 1000u);
    // Lines of each kind, as the type lines give them.
    const char* const kindLines[] = {
        "Header\tOn/off-type",
        "*ClrDispl\tSys-control-type",
        "Acq:Mode\tSelector-type \t[Sample, Average, EnvMinMax, EnvMin, EnvMax, PeakDetect, HighRes, Segmented]",
        "Eye:YRZParam\tGroup-on/off-type \t[AcRMS, AvgPower, AvgPWdBm, Contrast, ContrastBb, ContrastP, ExtRatioDB, "
        "ExtRatioP, ExtRatio, EyeAmpl, EyeHeight, EyeHeightDB, EyeOpenFact, Max, Mean, Mid, Min, PPNoiseOne, "
        "PPNoiseZero, RmsNoiseOne, RMSNoiseZero, OneLevel, PeakPeak, RMS, SignToNoise, ZeroLevel]",
        "Eye:WfmsInCycle\tInteger-type \t(64 to 1024,  Wfms)",  // ", %s" with its comma spaced
        "Jitter:PercAmpl\tFloat-type  \t(30 to 70,  %)",
        "Meas:ClrStatistics\tExecution-type",
        "Ch1:FixCoupling\tLabel",
        "Wfm:Data\tData-type",
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"WriteListOfCommands", "--non-interactive"},
          std::vector<std::string>{"Demo", "writelistofcommands", "--non-interactive"}}) {
        SCOPED_TRACE(args[0]);
        TempDir dir;
        Program p(dir, args);
        ASSERT_TRUE(p.Started());
        EXPECT_EQ(p.Terminate(0, 120), 0) << TempDir::ReadFile(dir / "stderr.txt");
        const std::string file = dir / "data/Korvane SW/TS_1k-2k/Others/List_of_TX5800_Commands.txt";
        EXPECT_NE(TempDir::ReadFile(dir / "stdout.txt").find("zarnsample: command list in " + file + "\n"),
                  std::string::npos)
            << TempDir::ReadFile(dir / "stdout.txt");
        ASSERT_TRUE(fs::exists(file));
        const std::string text = TempDir::ReadFile(file);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        std::vector<std::string> lines;
        for (size_t from = 0; from < text.size();) {
            const size_t end = text.find("\r\n", from);
            ASSERT_NE(end, std::string::npos) << "the last line has no CR LF";
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        ASSERT_EQ(lines.size(), paths.size()) << "one line per remote command";
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            ASSERT_EQ(l.rfind(paths[i], 0), 0u) << "line " << i + 1 << ": " << l;
            EXPECT_TRUE(l.size() == paths[i].size() || l[paths[i].size()] == '\t') << l;
            EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
            for (size_t c = l.find(','); c != std::string::npos; c = l.find(',', c + 1))
                EXPECT_EQ(l.compare(c, 2, ", "), 0) << "a comma without its blank: " << l;
        }
        for (const char* kind : kindLines) EXPECT_NE(std::find(lines.begin(), lines.end(), kind), lines.end()) << kind;
        // The bit-rate selector offers the user's list (here the built-in one, written at once).
        const auto bitRate = std::find_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind("TB:BitRate\t", 0) == 0; });
        ASSERT_NE(bitRate, lines.end());
        EXPECT_EQ(bitRate->rfind("TB:BitRate\tSelector-type \t[44M736, 51M84, 125M000, ", 0), 0u) << *bitRate;
        EXPECT_FALSE(fs::exists(p.SocketPath())) << "no remote server was started";
        EXPECT_EQ(TempDir::ReadFile(dir / "stdout.txt").find("remote server on"), std::string::npos);
    }
}

}  // namespace
}  // namespace zs
