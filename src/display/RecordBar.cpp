/*
 * Paints the record bar lazily. The setters store a value and call Invalidate when it changed;
 * Invalidate marks the raster stale and notifies the owner, and drawing waits until Pixels is
 * called. Paint then runs CalcGeometry, which turns times and percentages into pixel columns, and
 * draws the marks there through Put and Line. Unless CalcGeometry is called directly, the column
 * getters lag behind the setters until that paint. LogoPlacement shares no state with the bar.
 */
#include "display/RecordBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/NumericProcs.h"
#include "display/ColorModel.h"
#include "display/ScanLinesScreen.h"
#include "display/TextRasterizer.h"
#include "framework/ValueText.h"

namespace zs {

namespace {

// Colours as $00BBGGRR.
constexpr uint32_t kDotted = 0x2F2F2F;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kZeroMark = 0x3F7FFF;
constexpr uint32_t kTriggerMark = 0xFFC080;

uint32_t Word(uint32_t colour) { return 0xFF000000u | ColorToPixel(colour & 0xFFFFFFu); }

void CheckZone(int zone) {
    if (zone < 1 || zone > 4) throw std::out_of_range("Zoom zone " + std::to_string(zone) + " is outside 1..4");
}

}  // namespace

// FDirty is set before the callback, so a handler that calls Pixels at once gets a fresh drawing.
// The counter counts requests, not paints: three changes before one Pixels call give three
// requests and one paint.
void TMyMemoBar::Invalidate() {
    FDirty = true;
    ++FRepaintRequests;
    if (OnRepaint) OnRepaint();
}

void TMyMemoBar::SetBounds(int width, int height) {
    if (width < 0 || height < 0) throw std::out_of_range("Record bar size below 0");
    if (width == FWidth && height == FHeight) return;
    FWidth = width;
    FHeight = height;
    Invalidate();
}

void TMyMemoBar::SetScreenColor(uint32_t colour) {
    if ((colour & 0xFFFFFF) == FScreenColor) return;
    FScreenColor = colour & 0xFFFFFF;
    Invalidate();
}

void TMyMemoBar::SetTimeByDiv(double v) {
    // The comparison is with the last accepted value, and a rejected one is not stored, so small
    // steps add up until together they pass the threshold.
    if (!DiffersByPercent(0.1, FTimeByDiv, v)) return;
    FTimeByDiv = v;
    Invalidate();
}

void TMyMemoBar::SetTriggerPosPerc(double v) {
    if (!DiffersByPercent(0.1, FTriggerPosPerc, v)) return;
    FTriggerPosPerc = v;
    Invalidate();
}

void TMyMemoBar::SetSeqDelayS(double v) {
    if (!DiffersByPercent(0.1, FSeqDelayS, v)) return;
    FSeqDelayS = v;
    Invalidate();
}

void TMyMemoBar::SetZoom2OnSeparatedScr(bool v) {
    if (v == FZoom2OnSeparatedScr) return;
    FZoom2OnSeparatedScr = v;
    Invalidate();
}

void TMyMemoBar::SetZoomZones(int zone, TZoomPos pos) {
    CheckZone(zone);
    double& b = FZoomZonesBeginPerc[static_cast<size_t>(zone - 1)];
    double& e = FZoomZonesEndPerc[static_cast<size_t>(zone - 1)];
    // The absent marker is compared exactly and clears the end as well, whatever pos.EndPerc
    // holds. CalcGeometry tests for -0.5 or less, halfway between the marker and a real begin of
    // 0.
    if (pos.BeginPerc == -1) {
        const bool was = b > -0.5;
        b = e = -1;
        if (was) Invalidate();
        return;
    }
    if (!DiffersByPercent(0.1, b, pos.BeginPerc) && !DiffersByPercent(0.1, e, pos.EndPerc)) return;
    b = pos.BeginPerc;
    e = pos.EndPerc;
    Invalidate();
}

// A positive FTriggerPosPerc puts the trigger inside the record, a negative one before it. With a
// width of 1010 (a = 1000) and x = 10 s, 50 % gives FTriggerBeforeS = -5 and a trigger at 5 + 500
// = 505; -25 % gives 2.5 and a record that starts at 5 + 1000 * 2.5 / 12.5 = 205.
void TMyMemoBar::CalcGeometry() {
    FXBeginScr = 5;
    FXEndScr = FWidth - 5;
    const int a = FWidth - 10;
    const double x = 10 * FTimeByDiv;
    FTriggerBeforeS = -x * FTriggerPosPerc / 100;
    if (x <= 0) {
        FAbscTrig = FAbscBeginMem = 5;
    } else if (FTriggerBeforeS >= x / 2) {
        // From half a record length on, the gap stops growing at a third of the bar. The
        // proportional formula below reaches a third at exactly that point, so the picture does
        // not jump.
        FAbscTrig = 5;
        FAbscBeginMem = 5 + (a + 2) / 3;
    } else if (FTriggerBeforeS <= 0) {
        FAbscBeginMem = 5;
        FAbscTrig = 5 + NearestInt(a * -FTriggerBeforeS / x);
    } else {
        FAbscTrig = 5;
        FAbscBeginMem = 5 + NearestInt(a * FTriggerBeforeS / (x + FTriggerBeforeS));
    }
    FAbscEndMem = FWidth - 5;
    FLabelOfZeroTimePos = (FAbscBeginMem + FAbscEndMem) / 2;
    const int len = FAbscEndMem - FAbscBeginMem;
    for (size_t i = 0; i < 4; ++i) {
        if (FZoomZonesBeginPerc[i] <= -0.5) {
            FAbscZoomZonesBegin[i] = FAbscZoomZonesEnd[i] = -1;
            continue;
        }
        FAbscZoomZonesBegin[i] = FAbscBeginMem + NearestInt(len * FZoomZonesBeginPerc[i] / 100);
        FAbscZoomZonesEnd[i] = FAbscBeginMem + NearestInt(len * FZoomZonesEndPerc[i] / 100);
    }
}

void TMyMemoBar::Put(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    FPixels[static_cast<size_t>(y * FWidth + x)] = Word(colour);
}

// Integer Bresenham stepping. The end pixel is left out, so a line from row 0 to row 11 fills rows
// 0..10, and a line whose ends coincide draws nothing.
void TMyMemoBar::Line(int x0, int y0, int x1, int y1, uint32_t colour) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        Put(x0, y0, colour);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void TMyMemoBar::Polyline(std::initializer_list<std::array<int, 2>> points, uint32_t colour) {
    const std::array<int, 2>* prev = nullptr;
    for (const auto& p : points) {
        if (prev) Line((*prev)[0], (*prev)[1], p[0], p[1], colour);
        prev = &p;
    }
}

void TMyMemoBar::ZoneBracket(int b, int d, bool slanted, uint32_t colour) {
    if (slanted)
        Polyline({{b + 2 * d, 0}, {b, 2}, {b, 8}, {b + 3 * d, 11}}, colour);
    else
        Polyline({{b + 2 * d, 0}, {b, 0}, {b, 10}, {b + 3 * d, 10}}, colour);
}

void TMyMemoBar::Paint() {
    FPixels.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), Word(FScreenColor));
    if (FWidth <= 10 || FHeight <= 0) return;
    CalcGeometry();
    // The marks and the delay text keep their colours where those read on the screen's colour.
    const uint32_t grey = ReadableTextColour(kGrey, FScreenColor), white = ReadableTextColour(kWhite, FScreenColor);
    const uint32_t zeroMark = ReadableTextColour(kZeroMark, FScreenColor);
    const uint32_t triggerMark = ReadableTextColour(kTriggerMark, FScreenColor);
    if (FTriggerBeforeS > 0)
        for (int x = FAbscTrig; x < FAbscBeginMem; x += 2) Put(x, 5, kDotted);
    Line(FAbscBeginMem, 5, FAbscEndMem, 5, grey);
    Line(FAbscBeginMem, 0, FAbscBeginMem, 11, grey);
    Line(FAbscEndMem, 0, FAbscEndMem, 11, grey);
    for (int z = 1; z <= 4; ++z) {
        const int b = FAbscZoomZonesBegin[static_cast<size_t>(z - 1)];
        if (b < 0) continue;
        const int e = FAbscZoomZonesEnd[static_cast<size_t>(z - 1)];
        // Shape and colour together tell the zones apart: zone 1 is slanted white, 3 straight
        // white, 4 straight grey. Zone 2 is slanted grey, or straight white like zone 3 when the
        // flag is set.
        const bool slanted = z == 1 || (z == 2 && !FZoom2OnSeparatedScr);
        const uint32_t c = z == 1 || z == 3 || (z == 2 && FZoom2OnSeparatedScr) ? white : grey;
        ZoneBracket(b, 1, slanted, c);
        ZoneBracket(e, -1, slanted, c);
    }
    const int zero = FLabelOfZeroTimePos;
    for (int i = 1; i <= 5; ++i) Line(zero - i + 1, i + 5, zero + i, i + 5, zeroMark);
    const int t = FAbscTrig;
    Polyline({{t - 4, 1}, {t - 4, 0}, {t + 4, 0}, {t + 4, 2}}, triggerMark);
    Line(t, 1, t, 10, triggerMark);
    Line(t - 1, 10, t + 2, 10, triggerMark);
    if (FTriggerBeforeS > 0 && FText) {
        const std::string text =
            FormatValueWithPrefix(ammBoth, 3, false, FTriggerBeforeS, false, false, true, "") + "s";
        TTextFont font;
        font.PixelHeight = 0;
        font.PointSize = 8;
        const TTextExtent ext = FText->Measure(font, text);
        const int gap = FAbscBeginMem - FAbscTrig;
        if (gap - 4 >= ext.Width) {
            FCoverage.assign(FPixels.size(), 0);
            const int x = FAbscTrig + (gap - ext.Width) / 2;
            const int y = 1 + (8 - ext.Height) / 2;
            FText->Render(font, text, x, y, FWidth, std::min(FHeight, 10), FCoverage.data());
            const uint32_t c = Word(zeroMark);
            // Coverage is cut at half instead of blended, and row 0, where the top of the trigger
            // mark lies, is left alone.
            for (size_t i = 0; i < FCoverage.size(); ++i)
                if (FCoverage[i] >= 128 && static_cast<int>(i) / FWidth >= 1) FPixels[i] = c;
        }
    }
}

const std::vector<uint32_t>& TMyMemoBar::Pixels() {
    if (FDirty || FPixels.size() != static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight)) {
        Paint();
        FDirty = false;
    }
    return FPixels;
}

// The picture gets a width of Wp - 822, at most 256, and is then shrunk if its height exceeds Hp -
// 4. For a 400 x 100 picture and Wp = 1022, w = 200 and h = 50; with Hp = 44 that becomes h = 40
// and w = 160.
TLogoPlacement LogoPlacement(int Wp, int Hp, int W, int H) {
    TLogoPlacement p;
    if (W <= 0 || H <= 0 || Wp - 822 <= 0) return p;
    int w = std::min(Wp - 822, 256);
    int h = NearestInt(static_cast<double>(w) * H / W);
    if (h > Hp - 4) {
        h = std::max(Hp - 4, 0);
        w = NearestInt(static_cast<double>(h) / H * W);
    }
    p.Width = w;
    p.Height = h;
    p.Top = 2;
    // Both cases put the right edge of an unshrunk logo 5 pixels from the panel's: 817 + (Wp -
    // 822) and (Wp - 261) + 256 both give Wp - 5.
    p.Left = Wp - 822 > 256 ? Wp - 261 : 817;
    return p;
}

}  // namespace zs
