// The moving average: window rules, edges, the limit, the integer rounding, and input it must refuse.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "analysis/math/Smoothing.h"

namespace zs {
namespace {

// Checks the in-place moving average through small arrays whose results can be worked out by hand.
// SmoothingWindow turns the requested width into the odd one used, and both array functions take
// the data, that width and a limit, where 0 means the whole array. Refused input must leave the
// array unchanged.
TEST(Smoothing, WindowsActAsOddWindowsOf3To255) {
    const std::pair<int, int> cases[] = {{0, 3}, {1, 3}, {2, 3},     {3, 3},    {4, 3},
                                         {7, 7}, {8, 7}, {255, 255}, {300, 255}};
    for (auto [asked, acts] : cases) EXPECT_EQ(SmoothingWindow(asked), acts) << asked;
}

TEST(Smoothing, ConstantStaysAndAStepBecomesARampOfTheWindowsWidth) {
    std::vector<double> c(20, 2.5);
    SmoothDoubleArray(c, 5, 0);
    EXPECT_EQ(c, std::vector<double>(20, 2.5));
    std::vector<double> s(20, 0.0);
    for (size_t i = 10; i < 20; ++i) s[i] = 5;
    SmoothDoubleArray(s, 5, 0);
    const std::vector<double> ramp = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5};
    for (size_t i = 0; i < 20; ++i) EXPECT_NEAR(s[i], ramp[i], 1e-12) << i;
    // A window wider than the array repeats the edge values.
    std::vector<double> two = {0, 3};
    // The window is 127 points each side, so element 0 averages 128 zeros (itself and the repeated
    // left edge) with 127 threes.
    SmoothDoubleArray(two, 255, 0);
    EXPECT_NEAR(two[0], 127 * 3 / 255.0, 1e-12);
}

TEST(Smoothing, TheLimitSmoothsOnlyTheLeadingElements) {
    std::vector<double> x(100);
    for (size_t i = 0; i < 100; ++i) x[i] = i % 2 ? 3 : 0;
    const auto before = x;
    SmoothDoubleArray(x, 3, 10);
    for (size_t i = 10; i < 100; ++i) ASSERT_EQ(x[i], before[i]) << i;
    EXPECT_EQ(x[9], (0 + 3 + 3) / 3.0);  // element 9's right neighbour is element 9 again
    EXPECT_EQ(x[0], (0 + 0 + 3) / 3.0);
}

TEST(Smoothing, IntegerVariantRoundsToTheNearest) {
    std::vector<int32_t> x = {0, 0, 3};
    SmoothIntArray(x, 3, 0);
    EXPECT_EQ(x, (std::vector<int32_t>{0, 1, 2}));
    // Covers both signs: 2 / 3 becomes 1 where truncation would give 0, and -4 / 3 becomes -1.
    std::vector<int32_t> y = {0, 0, 2, 0, -2, -2};
    SmoothIntArray(y, 3, 0);
    EXPECT_EQ(y, (std::vector<int32_t>{0, 1, 1, 0, -1, -2}));
}

TEST(Smoothing, EmptyArraysAreLeftAloneAndBadInputChangesNothing) {
    std::span<double> none;  // no storage at all: any read would fault
    SmoothDoubleArray(none, 5, 0);
    std::span<int32_t> noInts;
    // The limit of 7 lies beyond the empty array and must not cause a read.
    SmoothIntArray(noInts, 5, 7);
    // Three times INT_MAX does not fit 32 bits, though the mean would.
    std::vector<int32_t> big = {INT_MAX, INT_MAX, INT_MAX, 0};
    const auto before = big;
    EXPECT_THROW(SmoothIntArray(big, 3, 0), std::overflow_error);
    EXPECT_EQ(big, before);
    std::vector<double> d = {1, 2, 3};
    EXPECT_THROW(SmoothDoubleArray(d, 3, -1), std::invalid_argument);
    EXPECT_EQ(d, (std::vector<double>{1, 2, 3}));
}

}  // namespace
}  // namespace zs
