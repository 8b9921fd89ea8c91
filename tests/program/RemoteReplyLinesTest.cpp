// Which lines answer: a script that reads one line per query line stays in step with the program.
#include <gtest/gtest.h>

#include <string>

#include "core/RemoteServer.h"
#include "program/ProgramState.h"
#include "program/StartedProgram.h"
#include "support/RemoteClient.h"

namespace zs {
namespace {

// Branches whose settings are all disabled on a fresh start list nothing; their query still answers a
// line, the empty one, and the query after it gets its own reply, not the one before.
TEST(RemoteReplyLines, AQueryLineAnswersALineEvenWhenItsReplyIsEmpty) {
    WithStartedProgram([](TProgramState& st) {
        std::string error;
        ASSERT_TRUE(StartRemoteServer(st, {}, error)) << error;
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient c = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(c.Connected());
        for (const char* header : {"OFF", "ON"}) {
            SCOPED_TRACE(header);
            ASSERT_TRUE(c.Send(server, std::string("Header ") + header + "\n"));
            const std::string scale = header[1] == 'F' ? "100 mV/div" : "CH1:SCALE 100 mV/div";
            for (const char* query : {"Limit?", "Limit1?", "Limit4?", "Zoom1?", "Zoom4?"}) {
                SCOPED_TRACE(query);
                ASSERT_TRUE(c.Send(server, std::string(query) + "\n"));
                EXPECT_EQ(c.Reply(server), std::optional<std::string>(""));
                EXPECT_EQ(c.Request(server, "Ch1:Scale?"), scale);
            }
            // With Header off "Zooms?" lists nothing either; with it on, its button's name.
            ASSERT_TRUE(c.Send(server, "Zooms?\n"));
            EXPECT_TRUE(c.Reply(server).has_value());
            EXPECT_EQ(c.Request(server, "Ch1:Scale?"), scale);
        }
        // A line of sets has nothing to say and sends nothing: the next reply is the query's.
        ASSERT_TRUE(c.Send(server, "Header OFF\nCh1:Scale 0.2;:Ch1:Scale 0.1\n"));
        EXPECT_EQ(c.Request(server, "Ch1:Scale?"), "100 mV/div");
        server.Stop();
    });
}

}  // namespace
}  // namespace zs
