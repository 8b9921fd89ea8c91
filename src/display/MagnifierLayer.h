#pragma once
// The rubber-band rectangle the user drags on a screen to select a region, with a dotted extension to
// the trigger column on the main screen.
#include "display/ScreenLayer.h"

namespace zs {

class TMagnifierLayer : public TScreenLayer {
public:
    TMagnifierLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY);

    // The frame from the press (X0, Y0) to the current point (X, Y), in layer pixels.
    void PaintFrame(int X0, int Y0, int X, int Y);

    bool WithPretrig() const { return FWithPretrig; }
    void SetWithPretrig(bool v) { FWithPretrig = v; }
    int Left() const { return Fxl; }
    int Right() const { return Fxr; }
    int TopRow() const { return Fyt; }
    int BottomRow() const { return Fyb; }
    int TimeZeroColumn() const { return FX_OfTime0; }

private:
    void Set(int x, int y) {
        if (x >= 0 && x <= FXLast && y >= 0 && y <= FYLast) FExistPoints[static_cast<size_t>(x * FX_Factor_PP + y)] = 1;
    }

    int Fxl = 0, Fxr = 0, Fyt = 0, Fyb = 0;
    int Fx0t = -1;
    int FX_OfTime0 = -1;
    bool FWithPretrig = false;
};

}  // namespace zs
