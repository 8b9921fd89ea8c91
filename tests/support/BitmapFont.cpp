/*
 * Draws text as solid blocks into the caller's w by h buffer, whatever font it is given.
 */
#include "support/BitmapFont.h"

namespace zs::test {

TTextExtent TBitmapFont::Measure(const TTextFont&, std::string_view text) {
    return {static_cast<int>(text.size()) * kAdvance, kHeight};
}

void TBitmapFont::Render(const TTextFont&, std::string_view text, int x, int y, int w, int h, uint8_t* coverage) {
    ++Calls;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                const int px = x + static_cast<int>(i) * kAdvance + gx, py = y + gy;
                // Clips pixel by pixel: with x = -2 the first glyph still lights columns 0 to 2.
                if (px >= 0 && px < w && py >= 0 && py < h) coverage[py * w + px] = 255;
            }
    }
}

}  // namespace zs::test
