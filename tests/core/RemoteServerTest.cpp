#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/NetGuard.h"
#include "core/MainCommands.h"
#include "core/RemoteServer.h"
#include "framework/CommandWait.h"
#include "framework/HandlerKinds.h"
#include "program/ProgramState.h"
#include "support/RemoteClient.h"
#include "support/ScopedEnv.h"
#include "support/SettingsFixture.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace zs {
namespace {

using test::ScopedEnv;
using Client = test::RemoteClient;
using test::TempDir;
using Clock = std::chrono::steady_clock;

class RemoteServerTest : public test::SettingsFixture {
protected:
    RemoteServerTest() {
        flag = root().AddOnOffCommand("Test:Flag", false, nullptr, nullptr);
        mode = root().AddRadioSwCommand("Test:Mode", {.ItemMnemonics = "A,B,C"});
        RegisterSysControlCommands(state);
    }

    TRemoteServer& Server() { return *state.Core.Remote; }
    void StartServer(const TRemoteServerOptions& options = {}) {
        std::string error;
        ASSERT_TRUE(StartRemoteServer(state, options, error)) << error;
    }
    std::string SocketDir() const { return dir.Path() + "/zarnsample"; }

    TempDir dir;
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.Path().c_str()};
    TOnOffAppleHandler* flag;
    TRadioSwApplHandler* mode;
};

TEST_F(RemoteServerTest, ClientSetsQueriesUndoesAndRedoes) {
    StartServer();
    EXPECT_EQ(Server().SocketPath(), SocketDir() + "/remote.sock");
    Client c = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(c.Connected());
    // A set answers nothing: the query's reply is the next thing the client reads.
    ASSERT_TRUE(c.Send(Server(), "Test:Flag ON\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Flag?"), "TEST:FLAG ON");
    // Each command of a line is its own undo step.
    ASSERT_TRUE(c.Send(Server(), "Test:Mode C;Flag OFF\n*Undo\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Flag?;Mode?"), "TEST:FLAG ON;\r\nTEST:MODE C");
    ASSERT_TRUE(c.Send(Server(), "*Undo\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Mode?"), "TEST:MODE A");
    ASSERT_TRUE(c.Send(Server(), "*Redo\n*Redo\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Flag?;Mode?"), "TEST:FLAG OFF;\r\nTEST:MODE C");
    ASSERT_TRUE(c.Send(Server(), "Header OFF\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Flag?;Mode?"), "OFF;C");
}

TEST_F(RemoteServerTest, RefusedPathsAndFailures) {
    StartServer();
    Client c = Client::Unix(Server().SocketPath());
    EXPECT_EQ(c.Request(Server(), "SHADOW:RunStop c1"), "ERROR");
    EXPECT_EQ(c.Request(Server(), "NOGPIB:Test:Flag ON"), "ERROR");
    EXPECT_EQ(c.Request(Server(), "No:Such:Setting?"), "ERROR");
    EXPECT_EQ(GetRunControlState(state), rcsStop);
    // A failing command: its message, and the commands before it keep their effects.
    EXPECT_EQ(c.Request(Server(), "Test:Flag ON;"), "ERROR: ERROR!  Mnemonics is Absent");
    EXPECT_TRUE(flag->GetValueForProgram());
    // An empty line answers nothing; CR LF ends a line as LF does.
    ASSERT_TRUE(c.Send(Server(), "\n\r\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Flag?\r"), "TEST:FLAG ON");
}

TEST_F(RemoteServerTest, PipelinedRequestsOfSeveralClientsAreAnsweredInOrderOnTheirOwnConnection) {
    StartServer();
    Client a = Client::Unix(Server().SocketPath());
    Client b = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(a.Send(Server(), "Test:Mode B\nTest:Mode?\nTest:Mode C\nTest:Mode?\n"));
    ASSERT_TRUE(b.Send(Server(), "Test:Flag?\nTest:Flag ON\nTest:Flag?\n"));
    EXPECT_EQ(a.Reply(Server()), "TEST:MODE B");
    EXPECT_EQ(a.Reply(Server()), "TEST:MODE C");
    EXPECT_EQ(b.Reply(Server()), "TEST:FLAG OFF");
    EXPECT_EQ(b.Reply(Server()), "TEST:FLAG ON");
    EXPECT_TRUE(a.Unread().empty() && b.Unread().empty());
}

TEST_F(RemoteServerTest, ConnectedClientsHoldTheProgram) {
    StartServer();
    EXPECT_FALSE(state.Core.RemoteClientsConnected());
    Client c = Client::Unix(Server().SocketPath());
    c.Request(Server(), "Test:Flag?");
    EXPECT_TRUE(state.Core.RemoteClientsConnected());
    c.Close();
    test::WaitUntil([&] { return !state.Core.RemoteClientsConnected(); }, [&] { Server().Poll(10); });
    EXPECT_FALSE(state.Core.RemoteClientsConnected());
}

TEST_F(RemoteServerTest, TooLongLineGetsAnErrorAndEndsOnlyThatConnection) {
    StartServer();
    Client bad = Client::Unix(Server().SocketPath());
    Client good = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(bad.Send(Server(), "Test:Flag?\nTest:Flag ON " + std::string(70000, 'x')));
    EXPECT_EQ(bad.Reply(Server()), "TEST:FLAG OFF");  // the line before it is still answered
    EXPECT_EQ(bad.Reply(Server()), "ERROR: line too long");
    EXPECT_TRUE(bad.ClosedByServer(Server()));
    EXPECT_FALSE(flag->GetValueForProgram());
    EXPECT_EQ(good.Request(Server(), "Test:Flag?"), "TEST:FLAG OFF");
    // A line of exactly 64 KiB is still a request.
    EXPECT_EQ(good.Request(Server(), "Test:Flag?" + std::string(65536 - 10, ' ')), "TEST:FLAG OFF");
}

TEST_F(RemoteServerTest, InvalidUtf8IsRefusedAndTheConnectionStays) {
    StartServer();
    Client c = Client::Unix(Server().SocketPath());
    for (const char* bad : {"Test:Flag ON\xC3", "Test:Flag ON\xED\xA0\x80", "Test:Flag \xC0\xAF"})
        EXPECT_EQ(c.Request(Server(), bad), "ERROR: the request is not valid UTF-8");
    EXPECT_FALSE(flag->GetValueForProgram());
    EXPECT_EQ(c.Request(Server(), "Test:Flag?"), "TEST:FLAG OFF");
}

TEST_F(RemoteServerTest, ALineHoldingAControlCharacterIsRefusedWhole) {
    StartServer();
    Client c = Client::Unix(Server().SocketPath());
    using namespace std::string_literals;
    for (const std::string& bad : {"Test:Flag ON\0junk"s, "Test:Flag\x01 ON"s, "Test:Flag O\rN"s, "Test:Flag ON\x7F"s})
        EXPECT_EQ(c.Request(Server(), bad), "ERROR: the request holds a control character");
    EXPECT_FALSE(flag->GetValueForProgram());
    // The connection stays and its next line runs.
    ASSERT_TRUE(c.Send(Server(), "Test:Flag ON\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Flag?"), "TEST:FLAG ON");
}

TEST_F(RemoteServerTest, ClientThatLeavesMidLineIsDroppedWithoutRunningIt) {
    StartServer();
    Client c = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(c.Send(Server(), "Test:Flag ON"));
    Server().Poll(10);
    c.Close();
    test::WaitUntil([&] { return Server().ClientCount() == 0; },
                    [&] {
                        Server().Poll(10);
                        Server().ServeRequests();
                    });
    EXPECT_EQ(Server().ClientCount(), 0u);
    EXPECT_FALSE(flag->GetValueForProgram());
}

// A line of many slow commands runs in slices: another client's query is answered between them, and
// the long line's reply is the one it would have had in one piece.
TEST_F(RemoteServerTest, ALongLineGivesWayToOtherClientsBetweenItsCommands) {
    int slowRuns = 0;
    root().AddGpibStringHandler(
        "Test:Slow",
        [&](TApplStringHandler*, const std::string&, bool, uint8_t) {
            ++slowRuns;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return std::string(" S");
        },
        0);
    std::string line;
    for (int i = 0; i < 20; ++i) line += ":Test:Slow?;:Test:Mode B;";
    line += ":Test:Mode?";
    const std::string whole = root().Exec(line);
    slowRuns = 0;

    StartServer();
    Client longLine = Client::Unix(Server().SocketPath());
    Client other = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(longLine.Send(Server(), line + "\n"));
    ASSERT_TRUE(other.Send(Server(), "Test:Flag?\n"));
    for (int i = 0; i < 50; ++i) Server().Poll(2);  // both lines read, none run
    ASSERT_EQ(slowRuns, 0);
    EXPECT_TRUE(Server().ServePass());
    EXPECT_EQ(other.ReplyIfThere(), "TEST:FLAG OFF") << "answered within the first pass";
    EXPECT_LT(slowRuns, 20);
    EXPECT_EQ(longLine.ReplyIfThere(), std::nullopt);
    EXPECT_EQ(longLine.Reply(Server()), whole);
    EXPECT_EQ(slowRuns, 20);
}

// A command that waits for the instrument (a counter query) hands its wait to the line: the line stands
// still there, the other clients and the client's own later lines are not held by it, and its reply
// comes whole once the wait is done, with the path the query would have carried.
TEST_F(RemoteServerTest, ALineWhoseCommandWaitsLetsTheOthersRunAndAnswersWhenTheWaitIsDone) {
    int steps = 0;
    auto due = Clock::now();
    root().AddGpibStringHandler(
        "Test:Wait",
        [&](TApplStringHandler* h, const std::string&, bool, uint8_t) -> std::string {
            due = Clock::now() + std::chrono::milliseconds(300);
            TCommandWait w{.Step =
                               [&](std::string& r) {
                                   ++steps;
                                   r = " waited";
                                   return true;
                               },
                           .Due = [&] { return due; }};
            if (!CanHandOverWait(h->Env())) return RunWaitToEnd(w, nullptr);
            HandOverWait(h->Env(), std::move(w));
            return {};
        },
        0);
    // Run where it is asked for, the wait ends there.
    EXPECT_EQ(root().Exec("Header OFF;Test:Wait?;:Test:Mode?"), " waited;A");
    EXPECT_EQ(steps, 1);
    steps = 0;

    StartServer();
    Client waiting = Client::Unix(Server().SocketPath());
    Client other = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(waiting.Send(Server(), "Test:Wait?;:Test:Mode?\nTest:Flag?\n"));
    ASSERT_TRUE(other.Send(Server(), "Test:Mode?\n"));
    for (int i = 0; i < 50; ++i) Server().Poll(2);  // the lines are read, none run
    EXPECT_TRUE(Server().ServePass());
    EXPECT_EQ(other.ReplyIfThere(), "A") << "answered while the other line waits";
    EXPECT_EQ(waiting.ReplyIfThere(), std::nullopt);
    EXPECT_EQ(steps, 0) << "the wait is not stepped before it is due";
    ASSERT_TRUE(Server().NextRequestDue().has_value());
    EXPECT_EQ(*Server().NextRequestDue(), due) << "the server knows when the line has work again";
    EXPECT_EQ(waiting.Reply(Server()), " waited;A");
    EXPECT_EQ(waiting.Reply(Server()), "OFF") << "the client's next line ran after the line that waited";
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(Server().NextRequestDue().has_value());

    // With the header on, the reply carries the path as a query answered at once does.
    ASSERT_TRUE(waiting.Send(Server(), "Header ON\n"));
    EXPECT_EQ(waiting.Request(Server(), "Test:Wait?"), "TEST:WAIT waited");
}

// A client that hangs up right after a long line still has the whole line run.
TEST_F(RemoteServerTest, ALongLineOfAClientThatHangsUpIsFinished) {
    StartServer();
    std::string line;
    for (int i = 0; i < 2000; ++i) line += ":Test:Mode B;:Test:Mode C;";
    line += ":Test:Flag ON";
    Client c = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(c.Send(Server(), line + "\n"));
    c.Close();
    test::WaitUntil([&] { return flag->GetValueForProgram(); },
                    [&] {
                        Server().Poll(1);
                        Server().ServePass();
                    });
    EXPECT_TRUE(flag->GetValueForProgram());
    test::WaitUntil([&] { return Server().ClientCount() == 0; }, [&] { Server().ServeReadable(); });
    EXPECT_EQ(Server().ClientCount(), 0u);
}

TEST_F(RemoteServerTest, ClientThatStopsSendingStillGetsItsReplies) {
    StartServer();
    Client c = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(c.Send(Server(), "Test:Flag ON\nTest:Flag?\n"));
    c.ShutdownWrite();
    EXPECT_EQ(c.Reply(Server()), "TEST:FLAG ON");
    EXPECT_TRUE(c.ClosedByServer(Server()));
}

TEST(RemoteServer, ClientThatNeverReadsIsDroppedAndOthersCarryOn) {
    TempDir dir;
    TRemoteServer server([](const std::string& line) { return line == "BIG" ? std::string(10000, 'x') : line; });
    TRemoteServerOptions options;
    options.SocketDir = dir.Path() + "/s";
    options.MaxPendingOutput = 64 * 1024;
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;
    Client greedy = Client::Unix(server.SocketPath());
    Client polite = Client::Unix(server.SocketPath());
    EXPECT_EQ(polite.Request(server, "hello"), "hello");
    test::WaitUntil([&] { return server.ClientCount() >= 2; }, [&] { server.Poll(10); });
    ASSERT_EQ(server.ClientCount(), 2u);
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "BIG\n";
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (server.ClientCount() == 2 && Clock::now() < until) {
        if (!greedy.Send(server, lines)) break;  // the server may close it while we send
        server.Poll(1);
        server.ServeRequests();
    }
    EXPECT_EQ(server.ClientCount(), 1u);
    EXPECT_EQ(polite.Request(server, "echo"), "echo");
}

// A server on its own socket folder whose requests are recorded as "<client tag><n>" lines.
struct RecordingServer {
    explicit RecordingServer(size_t maxPendingOutput = 1024 * 1024, size_t replySize = 0)
        : server([this, replySize](const std::string& line) {
              ran.push_back(line);
              return replySize ? line + std::string(replySize, '.') : line;
          }) {
        TRemoteServerOptions options;
        options.SocketDir = dir.Path() + "/s";
        options.MaxPendingOutput = maxPendingOutput;
        std::string error;
        started = server.Start(options, error);
    }
    // Accepts until `clients` are connected or the time is up, running no request.
    bool WaitConnected(size_t clients) {
        test::WaitUntil([&] { return server.ClientCount() >= clients; }, [&] { server.Poll(5); });
        return server.ClientCount() == clients;
    }
    TempDir dir;
    std::vector<std::string> ran;
    TRemoteServer server;
    bool started = false;
};

TEST(RemoteServer, APassServesOneLineOfEachClientInTurn) {
    RecordingServer rs;
    ASSERT_TRUE(rs.started);
    Client a = Client::Unix(rs.server.SocketPath());
    Client b = Client::Unix(rs.server.SocketPath());
    ASSERT_TRUE(rs.WaitConnected(2));
    ASSERT_TRUE(a.Send(rs.server, "a1\na2\na3\n"));
    ASSERT_TRUE(b.Send(rs.server, "b1\nb2\n"));
    for (int i = 0; i < 50; ++i) rs.server.Poll(2);  // both clients' lines are read, none run
    ASSERT_TRUE(rs.ran.empty());
    EXPECT_TRUE(rs.server.ServePass());
    EXPECT_EQ(rs.ran, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_TRUE(rs.server.ServePass());
    EXPECT_FALSE(rs.server.ServePass());  // b has nothing left: a's last line is served alone
    EXPECT_EQ(rs.ran, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3"}));
    EXPECT_FALSE(rs.server.ServePass());
    EXPECT_EQ(a.Reply(rs.server), "a1");
    EXPECT_EQ(b.Reply(rs.server), "b1");
}

// A client that sends without end and never reads: the others' lines wait for one line of it at most,
// and it is cut off once its unread replies pass the bound, its waiting lines not run.
TEST(RemoteServer, AFloodingClientThatDoesNotReadDelaysNobodyAndIsCutOff) {
    constexpr size_t kBound = 64 * 1024;
    RecordingServer rs(kBound, 1000);
    ASSERT_TRUE(rs.started);
    Client flood = Client::Unix(rs.server.SocketPath());
    Client polite = Client::Unix(rs.server.SocketPath());
    ASSERT_TRUE(rs.WaitConnected(2));
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "f\n";
    ASSERT_TRUE(flood.Send(rs.server, lines));  // more than one read of the server takes in
    rs.server.Poll(0);
    ASSERT_TRUE(rs.server.HasPendingRequests());

    for (int round = 0; round < 3; ++round) {
        const size_t before = rs.ran.size();
        ASSERT_TRUE(polite.Send(rs.server, "p\n"));
        std::optional<std::string> reply;
        test::WaitUntil([&] { return reply.has_value(); },
                        [&] {
                            rs.server.ServeReadable();
                            reply = polite.ReplyIfThere();
                        });
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->substr(0, 1), "p");
        // Only the lines of the passes it waited for ran before it: one of the flooder's per pass.
        EXPECT_LE(std::count(rs.ran.begin() + static_cast<std::ptrdiff_t>(before), rs.ran.end(), "f"), 2);
    }

    const auto until = Clock::now() + std::chrono::seconds(10);
    while (rs.server.ClientCount() == 2 && Clock::now() < until) {
        flood.Send(rs.server, "f\n");
        rs.server.ServeReadable();
    }
    ASSERT_EQ(rs.server.ClientCount(), 1u);
    // Cut off once the replies it left unread passed the bound: far fewer lines ran than it sent.
    const auto floodRan = std::count(rs.ran.begin(), rs.ran.end(), "f");
    EXPECT_GT(static_cast<size_t>(floodRan) * 1000, kBound);
    EXPECT_LT(floodRan, 2000);
    for (int i = 0; i < 10; ++i) rs.server.ServeReadable();
    EXPECT_EQ(std::count(rs.ran.begin(), rs.ran.end(), "f"), floodRan);
    EXPECT_EQ(polite.Request(rs.server, "still here").substr(0, 10), "still here");
}

TEST(RemoteServer, RequestsNeverRunNestedInsideAnotherRequest) {
    TempDir dir;
    std::vector<std::string> order;
    TRemoteServer* self = nullptr;
    Client* other = nullptr;
    TRemoteServer server([&](const std::string& line) {
        order.push_back(line + " begins");
        if (line == "WAIT") {
            // A wait for the instrument keeps the sockets moving; what arrives meanwhile waits its turn.
            other->Send(*self, "OTHER\n");
            for (int i = 0; i < 5; ++i) {
                self->Poll(5);
                self->ServeRequests();
            }
        }
        order.push_back(line + " ends");
        return line;
    });
    self = &server;
    TRemoteServerOptions options;
    options.SocketDir = dir.Path() + "/s";
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;
    Client a = Client::Unix(server.SocketPath());
    Client b = Client::Unix(server.SocketPath());
    other = &b;
    EXPECT_EQ(a.Request(server, "WAIT"), "WAIT");
    EXPECT_EQ(b.Reply(server), "OTHER");
    EXPECT_EQ(order, (std::vector<std::string>{"WAIT begins", "WAIT ends", "OTHER begins", "OTHER ends"}));
}

TEST_F(RemoteServerTest, TcpOnLoopbackServesTheSameLanguage) {
    TRemoteServerOptions options;
    options.TcpPort = 0;
    StartServer(options);
    ASSERT_GT(Server().TcpPort(), 0);
    Client c = Client::Tcp(Server().TcpPort());
    ASSERT_TRUE(c.Connected());
    ASSERT_TRUE(c.Send(Server(), "Test:Mode B\r\n"));
    EXPECT_EQ(c.Request(Server(), "Test:Mode?"), "TEST:MODE B");
    EXPECT_TRUE(state.Core.RemoteClientsConnected());
    // The guarded connect refuses anything but loopback in tests.
    EXPECT_EQ(ConnectTcp("10.1.2.3", static_cast<uint16_t>(Server().TcpPort()), 100).fd, -1);
}

// The clients are named by the program that holds each connection (here this test's own process, over the
// Unix socket and over TCP), for the message that tells the user what keeps the program open.
TEST_F(RemoteServerTest, TheConnectedClientsAreNamedByTheirProgramAndProcess) {
    TRemoteServerOptions options;
    options.TcpPort = 0;
    StartServer(options);
    EXPECT_TRUE(Server().ClientDescriptions().empty());
    Client u = Client::Unix(Server().SocketPath());
    u.Request(Server(), "Test:Flag?");
    Client t = Client::Tcp(Server().TcpPort());
    ASSERT_TRUE(t.Connected());
    t.Request(Server(), "Test:Flag?");
    std::string comm;
    {
        std::ifstream in("/proc/self/comm");
        std::getline(in, comm);
    }
    const std::string process = comm + " (process " + std::to_string(::getpid());
    const std::vector<std::string> who = Server().ClientDescriptions();
    ASSERT_EQ(who.size(), 2u);
    EXPECT_EQ(who[0], process + ")");
    EXPECT_EQ(who[1].rfind(process + ", TCP port ", 0), 0u) << who[1];
    u.Close();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Server().ClientCount() > 1 && Clock::now() < deadline) Server().Poll(10);
    EXPECT_EQ(Server().ClientDescriptions().size(), 1u);
}

// A port another program holds first leaves the owner's socket served all the same.
TEST_F(RemoteServerTest, ATakenTcpPortLeavesTheUnixSocketServed) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(holder, 4), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    const int port = ntohs(sa.sin_port);
    TRemoteServerOptions options;
    options.TcpPort = port;
    std::string error;
    ASSERT_TRUE(StartRemoteServer(state, options, error)) << error;
    EXPECT_TRUE(Server().Listening());
    EXPECT_EQ(Server().TcpPort(), -1);
    EXPECT_EQ(Server().TcpError(), "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
    Client c = Client::Unix(Server().SocketPath());
    EXPECT_EQ(c.Request(Server(), "Test:Flag?"), "TEST:FLAG OFF");
    ::close(holder);
}

// Lines of the kernel's table as it shows them: a listener on 5025, the program's accepted ends, a
// client of root's (36216), one of "nobody" (36222, listed after the program's end of it), one that has
// ended (TIME_WAIT, 36232: no inode, and 0 in the user column), one IPv6 client through the mapped
// address (36230, in the IPv6 table).
TEST(RemoteServer, TheUserOfATcpClientIsReadFromTheKernelsTable) {
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the fixture's addresses are little-endian";
    const std::string v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:13A1 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 702047 1 "
        "00000000b0c77ebb 100 0 0 10 0\n"
        "   1: 0100007F:13A1 0100007F:8D7E 01 00000000:00000000 00:00000000 00000000     0        0 702051 1 "
        "000000008ae70a00 20 0 0 10 -1\n"
        "   2: 0100007F:8D78 0100007F:13A1 01 00000000:00000000 00:00000000 00000000     0        0 702048 2 "
        "00000000f617a1bf 20 0 0 10 -1\n"
        "   3: 0100007F:8D7E 0100007F:13A1 01 00000000:00000000 00:00000000 00000000 65534        0 702050 2 "
        "000000007cb1d35e 20 0 0 10 -1\n"
        "   4: 0100007F:8D88 0100007F:13A1 06 00000000:00000000 03:0000175C 00000000     0        0 0 3 "
        "0000000002df4461\n"
        "   5: 0100007F:13A1 0100007F:8D78 01 00000000:00000000 00:00000000 00000000     0        0 702049 1 "
        "0000000015d21e08 20 0 0 10 -1\n"
        "   6: 0100007F:8D90 0100007F:13A1 01 00000000:00000000\n";
    const std::string v6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:8D86 0000000000000000FFFF00000100007F:13A1 01 00000000:00000000 "
        "00:00000000 00000000  1000        0 702052 2 00000000ba9cfb66 20 0 0 10 -1\n"
        "   1: 00000000000000000000000001000000:8D92 00000000000000000000000001000000:13A1 01 00000000:00000000 "
        "00:00000000 00000000  1000        0 702054 2 00000000ba9cfb66 20 0 0 10 -1\n";
    auto end = [](const char* ip, int port) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, ip, &sa.sin_addr);
        return sa;
    };
    const sockaddr_in ours = end("127.0.0.1", 5025);
    struct TCase {
        const std::string& table;
        sockaddr_in peer, ours;
        std::optional<uid_t> want;
        const char* what;
    };
    const TCase cases[] = {
        {v4, end("127.0.0.1", 36216), ours, 0, "root's client"},
        {v4, end("127.0.0.1", 36222), ours, 65534, "the client's line, not the program's end of it"},
        {v4, end("127.0.0.1", 36232), ours, std::nullopt, "an ended socket tells no user"},
        {v4, end("127.0.0.1", 36144), ours, std::nullopt, "not in the table"},
        {v4, end("127.0.0.2", 36216), ours, std::nullopt, "another address"},
        {v4, end("127.0.0.1", 36216), end("127.0.0.1", 5026), std::nullopt, "connected elsewhere"},
        {v4, end("127.0.0.1", 36240), ours, std::nullopt, "a line cut short"},
        {v4, end("127.0.0.1", 36230), ours, std::nullopt, "an IPv6 client is in the other table"},
        {v6, end("127.0.0.1", 36230), ours, 1000, "IPv6 through the mapped address"},
        {v6, end("0.0.0.1", 36242), end("0.0.0.1", 5025), std::nullopt, "IPv6 not mapped"},
        {"", end("127.0.0.1", 36216), ours, std::nullopt, "no table"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FindTcpPeerOwner(c.table, c.peer, c.ours), c.want) << c.what;
}

// The TCP port serves the program's own user only: another user's client gets an error line and is
// closed, its line never run, while the owner's clients are served.
TEST_F(RemoteServerTest, AnotherUsersTcpClientIsAnsweredWithAnErrorAndClosed) {
    if (::geteuid() != 0) GTEST_SKIP() << "a client of another user needs the test to run as root";
    TRemoteServerOptions options;
    options.TcpPort = 0;
    StartServer(options);
    const int port = Server().TcpPort();
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As "nobody": send a set, then pass on all that comes back until the server closes.
        ::close(out[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ConnectTcp("127.0.0.1", static_cast<uint16_t>(port), 5000).fd;
        if (fd < 0) ::_exit(4);
        const char line[] = "Test:Flag ON\n";
        if (::send(fd, line, sizeof line - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof line - 1)) ::_exit(5);
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) ::_exit(6);
            char buf[256];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0) ::_exit(7);
            if (n == 0) ::_exit(0);
            if (::write(out[1], buf, static_cast<size_t>(n)) != n) ::_exit(8);
        }
    }
    ::close(out[1]);
    std::string got;
    for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
        Server().Poll(5);
        Server().ServeRequests();
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) continue;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(got, "ERROR: this port serves only the user who runs the program\n");
    for (int i = 0; i < 20; ++i) {
        Server().Poll(5);
        Server().ServeRequests();
    }
    EXPECT_FALSE(flag->GetValueForProgram());
    EXPECT_EQ(Server().ClientCount(), 0u);
    Client own = Client::Tcp(port);
    EXPECT_EQ(own.Request(Server(), "Test:Flag?"), "TEST:FLAG OFF");
}

// TCP clients that send nothing must not lock the owner out, however many there are. Each new one takes
// the slot of the longest silent, so the last 64 to connect are the ones left.
TEST_F(RemoteServerTest, TcpClientsNeverTakeTheOwnersSlots) {
    TRemoteServerOptions options;
    options.TcpPort = 0;
    options.TcpFirstLineMs = 600 * 1000;  // none of them is closed for its silence during the test
    StartServer(options);
    std::vector<Client> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(Client::Tcp(Server().TcpPort()));
        ASSERT_TRUE(idle.back().Connected()) << i;
    }
    test::WaitUntil([&] { return Server().ClientCount() >= 64; }, [&] { Server().Poll(5); });
    ASSERT_EQ(Server().ClientCount(), 64u);  // every TCP slot taken
    Client owner = Client::Unix(Server().SocketPath());
    ASSERT_TRUE(owner.Connected());
    EXPECT_EQ(owner.Request(Server(), "Test:Flag?", 30000), "TEST:FLAG OFF");
    auto ended = [&] { return std::count_if(idle.begin(), idle.end(), [](Client& c) { return c.EndSeen(); }); };
    for (auto until = Clock::now() + std::chrono::seconds(30); ended() < 136 && Clock::now() < until;) Server().Poll(5);
    EXPECT_EQ(Server().ClientCount(), 65u);
    for (size_t i = 0; i < idle.size(); ++i) EXPECT_EQ(idle[i].EndSeen(), i < 136) << i;
}

// When the TCP slots are full, a new client takes the slot of the one that has been silent longest
// among those that completed no line (bytes of a line count as speaking); one that has completed a
// line keeps its slot, and when all of them have, a new client waits until a slot frees.
TEST_F(RemoteServerTest, ANewTcpClientTakesTheSlotOfTheLongestSilentOneWithoutALine) {
    TRemoteServerOptions options;
    options.TcpPort = 0;
    options.MaxTcpClients = 3;
    options.TcpFirstLineMs = 600 * 1000;
    StartServer(options);
    const int port = Server().TcpPort();
    auto pump = [&](int ms) {
        for (auto until = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < until;) {
            Server().Poll(2);
            Server().ServeRequests();
        }
    };
    auto connect = [&](size_t clients) {
        Client c = Client::Tcp(port);
        test::WaitUntil([&] { return Server().ClientCount() >= clients; }, [&] { Server().Poll(2); });
        return c;
    };
    auto closedWithin = [&](Client& c, int ms) {
        for (auto until = Clock::now() + std::chrono::milliseconds(ms); !c.EndSeen() && Clock::now() < until;) pump(5);
        return c.EndSeen();
    };

    Client talked = Client::Tcp(port);
    ASSERT_EQ(talked.Request(Server(), "Header OFF;Test:Flag?"), "OFF");
    Client older = connect(2);
    Client newer = connect(3);
    ASSERT_EQ(Server().ClientCount(), 3u);
    pump(5);
    ASSERT_TRUE(older.Send(Server(), "Test:Flag O"));  // begins a line: it is no longer the most silent
    pump(20);

    Client third = Client::Tcp(port);
    EXPECT_TRUE(closedWithin(newer, 3000)) << "silent since its accept, longer than the one that spoke";
    EXPECT_FALSE(older.EndSeen());
    Client fourth = Client::Tcp(port);
    EXPECT_TRUE(closedWithin(older, 3000));
    EXPECT_FALSE(third.EndSeen());
    EXPECT_FALSE(talked.EndSeen());
    EXPECT_EQ(Server().ClientCount(), 3u);
    EXPECT_FALSE(flag->GetValueForProgram()) << "a half line never runs";

    // Every slot holder has now completed a line: the next client waits for a slot.
    EXPECT_EQ(third.Request(Server(), "Test:Flag?"), "OFF");
    EXPECT_EQ(fourth.Request(Server(), "Test:Flag?"), "OFF");
    Client waiting = Client::Tcp(port);
    ASSERT_TRUE(waiting.Send(Server(), "Test:Flag?\n"));
    pump(200);
    EXPECT_EQ(waiting.ReplyIfThere(), std::nullopt);
    EXPECT_FALSE(waiting.EndSeen());
    EXPECT_EQ(talked.Request(Server(), "Test:Flag?"), "OFF");
    talked.Close();
    EXPECT_EQ(waiting.Reply(Server()), "OFF");
}

// 200 connections that say nothing, each opened again as soon as it is closed, hold the queue full; a
// client that sends its line at once is still answered (the bound is a generous one, not a goal).
TEST_F(RemoteServerTest, ATcpClientIsAnsweredAmongIdleConnectionsReopenedAsTheyClose) {
    TRemoteServerOptions options;
    options.TcpPort = 0;
    options.TcpFirstLineMs = 600 * 1000;  // only taking their slots can make room
    StartServer(options);
    const int port = Server().TcpPort();
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};
    std::thread crowd([&] {
        std::vector<std::optional<Client>> idle(200);
        for (auto& c : idle) c.emplace(Client::Tcp(port));
        while (!stop) {
            for (auto& c : idle) {
                if (c->Connected() && !c->EndSeen()) continue;
                c.reset();
                c.emplace(Client::Tcp(port));
                ++reopened;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (auto until = Clock::now() + std::chrono::seconds(30); reopened < 400 && Clock::now() < until;) {
        Server().Poll(5);
        Server().ServeRequests();
    }
    EXPECT_GE(reopened, 400);
    const auto t0 = Clock::now();
    Client c = Client::Tcp(port);
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.Request(Server(), "Test:Flag?", 5000), "TEST:FLAG OFF");
    RecordProperty("reply_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count()));
    stop = true;
    crowd.join();
}

// A TCP client that completes no line soon after it connects is closed, and its slot goes to the next
// one; the owner's Unix-socket client, idle as long, stays.
TEST_F(RemoteServerTest, TcpClientsThatCompleteNoLineAreClosedAndTheQueueMovesOn) {
    TRemoteServerOptions options;
    options.TcpPort = 0;
    options.TcpFirstLineMs = 100;
    StartServer(options);
    Client owner = Client::Unix(Server().SocketPath());
    ASSERT_EQ(owner.Request(Server(), "Header OFF;Test:Flag?"), "OFF");
    std::vector<Client> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(Client::Tcp(Server().TcpPort()));
        ASSERT_TRUE(idle.back().Connected()) << i;
        // Half of them begin a line and never end it.
        if (i % 2) {
            ASSERT_TRUE(idle.back().Send(Server(), "Test:Flag O"));
        }
    }
    Client late = Client::Tcp(Server().TcpPort());
    ASSERT_TRUE(late.Connected());
    EXPECT_EQ(late.Request(Server(), "Test:Flag ON;Flag?", 60000), "ON");
    const auto until = Clock::now() + std::chrono::seconds(60);
    auto ended = [&] { return std::count_if(idle.begin(), idle.end(), [](Client& c) { return c.EndSeen(); }); };
    while (ended() < 200 && Clock::now() < until) {
        Server().Poll(5);
        Server().ServeRequests();
    }
    EXPECT_EQ(ended(), 200);
    EXPECT_TRUE(flag->GetValueForProgram());  // no half line ran
    EXPECT_EQ(owner.Request(Server(), "Test:Flag?"), "ON");
}

// Once a TCP client has sent a line, the longer limit applies: it is closed after that long without a
// line, while one that has sent none yet keeps its first-line time.
TEST_F(RemoteServerTest, ATcpClientIdleAfterItsLinesIsClosed) {
    TRemoteServerOptions options;
    options.TcpPort = 0;
    options.TcpFirstLineMs = 600 * 1000;
    options.TcpIdleMs = 200;
    StartServer(options);
    Client silent = Client::Tcp(Server().TcpPort());
    Client talked = Client::Tcp(Server().TcpPort());
    ASSERT_EQ(talked.Request(Server(), "Test:Flag?"), "TEST:FLAG OFF");
    EXPECT_TRUE(talked.ClosedByServer(Server(), 30000));
    EXPECT_FALSE(silent.EndSeen());
    EXPECT_EQ(Server().ClientCount(), 1u);
}

TEST_F(RemoteServerTest, SocketIsPrivateAndRemovedWhenStopped) {
    std::filesystem::create_directories(SocketDir());
    ::chmod(SocketDir().c_str(), 0755);
    StartServer();
    struct stat st {};
    ASSERT_EQ(::stat(Server().SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(SocketDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string path = Server().SocketPath();
    Server().Stop();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(RemoteServerTest, SecondCopyServesBesideTheFirstAndStaleSocketsAreReplaced) {
    StartServer();
    TRemoteServer second([](const std::string& l) { return l; });
    TRemoteServerOptions options;
    options.Instrument = "LAN_IP=127.0.0.5/../x";
    std::string error;
    ASSERT_TRUE(second.Start(options, error)) << error;
    EXPECT_EQ(second.SocketPath(), SocketDir() + "/remote-LAN_IP_127.0.0.5_.._x.sock");
    TRemoteServer third([](const std::string& l) { return l; });
    EXPECT_FALSE(third.Start(options, error));
    EXPECT_NE(error.find("already serves"), std::string::npos) << error;
    Client c = Client::Unix(second.SocketPath());
    EXPECT_EQ(c.Request(second, "hello"), "hello");

    // A socket file left by a copy that ended without removing it.
    Server().Stop();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        const std::string path = SocketDir() + "/remote.sock";
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
        ::close(fd);
    }
    TRemoteServer fresh([](const std::string& l) { return l; });
    ASSERT_TRUE(fresh.Start({}, error)) << error;
    EXPECT_EQ(fresh.SocketPath(), SocketDir() + "/remote.sock");
}

TEST_F(RemoteServerTest, OtherFilesAtTheSocketPathAreLeftAlone) {
    TempDir::WriteFile(SocketDir() + "/remote.sock", "not a socket");
    TRemoteServer server([](const std::string& l) { return l; });
    std::string error;
    EXPECT_FALSE(server.Start({}, error));
    EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
    EXPECT_EQ(TempDir::ReadFile(SocketDir() + "/remote.sock"), "not a socket");
    EXPECT_FALSE(server.Listening());
}

TEST(RemoteServer, SocketFolderFallsBackToTmpPerUser) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(DefaultRemoteSocketDir(), "/tmp/zarnsample-" + std::to_string(::getuid()));
    ScopedEnv set("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(DefaultRemoteSocketDir(), "/run/user/4242/zarnsample");
}

TEST(RemoteServer, TcpPortOption) {
    const std::pair<const char*, int> cases[] = {{"5025", 5025}, {"1", 1}, {"65535", 65535}, {"0", -1},
                                                 {"65536", -1},  {"", -1}, {"50x", -1},      {"-3", -1}};
    for (const auto& [text, want] : cases) {
        uint16_t port = 0;
        std::string error;
        const bool ok = ParseRemoteTcpPort(text, port, error);
        EXPECT_EQ(ok, want > 0) << text;
        if (ok) {
            EXPECT_EQ(port, want);
        } else {
            EXPECT_NE(error.find("--remote-tcp"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zs
