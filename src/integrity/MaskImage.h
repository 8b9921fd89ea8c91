#pragma once
// The mask image: the polygons of the current mask with every side filed under the screen columns it
// spans, so that a hit test looks only at the sides crossing its own column. Horizontal positions are
// screen quanta (0..4000); vertical ones 1/32 of a screen row (rows 0..1023, so a row y is 32 y here).
#include <array>
#include <cstdint>
#include <vector>

#include "display/ParamLayers.h"

namespace zs {

struct TPolygonRec {
    int32_t N = 0;  // sides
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
    bool InPolygon(int slot, int x, int y) const;
    int Slot(bool margin, int k) const { return margin ? k + 3 : k - 1; }  // k 1-based
    std::array<uint8_t, 2> FNPolygons{0, 0};
    std::array<TPolygonRec, kSlots> FPolygons;  // by slot
    // Per slot, the sides crossing each column: counts and the side indices, in one flat list per slot.
    std::array<std::vector<int32_t>, kSlots> FPolySides_N;
    std::array<std::vector<std::vector<int32_t>>, kSlots> FPolySides;
    bool FMarginsIsNegative = false;
    bool FMarginsEnable = false;
    bool FDataBaseBuilded = false;
};

}  // namespace zs
