// The jitter analysis through the whole program on the simulated instrument: generator A makes a PRBS
// on one channel and its clock, the pattern trigger's reference, on the other; its data jitter, duty-cycle
// distortion and inter-symbol interference are set through "GSS:", the analysis is started through
// "Jitter:" and read back through "Jitter:Res". The expected figures are worked out from the generator's
// settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ModelTable.h"
#include "display/DisplayState.h"
#include "display/ResultPages.h"
#include "display/StatusTexts.h"
#include "framework/ValueText.h"
#include "instrument/AcqCycle.h"
#include "instrument/SimGenerator.h"
#include "integrity/IntegrityState.h"
#include "integrity/JitterDemoSetUp.h"
#include "integrity/JitterState.h"
#include "integrity/JitterUnit.h"
#include "integrity/TransitionDelays.h"
#include "program/MainWindowLogic.h"
#include "program/StartedProgram.h"
#include "signal/TimeBaser.h"

namespace zs {
namespace {

using namespace test;

constexpr double kBit = 1e-8;  // 100 Mbit/s

// What the generator was told: how late each transition of the pattern comes. Duty-cycle distortion
// delays the falling transitions, inter-symbol interference those after a run of equal bits, each by its
// percentage of half a bit; the whole edge moves, its half level with it.
using TFromGenerator = TTransitionDelays;
TFromGenerator FromGenerator(const TGenCase& c) {
    const std::vector<uint8_t> b = MakePrbsBits(5, false);
    const int n = static_cast<int>(b.size());
    const double dcd = c.DcdPercent / 100 * kBit / 2, isi = c.IsiPercent / 100 * kBit / 2;
    std::vector<double> all, rise, fall;
    for (int i = 0; i < n; ++i) {
        const int cur = b[static_cast<size_t>(i)], prev = b[static_cast<size_t>((i + n - 1) % n)],
                  before = b[static_cast<size_t>((i + n - 2) % n)];
        if (cur == prev) continue;
        double late = cur < prev ? dcd : 0;
        if (before == prev) late += isi;
        all.push_back(late);
        (cur > prev ? rise : fall).push_back(late);
    }
    return SpreadOfDelays(all, rise, fall);
}

class JitterDemoAgreement : public ::testing::TestWithParam<TGenCase> {};

TEST_P(JitterDemoAgreement, ResultsAgreeWithTheGeneratorsSettings) {
    const TGenCase c = GetParam();
    WithStartedProgram(
        [&](TProgramState& st) {
            TRootTreeSpider& root = st.Root();
            SetUpGenerator(root, c);
            StartJitter(st, "Ch1");
            ASSERT_EQ(root.Exec("INSTR:Trig:PatternLockMode?"), "MANUAL");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            AcquireRounds(st, 2);
            ASSERT_GE(Rounds(root), 2) << root.Exec("Jitter:Res? STATE");
            const TFromGenerator g = FromGenerator(c);
            const double pjRms = c.PJ / std::sqrt(2.0);
            const double random = std::sqrt(c.RJ * c.RJ + pjRms * pjRms);
            const double tj = std::sqrt(random * random + g.Sigma * g.Sigma);
            // Beside the 10 %: what the slope curves and the 0.5 mV steps of the converter leave, and for the
            // peak-to-peak figures the noise of bit means of about 300 edge times; the duty-cycle distortion
            // is the difference of the means of the 8 rising and the 8 falling transitions (3 deviations).
            const double floor = 2e-12, means = 2 * floor + 6 * random / std::sqrt(301.0);
            const double dcd = floor + 3 * random * std::sqrt(2 / (8 * 301.0));
            struct TRow {
                const char* Item;
                double Expected, Allowance;
            };
            for (const TRow& r :
                 {TRow{"Random", c.RJ, floor}, TRow{"PeriodRms", pjRms, floor}, TRow{"PeriodSs", 2 * c.PJ, 2 * floor},
                  TRow{"DataDepend", g.Pp, means}, TRow{"DutyCycleDist", g.Dcd, dcd}, TRow{"InterSymbol", g.Isi, means},
                  // The total holds both the random floor and the spread of the bit means.
                  TRow{"Total", tj, std::hypot(floor, means / 2)}}) {
                const std::string reply = root.Exec(std::string("Jitter:Res? ") + r.Item);
                const double v = ParseValueWithPrefix(reply, "s");
                EXPECT_NEAR(v, r.Expected, std::max(0.1 * r.Expected, r.Allowance)) << r.Item << ": " << reply;
            }
            const std::string list = root.Exec("Jitter:Res? LIST");
            EXPECT_NE(list.find(st.Framework.Env.Text("RandomJrms")), std::string::npos) << list;
            EXPECT_EQ(list.find("Undefined"), std::string::npos) << list;
        },
        tou_TS5145);
}

// With the data on Ch2 and the clock on Ch1, "Jitter:Source Ch2" makes the engine read Ch2; on Ch1 it would
// see a clock, whose bits never repeat as the 31 bits of the pattern do.
TEST(JitterDemo, TheEngineMeasuresTheChosenSource) {
    const TGenCase c{10e-12, 0, 3, 0};
    WithStartedProgram(
        [&](TProgramState& st) {
            TRootTreeSpider& root = st.Root();
            SetUpGenerator(root, c, 2);
            StartJitter(st, "Ch2");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            EXPECT_EQ(st.Integrity.Jitter.Channel, 1);
            AcquireRounds(st, 1);
            ASSERT_GE(Rounds(root), 1) << root.Exec("Jitter:Res? STATE");
            const TFromGenerator g = FromGenerator(c);
            EXPECT_NEAR(ParseValueWithPrefix(root.Exec("Jitter:Res? Random"), "s"), c.RJ, 0.1 * c.RJ);
            EXPECT_NEAR(ParseValueWithPrefix(root.Exec("Jitter:Res? DutyCycleDist"), "s"), g.Dcd, 0.1 * g.Dcd);
            EXPECT_EQ(root.Exec("Ch1:Display?"), "OFF");
        },
        tou_TS5145);
}

// The engine takes every acquisition for itself and sets the channel's scale and the timebase for each of
// its steps; the Scales page names them as the top strip does, not the set-up before the run.
TEST(JitterDemo, TheScalesPageNamesTheScalesOfTheRunningAnalysis) {
    WithStartedProgram(
        [&](TProgramState& st) {
            TRootTreeSpider& root = st.Root();
            SetUpGenerator(root, TGenCase{10e-12, 0, 0, 0});
            StartJitter(st, "Ch1");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            AcquireRounds(st, 1);
            ASSERT_GE(Rounds(root), 1);
            Acquire(st, 2);
            TBottomPage* page = st.Display.Pages.PageControl.GetPage("Scales");
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(page->CellValue(1, 0), st.Signal.YT(Ch1).SignalFullName());
            EXPECT_EQ(page->CellValue(1, 1), GetTopTextZone(st, ttzCh1).StrVal(0, 0));
            const double perDiv = ParseValueWithPrefix(page->CellValue(1, 3), "s/div");
            EXPECT_NEAR(perDiv, GetTimeScaleValue(st), 1e-4 * GetTimeScaleValue(st)) << page->CellValue(1, 3);
            // Five bits a division, or a tenth of one for the edges: not the 10 ns of the set-up before.
            EXPECT_TRUE(std::fabs(perDiv - 5 * kBit) < 1e-3 * kBit || std::fabs(perDiv - kBit / 10) < 1e-3 * kBit)
                << perDiv;
        },
        tou_TS5145);
}

// An acquisition begun before the engine set up its screen (the user's record of 2048 points at 10 ns a
// division, a square wave that would give the engine two levels) ends after the set-up: the engine does
// not take it for its own, and the run then goes on to its first round.
TEST(JitterDemo, ARecordOfTheSetUpBeforeTheEnginesIsNotTaken) {
    WithStartedProgram(
        [&](TProgramState& st) {
            TRootTreeSpider& root = st.Root();
            SetUpGenerator(root, TGenCase{10e-12, 0, 0, 0});
            StartJitter(st, "Ch1");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            ASSERT_EQ(st.Integrity.Jitter.Engine->Phase(), jfPred);
            ASSERT_EQ(st.Integrity.Jitter.Engine->Delay(), 0);
            TSignalObj& o = st.Signal.YT(Ch1);
            o.SetKolPointsAbs(2048);
            o.SetArgNaTchkMain(1e-8 * 10 / 2048);
            for (int i = 0; i < 2048; ++i) o.SetReAbs(i, (i / 100) % 2 ? 0.4 : -0.4);
            EXPECT_TRUE(JitterTakesAcquisition(st));
            EXPECT_EQ(st.Integrity.Jitter.Engine->Delay(), 0) << "the engine took the record for its first step";
            AcquireRounds(st, 1);
            EXPECT_GE(Rounds(root), 1) << root.Exec("Jitter:Res? STATE");
        },
        tou_TS5145);
}

// Switching the analysis on takes the current mask's polygons away with the other analyses of the screen.
TEST(JitterDemo, SwitchingOnClearsTheMaskAndTheOtherAnalyses) {
    WithStartedProgram(
        [&](TProgramState& st) {
            TRootTreeSpider& root = st.Root();
            SetUpGenerator(root, TGenCase{0, 0, 0, 0});
            TCurrentMask& mask = st.Integrity.Mask.Current;
            TMaskRow& row = mask.FPolygons[0];
            row.X = {100, 300, 200};
            row.Y = {100, 100, 300};
            row.N = 3;
            mask.FQuantityOfPolyGons = 1;
            mask.FKindOfMask = komUserMask;
            st.Integrity.Mask.Image = mask.MakeImage();
            root.Exec("Eye:Measure NRZ");
            StartJitter(st, "Ch1");
            ASSERT_EQ(root.Exec("Jitter:JitterOn?"), "ON");
            EXPECT_EQ(mask.FQuantityOfPolyGons, 0);
            EXPECT_EQ(mask.FKindOfMask, komNone);
            EXPECT_EQ(st.Integrity.Mask.Image, nullptr);
            EXPECT_EQ(root.Exec("Mask:TestOn?"), "OFF");
            EXPECT_EQ(root.Exec("Eye:Measure?"), "OFF");
        },
        tou_TS5145);
}

INSTANTIATE_TEST_SUITE_P(GeneratorSettings, JitterDemoAgreement,
                         ::testing::Values(TGenCase{0, 0, 0, 0}, TGenCase{15e-12, 0, 2, 0},
                                           TGenCase{8e-12, 30e-12, 0, 1.5}, TGenCase{10e-12, 20e-12, 4, 3}));

}  // namespace
}  // namespace zs
