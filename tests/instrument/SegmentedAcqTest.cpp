// Segmented acquisition over the emulated instrument (LAN on 127.0.0.150..152 and the fake USB pipes):
// each segment's trigger stamp, time offset and samples land in the channel signals, the timing report
// lists them, the overlay counts them, and a stream with more stamps than the record has room for is
// taken without a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <thread>

#include "core/MainCommands.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcqStep.h"
#include "instrument/SegmentedAcq.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/TimeBaser.h"
#include "support/DemoSegments.h"

namespace zs::test {
namespace {

// Whole seconds are padded to four characters, then come three groups of three digits: 280.784e-6
// s is 0 s, 000 ms, 280 us and 784 ns.
TEST(SegmentTime, SplitsIntoSecondsMillisMicrosNanos) {
    EXPECT_EQ(SegmentTimeText(1.000250004), "   1.000 250 004");
    EXPECT_EQ(SegmentTimeText(280.784e-6), "   0.000 280 784");
    EXPECT_EQ(SegmentTimeText(12.5), "  12.500 000 000");
}

TEST(SegmentMemory, PointsRoundToTheOneTwoSeries) {
    // The steps in a decade are 1, 2 and 4, and a count between two steps goes up to the next one:
    // 3 becomes 4, 5 becomes 10 and 1001 becomes 2000. A count already on a step stays.
    const std::pair<int64_t, int64_t> cases[] = {{1, 1},       {2, 2},       {3, 4},      {5, 10},
                                                 {1000, 1000}, {1001, 2000}, {4000, 4000}};
    for (const auto& [p, d] : cases) EXPECT_EQ(SegmentMemoryPoints(p), d) << p;
}

// A test calls Prepare, fills a stream plan with sentLen as its sample count, then calls RunSingle
// and ExpectSegments. The ASSERT macros in these helpers leave only the helper itself, so the test
// must look at HasFatalFailure after each one before it goes on.
class SegmentedAcqTest : public PeerFixture {
protected:
    SegmentedAcqTest() {
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        state.Root().Exec("Header OFF", false);
    }
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }

    void Prepare(bool lan, int host, int segments) {
        // The answers are set before connecting, so they are in place whenever the program first
        // asks.
        peer.SetAnswer("Freq:Ready?", "OFF");
        for (int ch = 1; ch <= 4; ++ch) peer.SetAnswer("Ch" + std::to_string(ch) + ":GetAdcInfo?", "2,20480,32000");
        ASSERT_EQ(ConnectOver(lan, host), crConnected);
        SetSamplingModeSelector(state, smsRealTime);
        state.Instrument.UnitReadyFlag = true;
        exec("Ch1:Display OFF;Display ON");
        for (int ch = 2; ch <= 4; ++ch) exec("Ch" + std::to_string(ch) + ":Display OFF");
        exec("Acq:Mode Segmented");
        exec("Acq:Segment:NSegments " + std::to_string(segments));
        ASSERT_TRUE(IsAcqModeSegmented(state));
        // Waits until the emulated instrument has heard a positive record length. The plans stream
        // exactly this many samples, so the data fits the record the program asked for.
        sentLen = HeardNumber(
            "Acq:RecordLen ", [](int v) { return v > 0; }, 30000);
        ASSERT_GT(sentLen, 0);
    }

    void RunSingle(const peer::TStreamPlan& plan) {
        // The plan must be in place before the single run starts, since the run streams from it.
        peer.SetStream(plan);
        SetRunControlSingle(state);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The acquisition is stepped by hand until it stops by itself. The limit of ten seconds on
        // the steady clock keeps a stalled stream from hanging the test.
        while (GetRunControlState(state) != rcsStop && std::chrono::steady_clock::now() < limit) {
            AcqProcessStep(state);
            ASSERT_FALSE(IsCommError(state)) << state.Instrument.Acq.StreamError;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Tells a finished run from one that only ran into the time limit.
        ASSERT_EQ(GetRunControlState(state), rcsStop);
    }

    // Expects n segments in the first channel, with triggers spaced by the given number of 4 ns
    // ticks. Segment k, counted from 0, is stamped (k + 1) * ticks * 4 ns, so 70196 ticks put the
    // first trigger at 280.784 us and the second at 561.568 us.
    void ExpectSegments(int n, uint64_t ticks) {
        TSignalObj& o = state.Signal.YT(0);
        ASSERT_TRUE(o.SegmentedSignal());
        ASSERT_EQ(o.NumberOfSegment(), n);
        for (int k = 0; k < n; ++k) {
            // The trigger time getter answers for the current segment, so the segment is selected
            // first. The loop leaves the last one selected.
            o.SetCurrentSegment(k);
            EXPECT_NEAR(o.GetCurrSegmentTriggerTime(), static_cast<double>(ticks * (k + 1)) * 4e-9, 1e-15) << k;
        }
        // The report: header, dashes and one line per segment.
        const std::string& r = state.Instrument.Segments.SegmentReport;
        EXPECT_NE(r.find("Segment   Trigger Time, s   d Trigger Time, s\r\n"), std::string::npos);
        size_t from = r.find("-----\r\n");
        ASSERT_NE(from, std::string::npos);
        // One line per segment, numbered from 1 as the segment settings count them.
        int lines = 0;
        // Starts behind the line break that ends the dashes and takes one line per round. Only
        // lines closed by a line break count, and the first four characters hold the segment
        // number, whose leading blanks stoi skips.
        for (size_t i = r.find("\r\n", from) + 2, end; (end = r.find("\r\n", i)) != std::string::npos; i = end + 2) {
            ++lines;
            EXPECT_EQ(std::stoi(r.substr(i, 4)), lines) << r;
        }
        EXPECT_EQ(lines, n);
        // 250000 ticks of 4 ns are exactly 1 ms. The first line ends right after its trigger time,
        // with no difference column, as no trigger comes before it.
        if (ticks == 250000) {
            EXPECT_NE(r.find("\r\n   1      0.001 000 000\r\n"), std::string::npos) << r;
        }
    }

    int sentLen = 0;
};

// The report's "Start Acquisition Time: yyyy-mm-dd hh:nn:ss.zzz" (local time) in seconds since the epoch.
double ReportedStart(const std::string& report) {
    const std::string key = "Start Acquisition Time: ";
    const size_t at = report.find(key);
    // A missing or malformed start time gives -1, which fails the caller's check against the time
    // before the run.
    if (at == std::string::npos) return -1;
    std::tm tm{};
    const char* rest = strptime(report.c_str() + at + key.size(), "%Y-%m-%d %H:%M:%S", &tm);
    if (!rest || *rest != '.') return -1;
    // The text does not say whether daylight saving applies, so mktime is left to work it out.
    tm.tm_isdst = -1;
    // The digits behind the point are read as a whole number of milliseconds, which is right only
    // for exactly three digits: ".045" gives 45 and so 0.045 s.
    return static_cast<double>(std::mktime(&tm)) + std::atoi(rest + 1) / 1000.0;
}

double WallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

TEST_F(SegmentedAcqTest, SegmentsAndTheirStampsLandInTheSignalOverLan) {
    Prepare(true, 150, 6);
    if (HasFatalFailure()) return;
    peer::TStreamPlan plan;
    plan.Segments = 6;
    plan.SampleWords = sentLen;
    plan.SegmentTicks = 70196;  // 280.784 us between triggers
    const double before = WallNow();
    RunSingle(plan);
    if (HasFatalFailure()) return;
    const double after = WallNow();
    ExpectSegments(6, 70196);
    // The start is the wall-clock time of this acquisition (to the millisecond the report shows).
    const double started = ReportedStart(state.Instrument.Segments.SegmentReport);
    // The lower limit is cut to the millisecond like the reported time. A run begun at 10.0456 s
    // may be reported as 10.045, which is below the uncut limit. The upper limit needs no such
    // care, because cutting only makes the reported time smaller.
    EXPECT_GE(started, std::floor(before * 1000) / 1000) << state.Instrument.Segments.SegmentReport;
    EXPECT_LE(started, after) << state.Instrument.Segments.SegmentReport;
    // Points of every segment were written (the first of the first and of the last segment).
    TSignalObj& o = state.Signal.YT(0);
    for (int k : {0, 5}) {
        o.SetCurrentSegment(k);
        EXPECT_NE(o.ReVAW()[static_cast<size_t>(o.CurrSegmentFirstIndex())], NoPointValue) << k;
    }
}

TEST_F(SegmentedAcqTest, OverUsbToo) {
    Prepare(false, 0, 4);
    if (HasFatalFailure()) return;
    peer::TStreamPlan plan;
    plan.Segments = 4;
    plan.SampleWords = sentLen;
    RunSingle(plan);
    if (HasFatalFailure()) return;
    // The plan keeps its default trigger spacing, so the expected stamps are taken from the plan
    // itself.
    ExpectSegments(4, plan.SegmentTicks);
}

TEST_F(SegmentedAcqTest, StampsBeyondTheRoomOfTheRecordAreIgnored) {
    Prepare(true, 151, 3);
    if (HasFatalFailure()) return;
    peer::TStreamPlan plan;
    plan.Segments = 3;
    plan.SampleWords = sentLen;
    plan.ExtraStamps = 1024 + 10;  // more stamps than any record holds segments
    RunSingle(plan);
    if (HasFatalFailure()) return;
    ExpectSegments(3, plan.SegmentTicks);
    const int room = SegmentCapacity(state);
    EXPECT_EQ(state.Instrument.Segments.SegmentStampCount, room - 1);
    // 3 + 1024 + 10 = 1037 stamps arrive. With room for 1000, for example, 37 would be ignored and
    // the count above would end at 999.
    EXPECT_EQ(state.Instrument.Segments.IgnoredStamps, 3 + 1024 + 10 - room);
}

TEST_F(SegmentedAcqTest, TheMaximumSegmentCountKeepsTheRecordInsideTheSignal) {
    Prepare(true, 152, 1);
    if (HasFatalFailure()) return;
    for (int len : {1000, 5000, 20000, 100000}) {
        SetRecordLength(state, len);
        CalcMaxNSegments(state);
        // The length is read back, so the product uses the record length in force even if it
        // differs from the one asked for.
        const int n = GetRecLen(state);
        const int max = state.Instrument.Acq.Handlers.MaxSegments;
        // Multiplied in 64 bits, so that a maximum far too large cannot wrap around and pass.
        EXPECT_LE(static_cast<int64_t>(max) * n, kSignalCapacity) << n;
        EXPECT_GE(max, 1);
        EXPECT_LE(max, 1024);
    }
}

TEST_F(SegmentedAcqTest, TheOverlayCountsTheShownSegmentsAndSkipsSignalsThatAreNotSegmented) {
    Prepare(true, 153, 5);
    if (HasFatalFailure()) return;
    exec("Acq:Segment:ViewMode Overlay");
    exec("Acq:Segment:FirstSegm 1;LastSegm 5");
    peer::TStreamPlan plan;
    plan.Segments = 5;
    plan.SampleWords = sentLen;
    RunSingle(plan);
    if (HasFatalFailure()) return;
    const auto& ov = state.Instrument.Segments.Overlays[0];
    ASSERT_TRUE(ov);
    EXPECT_EQ(ov->Name, "Overlay DB Scr1");
    uint64_t hits = 0;
    for (int c = 0; c < TSegmOverlayObj::kColumns; ++c)
        for (int r = 0; r < TSegmOverlayObj::kRows; ++r) hits += ov->Count(c, r);
    EXPECT_GT(hits, 0u);
    EXPECT_FALSE(IsSingleSegmentShown(state));
    // A signal that is not segmented adds nothing.
    TSegmOverlayObj grid;
    TSignalObj& plain = state.Signal.YT(1);
    plain.SetSegmentedSignal(false);
    grid.AddSignalToMe(plain, 0, 9);
    // Looks at every seventh column, but at all rows of it; the grid was empty before, so one
    // count would show that the signal was added.
    for (int c = 0; c < TSegmOverlayObj::kColumns; c += 7)
        for (int r = 0; r < TSegmOverlayObj::kRows; ++r) ASSERT_EQ(grid.Count(c, r), 0u);
    // A selected segment past the acquisition shows the last one.
    exec("Acq:Segment:ViewMode Off");
    exec("Acq:Segment:SelectedSeg 50");
    ApplySegmentViewMode(state);
    EXPECT_TRUE(IsSingleSegmentShown(state));
    // The acquisition has five segments, so the selection of 50 ends at the last one, zero-based
    // index 4.
    EXPECT_EQ(state.Signal.YT(0).CurrentSegment(), 4);
}

TEST_F(SegmentedAcqTest, DemoAcquiresSegmentedRecordsWithTheSimulatedInstrument) {
    // The helper's fatal failures do not end the test by themselves; this macro does, before the
    // signal is used.
    ASSERT_NO_FATAL_FAILURE(AcquireDemoSegments(state, 5));
    TSignalObj& o = state.Signal.YT(0);
    ASSERT_TRUE(o.SegmentedSignal());
    EXPECT_EQ(o.NumberOfSegment(), 5);
    // The simulated triggers come one after another.
    double last = -1;
    for (int k = 0; k < o.NumberOfSegment(); ++k) {
        o.SetCurrentSegment(k);
        EXPECT_GT(o.GetCurrSegmentTriggerTime(), last) << k;
        last = o.GetCurrSegmentTriggerTime();
    }
}

}  // namespace
}  // namespace zs::test
