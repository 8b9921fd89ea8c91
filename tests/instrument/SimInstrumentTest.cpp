// The simulated instrument: its query answer, sample codes, interpolator codes that read back as the
// intended time, and streams that decode to the source's values at the right times in real time,
// random equivalent time, peak detect, roll and segmented acquisition; pacing by simulated time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SimFixture.h"
#include "common/Assert.h"

namespace zs::test {
namespace {

class SimInstrumentTest : public SimFixture {
protected:
    // Every sample of every part lies where the source puts that value: the code at the decoded time.
    void ExpectSamplesAtDecodedTimes(const TSimStreamReader& r, uint8_t mask, double spacing, int maxCodeDiff = 8) {
        int checked = 0;
        for (const TReadPart& p : r.Parts) {
            for (int c = 0; c < 4; ++c) {
                if (!(mask & (1u << c))) continue;
                const auto& codes = p.Codes[static_cast<size_t>(c)];
                for (size_t i = 0; i < codes.size(); ++i) {
                    const double t = p.T0 + static_cast<double>(i) * spacing;
                    const int expected = sim.SampleCode(c, gss.GetChannelValue(c, true, t));
                    ASSERT_LE(std::abs(expected - codes[i]), maxCodeDiff)
                        << "ch " << c << " sample " << i << " t " << t;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 0);
    }

    // Segmented real-time acquisition at 2 ns, a segment about every millisecond.
    void SetUpSegments(int points, int segments) {
        svc.SegmInterval = 1e-3;
        sim.SetTimeBaseMode(0, true);
        sim.SetSamplePeriod(2e-9);
        sim.SetRecordLength(points);
        sim.SetSegmentCount(segments);
    }
};

TEST_F(SimInstrumentTest, AnswersTheConverterInformationQueryOnly) {
    std::string a;
    EXPECT_TRUE(sim.AnswerSimulatedQuery("Ch2:GetAdcInfo?", a));
    EXPECT_EQ(a, "2,20480,32000");
    EXPECT_TRUE(sim.AnswerSimulatedQuery("ch4:getadcinfo?", a));
    EXPECT_FALSE(sim.AnswerSimulatedQuery("Ch1:Something?xx", a));
    EXPECT_THROW(sim.AnswerSimulatedQuery("Ch2:GetAdc", a), EAssertionFailed);
    EXPECT_THROW(sim.AnswerSimulatedQuery("TB:GetAdcInfo?xx", a), EAssertionFailed);
}

TEST_F(SimInstrumentTest, SampleCodesAreLimitedAndOnThirteenBits) {
    struct TCase {
        double Volts, Offset;
        bool Invert;
        uint16_t Code;
    };
    const TCase cases[] = {
        {1.5, 0, false, 36856},  // limited to 0.51175
        {-3, 0, false, 4096},    // limited to -0.512
        {0, 0, false, 20480},
        {0.1, 0, false, 22080},
        {0.1, 0, true, 18880},
        {0.35, 0.3, false, 21280},
        {0.0013, 0, false, 20496},                                   // 20500.8 -> 20501, low bits cleared
        {std::numeric_limits<double>::quiet_NaN(), 0, false, 4096},  // not a number: the bottom code
    };
    for (const TCase& k : cases) {
        sim.SetChannelOffset(0, k.Offset);
        sim.SetChannelInvert(0, k.Invert);
        EXPECT_EQ(sim.SampleCode(0, k.Volts), k.Code) << k.Volts;
        EXPECT_EQ(sim.SampleCode(0, k.Volts) & 7, 0);
    }
}

// The code must read back as the offset it was made from, whichever way the interpolator counts,
// including a calibration whose range the engine widens to 1000 codes.
TEST_F(SimInstrumentTest, InterpolatorCodeReadsBackAsTheIntendedTime) {
    struct TLevels {
        double Low, High;
        bool Inversion;
    };
    const TLevels levels[] = {
        {10000, 50000, true}, {10000, 50000, false}, {15000, 51000, true}, {20000, 20400, true}, {20000, 20400, false}};
    for (const TLevels& l : levels) {
        TSimStreamReader r;
        r.ConverterPeriod = 2e-9;
        r.Low = l.Low;
        r.High = l.High;
        r.Inversion = l.Inversion;
        const double width = 2e-9 / std::max(l.High - l.Low, 1000.0);
        for (double e : {0.0, 1e-13, 0.3e-9, 1e-9, 1.23456e-9, 1.9999e-9}) {
            const uint16_t code = TSimInstrument::InterpolatorCode(e, l.Low, l.High, l.Inversion);
            ASSERT_NE(code, 0xFFFF);
            EXPECT_NEAR(r.TimeOffset(10, code), e, width) << l.Low << " " << l.High << " " << l.Inversion << " " << e;
        }
    }
    // A code that would not fit in 16 bits is sent as "no trigger".
    EXPECT_EQ(TSimInstrument::InterpolatorCode(0, 60000, 70000, true), 0xFFFF);
}

TEST_F(SimInstrumentTest, RealTimeStreamDecodesToTheSourceValues) {
    trig.Channel = 0;
    trig.Level = 0;
    gen[2].Frequency = 200e6;
    sim.SetTimeBaseMode(0, false);
    sim.SetSamplePeriod(4e-9);
    sim.SetRecordLength(500);
    sim.SetTriggerFreeRun(false);
    for (int pre : {100, 0, -20}) {
        const TSimStreamReader r = Acquire(0b1101, pre);
        ASSERT_TRUE(r.Ended);
        ASSERT_EQ(r.Parts.size(), 1u);
        EXPECT_TRUE(r.Parts[0].Triggered);
        // The part starts within one sample period after the pretrigger time.
        EXPECT_GE(r.Parts[0].T0, -pre * 4e-9 - 1e-12);
        EXPECT_LT(r.Parts[0].T0, -pre * 4e-9 + 4e-9);
        EXPECT_NEAR(r.Parts[0].T0, sim.LastOffset() - pre * 4e-9, 2e-9 / 40000);
        for (int c : {0, 2, 3}) EXPECT_EQ(r.Parts[0].Codes[static_cast<size_t>(c)].size(), 500u) << c;
        EXPECT_TRUE(r.Parts[0].Codes[1].empty());
        ExpectSamplesAtDecodedTimes(r, 0b1101, 4e-9);
    }
}

TEST_F(SimInstrumentTest, SineOfTheStreamHasTheSetFrequencyAndAmplitude) {
    gen[0].Frequency = 25e6;
    gen[0].Amplitude[0] = 1.0;
    gen[0].Offset[0] = 0.2;
    trig.Channel = 0;
    trig.Level = 0.2;
    sim.SetChannelOffset(0, 0.2);
    sim.SetTimeBaseMode(0, false);
    sim.SetSamplePeriod(2e-9);
    sim.SetRecordLength(1000);
    const TSimStreamReader r = Acquire(0b0001, 250);
    ASSERT_EQ(r.Parts.size(), 1u);
    const auto& codes = r.Parts[0].Codes[0];
    double mx = -9, mn = 9;
    std::vector<double> ups;
    for (size_t i = 0; i < codes.size(); ++i) {
        const double v = CodeVolts(codes[i], 0.2);
        mx = std::max(mx, v);
        mn = std::min(mn, v);
        if (i > 0) {
            const double a = CodeVolts(codes[i - 1], 0.2);
            if (a < 0.2 && v >= 0.2)
                ups.push_back(r.Parts[0].T0 + (static_cast<double>(i) - 1 + (0.2 - a) / (v - a)) * 2e-9);
        }
    }
    // 13-bit codes and a sample every 1/20 of the period.
    EXPECT_NEAR(mx, 0.7, 0.008);
    EXPECT_NEAR(mn, -0.3, 0.008);
    ASSERT_GE(ups.size(), 10u);
    EXPECT_NEAR((ups.back() - ups.front()) / static_cast<double>(ups.size() - 1), 40e-9, 0.05e-9);
    // The trigger edge stands at time 0.
    double nearest = 1;
    for (double u : ups) nearest = std::fabs(u) < std::fabs(nearest) ? u : nearest;
    EXPECT_NEAR(nearest, 0, 0.1e-9);
}

TEST_F(SimInstrumentTest, RandomEquivalentTimePartsDecodeToTheSourceValues) {
    trig.Channel = 3;
    trig.Level = 0.1;
    sim.SetTimeBaseMode(1, false);
    sim.SetSamplePeriod(100e-12);
    sim.SetRandKExpand(20);
    sim.SetRecordLength(50);  // in random equivalent time the record length counts one part's samples
    sim.SetTriggerFreeRun(false);
    const TSimStreamReader r = Acquire(0b1001, 10);
    ASSERT_TRUE(r.Ended);
    EXPECT_EQ(sim.PointsPerPart(), 61);  // 10 pretrigger samples, the part's 50 and one more
    EXPECT_EQ(sim.PartsWanted(), 20);    // min(1000, 20000 / (3 x 61 + 5), k)
    ASSERT_EQ(r.Parts.size(), 20u);
    double lo = 1, hi = -1;
    for (const TReadPart& p : r.Parts) {
        EXPECT_TRUE(p.Triggered);
        EXPECT_EQ(p.Codes[0].size(), 61u);
        EXPECT_EQ(p.Codes[3].size(), 61u);
        lo = std::min(lo, p.T0);
        hi = std::max(hi, p.T0);
    }
    // The offsets spread over the converter's 2 ns behind the pretrigger time.
    EXPECT_GE(lo, -10 * 2e-9 - 1e-12);
    EXPECT_LT(hi, -10 * 2e-9 + 2e-9);
    EXPECT_GT(hi - lo, 0.5e-9);
    ExpectSamplesAtDecodedTimes(r, 0b1001, 2e-9);
}

TEST_F(SimInstrumentTest, UntriggeredPartsCarryNoTriggerCodeAndWaitTheLimit) {
    trig.Channel = 0;
    trig.Level = 0.9;  // outside the sine
    sim.SetTimeBaseMode(0, false);
    sim.SetSamplePeriod(2e-9);
    sim.SetRecordLength(100);
    sim.SetTriggerFreeRun(false);
    TSimStreamReader r = Acquire(1, 0);
    ASSERT_EQ(r.Parts.size(), 1u);
    EXPECT_FALSE(r.Parts[0].Triggered);
    EXPECT_NEAR(sim.PartDuration(), 13 + 100 * 2e-9 + 1e-6, 1e-9);
    sim.SetTriggerFreeRun(true);
    r = Acquire(1, 0);
    EXPECT_NEAR(sim.PartDuration(), 0.066 + 100 * 2e-9 + 1e-6, 1e-9);
    // The internal clock never counts as a trigger event.
    trig.Level = 0;
    sim.SetTriggerHfMode(3);
    sim.SetTriggerInternalClockPeriod(1e-5);
    r = Acquire(1, 0);
    EXPECT_FALSE(r.Parts[0].Triggered);
    EXPECT_LT(sim.PartDuration(), 1e-5 + 2e-6);
}

TEST_F(SimInstrumentTest, WordsFallDueBySimulatedTime) {
    trig.Channel = 0;
    sim.SetTimeBaseMode(0, false);
    sim.SetSamplePeriod(2e-9);
    sim.SetRecordLength(1000);
    sim.SetHoldoffTime(0.01);
    sim.SetTriggerFreeRun(false);
    sim.SetAcqChannelMask(1);
    clock = 100;
    sim.StartSimulatedAcquisition();
    // The offset block is ready at once; the samples wait for the part's duration.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(sim.SimWordsDue());
        sim.NextSimWord();
    }
    EXPECT_FALSE(sim.SimWordsDue());
    clock = 100 + 0.005;
    EXPECT_FALSE(sim.SimWordsDue());
    clock = 100 + sim.PartDuration() + 1e-9;
    int words = 0;
    while (sim.SimWordsDue() && words < 5000) {
        sim.NextSimWord();
        ++words;
    }
    EXPECT_EQ(words, 1000 + 2);  // the samples and the end code
    EXPECT_FALSE(sim.Running());
}

// Taken a run at a time, the stream is the one the words give one by one: the same words, a run ending
// with the word after each escape and where none is due yet, whatever the runs' lengths.
TEST_F(SimInstrumentTest, WordsTakenInRunsAreTheWordsTakenOneByOne) {
    trig.Channel = 0;
    sim.SetTimeBaseMode(0, false);
    sim.SetSamplePeriod(2e-9);
    sim.SetRecordLength(700);
    sim.SetHoldoffTime(0.01);
    sim.SetTriggerFreeRun(false);
    sim.SetAcqChannelMask(0b0011);
    // The words before the samples fall due at once, the samples after the part's duration.
    auto start = [&] {
        gss.Seed(777);
        clock = 100;
        sim.StartSimulatedAcquisition();
    };
    start();
    std::vector<uint16_t> one;
    std::vector<size_t> dueAtFirst;  // how many words were due before the clock moved on
    while (sim.SimWordsDue()) one.push_back(sim.NextSimWord());
    dueAtFirst.push_back(one.size());
    clock = 100 + sim.PartDuration() + 1e-9;
    while (sim.SimWordsDue() && one.size() < 10000) one.push_back(sim.NextSimWord());
    ASSERT_FALSE(sim.Running());
    ASSERT_GT(one.size(), 1400u);
    for (const int max : {1, 2, 3, 7, 64, 5000}) {
        SCOPED_TRACE(max);
        start();
        std::vector<uint16_t> runs;
        bool afterEscape = false, clockMoved = false;
        for (int guard = 0; guard < 20000 && sim.Running(); ++guard) {
            uint16_t buf[5000];
            const bool escaped = afterEscape;
            bool runEnds = false;
            const int got = sim.TakeSimWords(buf, max, afterEscape, runEnds);
            ASSERT_GE(got, 0);
            ASSERT_LE(got, max);
            // A run ends with the word after an escape, and only there; a short run is one with nothing due.
            const uint16_t beforeLast = got >= 2 ? buf[got - 2] : escaped ? 0 : 1;
            EXPECT_EQ(runEnds, got > 0 && beforeLast == 0);
            if (escaped && got > 0) {
                EXPECT_EQ(got, 1) << "a run went on past the word after an escape";
            }
            for (int k = 0; k + 2 < got; ++k) EXPECT_NE(buf[k], 0) << "a run went on past the word after an escape";
            runs.insert(runs.end(), buf, buf + got);
            if (got < max && !runEnds) {
                ASSERT_FALSE(clockMoved) << "nothing was due with the whole part due";
                EXPECT_EQ(runs.size(), dueAtFirst[0]);
                clock = 100 + sim.PartDuration() + 1e-9;
                clockMoved = true;
            }
        }
        EXPECT_EQ(runs, one);
    }
}

TEST_F(SimInstrumentTest, PeakDetectPairsCarryTheExtremesInTimeOrder) {
    ch[0].Output = goClock;
    gen[0].Frequency = 10e6;  // 100 ns: a pair of 2 x 40 ns sees a whole edge or none
    trig.Channel = kGssNoTriggerChannel;
    sim.SetTimeBaseMode(0, false);
    sim.SetSamplePeriod(40e-9);
    sim.SetRecordLength(200);
    sim.SetPeakDetectRatio(16);
    const TSimStreamReader r = Acquire(1, 0);
    ASSERT_EQ(r.Parts.size(), 1u);
    const auto& codes = r.Parts[0].Codes[0];
    ASSERT_EQ(codes.size(), 200u);
    const double lowV = -0.2, highV = 0.4;
    int spans = 0;
    for (size_t i = 0; i + 1 < codes.size(); i += 2) {
        const double a = CodeVolts(codes[i], 0), b = CodeVolts(codes[i + 1], 0);
        // Every pair spans the sub-samples' extremes: both levels where an edge lies inside.
        if (std::fabs(a - b) > 0.5) {
            ++spans;
            EXPECT_TRUE((std::fabs(a - lowV) < 0.01 && std::fabs(b - highV) < 0.01) ||
                        (std::fabs(a - highV) < 0.01 && std::fabs(b - lowV) < 0.01));
        }
    }
    EXPECT_GT(spans, 40);
    EXPECT_THROW(sim.SetPeakDetectRatio(10001), EAssertionFailed);
}

TEST_F(SimInstrumentTest, RollModeStreamsSamplesOnly) {
    sim.SetTimeBaseMode(2, false);
    sim.SetSamplePeriod(1e-3);
    sim.SetRecordLength(100);
    sim.SetAcqChannelMask(0b0011);
    clock = 0;
    sim.StartSimulatedAcquisition();
    EXPECT_FALSE(sim.SimWordsDue());
    clock = 0.0505;  // 50 sample times
    TSimStreamReader r;
    r.Mask = 0b0011;
    int words = 0;
    while (sim.SimWordsDue() && words < 10000) {
        const uint16_t w = sim.NextSimWord();
        EXPECT_NE(w, 0);  // no escapes: no blocks and no end code
        r.Feed(w);
        ++words;
    }
    EXPECT_NEAR(words, 2 * 51, 2);
    EXPECT_FALSE(r.Ended);
    EXPECT_TRUE(sim.Running());
}

TEST_F(SimInstrumentTest, SegmentedStreamGivesStampsThenSegments) {
    SetUpSegments(50, 8);
    trig.Channel = 0;
    const TSimStreamReader r = Acquire(0b0101, 5);
    ASSERT_TRUE(r.Ended);
    ASSERT_EQ(r.SegmentStamps.size(), 8u);
    EXPECT_EQ(r.Offsets.size(), 8u);
    EXPECT_EQ(r.SegmentStarts, 8);
    for (size_t i = 1; i < r.SegmentStamps.size(); ++i) {
        const double dt = static_cast<double>(r.SegmentStamps[i] - r.SegmentStamps[i - 1]) * 4e-9;
        EXPECT_GE(dt, 0.9e-3 - 8e-9);
        EXPECT_LE(dt, 1.1e-3 + 8e-9);
    }
    // The segment samples follow their blocks: 8 parts of samples after the 8 offset blocks.
    int withSamples = 0;
    for (const TReadPart& p : r.Parts) withSamples += p.Codes[0].size() == 50 && p.Codes[2].size() == 50;
    EXPECT_EQ(withSamples, 8);
    EXPECT_FALSE(sim.Running());
}

TEST_F(SimInstrumentTest, SegmentedPacingAndAStopRequest) {
    SetUpSegments(10, 100);
    sim.SetAcqChannelMask(1);
    clock = 0;
    sim.StartSimulatedAcquisition();
    clock = 3.5e-3;  // three and a half segment intervals
    TSimStreamReader r;
    while (sim.SimSegmentWordsDue() && r.SegmentStamps.size() < 100) r.Feed(sim.NextSimWord());
    EXPECT_EQ(r.SegmentStamps.size(), 4u);
    sim.RequestFinishSegments();
    int guard = 0;
    while (sim.SimSegmentWordsDue() && guard++ < 100000) r.Feed(sim.NextSimWord());
    EXPECT_TRUE(r.Ended);
    EXPECT_EQ(r.SegmentStarts, 4);
}

}  // namespace
}  // namespace zs::test
