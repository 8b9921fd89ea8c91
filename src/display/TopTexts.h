#pragma once
// The small two-row status boxes above the screens: a grid of up to four cells a row, or a small graph
// of a channel acquired but not displayed. Each zone renders into its own bitmap, a cell again only when
// its text, colour or weight changed, so a frame that changes nothing rasterizes nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/TextBitmap.h"

namespace zs {

class TTopTextZone {
public:
    TTopTextZone();

    // --- Cells ---
    // Row 0..1, column below the row's cell count (otherwise an assertion).
    void SetStrVal(int row, int column, const std::string& text);
    const std::string& StrVal(int row, int column) const;
    // The new style: per-cell colours and weights and 1..4 cells a row.
    void SetNewStyle(int cellsRow0, int cellsRow1);
    bool NewStyle() const { return FNewStyle; }
    // A different colour is stored and clears the cell's text, so that the next SetStrVal repaints.
    void SetNewStyleColor(int row, int column, int64_t colour);  // -1: the text colour
    int64_t NewStyleColor(int row, int column) const;
    void SetNewStyleBold(int row, int column, bool bold);
    // The fixed widths of the row's cells until a negative entry; more widths than cells is an assertion.
    void SetNewStyleColWidth(int row, const std::vector<int>& widths);
    // Old style only (the assertion "Не применяется для нового стиля" in the new style).
    void SetWidthOfTheFirstColumn(int w);
    void SetWidthOfTheFirstColumnInSecondRow(int w);
    void SetDefaultBold(bool b);
    int CellsInRow(int row) const { return FColInLines.at(static_cast<size_t>(row)); }

    // --- Zone ---
    void SetSize(int width, int height);
    int Width() const { return FW; }
    int Height() const { return FH; }
    void SetTextOrGraphColor(uint32_t c);
    uint32_t TextOrGraphColor() const { return FTextOrGraphColor; }
    void SetInvisible(bool v);
    bool Invisible() const { return FInvisible; }
    void SetGraphicMode(bool v);
    bool GraphicMode() const { return FGraphicMode; }
    // The cell's rectangle in zone coordinates (right and bottom included) and its text rectangle.
    TPixelRect CellRect(int row, int column) const;
    TPixelRect TextRect(int row, int column) const;
    uint32_t CellColor(int row, int column) const;
    bool CellBold(int row, int column) const;

    // --- The delay timer (the program's timer drives it) ---
    void CreateDelayTimer(int ms);
    void StartDelay();
    bool DelayFinished() const;
    int DelayMs() const { return FDelayMs; }
    // The delay has expired: the timer is off and the callback runs.
    void DelayExpired();
    std::function<void()> DelayTimerCallBackProcedure;
    // Asked to (re)start the program's one-shot timer of this zone.
    std::function<void(int ms)> StartTimer;

    // --- The small graph ---
    void StartNewSignal(int n);
    void PutPoint(double y);
    void SkipPoint() { ++FPointNunber; }
    void EndNewSignal();
    int GraphTop(int column) const { return FTop.at(static_cast<size_t>(column)); }
    int GraphBottom(int column) const { return FBot.at(static_cast<size_t>(column)); }
    int BeginAbsc() const { return FBeginAbsc; }
    int LastAbsc() const { return FLastAbsc; }

    // The rectangle a cell's text is drawn in: its text rectangle, run on over the empty cells after it in
    // its row (a scale such as "149.97 mV/div" is wider than the 59-pixel first cell of a channel zone,
    // whose second cell stays empty at full bandwidth).
    TPixelRect SpanRect(int row, int column) const;

    // --- Drawing ---
    // Renders what changed; returns the cells rasterized (a full repaint counts every cell). Another
    // background than the last one repaints the whole zone.
    int Render(ITextRasterizer* text, uint32_t background);
    const TTextBitmap& Bitmap() const { return FBitmap; }
    uint64_t Revision() const { return FRevision; }

private:
    void CheckCell(int row, int column) const;
    void Invalidate() {
        FFullRepaint = true;
        ++FRevision;
    }
    void InvalidateCell(int row, int column) {
        FCellDirty[static_cast<size_t>(row)][static_cast<size_t>(column)] = true;
        ++FRevision;
    }

    int FBeginAbsc = 1000, FLastAbsc = 500, FLastOrd = 0;
    int FWidthGraph = 0;
    double FHalfOfHeightGraph = 0;
    double FKPerevoda = 0;
    int FPointNunber = 0;
    uint32_t FTextOrGraphColor = 0xFFFFFF;
    std::array<std::array<std::string, 4>, 2> FStrVal;
    std::vector<int> FTop, FBot;
    std::array<std::array<int, 4>, 2> FColumnsSpecWidth{};
    bool FGraphicMode = false;
    bool FInvisible = false;
    bool FNewStyle = false;
    std::array<std::array<int64_t, 4>, 2> FNewStyleColor{};
    std::array<std::array<bool, 4>, 2> FNewStyleBold{};
    std::array<int, 2> FColInLines{2, 2};
    bool FDefaultBold = false;
    int FDelayMs = -1;  // -1: no timer
    bool FDelayRunning = false;
    int FW = 0, FH = 0;
    TTextBitmap FBitmap;
    bool FFullRepaint = true;
    uint32_t FRenderedBackground = 0;
    std::array<std::array<bool, 4>, 2> FCellDirty{};
    std::array<std::array<TPixelRect, 4>, 2> FDrawnSpan{};  // where each cell's text was drawn last
    uint64_t FRevision = 1;
};

enum TTopTextZoneIndex : uint8_t { ttzCh1, ttzCh2, ttzCh3, ttzCh4, ttzAcqTB, ttzTrig, ttzDisplay };
inline constexpr int kTopTextZoneCount = 7;

struct TTopTextPlacement {
    int Left, Width;
};
// Left and width of each zone on the top-text panel.
TTopTextPlacement TopTextZonePlacement(int zone);
// The lefts of the zones on a panel `stripWidth` wide that shows the zones marked: their own places while
// the last zone shown ends inside the panel; on a narrower panel the zones shown follow each other from
// 15 pixels, each after its gap, so that the places of the zones not shown are not lost.
std::array<int, kTopTextZoneCount> TopTextZoneLefts(const std::array<bool, kTopTextZoneCount>& shown, int stripWidth);

// The zones shown of those wanted on a panel `stripWidth` wide, and their lefts. The display zone, the last
// one, shows wherever it ends more than 3 pixels before the panel's end (at its own place: on a panel wider
// than 960), closed up to the zones before it when that lets it in; the others show whenever wanted.
struct TTopTextArrangement {
    std::array<bool, kTopTextZoneCount> Shown{};
    std::array<int, kTopTextZoneCount> Lefts{};
};
TTopTextArrangement ArrangeTopTextZones(const std::array<bool, kTopTextZoneCount>& wanted, int stripWidth);

// The seven zones and what their writers remember.
struct TTopTexts {
    std::array<TTopTextZone, kTopTextZoneCount> Zones;
    bool Initialised = false;
    int LastRunState = -1;
    int LastTriggerState = -1;
    double TriggerFrequency = 0;
    // While a calibration runs the channel zones are hidden; what the channels ask for meanwhile is kept
    // and shown when it ends.
    bool ChannelZonesHeld = false;
    std::array<bool, 4> ChannelZoneShown{true, true, true, true};
    // What a channel zone shows besides its scale and offset: the band, and the second row's own text (the
    // resolution); the band takes the second row's place when it does not fit beside the scale.
    std::array<std::string, 4> ChannelBand;
    std::array<std::string, 4> ChannelSecondRowText;
};

}  // namespace zs
