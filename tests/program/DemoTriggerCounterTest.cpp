// The trigger counter of the demo program reads the frequency of what the simulated generator sends to the
// trigger input, with and without an instrument's answers to ask for.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "display/StatusTexts.h"
#include "instrument/SimGenerator.h"
#include "program/StartedProgram.h"

namespace zs {
namespace {

struct TCounterCase {
    const char* Output;
    double Frequency;  // the generator's
    double Expected;   // what the counter reads
};

// A counter reply, readout or setting in Hz: " F=100 MHz", "33.333000 MHz", "f=55.51 mHz", "100 MEG".
double Hertz(const std::string& text) {
    const size_t at = text.find_first_of("0123456789");
    if (at == std::string::npos) return -1;
    size_t used = 0;
    const double v = std::stod(text.substr(at), &used);
    std::string unit = text.substr(at + used);
    unit.erase(0, unit.find_first_not_of(' '));
    if (unit.rfind("MEG", 0) == 0 || unit.rfind("MHz", 0) == 0) return v * 1e6;
    if (unit.rfind("GHz", 0) == 0) return v * 1e9;
    if (unit.rfind("kHz", 0) == 0) return v * 1e3;
    if (unit.rfind("mHz", 0) == 0) return v * 1e-3;
    return v;
}

// A PRBS triggers at each of its transitions: 16 of the 31 bits of the length-5 pattern start one.
double PrbsTransitionShare() {
    const std::vector<uint8_t> b = MakePrbsBits(5, false);
    int n = 0;
    for (size_t i = 0; i < b.size(); ++i) n += b[i] != b[(i + 1) % b.size()];
    return static_cast<double>(n) / static_cast<double>(b.size());
}

TEST(DemoTriggerCounter, ReadsTheFrequencyOfTheGeneratorOnTheTriggerInput) {
    for (const TCounterCase& c :
         {TCounterCase{"Clock", 1e8, 1e8}, TCounterCase{"Sinewave", 37e6, 37e6}, TCounterCase{"Clk16", 1.6e8, 1e7},
          TCounterCase{"PRBS", 1e8, 1e8 * PrbsTransitionShare()}}) {
        WithStartedProgram([&](TProgramState& st) {
            TRootTreeSpider& root = st.Root();
            for (const std::string& cmd :
                 {std::string("Header OFF"), std::string("GSS:Ch1:Generator A"),
                  "GSS:Ch1:Output " + std::string(c.Output), "GSS:A:Horiz:Frequency " + std::to_string(c.Frequency),
                  std::string("GSS:A:Horiz:PrbsLength 5"), std::string("GSS:A:Vert:Ch1:Amplitude 0.4"),
                  std::string("GSS:A:Vert:Ch1:Offset 0"), std::string("Trig:Analog:Source Ch1"),
                  std::string("Trig:Analog:Ch1:Level 0")})
                root.Exec(cmd);
            Acquire(st, 3);
            // A measurement of its own, as a client asks for it: " F=100 MHz".
            const std::string reply = root.Exec("Trig:GetFreq? 200");
            const size_t at = reply.find("F=");
            ASSERT_NE(at, std::string::npos) << reply;
            size_t used = 0;
            double v = std::stod(reply.substr(at + 2), &used);
            const std::string unit = reply.substr(at + 2 + used);
            v *= unit.find('M') != std::string::npos ? 1e6 : (unit.find('k') != std::string::npos ? 1e3 : 1);
            EXPECT_NEAR(v, c.Expected, 1e-3 * c.Expected) << c.Output << ": " << reply;
        });
    }
}

// The external input of the demo carries the clock of the generators (every sweep starts on a bit of
// Ch1's PRBS there): the counter of the top strip and the remote queries read the frequency of Ch1's
// generator, and follow it when it changes.
TEST(DemoTriggerCounter, TheExternalInputCountsTheGeneratorsClock) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        for (const char* cmd : {"Header OFF", "GSS:Ch1:Output PRBS", "Trig:Analog:Source Extern"}) root.Exec(cmd);
        ASSERT_EQ(root.Exec("GSS:Ch1:Generator?"), "A");
        for (const char* f : {"", "100 MEG", "25 MEG"}) {
            if (*f) root.Exec(std::string("GSS:A:Horiz:Frequency ") + f);
            const double clock = Hertz(root.Exec("GSS:A:Horiz:Frequency?"));
            SCOPED_TRACE(clock);
            ASSERT_GT(clock, 1e6);
            Acquire(st, 3);
            EXPECT_NEAR(Hertz(root.Exec("Trig:GetFreq? 200")), clock, 5e-4 * clock);
            // The strip's readout follows with the counter's next look, every second and a half.
            const TTopTextZone& trig = GetTopTextZone(st, ttzTrig);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::fabs(Hertz(trig.StrVal(1, 2)) - clock) > 5e-4 * clock &&
                   std::chrono::steady_clock::now() < until)
                MainAcquisitionTick(st);
            EXPECT_NEAR(Hertz(trig.StrVal(1, 2)), clock, 5e-4 * clock) << trig.StrVal(1, 2);
            EXPECT_NEAR(Hertz(root.Exec("Trig:Freq:Meas?")), clock, 5e-4 * clock);
        }
    });
}

}  // namespace
}  // namespace zs
