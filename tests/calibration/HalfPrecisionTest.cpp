// The half-precision numbers of the fine time table: every code survives a trip through single precision,
// and the rounding of singles follows the table writer (nearest, halves away from zero).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "instrument/CalibrationFlash.h"

namespace zs::test {
namespace {

TEST(HalfPrecisionTest, EveryCodeRoundTrips) {
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const auto c = static_cast<uint16_t>(code);
        ASSERT_EQ(SingleToHalf(HalfToSingle(c)), c) << std::hex << code;
        const bool exponentAllOnes = (code & 0x7C00) == 0x7C00;
        ASSERT_EQ(HalfIsInfOrNaN(c), exponentAllOnes) << std::hex << code;
        if (!exponentAllOnes) {
            ASSERT_TRUE(std::isfinite(HalfToSingle(c))) << std::hex << code;
        }
    }
}

TEST(HalfPrecisionTest, SinglesRoundToTheNearestCode) {
    const float tiny = std::ldexp(1.0f, -26);  // below half the smallest subnormal
    struct Case {
        float value;
        uint16_t code;
    } cases[] = {
        {1.0f, 0x3C00},
        {2.0f, 0x4000},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1e6f, 0x7C00},
        {1.9999f, 0x4000},
        {-1.0f, 0xBC00},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {tiny, 0x0000},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.5f, -24), 0x0002},  // a half rounds up
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1023.5f, -24), 0x0400},           // carry to the first normal
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},       // exactly half a unit: away from zero
        {std::bit_cast<float>(0x7F800001u), 0x7E00},  // a NaN without high payload bits stays a NaN
    };
    for (const Case& c : cases) EXPECT_EQ(SingleToHalf(c.value), c.code) << c.value;
    EXPECT_EQ(HalfToSingle(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(HalfIsInfOrNaN(65535));
    EXPECT_FALSE(HalfIsInfOrNaN(0x7BFF));
}

}  // namespace
}  // namespace zs::test
