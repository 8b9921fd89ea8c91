/*
 * Paints fills, rounded shapes and single-line text into a vector of 32-bit words. Colours arrive
 * as $00BBGGRR and are turned into the bitmap's word order before they are stored. Plain
 * rectangles and text are clipped to the bitmap up front, rounded shapes pixel by pixel in Put.
 * Resize has to come first: at 0 x 0 the drawing calls change nothing.
 */
#include "display/TextBitmap.h"

#include <algorithm>
#include <cmath>

namespace zs {

// An unchanged size keeps the picture; a new one discards it and leaves opaque black, so the owner
// must repaint everything.
void TTextBitmap::Resize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == FW && h == FH) return;
    FW = w;
    FH = h;
    FBits.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
}

uint32_t TTextBitmap::Pixel(int x, int y) const {
    // Both axes are checked, since x = FW in row 0 would otherwise read the first pixel of row 1.
    // Asking at() for index size() raises the range error.
    if (x < 0 || y < 0 || x >= FW || y >= FH) return FBits.at(FBits.size());
    return FBits[static_cast<size_t>(y) * FW + x];
}

void TTextBitmap::FillRect(TPixelRect r, uint32_t colour) {
    const uint32_t w = BgrxOfColor(colour);
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, FW);
    r.Bottom = std::min(r.Bottom, FH);
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill_n(&FBits[static_cast<size_t>(y) * FW + r.Left], std::max(0, r.Width()), w);
}

namespace {

// How far a row of a rounded corner of radius rad sits in from the straight edge.
int CornerInset(int rowFromEdge, double rad) {
    if (rad <= 0 || rowFromEdge >= rad) return 0;
    // Measured at the middle of the row. With rad 2.5, row 0 has dy = 2 and a half chord of 1.5,
    // so its inset is 1; row 1 gives 0.21, rounded to 0.
    const double dy = rad - rowFromEdge - 0.5;
    return static_cast<int>(std::lround(rad - std::sqrt(std::max(0.0, rad * rad - dy * dy))));
}

}  // namespace

void TTextBitmap::RoundRectFrame(TPixelRect r, int d, uint32_t colour) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    const uint32_t w = BgrxOfColor(colour);
    const int H = r.Height();
    // A row outside the shape counts as inset by the full width, which makes the whole first and
    // last rows part of the outline.
    auto inset = [&](int i) { return i < 0 || i >= H ? r.Width() : CornerInset(std::min(i, H - 1 - i), d / 2.0); };
    // The outline of the filled shape: its pixels with a neighbour outside it.
    for (int i = 0; i < H; ++i) {
        const int in = inset(i);
        const int outer = std::max(inset(i - 1), inset(i + 1));
        for (int x = r.Left + in; x < r.Right - in; ++x) {
            const int k = std::min(x - r.Left, r.Right - 1 - x);
            if (k == in || k < outer) Put(x, r.Top + i, w);
        }
    }
}

void TTextBitmap::FillRoundRect(TPixelRect r, int d, uint32_t colour) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    const uint32_t w = BgrxOfColor(colour);
    for (int i = 0; i < r.Height(); ++i) {
        const int in = CornerInset(std::min(i, r.Height() - 1 - i), d / 2.0);
        for (int x = r.Left + in; x < r.Right - in; ++x) Put(x, r.Top + i, w);
    }
}

int TTextBitmap::DrawText(ITextRasterizer* text, const TTextFont& font, const std::string& s, TPixelRect r,
                          uint32_t colour, TTextAlign align) {
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, FW);
    r.Bottom = std::min(r.Bottom, FH);
    if (!text || s.empty() || r.Width() <= 0 || r.Height() <= 0) return 0;
    const TTextExtent e = text->Measure(font, s);
    const int w = r.Width(), h = r.Height();
    // Cleared for each text because Render only raises coverage; leftovers of the previous text
    // would show through.
    FCoverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const int x = align == taLeft ? 0 : align == taRight ? w - e.Width : (w - e.Width) / 2;
    text->Render(font, s, x, (h - e.Height) / 2, w, h, FCoverage.data());
    const uint32_t fr = colour & 0xFFu, fg = (colour >> 8) & 0xFFu, fb = (colour >> 16) & 0xFFu;
    // A fully covered pixel is the colour itself (the mix below gives exactly that).
    const uint32_t solid = 0xFF000000u | (fr << 16) | (fg << 8) | fb;
    for (int yy = 0; yy < h; ++yy) {
        uint32_t* row = &FBits[static_cast<size_t>(r.Top + yy) * FW + r.Left];
        const uint8_t* cov = &FCoverage[static_cast<size_t>(yy) * w];
        for (int xx = 0; xx < w; ++xx) {
            const uint32_t a = cov[xx];
            if (!a) continue;
            if (a == 255) {
                row[xx] = solid;
                continue;
            }
            const uint32_t bg = row[xx];
            // Adding 127 rounds the division: f = 200 over b = 100 at a = 128 gives 38427 / 255 =
            // 150.
            auto mix = [a](uint32_t f, uint32_t b) { return (f * a + b * (255 - a) + 127) / 255; };
            const uint32_t b = mix(fb, bg & 0xFFu), g = mix(fg, (bg >> 8) & 0xFFu), rr = mix(fr, (bg >> 16) & 0xFFu);
            row[xx] = 0xFF000000u | (rr << 16) | (g << 8) | b;
        }
    }
    return 2;
}

}  // namespace zs
