#include "integrity/MaskImage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zs {

TMask_Image::TMask_Image(bool marginsEnable, bool marginsNegative)
    : FMarginsIsNegative(marginsNegative), FMarginsEnable(marginsEnable) {}

void TMask_Image::AddCurveOfPolygon(bool Margins, int NPoint, const double* MXp, const double* MYp, bool Contin) {
    if (NPoint < 1) throw std::out_of_range("mask curve without vertices");
    uint8_t& count = FNPolygons[Margins ? 1 : 0];
    // With margins, rows 5..8 hold the margin polygons: a mask then has at most four polygons.
    const int limit = Margins || FMarginsEnable ? 4 : 8;
    if (!Contin || count == 0) {
        if (count >= limit) throw std::out_of_range("too many mask polygons: " + std::to_string(count + 1));
        ++count;
        const int s = Slot(Margins, count);
        FPolySides_N[static_cast<size_t>(s)].assign(kColumns, 0);
        FPolySides[static_cast<size_t>(s)].assign(kColumns, {});
        FPolygons[static_cast<size_t>(s)] = TPolygonRec{};
        Contin = false;
    }
    const size_t s = static_cast<size_t>(Slot(Margins, count));
    TPolygonRec& p = FPolygons[s];
    const int old = p.N;
    p.N += NPoint;
    p.MXB.resize(static_cast<size_t>(p.N));
    p.MYB.resize(static_cast<size_t>(p.N));
    p.MXE.resize(static_cast<size_t>(p.N));
    p.MYE.resize(static_cast<size_t>(p.N));
    std::vector<int32_t> X(static_cast<size_t>(NPoint)), Y(static_cast<size_t>(NPoint));
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (int i = 0; i < NPoint; ++i) {
        X[static_cast<size_t>(i)] = static_cast<int32_t>(std::nearbyint(MXp[i]));
        Y[static_cast<size_t>(i)] = static_cast<int32_t>(std::nearbyint(32 * MYp[i]));
        minX = std::min(minX, X[static_cast<size_t>(i)]);
        maxX = std::max(maxX, X[static_cast<size_t>(i)]);
        minY = std::min(minY, Y[static_cast<size_t>(i)]);
        maxY = std::max(maxY, Y[static_cast<size_t>(i)]);
    }
    auto side = [&](int k, int a, int b) {  // joins vertex a to vertex b, lower x first
        int xb = X[static_cast<size_t>(a)], yb = Y[static_cast<size_t>(a)];
        int xe = X[static_cast<size_t>(b)], ye = Y[static_cast<size_t>(b)];
        if (xb > xe) {
            std::swap(xb, xe);
            std::swap(yb, ye);
        }
        const size_t i = static_cast<size_t>(k);
        p.MXB[i] = xb;
        p.MYB[i] = yb;
        p.MXE[i] = xe;
        p.MYE[i] = ye;
        // Columns (xb, xe]: two sides meeting at a vertex never both count in its column.
        for (int c = std::max(xb + 1, 0); c <= std::min(xe, kColumns - 1); ++c) {
            FPolySides[s][static_cast<size_t>(c)].push_back(k);
            ++FPolySides_N[s][static_cast<size_t>(c)];
        }
    };
    for (int i = NPoint - 2; i >= 0; --i) side(old + i, i + 1, i);
    side(old + NPoint - 1, 0, NPoint - 1);
    if (!Contin) {
        p.MinX = minX;
        p.MaxX = maxX;
        p.MinY = minY;
        p.MaxY = maxY;
    } else {
        p.MinX = std::min(p.MinX, minX);
        p.MaxX = std::max(p.MaxX, maxX);
        p.MinY = std::min(p.MinY, minY);
        p.MaxY = std::max(p.MaxY, maxY);
    }
}

bool TMask_Image::InPolygon(int slot, int X, int Y) const {
    const TPolygonRec& p = FPolygons[static_cast<size_t>(slot)];
    if (X < p.MinX || X > p.MaxX || Y < p.MinY || Y > p.MaxY) return false;
    if (X < 0 || X >= kColumns) return false;
    bool inside = false;
    const std::vector<int32_t>& sides = FPolySides[static_cast<size_t>(slot)][static_cast<size_t>(X)];
    for (const int32_t k : sides) {
        const size_t i = static_cast<size_t>(k);
        const int xb = p.MXB[i], yb = p.MYB[i], xe = p.MXE[i], ye = p.MYE[i];
        if (xb == xe) continue;
        if ((yb < Y) != (ye < Y)) {
            const int64_t h = yb + static_cast<int64_t>(X - xb) * (ye - yb) / (xe - xb);
            if (h < Y) inside = !inside;
        } else if (yb < Y) {
            inside = !inside;
        }
    }
    return inside;
}

TTypeOfPoint TMask_Image::GetTypeOfPoint(int x4000, int y32768) const {
    bool inMask = false;
    for (int k = 1; k <= FNPolygons[0] && !inMask; ++k) inMask = InPolygon(Slot(false, k), x4000, y32768);
    if (!FMarginsEnable) return inMask ? topMask : topNone;
    bool inMargin = false;
    for (int k = 1; k <= FNPolygons[1] && !inMargin; ++k) inMargin = InPolygon(Slot(true, k), x4000, y32768);
    if (inMask) return inMargin && FMarginsIsNegative ? topMargins : topMask;
    return inMargin ? topMargins : topNone;
}

uint8_t TMask_Image::GetMaskOfPoint(int xMark, int yMark) const {
    const int y = yMark * 32;
    uint8_t bits = 0;
    for (int k = 1; k <= FNPolygons[0]; ++k)
        if (InPolygon(Slot(false, k), xMark, y)) bits = static_cast<uint8_t>(bits | (1u << (k - 1)));
    if (FMarginsEnable)
        for (int k = 1; k <= FNPolygons[1]; ++k)
            if (InPolygon(Slot(true, k), xMark, y)) bits = static_cast<uint8_t>(bits | (1u << (k + 3)));
    return bits;
}

void TMask_Image::GetCoordinateOfPolygonCenter(int nop, double& x, double& y) const {
    x = y = 0;
    if (nop < 1 || nop > FNPolygons[0]) return;
    const TPolygonRec& p = FPolygons[static_cast<size_t>(Slot(false, nop))];
    x = (p.MinX + p.MaxX) / 2;
    y = ((p.MinY + p.MaxY) / 2) / 32;
}

}  // namespace zs
