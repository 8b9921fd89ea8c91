#pragma once
// The graticule of a screen: its border, the division ticks and, by style, the division lines.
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
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override;

private:
    void Set(int x, int y) {
        if (x >= 0 && x <= FXLast && y >= 0 && y <= FYLast) FExistPoints[static_cast<size_t>(x * FX_Factor_PP + y)] = 1;
    }
    void Build();

    TGraticule FGratic = tgUndefined;
    uint8_t FNumberDivY = 8;
};

}  // namespace zs
