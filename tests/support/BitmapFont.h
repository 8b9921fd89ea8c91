#pragma once
// A fixed bitmap font for tests: every character but the blank is a solid 5 x 7 block in a 6 x 8 cell,
// so the placement and clipping of text can be checked pixel by pixel.
#include "display/TextRasterizer.h"

namespace zs::test {

class TBitmapFont : public ITextRasterizer {
public:
    static constexpr int kAdvance = 6;
    static constexpr int kHeight = 8;
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;

    TTextExtent Measure(const TTextFont& font, std::string_view text) override;
    void Render(const TTextFont& font, std::string_view text, int x, int y, int w, int h, uint8_t* coverage) override;
    int Calls = 0;
};

}  // namespace zs::test
