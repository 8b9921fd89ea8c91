// Hue, lightness and saturation on the 0-240 scale; the contrast of two colours and the text colour that
// reads on a ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// The contrast ratio as the accessibility guidelines define it (sRGB to linear light, Rec. 709 weights),
// written out here apart from the program's code.
double Contrast(uint32_t a, uint32_t b) {
    auto lum = [](uint32_t bgr) {
        double y = 0;
        const double w[3] = {0.2126, 0.7152, 0.0722};  // red, green, blue
        for (int i = 0; i < 3; ++i) {
            const double c = ((bgr >> (8 * i)) & 0xFF) / 255.0;
            y += w[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return y;
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(ColorModel, TheContrastOfTwoColours) {
    EXPECT_NEAR(ColourContrast(0x000000, 0xFFFFFF), 21, 1e-9);
    EXPECT_NEAR(ColourContrast(0x808080, 0x808080), 1, 1e-12);
    for (const auto& [a, b] : {std::pair{0x80FFFFu, 0xFFFFFFu}, std::pair{0x4040FFu, 0x808080u},
                               std::pair{0xF0FBFFu, 0x000000u}, std::pair{0x00FF00u, 0xFF0000u}})
        EXPECT_NEAR(ColourContrast(a, b), Contrast(a, b), 1e-9) << std::hex << a << " on " << b;
}

// A text keeps its colour where it reads; elsewhere it keeps its hue and becomes as much lighter or darker
// as it must, so that a light text on a white screen turns dark and a dark one on black turns light.
TEST(ColorModel, ATextColourReadsOnAnyGround) {
    struct TCase {
        uint32_t Text, Ground;
        bool Kept;
    };
    const TCase cases[] = {
        {0x80FFFF, 0x000000, true},   // Ch1's yellow on the default black screen
        {0xF0FBFF, 0x000000, true},   // the zones' white
        {0x4040FF, 0x000000, true},   // the Stop red
        {0x80FFFF, 0xFFFFFF, false},  // yellow on white
        {0xF0FBFF, 0xFFFFFF, false},  // white on white
        {0x00FF00, 0xFFFFFF, false},  // green on white
        {0x4040FF, 0x808080, false},  // red on a mid grey
        {0xFFFF80, 0x808080, true},   // Ch2's cyan reads on mid grey as it is
        {0x202020, 0x000000, false},  // a dark text on black turns light
        {0x808080, 0x808080, false},  // a text in the ground's own colour
    };
    for (const TCase& c : cases) {
        const uint32_t r = ReadableTextColour(c.Text, c.Ground);
        SCOPED_TRACE(testing::Message() << std::hex << c.Text << " on " << c.Ground << " -> " << r);
        EXPECT_GE(Contrast(r, c.Ground), kReadableContrast);
        EXPECT_EQ(r == c.Text, c.Kept);
        const THls a = RgbToHls(c.Text), b = RgbToHls(r);
        // A saturated colour keeps its hue (within the rounding of the 0-240 scale).
        if (a.Saturation > 60 && r != 0 && r != 0xFFFFFF) {
            EXPECT_NEAR(b.Hue, a.Hue, 6);
        }
    }
    // Upper bytes (an opacity) are no part of the colour.
    EXPECT_EQ(ReadableTextColour(0x3280FFFF, 0x00000000), 0x80FFFFu);
}

}  // namespace
}  // namespace zs::test
