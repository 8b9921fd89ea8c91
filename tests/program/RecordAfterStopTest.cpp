// A run stopped at any moment leaves one record behind: the trace on the screen, the marker's value, the
// measurements and the remote transfer all read the same points, however the stop falls among the
// acquisitions (and the writing of one) of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/ScopeCRT.h"
#include "display/TotalSignalLayer.h"
#include "instrument/AcqStep.h"
#include "instrument/InstrumentState.h"
#include "signal/SignalObj.h"
#include "support/NumberList.h"

namespace zs {
namespace {

// A reply's number with its engineering prefix ("304.2 mV", "-1.5 uV", "0.3 V"); NaN when it has none.
double Number(const std::string& reply) {
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(reply, &used);
    } catch (const std::exception&) {
        return std::nan("");
    }
    while (used < reply.size() && reply[used] == ' ') ++used;
    const std::string unit = reply.substr(used);
    if (unit.size() < 2) return v;
    if (unit.rfind("\xC2\xB5", 0) == 0) return v * 1e-6;
    switch (unit[0]) {
        case 'p': return v * 1e-12;
        case 'n': return v * 1e-9;
        case 'u': return v * 1e-6;
        case 'm': return v * 1e-3;
        case 'k': return v * 1e3;
        default: return v;
    }
}

// Half a unit in the last of `digits` significant digits of x: what writing x with them may change.
double HalfLastDigit(double x, int digits) {
    if (x == 0) return 0;
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(x))) - (digits - 1));
}

// The screens, a 33 MHz sine of 0.6 V on Ch1 at 100 mV/div, its maximum measured on the screen and
// Ch1 the transferred source; then the lines given.
void ShowASineWithItsMaximum(TProgramState& st, const std::vector<std::string>& more) {
    CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
    for (const char* line :
         {"Header OFF", "GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Horiz:Frequency 33.333e6",
          "GSS:A:Vert:Ch1:Amplitude 0.6", "GSS:A:Vert:Ch1:Offset 0", "Ch1:Scale 0.1", "Ch1:Offset 0",
          "Meas:Display Param", "Meas:DisplSrc Ch1", "Meas:Ch1:YParam Max", "Wfm:Source Ch1"})
        Remote(st, line);
    for (const std::string& line : more) Remote(st, line);
}

struct TModeCase {
    const char* name;
    std::vector<std::string> setup;
};

void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.name; }

class RecordAfterStopTest : public ::testing::TestWithParam<TModeCase> {};

TEST_P(RecordAfterStopTest, ScreenMarkerMeasurementAndTransferReadOneRecord) {
    WithStartedProgram([](TProgramState& st) {
        ShowASineWithItsMaximum(st, {"GSS:A:Vert:Ch1:Noise 0.002", "Mark:Type XY", "Mark:M1:Source Ch1"});
        for (const std::string& line : GetParam().setup) Remote(st, line);
        Remote(st, "*RunControl Run");
        Acquire(st, 3);
        // Every step reads one chunk of words: an acquisition takes several steps, and a stop between
        // two of them falls into one.
        st.Instrument.Acq.StepTimeBudget = std::chrono::microseconds(0);
        const TSignalObj& o = st.Signal.YT(Ch1);
        std::mt19937 random(20240611);
        int stoppedWhileStreaming = 0;
        for (int run = 0; run < 30; ++run) {
            SCOPED_TRACE("stop " + std::to_string(run));
            Remote(st, "*RunControl Run");
            // Steps that read or start, each with the steps the results of an acquisition it ended take.
            const int steps = std::uniform_int_distribution<int>(1, 40)(random);
            for (int i = 0; i < steps; ++i) {
                AcqProcessStep(st);
                while (st.Instrument.Acq.AfterAcquisitionPending) AcqProcessStep(st);
            }
            stoppedWhileStreaming += st.Instrument.AcqStreamingFlag ? 1 : 0;
            Remote(st, "*RunControl Stop");
            for (int i = 0; i < 3; ++i) MainAcquisitionTick(st);  // the refreshes of a stopped instrument

            // The transfer gives the signal's own points.
            const std::vector<double> data = test::ParseNumberList(Remote(st, "Wfm:Data?"));
            ASSERT_EQ(static_cast<int>(data.size()), o.KolPointsAbs());
            ASSERT_GT(data.size(), 100u);
            double highest = -1e300;
            for (size_t i = 0; i < data.size(); ++i) {
                const double v = o.GetReAbs(static_cast<int>(i));
                ASSERT_NE(v, NoPointValue) << "point " << i;
                ASSERT_NEAR(data[i], v, HalfLastDigit(v, 5) * 1.01) << "point " << i;
                highest = std::max(highest, data[i]);
            }
            // The maximum measured is the highest transferred point.
            const double measured = Number(Remote(st, "Meas:Res? 1"));
            EXPECT_NEAR(measured, highest, HalfLastDigit(highest, 4) + HalfLastDigit(highest, 5) + 1e-9);
            // The marker, placed on a point, reads that point.
            for (int j = 0; j < 8; ++j) {
                const int i = j * static_cast<int>(data.size()) / 8 + std::uniform_int_distribution<int>(1, 99)(random);
                char time[64];
                std::snprintf(time, sizeof time, "%.12g", o.FactFirstPointTime() + i * o.ArgNaTchkMain());
                Remote(st, std::string("Mark:M1:XPos ") + time);
                const double y = Number(Remote(st, "Mark:M1:YVal?"));
                const size_t k = static_cast<size_t>(i);
                const double d = data[k];
                // The transfer's five digits, the readout's six, and the marker standing within half a
                // millionth of the screen (a thousandth of a point) of the point.
                const double slope = std::max(std::fabs(data[k + 1] - d), std::fabs(d - data[k - 1]));
                EXPECT_NEAR(y, d, HalfLastDigit(d, 5) + HalfLastDigit(y, 6) + slope * 1e-3) << "point " << i;
            }
            // The screen shows the same points: each stands on the row of its value.
            const TTotalSignalLayer* layer = st.Display.Panel->GetLayerOfSignal(Ch1);
            ASSERT_NE(layer, nullptr);
            for (int i = 0; i < o.KolPointsAbs(); ++i)
                ASSERT_LE(std::fabs(layer->PointRows()[i] - layer->Voltage_to_LyrY(o.GetReAbs(i))), 0.5 + 1e-9)
                    << "point " << i;
        }
        // The stops fell into acquisitions being written, which is where the record could be mixed.
        EXPECT_GE(stoppedWhileStreaming, 10);
    });
}

// With measurements on screen, an acquisition's results are worked out over several steps, and the next
// acquisition waits for them; a script that sees a Single end reads the results of its record.
TEST(RecordAfterStop, ASingleThatIsOverHasTheMeasurementsOfItsRecord) {
    WithStartedProgram([](TProgramState& st) {
        ShowASineWithItsMaximum(st, {"GSS:A:Vert:Ch1:Noise 0.01", "Meas:Ch1:XParam Freq"});
        Remote(st, "*RunControl Run");
        Acquire(st, 2);
        // One part of the work a step.
        st.Instrument.Acq.StepTimeBudget = std::chrono::microseconds(0);
        const TAcquisitionState& a = st.Instrument.Acq;
        for (int single = 0; single < 6; ++single) {
            SCOPED_TRACE("single " + std::to_string(single));
            Remote(st, "*RunControl Single");
            int pendingSteps = 0;
            test::WaitUntil([&] { return Remote(st, "*RunControl?") == "STOP"; },
                            [&] {
                                AcqProcessStep(st);
                                if (a.AfterAcquisitionPending) {
                                    ++pendingSteps;
                                    // The next acquisition does not start before the results are in.
                                    EXPECT_FALSE(st.Instrument.AcqStreamingFlag);
                                }
                            });
            EXPECT_GT(pendingSteps, 0);
            const std::vector<double> data = test::ParseNumberList(Remote(st, "Wfm:Data?"));
            ASSERT_GT(data.size(), 100u);
            const double highest = *std::max_element(data.begin(), data.end());
            const double measured = Number(Remote(st, "Meas:Res? 1"));
            EXPECT_NEAR(measured, highest, HalfLastDigit(highest, 4) + HalfLastDigit(highest, 5) + 1e-9);
            // A remote line ends what was left of the pass first.
            EXPECT_FALSE(st.AfterAcquisition.Pending);
        }
        // Left to the steps alone, the results take several steps, and each acquisition starts after them.
        Remote(st, "*RunControl Run");
        int passes = 0, longest = 0, run = 0;
        test::WaitUntil([&] { return passes >= 5; },
                        [&] {
                            AcqProcessStep(st);
                            if (a.AfterAcquisitionPending) {
                                EXPECT_FALSE(st.Instrument.AcqStreamingFlag);
                                longest = std::max(longest, ++run);
                            } else if (run > 0) {
                                ++passes;
                                run = 0;
                            }
                        });
        EXPECT_EQ(passes, 5);
        EXPECT_GT(longest, 3);
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordAfterStopTest,
                         ::testing::Values(TModeCase{"Sample", {}},
                                           TModeCase{"Average", {"Acq:Mode Average", "Acq:NAvg 4"}},
                                           TModeCase{"EnvMax", {"Acq:Mode EnvMax", "Acq:NEnv 1000"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zs
