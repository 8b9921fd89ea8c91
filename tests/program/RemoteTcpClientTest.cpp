// The program's TCP remote socket driven the way a plain script's socket drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/RemoteServer.h"
#include "program/ProgramState.h"
#include "program/StartedProgram.h"
#include "support/RemoteClient.h"

namespace zs {
namespace {

using Clock = std::chrono::steady_clock;

// A client that keeps Nagle on holds its query back until its set is acknowledged, and a set sends no
// reply to carry the ACK: the program has to acknowledge at once, or each set and query waits for the
// delayed ACK (40 ms or more).
TEST(RemoteTcpClient, ASetThenAQueryFromANagleClientIsNotHeldByTheDelayedAck) {
    WithStartedProgram([](TProgramState& st) {
        TRemoteServerOptions options;
        options.TcpPort = 0;
        std::string error;
        ASSERT_TRUE(StartRemoteServer(st, options, error)) << error;
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient c = test::RemoteClient::Tcp(server.TcpPort());
        ASSERT_TRUE(c.Connected());
        c.KeepNagle();
        // Queries and their replies first, so that the connection is in its interactive ACK mode.
        ASSERT_EQ(c.Request(server, "Header OFF;Ch1:Scale?"), "100 mV/div");
        for (int i = 0; i < 5; ++i) ASSERT_EQ(c.Request(server, "Ch1:Scale?"), "100 mV/div");

        // Every round held by a delayed ACK takes 40 ms or more; the fastest of them tells, however long a
        // loaded machine makes the others.
        constexpr int kRounds = 20;
        auto fastest = Clock::duration::max();
        for (int i = 0; i < kRounds; ++i) {
            const bool odd = i % 2 != 0;
            const auto t0 = Clock::now();
            ASSERT_TRUE(c.Send(server, odd ? "Ch1:Scale 0.1\n" : "Ch1:Scale 0.2\n"));
            ASSERT_EQ(c.Request(server, "Ch1:Scale?", 30000), odd ? "100 mV/div" : "200 mV/div");
            fastest = std::min(fastest, Clock::now() - t0);
        }
        EXPECT_LT(fastest, std::chrono::milliseconds(30));
        server.Stop();
    });
}

}  // namespace
}  // namespace zs
