#pragma once
// The text labels of a signal: antialiased text whose intensity becomes the opacity of the layer colour.
#include <string>
#include <vector>

#include "display/ScreenLayer.h"
#include "display/TextRasterizer.h"

namespace zs {

class TLabelOfSignalLayer : public TScreenLayer {
public:
    TLabelOfSignalLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY);

    // Line nStr (1 = the first, at row 6; each further line 16 rows lower); Align 0 left, 1 centred,
    // otherwise right.
    void DrawLabelText(const std::string& Lbl, int nStr, int Align);
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override;

    static TTextFont LabelFont();

private:
    std::vector<uint8_t> BMP;
};

}  // namespace zs
