#pragma once
// The bars of the vertical or horizontal histogram. A repaint changes only the pixels between each bar's
// old and new length.
#include <cstdint>
#include <span>
#include <vector>

#include "display/ScreenLayer.h"

namespace zs {

class THistLayer : public TScreenLayer {
public:
    THistLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY);

    // aX_Hist: bars stand on the bottom edge (a histogram along the horizontal axis); otherwise they
    // extend from the left edge. points10div: bins per 10 divisions of a horizontal-axis histogram.
    void HistPainting(bool aX_Hist, int aHistLength, int points10div, std::span<const uint32_t> aHist, bool aLogarithm,
                      double aOffset, double aScale, uint32_t aMaxOfHist);
    void ClearMe() override;

    int BarLength(int position) const { return FArrayOfHistPoints.at(static_cast<size_t>(position)); }
    int BarPosition(int bin) const { return FArgumentsOfHistBars.at(static_cast<size_t>(bin)); }

private:
    void DrawBar(int p, int length);
    void SetPixel(int x, int y, bool on);

    double FKStb = 0;
    int FHistLength = 0;
    bool FX_Hist = false;
    std::vector<int32_t> FArrayOfHistPoints;
    std::vector<int32_t> FArgumentsOfHistBars;
};

}  // namespace zs
