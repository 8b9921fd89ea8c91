// The equivalent-time interpolator: when its code layers close, how the code range is derived and
// accepted, and the time offset of a part.
#include <gtest/gtest.h>

#include <cmath>

#include "instrument/Interpolator.h"

namespace zs::test {
namespace {

using Clock = std::chrono::steady_clock;

// Replaces the clock and both random sources by members. The lambdas read them at each call, so a
// test can change now, real or randomInt after construction and the next call sees it.
class InterpolatorTest : public ::testing::Test {
protected:
    InterpolatorTest() {
        ip.AutoAdjust.Now = [this] { return now; };
        ip.UniformReal = [this] { return real; };
        ip.UniformInt = [this](int) { return randomInt; };
    }
    // count codes spread evenly over [low, high] in steps of one distinct value per `perValue` codes.
    void Fill(int low, int high, int distinct, int perValue) { Fill(ip.AutoAdjust, low, high, distinct, perValue); }
    // Code k is low + k * (high - low) / (distinct - 1), rounded, so both ends are hit exactly.
    // distinct must be at least 2, or the division is by zero.
    static void Fill(TInterpolAutoAdjust& a, int low, int high, int distinct, int perValue) {
        for (int k = 0; k < distinct; ++k) {
            const int code =
                low + static_cast<int>(std::lround(static_cast<double>(k) * (high - low) / (distinct - 1)));
            a.AddValue(static_cast<uint16_t>(code), perValue);
        }
    }
    // Five full layers of codes between low and high.
    static void FillReady(TInterpolAutoAdjust& a, int low, int high) {
        // Each turn adds 2000 * 3 = 6000 codes, just enough for EndOfSignal to close the layer
        // without any time passing.
        for (int l = 0; l < 5; ++l) {
            Fill(a, low, high, 2000, 3);
            a.EndOfSignal();
        }
    }

    TInterpolatorState ip;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    double real = 0.25;
    int randomInt = 0;
};

TEST_F(InterpolatorTest, LayerClosesAtSixThousandCodes) {
    TInterpolAutoAdjust& a = ip.AutoAdjust;
    // One code short of the limit. The factor 7 keeps the codes distinct and the largest, 5998 * 7
    // = 41986, still fits 16 bits.
    for (int i = 0; i < 5999; ++i) a.AddValue(static_cast<uint16_t>(i * 7), 1);
    a.EndOfSignal();
    EXPECT_EQ(a.FilledLayers(), 0);
    a.AddValue(60000, 1);
    a.EndOfSignal();
    EXPECT_EQ(a.FilledLayers(), 1);
    EXPECT_EQ(a.Layer(), 1);
    EXPECT_EQ(a.LayerSum(), 0);
}

TEST_F(InterpolatorTest, SlowLayerClosesAfterThirtySecondsOnlyFromAThousandCodes) {
    TInterpolAutoAdjust& a = ip.AutoAdjust;
    for (int i = 0; i < 999; ++i) a.AddValue(static_cast<uint16_t>(i), 1);
    now += std::chrono::hours(2);
    a.EndOfSignal();
    EXPECT_EQ(a.FilledLayers(), 0);
    // The thousandth code. The two hours have already passed, so the next EndOfSignal closes the
    // layer without moving the clock.
    a.AddValue(5000, 1);
    a.EndOfSignal();
    EXPECT_EQ(a.FilledLayers(), 1);
    // The clock has stood still since the previous layer closed, so the thirty seconds below count
    // from there.
    for (int i = 0; i < 1000; ++i) a.AddValue(static_cast<uint16_t>(i), 1);
    now += std::chrono::seconds(30);
    a.EndOfSignal();
    EXPECT_EQ(a.FilledLayers(), 1);  // exactly 30 s is not more than 30 s
    now += std::chrono::milliseconds(1);
    a.EndOfSignal();
    EXPECT_EQ(a.FilledLayers(), 2);
}

TEST_F(InterpolatorTest, BinsSaturate) {
    TInterpolAutoAdjust& a = ip.AutoAdjust;
    a.AddValue(100, 200);
    // The bin stops at 255, yet the layer sum takes the full 200 and reaches 400, so the sum can
    // exceed what the bins hold.
    a.AddValue(100, 200);
    EXPECT_EQ(a.LayerMax(), 255);
    EXPECT_EQ(a.LayerSum(), 400);
    a.AddValue(100, 1);  // a full bin takes nothing more
    EXPECT_EQ(a.LayerSum(), 400);
}

TEST_F(InterpolatorTest, FewDistinctCodesDeriveNothingAndKeepTheLayer) {
    TInterpolAutoAdjust& a = ip.AutoAdjust;
    for (int l = 0; l < 5; ++l) {
        // 1000 * 6 gives the 6000 codes a layer needs, so what is lacking here is distinct codes
        // and not their number.
        Fill(20000, 21000, 1000, 6);
        a.EndOfSignal();
    }
    int part = 0;
    EXPECT_TRUE(a.StatisticsReady(part));
    EXPECT_EQ(part, 100);
    EXPECT_EQ(a.HystMeanHeight(), 0);
    EXPECT_EQ(a.HystLeft(), TInterpolAutoAdjust::kNoEdge);
    EXPECT_EQ(a.Layer(), 4);  // still filling the fifth layer
    EXPECT_EQ(a.LowIPCode(), 0);
}

TEST_F(InterpolatorTest, StatisticsProgress) {
    TInterpolAutoAdjust& a = ip.AutoAdjust;
    int part = 0;
    EXPECT_FALSE(a.StatisticsReady(part));
    EXPECT_EQ(part, 0);
    Fill(10000, 50000, 2000, 3);
    a.EndOfSignal();
    // 3000 of 6000 codes make half a layer: (1 + 0.5) / 5 = 30 %.
    Fill(10000, 50000, 1000, 3);
    EXPECT_FALSE(a.StatisticsReady(part));
    EXPECT_EQ(part, 30);  // one layer of five, and half of the next
}

TEST_F(InterpolatorTest, DerivedRangeIsAcceptedWithinFourPercent) {
    // The starting width is 50000 - 10000 = 40000, and 4 % of it is 1600. A high edge of 48500 is
    // off by 1500 and passes; 48300 and 51700 are off by 1700 and fail, one on each side.
    const struct {
        int high;
        bool accepted;
    } cases[] = {{49000, true}, {51700, false}, {48500, true}, {48300, false}};
    for (const auto& c : cases) {
        // A fresh state for each case, because an accepted range replaces the levels the next one
        // would be compared with.
        TInterpolatorState s;
        s.AutoAdjust.Now = [this] { return now; };
        s.AutoAdjustOn = true;
        int told = 0;
        s.OnLevelsAccepted = [&](int, int) { ++told; };
        FillReady(s.AutoAdjust, 10000, c.high);
        EXPECT_EQ(s.AutoAdjust.LowIPCode(), 10000) << c.high;
        EXPECT_EQ(s.AutoAdjust.HighIPCode(), c.high) << c.high;
        // The derived edges are already in AutoAdjust, accepted or not. Whether they became the
        // levels in use is read from s after this call.
        const TInterpolatorRange r = InterpolatorRange(s, 30000);
        if (c.accepted) {
            EXPECT_EQ(r.Low, 10000) << c.high;
            EXPECT_EQ(r.Range, c.high - 10000) << c.high;
            EXPECT_EQ(s.HighLvl, c.high);
            EXPECT_EQ(told, 1);
        } else {
            // A refused range leaves the old levels in force, and the callback stays silent.
            EXPECT_EQ(r.Low, 10000) << c.high;
            EXPECT_EQ(r.Range, 40000) << c.high;
            EXPECT_EQ(s.HighLvl, 50000);
            EXPECT_EQ(told, 0);
        }
    }
}

TEST_F(InterpolatorTest, TimeOffsetFormula) {
    const double d = 4e-9;  // 250 MS/s: SI = 4, half = 2
    // In the first case coarse 5 modulo 2 leaves one step of 2 ns. The fine part is code 30000
    // plus the random 0.25 minus 10000, or 20000.25 of 40000; inversion takes 1 minus that, about
    // 1 ns. Together that is almost 3 ns before the pretrigger term.
    const struct {
        int si;
        int coarse;
        uint16_t code;
        bool inversion;
        int low, high;
        double expected;
    } cases[] = {
        {4, 5, 30000, true, 10000, 50000, 2e-9 + (1 - 20000.25 / 40000) * 2e-9},
        {4, 4, 30000, false, 10000, 50000, 0 + 20000.25 * 2e-9 / 40000},
        // A range below 1000 counts as 1000.
        {4, 0, 10100, false, 10000, 10500, 100.25 * 2e-9 / 1000},
        // Random equivalent time: the coarse part is always 0.
        {2, 7, 30000, true, 10000, 50000, (1 - 20000.25 / 40000) * 2e-9},
    };
    for (const auto& c : cases) {
        ip.Inversion = c.inversion;
        ip.LowLvl = c.low;
        ip.HighLvl = c.high;
        // The 100 pretrigger samples of 4 ns take 400 ns off. The tolerance is far below the share
        // of one code, 2e-9 / 40000 = 5e-14 s.
        EXPECT_NEAR(CalcIPTimeOffset(ip, c.coarse, c.code, false, c.si, 100, 1 / d), c.expected - 100 * d, 1e-21)
            << c.coarse << " " << c.code;
    }
}

TEST_F(InterpolatorTest, NoTriggerEventIsFullyRandomAndLeavesTheStatistics) {
    ip.AutoAdjustOn = true;
    randomInt = 1;
    real = 0.5;
    // 0xFFFF means that no trigger event was seen. The time is then one random step of 2 ns plus
    // half a step, 3 ns in all, and the code must stay out of the bins or it would distort the
    // derived range.
    const double t = CalcIPTimeOffset(ip, 12345, 0xFFFF, false, 4, 0, 250e6);
    EXPECT_NEAR(t, 1 * 2e-9 + 0.5 * 2e-9, 1e-21);
    EXPECT_EQ(ip.AutoAdjust.LayerSum(), 0);
    // A code with a trigger event is counted.
    CalcIPTimeOffset(ip, 0, 20000, false, 4, 0, 250e6);
    EXPECT_EQ(ip.AutoAdjust.LayerSum(), 1);
}

TEST_F(InterpolatorTest, NoRandomGivesOnlyThePretriggerTerm) {
    // With the random part switched off, coarse value and code have no effect: 250 samples at 250
    // MS/s give -1 µs.
    EXPECT_DOUBLE_EQ(CalcIPTimeOffset(ip, 5, 30000, true, 4, 250, 250e6), -250 / 250e6);
    EXPECT_EQ(ip.AutoAdjust.LayerSum(), 0);
}

}  // namespace
}  // namespace zs::test
