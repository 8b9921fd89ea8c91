/*
 * Keeps a set of up to eight numbered labels, each a marker with a text box, and paints them as
 * pixels on annotation layers of the display panel. Callers first fill a label array with the
 * setters, then ShowAnnLabels hands each defined label to the layer of its number and source. That
 * layer compares the new parameters with the stored ones and erases, moves or renders the label
 * anew. Labels overlap by having one presence bit and one 2-bit colour each per pixel, the
 * lowest-numbered label showing. The last functions keep the annotated parameter's index right
 * when an entry is removed.
 */
#include "display/Annotations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "display/DisplayEnv.h"
#include "display/DisplayTier.h"
#include "display/ScopeCRT.h"
#include "display/TextRasterizer.h"

namespace zs {

namespace {

// Labels count from 1 and array slots from 0, so label 8 is slot 7. The check comes before the
// subtraction, as label 0 would otherwise turn into a huge index.
TAnnLabelParam& At(TAnnsAray& a, int label) {
    if (label < 1 || label > kAnnLabels)
        throw std::out_of_range("Annotation label " + std::to_string(label) + " is outside 1..8");
    return a[static_cast<size_t>(label - 1)];
}
// The cast only lets the range check be shared: the other overload writes nothing, and the result
// is const again.
const TAnnLabelParam& At(const TAnnsAray& a, int label) { return At(const_cast<TAnnsAray&>(a), label); }

// Switches the label on but leaves its position and SinglePeriod as they were, so these have to be
// set separately when the array is reused for another label set.
void Define(TAnnsAray& a, int label, int layer, int source, bool yellow, const std::string& text, int view) {
    TAnnLabelParam& p = At(a, label);
    p.NoAnns = static_cast<uint8_t>(layer);
    p.OnA = true;
    p.Src = static_cast<uint8_t>(source);
    p.YellowColor = yellow;
    p.NewText = text;
    p.View = static_cast<uint8_t>(view);
}

// Colour codes of a pixel: black, pink, yellow, white.
constexpr uint32_t kCodeColour[4] = {0xFF000000u, 0xFFB080FFu, 0xFF00FFFFu, 0xFFFFFFFFu};
// The largest text box in pixels, border included; a longer text is cut by RenderBox.
constexpr int kMaxBoxW = 151, kMaxBoxH = 19;

}  // namespace

// --- Label sets ---------------------------------------------------------------------------------------------
void DefineAnnLabelOfLayer1(TAnnsAray& a, int label, int source, bool yellow, const std::string& text, int view) {
    Define(a, label, 1, source, yellow, text, view);
}
void DefineAnnLabelOfLayer2(TAnnsAray& a, int label, int source, bool yellow, const std::string& text, int view) {
    Define(a, label, 2, source, yellow, text, view);
}
void SetAnnLabelText(TAnnsAray& a, int label, const std::string& text) { At(a, label).NewText = text; }
// The count appears from 2 upwards: "Peak" with 3 becomes "Peak (3)", with 1 or 0 it stays "Peak".
void SetAnnLabelTextWithCount(TAnnsAray& a, int label, const std::string& text, int count) {
    At(a, label).NewText = count > 1 ? text + " (" + std::to_string(count) + ")" : text;
}
void SetAnnLabelOn(TAnnsAray& a, int label, bool on) { At(a, label).OnA = on; }
void SetAllAnnLabelsOn(TAnnsAray& a, bool on) {
    for (TAnnLabelParam& p : a) p.OnA = on;
}
// Unlike Y, an X is not checked against a range here.
void SetAnnLabelQuantX(TAnnsAray& a, int label, double x) { At(a, label).QuantX = NearestInt(x); }
void SetAnnLabelQuantX2(TAnnsAray& a, int label, double x2) { At(a, label).QuantX2 = NearestInt(x2); }
void SetAnnLabelQuantY(TAnnsAray& a, int label, double y) {
    // A Y outside 1..1024 becomes the "no position" mark, on which AddMoveOrClearLabel takes the
    // label off the screen even though it is still switched on.
    At(a, label).QuantY = y < 1 || y > 1024 ? kAnnNoPosition : NearestInt(y);
}
void SetAnnLabelQuantXY(TAnnsAray& a, int label, double x, double y) {
    SetAnnLabelQuantX(a, label, x);
    SetAnnLabelQuantY(a, label, y);
}
int GetAnnLabelQuantX(const TAnnsAray& a, int label) { return At(a, label).QuantX; }
int GetAnnLabelQuantY(const TAnnsAray& a, int label) { return At(a, label).QuantY; }
int GetAnnLabelQuantX2(const TAnnsAray& a, int label) { return At(a, label).QuantX2; }
void SetAnnLabelSinglePeriod(TAnnsAray& a, int label, bool v) { At(a, label).SinglePeriod = v; }
void SetSinglePeriodOfLabels1To4(TAnnsAray& a, bool v) {
    for (int n = 1; n <= 4; ++n) SetAnnLabelSinglePeriod(a, n, v);
}
void SetSinglePeriodOfLabels3To4(TAnnsAray& a, bool v) {
    for (int n = 3; n <= 4; ++n) SetAnnLabelSinglePeriod(a, n, v);
}
// Only the three coordinates go over; text, colour, view and the on flag of the target stay. Both
// label numbers are checked before anything is written.
void CopyAnnLabelPosition(TAnnsAray& a, int to, int from) {
    const TAnnLabelParam f = At(a, from);
    TAnnLabelParam& t = At(a, to);
    t.QuantX = f.QuantX;
    t.QuantY = f.QuantY;
    t.QuantX2 = f.QuantX2;
}

// The index is kept per kind, -1 standing for no parameter. tkaNone has no index of its own, hence
// the assertion.
void TAnnotatedParametrs::SetAnnotatedParametr(TKindOfAnnotation kind, int index) {
    ZS_ASSERT(kind != tkaNone, "SetAnnotatedParametr: no kind of annotation");
    FAnnotatedParams.at(kind) = index;
}

// --- The layer ------------------------------------------------------------------------------------------------
TAnnotationLayer::TAnnotationLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerRank, aXY), FColorPoints(FExistPoints.size(), 0) {}

uint32_t TAnnotationLayer::GetColorOfPoint(int ImageIndex, int x, int y) const {
    (void)y;
    if (x < 1 || x > FXLast) return 0;
    // One bit per label, label 1 lowest. A zero word must leave here, since the search below ends
    // only at a set bit.
    const uint32_t w = FExistPoints[static_cast<size_t>(ImageIndex)] & 0xFFu;
    if (!w) return 0;
    int n = 0;
    while (!(w & (1u << n))) ++n;
    // The lowest set bit wins. With labels 2 and 3 on the pixel the word is 6, n is 1, and the
    // colour code is taken from bits 2 and 3.
    return kCodeColour[(FColorPoints[static_cast<size_t>(ImageIndex)] >> (2 * n)) & 3u];
}

// The stored parameters must go together with the pixels: a label still stored as drawn would
// later be moved or erased on pixels that no longer carry it.
void TAnnotationLayer::ClearMe() {
    TScreenLayer::ClearMe();
    std::fill(FColorPoints.begin(), FColorPoints.end(), 0u);
    FTextParams = {};
    FParameters = {};
}

// Sets or clears one label's bit at a pixel and leaves the other labels' bits alone, so that an
// erased label uncovers what lies under it. Coordinates start at 1, and points off the screen are
// dropped, so the shapes need no clipping of their own. For label 3 the bit is 4, the lower
// labels' mask is 3 and the colour sits in bits 4 and 5.
void TAnnotationLayer::Pixel(int label, int px, int py, int code, bool erase) {
    if (px <= 0 || px > FXLast || py <= 0 || py > FYLast) return;
    const int idx = PixelIndex(px, py);
    uint32_t& w = FExistPoints[static_cast<size_t>(idx)];
    const uint32_t bit = 1u << (label - 1), lower = bit - 1;
    if (!erase) {
        w |= bit;
        uint32_t& c = FColorPoints[static_cast<size_t>(idx)];
        c = (c & ~(3u << (2 * (label - 1)))) | (static_cast<uint32_t>(code) << (2 * (label - 1)));
        // Under a lower-numbered label the pixel's look does not change, so no refresh is needed.
        if (!(w & lower)) RefreshPixel(idx, px, py);
        return;
    }
    // Lines and box of one label overlap, so an erase comes to some pixels twice; the second time
    // there is nothing left to do.
    if (!(w & bit)) return;
    w &= ~bit;
    // Every bit left must belong to a label whose parameters are stored. This is why a label is
    // erased before its parameters are reset, never after.
    for (int k = 0; k < kAnnLabels; ++k)
        if ((w & (1u << k)) && FTextParams[static_cast<size_t>(k)].NoAnns == 0)
            ZS_ASSERT(false, "???? Label Layer ERROR !!!!!");
    if (w & lower) return;  // a lower-numbered label still shows here
    RefreshPixel(idx, px, py);
}

// Both ends are included and may come in either order.
void TAnnotationLayer::HLine(int label, int x0, int x1, int y, int code, bool erase) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Pixel(label, x, y, code, erase);
}

void TAnnotationLayer::VLine(int label, int x, int y0, int y1, int code, bool erase) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Pixel(label, x, y, code, erase);
}

// An arrowhead with its tip at ax, opening towards d (1 right, -1 left), mirrored above and below
// the shaft. Row 1 covers distances 2 to 7 from the tip, row 5 only 10 and 11; the shaft itself is
// drawn by HLine.
void TAnnotationLayer::Arrow(int label, int ax, int y, int d, int code, bool erase) {
    for (int j = 1; j <= 5; ++j)
        for (int k = 2 * j; k <= j + 6; ++k) {
            Pixel(label, ax + k * d, y - j, code, erase);
            Pixel(label, ax + k * d, y + j, code, erase);
        }
}

// Renders the text once into a mask that moves of the label then reuse; needed again only when the
// label is shown anew.
void TAnnotationLayer::RenderBox(int label) {
    const TAnnLabelParam& p = FTextParams[static_cast<size_t>(label - 1)];
    TBox& b = FGraphicParams[static_cast<size_t>(label - 1)];
    ++FTextRenders;
    const std::string text = " " + p.NewText + " ";
    TTextFont font;
    font.PixelHeight = 0;
    font.PointSize = 8;
    // Without a text renderer the size is estimated at 6 pixels a byte: "Freq" with its two spaces
    // gives 36, so a box 38 wide and 16 high with an empty inside.
    TTextExtent e{static_cast<int>(text.size()) * 6, 13};
    if (FEnv && FEnv->Text) e = FEnv->Text->Measure(font, text);
    b.W = std::min(e.Width + 2, kMaxBoxW);
    b.H = std::min(e.Height + 3, kMaxBoxH);
    b.Mask.assign(static_cast<size_t>(b.W * b.H), 0);
    if (FEnv && FEnv->Text) {
        std::vector<uint8_t> cov(b.Mask.size(), 0);
        FEnv->Text->Render(font, text, 1, 1, b.W, b.H, cov.data());
        for (size_t i = 0; i < cov.size(); ++i) b.Mask[i] = cov[i] >= 128;
    }
    // The border comes after the text, so that a text cut at the box's edge cannot break the
    // frame.
    for (int x = 0; x < b.W; ++x) b.Mask[static_cast<size_t>(x)] = b.Mask[static_cast<size_t>((b.H - 1) * b.W + x)] = 1;
    for (int y = 0; y < b.H; ++y)
        b.Mask[static_cast<size_t>(y * b.W)] = b.Mask[static_cast<size_t>(y * b.W + b.W - 1)] = 1;
}

// Pixel positions and the text box's place for the stored parameters.
void TAnnotationLayer::Place(int label) {
    // Needs the box's size, so RenderBox must have run for this text. Drawn is left untouched, as
    // it tells whether pixels are on the screen.
    const TAnnLabelParam& p = FTextParams[static_cast<size_t>(label - 1)];
    TDrawn& d = FParameters[static_cast<size_t>(label - 1)];
    const TBox& b = FGraphicParams[static_cast<size_t>(label - 1)];
    d.X = X4000_To_ScrAbscissa(p.QuantX);
    d.Y = Y_To_ScrOrdinata(p.QuantY);
    d.X2 = X4000_To_ScrAbscissa(p.QuantX2);
    d.View = p.View;
    d.SinglePeriod = p.SinglePeriod;
    const int x = d.X, y = d.Y;
    // The box stands above the line, or below it near the top edge: y = 26 gives top 4, y = 25
    // gives 30.
    const int top1 = y < 26 ? y + 5 : y - 22;
    // Height of the offset arrow line of views 2 and 3; Shape computes it by the same rule, and
    // the two must stay equal or box and arrow part.
    const int y2 = y < 56 ? y + 40 : y - 28;
    switch (p.View) {
        case 1:
        case 7:
            d.BoxLeft = x + 17;
            d.BoxTop = top1;
            break;
        case 2:
            d.BoxLeft = x - b.W - 17;
            d.BoxTop = y2 - 22;
            break;
        case 3:
            d.BoxLeft = x + 17;
            d.BoxTop = y2 - 22;
            break;
        case 4:
            d.BoxLeft = 10;
            d.BoxTop = top1;
            break;
        case 5:
            d.BoxLeft = x + 7;
            d.BoxTop = top1;
            break;
        case 0:
        case 6:
            d.BoxLeft = x - b.W - 17;
            d.BoxTop = top1;
            break;
        default: return;  // text only, at its stored place
    }
    // A box that would leave the screen (a crossing near its edge) goes to the other side of its point,
    // and never past the edge, so that its text is read whole.
    const int v = p.View;
    // For example x = 50 with a box 60 wide in view 0 gives -27, so the box goes to the right at
    // 67.
    if (d.BoxLeft < 1 && (v == 0 || v == 2 || v == 6))
        d.BoxLeft = x + 17;
    else if (d.BoxLeft + b.W - 1 > FXLast && (v == 1 || v == 3 || v == 7))
        d.BoxLeft = x - b.W - 17;
    // The inner max keeps the clamp's bounds in order when the box is wider than the screen; the
    // left edge then wins.
    d.BoxLeft = std::clamp(d.BoxLeft, 1, std::max(1, FXLast - b.W + 1));
}

// Draws and erases by the same path, so an erase hits exactly the drawn pixels, provided that the
// placement and box mask are still those of the drawing.
void TAnnotationLayer::Shape(int label, bool erase) {
    const TAnnLabelParam& p = FTextParams[static_cast<size_t>(label - 1)];
    const TDrawn& d = FParameters[static_cast<size_t>(label - 1)];
    const TBox& b = FGraphicParams[static_cast<size_t>(label - 1)];
    const int code = d.SinglePeriod ? 1 : 3;
    const int x = d.X, y = d.Y, x2 = d.X2;
    const int v = d.View;
    if (v == 5 || v == 6 || v == 7) VLine(label, x, y - 10, y + 10, code, erase);
    if (v == 5) VLine(label, x2, y - 10, y + 10, code, erase);
    // The vertical line joins the point to the offset arrow line and runs 8 pixels past both: from
    // y - 8 to y + 48 when that line is at y + 40.
    if (v == 2 || v == 3) {
        if (y < 56)
            VLine(label, x, y - 8, y + 48, code, erase);
        else
            VLine(label, x, y - 36, y + 8, code, erase);
    }
    const int y2 = y < 56 ? y + 40 : y - 28;
    switch (v) {
        case 1:
        case 7:
            HLine(label, x, x + 75, y, code, erase);
            Arrow(label, x, y, 1, code, erase);
            break;
        case 2:
            HLine(label, x - 75, x, y2, code, erase);
            Arrow(label, x, y2, -1, code, erase);
            break;
        case 3:
            HLine(label, x, x + 75, y2, code, erase);
            Arrow(label, x, y2, 1, code, erase);
            break;
        // This full-width line is pink whatever SinglePeriod says; its column 0 is dropped by
        // Pixel.
        case 4: HLine(label, 0, FXLast, y, 1, erase); break;
        case 5:
            HLine(label, x - 75, x, y, code, erase);
            HLine(label, x, x2 + 75, y, code, erase);
            Arrow(label, x, y, -1, code, erase);
            Arrow(label, x2, y, 1, code, erase);
            break;
        case 0:
        case 6:
            HLine(label, x - 75, x, y, code, erase);
            Arrow(label, x, y, -1, code, erase);
            break;
        default: break;
    }
    // The box is painted last, over the label's own lines. Unset mask pixels are drawn black, not
    // skipped, which makes the box opaque.
    const int text = p.YellowColor ? 2 : 3;
    for (int by = 0; by < b.H; ++by)
        for (int bx = 0; bx < b.W; ++bx)
            Pixel(label, d.BoxLeft + bx, d.BoxTop + by, b.Mask[static_cast<size_t>(by * b.W + bx)] ? text : 0, erase);
}

void TAnnotationLayer::Erase(int label) {
    TDrawn& d = FParameters[static_cast<size_t>(label - 1)];
    if (!d.Drawn) return;
    Shape(label, true);
    d.Drawn = false;
}

void TAnnotationLayer::Draw(int label) {
    Shape(label, false);
    FParameters[static_cast<size_t>(label - 1)].Drawn = true;
}

// A label that is switched off, without position, or changed in view, text or colour is first
// erased and forgotten; if it is still to be shown, it then counts as new and is rendered again.
// Otherwise it is only moved, with its rendered box kept.
void TAnnotationLayer::AddMoveOrClearLabel(int label, const TAnnLabelParam& np) {
    if (label < 1 || label > kAnnLabels)
        throw std::out_of_range("Annotation label " + std::to_string(label) + " is outside 1..8");
    TAnnLabelParam& stored = FTextParams[static_cast<size_t>(label - 1)];
    BeginUpdate();
    const bool positioned = np.QuantY != kAnnNoPosition;
    if (stored.NoAnns != 0 && (!np.OnA || !positioned || np.View != stored.View || np.NewText != stored.NewText ||
                               np.YellowColor != stored.YellowColor)) {
        Erase(label);
        stored = {};
    }
    if (np.OnA && positioned) {
        if (stored.NoAnns != 0) {
            const TDrawn before = FParameters[static_cast<size_t>(label - 1)];
            stored = np;
            Place(label);
            const TDrawn& now = FParameters[static_cast<size_t>(label - 1)];
            // Compared in screen pixels, so a change too small to shift the label redraws nothing.
            if (now.X != before.X || now.Y != before.Y || now.X2 != before.X2 ||
                now.SinglePeriod != before.SinglePeriod) {
                // The old placement is put back for the erase, since Shape reads it from
                // FParameters; erasing with the new one would leave the old pixels behind.
                TDrawn fresh = now;
                FParameters[static_cast<size_t>(label - 1)] = before;
                Erase(label);
                FParameters[static_cast<size_t>(label - 1)] = fresh;
                Draw(label);
            }
        } else {
            stored = np;
            // A nonzero number marks the label as present; with 0 the next call would not erase it
            // and the check in Pixel would fail.
            if (stored.NoAnns == 0) stored.NoAnns = 1;
            RenderBox(label);
            Place(label);
            Draw(label);
        }
    }
    EndUpdate();
}

// --- The unit --------------------------------------------------------------------------------------------------
TAnnotationLayer* GetAnnotationLayer(TDisplayTier& st, int layer, int source) {
    TScopeCRT* p = st.Display.Panel.get();
    if (!p) return nullptr;
    const int rank = layer == 1 ? lrAnnotation1 : lrAnnotation2;
    TScreenLayer* l = p->GetAnnotationSlotLayer(layer, source, [layer, rank](TDisplayEnv* env, int w, int h, bool xy) {
        return std::make_unique<TAnnotationLayer>(env, FormatDot("Annotation Layer %d", layer), w, h, rank, xy);
    });
    // Null when there is no layer or it is of another type, so callers have to test the result.
    return dynamic_cast<TAnnotationLayer*>(l);
}

void ShowAnnLabels(TDisplayTier& st, const TAnnsAray& a) {
    if (!st.Display.Panel) return;
    TAnnotationUnit& u = st.Display.Annotations;
    st.Display.Panel->BeginUpdate();
    for (int n = 1; n <= kAnnLabels; ++n) {
        const TAnnLabelParam& p = a[static_cast<size_t>(n - 1)];
        // Entries not assigned to layer 1 or 2 are passed over. A defined label that is switched
        // off still goes on to its layer, which is how it gets erased.
        if (p.NoAnns != 1 && p.NoAnns != 2) continue;
        u.HighestLabel = std::max(u.HighestLabel, n);
        if (TAnnotationLayer* l = GetAnnotationLayer(st, p.NoAnns, p.Src)) l->AddMoveOrClearLabel(n, p);
    }
    st.Display.Panel->EndUpdate();
}

// Also works without a panel: the label count and the kind of annotation are reset in either case.
void ClearAnnotations(TDisplayTier& st) {
    TAnnotationUnit& u = st.Display.Annotations;
    u.HighestLabel = 0;
    if (TScopeCRT* p = st.Display.Panel.get()) {
        p->DestroyAnnotationLayer(1);
        p->DestroyAnnotationLayer(2);
    }
    u.Params.SetKindOfAnnotation(tkaNone);
}

void AnnotatedParamRemoved(TDisplayTier& st, int n) {
    const TKindOfAnnotation k = st.Display.Annotations.Params.KindOfAnnotation();
    if (k != tkaNone) AnnotatedParamRemoved(st, k, n);
}

// Keeps the index on the same parameter after entry n has left the list: with index 4, removing 2
// gives 3, removing 5 changes nothing, and removing 4 gives -1. The labels are cleared only if
// this kind is the one shown.
void AnnotatedParamRemoved(TDisplayTier& st, TKindOfAnnotation kind, int n) {
    TAnnotatedParametrs& a = st.Display.Annotations.Params;
    if (kind == tkaNone || n < 0) return;
    const int cur = a.GetAnnotatedParametr(kind);
    // This also covers an index of -1, since n is not negative here.
    if (cur < n) return;
    if (cur == n) {
        a.SetAnnotatedParametr(kind, -1);
        if (a.KindOfAnnotation() == kind) ClearAnnotations(st);
    } else {
        a.SetAnnotatedParametr(kind, cur - 1);
    }
}

}  // namespace zs
