#pragma once
// An off-screen bitmap of the controls around the scope screens (top texts, result pages, page tabs):
// 32-bit B,G,R,X words row by row, the bytes of QImage::Format_RGB32, so the widgets blit it as it is.
// Colours are given as $00BBGGRR, the form the settings store them in. Text goes through the one text
// rasterizer; the owners re-render only what changed.
#include <cstdint>
#include <string>
#include <vector>

#include "display/TextRasterizer.h"

namespace zs {

struct TPixelRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom excluded
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TPixelRect&) const = default;
};

enum TTextAlign : uint8_t { taLeft, taCenter, taRight };

// $00BBGGRR to the B,G,R,X word of the bitmap.
inline uint32_t BgrxOfColor(uint32_t c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu) | 0xFF000000u;
}

class TTextBitmap {
public:
    void Resize(int w, int h);
    int Width() const { return FW; }
    int Height() const { return FH; }
    const uint32_t* Bits() const { return FBits.data(); }
    // The word at (x, y); outside the bitmap a range error.
    uint32_t Pixel(int x, int y) const;
    void Fill(uint32_t colour) { FillRect({0, 0, FW, FH}, colour); }
    void FillRect(TPixelRect r, uint32_t colour);
    // The outline of a rectangle with rounded corners (corner diameter d), one pixel wide.
    void RoundRectFrame(TPixelRect r, int d, uint32_t colour);
    void FillRoundRect(TPixelRect r, int d, uint32_t colour);
    // Text on one line, clipped to r, vertically centred; the background is left as it is. Returns the
    // rasterizer calls made (0 without a rasterizer or text).
    int DrawText(ITextRasterizer* text, const TTextFont& font, const std::string& s, TPixelRect r, uint32_t colour,
                 TTextAlign align = taLeft);

private:
    void Put(int x, int y, uint32_t word) {
        if (x >= 0 && y >= 0 && x < FW && y < FH) FBits[static_cast<size_t>(y) * FW + x] = word;
    }
    int FW = 0, FH = 0;
    std::vector<uint32_t> FBits;
    std::vector<uint8_t> FCoverage;
};

}  // namespace zs
