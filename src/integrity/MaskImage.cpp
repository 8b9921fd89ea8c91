/*
 * Holds mask and margin polygons as lists of sides and turns them into a table by screen column,
 * so that a point can be tested without walking all the sides. AddCurveOfPolygon stores the sides
 * and then calls RebuildColumns, which keeps the table in step after every curve. For each column
 * the table holds the side heights in rising order and, with each height, the polygons a point
 * just above it is inside of. GetTypeOfPoint and GetMaskOfPoint interpret the slot bits found for
 * a point. Heights are in 1/32 of a screen row throughout.
 */
#include "integrity/MaskImage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zs {

TMask_Image::TMask_Image(bool marginsEnable, bool marginsNegative)
    : FMarginsIsNegative(marginsNegative), FMarginsEnable(marginsEnable) {}

// Starts a polygon, or with Contin adds another closed curve to the latest one of the same kind. A
// curve inside another cuts a hole, because insideness follows from whether the number of sides
// below a point is odd.
void TMask_Image::AddCurveOfPolygon(bool Margins, int NPoint, const double* MXp, const double* MYp, bool Contin) {
    if (NPoint < 1) throw std::out_of_range("mask curve without vertices");
    uint8_t& count = FNPolygons[Margins ? 1 : 0];
    // With margins, rows 5..8 hold the margin polygons: a mask then has at most four polygons.
    const int limit = Margins || FMarginsEnable ? 4 : 8;
    if (!Contin || count == 0) {
        if (count >= limit) throw std::out_of_range("too many mask polygons: " + std::to_string(count + 1));
        ++count;
        FPolygons[static_cast<size_t>(Slot(Margins, count))] = TPolygonRec{};
        // A continuation with no polygon to continue starts one. Clearing the flag makes the
        // bounds below begin with this curve instead of being merged with the empty record's.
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
        // The y scale of 32 keeps fractions of a row: 10.5 becomes 336. The x values are rounded
        // to whole columns.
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
    };
    for (int i = NPoint - 2; i >= 0; --i) side(old + i, i + 1, i);
    // Closes the curve from its last vertex to its first, so n vertices give n sides. A single
    // vertex gives a side of no width, which enters no column.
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
    RebuildColumns();
}

// Works in passes: count the sides of each column, turn the counts into start positions, fill in
// heights and slot bits, then sort each column and accumulate its bits.
void TMask_Image::RebuildColumns() {
    // The slots a test looks at: the mask polygons, and the margin polygons while margins are enabled.
    const uint8_t used = static_cast<uint8_t>(MaskSlots() | (FMarginsEnable ? MarginSlots() : 0));
    // Columns (xb, xe] of every side that is not vertical: two sides meeting at a vertex never both count
    // in its column, and vertical sides count nowhere.
    auto columns = [](const TPolygonRec& p, int32_t i, int& first, int& last) {
        // A side from x = 10 to 20 takes columns 11 to 20 and the next one, from 20 to 30, takes
        // 21 to 30, so the shared vertex counts once. Parts outside the table are cut off.
        first = std::max(p.MXB[static_cast<size_t>(i)] + 1, 0);
        last = std::min(p.MXE[static_cast<size_t>(i)], kColumns - 1);
    };
    FColumnStart.assign(kColumns + 1, 0);
    for (int s = 0; s < kSlots; ++s) {
        if (!(used & (1u << s))) continue;
        const TPolygonRec& p = FPolygons[static_cast<size_t>(s)];
        for (int32_t i = 0; i < p.N; ++i) {
            int first = 0, last = 0;
            columns(p, i, first, last);
            for (int c = first; c <= last; ++c) ++FColumnStart[static_cast<size_t>(c) + 1];
        }
    }
    // Counts were stored one place to the right, so the running sum gives each column's start:
    // counts 2, 0, 3 become 0, 2, 2, 5. The last entry is the total.
    for (size_t c = 0; c < kColumns; ++c) FColumnStart[c + 1] += FColumnStart[c];
    const size_t total = FColumnStart[kColumns];
    FHeight.assign(total, 0);
    FBitsBelow.assign(total, 0);
    // A separate write position for each column, because FColumnStart must stay intact for the
    // sorting pass.
    std::vector<uint32_t> next(FColumnStart.begin(), FColumnStart.end() - 1);
    for (int s = 0; s < kSlots; ++s) {
        if (!(used & (1u << s))) continue;
        const TPolygonRec& p = FPolygons[static_cast<size_t>(s)];
        for (int32_t i = 0; i < p.N; ++i) {
            const size_t k = static_cast<size_t>(i);
            const int xb = p.MXB[k], yb = p.MYB[k], xe = p.MXE[k], ye = p.MYE[k];
            int first = 0, last = 0;
            columns(p, i, first, last);
            for (int c = first; c <= last; ++c) {
                // The side's height in column c, truncated as integers divide; it lies between yb and ye,
                // so "below the position" covers the sides with both ends below as well.
                const int64_t h = yb + static_cast<int64_t>(c - xb) * (ye - yb) / (xe - xb);
                // A vertical side has an empty column range and never gets here, so the division
                // above always has a width of at least 1.
                const uint32_t j = next[static_cast<size_t>(c)]++;
                FHeight[j] = static_cast<int32_t>(h);
                FBitsBelow[j] = static_cast<uint8_t>(1u << s);
            }
        }
    }
    for (size_t c = 0; c < kColumns; ++c) {
        const uint32_t begin = FColumnStart[c], end = FColumnStart[c + 1];
        // A column holds a few sides: an insertion sort by height, carrying the slot bits along.
        for (uint32_t j = begin + 1; j < end; ++j) {
            const int32_t h = FHeight[j];
            const uint8_t b = FBitsBelow[j];
            uint32_t i = j;
            for (; i > begin && FHeight[i - 1] > h; --i) {
                FHeight[i] = FHeight[i - 1];
                FBitsBelow[i] = FBitsBelow[i - 1];
            }
            FHeight[i] = h;
            FBitsBelow[i] = b;
        }
        // Each side switches its polygon on or off for the points above it. Sides of slots 1, 2,
        // 1, 2 from the bottom up give the bits 1, 3, 2, 0, so both polygons cover the gap between
        // the second and third side. This needs the sorted order.
        for (uint32_t j = begin + 1; j < end; ++j)
            FBitsBelow[j] = static_cast<uint8_t>(FBitsBelow[j] ^ FBitsBelow[j - 1]);
    }
}

// Expects y in 1/32 of a row, unlike GetMaskOfPoint. Where mask and margin overlap, a negative
// margin wins and the point is topMargins; otherwise the mask wins.
TTypeOfPoint TMask_Image::GetTypeOfPoint(int x4000, int y32768) const {
    const uint8_t bits = SlotsOfPoint(x4000, y32768);
    const bool inMask = (bits & MaskSlots()) != 0;
    if (!FMarginsEnable) return inMask ? topMask : topNone;
    const bool inMargin = (bits & MarginSlots()) != 0;
    if (inMask) return inMargin && FMarginsIsNegative ? topMargins : topMask;
    return inMargin ? topMargins : topNone;
}

// Takes y in whole rows and scales it to the table's unit: row 10 is tested at 320.
uint8_t TMask_Image::GetMaskOfPoint(int xMark, int yMark) const { return SlotsOfPoint(xMark, yMark * 32); }

// Gives the middle of the polygon's bounding box, which need not lie inside the polygon. nop
// counts from 1 and means mask polygons only; an invalid number gives 0, 0.
void TMask_Image::GetCoordinateOfPolygonCenter(int nop, double& x, double& y) const {
    x = y = 0;
    if (nop < 1 || nop > FNPolygons[0]) return;
    const TPolygonRec& p = FPolygons[static_cast<size_t>(Slot(false, nop))];
    x = (p.MinX + p.MaxX) / 2;
    // Integer division returns to whole rows: bounds 320 and 650 give 485 and then 15.
    y = ((p.MinY + p.MaxY) / 2) / 32;
}

}  // namespace zs
