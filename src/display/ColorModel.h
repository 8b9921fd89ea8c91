#pragma once
// A display colour ($00BBGGRR, only the low 24 bits) to hue, lightness and saturation on the 0-240 scale
// and back; grey scaling keeps a colour's hue and saturation and replaces its lightness.
#include <cstdint>

namespace zs {

struct THls {
    double Hue = 0;
    double Saturation = 0;
    double Lightness = 0;
};

THls RgbToHls(uint32_t colour);
// A component outside 0..255 after rounding is a range error.
uint32_t HlsToRgb(double lightness, double saturation, double hue);
uint32_t ChangeColorLightness(uint32_t colour, double lightness);

// How far two colours stand apart to the eye: the ratio of their relative luminances, each plus 0.05
// (1 for the same colour, 21 for black on white).
double ColourContrast(uint32_t a, uint32_t b);
// The least contrast a text on the screen's colour is given: light texts stay readable on a mid grey.
inline constexpr double kReadableContrast = 3.0;
// A small thin text asks for more.
inline constexpr double kReadableSmallTextContrast = 4.5;
// A text colour that reads on `background`: the colour itself when it stands out from it by `contrast`,
// else the same hue made lighter or darker, by the least change that gets there (black or white when no
// lightness of the hue does).
uint32_t ReadableTextColour(uint32_t text, uint32_t background, double contrast = kReadableContrast);

}  // namespace zs
