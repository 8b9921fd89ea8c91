// The trigger counter of the demo program reads the frequency of what the simulated generator sends to the
// trigger input, with and without an instrument's answers to ask for.
#include <gtest/gtest.h>

#include <string>

#include "instrument/SimGenerator.h"
#include "program/StartedProgram.h"

namespace zs {
namespace {

struct TCounterCase {
    const char* Output;
    double Frequency;  // the generator's
    double Expected;   // what the counter reads
};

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

}  // namespace
}  // namespace zs
