#pragma once
// Where the buttons of a grid sit: rows and columns over the control, the one-pixel overlap of neighbouring
// faces, the hit test that treats the lines between buttons as no button, and the walks of the focus ring.
#include <cstdint>
#include <functional>

#include "framework/controls/ThemaLayout.h"

namespace zs {

// Bit i of a 64-bit button mask; every index above 62 shares bit 63.
inline uint64_t ButtonBit(int i) { return i <= 62 ? (uint64_t{1} << (i < 0 ? 0 : i)) : (uint64_t{1} << 63); }

struct TGridLayout {
    int Count = 0;            // items
    int Columns = 1;          // at least 1
    int Rows = 1;             // ceiling of Count / Columns, at least 1
    bool ByString = false;    // numbered along the rows, else down the columns
    int RowHeight = 0;        // H
    int ColumnWidth = 0;      // W, the width of the leading full columns
    int StandardColumns = 0;  // columns of width W; the later ones are W - 1

    // Geometry for a control of the given size.
    static TGridLayout Compute(int count, int columns, bool byString, int width, int height);
    // Rows for a count and columns (the control's height follows from it when the row height is set).
    static int RowsFor(int count, int columns);

    int ColumnWidthOf(int column) const { return column < StandardColumns ? ColumnWidth : ColumnWidth - 1; }
    int RowOf(int i) const { return ByString ? i / Columns : i % Rows; }
    int ColumnOf(int i) const { return ByString ? i % Columns : i / Rows; }
    // The button at a grid position, or -1 outside the grid or past the items.
    int CellIndex(int row, int column) const;
    // The face of button i; neighbours overlap by one pixel.
    TRectA ButtonRect(int i) const;
    // The button under a point, or -1 (lines between buttons and the outer frame miss); disabled buttons are the
    // caller's to exclude.
    int ButtonAt(int x, int y) const;
    bool IsLastInRow(int i) const;
    bool IsLastInColumn(int i) const;

    // Focus walks over the buttons for which selectable answers true; each returns the new focus or -1.
    using TSelectable = std::function<bool(int)>;
    int ReadingOrderStep(int from, bool forward, const TSelectable& selectable) const;
    int Above(int from, const TSelectable& selectable) const;
    int Below(int from, const TSelectable& selectable) const;
};

}  // namespace zs
