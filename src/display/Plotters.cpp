/*
 * Draws a signal as one vertical run of pixels per screen column and repaints just the rows that
 * differ from what is drawn. Points entering or leaving a column update its summary of first, last
 * and inner rows and raise change flags, while links name the nearest occupied column on each
 * side. StartNewPartOfSignal opens a sweep, ColumnReached joins and paints columns as the sweep
 * moves on, and FinishPartOfSignal closes the last one. Changes of a run go through SetColumnSpan,
 * which marks its rows with the vector bit in live words that can carry other bits too.
 */
#include "display/Plotters.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "common/Assert.h"
#include "display/Inks.h"
#include "display/TotalSignalLayer.h"

namespace zs {

// Pixels are indexed column by column, so FX_Factor_PP is the number of rows: with aYLast 1024,
// pixel (2, 5) has index 2 * 1025 + 5 = 2055.
TPlotter::TPlotter(TTotalSignalLayer* Papa, int aXLast, int aYLast, std::string aName)
    : FName(std::move(aName)), FPapa(Papa), FX_Factor_PP(aYLast + 1), FXLast(aXLast), FYLast(aYLast) {}

// ---------------------------------------------------------------------------------------------------
bool TScrAbsciss::AddColumnPoint(int i, int y) {
    // The result is true when the column was empty before, which tells AddToColumn to link it to
    // its neighbours.
    FAbscissChanged = true;
    if (FNumberPoint == 0) {
        FNumberPoint = 1;
        FMinInd = FMaxInd = i;
        F_Y_MinInd = F_Y_MaxInd = y;
        FLeftPointChanged = FRightPointChanged = true;
        FInternPntsChanged = false;
        return true;
    }
    ++FNumberPoint;
    if (i < FMinInd) {
        FMinInd = i;
        F_Y_MinInd = y;
        FLeftPointChanged = true;
    }
    if (i > FMaxInd) {
        FMaxInd = i;
        F_Y_MaxInd = y;
        FRightPointChanged = true;
    }
    // From the third point on, the new one either lies inside or has pushed a former end inside,
    // so the cached inner extremes no longer hold.
    if (FNumberPoint > 2) FInternPntsChanged = true;
    return false;
}

// FAbscissChanged is left as it is: RemoveColumnPoint needs it raised so that the emptied column
// is repainted, while EmptyAll lowers it itself.
void TScrAbsciss::ClearColumn() {
    FNumberPoint = 0;
    FMinInd = FMaxInd = 0;
    F_Y_MinInd = F_Y_MaxInd = 0;
    FIntPoints_MaxY = FIntPoints_MinY = 0;
    FLeftJoinY = FRightJoinY = 0;
    FInternPntsChanged = true;
    FLeftPointChanged = FRightPointChanged = false;
}

// ---------------------------------------------------------------------------------------------------
TVectoredPlotter::TVectoredPlotter(TTotalSignalLayer* Papa, int aXLast, int aYLast)
    : TPlotter(Papa, aXLast, aYLast, "Vect.Plotter"),
      FM_ScrAbsciss(static_cast<size_t>(aXLast + 1)),
      FM_iLeftAbsciss(kColumns, 0),
      FM_iRightAbsciss(kColumns, 0),
      FM_AbscisaPainted(kColumns, 0),
      FExistPoints(Papa->GetExistPoints()),
      FpArrayOfPoints(Papa->PointRows()),
      FpColumns(Papa->PointColumns()),
      FM_MaxY_BotOrZero(kColumns, 0),
      FM_MinY_TopNonZero(kColumns, 0x01010101),
      FY_MaxJoinOnScrAbsciss(kColumns, 0),
      FY_MinJoinOnScrAbsciss(kColumns, 0) {
    // The link, span and join arrays have kColumns entries whatever the width, so a wider plotter
    // would index past their ends.
    if (aXLast >= kColumns) throw std::out_of_range("A vector plotter has at most 4001 columns");
    ZS_ASSERT(Papa->WordsPerPixel() == signal_pixel::kWords, "A vector plotter marks its pixels in the live words");
}

// The drawn spans, points and links survive, so the new sweep repaints only differences. Column 0
// means that no column has been reached yet.
void TVectoredPlotter::StartNewPartOfSignal() {
    std::fill(FM_AbscisaPainted.begin(), FM_AbscisaPainted.end(), 0);
    FCurrentAbscissInAcq = 0;
}

// Gives, for each column the line crosses, its first and last row; entries of other columns keep
// their values. The runs of a steep line follow each other without gap or overlap.
void TVectoredPlotter::RasterizeLine(int x0, int y0, int x1, int y1, int32_t* first, int32_t* last) {
    const int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    if (x0 < 0 || x1 < 0 || x0 >= kColumns || x1 >= kColumns) throw std::out_of_range("Line column outside 0..4000");
    if (adx == 1 && ady > 1) {
        // Two neighbouring columns (most joins): the column of the upper end takes the first half of the
        // rows, rounded up, as the steps below give them.
        const bool upperFirst = y0 <= y1;
        // From (10, 100) to (11, 105), half is 3: column 10 gets rows 100..102 and column 11 gets
        // 103..105.
        const int xa = upperFirst ? x0 : x1, xb = upperFirst ? x1 : x0, ya = std::min(y0, y1);
        const int half = (ady + 1) / 2;
        first[xa] = ya;
        last[xa] = ya + half - 1;
        first[xb] = ya + half;
        last[xb] = ya + ady;
        return;
    }
    if (ady > adx) {
        // Walking down from the upper end keeps first <= last and gives the same pixels whichever
        // end comes first.
        int xa = x0, ya = y0, xb = x1, yb = y1;
        if (y1 < y0) {
            xa = x1;
            ya = y1;
            xb = x0;
            yb = y0;
        }
        const int sx = xb > xa ? 1 : -1;
        int x = xa, err = 0;
        first[x] = ya;
        for (int y = ya;; ++y) {
            last[x] = y;
            if (y == yb) break;
            // The error grows by adx per row, and the column changes once it reaches half of ady.
            // From (10, 100) to (12, 105), the columns get rows 100..101, 102..103 and 104..105.
            err += adx;
            if (2 * err >= ady) {
                x += sx;
                err -= ady;
                first[x] = y + 1;
            }
        }
    } else {
        int xa = x0, ya = y0, xb = x1, yb = y1;
        if (x1 < x0) {
            xa = x1;
            ya = y1;
            xb = x0;
            yb = y0;
        }
        // A flat line has one row per column: from (10, 100) to (14, 102) the rows are 100, 101,
        // 101, 102, 102.
        const int sy = yb >= ya ? 1 : -1;
        int y = ya, err = 0;
        for (int x = xa; x <= xb; ++x) {
            first[x] = last[x] = y;
            err += ady;
            if (2 * err >= adx) {
                y += sy;
                err -= adx;
            }
        }
    }
}

// Puts a newly occupied column between its nearest occupied neighbours. With 5 and 9 occupied,
// linking 7 makes it the right neighbour of 5 and the left one of 9. The neighbours' flags are
// raised because their lines now end at c.
void TVectoredPlotter::Link(int c) {
    int l = c - 1, r = c + 1;
    while (l >= 1 && Col(l).FNumberPoint == 0) --l;
    while (r < FXLast && Col(r).FNumberPoint == 0) ++r;
    // 0 stands for no neighbour; it cannot be mistaken for a column, as the search covers only
    // 1..FXLast - 1.
    if (l < 1) l = 0;
    if (r >= FXLast) r = 0;
    FM_iLeftAbsciss[static_cast<size_t>(c)] = l;
    FM_iRightAbsciss[static_cast<size_t>(c)] = r;
    if (l) {
        FM_iRightAbsciss[static_cast<size_t>(l)] = c;
        Col(l).FRightPointChanged = true;
    }
    if (r) {
        FM_iLeftAbsciss[static_cast<size_t>(r)] = c;
        Col(r).FLeftPointChanged = true;
    }
}

// Links the two neighbours to each other and raises their flags, so that a line between them is
// worked out afresh instead of the two that ended at c.
void TVectoredPlotter::Unlink(int c) {
    const int l = FM_iLeftAbsciss[static_cast<size_t>(c)], r = FM_iRightAbsciss[static_cast<size_t>(c)];
    if (l) {
        FM_iRightAbsciss[static_cast<size_t>(l)] = r;
        Col(l).FRightPointChanged = true;
    }
    if (r) {
        FM_iLeftAbsciss[static_cast<size_t>(r)] = l;
        Col(r).FLeftPointChanged = true;
    }
    FM_iLeftAbsciss[static_cast<size_t>(c)] = FM_iRightAbsciss[static_cast<size_t>(c)] = 0;
}

void TVectoredPlotter::AddToColumn(int c, int i, int y) {
    if (Col(c).AddColumnPoint(i, y)) Link(c);
}

void TVectoredPlotter::RemoveFromColumn(int c, int i) {
    if (RemoveColumnPoint(c, i)) Unlink(c);
}

// Returns true when the last point has gone and the column must be unlinked. The indices between
// the first and last point may belong to other columns, hence the InColumn tests in the searches
// below.
bool TVectoredPlotter::RemoveColumnPoint(int c, int i) {
    TScrAbsciss& a = Col(c);
    ZS_ASSERT(a.FNumberPoint > 0, "A point removed from an empty screen column");
    a.FAbscissChanged = true;
    if (a.FNumberPoint == 1) {
        a.ClearColumn();
        return true;
    }
    // The point that stays becomes both first and last.
    if (a.FNumberPoint == 2) {
        if (i == a.FMinInd) {
            a.FMinInd = a.FMaxInd;
            a.F_Y_MinInd = a.F_Y_MaxInd;
            a.FLeftPointChanged = true;
        } else {
            a.FMaxInd = a.FMinInd;
            a.F_Y_MaxInd = a.F_Y_MinInd;
            a.FRightPointChanged = true;
        }
    } else if (i == a.FMaxInd) {
        // The nearest inner point becomes the new end. At least three points were present, so one
        // must exist, and the inner extremes must be found again without it.
        int j = i - 1;
        while (j > a.FMinInd && !InColumn(j, c)) --j;
        ZS_ASSERT(j > a.FMinInd, "No new last point in the screen column");
        a.FMaxInd = j;
        a.F_Y_MaxInd = FpArrayOfPoints[j];
        a.FRightPointChanged = true;
        a.FInternPntsChanged = true;
    } else if (i == a.FMinInd) {
        int j = i + 1;
        while (j < a.FMaxInd && !InColumn(j, c)) ++j;
        ZS_ASSERT(j < a.FMaxInd, "No new first point in the screen column");
        a.FMinInd = j;
        a.F_Y_MinInd = FpArrayOfPoints[j];
        a.FLeftPointChanged = true;
        a.FInternPntsChanged = true;
    } else if (a.FNumberPoint > 3) {
        a.FInternPntsChanged = true;
    }
    --a.FNumberPoint;
    return false;
}

// The span covers the end points, the inner points and the rows that the joins reach. Ends at 300
// and 320, inner points 290..310 and joins at 280 and 325 give 280..325. A join row of 0 means
// none.
bool TVectoredPlotter::ColumnSpan(int c, int& top, int& bottom) {
    TScrAbsciss& a = Col(c);
    if (a.FNumberPoint == 0) return false;
    top = std::min(a.F_Y_MinInd, a.F_Y_MaxInd);
    bottom = std::max(a.F_Y_MinInd, a.F_Y_MaxInd);
    if (a.FNumberPoint > 2) {
        // The scan over the points runs only after a change; otherwise the cached extremes serve.
        if (a.FInternPntsChanged) {
            a.FIntPoints_MinY = a.FIntPoints_MaxY = 0;
            for (int j = a.FMinInd + 1; j < a.FMaxInd; ++j) {
                if (!InColumn(j, c)) continue;
                const int y = FpArrayOfPoints[j];
                if (a.FIntPoints_MinY == 0 || y < a.FIntPoints_MinY) a.FIntPoints_MinY = y;
                if (y > a.FIntPoints_MaxY) a.FIntPoints_MaxY = y;
            }
            a.FInternPntsChanged = false;
        }
        if (a.FIntPoints_MaxY > 0) {
            top = std::min(top, a.FIntPoints_MinY);
            bottom = std::max(bottom, a.FIntPoints_MaxY);
        }
    }
    for (int j : {a.FLeftJoinY, a.FRightJoinY})
        if (j > 0) {
            top = std::min(top, j);
            bottom = std::max(bottom, j);
        }
    return true;
}

// An empty range (from > to) does nothing, which SetColumnSpan relies on.
void TVectoredPlotter::EraseRows(int x, int from, int to, bool fade) {
    // Rows where a live point stays keep showing it; the others fade (or are only redrawn).
    const int base = x * FX_Factor_PP;
    // The cast is unchecked, so FInkIsPersist must agree with the ink that the layer holds at this
    // moment.
    if (fade && FInkIsPersist) {
        auto* ink = static_cast<TPersistInk*>(FPapa->Ink());
        const uint32_t stamp = ink->StampOfNow();
        for (int y = from; y <= to; ++y) {
            uint32_t& w = Live(static_cast<size_t>(base + y));
            w &= ~signal_pixel::kVector;
            if (w) continue;
            // What TPersistInk::PixelFades does, with the stamp taken once.
            ink->SetStamp(base + y, stamp);
            FPapa->RefreshOwnPixel(base + y, x, y);
            ink->AddPointToPoloska(x, y);
        }
        return;
    }
    for (int y = from; y <= to; ++y) {
        uint32_t& w = Live(static_cast<size_t>(base + y));
        w &= ~signal_pixel::kVector;
        if (w) continue;
        if (fade)
            FPapa->Ink()->PixelFades(x, y, base + y);
        else
            FPapa->RefreshOwnPixel(base + y, x, y);
    }
}

void TVectoredPlotter::DrawRows(int x, int from, int to) {
    const int base = x * FX_Factor_PP;
    auto* ink = FInkIsPersist ? static_cast<TArtfulInk*>(FPapa->Ink()) : nullptr;
    for (int y = from; y <= to; ++y) {
        uint32_t& w = Live(static_cast<size_t>(base + y));
        // Read before the vector bit is set, because a pixel that was already live needs no
        // refresh.
        const bool live = signal_pixel::IsLive(w);
        w |= signal_pixel::kVector;
        // Takes back the AddPointToPoloska of EraseRows, since the pixel is lit again. This is
        // done even where the pixel was already live.
        if (ink) ink->ClrPointFromPoloska(x, y);
        if (!live) FPapa->RefreshOwnPixel(base + y, x, y);
    }
}

void TVectoredPlotter::SetColumnSpan(int c, int top, int bottom) {
    // A bottom of 0 asks for an empty column. Real spans are clamped to 1..FYLast - 1, so they
    // stay off the border rows and never look empty.
    if (bottom > 0) {
        top = std::clamp(top, 1, FYLast - 1);
        bottom = std::clamp(bottom, 1, FYLast - 1);
        if (top > bottom) std::swap(top, bottom);
    }
    int32_t& oldB = FM_MaxY_BotOrZero[static_cast<size_t>(c)];
    int32_t& oldT = FM_MinY_TopNonZero[static_cast<size_t>(c)];
    if (oldB == bottom && (bottom == 0 || oldT == top)) return;
    // Only the rows between the old and the new limits change.
    if (oldB > 0) {
        if (bottom == 0 || bottom < oldT || top > oldB) {
            EraseRows(c, oldT, oldB, true);
        } else {
            // For an old span 100..200 and a new one 150..250, rows 100..149 are erased and
            // 201..250 drawn; the other two ranges are empty. Rows 150..200 are not touched, so
            // they do not start to fade.
            EraseRows(c, oldT, top - 1, true);
            EraseRows(c, bottom + 1, oldB, true);
        }
    }
    if (bottom > 0) {
        if (oldB == 0 || bottom < oldT || top > oldB) {
            DrawRows(c, top, bottom);
        } else {
            DrawRows(c, top, oldT - 1);
            DrawRows(c, oldB + 1, bottom);
        }
    }
    oldB = bottom;
    oldT = bottom > 0 ? top : 0x01010101;
}

// Clamping lets callers pass ranges that touch the borders or are empty.
void TVectoredPlotter::EraseColumns(int from, int to) {
    from = std::max(from, 1);
    to = std::min(to, FXLast - 1);
    for (int c = from; c <= to; ++c)
        if (FM_MaxY_BotOrZero[static_cast<size_t>(c)] > 0) SetColumnSpan(c, 0, 0);
}

// Lowering FAbscissChanged keeps JoinAndPaint from painting the column again before its next
// change.
void TVectoredPlotter::RedrawColumn(int c) {
    int top = 0, bottom = 0;
    if (ColumnSpan(c, top, bottom))
        SetColumnSpan(c, top, bottom);
    else
        SetColumnSpan(c, 0, 0);
    Col(c).FAbscissChanged = false;
    FM_AbscisaPainted[static_cast<size_t>(c)] = 1;
}

// When neither end has moved, the join arrays still hold the rows of this line, and JoinAndPaint
// uses them for the columns in between.
void TVectoredPlotter::JoinColumns(int left, int right) {
    TScrAbsciss& L = Col(left);
    TScrAbsciss& R = Col(right);
    if (!L.FRightPointChanged && !R.FLeftPointChanged) return;
    const int yL = L.F_Y_MaxInd, yR = R.F_Y_MinInd;
    RasterizeLine(left, yL, right, yR, FY_MinJoinOnScrAbsciss.data(), FY_MaxJoinOnScrAbsciss.data());
    // Each column is extended to where its part of the line stops. With points at (10, 100) and
    // (11, 105), the left join is 102 and the right one 103, so the two spans meet.
    const bool falling = yR > yL;
    SetJoin(
        L.FRightJoinY,
        falling ? FY_MaxJoinOnScrAbsciss[static_cast<size_t>(left)] : FY_MinJoinOnScrAbsciss[static_cast<size_t>(left)],
        L);
    SetJoin(R.FLeftJoinY,
            falling ? FY_MinJoinOnScrAbsciss[static_cast<size_t>(right)]
                    : FY_MaxJoinOnScrAbsciss[static_cast<size_t>(right)],
            R);
    L.FRightPointChanged = false;
    R.FLeftPointChanged = false;
}

// Connects two neighbouring occupied columns and paints the left one and the gap. The right one is
// not painted here, as its own right join may still change.
void TVectoredPlotter::JoinAndPaint(int left, int right) {
    if (right <= 0 || right >= FXLast) return;
    TScrAbsciss& R = Col(right);
    if (left <= 0) {
        if (R.FNumberPoint) SetJoin(R.FLeftJoinY, R.F_Y_MinInd, R);
        return;
    }
    TScrAbsciss& L = Col(left);
    // Only consecutive points are connected: if the left column ends with point 47, the right one
    // must start with 48. A missing point breaks the line.
    const bool joined = L.FNumberPoint && R.FNumberPoint && L.FMaxInd + 1 == R.FMinInd;
    if (joined) {
        JoinColumns(left, right);
    } else {
        // No line between them: each ends at its own point.
        if (L.FNumberPoint) SetJoin(L.FRightJoinY, L.F_Y_MaxInd, L);
        if (R.FNumberPoint) SetJoin(R.FLeftJoinY, R.F_Y_MinInd, R);
    }
    if (L.FAbscissChanged) RedrawColumn(left);
    if (right - left > 1) {
        if (joined) {
            // These columns show just the rows of the line that crosses them.
            for (int c = left + 1; c < right; ++c)
                SetColumnSpan(c, FY_MinJoinOnScrAbsciss[static_cast<size_t>(c)],
                              FY_MaxJoinOnScrAbsciss[static_cast<size_t>(c)]);
        } else {
            EraseColumns(left + 1, right - 1);
        }
    }
}

void TVectoredPlotter::ColumnReached(int NewX, bool PointVisible) {
    // With points arriving in any order, the column being left is handled, not NewX. Its
    // neighbours come from the links, since the previously visited column may lie anywhere.
    if (FRandomSbor) {
        const int cur = FCurrentAbscissInAcq;
        if (cur > 0) {
            JoinAndPaint(FM_iLeftAbsciss[static_cast<size_t>(cur)], cur);
            const int r = FM_iRightAbsciss[static_cast<size_t>(cur)];
            if (r) {
                JoinAndPaint(cur, r);
                // JoinAndPaint has painted the columns to the left of r, so r needs its own call
                // to show its new left join.
                if (PointVisible) RedrawColumn(r);
            }
        }
    } else if (PointVisible) {
        if (FCurrentAbscissInAcq == 0) {
            // The first visible column of a sweep has nothing to its left, so remains of the
            // earlier picture there are erased.
            EraseColumns(1, NewX - 1);
            if (NewX < FXLast && Col(NewX).FNumberPoint) SetJoin(Col(NewX).FLeftJoinY, Col(NewX).F_Y_MinInd, Col(NewX));
        }
        JoinAndPaint(FCurrentAbscissInAcq, NewX);
    }
    // The right border never becomes current, so FinishPartOfSignal still finds the last real
    // column.
    if (NewX < FXLast) FCurrentAbscissInAcq = NewX;
}

// If no column was reached, the picture stays as it is.
void TVectoredPlotter::FinishPartOfSignal(bool Extreme) {
    const int cur = FCurrentAbscissInAcq;
    if (cur <= 0 || cur >= FXLast) return;
    if (FRandomSbor) {
        JoinAndPaint(FM_iLeftAbsciss[static_cast<size_t>(cur)], cur);
        if (const int r = FM_iRightAbsciss[static_cast<size_t>(cur)]) JoinAndPaint(cur, r);
        RedrawColumn(cur);
    } else {
        TScrAbsciss& a = Col(cur);
        // No line leaves the last column, so its right join falls back to its own last point.
        if (a.FNumberPoint) SetJoin(a.FRightJoinY, a.F_Y_MaxInd, a);
        RedrawColumn(cur);
        // Columns beyond the end still show the earlier sweep; with Extreme set they are kept.
        if (!Extreme) EraseColumns(cur + 1, FXLast - 1);
    }
}

// Takes away all spans and forgets points, links and joins. Only the vector bit is cleared in the
// live words, so pixels with other bits set stay lit.
void TVectoredPlotter::EmptyAll(bool fade) {
    for (int c = 1; c < FXLast; ++c) {
        const int b = FM_MaxY_BotOrZero[static_cast<size_t>(c)];
        if (b > 0) EraseRows(c, FM_MinY_TopNonZero[static_cast<size_t>(c)], b, fade);
        FM_MaxY_BotOrZero[static_cast<size_t>(c)] = 0;
        FM_MinY_TopNonZero[static_cast<size_t>(c)] = 0x01010101;
        Col(c).ClearColumn();
        Col(c).FAbscissChanged = false;
    }
    std::fill(FM_iLeftAbsciss.begin(), FM_iLeftAbsciss.end(), 0);
    std::fill(FM_iRightAbsciss.begin(), FM_iRightAbsciss.end(), 0);
    std::fill(FY_MaxJoinOnScrAbsciss.begin(), FY_MaxJoinOnScrAbsciss.end(), 0);
    std::fill(FY_MinJoinOnScrAbsciss.begin(), FY_MinJoinOnScrAbsciss.end(), 0);
    FCurrentAbscissInAcq = 0;
}

// On false, top holds the marker for an empty column and is no row. A column outside the array
// throws.
bool TVectoredPlotter::SpanOf(int column, int& top, int& bottom) const {
    bottom = FM_MaxY_BotOrZero.at(static_cast<size_t>(column));
    top = FM_MinY_TopNonZero.at(static_cast<size_t>(column));
    return bottom > 0;
}

void TVectoredPlotter::CopyVectorsToDublBMP(std::vector<uint8_t>& aBMP, int bmpWidth) const {
    for (int c = 1; c < FXLast; ++c) {
        const int b = FM_MaxY_BotOrZero[static_cast<size_t>(c)];
        if (b <= 0) continue;
        for (int y = FM_MinY_TopNonZero[static_cast<size_t>(c)]; y <= b; ++y) {
            if (y < 1 || y > FYLast - 1) continue;
            // The bitmap is stored row by row, unlike the layer: with width 100, column 7 of row 3
            // is byte 307 plus kLeftMargin. Bytes outside the spans are not cleared.
            const size_t p = static_cast<size_t>(y) * bmpWidth + c + kLeftMargin;
            if (p < aBMP.size()) aBMP[p] = 1;
        }
    }
}

// Uses the stored spans, so no column is measured or joined again.
void TVectoredPlotter::RepaintVectors() {
    for (int c = 1; c < FXLast; ++c) {
        const int b = FM_MaxY_BotOrZero[static_cast<size_t>(c)];
        if (b <= 0) continue;
        for (int y = FM_MinY_TopNonZero[static_cast<size_t>(c)]; y <= b; ++y)
            FPapa->RefreshPixel(c * FX_Factor_PP + y, c, y);
    }
}

}  // namespace zs
