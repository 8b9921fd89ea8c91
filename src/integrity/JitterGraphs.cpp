/*
 * Paints a plot window's text screen from the engine's histograms and bit positions, or writes
 * there what the window waits for. Builg_Any_Jitter_Graph picks the plot by kind: without points
 * it goes to the waiting text, otherwise it sets labels and button colours, applies a zoom click
 * or undo to the engine's bit range, paints, and marks the view as drawn. PaintHist serves the
 * histogram plots, the composite ones by three calls over each other. The view carries button
 * order and labels between calls, and its Changed callback tells the window about them.
 * PressButton has to run before the redraw, which reads LastBtn.
 */
#include "integrity/JitterGraphs.h"

#include <algorithm>
#include <cmath>

#include "display/ScanLinesScreen.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"

namespace zs {

namespace {

// The time labels of the DDJ plot are written from column 1, so the plot starts far enough right
// to leave them a margin.
constexpr int kPlotLeft = 43;

void Notify(TJitterGraphView& v) {
    if (v.Changed) v.Changed();
}

// The value is scaled to picoseconds here and formatted without a prefix, so the axis keeps one
// unit at any span: 2.5e-11 s is passed on as 25.
std::string Ps(double seconds) {
    return FormatValueWithPrefix(ammNone, 6, false, seconds * 1e12, false, false, true, "") + "ps";
}

// Callers clip with std::min and may end up with an empty or inverted rectangle; those are dropped
// here.
void Fill(TScanLinesTextScreen& scr, int l, int t, int r, int b, uint32_t c) {
    if (r > l && b > t) scr.FillRect({l, t, r, b}, c, false);
}

// One drawing of a plot or of the waiting text: its fills mark no rectangle of their own, so the whole
// screen reaches the window once the drawing is done.
class TWholeScreenDrawing {
public:
    explicit TWholeScreenDrawing(TScanLinesTextScreen& s) : FScr(s) { FScr.BeginUpdate(); }
    // The update is closed before the whole screen is refreshed, so the refresh comes after the
    // last fill.
    ~TWholeScreenDrawing() {
        FScr.EndUpdate();
        FScr.UpdateAllScreen();
    }
    // A copy would run the destructor twice for one BeginUpdate.
    TWholeScreenDrawing(const TWholeScreenDrawing&) = delete;
    TWholeScreenDrawing& operator=(const TWholeScreenDrawing&) = delete;

private:
    TScanLinesTextScreen& FScr;
};

// The plot area of the DDJ-versus-bit plot.
struct TDdjArea {
    int Left, Top, Right, Bottom;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
// A screen of 400 x 200 gives 43, 4, 396, 180, with the 20 rows below for the bit numbers. The
// lower limits keep the area at least one pixel wide and high on a tiny screen.
TDdjArea DdjArea(const TScanLinesTextScreen& scr) {
    return {kPlotLeft, 4, std::max(kPlotLeft + 1, scr.Width() - 4), std::max(5, scr.Height() - 20)};
}

// Counts one more than the pattern has: 127 bits give 128 unzoomed and 32 at Expand 4, so the zoom
// steps divide evenly for lengths of 2^k - 1.
int VisibleBits(const TJ_Obj& e) { return (e.PatternLength() + 1) / std::max(1, e.Expand); }

// Centres a view of n / d bits on bit g.
void CentreOn(TJ_Obj& e, int g, int shown) {
    const int L = e.PatternLength();
    // The range covers shown - 1 bits: shown 32 on bit 60 gives 44 to 74. On bit 120 of a 127-bit
    // pattern the end 134 is pulled back to 126 and the start becomes 96, so the width stays 31.
    e.Bit0 = std::max(0, g - shown / 2);
    e.BitLast = e.Bit0 + shown - 2;
    if (e.BitLast > L - 1) {
        e.BitLast = L - 1;
        e.Bit0 = std::max(0, L - 1 - shown + 2);
    }
}

void DrawDdjVsBit(TJ_Obj& e, TJitterGraphView& view, const std::function<std::string(const char*)>& text) {
    TScanLinesTextScreen& scr = *view.Screen;
    const TDdjArea a = DdjArea(scr);
    Fill(scr, 40, 0, scr.Width(), scr.Height(), scr.Color());
    Fill(scr, 0, 0, 40, scr.Height(), scr.Color());
    Fill(scr, a.Left, a.Top, a.Right, a.Bottom, kJitterPlotBackground);
    const int bits = std::max(1, e.BitLast - e.Bit0 + 1);
    const double perBit = static_cast<double>(a.Width()) / bits;
    const int mid = a.Top + a.Height() / 2;
    // Below three pixels per bit the levels would run together, so the pattern line is left out.
    if (perBit >= 3) {
        // The pattern as a two-level line along the top of the plot.
        const int hi = a.Top + 2, lo = a.Top + 8;
        for (int b = e.Bit0; b <= e.BitLast; ++b) {
            const int x0 = a.Left + static_cast<int>((b - e.Bit0) * perBit);
            const int x1 = a.Left + static_cast<int>((b - e.Bit0 + 1) * perBit);
            const int y = e.Bit(b) ? hi : lo;
            Fill(scr, x0, y, std::min(x1, a.Right), y + 1, 0xFF0000);
            // The vertical stroke joins two levels; the first visible bit has no neighbour on the
            // screen to join to.
            if (b > e.Bit0 && e.Bit(b) != e.Bit(b - 1)) Fill(scr, x0, hi, x0 + 1, lo + 1, 0xFF0000);
        }
    }
    const double span = e.Hist(TJ_Obj::hDDJ).FullTime();
    // The full span takes the plot height less 10 pixels: 176 rows and 100 ps give 1.66 pixels per
    // ps. The floor of 1e-18 keeps the division finite when the span is zero.
    const double scale = (a.Height() - 10) / std::max(span, 1e-18);
    double earliest = 1e300, latest = -1e300;
    int earliestBit = -1, latestBit = -1;
    for (int b = e.Bit0; b <= e.BitLast; ++b) {
        const double pos = e.BitPosition(b);
        // A position of -2 marks a bit without a value; it takes no part in the extremes and gets
        // no bar.
        if (pos == -2) continue;
        // The strict comparisons let the first of several equal bits win.
        if (pos < earliest) earliest = pos, earliestBit = b;
        if (pos > latest) latest = pos, latestBit = b;
    }
    for (int b = e.Bit0; b <= e.BitLast; ++b) {
        const double pos = e.BitPosition(b);
        if (pos == -2) continue;
        const uint32_t c = b == earliestBit ? kEarliestColor : b == latestBit ? kLatestColor : kDdjBarColor;
        const int x0 = a.Left + static_cast<int>((b - e.Bit0) * perBit);
        // Bars at least three pixels wide give up one pixel as a gap to the next; narrow ones keep
        // at least one pixel so that no bit vanishes.
        const int x1 = std::max(x0 + 1, a.Left + static_cast<int>((b - e.Bit0 + 1) * perBit) - (perBit >= 3 ? 1 : 0));
        const int h = static_cast<int>(std::lround(pos * scale));
        // Positive positions rise from the middle row, negative ones hang from it: with mid 92, h
        // = 10 fills rows 82 to 92 and h = -10 rows 92 to 102.
        const int y0 = std::clamp(mid - std::max(h, 0), a.Top, a.Bottom),
                  y1 = std::clamp(mid - std::min(h, 0) + 1, a.Top, a.Bottom);
        Fill(scr, x0, y0, std::min(x1, a.Right), y1, c);
    }
    // The zero line is drawn after the bars so that it stays visible across them.
    Fill(scr, a.Left, mid, a.Right, mid + 1, 0);
    auto seconds = [](double s) { return FormatValueWithPrefix(ammBoth, 4, false, s, false, false, true, "") + "s"; };
    scr.PutTextAlignedAndRefreshRect(1, a.Top, seconds(span / 2), haLeft, vaTop);
    scr.PutTextAlignedAndRefreshRect(1, mid, seconds(0), haLeft, vaCenter);
    scr.PutTextAlignedAndRefreshRect(1, a.Bottom, seconds(-span / 2), haLeft, vaBot);
    const std::string nBit = text("n_bit");
    const int midBit = (e.Bit0 + e.BitLast) / 2;
    scr.PutTextAlignedAndRefreshRect(a.Left, a.Bottom + 4, FormatTextWithInt(nBit, e.Bit0), haLeft, vaTop);
    scr.PutTextAlignedAndRefreshRect(a.Left + static_cast<int>((midBit - e.Bit0 + 0.5) * perBit), a.Bottom + 4,
                                     FormatTextWithInt(nBit, midBit), haCenter, vaTop);
    scr.PutTextAlignedAndRefreshRect(a.Right, a.Bottom + 4, FormatTextWithInt(nBit, e.BitLast), haRight, vaTop);
    view.SetFullPattern(e.Bit0 == 0 && e.BitLast >= e.PatternLength() - 1);
}

}  // namespace

// ---- what a window waits for ----

std::vector<std::string> JitterWaitingText(const TJ_Obj* e) {
    if (!e) return {"No jitter analysis is running:", "switch Jitter On to measure."};
    // The steps before the first result, in the engine's order.
    static const char* const kSteps[] = {"bit centres", "bit map", "edge shapes", "histogram spans", "edge times"};
    // The engine has phases beyond these five; the clamp shows them as the fifth step and keeps
    // the index inside kSteps.
    const int step = std::clamp(static_cast<int>(e->Phase()), 0, 4);
    return {"Waiting for the first result of the jitter analysis",
            "(step " + std::to_string(step + 1) + " of 5: " + kSteps[step] + ")"};
}

void DrawJitterWaiting(TJitterGraphView& view, const std::vector<std::string>& lines) {
    if (!view.Screen || view.TimerRunning) return;
    TScanLinesTextScreen& scr = *view.Screen;
    {
        // The inner block ends the drawing, and with it refreshes the screen, before Notify
        // reaches the window.
        TWholeScreenDrawing drawing(scr);
        Fill(scr, 0, 0, scr.Width(), scr.Height(), scr.Color());
        const int lineHeight = 18;
        // The block of lines is centred vertically: two lines on 200 rows start at 100 - 2 * 18 /
        // 2 = 82.
        int y = scr.Height() / 2 - static_cast<int>(lines.size()) * lineHeight / 2;
        for (const std::string& line : lines) {
            scr.PutTextAlignedAndRefreshRect(scr.Width() / 2, y, line, haCenter, vaTop);
            y += lineHeight;
        }
    }
    // RefreshWaitingPlots redraws the views with Drawn false, so this keeps the text following the
    // engine's steps.
    view.Drawn = false;
    view.WaitingLines = lines;
    view.LabelShown = view.ComboShown = false;
    Notify(view);
}

// ---- the view ----

void TJitterGraphView::WriteLabel(const std::string& s) {
    Label = s;
    LabelShown = true;
    Notify(*this);
}

void TJitterGraphView::WriteCompositeLabels(const std::string& s1, const std::string& s2, const std::string& s3) {
    ComboLabels = {s1, s2, s3};
    ComboShown = true;
    Notify(*this);
}

void TJitterGraphView::SetBtnsColor(uint32_t c1, uint32_t c2, uint32_t c3) {
    BtnColors = {c1, c2, c3};
    Notify(*this);
}

// In the DDJ-versus-bit plot the middle button undoes the zoom, so it is enabled while part of the
// pattern is hidden; the outer two are disabled.
void TJitterGraphView::SetFullPattern(bool fullPattern) {
    BtnEnabled = {false, !fullPattern, false};
    Notify(*this);
}

uint16_t TJitterGraphView::GetBtnsOrder() const {
    if (DDJvsBit) return static_cast<uint16_t>(LastBtn);
    // With last 2, previous 1 and oldest 0 the result is 2 * 16 + 1 * 4 + 0 = 36.
    return static_cast<uint16_t>(LastBtn * 16 + PredBtn * 4 + OldestBtn);
}

void TJitterGraphView::PressButton(int button) {
    if (button < 0 || button > 2) return;
    PredBtn = LastBtn;
    LastBtn = button;
    // The indices 0, 1 and 2 add up to 3, so the remaining button follows from the other two: from
    // last 2, previous 1, a press of 0 gives previous 2 and oldest 1.
    if (!DDJvsBit) OldestBtn = 3 - PredBtn - LastBtn;
    LoweredBtn = button;
    Notify(*this);
}

// ---- drawing ----

void PaintHist(const TJitterHist& h, TScanLinesTextScreen& scr, uint32_t color, bool clrScr, bool withLabel,
               int valueOfMax) {
    const int W = scr.Width(), H = scr.Height();
    // Row c is the foot of the bars; the 20 rows from there down hold the ticks and time labels.
    const int c = H - 20;
    if (W < 40 || H < 40) return;
    if (clrScr) {
        Fill(scr, 0, 0, W, H, scr.Color());
        Fill(scr, 20, 1, W - 1, c + 1, kJitterPlotBackground);
    }
    const int top = valueOfMax > 0 ? valueOfMax : h.PeakOfHist();
    // The highest bin gets H - 26 pixels, so its bar starts at row 7. An empty histogram gets
    // scale 0 instead of a division by zero.
    const double scale = top > 0 ? static_cast<double>(H - 26) / top : 0;
    const auto& bins = h.Bins();
    for (int i = 0; i < TJitterHist::kBins; ++i) {
        if (bins[static_cast<size_t>(i)] == 0) continue;
        // The bins share W - 31 columns, and the end of one is the start of the next, so no gaps
        // appear. The product is taken in 64 bits before the division.
        const int x0 = 23 + static_cast<int>(static_cast<int64_t>(i) * (W - 31) / TJitterHist::kBins);
        const int x1 =
            std::max(x0 + 1, 23 + static_cast<int>(static_cast<int64_t>(i + 1) * (W - 31) / TJitterHist::kBins));
        // When valueOfMax comes from another histogram with a lower peak, a bar could leave the
        // plot; it is cut at row 2.
        const int height = std::min(c - 1, static_cast<int>(std::lround(bins[static_cast<size_t>(i)] * scale)));
        Fill(scr, x0, c + 1 - height, std::min(x1, W - 1), c + 1, color);
    }
    if (withLabel) {
        for (int i = 0; i < 3; ++i) {
            const int x = 23 + static_cast<int>(std::lround(i * (W - 32) / 2.0));
            Fill(scr, x, c, x + 1, c + 4, 0);
            const double v = (i - 1) * h.PlusMinusTime();
            scr.PutTextAlignedAndRefreshRect(x, c + 4, Ps(v), i == 0 ? haLeft : i == 1 ? haCenter : haRight, vaTop);
        }
    }
}

void ZoomDdjAt(TJ_Obj& e, int mouseX, int plotLeft, int plotWidth) {
    // Zooming stops at 32 bits. From 64 the step is 2, otherwise 4, so 256 goes to 64 and then 32.
    const int n = VisibleBits(e);
    if (n <= 32) return;
    const int d = n == 64 ? 2 : 4;
    const double off = std::clamp(static_cast<double>(mouseX - plotLeft), 0.0, static_cast<double>(plotWidth));
    // The click's share of the width picks the bit: halfway across 128 unzoomed bits gives 64, and
    // CentreOn then shows bits 48 to 78.
    const int g = static_cast<int>(std::nearbyint(n * off / std::max(1, plotWidth))) + e.Bit0;
    e.Expand *= d;
    CentreOn(e, g, n / d);
}

void UndoDdjZoom(TJ_Obj& e) {
    if (e.Expand == 1) return;
    const int x = e.Expand;
    // ZoomDdjAt takes a step of 2 only as its last one, so a power of four here means the last
    // step was 4. Expand 32 goes back to 16, then 4, then 1.
    e.Expand /= (x == 4 || x == 16 || x == 64 || x == 256 || x == 1024) ? 4 : 2;
    // The middle is taken from the old range, so the wider view stays around the same bits.
    const int g = (e.Bit0 + e.BitLast) / 2;
    if (e.Expand == 1) {
        e.Bit0 = 0;
        e.BitLast = e.PatternLength() - 1;
        return;
    }
    CentreOn(e, g, VisibleBits(e));
}

void Builg_Any_Jitter_Graph(TJ_Obj& e, TJtrPlots kind, int options, int mouseX, TJitterGraphView& view,
                            const std::function<std::string(const char* key)>& text) {
    if (!view.Screen || view.TimerRunning) return;
    TScanLinesTextScreen& scr = *view.Screen;
    const TJitterHist& total = e.Hist(TJ_Obj::hTotal);
    // A plot without points says what it waits for; one with points is drawn and marked so.
    auto waiting = [&] { DrawJitterWaiting(view, JitterWaitingText(&e)); };
    auto drawn = [&] {
        view.Drawn = true;
        Notify(view);
    };
    auto samples = [&] {
        // The count is that of the total histogram, whichever plot is shown, limited to what an
        // int holds.
        view.WriteLabel(FormatTextWithInt(text("Samples_n"),
                                          static_cast<int>(std::min<int64_t>(total.AllHistPoints(), INT32_MAX))));
    };
    auto single = [&](int which, uint32_t color) {
        const TJitterHist& h = e.Hist(which);
        if (h.AllHistPoints() == 0) return waiting();
        {
            TWholeScreenDrawing drawing(scr);
            PaintHist(h, scr, color, true, true, 0);
        }
        samples();
        drawn();
    };
    // The three histograms of a row in the order the buttons were pressed, the last on top.
    auto composite = [&](std::array<int, 3> which, std::array<uint32_t, 3> colors, int scaleTo) {
        const std::array<int, 3> order{view.OldestBtn, view.PredBtn, view.LastBtn};
        {
            TWholeScreenDrawing drawing(scr);
            // The oldest layer clears the screen and the last one writes the time axis, so neither
            // wipes out another layer.
            for (size_t k = 0; k < 3; ++k) {
                const size_t b = static_cast<size_t>(std::clamp(order[k], 0, 2));
                // With scaleTo set, the rising and falling edges are measured against the peak of
                // all edges: a peak of 25 against 40 reaches 25/40 of the height. Layer 0 is that
                // histogram itself, and 0 already means its own peak.
                const int top = scaleTo >= 0 && b != 0 ? e.Hist(scaleTo).PeakOfHist() : 0;
                PaintHist(e.Hist(which[b]), scr, colors[b], k == 0, k == 2, top);
            }
        }
        drawn();
    };
    switch (kind) {
        case jpRJPJHist: single(TJ_Obj::hRJ, kRJColor); break;
        case jpDDJHist: single(TJ_Obj::hDDJ, kDDJColor); break;
        case jpTJHist: single(TJ_Obj::hTotal, kTJColor); break;
        case jpCompHist:
            if (total.AllHistPoints() == 0) return waiting();
            view.WriteCompositeLabels(text("TJ"), text("RJ_PJ"), text("DDJ"));
            view.SetBtnsColor(kTJColor, kRJColor, kDDJColor);
            composite({TJ_Obj::hTotal, TJ_Obj::hCompRJ, TJ_Obj::hCompDDJ}, {kTJColor, kRJColor, kDDJColor}, -1);
            break;
        case jpCompDDJHist:
            if (e.Hist(TJ_Obj::hDDJ).AllHistPoints() == 0) return waiting();
            view.WriteCompositeLabels(text("All Edges"), text("Rising Edges"), text("Falling Edges"));
            view.SetBtnsColor(kDDJColor, kRiseColor, kFallColor);
            composite({TJ_Obj::hDDJ, TJ_Obj::hDDJRise, TJ_Obj::hDDJFall}, {kDDJColor, kRiseColor, kFallColor},
                      TJ_Obj::hDDJ);
            break;
        case jpDDJvsBit: {
            if (total.AllHistPoints() == 0) return waiting();
            view.WriteCompositeLabels(text("EarlestEdge"), text("UNDO_ZOOM"), text("LatestEdge"));
            view.SetBtnsColor(kEarliestColor, kUndoZoomColor, kLatestColor);
            const TDdjArea a = DdjArea(scr);
            // The zoom changes the bit range before the drawing reads it, and uses the same plot
            // area, so a click lands on the bar under it.
            if (options == 2) ZoomDdjAt(e, mouseX, a.Left, a.Width());
            if (options == 1 && view.LastBtn == 1) UndoDdjZoom(e);
            {
                TWholeScreenDrawing drawing(scr);
                DrawDdjVsBit(e, view, text);
            }
            samples();
            drawn();
            break;
        }
        case jpBERBathtub: break;
    }
}

}  // namespace zs
