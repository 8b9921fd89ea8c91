// The distribution of a waveform's screen rows with its running statistics.
#include <gtest/gtest.h>

#include "HistFixture.h"
#include "analysis/histogram/VertHist.h"
#include "signal/DataBaseObj.h"

namespace zs {
namespace {

using test::FillSource;

// Row of a value: 1280 rows per volt, row 512 at 0 V.
double V(double row) { return (row - 512) / 1280; }

TEST(VertHist, CountsRowsStrictlyInsideTheScreen) {
    TSignalObj s(Ch1);
    const std::vector<double> rows = {1, 1023, 1.4, 2, 700.5, 701.5, 1022.6, 0, 1100};
    FillSource(s, static_cast<int>(rows.size()), [&](int i) { return V(rows[static_cast<size_t>(i)]); });
    s.SetReAbs(2, NoPointValue);  // the 1.4 is absent
    TVertHist h;
    EXPECT_TRUE(h.AddSignal(s));
    // The limits 1 and 1023 are tested before rounding: exactly 1023 is dropped, while 1022.6
    // passes and lands in bin 1023. Halves round to the even row.
    EXPECT_EQ(h.GetHits(), 4u);  // 2, 700.5 -> 700, 701.5 -> 702, 1022.6 -> 1023
    EXPECT_EQ(h.GetHist(2), 1u);
    EXPECT_EQ(h.GetHist(700), 1u);
    EXPECT_EQ(h.GetHist(702), 1u);
    EXPECT_EQ(h.GetHist(1023), 1u);
    EXPECT_EQ(h.GetHist(1), 0u);
    EXPECT_DOUBLE_EQ(h.GetMin_Quant(), 2);
    EXPECT_DOUBLE_EQ(h.GetMax_Quant(), 1023);
    // Halfway between the extremes, (2 + 1023) / 2, not the mean of the hits.
    EXPECT_DOUBLE_EQ(h.GetMiddle_Quant(), 512.5);
    EXPECT_NEAR(h.GetMin_Abs(), V(2), 1e-12);
    EXPECT_THROW(h.AddPointOuant(1025, 1), std::out_of_range);
    h.AddPointOuant(5, 0xFFFFFFFFu);
    h.AddPointOuant(5, 2);
    EXPECT_EQ(h.GetHist(5), 0xFFFFFFFFu);               // a full bin stays full
    // The sum needs 64 bits; in 32 it would wrap to 3.
    EXPECT_EQ(h.GetHits(), uint64_t{4} + 0xFFFFFFFFu);  // the statistics count the bins as they hold
}

TEST(VertHist, AnotherVerticalScaleEmptiesTheHistogramFirst) {
    TSignalObj s(Ch1);
    FillSource(s, 10, [](int) { return 0.0; });
    TVertHist h;
    h.AddSignal(s);
    h.AddSignal(s);
    EXPECT_EQ(h.GetHits(), 20u);
    s.SetVoltNaDelenieAbs(0.2);
    h.AddSignal(s);
    // Rows counted at 0.1 V per division stand for other voltages at 0.2, so the 20 old hits are
    // dropped rather than added to, which would give 30.
    EXPECT_EQ(h.GetHits(), 10u);
}

TEST(VertHist, EmptyHistogramAnswersNoPointValue) {
    TVertHist h;
    h.SetWindowEnable(true);
    // Both the volt and the row getters, windowed or not, return the marker value, so a caller has
    // to test for it before calculating.
    for (double v : {h.GetMin_Abs(), h.GetMax_Abs(), h.GetMean_Abs(), h.GetMiddle_Abs(), h.GetMin_Quant(),
                     h.GetWindMin_Abs(), h.GetWindMax_Quant(), h.GetWindMean_Abs()})
        EXPECT_EQ(v, NoPointValue);
    EXPECT_EQ(h.GetHits(), 0u);
}

TEST(VertHist, WindowIsOrderedAndClampedAndCountsItsBins) {
    TSignalObj s(Ch1);
    FillSource(s, 4, [](int i) { return V(100 + 100 * i); });  // rows 100, 200, 300, 400
    TVertHist h;
    h.SetWindowEnable(true);
    h.AddSignal(s);
    // The signal is already in, so the window is counted from the stored bins. The swapped limits
    // become 150 to 350, which holds rows 200 and 300 with mean 250.
    h.SetWindowQuant(TInterval(350, 150));
    EXPECT_EQ(h.WindowQuant(), TInterval(150, 350));
    EXPECT_EQ(h.GetWindHits(), 2u);
    EXPECT_DOUBLE_EQ(h.GetWindMean_Quant(), 250);
    // Clamping to rows 1 to 1023 brings all four hits back into the window.
    h.SetWindowQuant(TInterval(-5, 5000));
    EXPECT_EQ(h.WindowQuant(), TInterval(1, 1023));
    EXPECT_EQ(h.GetWindHits(), 4u);
    EXPECT_NEAR(h.AbsToQuant(h.QuantToAbs(300)), 300, 1e-9);
}

// SetWindowEnable(true) has to come before SetWindowQuant, which otherwise throws.
TEST(VertHist, WindowMeasurementsMustBeEnabled) {
    TVertHist h;
    EXPECT_ANY_THROW(h.SetWindowQuant(TInterval(1, 2)));
}

// A database source makes AddSignal throw instead of returning false.
TEST(VertHist, TheDatabaseIsRefused) {
    TDataBaseObj db(snDB);
    TVertHist h;
    EXPECT_ANY_THROW(h.AddSignal(db));
}

}  // namespace
}  // namespace zs
