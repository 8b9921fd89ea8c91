#pragma once
// The one way text reaches a raster: a rasterizer measures a text and renders its coverage (0..255)
// into a grey buffer; the screens blend that coverage in their font colour. The program uses the Qt
// implementation (src/gui/display), tests a fixed bitmap font.
#include <cstdint>
#include <string>
#include <string_view>

namespace zs {

struct TTextFont {
    std::string Family = "Arial";
    // Character height in pixels; 0 takes PointSize instead.
    int PixelHeight = 11;
    int PointSize = 0;
    bool Antialiased = false;
    bool Bold = false;
};

struct TTextExtent {
    int Width = 0;
    int Height = 0;
};

class ITextRasterizer {
public:
    virtual ~ITextRasterizer() = default;
    virtual TTextExtent Measure(const TTextFont& font, std::string_view text) = 0;
    // Renders the text with the top-left of its box at (x, y) into a w x h buffer (row-major, one byte a
    // pixel, not cleared first: coverage is raised to the text's where the text is stronger). Whatever
    // falls outside the buffer is clipped.
    virtual void Render(const TTextFont& font, std::string_view text, int x, int y, int w, int h,
                        uint8_t* coverage) = 0;
};

}  // namespace zs
