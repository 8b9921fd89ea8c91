#pragma once
// The result pages of the measurement area: small tables of up to 60 lines and 10 columns, with an
// optional header row, coloured per line or per cell. An analysis owns the contents of its page and
// writes them here; the page lays its cells out as labels and renders them into its own bitmap, each
// label again only when its text or colour changed. The page stack remembers which kinds of page were
// brought to the front most recently, so that annotations and markers follow the page on top. The
// colour-grade legend is one such page.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/ScaleTracking.h"
#include "display/TextBitmap.h"

namespace zs {

struct TDisplayTier;

inline constexpr int kPageMaxLines = 60;
inline constexpr int kPageMaxColumns = 10;
inline constexpr int kPageLineHeight = 16;

struct TResultLine {
    uint32_t FStringColor = 0;  // the whole line, 0 = none
    std::array<uint32_t, kPageMaxColumns> FCellsColor{};
    std::array<std::string, kPageMaxColumns> FValues;
};

// One label of a page: a header (Line 0) or a cell.
struct TPageLabel {
    std::string Name;  // "Lbl_Lin%d_Stb%d" for cells
    int Line = 0;      // 0 header, 1..60 cells
    int Column = 0;
    TPixelRect Rect;  // in page coordinates (before scrolling)
    uint32_t Color = 0;
    bool RightAlign = false;
    std::string Text;  // what the label shows (a cell's stored value reaches it at UpdateAllStrings)
};

// An item of a page's context menu; an empty Name is a separator.
struct TPageMenuItem {
    std::string Caption;
    std::string Name;
    bool Checked = false;
    bool Enabled = true;
    bool Default = false;
};

class TBottomPage : public IScalesPage {
public:
    TBottomPage(std::string name, std::string caption);
    ~TBottomPage() override;
    TBottomPage(const TBottomPage&) = delete;
    TBottomPage& operator=(const TBottomPage&) = delete;

    const std::string& Name() const { return FName; }
    const std::string& Caption() const { return FCaption; }

    // --- The layout ---
    // "Columns=n": n columns, no header row; any other text: the headers, split at the pilcrow, with
    // "¦" and a number giving a header's extra shift; an empty text removes the header row.
    void AllHots(const std::string& text);
    // Comma-separated widths; the left edges are their running sums. An unreadable list is the
    // assertion "Error in Column Width".
    void ColumnWidths(const std::string& text);
    // Comma-separated 0-based columns to right-align.
    void SetRightAlign(const std::string& text);

    // --- The lines (1..60) and columns (0..9); numbers outside are range errors ---
    void WriteCellValue(int line, int column, bool showAtOnce, const std::string& text);
    void SetStringColorBit(int line, uint64_t mask);
    void SetCellColorBit(int line, int column, uint64_t mask);
    void SetCellColor(int line, int column, uint32_t colour);
    void AddNewLine_if_Absent(int line);
    void DeleteStr(int n);
    void ClearAllLines() override;
    void AllLinesCreated() override { FAllLinesWasDestroyed = false; }
    bool AllLinesWasDestroyed() const { return FAllLinesWasDestroyed; }
    void ReBuildPage();
    void UpdateAllStrings();

    // --- Reading ---
    int GetLinesCount() const { return FStrCount + (FWithHot ? 1 : 0); }
    int LineCount() const { return FStrCount; }
    int ColumnCount() const { return FColumn; }
    bool WithHot() const { return FWithHot; }
    bool LineExists(int line) const;
    const std::string& CellValue(int line, int column) const;
    // The colour a cell is drawn in: its line's colour, else its own, else grey $808080.
    uint32_t GetCellColor(int line, int column) const;
    int GetColumnLeft(int column) const { return FColumnLeft.at(static_cast<size_t>(column)); }
    const std::string& GetHot(int column) const { return FHots.at(static_cast<size_t>(column)); }
    int HotShift(int column) const { return FDeltaHotLeft.at(static_cast<size_t>(column)); }
    bool RightAligned(int column) const { return (FRightAlign >> column & 1u) != 0; }
    // The labels of the last rebuild.
    const std::vector<TPageLabel>& Labels() const { return FLabels; }
    const TPageLabel* FindLabel(const std::string& name) const;

    // --- Geometry and drawing ---
    void SetBounds(int left, int top, int width, int height);
    TPixelRect Bounds() const { return FBounds; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    int ContentHeight() const { return GetLinesCount() * kPageLineHeight; }
    // Renders the labels that changed since the last call into the page bitmap (content height, page
    // width); returns the labels rasterized. Another background than the last one repaints every label.
    int Render(ITextRasterizer* text, uint32_t background);
    const TTextBitmap& Bitmap() const { return FBitmap; }
    // Rises with every change the widget must show.
    uint64_t Revision() const { return FRevision; }

    // --- The context menu ---
    // A right click at page coordinates (x, y): the line index (-1 the header row, else 0-based), the
    // column, and the items the owner's OnRightClick put in (none without it).
    std::vector<TPageMenuItem> RightClickAt(int x, int y);
    void PopUpMenuItemChosen(const std::string& name);
    int LineIndexAt(int y) const;
    int ColumnAt(int x) const;
    std::function<void(std::vector<TPageMenuItem>& menu, bool onHeader, int lineIndex, int column)> OnRightClick;
    std::function<void(const std::string& itemName)> OnPopUpMenuItem;

    // --- Owner and page control ---
    // Run by the page control's update before the stored texts reach the labels: the owner may refresh them.
    std::function<void(TBottomPage&)> OnUpdate;
    // Called when the page is destroyed after the user closed it in the page control.
    std::function<void()> ProcedureDuringDestroy;
    void SetCloseFromPageControl(bool v) { FCloseFromPageControl = v; }
    // The line count changed: the page control re-sizes in its automatic mode.
    std::function<void()> PageControlHook;
    void UpdatePageControl() const {
        if (PageControlHook) PageControlHook();
    }
    // Colour of a 64-bit colour-element mask (the signal unit's colour hook); without it the mask's upper
    // half above $FFFFFF gives $8000, others 0. An empty mask is 0.
    std::function<uint32_t(uint64_t)> ColorOfColorBits;
    // Shows the message about a missing earlier line (skipped while empty).
    std::function<void(const std::string&)> ShowMessage;
    TTextFont Font{.Family = "Arial", .PixelHeight = 12};

    // --- IScalesPage ---
    void SetHeaders(const std::string& headers, const std::string& columnWidths) override;
    bool AllLinesDestroyed() const override { return FAllLinesWasDestroyed; }
    void AddLine(uint64_t colourBits, const std::string& name) override;
    // The scales tracking counts its lines from 0, in the order it added them.
    void SetCell(int line, int column, const std::string& text) override {
        WriteCellValue(line + 1, column, false, text);
    }
    void Rebuild() override { ReBuildPage(); }

private:
    uint32_t ColorOfMask(uint64_t mask) const;
    TResultLine& Line(int line);
    static void CheckLine(int line);
    static void CheckColumn(int column);
    void Touch() { ++FRevision; }

    std::string FName;
    std::string FCaption;
    int FColumn = 0;
    bool FWithHot = false;
    std::array<int, kPageMaxColumns> FColumnLeft{};
    std::array<int, kPageMaxColumns> FDeltaHotLeft{};
    std::array<std::unique_ptr<TResultLine>, kPageMaxLines> FResultLines;
    std::array<std::string, kPageMaxColumns> FHots;
    int FStrCount = 0;
    std::vector<TPageLabel> FLabels;
    // What each label showed when last rendered (by index into FLabels); cleared by a rebuild.
    std::vector<std::pair<std::string, uint32_t>> FRendered;
    uint32_t FRenderedBackground = 0;
    bool FCloseFromPageControl = false;
    uint32_t FRightAlign = 0;
    bool FAllLinesWasDestroyed = true;
    TPixelRect FBounds;
    bool FVisible = false;
    TTextBitmap FBitmap;
    uint64_t FRevision = 1;
};

enum TOfMeasResultPage : uint8_t { mrtMarker, mrtHist, mrtMeas, mrtEye, mrtMask, mrtScales, mrtColorGrade, mrtNone };

// The English captions of the kinds, which are also the language keys of their captions.
const char* ResultPageCaptionKey(TOfMeasResultPage kind);

class TPagesStack {
public:
    TPagesStack() { ClearStack(); }
    // The kind of a page caption (the captions in the current language); mrtNone for any other caption.
    TOfMeasResultPage KindOfCaption(const std::string& caption) const;
    void PutPageToTop(const std::string& caption);
    void DeletePage(const std::string& caption);
    void PutKindToTop(TOfMeasResultPage k);
    void DeleteKind(TOfMeasResultPage k);
    void ClearStack() { FStack.fill(mrtNone); }
    bool IsTheMeasAreaPageOnTheTop(TOfMeasResultPage k) const { return FStack[0] == k && k != mrtNone; }
    bool IsTheAnnotVisibleOnTheScreen(TOfMeasResultPage k) const { return IsTheMeasAreaPageOnTheTop(k); }
    // The kind has markers on a screen and no kind nearer the top of the stack has markers on that screen.
    bool IsTheMarkerVisibleOnTheScreen(TOfMeasResultPage k, bool firstMarker) const;
    const std::array<TOfMeasResultPage, 8>& Stack() const { return FStack; }

    // The caption of a kind in the current language (the English key while empty).
    std::function<std::string(const std::string& key)> CaptionText;
    // Whether a kind's markers are on a screen at all, and the screen (1..4, 0 none) they are on.
    std::function<bool(TOfMeasResultPage k, bool firstMarker)> KindHasMarkers;
    std::function<int(TOfMeasResultPage k, bool firstMarker)> KindMarkerScreen;

private:
    std::array<TOfMeasResultPage, 8> FStack{};
};

// The "Color Grade" legend page: the zone colours and the hit-count band of each zone of the grey-scale
// or colour-grade source.
class TGradientDisplay {
public:
    // Run after every acquisition: shows, updates or hides the legend for "SHADOW:GraySclSrc".
    void Check_GradientDisplay(TDisplayTier& st);
    // The display was cleared: the five hit counts are 0 again.
    void Clr() { FNewGradients.fill(0); }
    TBottomPage* Page() const { return FBP; }
    void Forget();
    void Attach(TBottomPage* page) { FBP = page; }
    void SetSource(int sn) { FSrc = sn; }
    void UpdateColorRow(TDisplayTier& st);
    void UpdateCountRow(TDisplayTier& st);
    // The count row's texts for zone maxima h1..h5.
    static std::array<std::string, 5> CountTexts(const std::array<uint32_t, 5>& maxima);

private:
    int FSrc = 0;
    TBottomPage* FBP = nullptr;
    std::array<uint32_t, 5> FNewGradients{};
    std::array<uint32_t, 5> FGradienClrs{};
};

}  // namespace zs
