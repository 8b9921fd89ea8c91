/*
 * Shows a zone's window as an outline with a fading grip band, and turns sideways drags into
 * requests for zone position and zoom factor. PaintZoomWindow sets the edges and refreshes the
 * pixels; GetColorOfPoint and the drag code read those edges. A press must come first to choose
 * the drag mode, and moves go out through the environment's hooks without touching the edges here.
 */
#include "display/ZoomFrameLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/NumericProcs.h"
#include "display/DisplayEnv.h"
#include "signal/SignalTypes.h"

namespace zs {

TZoomFrameLayer::TZoomFrameLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY) {
    FIsMouseSensitive = true;
    FMouseMoveDirection = tmmd_WO;
}

void TZoomFrameLayer::Draw(std::vector<uint32_t>& words) const {
    std::fill(words.begin(), words.end(), 0u);
    auto set = [&](int x, int y) {
        if (x >= 1 && x <= FXLast - 1 && y >= 1 && y <= FYLast - 1)
            words[static_cast<size_t>(x * FX_Factor_PP + y)] = 1;
    };
    const bool dashed = FSecondZoomScreen;
    for (int x = Fxl; x <= Fxr; ++x) {
        if (dashed && (x & 1)) continue;
        set(x, Fyt);
        set(x, Fyb);
    }
    for (int y = Fyt; y <= Fyb; ++y) {
        if (dashed && (y & 1)) continue;
        set(Fxl, y);
        set(Fxr, y);
    }
    for (int y = FYLast - 7; y <= FYLast - 1; ++y)
        for (int x = Fxl; x <= Fxr; ++x) {
            const int m = (x - Fxl) % 8;
            // In a dashed frame the band's top three rows lose the last two columns of every
            // eight, counted from the left edge; the right edge column is kept.
            if (dashed && y <= FYLast - 5 && (m == 6 || m == 7) && x != Fxr) continue;
            set(x, y);
        }
}

void TZoomFrameLayer::PaintZoomWindow(double Left, double Top, double Right, double Bot) {
    int l = std::clamp(NearestInt(Left / 10 * FXLast), 1, FXLast - 1);
    int r = std::clamp(NearestInt(Right / 10 * FXLast), 1, FXLast - 1);
    auto row = [&](double v) {
        // With FYmid 200 and FYLast 400, a top of 4 gives row 0, moved to 1 because Draw skips the
        // border. A row farther out stays as it is, and Draw leaves that edge out.
        int y = FYmid - NearestInt(v / 8 * FYLast);
        if (y == 0) y = 1;
        if (y == FYLast) y = FYLast - 1;
        return y;
    };
    int t = row(Top), b = row(Bot);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    Fxl = l;
    Fxr = r;
    Fyt = t;
    Fyb = b;
    FScratch.resize(FExistPoints.size());
    Draw(FScratch);
    BeginUpdate();
    // This comparison also finds the pixels the frame has left; the second loop passes them over,
    // their words being zero by then.
    for (size_t i = 0; i < FExistPoints.size(); ++i) {
        if (FExistPoints[i] == FScratch[i]) continue;
        FExistPoints[i] = FScratch[i];
        const int idx = static_cast<int>(i);
        RefreshPixel(idx, idx / FX_Factor_PP, idx % FX_Factor_PP);
    }
    // The edges' colours depend on where the edges are, so the frame's own pixels are refreshed too.
    for (size_t i = 0; i < FExistPoints.size(); ++i)
        if (FExistPoints[i]) {
            const int idx = static_cast<int>(i);
            RefreshPixel(idx, idx / FX_Factor_PP, idx % FX_Factor_PP);
        }
    EndUpdate();
}

uint32_t TZoomFrameLayer::GetColorOfPoint(int ImageIndex, int x, int y) const {
    if (x < 1 || x > FXLast - 1) return 0;
    if (!FExistPoints[static_cast<size_t>(ImageIndex)]) return 0;
    const uint32_t rgb = FColorAndOpacity & 0x00FFFFFFu;
    if (x == Fxl || x == Fxr || y == Fyt || y == Fyb || y == FYLast - 1) return rgb | 0xFF000000u;
    // Opacity drops by 30 per row going up: 225 at FYLast - 2, 75 at FYLast - 7.
    const int a = 255 - 30 * (FYLast - 1 - y);
    return rgb | (static_cast<uint32_t>(std::max(a, 0)) << 24);
}

void TZoomFrameLayer::SetMouseDownPos(int x0, int y0) {
    TScreenLayer::SetMouseDownPos(x0, y0);
    FXPredMouse = x0;
    if (y0 > FYLast - 9) {
        FDragMode = dmMove;
    } else {
        const int dt = std::abs(y0 - Fyt), db = std::abs(y0 - Fyb);
        const int dl = std::abs(x0 - Fxl), dr = std::abs(x0 - Fxr);
        const int dv = std::min(dt, db);
        // The top or bottom edge must be strictly the nearest to give a move: at distance 3 from
        // both top and left, the press resizes the left side.
        if (dv < dl && dv < dr)
            FDragMode = dmMove;
        else if (dl < dr)
            FDragMode = dmSizeLeft;
        else
            FDragMode = dmSizeRight;
    }
    FFirstMove = true;
}

void TZoomFrameLayer::MouseMovedNonSignalLayer(int X, int Y) {
    if (FEnv->SelectActiveZone) FEnv->SelectActiveZone(FMyZone, Ch1);
    // Vertical motion stops here, before the undo step, so a press without sideways motion opens
    // none.
    if (X == FXPredMouse) return;
    if (FFirstMove) {
        // The whole drag undoes at once.
        if (FEnv->StartUndoStep) FEnv->StartUndoStep();
        FFirstMove = false;
    }
    if (FDragMode == dmMove) {
        const double p = FEnv->ZoneHorPositionPercent ? FEnv->ZoneHorPositionPercent(FMyZone) : 50;
        if (FEnv->SetZoneHorPosition)
            FEnv->SetZoneHorPosition(FMyZone, p + static_cast<double>(X - FXPredMouse) / FXLast * 100);
    } else {
        int l = Fxl, r = Fxr;
        if (FDragMode == dmSizeLeft)
            l = std::clamp(X, 1, std::max(1, r - 1));
        else
            r = std::clamp(X, std::min(l + 1, FXLast - 1), FXLast - 1);
        // The sides meet when the fixed one is already at the border, and the factor would divide
        // by zero. With FXLast 500, l 100 and r 200, the factor is 5 and the centre 30 percent.
        if (r > l) {
            if (FEnv->SetZoneHorFactor) FEnv->SetZoneHorFactor(FMyZone, static_cast<double>(FXLast) / (r - l));
            if (FEnv->SetZoneHorPosition) FEnv->SetZoneHorPosition(FMyZone, (l + r) / 2.0 / FXLast * 100);
        }
    }
    FXPredMouse = X;
}

}  // namespace zs
