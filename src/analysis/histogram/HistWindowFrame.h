#pragma once
// The box of the histogram window on the source's screen: a one-colour frame layer in the slot of the
// first marker layer, drawn from the window's columns (0..4000) and rows (0..1024, 0 at the bottom).
#include <vector>

#include "display/ScreenLayer.h"

namespace zs {

class THistWindowFrameLayer : public TScreenLayer {
public:
    THistWindowFrameLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY);

    // Redraws the frame; only the pixels that change are recomposed.
    void PaintFrame4000(int Left, int Top, int Right, int Bottom);
    void ClearMe() override;

    // The frame in layer pixels (-100 while nothing is drawn).
    int Left() const { return Fxb; }
    int Right() const { return Fxe; }
    int TopRow() const { return Fyv; }
    int BottomRow() const { return Fyn; }

private:
    int Fxb = -100, Fxe = -100, Fyv = -100, Fyn = -100;
    std::vector<uint32_t> FScratch;
};

// The column 0..4000 and the row 0..1024 of the screen grid in pixels of a layer.
int X4000_To_ScrAbscissa(const TScreenLayer& l, int x);
int Y_To_ScrOrdinata(const TScreenLayer& l, int y);

}  // namespace zs
