#pragma once
// The mask image: the polygons of the current mask with every side filed under the screen columns it
// spans, so that a hit test looks only at the sides crossing its own column. Horizontal positions are
// screen quanta (0..4000); vertical ones 1/32 of a screen row (rows 0..1023, so a row y is 32 y here).
//
// A side's height in a column depends on the column only, so it is worked out once per mask: every
// column keeps the heights of the sides crossing it, ascending, in one flat array for all polygons, with
// the polygon bits of the sides below each height. A position is inside a polygon when an odd number of
// its sides lie below it (a side wholly below counts, one wholly above does not), so the hit test is a
// walk up the few heights of one column.
#include <array>
#include <cstdint>
#include <vector>

#include "display/ParamLayers.h"

namespace zs {

struct TPolygonRec {
    int32_t N = 0;                            // sides
    std::vector<int32_t> MXB, MYB, MXE, MYE;  // side i from (MXB, MYB) to (MXE, MYE), MXB <= MXE
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

class TMask_Image : public IMaskImage {
public:
    static constexpr int kColumns = 4001;
    static constexpr int kSlots = 8;

    TMask_Image(bool marginsEnable, bool marginsNegative);

    // One closed curve of n vertices (x quanta, y rows) of a mask polygon (Margins false) or a margin
    // polygon; Contin adds it to the last polygon of that kind (a second curve: holes by even-odd).
    // A curve with no vertex, a ninth mask polygon or a fifth margin polygon is a range error.
    void AddCurveOfPolygon(bool Margins, int NPoint, const double* MXp, const double* MYp, bool Contin);

    TTypeOfPoint GetTypeOfPoint(int x4000, int y32768) const override;
    // Bit k-1 for every mask polygon k holding (x quanta, y whole rows); with margins enabled bit k+3 for
    // every margin polygon k. An image without polygons holds nothing.
    uint8_t GetMaskOfPoint(int xMark, int yMark) const;
    void GetCoordinateOfPolygonCenter(int nop, double& x, double& y) const override;

    int QuantityOfPolyGons() const { return FNPolygons[0]; }
    int QuantityOfMarginPolyGons() const { return FNPolygons[1]; }
    bool MarginsIsNegative() const { return FMarginsIsNegative; }
    bool MarginsEnable() const { return FMarginsEnable; }
    bool DataBaseMaskTestRealized() const { return FDataBaseBuilded; }
    void SetDataBaseMaskTestRealized(bool v) { FDataBaseBuilded = v; }

private:
    // The slot bits (bit = slot) of the polygons tested holding (x quanta, y 1/32 rows).
    uint8_t SlotsOfPoint(int x, int y) const {
        if (x < 0 || x >= kColumns || FColumnStart.empty()) return 0;
        const uint32_t begin = FColumnStart[static_cast<size_t>(x)], end = FColumnStart[static_cast<size_t>(x) + 1];
        // The heights ascend, so the count of those below is the place of the first one above; counted
        // without a branch per height, which a trace's unpredictable rows would mispredict.
        uint32_t below = 0;
        for (uint32_t j = begin; j < end; ++j) below += FHeight[j] < y ? 1u : 0u;
        return below == 0 ? 0 : FBitsBelow[begin + below - 1];
    }
    void RebuildColumns();
    int Slot(bool margin, int k) const { return margin ? k + 3 : k - 1; }  // k 1-based
    uint8_t MaskSlots() const { return static_cast<uint8_t>((1u << FNPolygons[0]) - 1); }
    uint8_t MarginSlots() const { return static_cast<uint8_t>(((1u << FNPolygons[1]) - 1) << 4); }
    std::array<uint8_t, 2> FNPolygons{0, 0};
    std::array<TPolygonRec, kSlots> FPolygons;  // by slot
    // Column c holds entries FColumnStart[c] .. FColumnStart[c + 1] - 1: the heights (1/32 rows) of the
    // sides crossing it, ascending, and the exclusive-or of the slot bits of that side and every lower one.
    std::vector<uint32_t> FColumnStart;
    std::vector<int32_t> FHeight;
    std::vector<uint8_t> FBitsBelow;
    bool FMarginsIsNegative = false;
    bool FMarginsEnable = false;
    bool FDataBaseBuilded = false;
};

}  // namespace zs
