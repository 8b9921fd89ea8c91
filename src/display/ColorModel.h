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

}  // namespace zs
