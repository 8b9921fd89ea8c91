#include "calibration/AutocalTimebase.h"

#include <gtest/gtest.h>

#include "AutocalTestPort.h"
#include "signal/SignalTypes.h"
#include "signal/TimeBaseSolver.h"

namespace zs {
namespace {

using test::TAutocalTestPort;

std::vector<std::string> Letters(const TAutocalTestPort& port) {
    std::vector<std::string> v;
    for (const auto& l : port.Labels) v.push_back(l.substr(0, 1));
    return v;
}

TEST(AutocalTimebase, AFullRunFindsTheInterpolatorThePhaseAndTheDelayOfEveryStep) {
    TAutocalTestPort port;
    // One step with a large delay error, so that a table that is not measured cannot pass.
    port.Plant.DelayError[7] = 1.6e-9;
    TAutocalTBF m(port, true);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok) << m.Report().Text();
    EXPECT_EQ(m.Result(), arcComplete);
    // The phase is right once the selected DAC value is set: no phase D.
    EXPECT_EQ(Letters(port), (std::vector<std::string>{"A", "B", "C", "E", "F", "I"}));
    EXPECT_TRUE(m.Report().Contains("Best phase has already been installed!"));
    EXPECT_NEAR(port.Get("Flash:TB:Interp:LowLvl"), port.Plant.InterpLow, 4);
    EXPECT_NEAR(port.Get("Flash:TB:Interp:HighLvl"), port.Plant.InterpHigh, 4);
    // The DAC sits in the middle of the stable range, the phase on the later relation.
    const double dac = port.Get("Flash:TB:DacPhasing");
    EXPECT_GT(dac, port.Plant.PhasingFrom + port.Plant.PhasingUnstable);
    EXPECT_LT(dac, port.Plant.PhasingTo - port.Plant.PhasingUnstable);
    EXPECT_NEAR(dac, port.Plant.IdealPhasingDac(), 2048);
    EXPECT_NEAR(port.Get("Flash:TB:PhasePoint"), port.Plant.EdgeEarlyNs + 2, 0.25);
    const TTimeTable2by& t = m.TimeTable();
    ASSERT_EQ(t.StepsCount, 35);
    for (int i = 0; i < 35; ++i) {
        SCOPED_TRACE(i);
        const double width = i == 0 ? 5e-10 : std::max(5e-10, RealTimeSamplePeriodOfIndex(i) / 25);
        EXPECT_NEAR(t.TimTbl[static_cast<size_t>(i)], port.Plant.DelayError[static_cast<size_t>(i)], width);
    }
}

TEST(AutocalTimebase, TheShortModeWithAKnownPhaseRunsTheInterpolatorAndThePhaseOnly) {
    TAutocalTestPort port;
    port.Set("Flash:TB:DacPhasing", port.Plant.IdealPhasingDac());
    TAutocalTBF m(port, true);
    m.SetShortModeIfOK(port.Plant.IdealPhasingDac(), port.Plant.EdgeEarlyNs + 2);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok);
    EXPECT_EQ(Letters(port), (std::vector<std::string>{"A", "D", "I"}));
    EXPECT_EQ(m.TimeTable().StepsCount, 0);
}

TEST(AutocalTimebase, AShortModeThatCannotSetThePhaseRestartsInFullMode) {
    TAutocalTestPort port;
    port.Set("Flash:TB:DacPhasing", 2000);  // far in the earlier relation: seven DAC moves do not reach it
    TAutocalTBF m(port, true);
    m.SetShortModeIfOK(2000, port.Plant.EdgeEarlyNs + 2);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok);
    EXPECT_FALSE(m.GetShortModeIfOK());
    EXPECT_TRUE(m.Report().Contains("Autocalibration restarted..."));
    EXPECT_EQ(m.TimeTable().StepsCount, 35);
}

TEST(AutocalTimebase, FaultsEndTheRunAsFailedWithTheReason) {
    struct TCase {
        const char* Name;
        std::function<void(TAutocalTestPort&)> Fault;
        const char* Reason;
    };
    const TCase cases[] = {
        {"unstable phasing", [](auto& p) { p.Plant.PhasingUnstable = 40000; }, "unstable"},
        {"no edge in real time", [](auto& p) { p.Plant.NoRealTimeEdge = true; }, "no calibration edge"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAutocalTestPort port;
        c.Fault(port);
        TAutocalTBF m(port, true);
        port.ExpectEnd(m, TAutocalEnd::Cancel, arcFailed, c.Reason);
    }
}

TEST(AutocalTimebase, AnEdgeThatNeverNarrowsEndsTheTableAtItsCap) {
    TAutocalTestPort port;
    TAutocalTBF m(port, true);
    m.Start();
    // Once the table is being filled, Ch1 loses its edge.
    port.Run(m, 200000, [&] { return m.Phase() == tactbFillTimeTable; });
    ASSERT_EQ(m.Phase(), tactbFillTimeTable);
    port.Plant.NoRealTimeEdge = true;
    const int before = port.Acquisitions;
    port.Run(m);
    EXPECT_EQ(port.End, TAutocalEnd::Cancel);
    EXPECT_EQ(port.Acquisitions - before, TAutocalTBF::kMaxEntryAcqs);
    EXPECT_NE(m.Reason().find("not bracketed"), std::string::npos);
}

TEST(AutocalTimebase, ThePeriodMismatchOfTheTimebaseEndsWithWarnings) {
    TAutocalTestPort port;
    port.TimebaseRefuses = true;
    TAutocalTBF m(port, true);
    m.Start();
    port.Run(m);
    EXPECT_EQ(port.End, TAutocalEnd::Ok);
    EXPECT_EQ(m.Result(), arcWarnings);
    EXPECT_NE(m.Reason().find("did not take the period"), std::string::npos);
}

TEST(AutocalTimebase, TheLongestRunOfOneClassGivesTheDacValue) {
    // Steps 10..14 of class 2 beat steps 0..3 of class 0.
    std::vector<TFullPosStatL> steps(33);
    for (int i = 0; i < 33; ++i) {
        steps[static_cast<size_t>(i)].Code = i * 2048;
        steps[static_cast<size_t>(i)].Buckets = {{1.0, 15}};
        steps[static_cast<size_t>(i)].Class = 4;
    }
    for (int i = 0; i <= 3; ++i) steps[static_cast<size_t>(i)].Class = 0;
    for (int i = 10; i <= 14; ++i) steps[static_cast<size_t>(i)].Class = 2;
    steps[12].Bad = 5;  // at most 5 bad acquisitions keep a step good
    const auto best = ChooseBestDac(steps);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->Code, 24576);
    EXPECT_EQ(best->Class, 2);
    steps[12].Bad = 6;  // now it splits the run: 0..3 is the longest
    EXPECT_EQ(ChooseBestDac(steps)->Code, 3072);
    for (auto& s : steps) s.Class = 4;
    EXPECT_FALSE(ChooseBestDac(steps));
}

TEST(AutocalTimebase, TheTimeCorrectionOfTheReminderClasses) {
    struct TCase {
        std::vector<double> Edges;
        std::optional<double> Correction;
    };
    const TCase cases[] = {
        {{0.9, 0.92, 0.88}, -0.1},        // one class: its mean, brought below 0.5
        {{0.1, 0.1, 1.9, 1.9}, 0.0},      // both ends: (1.9 - 2 + 0.1) / 2
        {{0.1, 1.0, 1.9}, std::nullopt},  // all three: unstable
        {{}, std::nullopt},
    };
    for (const TCase& c : cases) {
        TReminderStats r;
        for (double e : c.Edges) r.Add(e);
        std::string error;
        const auto t = CalcTimeCorrectionNs(r, error);
        ASSERT_EQ(t.has_value(), c.Correction.has_value()) << error;
        if (t) {
            EXPECT_NEAR(*t, *c.Correction, 1e-9);
        }
    }
    EXPECT_EQ(BucketClass(2.9, -0.1), 3);
    EXPECT_EQ(BucketClass(0.9, -0.1), 1);
}

TEST(AutocalTimebase, EdgeTimesSkipAbsentPointsAndNeedACrossing) {
    TAutocalAcquisition a;
    a.Period = 1e-9;
    a.FirstTime[0] = 0;
    a.Points[0].assign(200, 0.0);
    for (size_t i = 120; i < 200; ++i) a.Points[0][i] = 0.3;
    a.Points[0][119] = NoPointValue;
    // The level is 0.1; the crossing lies between point 118 (0) and point 120 (0.3), a third of the way.
    const auto t = EdgeTimeNs(a, 0);
    ASSERT_TRUE(t);
    EXPECT_NEAR(*t, 118 + 2.0 / 3, 1e-9);
    a.Points[0].assign(200, 0.0);
    EXPECT_FALSE(EdgeTimeNs(a, 0));  // no crossing: no time, never a sentinel
    a.Points[0].assign(99, 0.0);
    EXPECT_FALSE(EdgeTimeNs(a, 0));
}

}  // namespace
}  // namespace zs
