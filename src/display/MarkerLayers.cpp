/*
 * Draws marker lines, labels, crosses and a window frame as words of the layer, and turns mouse
 * drags into new settings. The position last drawn stays in the layer's fields: a move erases
 * there, stores the new position and paints again, inside one update bracket. Drags do not draw;
 * they convert the mouse pixel to a value and hand it to the services, while the paint methods
 * take values and place the shape. The services and their callbacks may be absent, so each is
 * tested before use.
 */
#include "display/MarkerLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/NumericProcs.h"
#include "display/TotalSignalLayer.h"

namespace zs {

namespace {

// Column bytes of the label glyphs, bit 7 the top row; each begins with an empty column.
const std::array<uint8_t, 8> kGlyphM{0x00, 0xFF, 0x60, 0x1C, 0x03, 0x1C, 0x60, 0xFF};
const std::array<uint8_t, 4> kGlyph1{0x00, 0x20, 0x40, 0xFF};
const std::array<uint8_t, 6> kGlyph2{0x00, 0x41, 0x83, 0x85, 0x89, 0x71};

}  // namespace

TMarkerLayer::TMarkerLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                           TMarkerLayerServices* services)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY), FServices(services) {
    // With aXY set, only the ranks lrMarker1 and lrMarker2 are mouse sensitive; without it every
    // rank is.
    FIsMouseSensitive = !(aXY && aLayerRank != lrMarker2 && aLayerRank != lrMarker1);
}

// -100 is further outside the layer than a label or a cross arm reaches, so the range checks drop
// the next erase of either, and any position inside the layer differs from the stored one and gets
// painted.
void TMarkerLayer::ClearMe() {
    TScreenLayer::ClearMe();
    Fxb = Fxe = Fyv = Fyn = -100;
}

TZoomZoneWitnNone TMarkerLayer::DetectZoomZone() const {
    const int z = FServices && FServices->ZoneOfMarkerLayer ? FServices->ZoneOfMarkerLayer(this, MarkerNumber()) : 0;
    return z >= 1 && z <= 4 ? static_cast<TZoomZoneWitnNone>(z) : tzzNone;
}

// Leaves the outermost pixels untouched and silently drops points outside, so callers may pass
// shapes that run over the edge.
void TMarkerLayer::SetPoint(int x, int y, uint32_t word) {
    if (x <= 0 || x >= FXLast || y <= 0 || y >= FYLast) return;
    const int i = PixelIndex(x, y);
    FExistPoints[static_cast<size_t>(i)] = word;
    RefreshPixel(i, x, y);
}

// The label box reaches rows 0 and FYLast as well.
void TMarkerLayer::SetPointAnyRow(int x, int y, uint32_t word) {
    if (x <= 0 || x >= FXLast || y < 0 || y > FYLast) return;
    const int i = PixelIndex(x, y);
    FExistPoints[static_cast<size_t>(i)] = word;
    RefreshPixel(i, x, y);
}

void TMarkerLayer::FrameLines(uint32_t word) {
    for (int x = Fxb; x <= Fxe; ++x) {
        SetPoint(x, Fyv, word);
        SetPoint(x, Fyn, word);
    }
    for (int y = Fyv; y <= Fyn; ++y) {
        SetPoint(Fxb, y, word);
        SetPoint(Fxe, y, word);
    }
}

void TMarkerLayer::EraseFrameLines() {
    if (Fxb == 0) return;
    FrameLines(0);
}

void TMarkerLayer::PaintFrameLines() { FrameLines(1); }

// The old frame has to be erased before the edges are overwritten, since erasing works from the
// stored ones. Force repaints a frame that has not moved.
void TMarkerLayer::MoveFrame(int xb, int yv, int xe, int yn, bool Force) {
    if (!Force && xb == Fxb && yv == Fyv && xe == Fxe && yn == Fyn) return;
    BeginUpdate();
    EraseFrameLines();
    Fxb = xb;
    Fyv = yv;
    Fxe = xe;
    Fyn = yn;
    PaintFrameLines();
    EndUpdate();
}

// Covers 15 columns and 10 rows, the box of the wider label (8 columns of the M, 6 of the 2 and
// one of margin), so it removes either label.
void TMarkerLayer::EraseMarkerLabel(int x, int y) {
    for (int c = x; c <= x + 14; ++c)
        for (int r = y - 1; r <= y + 8; ++r) SetPointAnyRow(c, r, 0);
}

// Fills a box with lit pixels, then cuts the glyphs out of it as zeros. Bit m of a column byte
// goes to row y + 7 - m: 0x60 in the M has bits 6 and 5 set, which gives rows y + 1 and y + 2.
void TMarkerLayer::PaintMarkerLabel(int x, int y) {
    std::array<uint8_t, 14> cols{};
    int w = 0;
    for (uint8_t b : kGlyphM) cols[static_cast<size_t>(w++)] = b;
    if (FFirstMarker)
        for (uint8_t b : kGlyph1) cols[static_cast<size_t>(w++)] = b;
    else
        for (uint8_t b : kGlyph2) cols[static_cast<size_t>(w++)] = b;
    for (int c = x; c <= x + w; ++c)
        for (int r = y - 1; r <= y + 8; ++r) SetPointAnyRow(c, r, 1);
    for (int c = 0; c < w; ++c)
        for (int m = 0; m < 8; ++m)
            if (cols[static_cast<size_t>(c)] >> m & 1u) SetPointAnyRow(x + c, y + 7 - m, 0);
}

int TMarkerLayer::ScrAbscissa_To_X4000(int x) const { return NearestInt(ScrAbscissa_To_X_0_1(x) * 4000); }
int TMarkerLayer::ScrOrdinata_To_Y(int y) const { return NearestInt(ScrOrdinata_To_Y_0_1(y) * 1024); }

// Two diagonals reaching 10 pixels each way. The centre is left out, so painting or erasing a
// cross does not touch a marker line in column cx.
void TMarkerLayer::Cross(int cx, int cy, uint32_t word) {
    for (int i = -10; i <= 10; ++i) {
        if (i == 0) continue;
        SetPoint(cx + i, cy + i, word);
        SetPoint(cx + i, cy - i, word);
    }
}

void TMarkerLayer::Write(const std::string& mnemonic, double value) const {
    if (FServices && FServices->WriteSetting) FServices->WriteSetting(mnemonic, value);
}

void TMarkerLayer::WriteMeas(int source, const std::string& name, double value) const {
    if (FServices && FServices->WriteMeasSetting) FServices->WriteMeasSetting(source, name, value);
}

bool TMarkerLayer::ReadMeas(int source, const std::string& name, double& value) const {
    return FServices && FServices->ReadMeasSetting && FServices->ReadMeasSetting(source, name, value);
}

// ---------------------------------------------------------------------------------------------------
void THistWindowLayer::PaintFrame4000(double Left, double Top, double Right, double Bottom) {
    MoveFrame(X4000_To_ScrAbscissa(Left), Y_To_ScrOrdinata(Top), X4000_To_ScrAbscissa(Right), Y_To_ScrOrdinata(Bottom),
              false);
}

// Keeps each edge's distance from the press, so that a dragged edge does not jump to the pointer.
// Edges less than 10 pixels away are grabbed, two of them near a corner. Of two opposite edges the
// nearer wins, and a tie goes to the right or bottom: edges at 100 and 112 pressed at 105 give -5
// and 7, so the left one moves.
void THistWindowLayer::SetMouseDownPos(int x0, int y0) {
    TScreenLayer::SetMouseDownPos(x0, y0);
    FdeltaXL = Fxb - x0;
    FdeltaXR = Fxe - x0;
    FdeltaYT = Fyv - y0;
    FdeltaYB = Fyn - y0;
    FDrL = std::abs(FdeltaXL) < 10;
    FDrR = std::abs(FdeltaXR) < 10;
    FDrT = std::abs(FdeltaYT) < 10;
    FDrB = std::abs(FdeltaYB) < 10;
    if (FDrL && FDrR) {
        FDrL = std::abs(FdeltaXL) < std::abs(FdeltaXR);
        FDrR = !FDrL;
    }
    if (FDrT && FDrB) {
        FDrT = std::abs(FdeltaYT) < std::abs(FdeltaYB);
        FDrB = !FDrT;
    }
}

void THistWindowLayer::MouseMovedNonSignalLayer(int X, int Y) {
    if (FServices) FServices->DragInProgress = true;
    const bool vertical = FServices && FServices->HistWindowVertical && FServices->HistWindowVertical();
    auto move = [&](const char* edge, double v) {
        if (FServices && FServices->MoveHistWindowEdge) FServices->MoveHistWindowEdge(vertical, edge, v);
    };
    if (FDrL) move("Left", ScrAbscissa_To_X4000(X + FdeltaXL));
    if (FDrR) move("Right", ScrAbscissa_To_X4000(X + FdeltaXR));
    if (FDrT) move("Top", ScrOrdinata_To_Y(Y + FdeltaYT));
    if (FDrB) move("Bottom", ScrOrdinata_To_Y(Y + FdeltaYB));
}

// ---------------------------------------------------------------------------------------------------
T_X_MarkerLayer::T_X_MarkerLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                                 TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {
    FMouseMoveDirection = tmmd_WO;
}

void T_X_MarkerLayer::PaintXMarkerOfTime(double Time) {
    if (FParentSignalLayer) MoveXLine(NearestInt(FParentSignalLayer->Time_to_LyrX(Time)));
}

// X_Pos is a fraction of the width. The line is kept off the border columns: 0 gives column 1, and
// 1 gives FXLast - 1.
void T_X_MarkerLayer::PaintXMarkerInMarkerPos(double X_Pos) {
    int x = NearestInt(FXLast * X_Pos);
    if (x <= 0) x = 1;
    if (x >= FXLast) x = FXLast - 1;
    MoveXLine(x);
}

// The line ends at row FYLast - 12, just above the label box. MarkerLineLit gets the same
// arguments for the old and the new line, so the erase meets the pixels painted earlier only if
// FFirstMarker has not changed in between.
void T_X_MarkerLayer::MoveXLine(int x) {
    if (x == Fxb) return;
    BeginUpdate();
    EraseMarkerLabel(Fxb - 7, FYLast - 10);
    if (FYLast - 12 > 7)
        for (int i = 8; i <= FYLast - 12; ++i) {
            if (!MarkerLineLit(FFirstMarker, i)) continue;
            ErasePoint(Fxb, i);
            PaintPoint(x, i);
        }
    PaintMarkerLabel(x - 7, FYLast - 10);
    Fxb = x;
    EndUpdate();
}

void T_X_MarkerLayer::MouseMovedNonSignalLayer(int X, int Y) {
    (void)Y;
    if (FServices) FServices->DragInProgress = true;
    double v = ScrAbscissa_To_X_0_1(X);
    if (const int z = DetectZoomZone(); z != tzzNone && FServices) {
        const double left = FServices->ZoneLeftEdge ? FServices->ZoneLeftEdge(z) : 0;
        const double f = FServices->ZoneHorFactor ? FServices->ZoneHorFactor(z) : 1;
        // Maps a position inside a zoom zone back to the unzoomed width: a left edge of 2 and a
        // factor of 4 turn 0.5 into 0.2 + 0.125 = 0.325. A factor of 0 counts as 1.
        v = left / 10 + v / (f != 0 ? f : 1);
    }
    if (FServices && FServices->MoveMarker) FServices->MoveMarker(MarkerNumber(), false, v);
}

// ---------------------------------------------------------------------------------------------------
T_Y_MarkerLayer::T_Y_MarkerLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                                 TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {
    FMouseMoveDirection = tmmd_NZ;
}

void T_Y_MarkerLayer::PaintYMarkerOfVoltage(double Volt) {
    if (FParentSignalLayer) MoveYLine(NearestInt(FParentSignalLayer->Voltage_to_LyrY(Volt)));
}

void T_Y_MarkerLayer::MoveYLine(int y) {
    if (y == Fyv) return;
    BeginUpdate();
    EraseMarkerLabel(FXLast - 15, Fyv - 4);
    if (FXLast - 18 > 7)
        for (int i = 8; i <= FXLast - 18; ++i) {
            if (!MarkerLineLit(FFirstMarker, i)) continue;
            ErasePoint(i, Fyv);
            PaintPoint(i, y);
        }
    PaintMarkerLabel(FXLast - 15, y - 4);
    Fyv = y;
    EndUpdate();
}

void T_Y_MarkerLayer::MouseMovedNonSignalLayer(int X, int Y) {
    (void)X;
    if (FServices) FServices->DragInProgress = true;
    double v = ScrOrdinata_To_Y_0_1(Y);
    if (const int z = DetectZoomZone(); z != tzzNone && FServices) {
        const int s = FServices->MarkerSource ? FServices->MarkerSource(MarkerNumber()) : 0;
        const double f = FServices->ZoneVertFactor ? FServices->ZoneVertFactor(z, s) : 1;
        const double pos = FServices->ZoneVertPosition ? FServices->ZoneVertPosition(z, s) : 0;
        // Undoes the zone's scaling about the middle, then its shift in eighths of the height:
        // 0.75 with factor 2 and position 1 gives 0.125 - 0.125 + 0.5 = 0.5.
        v = (v - 0.5) / (f != 0 ? f : 1) - pos / 8 + 0.5;
    }
    if (FServices && FServices->MoveMarker) FServices->MoveMarker(MarkerNumber(), true, v);
}

// ---------------------------------------------------------------------------------------------------
void T_XY_MarkerLayer::PaintXYAt(int x, int y) {
    if (x == Fxb && y == Fyv) return;
    BeginUpdate();
    // The old cross goes first, while Fxb and Fyv still hold its centre. MoveXLine then sets Fxb,
    // which the new cross needs, so that one is painted last. A row of 0 or less gets the line but
    // no cross.
    if (Fyv > 0) Cross(Fxb, Fyv, 0);
    Fyv = y;
    MoveXLine(x);
    if (Fyv > 0) Cross(Fxb, Fyv, 1);
    EndUpdate();
}

void T_XY_MarkerLayer::PaintXYMarkerOfTimeAndVoltage(double Voltage, double Time) {
    if (!FParentSignalLayer) return;
    PaintXYAt(NearestInt(FParentSignalLayer->Time_to_LyrX(Time)),
              NearestInt(FParentSignalLayer->Voltage_to_LyrY(Voltage)));
}

void T_XY_MarkerLayer::PaintXYMarker(int NoPoint) {
    if (!FParentSignalLayer) return;
    int x = 0, y = 0;
    FParentSignalLayer->GetScreenCoordinatesOfSignalPoint(NoPoint, x, y);
    PaintXYAt(x, y);
}

// This cross has no line or label, so Fxb is set here and not by MoveXLine.
void T_Krest_MarkerLayer_XY_Scr::PaintKrestAt(int x, int y) {
    if (x == Fxb && y == Fyv) return;
    BeginUpdate();
    Cross(Fxb, Fyv, 0);
    Fxb = x;
    Fyv = y;
    Cross(Fxb, Fyv, 1);
    EndUpdate();
}

void T_Krest_MarkerLayer_XY_Scr::PaintKrest_MarkerLayer_XY_Scr(int X_Pos) {
    if (!FParentSignalLayer) return;
    int x = 0, y = 0;
    FParentSignalLayer->GetScreenCoordinatesOfSignalPoint(X_Pos, x, y);
    PaintKrestAt(x, y);
}

}  // namespace zs
