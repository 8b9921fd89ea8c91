/*
 * Keeps the state of the status boxes above the screens, paints each into its own bitmap and works
 * out where they stand on the panel. Setters store a value and mark either one cell or the whole
 * zone as stale; nothing is drawn until Render, which clears those marks as it repaints. A zone
 * shows either its text cells or a small graph, and the graph is fed in a fixed order:
 * StartNewSignal, then PutPoint or SkipPoint for each sample, then EndNewSignal. The placement
 * functions at the end hold no state and depend only on their arguments.
 */
#include "display/TopTexts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "common/Assert.h"
#include "display/ColorModel.h"

namespace zs {

namespace {

const char* const kOldStyleOnly = "Не применяется для нового стиля";

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2, 53.5 gives 54.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TTopTextZone::TTopTextZone() {
    FStrVal[0] = {"Row nulis", "Column one", "2С0R-2С0R", "3С0R-3С0R"};
    FStrVal[1] = {"1234567890", "ABCDEFGH", "2С1R-2С1R", "3С1R-3С1R"};
    // The colours are zero-initialised, and 0 would mean black; -1 makes a cell follow the zone's
    // text colour.
    for (auto& r : FNewStyleColor) r.fill(-1);
}

void TTopTextZone::CheckCell(int row, int column) const {
    ZS_ASSERT(row >= 0 && row <= 1 && column >= 0 && column < FColInLines[static_cast<size_t>(row)],
              "Top text cell " + std::to_string(row) + "," + std::to_string(column) + " is absent");
}

void TTopTextZone::SetStrVal(int row, int column, const std::string& text) {
    CheckCell(row, column);
    std::string& v = FStrVal[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (v == text) return;
    v = text;
    // In graphic mode the text is only stored. Leaving that mode repaints the whole zone, which is
    // when the text appears.
    if (!FGraphicMode) InvalidateCell(row, column);
}

const std::string& TTopTextZone::StrVal(int row, int column) const {
    CheckCell(row, column);
    return FStrVal[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void TTopTextZone::SetNewStyle(int cellsRow0, int cellsRow1) {
    ZS_ASSERT(cellsRow0 >= 1 && cellsRow0 <= 4 && cellsRow1 >= 1 && cellsRow1 <= 4, "Top text: 1..4 cells a row");
    FNewStyle = true;
    // The counts decide which cells CheckCell accepts, so this call must precede any colour,
    // weight or text for the third and fourth cells.
    FColInLines = {cellsRow0, cellsRow1};
    Invalidate();
}

void TTopTextZone::SetNewStyleColor(int row, int column, int64_t colour) {
    CheckCell(row, column);
    int64_t& c = FNewStyleColor[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (c == colour) return;
    c = colour;
    // Set the colour before the text: a text written first is lost here, and the cell stays blank
    // until the next SetStrVal.
    FStrVal[static_cast<size_t>(row)][static_cast<size_t>(column)].clear();
    InvalidateCell(row, column);
}

int64_t TTopTextZone::NewStyleColor(int row, int column) const {
    CheckCell(row, column);
    return FNewStyleColor[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void TTopTextZone::SetNewStyleBold(int row, int column, bool bold) {
    CheckCell(row, column);
    bool& b = FNewStyleBold[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (b == bold) return;
    b = bold;
    InvalidateCell(row, column);
}

void TTopTextZone::SetNewStyleColWidth(int row, const std::vector<int>& widths) {
    ZS_ASSERT(row >= 0 && row <= 1, "Top text row " + std::to_string(row));
    const int cells = FColInLines[static_cast<size_t>(row)];
    // Cells without an entry keep their earlier width. CellRect stops at the first width of 0, so
    // a fixed width after a zero one has no effect.
    for (size_t i = 0; i < widths.size() && widths[i] >= 0; ++i) {
        ZS_ASSERT(static_cast<int>(i) < cells, "Top text: more widths than cells");
        FColumnsSpecWidth[static_cast<size_t>(row)][i] = widths[i];
    }
    Invalidate();
}

void TTopTextZone::SetWidthOfTheFirstColumn(int w) {
    ZS_ASSERT(!FNewStyle, kOldStyleOnly);
    FColumnsSpecWidth[0][0] = w;
    Invalidate();
}

void TTopTextZone::SetWidthOfTheFirstColumnInSecondRow(int w) {
    ZS_ASSERT(!FNewStyle, kOldStyleOnly);
    FColumnsSpecWidth[1][0] = w;
    Invalidate();
}

void TTopTextZone::SetDefaultBold(bool b) {
    FDefaultBold = b;
    Invalidate();
}

void TTopTextZone::SetSize(int width, int height) {
    if (width == FW && height == FH) return;
    FW = std::max(width, 0);
    FH = std::max(height, 0);
    FWidthGraph = std::max(FW - 4, 0);
    FHalfOfHeightGraph = (FH - 4) / 2.0;
    // 55 marks a graph column without a point. Only added columns get it; the others keep their
    // old graph, and the horizontal scale stays as it was until the next StartNewSignal.
    FTop.resize(static_cast<size_t>(FWidthGraph), 55);
    FBot.resize(static_cast<size_t>(FWidthGraph), 55);
    Invalidate();
}

void TTopTextZone::SetTextOrGraphColor(uint32_t c) {
    if (c == FTextOrGraphColor) return;
    FTextOrGraphColor = c;
    Invalidate();
}

void TTopTextZone::SetInvisible(bool v) {
    if (v == FInvisible) return;
    FInvisible = v;
    Invalidate();
}

void TTopTextZone::SetGraphicMode(bool v) {
    if (v == FGraphicMode) return;
    FGraphicMode = v;
    Invalidate();
}

TPixelRect TTopTextZone::CellRect(int row, int column) const {
    CheckCell(row, column);
    const auto& widths = FColumnsSpecWidth[static_cast<size_t>(row)];
    const int cells = FColInLines[static_cast<size_t>(row)];
    // The k leading cells with a fixed width take S pixels, and the rest share what is left. In a
    // zone 110 wide with a first width of 59, cell 0 is 0..58 and cell 1 is 59..106. Without fixed
    // widths q is 53.5, giving 0..53 and 54..106; neighbours round the same product, so they
    // neither overlap nor leave a gap.
    int k = 0, S = 0;
    while (k < cells && widths[static_cast<size_t>(k)] > 0) S += widths[static_cast<size_t>(k++)];
    const int top = row == 0 ? 4 : FH / 2 + 2;
    TPixelRect r{0, top, 0, top + 12};
    if (column < k) {
        for (int i = 0; i < column; ++i) r.Left += widths[static_cast<size_t>(i)];
        r.Right = r.Left + widths[static_cast<size_t>(column)] - 1;
    } else {
        const double q = static_cast<double>(FW - 3 - S) / (cells - k);
        r.Left = S + RoundHalfEven((column - k) * q);
        r.Right = S + RoundHalfEven((column - k + 1) * q) - 1;
    }
    return r;
}

TPixelRect TTopTextZone::TextRect(int row, int column) const {
    const TPixelRect c = CellRect(row, column);
    // CellRect includes its right edge while drawing excludes it, hence one of the two added
    // pixels. Cells 0..58 and 59..106 give text from 3 to below 60 and from 62 to below 108.
    return {c.Left + 3, c.Top, c.Right + 2, c.Bottom};
}

TPixelRect TTopTextZone::SpanRect(int row, int column) const {
    TPixelRect t = TextRect(row, column);
    const auto& texts = FStrVal[static_cast<size_t>(row)];
    int last = column;
    while (last + 1 < FColInLines[static_cast<size_t>(row)] && texts[static_cast<size_t>(last + 1)].empty()) ++last;
    if (last != column) t.Right = TextRect(row, last).Right;
    // The fixed widths of a cell may reach past the zone (the display zone's 111 + 120 in 150 pixels): its
    // text, and the clearing before it, stop inside the frame.
    t.Right = std::min(t.Right, FW - 1);
    return t;
}

uint32_t TTopTextZone::CellColor(int row, int column) const {
    if (!FNewStyle) return FTextOrGraphColor;
    const int64_t c = NewStyleColor(row, column);
    return c < 0 ? FTextOrGraphColor : static_cast<uint32_t>(c);
}

bool TTopTextZone::CellBold(int row, int column) const {
    CheckCell(row, column);
    // The zone's default bold wins: a cell cannot switch it off for itself.
    return FDefaultBold || (FNewStyle && FNewStyleBold[static_cast<size_t>(row)][static_cast<size_t>(column)]);
}

void TTopTextZone::CreateDelayTimer(int ms) { FDelayMs = ms; }

void TTopTextZone::StartDelay() {
    ZS_ASSERT(FDelayMs >= 0, "Top text zone without a delay timer");
    FDelayRunning = true;
    if (StartTimer) StartTimer(FDelayMs);
}

bool TTopTextZone::DelayFinished() const {
    ZS_ASSERT(FDelayMs >= 0, "Top text zone without a delay timer");
    return !FDelayRunning;
}

void TTopTextZone::DelayExpired() {
    if (!FDelayRunning) return;
    // Cleared before the callback, so that the callback sees the delay as finished and may start a
    // new one. An expiry that arrives with no delay running is ignored.
    FDelayRunning = false;
    if (DelayTimerCallBackProcedure) DelayTimerCallBackProcedure();
}

void TTopTextZone::StartNewSignal(int n) {
    // The 0.001 avoids a division by zero for n = 0 and keeps even point n inside: 106 columns and
    // n = 212 put it at 105.9995, column 105.
    FKPerevoda = FWidthGraph / (n + 0.001);
    std::fill(FTop.begin(), FTop.end(), 55);
    FPointNunber = 0;
    // With the start beyond the end, a signal without points draws nothing. The first point lowers
    // the start through min, and 500 keeps the gap filling off for it in zones narrower than that.
    FBeginAbsc = 1000;
    FLastAbsc = 500;
}

void TTopTextZone::PutPoint(double y) {
    const int x = static_cast<int>(FPointNunber * FKPerevoda);
    ++FPointNunber;
    if (x < 0 || x >= FWidthGraph) return;
    FBeginAbsc = std::min(FBeginAbsc, x);
    // y = 1 is the top of the graph, 0 the middle and -1 the bottom: rows 0, 15 and 30 in a zone
    // 34 high.
    const int o = RoundHalfEven((1 - y) * FHalfOfHeightGraph);
    int& top = FTop[static_cast<size_t>(x)];
    int& bot = FBot[static_cast<size_t>(x)];
    if (top == 55) {
        top = bot = o;
    } else {
        top = std::min(top, o);
        bot = std::max(bot, o);
    }
    // Columns passed over, by sparse or skipped points, get a straight line. From row 4 in column
    // 10 to row 12 in column 14, columns 11 to 13 get 6, 8 and 10.
    if (x > FLastAbsc + 1 && FLastAbsc < FWidthGraph) {
        for (int i = FLastAbsc + 1; i < x; ++i) {
            const int v =
                RoundHalfEven(FLastOrd + (o - FLastOrd) * static_cast<double>(i - FLastAbsc) / (x - FLastAbsc));
            FTop[static_cast<size_t>(i)] = FBot[static_cast<size_t>(i)] = v;
        }
    }
    FLastAbsc = x;
    FLastOrd = o;
}

void TTopTextZone::EndNewSignal() {
    for (int i = FBeginAbsc + 1; i <= FLastAbsc && i < FWidthGraph; ++i) {
        int& top = FTop[static_cast<size_t>(i)];
        int& bot = FBot[static_cast<size_t>(i)];
        int& ptop = FTop[static_cast<size_t>(i - 1)];
        int& pbot = FBot[static_cast<size_t>(i - 1)];
        // Neighbouring columns that do not meet are stretched towards each other so the trace has
        // no breaks: bot = 10 beside ptop = 20 become 15 and 16. This needs the finished extents
        // of both columns, so it runs after the last point.
        if (bot < ptop) {
            bot = (bot + ptop) / 2;
            ptop = bot + 1;
        } else if (top > pbot) {
            top = (pbot + top) / 2;
            pbot = top - 1;
        }
    }
    // PutPoint marks nothing as stale, so the new graph is shown only once this has run.
    Invalidate();
}

int TTopTextZone::Render(ITextRasterizer* text, uint32_t background) {
    if (FBitmap.Width() != std::max(FW, 1) || FBitmap.Height() != std::max(FH, 1)) {
        FBitmap.Resize(std::max(FW, 1), std::max(FH, 1));
        FFullRepaint = true;
    }
    if (background != FRenderedBackground) {
        FRenderedBackground = background;
        FFullRepaint = true;
    }
    int n = 0;
    // A row's cells to draw: each is cleared over the span its text takes now, then the texts are drawn,
    // so that a text run on over an empty neighbour is not cleared by it.
    auto drawCells = [&](int r, const std::array<bool, 4>& which) {
        const size_t row = static_cast<size_t>(r);
        std::array<TPixelRect, 4> spans{};
        for (int c = 0; c < FColInLines[row]; ++c) {
            const size_t k = static_cast<size_t>(c);
            if (!which[k]) continue;
            // Where the text was drawn before too: the pixels between two cells' text rectangles belong to
            // neither of them.
            if (FDrawnSpan[row][k].Width() > 0) FBitmap.FillRect(FDrawnSpan[row][k], background);
            FBitmap.FillRect(spans[k] = SpanRect(r, c), background);
        }
        for (int c = 0; c < FColInLines[row]; ++c) {
            if (!which[static_cast<size_t>(c)]) continue;
            TTextFont f{.Family = "Arial", .PixelHeight = 11};
            f.Bold = CellBold(r, c);
            if (FBitmap.DrawText(text, f, FStrVal[row][static_cast<size_t>(c)], spans[static_cast<size_t>(c)],
                                 ReadableTextColour(CellColor(r, c), background)))
                ++n;
            FDrawnSpan[row][static_cast<size_t>(c)] = spans[static_cast<size_t>(c)];
        }
    };
    if (FFullRepaint) {
        FFullRepaint = false;
        for (auto& r : FCellDirty) r.fill(false);
        FBitmap.Fill(background);
        if (FInvisible) return n;
        // The zone's colours stay what they are set to; what is drawn of them reads on any screen colour.
        const uint32_t ink = ReadableTextColour(FTextOrGraphColor, background);
        FBitmap.RoundRectFrame({0, 0, FW, FH}, 5, ink);
        if (FGraphicMode) {
            for (int x = std::max(FBeginAbsc, 0); x <= FLastAbsc && x < FWidthGraph; ++x) {
                const int top = FTop[static_cast<size_t>(x)], bot = FBot[static_cast<size_t>(x)];
                if (top == 55) continue;
                // The graph sits 2 pixels inside the zone, and its bottom is cut at FH - 2 to stay
                // clear of the frame.
                FBitmap.FillRect({x + 2, top + 2, x + 3, std::min(bot + 3, FH - 2)}, ink);
            }
            return n;
        }
        for (int r = 0; r < 2; ++r) drawCells(r, {true, true, true, true});
        return n;
    }
    // Cell marks can wait here, because leaving either mode forces a full repaint that draws every
    // cell.
    if (FInvisible || FGraphicMode) return n;
    for (int r = 0; r < 2; ++r) {
        // A changed cell, and every cell whose text now runs over a different span (a neighbour it ran
        // over got a text of its own, or lost it).
        std::array<bool, 4> which{};
        bool any = false;
        for (int c = 0; c < FColInLines[static_cast<size_t>(r)]; ++c) {
            const size_t k = static_cast<size_t>(c);
            // The exchange stands first so that the mark is always used up. When the second cell
            // of a channel zone gets a text, the first one's span shrinks from 3..108 to 3..60,
            // and it is redrawn although its own text is the same.
            which[k] = std::exchange(FCellDirty[static_cast<size_t>(r)][k], false) ||
                       !(SpanRect(r, c) == FDrawnSpan[static_cast<size_t>(r)][k]);
            any |= which[k];
        }
        if (any) drawCells(r, which);
    }
    return n;
}

TTopTextPlacement TopTextZonePlacement(int zone) {
    static const std::array<int, kTopTextZoneCount> widths{110, 110, 110, 110, 170, 146, 150};
    static const std::array<int, kTopTextZoneCount> gaps{3, 3, 3, 9, 9, 9, 0};
    // Adding up widths and gaps puts the zones at 15, 128, 241, 354, 473, 652 and 807. An index
    // past the last zone raises a range error from at().
    int left = 15;
    for (int z = 0; z < zone; ++z) left += widths.at(static_cast<size_t>(z)) + gaps[static_cast<size_t>(z)];
    return {left, widths.at(static_cast<size_t>(zone))};
}

std::array<int, kTopTextZoneCount> TopTextZoneLefts(const std::array<bool, kTopTextZoneCount>& shown, int stripWidth) {
    // The same gaps as in TopTextZonePlacement; the two tables have to change together, or
    // closed-up zones would be spaced differently.
    static const std::array<int, kTopTextZoneCount> gaps{3, 3, 3, 9, 9, 9, 0};
    std::array<int, kTopTextZoneCount> lefts{};
    int end = 0;
    for (int z = 0; z < kTopTextZoneCount; ++z) {
        const TTopTextPlacement at = TopTextZonePlacement(z);
        lefts[static_cast<size_t>(z)] = at.Left;
        if (shown[static_cast<size_t>(z)]) end = at.Left + at.Width;
    }
    if (end <= stripWidth) return lefts;
    // With only channel 1, acquisition, trigger and display shown on 800 pixels, their lefts
    // become 15, 128, 307 and 462. The result may still run past the panel; ArrangeTopTextZones
    // checks that for the display zone alone.
    int left = 15;
    for (int z = 0; z < kTopTextZoneCount; ++z) {
        if (!shown[static_cast<size_t>(z)]) continue;
        lefts[static_cast<size_t>(z)] = left;
        left += TopTextZonePlacement(z).Width + gaps[static_cast<size_t>(z)];
    }
    return lefts;
}

TTopTextArrangement ArrangeTopTextZones(const std::array<bool, kTopTextZoneCount>& wanted, int stripWidth) {
    // What the display zone keeps free after it: at its own place (807 + 150) it needs a panel above 960.
    constexpr int kRoomAfterDisplay = 4;
    TTopTextArrangement a{wanted, {}};
    if (a.Shown[ttzDisplay]) {
        const int room = stripWidth - kRoomAfterDisplay;
        a.Lefts = TopTextZoneLefts(a.Shown, room);
        // At 961 pixels the room is 957 and the display zone just fits at 807. At 960 with all
        // seven wanted, closing up gains nothing and it is dropped; with channel 4 off it moves to
        // 688 and stays.
        if (a.Lefts[ttzDisplay] + TopTextZonePlacement(ttzDisplay).Width <= room) return a;
        a.Shown[ttzDisplay] = false;
    }
    // Worked out again without the reserve, since the remaining zones may use the full width and
    // perhaps return to their own places.
    a.Lefts = TopTextZoneLefts(a.Shown, stripWidth);
    return a;
}

}  // namespace zs
