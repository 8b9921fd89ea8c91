#pragma once
// A screen that draws only into its own 32-bit bitmap (bytes blue, green, red and one unused byte, as
// QImage::Format_RGB32 lays them out) and copies rectangles of it to its window. Update brackets collect
// the pixels drawn inside them into one dirty rectangle that is copied once at the outermost end.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include "common/LargePages.h"
#include "common/ScreenRect.h"

#include "display/DisplayTypes.h"
#include "display/TextRasterizer.h"

namespace zs {

// $00BBGGRR to the pixel word (blue in the low byte) and back; the unused byte is not part of either.
inline constexpr uint32_t ColorToPixel(uint32_t c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
inline constexpr uint32_t PixelToColor(uint32_t p) { return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu); }

class TSLBMP {
public:
    TSLBMP();
    // Height first, then width; the row cache is rebuilt. Sizes of 65536 or more are a range error.
    void ChangeWidthHeight(int W, int H);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // One pixel as $00BBGGRR; outside the bitmap (or a negative colour) is a range error and nothing is
    // drawn. The fourth byte of every pixel stays 0, so a write needs no read of the pixel.
    uint32_t GetSLPixels(int X, int Y) const {
        Check(X, Y);
        return PixelToColor(FBitmapScanLines[static_cast<size_t>(Y)][X]);
    }
    void SetSLPixels(int X, int Y, uint32_t Value) {
        Check(X, Y);
        if (Value & 0x80000000u) BadColor(Value);
        SetPixelInside(X, Y, Value);
    }
    // The same for a pixel known to lie inside and a colour of at most $FFFFFF.
    void SetPixelInside(int X, int Y, uint32_t Value) {
        FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)] = ColorToPixel(Value);
    }
    // Fills the part of r inside the bitmap with a $00BBGGRR colour.
    void FillRect(const TScreenRect& r, uint32_t colour);
    // The range error of a pixel outside the bitmap, without touching it.
    void CheckPixel(int X, int Y) const { Check(X, Y); }

    // Rows are top-down and contiguous; each holds Width() words.
    const uint32_t* ScanLine(int y) const { return FBitmapScanLines.at(static_cast<size_t>(y)); }
    const uint32_t* Bits() const { return FPixels.data(); }
    uint32_t* Bits() { return FPixels.data(); }
    int BytesPerLine() const { return FWidth * 4; }

    TTextFont Font;
    uint32_t FontColor = 0xFFFFFF;
    uint32_t BrushColor = 0;

private:
    void Check(int X, int Y) const {
        if (static_cast<unsigned>(X) >= static_cast<unsigned>(FWidth) ||
            static_cast<unsigned>(Y) >= static_cast<unsigned>(FHeight))
            OutOfBitmap(X, Y);
    }
    [[noreturn]] void OutOfBitmap(int X, int Y) const;
    [[noreturn]] static void BadColor(uint32_t c);

    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint32_t, TLargePageAllocator<uint32_t>> FPixels;
    std::vector<uint32_t*> FBitmapScanLines;
};

class TScanLinesScreen {
public:
    TScanLinesScreen();
    virtual ~TScanLinesScreen();
    TScanLinesScreen(const TScanLinesScreen&) = delete;
    TScanLinesScreen& operator=(const TScanLinesScreen&) = delete;

    // Bounds of the control, brush = Color, bitmap resized to the control; neither fills nor copies.
    virtual void SetDimensionAndScreenColor(int ALeft, int ATop, int AWidth, int AHeight);
    virtual void FillScrWithDefaultColor();
    virtual void Paint() { UpdateAllScreen(); }
    // The colour-changed message of the control.
    virtual void ColorChanged() { FillScrWithDefaultColor(); }

    void FillRect(const TScreenRect& r, uint32_t aColor, bool WithUpdate);
    void FillRectWithDefaultColor(const TScreenRect& r) { FillRect(r, FColor, true); }
    // Copies the bitmap rectangle with inclusive corners to the window (clipped to the bitmap).
    void UpdateRect(int Left, int Top, int Right, int Bottom);
    void UpdateAllScreen() { UpdateRect(0, 0, Width() - 1, Height() - 1); }

    void PutPixel(int X, int Y, uint32_t Color) {
        FBMP.SetSLPixels(X, Y, Color);
        PixelShown(X, Y);
    }
    // A pixel that changed goes into the bracket's dirty rectangle, or to the window at once outside one.
    void PixelShown(int X, int Y) {
        if (FBeginUpdateCount > 0) {
            if (X < FXMIN) FXMIN = X;
            if (X > FXMAX) FXMAX = X;
            if (Y < FYMIN) FYMIN = Y;
            if (Y > FYMAX) FYMAX = Y;
        } else {
            UpdateRect(X, Y, X, Y);
        }
    }
    void BeginUpdate();
    void EndUpdate();

    // The control.
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FBMP.Width(); }
    int Height() const { return FBMP.Height(); }
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t c);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& n) { FName = n; }
    // Moves the control without touching the bitmap.
    void SetPosition(int ALeft, int ATop) {
        FLeft = ALeft;
        FTop = ATop;
    }

    // The picture as it is to be shown: a screen that composes its pixels only when they are looked at
    // writes the ones still waiting first.
    TSLBMP& Bitmap() {
        ComposePending();
        return FBMP;
    }
    const TSLBMP& Bitmap() const {
        const_cast<TScanLinesScreen*>(this)->ComposePending();
        return FBMP;
    }

    // Where copies to the window go (inclusive corners, clipped). Empty: nothing is shown anywhere.
    std::function<void(int Left, int Top, int Right, int Bottom)> OnUpdateRect;
    // Called once from the destructor, so a window that shows the screen lets go of it.
    std::function<void()> OnDestroy;

protected:
    void WidenDirtyRect(const TScreenRect& r);
    // Called by the outermost EndUpdate while the bracket is still open, before the dirty rectangle is
    // copied: a screen that defers its pixels to the end of the bracket writes them here.
    virtual void FlushPendingPixels() {}
    // Writes the pixels that changed but were not composed yet (see Bitmap).
    virtual void ComposePending() {}

    int FXMIN = 0, FXMAX = 0, FYMIN = 0, FYMAX = 0;
    int FBeginUpdateCount = 0;
    TSLBMP FBMP;
    uint32_t FColor = 0;
    int FLeft = 0, FTop = 0;
    bool FVisible = true;
    std::string FName;
};

class TScanLinesTextScreen : public TScanLinesScreen {
public:
    uint32_t FontColor() const { return FBMP.FontColor; }
    void SetFontColor(uint32_t c) { FBMP.FontColor = c & 0xFFFFFFu; }
    void SetTextRasterizer(ITextRasterizer* t) { FText = t; }
    ITextRasterizer* TextRasterizer() const { return FText; }

    // Draws s clipped to r with its origin at (r.Left + l, r.Top + t), then copies r. Nothing while hidden.
    void PutTextAtRectAndRefreshRect(const TScreenRect& r, int l, int t, const std::string& s);
    // The same drawing; r only widens the dirty rectangle (meant for inside an update bracket).
    void PutTextAtRectWithoutRefreshRect(const TScreenRect& r, int l, int t, const std::string& s);
    void PutTextAlignedAndRefreshRect(int x, int y, const std::string& s, THorAlign ha, TVertAlign va);

private:
    void DrawTextInRect(const TScreenRect& r, int l, int t, const std::string& s);

    ITextRasterizer* FText = nullptr;
    std::vector<uint8_t> FCoverage;
};

}  // namespace zs
