/*
 * Turns a window given in grid columns and rows into a one-pixel rectangle on the layer. The last
 * edges are remembered, so an unchanged box returns early; otherwise the new outline is built in a
 * scratch mask and compared with the pixels already set.
 */
#include "analysis/histogram/HistWindowFrame.h"

#include <algorithm>
#include <cmath>

namespace zs {

int X4000_To_ScrAbscissa(const TScreenLayer& l, int x) {
    return static_cast<int>(std::nearbyint(l.XLast() * (x / 4000.0)));
}

// Layer rows grow downwards while grid rows grow upwards, hence the subtraction: y = 0 gives
// YLast() and y = 1024 gives 0.
int Y_To_ScrOrdinata(const TScreenLayer& l, int y) {
    return l.YLast() - static_cast<int>(std::nearbyint(l.YLast() * (y / 1024.0)));
}

THistWindowFrameLayer::THistWindowFrameLayer(TDisplayEnv* env, std::string aName, int Width, int Height,
                                             int aLayerRank, bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY) {}

// The edges must be forgotten along with the pixels. Painted edges are clamped to 0 or more, so
// -100 can't match them and the next PaintFrame4000 draws even the same box again.
void THistWindowFrameLayer::ClearMe() {
    TScreenLayer::ClearMe();
    Fxb = Fxe = Fyv = Fyn = -100;
}

void THistWindowFrameLayer::PaintFrame4000(int Left, int Top, int Right, int Bottom) {
    int xb = X4000_To_ScrAbscissa(*this, std::min(Left, Right)), xe = X4000_To_ScrAbscissa(*this, std::max(Left, Right));
    int yv = Y_To_ScrOrdinata(*this, std::max(Top, Bottom)), yn = Y_To_ScrOrdinata(*this, std::min(Top, Bottom));
    xb = std::clamp(xb, 0, XLast());
    xe = std::clamp(xe, 0, XLast());
    yv = std::clamp(yv, 0, YLast());
    yn = std::clamp(yn, 0, YLast());
    if (xb == Fxb && xe == Fxe && yv == Fyv && yn == Fyn) return;
    Fxb = xb;
    Fxe = xe;
    Fyv = yv;
    Fyn = yn;
    FScratch.assign(FExistPoints.size(), 0u);
    auto set = [&](int x, int y) { FScratch[static_cast<size_t>(PixelIndex(x, y))] = 1; };
    for (int x = xb; x <= xe; ++x) {
        set(x, yv);
        set(x, yn);
    }
    for (int y = yv; y <= yn; ++y) {
        set(xb, y);
        set(xe, y);
    }
    BeginUpdate();
    for (size_t i = 0; i < FExistPoints.size(); ++i) {
        if (FExistPoints[i] == FScratch[i]) continue;
        FExistPoints[i] = FScratch[i];
        const int idx = static_cast<int>(i);
        RefreshPixel(idx, idx / FX_Factor_PP, idx % FX_Factor_PP);
    }
    EndUpdate();
}

}  // namespace zs
