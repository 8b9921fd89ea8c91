/*
 * Keeps a 32-bit pixel bitmap with a pointer to each row, and builds on it a screen that reports
 * changed rectangles through OnUpdateRect. Drawing either reports its rectangle at once or widens
 * a shared dirty box that the outermost EndUpdate reports. Text is rendered as coverage values and
 * blended over an opaque box in the brush colour.
 */
#include "display/ScanLinesScreen.h"

#include <algorithm>
#include <climits>

#include "common/Assert.h"

namespace zs {

TSLBMP::TSLBMP() {
    Font.Family = "Arial";
    Font.PixelHeight = 11;
}

void TSLBMP::OutOfBitmap(int X, int Y) const {
    throw std::out_of_range("Pixel (" + std::to_string(X) + ", " + std::to_string(Y) + ") is outside the " +
                            std::to_string(FWidth) + " x " + std::to_string(FHeight) + " bitmap");
}

void TSLBMP::BadColor(uint32_t c) {
    throw std::out_of_range("Colour " + std::to_string(static_cast<int32_t>(c)) + " is negative");
}

// The size is checked before anything changes, so a rejected size leaves the bitmap as it was. The
// row pointers point into FPixels, whose storage may move here, so they are rebuilt and older
// copies must not be kept. All pixels become 0, not the brush colour.
void TSLBMP::ChangeWidthHeight(int W, int H) {
    if (W < 0 || W > 65535 || H < 0 || H > 65535)
        throw std::out_of_range("Bitmap size " + std::to_string(W) + " x " + std::to_string(H) +
                                " is outside 0..65535");
    FHeight = H;
    FWidth = W;
    FBitmapScanLines.clear();
    FPixels.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0u);
    if (H == 0) return;
    FBitmapScanLines.resize(static_cast<size_t>(H));
    for (int y = 0; y < H; ++y) FBitmapScanLines[static_cast<size_t>(y)] = FPixels.data() + static_cast<size_t>(y) * W;
}

// Right and Bottom are exclusive: on a 10-pixel-wide bitmap, Left -3 and Right 4 fill columns 0 to
// 3.
void TSLBMP::FillRect(const TScreenRect& r, uint32_t colour) {
    const int l = std::max(r.Left, 0), t = std::max(r.Top, 0);
    const int rr = std::min(r.Right, FWidth), b = std::min(r.Bottom, FHeight);
    const uint32_t p = ColorToPixel(colour & 0x00FFFFFFu);
    for (int y = t; y < b; ++y) {
        uint32_t* row = FBitmapScanLines[static_cast<size_t>(y)];
        // A rectangle wholly beside the bitmap gives l >= rr, and a reversed range would make
        // std::fill run out of the row.
        if (l < rr) std::fill(row + l, row + rr, p);
    }
}

// ---------------------------------------------------------------------------------------------------
TScanLinesScreen::TScanLinesScreen() = default;

TScanLinesScreen::~TScanLinesScreen() {
    // Runs while the members of this class still exist, but any derived part is already gone.
    if (OnDestroy) OnDestroy();
}

void TScanLinesScreen::SetDimensionAndScreenColor(int ALeft, int ATop, int AWidth, int AHeight) {
    FLeft = ALeft;
    FTop = ATop;
    FBMP.BrushColor = FColor;
    FBMP.ChangeWidthHeight(AWidth, AHeight);
}

void TScanLinesScreen::FillScrWithDefaultColor() {
    FBMP.FillRect({0, 0, Width(), Height()}, FColor);
    UpdateAllScreen();
}

void TScanLinesScreen::SetColor(uint32_t c) {
    // The top byte is dropped before the comparison, so colours differing only there do not count
    // as a change.
    c &= 0x00FFFFFFu;
    if (c == FColor) return;
    FColor = c;
    ColorChanged();
}

void TScanLinesScreen::FillRect(const TScreenRect& r, uint32_t aColor, bool WithUpdate) {
    const uint32_t brush = FBMP.BrushColor;
    FBMP.FillRect(r, aColor);
    // UpdateRect takes inclusive edges, so an exclusive right edge of 10 is passed as 9.
    if (WithUpdate) UpdateRect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    FBMP.BrushColor = brush;
}

// All four edges are inclusive. A rectangle that is empty after clipping is not reported.
void TScanLinesScreen::UpdateRect(int Left, int Top, int Right, int Bottom) {
    Left = std::max(Left, 0);
    Top = std::max(Top, 0);
    Right = std::min(Right, Width() - 1);
    Bottom = std::min(Bottom, Height() - 1);
    if (Left > Right || Top > Bottom) return;
    if (OnUpdateRect) OnUpdateRect(Left, Top, Right, Bottom);
}

void TScanLinesScreen::BeginUpdate() {
    // Only the outermost call resets the box. The inverted limits let the first rectangle set all
    // four edges.
    if (FBeginUpdateCount == 0) {
        FXMIN = FYMIN = INT_MAX;
        FXMAX = FYMAX = -INT_MAX;
    }
    ++FBeginUpdateCount;
}

void TScanLinesScreen::EndUpdate() {
    ZS_ASSERT(FBeginUpdateCount > 0, "ScreenObj: EndUpdate without BeginUpdate");
    // Pending pixels are flushed before the count drops and the box is read. FXMIN still at
    // INT_MAX means nothing widened the box, so there is nothing to report.
    if (FBeginUpdateCount == 1) FlushPendingPixels();
    --FBeginUpdateCount;
    if (FBeginUpdateCount == 0 && FXMIN < INT_MAX) UpdateRect(FXMIN, FYMIN, FXMAX, FYMAX);
}

void TScanLinesScreen::WidenDirtyRect(const TScreenRect& r) {
    FXMIN = std::min(FXMIN, r.Left);
    FYMIN = std::min(FYMIN, r.Top);
    FXMAX = std::max(FXMAX, r.Right);
    FYMAX = std::max(FYMAX, r.Bottom);
}

// ---------------------------------------------------------------------------------------------------
void TScanLinesTextScreen::DrawTextInRect(const TScreenRect& r, int l, int t, const std::string& s) {
    const int cl = std::max(r.Left, 0), ct = std::max(r.Top, 0);
    const int cr = std::min(r.Right, Width()), cb = std::min(r.Bottom, Height());
    if (cl >= cr || ct >= cb) return;
    // The text box is opaque: the brush fills it first.
    FBMP.FillRect({cl, ct, cr, cb}, FBMP.BrushColor);
    // Without a rasterizer or text the filled box is still the result, which erases what was
    // there.
    if (!FText || s.empty()) return;
    const int w = cr - cl, h = cb - ct;
    FCoverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // The text origin is relative to r but the buffer starts at the clipped corner: r.Left -5 and
    // l 2 give -3, so the text's first three columns are cut off.
    FText->Render(FBMP.Font, s, r.Left + l - cl, r.Top + t - ct, w, h, FCoverage.data());
    const uint32_t f = FBMP.FontColor, b = FBMP.BrushColor;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = FCoverage[static_cast<size_t>(y) * w + x];
            if (c == 0) continue;
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t fc = (f >> shift) & 0xFF, bc = (b >> shift) & 0xFF;
                // Blends with the brush colour, which the box was just filled with, so no pixel is
                // read back. Adding 127 rounds to nearest: 255 over 0 at coverage 128 gives 128.
                out |= ((fc * c + bc * (255 - c) + 127) / 255) << shift;
            }
            FBMP.SetSLPixels(cl + x, ct + y, out);
        }
    }
}

void TScanLinesTextScreen::PutTextAtRectAndRefreshRect(const TScreenRect& r, int l, int t, const std::string& s) {
    if (!Visible()) return;
    DrawTextInRect(r, l, t, s);
    UpdateRect(r.Left, r.Top, r.Right, r.Bottom);
}

// Belongs between BeginUpdate and EndUpdate: a box widened earlier is reset by the next outermost
// BeginUpdate and never reported.
void TScanLinesTextScreen::PutTextAtRectWithoutRefreshRect(const TScreenRect& r, int l, int t, const std::string& s) {
    if (!Visible()) return;
    DrawTextInRect(r, l, t, s);
    WidenDirtyRect(r);
}

void TScanLinesTextScreen::PutTextAlignedAndRefreshRect(int x, int y, const std::string& s, THorAlign ha,
                                                        TVertAlign va) {
    if (!Visible()) return;
    const TTextExtent e = FText ? FText->Measure(FBMP.Font, s) : TTextExtent{};
    const int w = e.Width, h = e.Height;
    if (ha == haCenter)
        x -= w / 2;
    else if (ha == haRight)
        x -= w;
    if (x < 0) x = 0;
    int right = x + w;
    // The right edge is fitted last and wins: text 120 wide on a 100-wide screen ends at x = -20,
    // showing its end and losing its start. Vertically nothing is shifted, only clipped.
    if (right > Width()) {
        x = Width() - w;
        right = Width();
    }
    if (va == vaCenter)
        y -= h / 2;
    else if (va == vaBot)
        y -= h;
    PutTextAtRectAndRefreshRect({x, y, right, y + h}, 0, 0, s);
}

}  // namespace zs
