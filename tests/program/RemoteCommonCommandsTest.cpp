// The commands VISA tools send first, over the program's socket: "*IDN?" says who the instrument is,
// "*OPC?" and "*WAI" wait for the operations their connection started without holding anybody, and
// "*ESR?" and "*CLS" give and clear the connection's event status.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/Autoscale.h"
#include "calibration/CalibrationState.h"
#include "common/TextUtil.h"
#include "core/CommonCommands.h"
#include "core/MainCommands.h"
#include "core/RemoteServer.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartedProgram.h"
#include "support/RemoteClient.h"

namespace zs {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream s(text);
    for (std::string part; std::getline(s, part, sep);) parts.push_back(part);
    return parts;
}

// The program's main loop as far as a client sees it: its sockets, its passes and the acquisition steps.
void Turn(TProgramState& st) {
    st.Core.Remote->Poll(1);
    st.Core.Remote->ServeRequests();
    MainAcquisitionTick(st);
}

// The client's next reply while the program runs on; nothing when none came within `bound`.
std::optional<std::string> ReplyWhileRunning(TProgramState& st, test::RemoteClient& c,
                                             std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    for (const auto until = Clock::now() + bound; Clock::now() < until;) {
        if (auto r = c.ReplyIfThere()) return r;
        Turn(st);
    }
    return c.ReplyIfThere();
}

void StopAcquiring(TProgramState& st) {
    Remote(st, "*RunControl Stop");
    for (const auto until = Clock::now() + std::chrono::seconds(20);
         Clock::now() < until && (st.Instrument.AcqStreamingFlag || st.Instrument.Acq.AfterAcquisitionPending);)
        MainAcquisitionTick(st);
    ASSERT_FALSE(st.Instrument.AcqStreamingFlag);
}

void StartServer(TProgramState& st) {
    std::string error;
    ASSERT_TRUE(StartRemoteServer(st, {}, error)) << error;
}

TEST(RemoteCommonCommands, IdnAnswersMakerModelSerialAndVersionWhateverTheHeader) {
    WithStartedProgram([](TProgramState& st) {
        ASSERT_NO_FATAL_FAILURE(StartServer(st));
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient c = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(c.Connected());
        const TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
        for (const char* header : {"ON", "OFF"}) {
            SCOPED_TRACE(header);
            ASSERT_TRUE(c.Send(server, std::string("Header ") + header + "\n"));
            const std::vector<std::string> fields = Split(c.Request(server, "*IDN?"), ',');
            ASSERT_EQ(fields.size(), 4u);
            EXPECT_EQ(fields[0], "Korvane");
            EXPECT_EQ(fields[1], GetCurrentModelName(st));
            EXPECT_EQ(fields[2], id.SerNo);
            EXPECT_EQ(fields[3], "4.2.2") << "the demo's software version, " << id.FW_Ver.Name;
            // Where it stands in a line it is found all the same, and the branch goes on after it.
            const std::string line = c.Request(server, "Ch1:Scale?;*IDN?;Offset?");
            EXPECT_NE(line.find(IdentificationReply(st)), std::string::npos) << line;
            EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        }
        EXPECT_EQ(c.Request(server, "*IDN 5"), "ERROR");
        server.Stop();
    });
}

// A Single and its results in one round trip: "*OPC?" answers once the record's measurements are in, and
// meanwhile another client is answered as usual and its own "*OPC?" waits for nobody's Single.
TEST(RemoteCommonCommands, OpcAnswersOnceTheSinglesResultsAreInWhileOthersAreServed) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        ASSERT_NO_FATAL_FAILURE(StopAcquiring(st));
        const std::string answer = Remote(st, "GSS:Ch1:Generator?");
        const std::string generator = answer.substr(answer.find_last_of(' ') + 1);
        // Real-time sampling: each Single writes its whole record.
        Remote(st, "INSTR:TimeBase:SampleModeSet RealTime;:INSTR:TimeBase:RecLen 4000");
        Remote(st, "Meas:Display Param;:Meas:Ch1:YParam Mean ON;:Wfm:Source Ch1");
        ASSERT_NO_FATAL_FAILURE(StartServer(st));
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient single = test::RemoteClient::Unix(server.SocketPath());
        test::RemoteClient other = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(single.Connected() && other.Connected());

        for (const double offset : {0.15, -0.15, 0.05}) {
            SCOPED_TRACE(offset);
            Remote(st, "GSS:" + generator + ":Vert:Ch1:Offset " + std::to_string(offset));
            ASSERT_TRUE(single.Send(server, "*RunControl Single;*OPC?\n"));
            // The line has run up to its "*OPC?": no step has acquired anything, so nothing is answered.
            for (int i = 0; i < 10; ++i) server.Poll(1);
            server.ServeRequests();
            EXPECT_EQ(GetRunControlState(st), rcsSingle);
            EXPECT_EQ(single.ReplyIfThere(), std::nullopt);

            // The other client meanwhile: answered within the bound, and it started no operation.
            int answered = 0;
            std::optional<std::string> done;
            while (!done) {
                ASSERT_TRUE(other.Send(server, answered % 2 ? "*OPC?\n" : "Ch1:Scale?\n"));
                const auto asked = Clock::now();
                const std::optional<std::string> r = ReplyWhileRunning(st, other, std::chrono::seconds(2));
                ASSERT_TRUE(r.has_value()) << "the other client waited " << answered;
                EXPECT_EQ(*r, answered % 2 ? "1" : "100 mV/div");
                EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2));
                ++answered;
                done = single.ReplyIfThere();
                if (!done && answered > 2000) FAIL() << "the Single did not end";
                if (!done) done = ReplyWhileRunning(st, single, std::chrono::milliseconds(1));
            }
            EXPECT_EQ(*done, "1");
            EXPECT_GE(answered, 1);
            EXPECT_EQ(GetRunControlState(st), rcsStop);
            EXPECT_FALSE(st.Instrument.Acq.AfterAcquisitionPending) << "the reply came before the record's results";

            // What is asked right after is the record's: its measured mean is the mean of its points, and
            // it follows the generator's offset.
            const std::string data = single.Request(server, "Wfm:Data?");
            std::vector<double> points;
            for (const std::string& v : Split(data, ','))
                if (const double x = std::stod(v); x > -3.4e38) points.push_back(x);
            ASSERT_EQ(points.size(), 4000u) << data.substr(0, 200);
            const double mean = std::accumulate(points.begin(), points.end(), 0.0) / static_cast<double>(points.size());
            EXPECT_NEAR(mean, offset, 0.03);
            const std::string measured = single.Request(server, "Meas:Res? 1");
            const size_t number = measured.find_first_of("-0123456789");
            ASSERT_NE(number, std::string::npos) << measured;
            double value = std::stod(measured.substr(number));
            if (measured.find(" mV", number) != std::string::npos) value *= 1e-3;
            EXPECT_NEAR(value, mean, 0.002) << measured;
        }
        server.Stop();
    });
}

// The waiting client's reply, while another client asks and is answered within a bound all along; the
// other client's "*OPC?" waits for nobody's operation. `answered` counts the other client's replies.
std::optional<std::string> ReplyWhileAnotherIsServed(TProgramState& st, test::RemoteClient& waiting,
                                                     test::RemoteClient& other, std::chrono::seconds bound,
                                                     int& answered) {
    TRemoteServer& server = *st.Core.Remote;
    const auto until = Clock::now() + bound;
    for (answered = 0;; ++answered) {
        if (Clock::now() > until) return std::nullopt;
        if (auto r = ReplyWhileRunning(st, waiting, std::chrono::milliseconds(1))) return r;
        const bool opc = answered % 2 == 1;
        EXPECT_TRUE(other.Send(server, opc ? "*OPC?\n" : "Ch1:Scale?\n"));
        const auto sent = Clock::now();
        const std::optional<std::string> r = ReplyWhileRunning(st, other, std::chrono::seconds(2));
        if (!r) {
            ADD_FAILURE() << "the other client got no reply within 2 s";
            return std::nullopt;
        }
        // The scale may change under a running autoscale: the other client reads whatever it is then.
        if (opc)
            EXPECT_EQ(*r, "1");
        else
            EXPECT_NE(r->find("/div"), std::string::npos) << *r;
        EXPECT_LT(Clock::now() - sent, std::chrono::seconds(2));
    }
}

// "*OPC?" waits for what its line started besides a Single: an autoscale, which goes on over the
// acquisition steps after its command has answered, a calibration and a setup recall; the reply comes
// once each has ended, and what the line asks after it reads the settings they left.
TEST(RemoteCommonCommands, OpcWaitsForTheAutoscaleCalibrationAndRecallItsLineStarted) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        for (const char* line : {"GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.37",
                                 "GSS:A:Horiz:Frequency 7.3e6", "Ch1:Scale 0.02"})
            Remote(st, line);
        ASSERT_NO_FATAL_FAILURE(StartServer(st));
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient c = test::RemoteClient::Unix(server.SocketPath());
        test::RemoteClient other = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(c.Connected() && other.Connected());

        ASSERT_TRUE(c.Send(server, "*Autoscale;*OPC?;:Ch1:Scale?\n"));
        for (int i = 0; i < 10; ++i) server.Poll(1);
        server.ServeRequests();
        EXPECT_TRUE(AutoscaleRunning(st));
        EXPECT_EQ(c.ReplyIfThere(), std::nullopt) << "answered before the autoscale ended";
        int answered = 0;
        const std::optional<std::string> done =
            ReplyWhileAnotherIsServed(st, c, other, std::chrono::seconds(60), answered);
        ASSERT_TRUE(done.has_value()) << "the autoscale's \"*OPC?\" was not answered";
        EXPECT_GE(answered, 2) << "the other client was answered while the autoscale ran";
        EXPECT_FALSE(AutoscaleRunning(st));
        EXPECT_EQ(st.Analysis.Autoscale.LastResult, "Ok");
        const std::vector<std::string> fields = Split(*done, ';');
        ASSERT_EQ(fields.size(), 2u) << *done;
        EXPECT_EQ(fields[0], "1");
        EXPECT_EQ(fields[1], Remote(st, "Ch1:Scale?")) << "the scale the autoscale found";
        EXPECT_NE(fields[1], "20 mV/div");

        ASSERT_NO_FATAL_FAILURE(StopAcquiring(st));
        QuietDemoInputs(st);
        struct TCase {
            const char* Line;
            const char* After;  // what the line's last query answers, read again on its own afterwards
        };
        const TCase cases[] = {
            {"Flash:TB:Calibr:Autocal;*OPC?;:FLASH:Calibr:AutocalResult?", "FLASH:Calibr:AutocalResult?"},
            {"Ch1:Scale 0.2;:Save:Setup:RecFact;*OPC?;:Ch1:Scale?", "Ch1:Scale?"},
        };
        for (const TCase& k : cases) {
            SCOPED_TRACE(k.Line);
            ASSERT_TRUE(c.Send(server, std::string(k.Line) + "\n"));
            const std::optional<std::string> r =
                ReplyWhileAnotherIsServed(st, c, other, std::chrono::seconds(120), answered);
            ASSERT_TRUE(r.has_value());
            const std::vector<std::string> f = Split(*r, ';');
            ASSERT_EQ(f.size(), 2u) << *r;
            EXPECT_EQ(f[0], "1");
            EXPECT_EQ(f[1], Remote(st, k.After));
            EXPECT_FALSE(st.Calibration.CalibrationRunning);
            EXPECT_FALSE(st.Core.SaveRecall.Recalling);
            EXPECT_EQ(OperationsUnderWay(st) & ~unsigned{opSingle}, 0u);
        }
        EXPECT_EQ(TrimBlanks(Remote(st, "FLASH:Calibr:AutocalResult?")), "1") << "the calibration completed";
        EXPECT_NE(Remote(st, "Ch1:Scale?").find("100 mV/div"), std::string::npos) << "the factory setup's scale";
        server.Stop();
    });
}

TEST(RemoteCommonCommands, OpcWithNothingStartedAnswersAtOnceAndWaiHoldsTheNextCommand) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        ASSERT_NO_FATAL_FAILURE(StopAcquiring(st));
        ASSERT_NO_FATAL_FAILURE(StartServer(st));
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient c = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(c.Connected());
        // One pass and no acquisition step: what waits for nothing is answered in it.
        for (const char* line : {"*OPC?", "Ch1:Scale 0.1;*OPC?", "*RunControl Run;*OPC?", "*RunControl Stop;*OPC?"}) {
            SCOPED_TRACE(line);
            ASSERT_TRUE(c.Send(server, std::string(line) + "\n"));
            for (int i = 0; i < 10; ++i) server.Poll(1);
            server.ServeRequests();
            EXPECT_EQ(c.ReplyIfThere(), "1");
        }
        ASSERT_NO_FATAL_FAILURE(StopAcquiring(st));
        // Without "*WAI" the query answers while the Single goes on; with it, once it has ended, in the same
        // line and in the next one.
        ASSERT_TRUE(c.Send(server, "*RunControl Single;*RunControl?\n"));
        EXPECT_EQ(ReplyWhileRunning(st, c), "SINGLE");
        EXPECT_EQ(ReplyWhileRunning(st, c, std::chrono::milliseconds(0)), std::nullopt);
        ASSERT_NO_FATAL_FAILURE(StopAcquiring(st));
        for (const char* lines :
             {"*RunControl Single;*WAI;*RunControl?\n", "*RunControl Single;*WAI\n*RunControl?\n"}) {
            SCOPED_TRACE(lines);
            ASSERT_TRUE(c.Send(server, lines));
            EXPECT_EQ(ReplyWhileRunning(st, c), "STOP");
        }
        server.Stop();
    });
}

// "*ESR?" answers the connection's event status as a number and clears it: 1 an operation complete after
// "*OPC", 16 an execution error, 32 a command error; "*CLS" clears it. Each connection has its own.
TEST(RemoteCommonCommands, EsrReportsTheConnectionsEventsAndClearsThem) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        ASSERT_NO_FATAL_FAILURE(StopAcquiring(st));
        ASSERT_NO_FATAL_FAILURE(StartServer(st));
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient c = test::RemoteClient::Unix(server.SocketPath());
        test::RemoteClient other = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(c.Connected() && other.Connected());
        struct TCase {
            const char* Lines;  // sent, their replies dropped
            const char* Esr;
        };
        const TCase cases[] = {
            {"", "0"},
            {"Ch1:Scale?", "0"},
            {"Bogus 5", "32"},
            {"Ch1:Scale?;Bogus?", "32"},
            {"*IDN", "32"},
            {"*OPC", "1"},
            {"Save:Disk:FileName nothere;:Save:M1:LoadFromDsk", "16"},
            {"Bogus;:Save:M1:LoadFromDsk", "48"},
            {"Bogus;*CLS", "0"},
            {"*OPC;Bogus", "33"},
            {"*OPC;*CLS", "0"},
        };
        for (const TCase& k : cases) {
            SCOPED_TRACE(k.Lines);
            if (*k.Lines) {
                ASSERT_TRUE(c.Send(server, std::string(k.Lines) + "\n"));
                while (c.Reply(server, 300)) {}
            }
            EXPECT_EQ(c.Request(server, "*ESR?"), k.Esr);
            EXPECT_EQ(c.Request(server, "*ESR?"), "0") << "the reading clears it";
        }
        ASSERT_TRUE(c.Send(server, "Bogus\n"));
        EXPECT_EQ(c.Reply(server), "ERROR");
        EXPECT_EQ(other.Request(server, "*ESR?"), "0") << "another connection's error";

        // "*OPC" after a Single: the bit comes once the Single has ended.
        ASSERT_TRUE(c.Send(server, "*CLS;*RunControl Single;*OPC\n"));
        EXPECT_EQ(c.Request(server, "*ESR?"), "0");
        for (const auto until = Clock::now() + std::chrono::seconds(20);
             Clock::now() < until && GetRunControlState(st) != rcsStop;)
            Turn(st);
        ASSERT_EQ(GetRunControlState(st), rcsStop);
        EXPECT_EQ(c.Request(server, "*ESR?"), "1");
        server.Stop();
    });
}

}  // namespace
}  // namespace zs
