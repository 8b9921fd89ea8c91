/*
 * Draws a histogram as one bar per pixel position along the chosen edge. HistPainting maps bins to
 * positions, merges the bins that share one, scales the tallest and passes its length to DrawBar.
 * DrawBar remembers the length it drew, so the next call changes only the difference. The bin
 * positions are kept between calls and worked out again when the orientation or the bin count
 * changes.
 */
#include "display/HistLayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/NumericProcs.h"

namespace zs {

namespace {
constexpr int kMaxBins = 250000;
}

THistLayer::THistLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY),
      FArrayOfHistPoints(kMaxBins, 0),
      FArgumentsOfHistBars(kMaxBins, 0) {}

void THistLayer::SetPixel(int x, int y, bool on) {
    const int idx = x * FX_Factor_PP + y;
    FExistPoints[static_cast<size_t>(idx)] = on ? 1 : 0;
    RefreshPixel(idx, x, y);
}

void THistLayer::DrawBar(int p, int length) {
    int& old = FArrayOfHistPoints[static_cast<size_t>(p)];
    if (old == length) return;
    // Growing from 3 to 7 lights steps 4 to 7; shrinking from 7 to 3 clears the same steps.
    const int from = std::min(old, length) + 1, to = std::max(old, length);
    const bool on = length > old;
    for (int k = from; k <= to; ++k) {
        if (FX_Hist)
            SetPixel(p, FYLast - k, on);
        else
            SetPixel(k, FYLast - p, on);
    }
    old = length;
}

void THistLayer::ClearMe() {
    BeginUpdate();
    const int last = FX_Hist ? FXLast - 1 : FYLast - 1;
    for (int p = 1; p <= last; ++p) DrawBar(p, 0);
    EndUpdate();
}

void THistLayer::HistPainting(bool aX_Hist, int aHistLength, int points10div, std::span<const uint32_t> aHist,
                              bool aLogarithm, double aOffset, double aScale, uint32_t aMaxOfHist) {
    if (aHistLength < 0 || aHistLength > kMaxBins || static_cast<size_t>(aHistLength) > aHist.size())
        throw std::out_of_range("Histogram length " + std::to_string(aHistLength) + " is outside its bins");
    if (aX_Hist != FX_Hist || aHistLength != FHistLength) {
        // The old bars must go while FX_Hist still has its old value, because DrawBar uses it to
        // find their pixels.
        ClearMe();
        FX_Hist = aX_Hist;
        FHistLength = aHistLength;
        for (int i = 0; i < aHistLength; ++i) {
            const double p =
                aX_Hist ? static_cast<double>(FXLast) / points10div * i : static_cast<double>(FYLast) / aHistLength * i;
            const int hi = aX_Hist ? FXLast - 1 : FYLast - 1;
            FArgumentsOfHistBars[static_cast<size_t>(i)] = std::clamp(static_cast<int>(std::nearbyint(p)), 1, hi);
        }
    }
    // Pixels per unit of value: 256 rows and a scale of 0.125 over 8 divisions give 256, so a
    // ratio of 0.5 with no offset is 128 long.
    FKStb = aX_Hist ? FYLast / (aScale * 8) : FXLast / (aScale * 10);
    const int maxLen = aX_Hist ? FYLast - 1 : FXLast - 1;
    auto lengthOf = [&](uint32_t count) {
        if (aMaxOfHist == 0) return 0;
        double v = static_cast<double>(count) / aMaxOfHist;
        if (aLogarithm) v = AmplitudeToDb(v);
        const double l = (v - aOffset) * FKStb;
        int len = std::isfinite(l) ? static_cast<int>(std::nearbyint(std::clamp(l, -1e9, 1e9))) : 0;
        // A tiny positive value still shows as one pixel.
        if (len == 0 && l > 0.000001) len = 1;
        return std::clamp(len, 0, maxLen);
    };
    BeginUpdate();
    int pos = 1;
    uint32_t most = 0;
    for (int i = 0; i < aHistLength; ++i) {
        const int p = FArgumentsOfHistBars[static_cast<size_t>(i)];
        const uint32_t c = aHist[static_cast<size_t>(i)];
        // Positions rise with i, so a new position means the previous one has all its bins.
        if (p != pos) {
            DrawBar(pos, lengthOf(most));
            pos = p;
            most = c;
        } else {
            most = std::max(most, c);
        }
        if (i == aHistLength - 1) DrawBar(pos, lengthOf(most));
    }
    EndUpdate();
}

}  // namespace zs
