#pragma once
// Text for the scope screens' rasters, drawn with Qt's fonts (Arial, else a metric-compatible sans).
#include "display/TextRasterizer.h"

class QFont;

namespace zs {

class TQtTextRasterizer : public ITextRasterizer {
public:
    TTextExtent Measure(const TTextFont& font, std::string_view text) override;
    void Render(const TTextFont& font, std::string_view text, int x, int y, int w, int h, uint8_t* coverage) override;

    static QFont ToQFont(const TTextFont& font);
};

}  // namespace zs
