/*
 * Keeps measurement results as pages of text lines and draws them into a bitmap. Texts and colours
 * go to the line records first; ReBuildPage lays these out as labels, UpdateAllStrings copies
 * later changes into the labels that exist, and Render repaints the labels that differ from what
 * it last drew. A new line or changed column layout therefore shows after ReBuildPage, not before.
 * TPagesStack keeps page kinds in order and decides from it whose markers are hidden, and
 * TGradientDisplay fills a page with the zone colours and densities of a gradient layer.
 */
#include "display/ResultPages.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/Assert.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "display/ColorModel.h"
#include "display/DisplayState.h"
#include "display/DisplayTier.h"
#include "display/ScopeCRT.h"
#include "display/TotalSignalLayer.h"
#include "signal/ScreenElementColors.h"

namespace zs {

namespace {

const std::string kPilcrowText = "\xC2\xB6";
const std::string kBrokenBar = "\xC2\xA6";

// An empty text gives one empty part and "a,,b" gives three, so callers get at least one part. The
// separator must not be empty, because the search advances by its length.
std::vector<std::string> SplitAt(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + sep.size();
    }
}

bool ReadIntList(const std::string& text, std::vector<int>& out) {
    out.clear();
    for (const std::string& part : SplitAt(text, ",")) {
        int v = 0;
        if (!TryStrToInt32(TrimBlanks(part), v)) return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
TBottomPage::TBottomPage(std::string name, std::string caption)
    : FName(std::move(name)), FCaption(std::move(caption)) {}

TBottomPage::~TBottomPage() {
    for (auto& l : FResultLines) l.reset();
    if (FCloseFromPageControl && ProcedureDuringDestroy) ProcedureDuringDestroy();
}

void TBottomPage::CheckLine(int line) {
    if (line < 1 || line > kPageMaxLines) throw std::out_of_range("result page line " + std::to_string(line));
}

void TBottomPage::CheckColumn(int column) {
    if (column < 0 || column >= kPageMaxColumns)
        throw std::out_of_range("result page column " + std::to_string(column));
}

// Takes three forms: "Columns=3" sets the count without a header row, an empty text drops the
// headers but keeps the count, and otherwise the text is split at pilcrows, one header per column.
// A broken bar inside a header starts a pixel shift: "Value¦-5" shows "Value" 5 pixels further
// left.
void TBottomPage::AllHots(const std::string& text) {
    FHots.fill(std::string());
    FDeltaHotLeft.fill(0);
    if (text.rfind("Columns=", 0) == 0) {
        int n = 0;
        if (!TryStrToInt32(TrimBlanks(text.substr(8)), n) || n < 0 || n > kPageMaxColumns)
            throw std::out_of_range("result page columns: " + text);
        FColumn = n;
        FWithHot = false;
    } else if (text.empty()) {
        FWithHot = false;
    } else {
        const std::vector<std::string> hots = SplitAt(text, kPilcrowText);
        if (hots.size() > static_cast<size_t>(kPageMaxColumns)) throw std::out_of_range("result page headers: " + text);
        FColumn = static_cast<int>(hots.size());
        FWithHot = true;
        for (size_t c = 0; c < hots.size(); ++c) {
            std::string h = hots[c];
            const size_t bar = h.find(kBrokenBar);
            if (bar != std::string::npos) {
                int shift = 0;
                if (TryStrToInt32(TrimBlanks(h.substr(bar + kBrokenBar.size())), shift)) FDeltaHotLeft[c] = shift;
                h.erase(bar);
            }
            FHots[c] = h;
        }
    }
    Touch();
}

// Widths become running left edges: "50,70,40" gives 0, 50 and 120, with 160 for the columns after
// them. The last width does not limit its column, since ReBuildPage takes that right edge from the
// page.
void TBottomPage::ColumnWidths(const std::string& text) {
    std::vector<int> w;
    if (!ReadIntList(text, w) || w.size() > static_cast<size_t>(kPageMaxColumns)) ZS_FAIL("Error in Column Width");
    int left = 0;
    FColumnLeft.fill(0);
    for (size_t c = 0; c < w.size(); ++c) {
        FColumnLeft[c] = left;
        left += w[c];
    }
    // Columns beyond the list start where the list ends.
    for (size_t c = w.size(); c < FColumnLeft.size(); ++c) FColumnLeft[c] = left;
    Touch();
}

void TBottomPage::SetRightAlign(const std::string& text) {
    std::vector<int> cols;
    FRightAlign = 0;
    if (TrimBlanks(text).empty()) return;
    if (!ReadIntList(text, cols)) ZS_FAIL("Error in Right Align: " + text);
    for (int c : cols) {
        CheckColumn(c);
        FRightAlign |= 1u << c;
    }
    Touch();
}

bool TBottomPage::LineExists(int line) const {
    return line >= 1 && line <= kPageMaxLines && FResultLines[static_cast<size_t>(line - 1)] != nullptr;
}

// Lines are made on demand, so writers need no separate add. The reference stays good while the
// line exists, even when DeleteStr renumbers it, because only the owning pointers move.
TResultLine& TBottomPage::Line(int line) {
    AddNewLine_if_Absent(line);
    return *FResultLines[static_cast<size_t>(line - 1)];
}

void TBottomPage::AddNewLine_if_Absent(int line) {
    CheckLine(line);
    if (LineExists(line)) return;
    for (int k = 1; k < line; ++k)
        if (!LineExists(k) && ShowMessage)
            ShowMessage("Error - You add " + std::to_string(line) + " Line, but Line " + std::to_string(k) +
                        " is absent");
    FResultLines[static_cast<size_t>(line - 1)] = std::make_unique<TResultLine>();
    FStrCount = std::max(FStrCount, line);
    Touch();
    UpdatePageControl();
}

// The line record takes the text in either case. Without showAtOnce an existing label keeps its
// old text until UpdateAllStrings or ReBuildPage; a cell that has no label yet needs ReBuildPage.
void TBottomPage::WriteCellValue(int line, int column, bool showAtOnce, const std::string& text) {
    CheckColumn(column);
    TResultLine& l = Line(line);
    l.FValues[static_cast<size_t>(column)] = text;
    if (!showAtOnce) return;
    for (TPageLabel& lb : FLabels)
        if (lb.Line == line && lb.Column == column && lb.Text != text) {
            lb.Text = text;
            Touch();
        }
}

// 0 stands for no colour, and GetCellColor then looks further. Without the callback, a mask with a
// bit at 56 or above gives 0x8000 and other masks give 0.
uint32_t TBottomPage::ColorOfMask(uint64_t mask) const {
    if (mask == 0) return 0;
    if (ColorOfColorBits) return ColorOfColorBits(mask);
    return (mask >> 32) > 0xFFFFFFu ? 0x8000u : 0u;
}

void TBottomPage::SetStringColorBit(int line, uint64_t mask) {
    Line(line).FStringColor = ColorOfMask(mask);
    Touch();
}

void TBottomPage::SetCellColorBit(int line, int column, uint64_t mask) {
    SetCellColor(line, column, ColorOfMask(mask));
}

void TBottomPage::SetCellColor(int line, int column, uint32_t colour) {
    CheckColumn(column);
    Line(line).FCellsColor[static_cast<size_t>(column)] = colour;
    Touch();
}

void TBottomPage::DeleteStr(int n) {
    CheckLine(n);
    if (n > FStrCount) return;
    for (int k = n; k < FStrCount; ++k)
        FResultLines[static_cast<size_t>(k - 1)] = std::move(FResultLines[static_cast<size_t>(k)]);
    FResultLines[static_cast<size_t>(FStrCount - 1)].reset();
    --FStrCount;
    ReBuildPage();
    UpdatePageControl();
}

void TBottomPage::ClearAllLines() {
    for (int k = FStrCount; k >= 1; --k) FResultLines[static_cast<size_t>(k - 1)].reset();
    FStrCount = 0;
    FAllLinesWasDestroyed = true;
    ReBuildPage();
    UpdatePageControl();
}

const std::string& TBottomPage::CellValue(int line, int column) const {
    CheckLine(line);
    CheckColumn(column);
    static const std::string empty;
    const auto& l = FResultLines[static_cast<size_t>(line - 1)];
    return l ? l->FValues[static_cast<size_t>(column)] : empty;
}

uint32_t TBottomPage::GetCellColor(int line, int column) const {
    CheckLine(line);
    CheckColumn(column);
    const auto& l = FResultLines[static_cast<size_t>(line - 1)];
    // The line colour wins over the cell colour, and grey is the fallback. As 0 means not set,
    // pure black cannot be chosen at either level.
    if (l && l->FStringColor) return l->FStringColor;
    if (l && l->FCellsColor[static_cast<size_t>(column)]) return l->FCellsColor[static_cast<size_t>(column)];
    return 0x808080u;
}

void TBottomPage::ReBuildPage() {
    FLabels.clear();
    const int W = FBounds.Width();
    std::vector<TPageLabel> labels;
    int nextLeft = W - 10 + 1, nextHotLeft = W - 10 + 1;
    // Columns run from right to left because a column ends one pixel before its right neighbour
    // starts. With W = 200 and left edges 0, 50 and 120, the rectangles are 120..190, 50..119 and
    // 0..49, right ends excluded. Shifted headers keep their own chain of edges, so a header may
    // be wider or narrower than its column.
    for (int c = FColumn - 1; c >= 0; --c) {
        const int left = FColumnLeft[static_cast<size_t>(c)];
        const int right = nextLeft - 1;  // excluded
        const int hotLeft = left + FDeltaHotLeft[static_cast<size_t>(c)];
        if (FWithHot) {
            TPageLabel h;
            h.Name = "Lbl_Hot_Stb" + std::to_string(c);
            h.Line = 0;
            h.Column = c;
            h.Rect = {hotLeft, 0, std::max(hotLeft, nextHotLeft - 1), kPageLineHeight};
            h.Color = 0xFFFFFFu;
            h.Text = FHots[static_cast<size_t>(c)];
            labels.push_back(std::move(h));
        }
        const bool ra = RightAligned(c);
        for (int n = 1; n <= FStrCount; ++n) {
            TPageLabel l;
            l.Name = "Lbl_Lin" + std::to_string(n) + "_Stb" + std::to_string(c);
            l.Line = n;
            l.Column = c;
            const int top = FWithHot ? kPageLineHeight * n : kPageLineHeight * (n - 1);
            l.Rect = {left, top, std::max(left, right - (ra ? 2 : 0)), top + kPageLineHeight};
            l.Color = GetCellColor(n, c);
            l.RightAlign = ra;
            l.Text = CellValue(n, c);
            labels.push_back(std::move(l));
        }
        nextLeft = left;
        nextHotLeft = hotLeft;
    }
    FLabels = std::move(labels);
    // No $00BBGGRR colour equals 0xFFFFFFFF, so each label counts as changed at the next Render,
    // empty ones included. The zero-sized bitmap also forces a fresh background.
    FRendered.assign(FLabels.size(), {std::string(), 0xFFFFFFFFu});
    FBitmap.Resize(0, 0);
    Touch();
}

void TBottomPage::UpdateAllStrings() {
    for (TPageLabel& l : FLabels) {
        if (l.Line == 0) continue;
        const std::string& v = CellValue(l.Line, l.Column);
        const uint32_t c = GetCellColor(l.Line, l.Column);
        if (l.Text != v || l.Color != c) {
            l.Text = v;
            l.Color = c;
            Touch();
        }
    }
}

const TPageLabel* TBottomPage::FindLabel(const std::string& name) const {
    for (const TPageLabel& l : FLabels)
        if (l.Name == name) return &l;
    return nullptr;
}

void TBottomPage::SetBounds(int left, int top, int width, int height) {
    const TPixelRect b{left, top, left + std::max(width, 0), top + std::max(height, 0)};
    if (b == FBounds) return;
    const bool widthChanged = b.Width() != FBounds.Width();
    FBounds = b;
    if (widthChanged) ReBuildPage();
    Touch();
}

namespace {

// A text of block elements only (and blanks) is a swatch that shows a colour, such as a colour-grade
// zone's: it keeps its colour exactly, where a text is made to read on the ground.
bool IsColourSwatch(const std::string& s) {
    bool any = false;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        // Block elements U+2580..U+259F are the UTF-8 bytes E2 96 80 to E2 96 9F. The length test
        // comes first, so a text cut short inside a character is not read past its end.
        if (i + 2 < s.size() && b(i) == 0xE2 && b(i + 1) == 0x96 && b(i + 2) >= 0x80 && b(i + 2) <= 0x9F) {
            any = true;
            i += 3;
            continue;
        }
        return false;
    }
    return any;
}

}  // namespace

// A new size or background repaints everything; otherwise a label is redrawn when its text or
// colour differs from its entry in FRendered, which runs parallel to FLabels. The result counts
// the labels for which DrawText returned true.
int TBottomPage::Render(ITextRasterizer* text, uint32_t background) {
    const int w = std::max(FBounds.Width(), 1), h = std::max(ContentHeight(), 1);
    if (FBitmap.Width() != w || FBitmap.Height() != h || background != FRenderedBackground) {
        FRenderedBackground = background;
        FBitmap.Resize(w, h);
        FBitmap.Fill(background);
        FRendered.assign(FLabels.size(), {std::string(), 0xFFFFFFFFu});
    }
    int n = 0;
    for (size_t i = 0; i < FLabels.size(); ++i) {
        const TPageLabel& l = FLabels[i];
        if (FRendered[i].first == l.Text && FRendered[i].second == l.Color) continue;
        FBitmap.FillRect(l.Rect, background);
        const uint32_t ink = IsColourSwatch(l.Text) ? l.Color : ReadableTextColour(l.Color, background);
        if (FBitmap.DrawText(text, Font, l.Text, l.Rect, ink, l.RightAlign ? taRight : taLeft)) ++n;
        FRendered[i] = {l.Text, l.Color};
    }
    return n;
}

// Indices count from 0, unlike the line numbers used elsewhere here, and -1 is the header row.
// Nothing caps the result, so a click below the last line yields an index past it.
int TBottomPage::LineIndexAt(int y) const {
    if (FWithHot) return y < kPageLineHeight ? -1 : (y - kPageLineHeight) / kPageLineHeight;
    return y / kPageLineHeight;
}

int TBottomPage::ColumnAt(int x) const {
    for (int c = 0; c < FColumn - 1; ++c)
        if (x < FColumnLeft[static_cast<size_t>(c + 1)]) return c;
    return std::max(FColumn - 1, 0);
}

std::vector<TPageMenuItem> TBottomPage::RightClickAt(int x, int y) {
    std::vector<TPageMenuItem> menu;
    if (!OnRightClick) return menu;
    const int line = LineIndexAt(y);
    OnRightClick(menu, FWithHot && line < 0, line, ColumnAt(x));
    return menu;
}

void TBottomPage::PopUpMenuItemChosen(const std::string& name) {
    if (OnPopUpMenuItem) OnPopUpMenuItem(name);
}

void TBottomPage::SetHeaders(const std::string& headers, const std::string& columnWidths) {
    AllHots(headers);
    ColumnWidths(columnWidths);
}

void TBottomPage::AddLine(uint64_t colourBits, const std::string& name) {
    // The number is taken before the first call, since SetStringColorBit creates the line and
    // raises FStrCount.
    const int line = FStrCount + 1;
    SetStringColorBit(line, colourBits);
    WriteCellValue(line, 0, false, name);
}

// ---------------------------------------------------------------------------------------------------
const char* ResultPageCaptionKey(TOfMeasResultPage kind) {
    static const char* const names[] = {"Marker",    "Histogram", "Measure",     "Eye Diagram",
                                        "Mask Test", "Scales",    "Color Grade", "???"};
    return names[std::min<int>(kind, mrtNone)];
}

// Compares with the translated captions when CaptionText is set, else with the keys themselves. An
// unknown caption gives mrtNone, which PutKindToTop and DeleteKind ignore.
TOfMeasResultPage TPagesStack::KindOfCaption(const std::string& caption) const {
    for (int k = 0; k < mrtNone; ++k) {
        const std::string key = ResultPageCaptionKey(static_cast<TOfMeasResultPage>(k));
        if (caption == (CaptionText ? CaptionText(key) : key)) return static_cast<TOfMeasResultPage>(k);
    }
    return mrtNone;
}

void TPagesStack::PutPageToTop(const std::string& caption) { PutKindToTop(KindOfCaption(caption)); }
void TPagesStack::DeletePage(const std::string& caption) { DeleteKind(KindOfCaption(caption)); }

void TPagesStack::PutKindToTop(TOfMeasResultPage k) {
    if (k == mrtNone) return;
    // A kind that is not in the stack starts from the last slot, so the entry there falls out.
    size_t pos = FStack.size() - 1;
    for (size_t i = 0; i < FStack.size(); ++i)
        if (FStack[i] == k) {
            pos = i;
            break;
        }
    // Shifting from the back keeps each entry until it is copied. Raising the third of Marker,
    // Scales, Measure gives Measure, Marker, Scales.
    for (size_t i = pos; i > 0; --i) FStack[i] = FStack[i - 1];
    FStack[0] = k;
}

void TPagesStack::DeleteKind(TOfMeasResultPage k) {
    if (k == mrtNone) return;
    for (size_t i = 0; i < FStack.size(); ++i)
        if (FStack[i] == k) {
            for (size_t j = i; j + 1 < FStack.size(); ++j) FStack[j] = FStack[j + 1];
            return;
        }
}

// Markers of the top page are visible. For other kinds the walk goes from the top down to k and
// stops there, so kinds below k do not hide it. With Histogram above Marker, a Marker on screen 2
// is hidden if either Histogram marker is on screen 2.
bool TPagesStack::IsTheMarkerVisibleOnTheScreen(TOfMeasResultPage k, bool firstMarker) const {
    auto has = [this](TOfMeasResultPage kind, bool first) { return KindHasMarkers && KindHasMarkers(kind, first); };
    auto screen = [this](TOfMeasResultPage kind, bool first) {
        return KindMarkerScreen ? KindMarkerScreen(kind, first) : 0;
    };
    if (k == mrtNone || !has(k, firstMarker)) return false;
    if (IsTheMeasAreaPageOnTheTop(k)) return true;
    const int mine = screen(k, firstMarker);
    // A kind nearer the top with markers on the same screen hides these.
    for (TOfMeasResultPage e : FStack) {
        if (e == k) break;
        if (e == mrtNone) continue;
        for (bool first : {true, false})
            if (has(e, first) && screen(e, first) == mine) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
std::array<std::string, 5> TGradientDisplay::CountTexts(const std::array<uint32_t, 5>& maxima) {
    std::array<std::string, 5> out;
    uint32_t lo = 1;
    for (size_t z = 0; z < maxima.size(); ++z) {
        const uint32_t h = maxima[z];
        if (h == 0) {
            out[z] = "          \xE2\x80\x94";
            lo = 1;
            continue;
        }
        out[z] = lo >= h ? "         " + std::to_string(h) : "   " + std::to_string(lo) + " - " + std::to_string(h);
        lo = h + 1;
    }
    return out;
}

// Without a page both update methods return at once. The zeroed arrays make non-zero colours and
// counts look new for the next page.
void TGradientDisplay::Forget() {
    FBP = nullptr;
    FNewGradients.fill(0);
    FGradienClrs.fill(0);
}

void TGradientDisplay::UpdateColorRow(TDisplayTier& st) {
    TTotalSignalLayer* layer = st.Display.Panel ? st.Display.Panel->GetLayerOfSignal(FSrc) : nullptr;
    if (!FBP || !layer || !layer->GradientInk()) return;
    std::array<uint32_t, 5> c{};
    for (int z = 1; z <= 5; ++z) c[static_cast<size_t>(z - 1)] = layer->GetZoneColors(z) & 0xFFFFFFu;
    if (c == FGradienClrs && !FBP->AllLinesWasDestroyed()) return;
    FGradienClrs = c;
    FBP->AddNewLine_if_Absent(1);
    FBP->SetStringColorBit(2, SignalColorBits(FSrc, false, false));
    for (int col = 1; col <= 5; ++col) {
        // The zone colour is $00BBGGRR, as every colour of a page is: the bar takes it as it stands.
        FBP->SetCellColor(1, col, c[static_cast<size_t>(col - 1)]);
        // The bar consists of block elements, so IsColourSwatch accepts it and Render uses the
        // zone colour unadjusted.
        FBP->WriteCellValue(
            1, col, false,
            "\xE2\x96\x84\xE2\x96\x84\xE2\x96\x84\xE2\x96\x84\xE2\x96\x84\xE2\x96\x84\xE2\x96\x84\xE2\x96\x84");
        FBP->WriteCellValue(2, col, false, "          \xE2\x80\x94");
    }
    FBP->AllLinesCreated();
}

void TGradientDisplay::UpdateCountRow(TDisplayTier& st) {
    TTotalSignalLayer* layer = st.Display.Panel ? st.Display.Panel->GetLayerOfSignal(FSrc) : nullptr;
    if (!FBP || !layer || !layer->GradientInk()) return;
    std::array<uint32_t, 5> h{};
    for (int z = 1; z <= 5; ++z) h[static_cast<size_t>(z - 1)] = layer->GetMaxZoneDensity(z);
    if (h == FNewGradients) return;
    FNewGradients = h;
    const auto texts = CountTexts(h);
    for (int col = 1; col <= 5; ++col) FBP->WriteCellValue(2, col, false, texts[static_cast<size_t>(col - 1)]);
}

}  // namespace zs
