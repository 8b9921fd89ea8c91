#pragma once
// The graticule of a screen: its border, the division ticks and, by style, the division lines.
#include <vector>

#include "display/ScreenLayer.h"

namespace zs {

class TGraticLayer : public TScreenLayer {
public:
    // The border is drawn in this colour whatever the layer's colour.
    static constexpr uint32_t kBorderColor = 0xFF3F7FFFu;

    TGraticLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY);

    // Nothing when unchanged; otherwise the pattern is rebuilt and repainted.
    void SetGratic(TGraticule aGratic);
    TGraticule Gratic() const { return FGratic; }
    void SetNumberDivY(int n) { FNumberDivY = static_cast<uint8_t>(n); }
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override { return ColourAt(ImageIndex, x, y); }
    // The same without the virtual call (the screen's composition).
    uint32_t ColourAt(int ImageIndex, int x, int y) const {
        if (x < 0 || x > FXLast) return 0;
        if (x == 0 || y == 0 || x == FXLast || y == FYLast) return kBorderColor;
        const auto i = static_cast<size_t>(ImageIndex);
        return (FBits[i >> 6] >> (i & 63)) & 1u ? FColorAndOpacity : 0;
    }

private:
    void Set(int x, int y) {
        if (x < 0 || x > FXLast || y < 0 || y > FYLast) return;
        const size_t i = static_cast<size_t>(x * FX_Factor_PP + y);
        FExistPoints[i] = 1;
        FBits[i >> 6] |= uint64_t{1} << (i & 63);
    }
    void Build();

    // The pattern once more, a bit a pixel: the blend asks for it at every pixel it recomposes, and a
    // bit set stays in the cache where the words would not.
    std::vector<uint64_t> FBits;
    TGraticule FGratic = tgUndefined;
    uint8_t FNumberDivY = 8;
};

}  // namespace zs
