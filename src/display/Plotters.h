#pragma once
// How the points of a signal are joined on its layer. The point plotter joins nothing. The vector plotter
// joins consecutive points with lines kept as one vertical span of pixels per screen column, updated
// incrementally while the points of an acquisition arrive in time order or, in random equivalent-time
// sampling, in any column order. A point lies in a column record while it has a row (it is not missing)
// and its column is inside the plotting area.
#include <cstdint>
#include <string>
#include <vector>

#include "display/DisplayTypes.h"
#include "display/SignalPixel.h"

namespace zs {

class TTotalSignalLayer;

class TPlotter {
public:
    TPlotter(TTotalSignalLayer* Papa, int aXLast, int aYLast, std::string aName = "PntPlotter");
    virtual ~TPlotter() = default;
    TPlotter(const TPlotter&) = delete;
    TPlotter& operator=(const TPlotter&) = delete;
    virtual TPlotterKind Kind() const { return tpkPoint; }
    const std::string& Name() const { return FName; }

protected:
    std::string FName;
    TTotalSignalLayer* FPapa;
    int FX_Factor_PP;
    int FXLast;
    int FYLast;
};

// The record of one screen column.
struct TScrAbsciss {
    int32_t FNumberPoint = 0;
    int32_t FMinInd = 0, F_Y_MinInd = 0;
    int32_t FMaxInd = 0, F_Y_MaxInd = 0;
    int32_t FIntPoints_MaxY = 0, FIntPoints_MinY = 0;
    bool FInternPntsChanged = true;
    int32_t FLeftJoinY = 0, FRightJoinY = 0;
    bool FAbscissChanged = false;
    bool FLeftPointChanged = false, FRightPointChanged = false;

    // True when the column was empty.
    bool AddColumnPoint(int i, int y);
    void ChangeColumnPointRow(int i, int y);
    void ClearColumn();
};

inline void TScrAbsciss::ChangeColumnPointRow(int i, int y) {
    FAbscissChanged = true;
    if (FNumberPoint == 1) {
        F_Y_MinInd = F_Y_MaxInd = y;
        FLeftPointChanged = FRightPointChanged = true;
    } else if (FNumberPoint == 2) {
        if (i == FMinInd) {
            F_Y_MinInd = y;
            FLeftPointChanged = true;
        } else {
            F_Y_MaxInd = y;
            FRightPointChanged = true;
        }
    } else if (i <= FMinInd) {
        F_Y_MinInd = y;
        FLeftPointChanged = true;
    } else if (i < FMaxInd) {
        FInternPntsChanged = true;
    } else {
        F_Y_MaxInd = y;
        FRightPointChanged = true;
    }
}

class TVectoredPlotter : public TPlotter {
public:
    static constexpr int kColumns = 4001;

    TVectoredPlotter(TTotalSignalLayer* Papa, int aXLast, int aYLast);
    TPlotterKind Kind() const override { return tpkVector; }

    void SetPersistance(bool Pers) { FInkIsPersist = Pers; }
    void SetRandom(bool aRand) { FRandomSbor = aRand; }
    void StartNewPartOfSignal();
    // A point of the acquisition moved (inline: every point of a vector trace comes here): its column
    // records follow it, and once the points reach a new column, the columns behind them are drawn.
    void RepaintPointOfSignal(int PointIndex, int OldX, int OldY, int NewX, int NewY, bool PointVisible) {
        if (FCurrentAbscissInAcq >= FXLast) return;
        if ((OldX != NewX || OldY != NewY) && !(OldY == 0 && NewY == 0))
            MovePointInColumns(PointIndex, OldX, OldY, NewX, NewY, PointVisible);
        if (NewX > FCurrentAbscissInAcq) ColumnReached(NewX, PointVisible);
    }
    void FinishPartOfSignal(bool Extreme);
    bool isVectorPoint(int Index) const { return (Live(static_cast<size_t>(Index)) & signal_pixel::kVector) != 0; }
    void ClearVectors() { EmptyAll(false); }
    void FadeAllVectors() { EmptyAll(true); }
    void CopyVectorsToDublBMP(std::vector<uint8_t>& aBMP, int bmpWidth) const;
    // Refreshes every vector pixel.
    void RepaintVectors();

    // The span drawn in a column (false when none), for tests and the ghost.
    bool SpanOf(int column, int& top, int& bottom) const;
    const TScrAbsciss& Column(int c) const { return FM_ScrAbsciss.at(static_cast<size_t>(c)); }
    int LeftNeighbour(int c) const { return FM_iLeftAbsciss.at(static_cast<size_t>(c)); }
    int RightNeighbour(int c) const { return FM_iRightAbsciss.at(static_cast<size_t>(c)); }
    int CurrentAbscissInAcq() const { return FCurrentAbscissInAcq; }

    // The rows a line from (x0, y0) to (x1, y1) occupies in each column, into first and last (indexed
    // by column 0..4000).
    static void RasterizeLine(int x0, int y0, int x1, int y1, int32_t* first, int32_t* last);

private:
    void MovePointInColumns(int PointIndex, int OldX, int OldY, int NewX, int NewY, bool PointVisible) {
        const bool oldIn = OldY > 0 && OldX > 0 && OldX < FXLast;
        const bool newIn = PointVisible && NewY > 0 && NewX > 0 && NewX < FXLast;
        if (oldIn && newIn && OldX == NewX) {
            Col(NewX).ChangeColumnPointRow(PointIndex, NewY);
        } else {
            if (oldIn) RemoveFromColumn(OldX, PointIndex);
            if (newIn) AddToColumn(NewX, PointIndex, NewY);
        }
    }
    void ColumnReached(int NewX, bool PointVisible);
    TScrAbsciss& Col(int c) { return FM_ScrAbsciss[static_cast<size_t>(c)]; }
    // The layer's live word of a pixel, which also says whether a vector passes.
    uint32_t& Live(size_t index) { return FExistPoints[index * signal_pixel::kWords]; }
    uint32_t Live(size_t index) const { return FExistPoints[index * signal_pixel::kWords]; }
    // Point j lies in column c (its row is set and it was last drawn there).
    bool InColumn(int j, int c) const { return FpArrayOfPoints[j] != 0 && FpColumns[j] == c; }
    // True when the column became empty.
    bool RemoveColumnPoint(int c, int i);
    // The rows column c's span covers; false for an empty column.
    bool ColumnSpan(int c, int& top, int& bottom);
    void AddToColumn(int c, int i, int y);
    void RemoveFromColumn(int c, int i);
    void Link(int c);
    void Unlink(int c);
    void JoinColumns(int left, int right);
    void JoinAndPaint(int left, int right);
    void RedrawColumn(int c);
    void SetColumnSpan(int c, int top, int bottom);
    void EraseColumns(int from, int to);
    // Rows from .. to (none when from > to) of column x lose (fade: and start to fade) or take the
    // vector mark.
    void EraseRows(int x, int from, int to, bool fade);
    void DrawRows(int x, int from, int to);
    void EmptyAll(bool fade);
    void SetJoin(int32_t& join, int value, TScrAbsciss& column) {
        if (join == value) return;
        join = value;
        column.FAbscissChanged = true;
    }

    std::vector<TScrAbsciss> FM_ScrAbsciss;
    std::vector<int32_t> FM_iLeftAbsciss, FM_iRightAbsciss;
    std::vector<uint8_t> FM_AbscisaPainted;
    int FCurrentAbscissInAcq = 0;
    bool FInkIsPersist = false;
    uint32_t* FExistPoints;
    const int32_t* FpArrayOfPoints;
    const int32_t* FpColumns;
    std::vector<int32_t> FM_MaxY_BotOrZero, FM_MinY_TopNonZero;
    std::vector<int32_t> FY_MaxJoinOnScrAbsciss, FY_MinJoinOnScrAbsciss;
    bool FRandomSbor = false;
};

}  // namespace zs
