/*
 * Redraws a drag rectangle from scratch on each call, then refreshes only the area that the old
 * and new frames span together. The frame's edges and the dotted column are kept between calls,
 * because the next call needs them to find what must vanish from the screen.
 */
#include "display/MagnifierLayer.h"

#include <algorithm>
#include <cmath>

#include "display/DisplayEnv.h"

namespace zs {

TMagnifierLayer::TMagnifierLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY) {}

void TMagnifierLayer::PaintFrame(int X0, int Y0, int X, int Y) {
    if (FWithPretrig) {
        const double p = FEnv->TriggerPositionPercent ? FEnv->TriggerPositionPercent() : 0;
        FX_OfTime0 = p < 0 ? -1 : static_cast<int>(std::nearbyint(p * FXLast / 100));
    }
    X = std::clamp(X, 1, FXLast - 1);
    Y = std::clamp(Y, 1, FYLast - 1);
    X0 = std::clamp(X0, 1, FXLast - 1);
    Y0 = std::clamp(Y0, 1, FYLast - 1);
    std::fill(FExistPoints.begin(), FExistPoints.end(), 0u);

    int ul = std::min(Fxl, std::min(X0, X)), ur = std::max(Fxr, std::max(X0, X));
    int ut = std::min(Fyt, std::min(Y0, Y)), ub = std::max(Fyb, std::max(Y0, Y));
    // Before the first frame the edges are all zero and would stretch the area to the layer's
    // corner, so only the new frame counts.
    if (Fxl == 0 && Fxr == 0) {
        ul = std::min(X0, X);
        ut = std::min(Y0, Y);
    }
    if (Fx0t >= 0) ur = std::max(ur, Fx0t);
    if (FWithPretrig && FX_OfTime0 >= 0) ur = std::max(ur, FX_OfTime0);

    Fxl = std::min(X0, X);
    Fxr = std::max(X0, X);
    Fyt = std::min(Y0, Y);
    Fyb = std::max(Y0, Y);
    for (int x = Fxl; x <= Fxr; ++x) {
        Set(x, Fyt);
        Set(x, Fyb);
    }
    for (int y = Fyt; y <= Fyb; ++y) {
        Set(Fxl, y);
        Set(Fxr, y);
    }
    // The extension is drawn only if the trigger column lies right of the frame. Its dots are
    // three pixels apart; in the column they fall on rows Fyt + 2, Fyt + 5 and so on.
    Fx0t = -1;
    if (FWithPretrig && FX_OfTime0 > Fxr) {
        Fx0t = FX_OfTime0;
        for (int x = Fxr; x <= FX_OfTime0; x += 3) {
            Set(x, Fyt);
            Set(x, Fyb);
        }
        for (int y = Fyt; y <= Fyb; ++y)
            if ((y - Fyt + 1) % 3 == 0) Set(FX_OfTime0, y);
    }

    ul = std::max(ul, 0);
    ur = std::min(ur, FXLast);
    ut = std::max(ut, 0);
    ub = std::min(ub, FYLast);
    BeginUpdate();
    for (int x = ul; x <= ur; ++x)
        for (int y = ut; y <= ub; ++y) RefreshPixel(x * FX_Factor_PP + y, x, y);
    EndUpdate();
}

}  // namespace zs
