/*
 * Turns an item count, a column count and a control size into a grid, then answers where a button
 * is drawn, which one a point hits and where the focus goes next. Compute fills the fields that
 * the other methods only read, so it comes first. Item numbers and grid positions are converted in
 * one place for both numbering orders, and the focus walks use that to step over the empty cells
 * of an incomplete grid.
 */
#include "framework/controls/GridLayout.h"

#include <algorithm>

namespace zs {

int TGridLayout::RowsFor(int count, int columns) {
    columns = std::max(columns, 1);
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows. The minimum of 1 keeps Compute
    // from dividing by zero when there are no items.
    return std::max(1, (count + columns - 1) / columns);
}

TGridLayout TGridLayout::Compute(int count, int columns, bool byString, int width, int height) {
    TGridLayout g;
    g.Count = std::max(count, 0);
    g.Columns = std::max(columns, 1);
    g.Rows = RowsFor(g.Count, g.Columns);
    g.ByString = byString;
    g.RowHeight = (height - 5) / g.Rows;
    const int inner = std::max(width - 5, 0);
    g.ColumnWidth = inner / g.Columns;
    // The leftover pixels go one each to the leading columns: 95 pixels over 4 columns leave 3, so
    // three columns are 24 wide and the last is 23.
    const int k = inner % g.Columns;
    if (k > 0) {
        ++g.ColumnWidth;
        g.StandardColumns = k;
    } else {
        g.StandardColumns = g.Columns;
    }
    return g;
}

int TGridLayout::CellIndex(int row, int column) const {
    if (row < 0 || row >= Rows || column < 0 || column >= Columns) return -1;
    const int i = ByString ? row * Columns + column : column * Rows + row;
    return i < Count ? i : -1;
}

TRectA TGridLayout::ButtonRect(int i) const {
    const int row = RowOf(i), column = ColumnOf(i);
    int left = 2;
    for (int c = 0; c < column; ++c) left += ColumnWidthOf(c);
    const int top = row * RowHeight + 2;
    return {left, top, left + ColumnWidthOf(column) + 1, top + RowHeight + 1};
}

int TGridLayout::ButtonAt(int x, int y) const {
    if (x < 3 || y <= 3 || RowHeight <= 0) return -1;
    int column = -1;
    for (int c = 0, left = 2; c < Columns; ++c) {
        const int w = ColumnWidthOf(c);
        if (x == left) return -1;  // a column's left edge is the line between two buttons
        if (x < left + w) {
            column = c;
            break;
        }
        left += w;
    }
    // With a row height of 20, y = 23 is the line between two rows and y = 24 already belongs to
    // row 1.
    if (column < 0 || (y - 3) % RowHeight == 0) return -1;
    return CellIndex((y - 3) / RowHeight, column);
}

bool TGridLayout::IsLastInRow(int i) const {
    if (ByString) return (i + 1) % Columns == 0 || i == Count - 1;
    // Numbered down the columns, the neighbour to the right is Rows further on.
    return i + Rows >= Count;
}

bool TGridLayout::IsLastInColumn(int i) const {
    if (ByString) return i + Columns >= Count;
    return (i + 1) % Rows == 0 || i == Count - 1;
}

int TGridLayout::ReadingOrderStep(int from, bool forward, const TSelectable& selectable) const {
    if (from < 0 || from >= Count) return -1;
    const int positions = Rows * Columns;
    // Positions count along the rows whatever the numbering, so the focus also moves left to right
    // when items are numbered down the columns.
    int p = RowOf(from) * Columns + ColumnOf(from);
    for (;;) {
        p += forward ? 1 : -1;
        if (p < 0 || p >= positions) return -1;
        const int i = CellIndex(p / Columns, p % Columns);
        if (i >= 0 && selectable(i)) return i;
    }
}

int TGridLayout::Above(int from, const TSelectable& selectable) const {
    if (from < 0 || from >= Count) return -1;
    const int column = ColumnOf(from);
    for (int row = RowOf(from) - 1; row >= 0; --row) {
        const int i = CellIndex(row, column);
        if (i >= 0 && selectable(i)) return i;
    }
    return -1;
}

int TGridLayout::Below(int from, const TSelectable& selectable) const {
    if (from < 0 || from >= Count) return -1;
    const int column = ColumnOf(from);
    for (int row = RowOf(from) + 1; row < Rows; ++row) {
        const int i = CellIndex(row, column);
        if (i >= 0 && selectable(i)) return i;
    }
    return -1;
}

}  // namespace zs
