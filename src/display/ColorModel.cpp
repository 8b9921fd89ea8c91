/*
 * Converts colours packed with red in the low byte to hue, lightness and saturation and back, and
 * uses that pair to recolour a text while keeping its hue. RgbToHls undoes the lightness scaling
 * that HlsToRgb applies, so the two must change together. ReadableTextColour tries lightnesses
 * through HlsToRgb and lets ColourContrast decide when to stop. Nothing is kept between calls.
 */
#include "display/ColorModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zs {

THls RgbToHls(uint32_t colour) {
    const double R = colour & 0xFF, G = (colour >> 8) & 0xFF, B = (colour >> 16) & 0xFF;
    const double mn = std::min({R, G, B}), mx = std::max({R, G, B});
    THls out;
    const double L = (mn + mx) / 2 * 240 / 255;
    out.Lightness = L;
    // Undoes the scaling by lightness so that saturation can be read off the spread of the
    // components. Near black and white the divisor approaches zero, hence the separate ends; equal
    // components still give a spread of 0.
    auto norm = [L](double c) {
        if (L < 0.1) return 0.0;
        if (L < 120) return c / (L / 120);
        if (L <= 239.9) return 255 - (255 - c) / ((240 - L) / 120);
        return (c - 0.01) / 2;
    };
    const double nr = norm(R), ng = norm(G), nb = norm(B);
    out.Saturation = (std::max({nr, ng, nb}) - std::min({nr, ng, nb})) * 240 / 255;

    const double m = std::nearbyint(mn);
    const double r = R - m, g = G - m, b = B - m;
    const double k = std::nearbyint(std::max({r, g, b}));
    if (k == 0) {
        out.Hue = 160;
        return out;
    }
    enum { red, green, blue } largest, middle;
    if (r > g && r > b)
        largest = red;
    else if (g > b)
        largest = green;
    else
        largest = blue;
    double mid = 0;
    switch (largest) {
        case red: middle = b < g ? green : blue; break;
        case green: middle = b < r ? red : blue; break;
        default: middle = g < r ? red : green; break;
    }
    mid = middle == red ? r : middle == green ? g : b;
    // u is 0 when the two strongest components are equal and 40 when the middle one is 0, counted
    // from the mixed hues 40, 120 and 200. Pure red ties green with blue, takes blue as the middle
    // and gets 200 + 40 = 240, which HlsToRgb turns back into red.
    const double u = (k - mid) / k * 40;
    const bool rg = (largest == red && middle == green) || (largest == green && middle == red);
    const bool gb = (largest == green && middle == blue) || (largest == blue && middle == green);
    if (rg)
        out.Hue = largest == red ? 40 - u : 40 + u;
    else if (gb)
        out.Hue = largest == green ? 120 - u : 120 + u;
    else
        out.Hue = largest == blue ? 200 - u : 200 + u;
    return out;
}

uint32_t HlsToRgb(double L, double S, double H) {
    double c3[3] = {0, 0, 0};  // red, green, blue
    int first, second, base;
    if (H < 80) {
        base = 40;
        first = 0;
        second = 1;
    } else if (H < 160) {
        base = 120;
        first = 1;
        second = 2;
    } else {
        base = 200;
        first = 2;
        second = 0;
    }
    const double a = H - base;
    const double c = (40 - std::fabs(a)) / 40 * 255;
    if (a < 0) {
        c3[first] = 255;
        c3[second] = c;
    } else {
        c3[second] = 255;
        c3[first] = c;
    }
    const double f = L < 120 ? L / 120 : (240 - L) / 120;
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // Saturation pulls the component towards mid grey 127.5, then lightness scales it towards
        // black or white. For lightness 180, saturation 240 and hue 0, f is 0.5: red stays 255,
        // green and blue become 127.5, rounded to 128.
        double p = (c3[i] - 127.5) * (S / 240) + 127.5;
        p = L < 120 ? p * f : 255 - (255 - p) * f;
        const double q = std::nearbyint(p);
        // Written as a negation so that NaN is rejected too.
        if (!(q >= 0 && q <= 255))
            throw std::out_of_range("Colour component " + std::to_string(q) + " is outside 0..255");
        out |= static_cast<uint32_t>(q) << (8 * i);
    }
    return out;
}

uint32_t ChangeColorLightness(uint32_t colour, double lightness) {
    const THls h = RgbToHls(colour);
    return HlsToRgb(lightness, h.Saturation, h.Hue);
}

namespace {

double Linear(uint32_t component) {
    // The mask lets Luminance pass a shifted colour with higher components still in it.
    const double c = static_cast<double>(component & 0xFF) / 255;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t colour) {
    return 0.2126 * Linear(colour) + 0.7152 * Linear(colour >> 8) + 0.0722 * Linear(colour >> 16);
}

}  // namespace

double ColourContrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t ReadableTextColour(uint32_t text, uint32_t background, double contrast) {
    text &= 0x00FFFFFFu;
    background &= 0x00FFFFFFu;
    if (ColourContrast(text, background) >= contrast) return text;
    const THls h = RgbToHls(text);
    // The nearest lightness that reads, upwards and downwards; the smaller step wins.
    for (double step = 4; step <= 240; step += 4) {
        // Darker comes first, so it wins when both directions read at the same step.
        for (const double l : {h.Lightness - step, h.Lightness + step}) {
            if (l < 0 || l > 240) continue;
            uint32_t c = 0;
            try {
                c = HlsToRgb(l, std::min(h.Saturation, 240.0), h.Hue);
            } catch (const std::out_of_range&) {
                continue;
            }
            if (ColourContrast(c, background) >= contrast) return c;
        }
    }
    return ColourContrast(0xFFFFFFu, background) >= ColourContrast(0, background) ? 0xFFFFFFu : 0u;
}

}  // namespace zs
