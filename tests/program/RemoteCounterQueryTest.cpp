// The trigger counter's queries from remote clients on the demo program: a measurement waits for the
// counter without holding the program, so another client is answered meanwhile; a whole-branch query
// answers the last value at once; and no pause of the program blocks while a client's line runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/RemoteServer.h"
#include "program/ProgramState.h"
#include "program/StartedProgram.h"
#include "signal/AcqSettingsHooks.h"
#include "support/RemoteClient.h"

namespace zs {
namespace {

// Frequency in Hz of a counter reply: " F=100 MHz" or "100.000000 MHz".
double FrequencyOf(const std::string& reply) {
    const size_t at = reply.find_first_of("0123456789");
    if (at == std::string::npos) return -1;
    size_t used = 0;
    double v = std::stod(reply.substr(at), &used);
    const std::string unit = reply.substr(at + used);
    if (unit.find('G') != std::string::npos)
        v *= 1e9;
    else if (unit.find('M') != std::string::npos)
        v *= 1e6;
    else if (unit.find('k') != std::string::npos)
        v *= 1e3;
    return v;
}

TEST(RemoteCounterQuery, ACountersWaitHoldsNoOtherClientAndNoPauseBlocksWhileALineRuns) {
    WithStartedProgram([](TProgramState& st) {
        for (const char* cmd :
             {"Header OFF", "GSS:Ch1:Generator A", "GSS:Ch1:Output Clock", "GSS:A:Horiz:Frequency 1e8",
              "GSS:A:Vert:Ch1:Amplitude 0.4", "Trig:Analog:Source Ch1", "Trig:Analog:Ch1:Level 0"})
            Remote(st, cmd);
        Acquire(st, 3);
        // Stopped: the fresh measurement of "Trig:Freq:Meas" is made (while acquiring it answers the last).
        Remote(st, "*RunControl Stop");
        TickUntil(st, [&] { return !st.Instrument.AcqStreamingFlag; });
        ASSERT_FALSE(st.Instrument.AcqStreamingFlag);
        // Every pause of the program fails the test while a client's line runs.
        int pausedInLine = 0;
        auto watch = [&](std::function<void(int)>& pause) {
            pause = [&, inner = pause](int ms) {
                if (st.Core.RemoteLineRunning) {
                    ++pausedInLine;
                    return;
                }
                if (inner) inner(ms);
            };
        };
        watch(st.Signal.AcqHooks->Link.Sleep);
        watch(st.Instrument.Acq.Engine.Sleep);

        std::string error;
        ASSERT_TRUE(StartRemoteServer(st, {}, error)) << error;
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient counting = test::RemoteClient::Unix(server.SocketPath());
        test::RemoteClient other = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(counting.Connected() && other.Connected());

        for (const char* query : {"Trig:GetFreq? 200", "Trig:Freq:Meas?"}) {
            SCOPED_TRACE(query);
            ASSERT_TRUE(counting.Send(server, std::string(query) + "\n"));
            ASSERT_TRUE(other.Send(server, "Ch1:Scale?\n"));
            for (int i = 0; i < 20; ++i) server.Poll(1);  // both lines read, none run
            server.ServePass();
            EXPECT_EQ(other.ReplyIfThere(), "100 mV/div") << "answered while the counter measures";
            EXPECT_EQ(counting.ReplyIfThere(), std::nullopt) << "the counter is looked at 10 ms after its start";
            const std::string reply = counting.Reply(server, 10000).value_or("<none>");
            EXPECT_NEAR(FrequencyOf(reply), 1e8, 1e5) << reply;
        }

        // The branch lists the last measured value, in the first pass.
        ASSERT_TRUE(counting.Send(server, "Trig?\n"));
        for (int i = 0; i < 20; ++i) server.Poll(1);
        server.ServePass();
        const auto all = counting.ReplyIfThere();
        ASSERT_TRUE(all.has_value()) << "a whole-branch query waits for no measurement";
        EXPECT_NE(all->find(" F=100 MHz;"), std::string::npos) << *all;
        EXPECT_EQ(pausedInLine, 0);
        server.Stop();
    });
}

}  // namespace
}  // namespace zs
