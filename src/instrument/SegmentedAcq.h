#pragma once
// Segmented acquisition: one acquisition holds up to 1024 short records, each on its own trigger. The
// stream brings, per segment, a trigger stamp, a time offset and the samples; this module keeps the
// per-segment tables, hands each segment's points and trigger time to the channel signals, writes the
// segment timing report, and shows one selected segment or an overlay of a range of segments as a
// density picture (one hit grid per YT screen, drawn by the display through the hooks below).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zs {

struct TInstrumentTier;
class TSignalObj;

// The hit grid of one screen's overlay: 4000 columns (screen quanta) by 1024 rows.
class TSegmOverlayObj {
public:
    static constexpr int kColumns = 4000;
    static constexpr int kRows = 1024;
    TSegmOverlayObj();

    void Clear();
    // Rasterises segments first..last of a segmented signal (a signal that is not segmented adds
    // nothing); segments the signal does not hold are skipped.
    void AddSignalToMe(TSignalObj& o, int first, int last);
    uint32_t Count(int column, int row) const {
        return FGrid[static_cast<size_t>(column) * kRows + static_cast<size_t>(row)];
    }
    bool Invalidated() const { return FInvalidate_DB; }
    void MarkDrawn() { FInvalidate_DB = false; }
    std::string Name;

private:
    void AddSegment(const TSignalObj& o);
    void CountColumn(int column, int a, int b);

    std::vector<uint32_t> FGrid;
    int FCurrentAbscissX = -1;
    int FMinCurrentAbsc = 0;
    int FMaxCurrentAbsc = 0;
    int FLastYCurrentAbsc = 0;
    bool FInvalidate_DB = false;
};

// What the overlay needs of the display; installed by the program. Empty: no screen to draw on.
struct TSegmentOverlayHooks {
    std::function<int()> YTScreenCount;                 // (1)
    std::function<int(int source)> ScreenOfSource;      // 1-based screen of a source (1)
    std::function<bool(int source)> IsSourceDisplayed;  // switched on for display (its enablement)
    // Draws the grid on the overlay layer of the screen (created when missing).
    std::function<void(int screen, TSegmOverlayObj& grid)> DrawOverlay;
    std::function<void(int screen)> DestroyOverlayLayer;
    // The segment timing window, when visible, shows the new report.
    std::function<void(const std::string& report)> RefreshSegmentTimeWindow;
};

struct TSegmentedAcqState {
    static constexpr int kMaxSegments = 1024;
    std::array<uint64_t, kMaxSegments> SegmentStamps{};  // 4 ns ticks of each segment's trigger
    std::array<double, kMaxSegments> SegmentTimeOffsets{};
    int SegmentStampCount = -1;       // index of the last stamp kept
    int CurrentSegmentIndex = -1;     // segment whose samples are being received
    bool CurrentSegmentHeld = false;  // the signals hold the current segment (its samples are kept)
    int IgnoredStamps = 0;            // stamps past the segments the signals can hold
    int IgnoredSegments = 0;          // segments without a stamp or beyond the signals' room
    bool SegmentStopRequested = false;
    bool SingleSegmentShown = false;
    bool NewSegmentedAcquisition = false;
    std::string SegmentReport;
    int OverlayBuilds = 0;  // counts the overlay builds (the segment finder waits for the next one)
    std::array<std::unique_ptr<TSegmOverlayObj>, 4> Overlays;
    TSegmentOverlayHooks Hooks;
};

// The stream side, called by the decoder.
void ResetSegmentTables(TInstrumentTier& st);
void ReceiveSegmentStamp(TInstrumentTier& st, uint64_t ticks);
void StoreSegmentTimeOffset(TInstrumentTier& st, double t);
void StartNextSegment(TInstrumentTier& st);
void FlushCurrentSegment(TInstrumentTier& st);
void FinishSegmentedAcquisition(TInstrumentTier& st);
// Segments a channel signal can hold at its record length (at most 1024).
int SegmentCapacity(const TInstrumentTier& st);

// "   s.mmm uuu nnn" groups of a time (whole seconds right-aligned in 4 places).
std::string SegmentTimeText(double t);
std::string BuildSegmentReport(TInstrumentTier& st, int channel);
void ApplySegmentViewMode(TInstrumentTier& st);
void ShowSegment(TInstrumentTier& st, int index);
bool IsSingleSegmentShown(const TInstrumentTier& st);
void StopAfterSegmentedAcquisition(TInstrumentTier& st);
void BuildSegmentOverlays(TInstrumentTier& st, bool rebuild);
void FreeSegmentOverlays(TInstrumentTier& st, bool keepLayers);

void InstallSegmentedAcquisition(TInstrumentTier& st);

}  // namespace zs
