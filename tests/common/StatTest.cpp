/*
 * Checks running statistics by feeding items one at a time and comparing the results with
 * hand-computed values, a plain two-pass calculation or a second object fed differently. TStat
 * weighs its items by an optional repeat count. TModedStat adds three ways of ageing: keeping
 * everything, a window of the last K items, and a mean in which a new item counts for 1/K. Setting
 * a different mode or calling NewStat empties the statistics, so the tests choose the mode before
 * adding items.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/Stat.h"

namespace zs {
namespace {

// Mean, sample deviation (n - 1) and population deviation (n) of a plain list.
struct TExpected {
    double mean, d, acRms;
};
// Needs at least two values: with one, the sample deviation would divide by 0. The second pass
// uses the finished mean, so the result does not depend on running updates.
TExpected Expected(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    const double m = s / static_cast<double>(v.size());
    double q = 0;
    for (double x : v) q += (x - m) * (x - m);
    return {m, std::sqrt(q / static_cast<double>(v.size() - 1)), std::sqrt(q / static_cast<double>(v.size()))};
}

TEST(StatTest, OneTwoThree) {
    TStat s;
    for (double x : {1.0, 2.0, 3.0}) s.AddItem(x);
    EXPECT_EQ(s.n(), 3);
    EXPECT_DOUBLE_EQ(s.M(), 2);
    EXPECT_DOUBLE_EQ(s.D(), 1);
    // The squared distances from 2 add up to 2, divided by n - 1 = 2 for D and by n = 3 here. RMS
    // uses the raw squares, 1 + 4 + 9 = 14.
    EXPECT_DOUBLE_EQ(s.AC_RMS(), std::sqrt(2.0 / 3));
    EXPECT_DOUBLE_EQ(s.RMS(), std::sqrt(14.0 / 3));
    EXPECT_EQ(s.Min(), 1);
    EXPECT_EQ(s.Max(), 3);
    EXPECT_EQ(s.Middle(), 2);
}

TEST(StatTest, FreshAndSingleItem) {
    TStat s;
    EXPECT_EQ(s.n(), 0);
    EXPECT_EQ(s.D(), 1e101);
    // The empty extremes are reversed on purpose-sized limits, so an ordinary first item replaces
    // both.
    EXPECT_EQ(s.Min(), 1e101);
    EXPECT_EQ(s.Max(), -1e101);
    s.AddItem(-4.5);
    EXPECT_EQ(s.D(), 0);
    EXPECT_EQ(s.AC_RMS(), 0);
    EXPECT_EQ(s.Min(), -4.5);
    EXPECT_EQ(s.Max(), -4.5);
    EXPECT_DOUBLE_EQ(s.RMS(), 4.5);
}

TEST(StatTest, WeightCountsAsRepeatedItems) {
    TStat weighted, repeated;
    // Three times 2 and once 5 give n = 4 and a mean of 11 / 4 = 2.75.
    weighted.AddItem(2, 3);
    weighted.AddItem(5, 0);  // weight 0 adds nothing
    weighted.AddItem(5, 1);
    for (double x : {2.0, 2.0, 2.0, 5.0}) repeated.AddItem(x);
    EXPECT_EQ(weighted.n(), 4);
    EXPECT_DOUBLE_EQ(weighted.M(), repeated.M());
    EXPECT_DOUBLE_EQ(weighted.D(), repeated.D());
    EXPECT_DOUBLE_EQ(weighted.AC_RMS(), repeated.AC_RMS());
    EXPECT_DOUBLE_EQ(weighted.RMS(), repeated.RMS());
    // The first item alone, even with weight 3, has no spread.
    TStat first;
    first.AddItem(7, 3);
    EXPECT_EQ(first.D(), 0);
    EXPECT_DOUBLE_EQ(first.M(), 7);
}

TEST(StatTest, NewStatKeepsNameAndRms) {
    TStat s;
    s.SetName("Vpp");
    s.AddItem(3);
    s.AddItem(4);
    const double rms = s.RMS();
    s.NewStat();
    EXPECT_EQ(s.Name(), "Vpp");
    // RMS keeps its last value, sqrt(12.5), after the restart, while n, M and D return to their
    // empty state.
    EXPECT_EQ(s.RMS(), rms);
    EXPECT_EQ(s.n(), 0);
    EXPECT_EQ(s.M(), 0);
    EXPECT_EQ(s.D(), 1e101);
}

TEST(ModedStatTest, PermanentMatchesPlainStatistics) {
    TModedStat s;
    EXPECT_EQ(s.Mode(), smPermanent);
    const std::vector<double> v{0.5, -1.25, 3.0, 8.0, 2.0, 2.0};
    for (double x : v) s.AddItem(x);
    const TExpected e = Expected(v);
    EXPECT_EQ(s.n(), 6);
    EXPECT_NEAR(s.M(), e.mean, 1e-12);
    EXPECT_NEAR(s.D(), e.d, 1e-12);
    EXPECT_NEAR(s.AC_RMS(), e.acRms, 1e-12);
    EXPECT_EQ(s.Min(), -1.25);
    EXPECT_EQ(s.Max(), 8.0);
}

TEST(ModedStatTest, WindowFollowsTheLastItemsAndRecomputesLeavingExtremes) {
    TModedStat up;
    up.SetMode(smWindow, 8);
    // A rising run pushes out the minimum each time, so the new one must be found among the items
    // left; the falling run below does the same to the maximum.
    for (int i = 1; i <= 10; ++i) up.AddItem(i);
    const TExpected e = Expected({3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(up.n(), 8);
    EXPECT_NEAR(up.M(), 6.5, 1e-12);
    EXPECT_NEAR(up.D(), e.d, 1e-9);
    EXPECT_NEAR(up.AC_RMS(), e.acRms, 1e-9);
    EXPECT_EQ(up.Min(), 3);  // 1 and 2 left the window
    EXPECT_EQ(up.Max(), 10);

    TModedStat down;
    down.SetMode(smWindow, 8);
    for (int i = 10; i >= 1; --i) down.AddItem(i);
    EXPECT_EQ(down.Max(), 8);
    EXPECT_EQ(down.Min(), 1);
    EXPECT_NEAR(down.M(), 4.5, 1e-12);
}

TEST(ModedStatTest, CoefficientIsLimited) {
    TModedStat s;
    s.SetMode(smWindow, 4);
    // K is limited to 8 through 8192, so a requested window of 4 holds 8 items.
    EXPECT_EQ(s.Coefficient(), 8);
    for (int i = 1; i <= 9; ++i) s.AddItem(i);
    EXPECT_EQ(s.n(), 8);
    EXPECT_NEAR(s.M(), 5.5, 1e-12);  // mean of 2..9: a window of 8, not 4
    s.SetMode(smWeight, 10000);
    EXPECT_EQ(s.Coefficient(), 8192);
    EXPECT_EQ(s.n(), 0);
}

TEST(ModedStatTest, SettingTheSameModeAgainKeepsTheItems) {
    TModedStat s;
    s.SetMode(smWindow, 4);  // stored as 8
    s.AddItem(1);
    s.AddItem(2);
    s.SetMode(smWindow, 4);
    // The request is compared after limiting: 4 and 8 both mean 8, so neither call drops the two
    // items.
    s.SetMode(smWindow, 8);
    EXPECT_EQ(s.n(), 2);
    s.SetMode(smWindow, 16);  // a real change starts afresh
    EXPECT_EQ(s.n(), 0);
    s.SetMode(smPermanent, 100);
    s.AddItem(5);
    s.SetMode(smPermanent, 3);  // the coefficient means nothing to this mode
    EXPECT_EQ(s.n(), 1);
}

TEST(ModedStatTest, WeightingModeAfterTheFirstKItems) {
    TModedStat s;
    s.SetMode(smWeight, 8);
    for (int i = 0; i < 8; ++i) s.AddItem(0);
    s.AddItem(1);
    EXPECT_EQ(s.n(), 9);
    // The ninth item moves the mean by (1 - 0) / 8.
    EXPECT_DOUBLE_EQ(s.M(), 0.125);
    // The squared sum is (1 - 0) * (1 - 0.125) = 0.875, divided by K - 1 = 7 for D and by K = 8
    // for AC_RMS, although n is already 9.
    EXPECT_DOUBLE_EQ(s.D(), std::sqrt(0.875 / 7));
    EXPECT_DOUBLE_EQ(s.AC_RMS(), std::sqrt(0.875 / 8));
    EXPECT_EQ(s.Max(), 1);
    // Up to K items it is the plain mean.
    TModedStat few;
    few.SetMode(smWeight, 8);
    for (double x : {1.0, 2.0, 6.0}) few.AddItem(x);
    EXPECT_DOUBLE_EQ(few.M(), 3);
}

TEST(ModedStatTest, WeightedAddIsRepeatedOneItemUpdates) {
    TModedStat a, b;
    a.SetMode(smWindow, 8);
    b.SetMode(smWindow, 8);
    a.AddItem(1.5, 5);
    // Eleven items go through a window of 8, leaving two of 1.5 and six of -2, which is why the
    // maximum is still 1.5.
    a.AddItem(-2, 6);
    for (int i = 0; i < 5; ++i) b.AddOneItem(1.5);
    for (int i = 0; i < 6; ++i) b.AddOneItem(-2);
    EXPECT_EQ(a.n(), b.n());
    // Exact equality is asked for, so a weighted add has to make the same rounding steps as single
    // adds.
    EXPECT_EQ(a.M(), b.M());
    EXPECT_EQ(a.D(), b.D());
    EXPECT_EQ(a.Min(), -2);
    EXPECT_EQ(a.Max(), 1.5);
}

TEST(ModedStatTest, NewStatEmptiesTheWindow) {
    TModedStat s;
    s.SetMode(smWindow, 8);
    for (int i = 0; i < 20; ++i) s.AddItem(100);
    s.NewStat();
    // If old items stayed in the window, the 100s would show up in the mean or the maximum.
    s.AddItem(1);
    s.AddItem(3);
    EXPECT_EQ(s.n(), 2);
    EXPECT_DOUBLE_EQ(s.M(), 2);
    EXPECT_EQ(s.Max(), 3);
}

}  // namespace
}  // namespace zs
