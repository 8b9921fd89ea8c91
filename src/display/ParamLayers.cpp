/*
 * Draws the measurement frame, spectrum lines, eye box, TDR margins, masks and mask editor as
 * pixel words in their layers. The paint methods of the line layers convert quanta to screen
 * positions, return if nothing moved, and otherwise replace the old drawing between BeginUpdate
 * and EndUpdate. The stored positions describe what is on screen, so old lines must be erased
 * before they are overwritten. On a drag, SetMouseDownPos chooses the line and
 * MouseMovedNonSignalLayer writes its new position into a setting; the line itself moves with the
 * repaint that follows. The mask layers give the pixel word more meaning: a point class in one, a
 * bit set of polygons in the editor.
 */
#include "display/ParamLayers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "common/Assert.h"
#include "common/NumericProcs.h"
#include "display/DisplayEnv.h"
#include "display/TextRasterizer.h"

namespace zs {

namespace {

// Runs before a slot number is used as an index or as a bit position.
void CheckSlot(int n) {
    if (n < 0 || n >= TMaskEditLayer::kPolygons) throw std::out_of_range("mask polygon slot " + std::to_string(n));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
T_Meas_ParamLayer::T_Meas_ParamLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank,
                                     bool aXY, TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {}

namespace {

// The definition lines: the frame of the margins and of Top and Bot, and three dotted threshold rows
// (odd columns strictly inside the frame).
struct TDefinitionLines {
    int Left, Top, Right, Bot;
    std::array<int, 3> Rows;
    // Must describe the same pixels as ForEachPixel: one decides what a pixel should be, the other
    // which pixels are looked at. A pixel lit here but not visited there would not be drawn. If
    // Left lies beyond Right, both drop the rows and keep the two columns.
    bool Lit(int x, int y) const {
        const bool across = x >= Left && x <= Right, along = y >= Top && y <= Bot;
        if ((across && (y == Top || y == Bot)) || (along && (x == Left || x == Right))) return true;
        return (x & 1) && x > Left && x < Right && (y == Rows[0] || y == Rows[1] || y == Rows[2]);
    }
    // Calls f(x, y) for every pixel of the lines (some twice).
    template <class F>
    void ForEachPixel(F&& f) const {
        for (int x = Left; x <= Right; ++x) {
            f(x, Top);
            f(x, Bot);
        }
        for (int y = Top; y <= Bot; ++y) {
            f(Left, y);
            f(Right, y);
        }
        for (int x = Left + 1; x < Right; ++x)
            if (x & 1)
                for (int y : Rows) f(x, y);
    }
};

}  // namespace

void T_Meas_ParamLayer::PaintMeas_Params(double Left, double Top, double Right, double Bot, double Up, double Mid,
                                         double Low) {
    const TDefinitionLines now{X4000_To_ScrAbscissa(Left),
                               Y_To_ScrOrdinata(Top),
                               X4000_To_ScrAbscissa(Right),
                               Y_To_ScrOrdinata(Bot),
                               {Y_To_ScrOrdinata(Up), Y_To_ScrOrdinata(Mid), Y_To_ScrOrdinata(Low)}};
    const TDefinitionLines was{Fxb, Fyv, Fxe, Fyn, {FThrUp, FThrMid, FThrLow}};
    if (now.Left == was.Left && now.Top == was.Top && now.Right == was.Right && now.Bot == was.Bot &&
        now.Rows == was.Rows)
        return;
    // Only the pixels whose word changes are written: the lines move by a row or two from acquisition to
    // acquisition, and each written pixel is composed anew.
    BeginUpdate();
    // The wanted word depends on the new lines alone, so visiting old and new pixels in any order,
    // even twice, gives the same picture. When Left moves from 100 to 101, column 100 is cleared
    // but for pixels still lit, and a dot already set at column 101 is left alone. The range test
    // must come first, since the positions may lie outside the pixel array.
    auto settle = [&](int x, int y) {
        if (x <= 0 || x >= FXLast || y <= 0 || y >= FYLast) return;
        const uint32_t word = now.Lit(x, y) ? 1u : 0u;
        if (FExistPoints[static_cast<size_t>(PixelIndex(x, y))] != word) SetPoint(x, y, word);
    };
    was.ForEachPixel(settle);
    now.ForEachPixel(settle);
    // These positions serve as the old lines of the next call and as the targets of
    // SetMouseDownPos.
    Fxb = now.Left;
    Fyv = now.Top;
    Fxe = now.Right;
    Fyn = now.Bot;
    FThrUp = now.Rows[0];
    FThrMid = now.Rows[1];
    FThrLow = now.Rows[2];
    EndUpdate();
}

// The margins win over the rows: within 5 columns of either one, the nearer margin is taken, the
// left one on a tie. Otherwise the nearest row within 5 pixels is taken, and on a tie the one
// listed first. Farther away nothing is chosen and the drag has no effect.
void T_Meas_ParamLayer::SetMouseDownPos(int x0, int y0) {
    TScreenLayer::SetMouseDownPos(x0, y0);
    const int dl = std::abs(x0 - Fxb), dr = std::abs(x0 - Fxe);
    FNearlyMeasLine = nlNone;
    if (dl <= 5 || dr <= 5) {
        FNearlyMeasLine = dl <= dr ? nlLeft : nlRight;
    } else {
        const std::array<int, 5> rows{Fyv, Fyn, FThrUp, FThrMid, FThrLow};
        int best = 6;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int d = std::abs(y0 - rows[i]);
            if (d <= 5 && d < best) {
                best = d;
                // The enumerators from nlTop on must stand in the order of this array: Top, Bot,
                // Up, Mid, Low.
                FNearlyMeasLine = static_cast<TNearlyMeasLine>(nlTop + i);
            }
        }
    }
    // The crossings are rebuilt once per press, ready for the FindNearestCrossing calls of the
    // moves that follow.
    if ((FNearlyMeasLine == nlLeft || FNearlyMeasLine == nlRight) && FServices && FServices->BuildCrossingTable &&
        FServices->MeasDisplaySource)
        FServices->BuildCrossingTable(FServices->MeasDisplaySource());
}

void T_Meas_ParamLayer::MouseMovedNonSignalLayer(int X, int Y) {
    if (FNearlyMeasLine == nlNone || !FServices) return;
    FServices->DragInProgress = true;
    const int qx = ScrAbscissa_To_X4000(X), qy = ScrOrdinata_To_Y(Y);
    const int s = FServices->MeasDisplaySource ? FServices->MeasDisplaySource() : 0;
    switch (FNearlyMeasLine) {
        case nlTop:
        case nlBot:
            WriteMeas(s, "Method", 2);  // Marker
            WriteMeas(s, FNearlyMeasLine == nlTop ? "Top" : "Base", qy);
            break;
        case nlUp:
        case nlMid:
        case nlLow: {
            static const char* const q[] = {"UpThresh", "MidThresh", "LowThresh"};
            static const char* const perc[] = {"UpThPerc", "MidThPerc", "LowThPerc"};
            // Relies on nlUp, nlMid and nlLow being consecutive, in the order of both name tables.
            const int i = FNearlyMeasLine - nlUp;
            WriteMeas(s, "Thresh", 2);  // Custom
            WriteMeas(s, q[i], qy);
            double T = 0, B = 0;
            // The percentage is kept in step with the dragged row. With Top 800 and Base 200, row
            // 500 gives (500 - 200) / 600 * 100 = 50. Equal levels would divide by zero, so the
            // percentage is then left alone.
            if (ReadMeas(s, "Top", T) && ReadMeas(s, "Base", B) && T != B)
                WriteMeas(s, perc[i], (qy - B) / (T - B) * 100);
            break;
        }
        case nlLeft:
        case nlRight: {
            const int pt =
                FServices->PointOfSignalAtXQuantum ? NearestInt(FServices->PointOfSignalAtXQuantum(s, qx)) : 0;
            if (FServices->SetMarginsChanged) FServices->SetMarginsChanged(s);
            // Without the service these limits let a left margin go anywhere and a right margin to
            // any point above 0.
            double cl = 0, cr = 1e300;
            if (FServices->CountedMargins) FServices->CountedMargins(s, cl, cr);
            double mode = 1;
            ReadMeas(s, "MargMode", mode);
            const bool left = FNearlyMeasLine == nlLeft;
            // A move that would reach or cross the other margin is dropped, not clamped. With the
            // right margin at point 900, a left drag to 899 is written and one to 900 is ignored.
            if (left ? pt < cr : pt > cl) {
                // Mode 1, also the fallback if MargMode is absent, stores the column itself; other
                // modes store the crossing nearest to the point on that side.
                if (mode == 1)
                    WriteMeas(s, left ? "LeftMarker" : "RightMarker", qx);
                else if (FServices->FindNearestCrossing)
                    WriteMeas(s, left ? "LeftSlope" : "RightSlope", FServices->FindNearestCrossing(s, pt, left));
            }
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------------
T_FFT_Meas_ParamLayer::T_FFT_Meas_ParamLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank,
                                             bool aXY, TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {}

// Draws or erases whatever the current type and positions describe, so an erase must run before
// these change. The lines stay 4 pixels clear of the edges; a size of 9 is the least that leaves a
// pixel, 4 to 9 - 5.
void T_FFT_Meas_ParamLayer::Lines(uint32_t word) {
    if (FFFT_MarkerType == fmtLevel && FXLast >= 9)
        for (int x = 4; x <= FXLast - 5; ++x) SetPoint(x, Fyv, word);
    if (FFFT_MarkerType == fmtMargins && FYLast >= 9)
        for (int y = 4; y <= FYLast - 5; ++y) {
            SetPoint(Fxb, y, word);
            SetPoint(Fxe, y, word);
        }
}

// A value of -1 means not given. A level excludes margins, and Left decides whether margins are
// shown; with all three at -1 the old lines are erased and nothing is drawn.
void T_FFT_Meas_ParamLayer::PaintMeas_Params(double Lvl, double Left, double Right) {
    ZS_ASSERT(!(Lvl != -1 && (Left != -1 || Right != -1)), "??? T_FFT_Meas_ParamLayer.PaintMeas_Params");
    const TFFT_MarkerType type = Lvl != -1 ? fmtLevel : Left != -1 ? fmtMargins : fmtNone;
    // Positions the chosen type doesn't use keep their stored values. A repeated call for no
    // marker therefore compares equal below and returns.
    const int y = type == fmtLevel ? Y_To_ScrOrdinata(Lvl) : Fyv;
    const int xb = type == fmtMargins ? X4000_To_ScrAbscissa(Left) : Fxb;
    const int xe = type == fmtMargins ? X4000_To_ScrAbscissa(Right) : Fxe;
    if (type == FFFT_MarkerType && (type == fmtLevel ? y == Fyv : xb == Fxb && xe == Fxe)) return;
    BeginUpdate();
    Lines(0);
    FFFT_MarkerType = type;
    Fyv = y;
    Fxb = xb;
    Fxe = xe;
    Lines(1);
    EndUpdate();
}

void T_FFT_Meas_ParamLayer::SetMouseDownPos(int x0, int y0) {
    TScreenLayer::SetMouseDownPos(x0, y0);
    // With a level shown there is one line to drag, so the press takes it at any distance.
    if (FFFT_MarkerType == fmtLevel) {
        FNearlyLine = fnlTop;
        return;
    }
    const bool nearL = std::abs(x0 - Fxb) < 6, nearR = std::abs(x0 - Fxe) < 6;
    // If both lines are within 5 pixels, the half of the screen decides: the left line on the
    // right half, the right line on the left half. The chosen line then has the wider side free to
    // move into. A press near neither takes the right line.
    FNearlyLine = nearL && (!nearR || x0 >= FXLast / 2) ? fnlLeft : fnlRight;
}

void T_FFT_Meas_ParamLayer::MouseMovedNonSignalLayer(int X, int Y) {
    if (!FServices) return;
    FServices->DragInProgress = true;
    const int s = FServices->MeasDisplaySource ? FServices->MeasDisplaySource() : 0;
    const int qx = ScrAbscissa_To_X4000(X), qy = ScrOrdinata_To_Y(Y);
    double other = 0;
    switch (FNearlyLine) {
        case fnlLeft:
            // The lines keep at least 4 quanta between them. With FFTRight at 2000, a drag to 2100
            // writes 1996. A missing partner counts as the edge of the record, 4000 here and 0 for
            // the other side.
            if (!ReadMeas(s, "FFTRight", other)) other = 4000;
            WriteMeas(s, "FFTLeft", std::min<double>(qx, other - 4));
            break;
        case fnlRight:
            if (!ReadMeas(s, "FFTLeft", other)) other = 0;
            WriteMeas(s, "FFTRight", std::max<double>(qx, other + 4));
            break;
        case fnlTop: {
            double v = FServices->ValueAtYQuantum ? FServices->ValueAtYQuantum(s, qy) : 0;
            const bool log = FServices->LogarithmicScale && FServices->LogarithmicScale(s);
            // The level is stored in decibels, so a value from a linear scale is converted: 0.1
            // becomes -20. Zero and negative values have no logarithm and become -200. A
            // logarithmic scale already gives the value to store.
            if (!log) v = v > 0 ? 20 * std::log10(v) : -200;
            WriteMeas(s, "PeakLevel", v);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
T_Eye_ParamLayer::T_Eye_ParamLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                                   TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {
    FIsMouseSensitive = false;
}

// PAM4 levels are solid and reach one column beyond the frame on both sides, so they depend on Fxb
// and Fxe. The thresholds otherwise are dots on odd columns over the whole width.
void T_Eye_ParamLayer::Levels(uint32_t word) {
    if (FPAM4) {
        for (int x = Fxb - 1; x <= Fxe + 1; ++x) {
            SetPoint(x, FLvl1, word);
            SetPoint(x, FLvl2, word);
        }
        return;
    }
    for (int x = 1; x <= FXLast - 1; ++x)
        if (x & 1) {
            SetPoint(x, FThrUp, word);
            SetPoint(x, FThrLow, word);
        }
}

void T_Eye_ParamLayer::BoundLines(uint32_t word) {
    for (int y = 1; y <= FYLast - 1; ++y)
        if (y & 1) {
            SetPoint(FBndLeft, y, word);
            SetPoint(FBndRight, y, word);
        }
}

void T_Eye_ParamLayer::PaintEye_Params(const TEyeBoxOnScreen& b) {
    // The two modes draw different lines from different fields, so Levels in the new mode could
    // not erase those of the old one. The layer is cleared before the mode changes.
    if (FPAM4 != b.PAM4) {
        ClearMe();
        FPAM4 = b.PAM4;
    }
    const int l = X4000_To_ScrAbscissa(b.Left), r = X4000_To_ScrAbscissa(b.Right);
    const int t = Y_To_ScrOrdinata(b.Top_Lvl3), bo = Y_To_ScrOrdinata(b.Bot_Lvl0);
    const int bl = X4000_To_ScrAbscissa(b.LeftBound), br = X4000_To_ScrAbscissa(b.RightBound);
    const int u = Y_To_ScrOrdinata(b.UpThresh_Lvl1), lo = Y_To_ScrOrdinata(b.LowThresh_Lvl2);
    // The two level rows live in separate fields for each mode; the comparison must use the pair
    // that is on screen.
    const int oldA = FPAM4 ? FLvl1 : FThrUp, oldB = FPAM4 ? FLvl2 : FThrLow;
    if (l == Fxb && r == Fxe && t == Fyv && bo == Fyn && bl == FBndLeft && br == FBndRight && u == oldA && lo == oldB)
        return;
    BeginUpdate();
    // The old levels go before MoveFrame, because in PAM4 their extent is the old frame. They are
    // drawn again after it, when the frame has its new columns.
    Levels(0);
    (FPAM4 ? FLvl1 : FThrUp) = u;
    (FPAM4 ? FLvl2 : FThrLow) = lo;
    BoundLines(0);
    FBndLeft = bl;
    FBndRight = br;
    MoveFrame(l, t, r, bo, false);
    Levels(1);
    BoundLines(1);
    EndUpdate();
}

// ---------------------------------------------------------------------------------------------------
T_TDR_MarginsLayer::T_TDR_MarginsLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank,
                                       bool aXY, TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {}

// Draws nothing until the first PaintTDR_Margins has switched the type to tmtOn, so the erase in
// that first call touches no pixels.
void T_TDR_MarginsLayer::Lines(uint32_t word) {
    if (FTDR_MarginsType != tmtOn || FYLast < 9) return;
    for (int y = 4; y <= FYLast - 5; ++y) {
        SetPoint(Fxb, y, word);
        SetPoint(Fxe, y, word);
    }
}

void T_TDR_MarginsLayer::PaintTDR_Margins(double Left, double Right) {
    const int l = X4000_To_ScrAbscissa(Left), r = X4000_To_ScrAbscissa(Right);
    // The type is part of the test so that a first call whose margins equal the initial positions
    // still draws.
    if (FTDR_MarginsType == tmtOn && l == Fxb && r == Fxe) return;
    BeginUpdate();
    Lines(0);
    FTDR_MarginsType = tmtOn;
    Fxb = l;
    Fxe = r;
    Lines(1);
    EndUpdate();
}

void T_TDR_MarginsLayer::SetMouseDownPos(int x0, int y0) {
    TScreenLayer::SetMouseDownPos(x0, y0);
    const bool nearL = std::abs(x0 - Fxb) < 6, nearR = std::abs(x0 - Fxe) < 6;
    // The choice follows the rule of the spectrum margins: if both are near, the half of the
    // screen decides, and a press near neither takes the right one.
    FNearlyLine = nearL && (!nearR || x0 >= FXLast / 2) ? tnlLeft : tnlRight;
}

void T_TDR_MarginsLayer::MouseMovedNonSignalLayer(int X, int Y) {
    (void)Y;
    if (!FServices) return;
    FServices->DragInProgress = true;
    const int s = FServices->TdrSource ? FServices->TdrSource() : 0;
    // Sources count from 0 and the setting names from 1, so source 0 writes "TDR:Ch1:LeftMargins"
    // or its right counterpart.
    Write("TDR:Ch" + std::to_string(s + 1) + (FNearlyLine == tnlLeft ? ":LeftMargins" : ":RightMargins"),
          ScrAbscissa_To_X4000(X));
}

// ---------------------------------------------------------------------------------------------------
TMaskLayer::TMaskLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                       TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {
    FIsMouseSensitive = false;
}

void TMaskLayer::SetLayerColorAndOpacity(uint32_t c) {
    const uint32_t opacity = c >> 24;
    // Margins get half the mask's opacity, rounded up: 0x80 becomes 0x40 and 0xFF becomes 0x80.
    // Digits are fully opaque, to stay readable on the mask.
    FColorAndOpacityOfMargins = (c & 0xFFFFFFu) | (((opacity + 1) / 2) << 24);
    FColorAndOpacityOfDigits = c | 0xFF000000u;
    TScreenLayer::SetLayerColorAndOpacity(c);
}

uint32_t TMaskLayer::GetColorOfPoint(int ImageIndex, int x, int y) const {
    (void)y;
    if (x <= 0 || x >= FXLast) return 0;
    // The word is the point's class as PaintMaskObject stores it: 1 mask, 2 margin, 3 digit of a
    // polygon number, 0 nothing.
    switch (FExistPoints[static_cast<size_t>(ImageIndex)]) {
        case 1: return FColorAndOpacity;
        case 2: return FColorAndOpacityOfMargins;
        case 3: return FColorAndOpacityOfDigits;
        default: return 0;
    }
}

// Samples the mask once per screen pixel and then writes the polygon numbers over it. A null image
// leaves the earlier picture standing.
void TMaskLayer::PaintMaskObject(const IMaskImage* image) {
    if (!image) return;
    BeginUpdate();
    FKX4000 = 4000;
    FKY32768 = 32768;
    for (int c = 1; c <= FXLast - 1; ++c) {
        // Adding half the divisor rounds to the nearest mask column: with FXLast 1000, column 1
        // gives (4000 + 500) / 1000 = 4.
        const int mx = (c * FKX4000 + FXLast / 2) / FXLast;
        for (int r = 1; r <= FYLast - 1; ++r) {
            // Screen rows count downwards and mask rows upwards, hence the subtraction from the
            // full height.
            const int my = FKY32768 - (r * FKY32768 + FYmid) / FYLast;
            const TTypeOfPoint t = image->GetTypeOfPoint(mx, my);
            const uint32_t w = t == topMask ? 1 : t == topMargins ? 2 : 0;
            const int i = PixelIndex(c, r);
            // Unchanged pixels are not composed again. Old digits hold 3, which never equals the
            // new class, so this pass removes them before the new ones are drawn.
            if (FExistPoints[static_cast<size_t>(i)] == w) continue;
            FExistPoints[static_cast<size_t>(i)] = w;
            RefreshPixel(i, c, r);
        }
    }
    ITextRasterizer* text = FEnv->Text;
    const TTextFont font{.Family = "Arial", .PixelHeight = 0, .PointSize = 8};
    for (int nop = 1; nop <= 8 && text; ++nop) {
        double cx = 0, cy = 0;
        image->GetCoordinateOfPolygonCenter(nop, cx, cy);
        // A centre of exactly (0, 0) ends the numbering, so polygons after it get no digit.
        if (cx == 0 && cy == 0) break;
        const std::string digit = std::to_string(nop);
        const TTextExtent e = text->Measure(font, digit);
        if (e.Width <= 0 || e.Height <= 0) continue;
        std::vector<uint8_t> cov(static_cast<size_t>(e.Width) * static_cast<size_t>(e.Height), 0);
        text->Render(font, digit, 0, 0, e.Width, e.Height, cov.data());
        const int px = X4000_To_ScrAbscissa(cx), py = Y_To_ScrOrdinata(cy);
        for (int j = 0; j < e.Height; ++j)
            for (int i = 0; i < e.Width; ++i) {
                // The coverage is turned into on or off at half strength, since a pixel word holds
                // a class and no shade.
                if (cov[static_cast<size_t>(j) * e.Width + i] < 128) continue;
                // Centres the digit on the polygon: 7 pixels wide, it covers px - 4 to px + 2.
                // Parts beyond the drawable range are cut off below.
                const int x = px - (e.Width + 1) / 2 + i, y = py - (e.Height + 1) / 2 + j;
                if (x < 1 || x > FXLast - 1 || y < 1 || y > FYLast - 1) continue;
                const int k = PixelIndex(x, y);
                FExistPoints[static_cast<size_t>(k)] = 3;
                RefreshPixel(k, x, y);
            }
    }
    EndUpdate();
}

TMaskErrorLayer::TMaskErrorLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                                 TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services) {
    FIsMouseSensitive = false;
}

// Adds one pixel and erases none, so the error points add up from call to call.
void TMaskErrorLayer::PaintErrorPoint4000(double x, double y) {
    PaintPoint(X4000_To_ScrAbscissa(x), Y_To_ScrOrdinata(y));
}

// ---------------------------------------------------------------------------------------------------
TMaskEditLayer::TMaskEditLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                               TMarkerLayerServices* services)
    : TMarkerLayer(env, std::move(aName), Width, Height, aLayerRank, aXY, services),
      FSelPoints(static_cast<size_t>(Width) * static_cast<size_t>(Height), tecNonSelect) {
    FColorAndOpacity = 0xFF0000FFu;
    FIsMouseSensitive = true;
}

// Bit k of the word says that polygon k covers the pixel; FSelPoints holds the colour class beside
// it. Where polygons 0 and 2 cross, the word is 5, and erasing polygon 2 leaves 1, so the other
// outline stays whole.
void TMaskEditLayer::EditPoint(int k, int x, int y, bool paint, TEditColorsN cls) {
    if (x < 1 || x > FXLast - 1 || y < 1 || y > FYLast - 1) return;
    const int i = PixelIndex(x, y);
    uint32_t& w = FExistPoints[static_cast<size_t>(i)];
    if (paint) {
        w |= 1u << k;
        FSelPoints[static_cast<size_t>(i)] = cls;
    } else {
        w &= ~(1u << k);
        // The class is reset for the selected polygon alone, so erasing another one across it
        // keeps the selection's colours.
        if (k == FSelectedPoly) FSelPoints[static_cast<size_t>(i)] = tecNonSelect;
    }
    RefreshPixel(i, x, y);
}

// Steps one pixel at a time along the longer axis and rounds the other, so the side has no gaps
// and includes both ends. From (10, 10) to (13, 11) the rows are 10, 10, 11, 11. The same corners
// give the same pixels, which lets an erase retrace a paint.
void TMaskEditLayer::Side(int k, int ax, int ay, int bx, int by, bool paint, TEditColorsN cls) {
    const int dx = bx - ax, dy = by - ay;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // Equal corners are handled apart, because the slope would divide by zero.
    if (steps == 0) {
        EditPoint(k, ax, ay, paint, cls);
        return;
    }
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const double slope = alongX ? static_cast<double>(dy) / steps : static_cast<double>(dx) / steps;
    const int dir = alongX ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
    for (int s = 0; s <= steps; ++s) {
        if (alongX)
            EditPoint(k, ax + s * dir, NearestInt(ay + slope * s), paint, cls);
        else
            EditPoint(k, NearestInt(ax + slope * s), ay + s * dir, paint, cls);
    }
}

// Paints or erases with the same path: the closing side from last to first vertex, the other
// sides, then 5 x 5 squares on the vertices, whose class wins where they overlap. The squares
// depend on the selection, so an erase needs the selection that was in force when the polygon was
// painted.
void TMaskEditLayer::DrawPolygon(int k, bool paint) {
    const TPoly& p = FPolygons[static_cast<size_t>(k)];
    if (p.N <= 0) return;
    const bool selected = k == FSelectedPoly;
    Side(k, p.X[static_cast<size_t>(p.N - 1)], p.Y[static_cast<size_t>(p.N - 1)], p.X[0], p.Y[0], paint,
         selected ? tecClosedSide : tecNonSelect);
    for (int i = 1; i < p.N; ++i)
        Side(k, p.X[static_cast<size_t>(i - 1)], p.Y[static_cast<size_t>(i - 1)], p.X[static_cast<size_t>(i)],
             p.Y[static_cast<size_t>(i)], paint, selected ? tecSelectPoly : tecNonSelect);
    if (selected && FSelectedVertex >= 0)
        for (int i = 0; i < p.N; ++i)
            for (int x = p.X[static_cast<size_t>(i)] - 2; x <= p.X[static_cast<size_t>(i)] + 2; ++x)
                for (int y = p.Y[static_cast<size_t>(i)] - 2; y <= p.Y[static_cast<size_t>(i)] + 2; ++y)
                    EditPoint(k, x, y, paint, i == FSelectedVertex ? tecSelVertex : tecVertex);
}

void TMaskEditLayer::ReBulildAndPaintPoly(int Number, int nVert, const double* MX, const double* MY, bool Selected,
                                          int SelVertex) {
    CheckSlot(Number);
    BeginUpdate();
    // The old outline is erased before the corners and the selection change, while DrawPolygon can
    // still retrace it. The update pairs nest here, as ClearAndDestroyPolygon opens its own.
    if (FPolygons[static_cast<size_t>(Number)].N > 0) ClearAndDestroyPolygon(Number);
    TPoly& p = FPolygons[static_cast<size_t>(Number)];
    p.N = std::max(nVert, 0);
    p.X.resize(static_cast<size_t>(p.N));
    p.Y.resize(static_cast<size_t>(p.N));
    for (int i = 0; i < p.N; ++i) {
        p.X[static_cast<size_t>(i)] = X4000_To_ScrAbscissa(NearestInt(MX[i]));
        p.Y[static_cast<size_t>(i)] = Y_To_ScrOrdinata(NearestInt(MY[i]));
    }
    if (Selected) {
        FSelectedPoly = Number;
        FSelectedVertex = SelVertex;
    } else if (FSelectedPoly == Number) {
        // The selected vertex may keep its number; DrawPolygon looks at it only for the selected
        // polygon.
        FSelectedPoly = -1;
    }
    DrawPolygon(Number, true);
    EndUpdate();
}

void TMaskEditLayer::ClearAndDestroyPolygon(int Number) {
    CheckSlot(Number);
    BeginUpdate();
    DrawPolygon(Number, false);
    TPoly& p = FPolygons[static_cast<size_t>(Number)];
    p.X.clear();
    p.Y.clear();
    // With no corners left, DrawPolygon and the vertex search pass over the slot. The selection
    // itself is not changed here.
    p.N = 0;
    EndUpdate();
}

// Finds the polygon from the drawn pixels in a 7 x 7 square around the mouse, then a vertex of
// that polygon from its stored corners.
int TMaskEditLayer::CheckMousePosition(int X, int Y, int& Vertex) const {
    std::array<int, kPolygons> d;
    d.fill(255);
    for (int x = X - 3; x <= X + 3; ++x)
        for (int y = Y - 3; y <= Y + 3; ++y) {
            if (x < 1 || x > FXLast - 1 || y < 1 || y > FYLast - 1) continue;
            const uint32_t w = FExistPoints[static_cast<size_t>(PixelIndex(x, y))];
            if (!w) continue;
            // The distance is the smaller of the two offsets, so a pixel 3 columns and 1 row away
            // counts as 1.
            const int dist = std::min(std::abs(x - X), std::abs(y - Y));
            for (int k = 0; k < kPolygons; ++k)
                if (w >> k & 1u) d[static_cast<size_t>(k)] = std::min(d[static_cast<size_t>(k)], dist);
        }
    // Slot 0 is also the answer when no outline is near, so the result alone does not tell a hit
    // on polygon 0 from a miss. On equal distances the lower slot wins.
    int slot = 0, best = 5;
    for (int k = 0; k < kPolygons; ++k)
        if (d[static_cast<size_t>(k)] < best) {
            best = d[static_cast<size_t>(k)];
            slot = k;
        }
    Vertex = -1;
    const TPoly& p = FPolygons[static_cast<size_t>(slot)];
    int vd = 1 << 30;
    for (int i = 0; i < p.N; ++i) {
        // Here the larger offset counts. The nearest corner is reported if it is within 4 pixels
        // both ways, the first one on a tie; otherwise Vertex stays -1.
        const int dist = std::max(std::abs(p.X[static_cast<size_t>(i)] - X), std::abs(p.Y[static_cast<size_t>(i)] - Y));
        if (dist < vd) {
            vd = dist;
            if (dist <= 4)
                Vertex = i;
            else
                Vertex = -1;
        }
    }
    return slot;
}

uint32_t TMaskEditLayer::GetColorOfPoint(int ImageIndex, int x, int y) const {
    (void)y;
    if (x <= 0 || x >= FXLast || FExistPoints[static_cast<size_t>(ImageIndex)] == 0) return 0;
    const TEditColorsN c = FSelPoints[static_cast<size_t>(ImageIndex)];
    // Pixels without a selection class take the layer's own colour; for the others the class is
    // the index into FSelColors.
    return c == tecNonSelect ? FColorAndOpacity : FSelColors[c];
}

}  // namespace zs
