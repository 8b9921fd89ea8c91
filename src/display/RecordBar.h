#pragma once
// The record bar: a thin strip under the screens that shows, to scale, where the acquired record lies
// relative to the trigger, where the record's zero time is, and which parts of it the zoom zones cover.
// It draws into its own 32-bit raster (the bytes of a B,G,R,X image); the window blits it.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zs {

class ITextRasterizer;

struct TZoomPos {
    double BeginPerc = -1;  // -1: the zone is absent
    double EndPerc = -1;
};

class TMyMemoBar {
public:
    // The bar's size in pixels; a move or resize repaints it.
    void SetBounds(int width, int height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The "Screen" colour element ($00BBGGRR) the bar is filled with.
    void SetScreenColor(uint32_t colour);
    void SetTextRasterizer(ITextRasterizer* text) { FText = text; }

    // Each repaints only on a change of more than 0.1 % (the flag: on any change).
    void SetTimeByDiv(double v);
    void SetTriggerPosPerc(double v);
    void SetSeqDelayS(double v);
    void SetZoom2OnSeparatedScr(bool v);
    // Zone 1..4; a begin of -1 removes the zone's bracket.
    void SetZoomZones(int zone, TZoomPos pos);

    double TimeByDiv() const { return FTimeByDiv; }
    double TriggerPosPerc() const { return FTriggerPosPerc; }
    double SeqDelayS() const { return FSeqDelayS; }

    // The geometry of the last paint (pixels).
    void CalcGeometry();
    int XBeginScr() const { return FXBeginScr; }
    int XEndScr() const { return FXEndScr; }
    int AbscTrig() const { return FAbscTrig; }
    int AbscBeginMem() const { return FAbscBeginMem; }
    int AbscEndMem() const { return FAbscEndMem; }
    int LabelOfZeroTimePos() const { return FLabelOfZeroTimePos; }
    int ZoneBeginPixel(int zone) const { return FAbscZoomZonesBegin.at(static_cast<size_t>(zone - 1)); }
    int ZoneEndPixel(int zone) const { return FAbscZoomZonesEnd.at(static_cast<size_t>(zone - 1)); }
    double TriggerBeforeS() const { return FTriggerBeforeS; }

    // Draws the bar when it is due and returns its pixels (width x height, row-major, 0xFFRRGGBB).
    const std::vector<uint32_t>& Pixels();
    uint32_t PixelAt(int x, int y) { return Pixels().at(static_cast<size_t>(y * FWidth + x)); }
    void RequestRepaint() { Invalidate(); }
    // How often the bar asked to be drawn again.
    int RepaintRequests() const { return FRepaintRequests; }
    // Called whenever the bar must be drawn again (the window schedules its paint).
    std::function<void()> OnRepaint;

private:
    void Invalidate();
    void Paint();
    void Put(int x, int y, uint32_t colour);
    // A line in the manner of a pen: from (x0, y0) up to but not including (x1, y1).
    void Line(int x0, int y0, int x1, int y1, uint32_t colour);
    void Polyline(std::initializer_list<std::array<int, 2>> points, uint32_t colour);
    void ZoneBracket(int b, int d, bool slanted, uint32_t colour);

    int FWidth = 0, FHeight = 0;
    uint32_t FScreenColor = 0;
    ITextRasterizer* FText = nullptr;
    int FXBeginScr = 5, FXEndScr = 0;
    int FAbscTrig = 0;
    int FAbscBeginMem = 0, FAbscEndMem = 0;
    int FLabelOfZeroTimePos = 0;
    std::array<int, 4> FAbscZoomZonesBegin{-1, -1, -1, -1};
    std::array<int, 4> FAbscZoomZonesEnd{-1, -1, -1, -1};
    double FTimeByDiv = 0;
    double FTriggerPosPerc = 0;
    double FTriggerBeforeS = 0;
    double FSeqDelayS = 0;
    std::array<double, 4> FZoomZonesBeginPerc{-1, -1, -1, -1};
    std::array<double, 4> FZoomZonesEndPerc{-1, -1, -1, -1};
    bool FZoom2OnSeparatedScr = false;
    bool FDirty = true;
    int FRepaintRequests = 0;
    std::vector<uint32_t> FPixels;
    std::vector<uint8_t> FCoverage;
};

// Where the logo goes on the measurement-area panel (Wp x Hp) for a picture of W x H; empty (width 0)
// when the panel is too narrow.
struct TLogoPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
TLogoPlacement LogoPlacement(int panelWidth, int panelHeight, int pictureWidth, int pictureHeight);
// The main window shows the logo on a measurement-area panel at least this wide.
inline constexpr int kLogoMinPanelWidth = 883;

}  // namespace zs
