/*
 * Turns a line of text into layer pixels: the rasterizer fills an 8-bit intensity bitmap, its
 * non-zero pixels are stored in the layer's words, and one repaint shows them. The colour is put
 * together only when a pixel is asked for, with the stored intensity as alpha over the layer's
 * RGB.
 */
#include "display/LabelOfSignalLayer.h"

#include <algorithm>

#include "display/DisplayEnv.h"

namespace zs {

TLabelOfSignalLayer::TLabelOfSignalLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank,
                                         bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY) {}

TTextFont TLabelOfSignalLayer::LabelFont() {
    TTextFont f;
    f.Family = "Arial";
    f.PixelHeight = 0;
    f.PointSize = 10;
    f.Antialiased = true;
    return f;
}

uint32_t TLabelOfSignalLayer::GetColorOfPoint(int ImageIndex, int x, int y) const {
    if (x <= 0 || x >= FXLast) return 0;
    const uint32_t w = FExistPoints[static_cast<size_t>(ImageIndex)];
    return w ? ((w & 0xFF) << 24) | (FColorAndOpacity & 0x00FFFFFFu) : 0;
}

void TLabelOfSignalLayer::DrawLabelText(const std::string& Lbl, int nStr, int Align) {
    ITextRasterizer* text = FEnv->Text;
    const int bw = FXLast - 10, bh = 20;
    if (!text || bw <= 0) return;
    const TTextFont font = LabelFont();
    BMP.assign(static_cast<size_t>(bw) * bh, 0);
    text->Render(font, Lbl, 0, 0, bw, bh, BMP.data());
    const int width = std::min(text->Measure(font, Lbl).Width, bw);
    const int ox = Align == 0 ? 5 : Align == 1 ? FXLast / 2 - width / 2 : FXLast - 5 - width;
    const int oy = nStr * 16 - 10;
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i) {
            const uint8_t v = BMP[static_cast<size_t>(j) * bw + i];
            const int x = ox + i, y = oy + j;
            if (v == 0 || x < 0 || x > FXLast || y < 0 || y > FYLast) continue;
            FExistPoints[static_cast<size_t>(x * FX_Factor_PP + y)] = v;
        }
    RepaintPoints();
    BMP.clear();
}

}  // namespace zs
