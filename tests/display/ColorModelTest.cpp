// Hue, lightness and saturation on the 0-240 scale.
#include <gtest/gtest.h>

#include "display/ColorModel.h"

namespace zs::test {
namespace {

TEST(ColorModel, HuesOfThePrimaries) {
    struct Case {
        uint32_t colour;
        double hue;
    } cases[] = {{0x0000FF, 240}, {0x00FF00, 80}, {0xFF0000, 160}, {0x00FFFF, 40}, {0xFFFF00, 120}, {0xFF00FF, 200}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RgbToHls(c.colour).Hue, c.hue) << std::hex << c.colour;
}

TEST(ColorModel, GreysAndBlack) {
    const THls grey = RgbToHls(0x808080);
    EXPECT_DOUBLE_EQ(grey.Hue, 160);
    EXPECT_DOUBLE_EQ(grey.Saturation, 0);
    const THls black = RgbToHls(0);
    EXPECT_DOUBLE_EQ(black.Lightness, 0);
    EXPECT_DOUBLE_EQ(black.Saturation, 0);
}

TEST(ColorModel, ChangingTheLightness) {
    EXPECT_EQ(ChangeColorLightness(0x0000FF, 240), 0xFFFFFFu);
    EXPECT_EQ(ChangeColorLightness(0x0000FF, 0), 0x000000u);
    EXPECT_EQ(ChangeColorLightness(0x0000FF, 120), 0x0000FFu);  // full saturation: the pure hue
    EXPECT_EQ(ChangeColorLightness(0x000080, 120), 0x0000FFu);  // darker red, same hue and saturation
    EXPECT_EQ(ChangeColorLightness(0x00FF00, 60), 0x008000u);
    EXPECT_EQ(HlsToRgb(120, 0, 160), 0x808080u);  // no saturation: grey
    EXPECT_THROW(HlsToRgb(120, 240, 300), std::out_of_range);
}

}  // namespace
}  // namespace zs::test
