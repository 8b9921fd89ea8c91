/*
 * Builds the line pattern of a screen's graticule and repaints it when the style changes. Build
 * writes the pattern twice through Set, as the layer's pixel words and as one bit per pixel, and
 * ColourAt answers from the bits. SetGratic joins the old bits with the new ones and refreshes
 * just the pixels found in either. The pattern follows from the layer's size, the style, the XY
 * flag and the number of vertical divisions.
 */
#include "display/GraticLayer.h"

#include <algorithm>
#include <bit>

namespace zs {

TGraticLayer::TGraticLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY), FBits((FExistPoints.size() + 63) / 64, 0) {}

void TGraticLayer::SetGratic(TGraticule aGratic) {
    if (aGratic == FGratic) return;
    FGratic = aGratic;
    // Every pixel that was lit before or is lit now is composed again, so the lines a sparser style
    // drops leave the screen as well.
    const std::vector<uint64_t> before = FBits;
    Build();
    // An unregistered layer takes the new pattern without repainting.
    if (!FRegistered) return;
    BeginUpdate();
    for (size_t w = 0; w < FBits.size(); ++w) {
        for (uint64_t bits = FBits[w] | before[w]; bits != 0; bits &= bits - 1) {
            const int i = static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
            RefreshPixel(i, i / FX_Factor_PP, i % FX_Factor_PP);
        }
    }
    EndUpdate();
}

void TGraticLayer::Build() {
    const int minor = FYLast < 32 ? 1 : 2;
    const int major = FYLast < 32 ? 2 : FYLast < 64 ? 3 : 4;
    const int c = FYLast < 32 ? 8 : FYLast < 64 ? 16 : 32;
    // Whole-number spacing: FYLast 256 gives c = 32 steps of d = 8 rows, and e = 4 of them make
    // one division of 32 rows.
    const int d = FYLast / c;
    const int e = c / 8;
    std::fill(FExistPoints.begin(), FExistPoints.end(), 0u);
    std::fill(FBits.begin(), FBits.end(), 0u);
    for (int x = 0; x <= FXLast; ++x) {
        Set(x, 0);
        Set(x, FYLast);
    }
    for (int y = 0; y <= FYLast; ++y) {
        Set(0, y);
        Set(FXLast, y);
    }
    if (FGratic == tgOff || FGratic == tgUndefined) return;
    const bool centre = FGratic == tgFull || FGratic == tgAxis;

    // A tick across the horizontal axis at column x: from the top and bottom edges, and both ways from
    // the centre row.
    auto columnTick = [&](int x, int len) {
        for (int k = 1; k <= len; ++k) {
            Set(x, k);
            Set(x, FYLast - k);
            if (centre) {
                Set(x, FYmid + k);
                Set(x, FYmid - k);
            }
        }
    };
    if (!FXY) {
        const int step = FXLast / 50;
        for (int j = 1; j <= 49; ++j) columnTick(step * j, j % 5 == 0 ? major : minor);
    }
    for (int f = 1; f <= c - 1; ++f) {
        const int y = f * d;
        const int len = f % e == 0 ? 4 : 2;
        for (int k = 1; k <= len; ++k) {
            Set(k, y);
            Set(FXLast - k, y);
            if (centre) {
                Set(FXLast / 2 + k, y);
                Set(FXLast / 2 - k, y);
            }
        }
        // An XY screen uses the row spacing for its columns too, so both axes carry the same
        // ticks.
        if (FXY) columnTick(y, len);
    }
    if (!centre) return;
    if (!FXY) {
        const int step = FXLast / 10;
        for (int j = 1; j <= 9; ++j) {
            if (FGratic == tgAxis && j != 5) continue;
            for (int y = 1; y <= FYLast - 1; ++y) Set(step * j, y);
        }
    }
    for (int j = 1; j <= FNumberDivY - 1; ++j) {
        // The axis style keeps only the middle line: with 8 divisions that is j = 4, at row 128
        // when FYLast is 256.
        if (FGratic == tgAxis && j != FNumberDivY / 2) continue;
        const int y = j * e * d;
        for (int x = 1; x <= FXLast - 1; ++x) Set(x, y);
        if (FXY)
            for (int r = 1; r <= FYLast - 1; ++r) Set(y, r);
    }
}

}  // namespace zs
