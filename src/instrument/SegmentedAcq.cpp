/*
 * Receives a segmented acquisition, files its segments in the signals and shows them singly,
 * overlaid or both. Through the engine hooks a stamp comes first, then NextSegment opens the
 * segment it belongs to, and the finishing hook writes the last one, makes the report and applies
 * the view. Stamps and segments are counted separately in the shared segment state, and a segment
 * opens only if its stamp is held. ResetSegmentTables must run before a new acquisition, or the
 * numbering goes on from the last one. Overlays are grids of hit counts, one per screen, which are
 * recounted when new data or a new range is flagged and otherwise just reused.
 */
#include "instrument/SegmentedAcq.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "common/DotFormat.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "instrument/AcqPointWriter.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcqStep.h"
#include "instrument/InstrumentTier.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/InstrumentCommands.h"
#include "signal/SettingsCommands.h"
#include "signal/SignalPainter.h"

namespace zs {

namespace {

TSegmentedAcqState& Seg(TInstrumentTier& st) { return st.Instrument.Segments; }
const TSegmentedAcqState& Seg(const TInstrumentTier& st) { return st.Instrument.Segments; }
TAcquisitionState& SegAcq(TInstrumentTier& st) { return st.Instrument.Acq; }

int ViewMode(const TInstrumentTier& st) { return ValueOr(st.Instrument.Acq.Handlers.ViewMode, 0); }

void ForEachChannel(TInstrumentTier& st, const std::function<void(int)>& f) {
    for (int ch = 0; ch < 4; ++ch)
        if (SegAcq(st).AcqChannelMask & (1u << ch)) f(ch);
}

// The lowest channel in the mask stands for all of them where one is enough; -1 means that the
// mask is empty, and callers must check for it.
int FirstChannel(const TInstrumentTier& st) {
    for (int ch = 0; ch < 4; ++ch)
        if (st.Instrument.Acq.AcqChannelMask & (1u << ch)) return ch;
    return -1;
}

// One tick is 4 ns, so 250,000,000 ticks make 1 s.
double TriggerTimeOf(uint64_t ticks) { return static_cast<double>(ticks) * 4e-9; }

}  // namespace

// --- The overlay grid ---------------------------------------------------------------------------------

TSegmOverlayObj::TSegmOverlayObj() : FGrid(static_cast<size_t>(kColumns) * kRows, 0) {}

void TSegmOverlayObj::Clear() {
    std::fill(FGrid.begin(), FGrid.end(), 0u);
    // An emptied grid counts as changed too, so that the old picture is replaced even if no
    // segment is added.
    FInvalidate_DB = true;
}

// Adds one hit to each row from a to b, both included and in either order. Rows are clamped, not
// dropped, so a run beyond an edge counts on the edge row; a column outside the grid is ignored.
// The rows of a column lie next to each other in memory.
void TSegmOverlayObj::CountColumn(int column, int a, int b) {
    if (column < 0 || column >= kColumns) return;
    if (a > b) std::swap(a, b);
    a = std::clamp(a, 0, kRows - 1);
    b = std::clamp(b, 0, kRows - 1);
    uint32_t* c = FGrid.data() + static_cast<size_t>(column) * kRows;
    for (int r = a; r <= b; ++r) ++c[r];
}

void TSegmOverlayObj::AddSegment(const TSignalObj& o) {
    const double vpd = o.VoltNaDelenieAbs();
    // Written this way round so that NaN is refused as well as zero and negative scales.
    if (!(vpd > 0)) return;
    // 128 rows make a division and 1024 rows the full height. Position 0 puts the middle value on
    // row 512, and each unit of position moves it by 128. At 0.1 per division with middle 0, a
    // value of 0.2 falls on 512 + 0.2 * 1280 = 768.
    const double ys = 128 / vpd;
    const double y0 = (o.VerticalPosition() * 0.125 + 0.5) * 1024 - o.Middle_Y_Value() * ys;
    FCurrentAbscissX = -1;
    const int n = o.KolPointsAbs();
    const double* re = o.ReVAW().data() + o.CurrSegmentFirstIndex();
    int lastEnd = 0;
    for (int p = 0; p < n; ++p) {
        const double v = re[p];
        if (v == NoPointValue || !std::isfinite(v)) continue;
        const double xq = std::nearbyint(o.GetX_Quantum_for_PointOfSignal(p));
        // Tested while still a double: NaN fails the first comparison, and a value too large for
        // int is gone before the cast, which would be undefined for it.
        if (!(xq >= 0) || xq >= kColumns) continue;
        const int x = static_cast<int>(xq);
        const int y = static_cast<int>(std::clamp(std::nearbyint(y0 + ys * v), 1.0, 1023.0));
        // A column stays open while points fall into it and just widens its lowest and highest
        // row. It is counted when the trace leaves it, so many points in one column add one hit
        // per row, not one each.
        if (FCurrentAbscissX < 0) {
            FCurrentAbscissX = x;
            FMinCurrentAbsc = FMaxCurrentAbsc = y;
        } else if (x == FCurrentAbscissX) {
            FMinCurrentAbsc = std::min(FMinCurrentAbsc, y);
            FMaxCurrentAbsc = std::max(FMaxCurrentAbsc, y);
        } else if (x < FCurrentAbscissX) {
            // Points out of time order: the column so far is counted and a new one begins.
            CountColumn(FCurrentAbscissX, FMinCurrentAbsc, FMaxCurrentAbsc);
            FCurrentAbscissX = x;
            FMinCurrentAbsc = FMaxCurrentAbsc = y;
        } else {
            // Joins two points that lie columns apart. Each column gets the stretch of the line up
            // to a row ym between its own height and the next, and the next column starts one row
            // further on if the line is steep, so that rows are not counted twice. From column 10,
            // row 100 to column 12, row 118: column 10 is closed at 104, column 11 counts
            // 105..113, and column 12 opens with 114..118.
            const int cx = FCurrentAbscissX, yl = FLastYCurrentAbsc;
            double yprev = yl;
            int prevEnd = 0;
            for (int c = cx + 1; c <= x; ++c) {
                const double yi = yl + static_cast<double>(y - yl) * (c - cx) / (x - cx);
                const int ym = static_cast<int>(std::nearbyint((0.8 * yi + yprev) / 1.8));
                const int e = (yprev + 1 < yi) ? ym + 1 : (yprev - 1 > yi) ? ym - 1 : ym;
                if (c == cx + 1) {
                    CountColumn(cx, std::min(FMinCurrentAbsc, ym), std::max(FMaxCurrentAbsc, ym));
                } else {
                    CountColumn(c - 1, prevEnd, ym);
                }
                prevEnd = e;
                yprev = yi;
            }
            lastEnd = prevEnd;
            FCurrentAbscissX = x;
            // The new column reaches back to where the joining line ended, so the trace has no
            // gap; it is not counted yet, as more points may fall into it.
            FMinCurrentAbsc = std::min(y, lastEnd);
            FMaxCurrentAbsc = std::max(y, lastEnd);
        }
        // The latest point, not the column's extreme, is where the next joining line starts.
        FLastYCurrentAbsc = y;
    }
    // The last column has no later point to close it.
    if (FCurrentAbscissX >= 0) CountColumn(FCurrentAbscissX, FMinCurrentAbsc, FMaxCurrentAbsc);
}

// Reading a segment means making it the signal's current one, so the current segment is noted
// first and put back afterwards. The range is cut to the segments the signal holds; if nothing is
// left, no hits are added.
void TSegmOverlayObj::AddSignalToMe(TSignalObj& o, int first, int last) {
    if (!o.SegmentedSignal()) return;
    const int keep = o.CurrentSegment();
    const int held = o.NumberOfSegment();
    first = std::max(first, 0);
    last = std::min(last, held - 1);
    for (int s = first; s <= last; ++s) {
        o.SetCurrentSegment(s);
        AddSegment(o);
    }
    if (keep < held) o.SetCurrentSegment(keep);
    FInvalidate_DB = true;
}

// --- The stream side ----------------------------------------------------------------------------------

int SegmentCapacity(const TInstrumentTier& st) {
    // The first enabled channel's record length decides for all, or channel 0's if none is
    // enabled. At least one point is assumed, which avoids a division by zero, and the result is
    // at least 1.
    const int ch = std::max(FirstChannel(st), 0);
    const int points = std::max(st.Signal.YT(ch).KolPointsAbs(), 1);
    return std::clamp(kSignalCapacity / points, 1, TSegmentedAcqState::kMaxSegments);
}

// Both counters are the index of the last entry, so -1 means none and the first increment gives
// slot 0. The stamps themselves are left in place, since the counters decide which are valid. A
// pending stop request is kept.
void ResetSegmentTables(TInstrumentTier& st) {
    TSegmentedAcqState& s = Seg(st);
    s.SegmentStampCount = -1;
    s.CurrentSegmentIndex = -1;
    s.CurrentSegmentHeld = false;
    s.IgnoredStamps = 0;
    s.IgnoredSegments = 0;
}

// SegmentStampCount is an index, not a number of stamps. With room for 4 segments, stamps 0 to 3
// are kept; at index 3 the test 3 + 1 >= 4 drops the next one.
void ReceiveSegmentStamp(TInstrumentTier& st, uint64_t ticks) {
    TSegmentedAcqState& s = Seg(st);
    // An instrument that sends more stamps than the record has room for: the extra ones are dropped.
    if (s.SegmentStampCount + 1 >= SegmentCapacity(st)) {
        ++s.IgnoredStamps;
        return;
    }
    ++s.SegmentStampCount;
    // The low 48 bits are the time; anything above them is masked off.
    s.SegmentStamps[static_cast<size_t>(s.SegmentStampCount)] = ticks & 0xFFFFFFFFFFFFull;
    // Cleared so that a segment for which no offset arrives does not take over one from an earlier
    // run.
    s.SegmentTimeOffsets[static_cast<size_t>(s.SegmentStampCount)] = 0;
}

// The offset goes to the newest stamp held, so it has to arrive after its stamp; before the first
// stamp it is dropped.
void StoreSegmentTimeOffset(TInstrumentTier& st, double t) {
    TSegmentedAcqState& s = Seg(st);
    if (s.SegmentStampCount >= 0) s.SegmentTimeOffsets[static_cast<size_t>(s.SegmentStampCount)] = t;
}

// Writes the received points into the current segment. The offset is taken by the segment's own
// index, since stamps may be ahead of segments, and is set before the flush that uses the signals.
// A dropped segment is not held, so its points go nowhere.
void FlushCurrentSegment(TInstrumentTier& st) {
    TSegmentedAcqState& s = Seg(st);
    if (s.CurrentSegmentIndex < 0 || !s.CurrentSegmentHeld) return;
    SetSignalTimeOffsets(st, s.SegmentTimeOffsets[static_cast<size_t>(s.CurrentSegmentIndex)]);
    FlushSegmentBuffers(st);
}

// The order matters: the finished segment is flushed while the index still points to it, then the
// buffers restart for the new one, even if that one will be dropped.
void StartNextSegment(TInstrumentTier& st) {
    TSegmentedAcqState& s = Seg(st);
    if (s.CurrentSegmentIndex >= 0) FlushCurrentSegment(st);
    SegAcq(st).InputBuffers.RestartAll();
    // A segment without its stamp, or one the signals have no room for, is received and dropped.
    if (s.CurrentSegmentIndex + 1 > s.SegmentStampCount) {
        // The index stays on the last segment kept; clearing the held flag stops the next flush
        // from overwriting it with the dropped data.
        s.CurrentSegmentHeld = false;
        ++s.IgnoredSegments;
        return;
    }
    ++s.CurrentSegmentIndex;
    const int k = s.CurrentSegmentIndex;
    const double rt = TriggerTimeOf(s.SegmentStamps[static_cast<size_t>(k)]);
    s.CurrentSegmentHeld = true;
    ForEachChannel(st, [&](int ch) { st.Signal.YT(ch).NewSegmentStartAcq(k, rt); });
}

// The last segment has no successor to flush it, so that happens here; clearing the held flag then
// prevents a second flush. The acquired count is set to at least 1 even when no segment came, and
// the new-data flag must precede the view, which recounts the overlays by it.
void FinishSegmentedAcquisition(TInstrumentTier& st) {
    TSegmentedAcqState& s = Seg(st);
    FlushCurrentSegment(st);
    s.CurrentSegmentHeld = false;
    ForEachChannel(st, [&](int ch) { st.Signal.SignalStatus.SetSigStatus(ch, ssCalculated); });
    const int first = FirstChannel(st);
    if (first >= 0) s.SegmentReport = BuildSegmentReport(st, first);
    SetAcquiredSegmentCount(st, std::max(s.CurrentSegmentIndex + 1, 1));
    s.NewSegmentedAcquisition = true;
    ApplySegmentViewMode(st);
    if (s.SegmentStopRequested) {
        // Cleared before stopping, so that one request stops one run.
        s.SegmentStopRequested = false;
        SetRunControlStop(st);
    }
}

// --- Report -------------------------------------------------------------------------------------------

std::string SegmentTimeText(double t) {
    // Splits seconds into groups of three digits: 1.23456789 gives "   1.234 567 890". The small
    // amounts added before each floor keep rounding errors from losing a unit: 0.999999999999
    // comes out as 1.000 000 000.
    const double whole = std::floor(t + 1e-10);
    double r = (t - whole) * 1000;
    const double ms = std::floor(r + 1e-7);
    r = (r - ms) * 1000;
    const double us = std::floor(r + 1e-4);
    r = (r - us) * 1000;
    const double ns = std::nearbyint(r);
    return FormatDot("%4d.%.3d %.3d %.3d", static_cast<int>(whole), static_cast<int>(ms), static_cast<int>(us),
                     static_cast<int>(ns));
}

std::string BuildSegmentReport(TInstrumentTier& st, int channel) {
    TSignalObj& o = st.Signal.YT(channel);
    std::string r = "Signal: " + o.SignalFullName() + "\r\n";
    const double start = o.StartAcqTime();
    // Seconds and milliseconds are both rounded down, so a start at .9996 prints as .999 and never
    // as four digits.
    const auto secs = static_cast<std::time_t>(std::floor(start));
    std::tm tm{};
    localtime_r(&secs, &tm);
    char when[40];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    const int millis = static_cast<int>(std::floor((start - std::floor(start)) * 1000));
    r += "Start Acquisition Time: " + std::string(when) + FormatDot(".%.3d", millis) + "\r\n\r\n";
    r += "Segment   Trigger Time, s   d Trigger Time, s\r\n";
    r += "---------------------------------------------\r\n";
    const TSegmentedAcqState& s = Seg(st);
    // Stamps may outnumber the segments begun, so the smaller index sets the rows. With both at -1
    // the table has a heading and no rows.
    const int n = std::min(s.CurrentSegmentIndex, s.SegmentStampCount) + 1;
    for (int i = 0; i < n; ++i) {
        const double t = TriggerTimeOf(s.SegmentStamps[static_cast<size_t>(i)]);
        // Numbered from 1, as "Acq:Segment:SelectedSeg" and the segment finder count them.
        r += FormatDot("%4d", i + 1) + "   " + SegmentTimeText(t);
        if (i > 0) r += "   " + SegmentTimeText(t - TriggerTimeOf(s.SegmentStamps[static_cast<size_t>(i - 1)]));
        r += "\r\n";
    }
    // Building the report also refreshes the time window, with the same text that is returned.
    CallHook(s.Hooks.RefreshSegmentTimeWindow, r);
    return r;
}

// --- The view -----------------------------------------------------------------------------------------

void ShowSegment(TInstrumentTier& st, int index) {
    TSegmentedAcqState& s = Seg(st);
    s.SingleSegmentShown = true;
    ForEachChannel(st, [&](int ch) {
        TSignalObj& o = st.Signal.YT(ch);
        if (!o.SegmentedSignal() || o.NumberOfSegment() <= 0) return;
        // Limited for each signal by itself, as their segment counts may differ.
        o.SetCurrentSegment(std::clamp(index, 0, o.NumberOfSegment() - 1));
        if (st.Signal.Hooks.GetSignalLayer) RepaintSignalAndZooms(st.Signal, ch);
    });
}

bool IsSingleSegmentShown(const TInstrumentTier& st) {
    if (!IsAcqModeSegmented(st)) return true;
    return Seg(st).SingleSegmentShown;
}

void ApplySegmentViewMode(TInstrumentTier& st) {
    TSegmentedAcqState& s = Seg(st);
    // Returning here leaves NewSegmentedAcquisition set, so the overlays are still recounted by
    // the first call once the unit is ready.
    if (!st.Instrument.UnitReadyFlag) return;
    const int a = std::min(GetSelectedSegment(st), std::max(s.SegmentStampCount, 0));
    // Mode 0 shows a single segment and frees the overlays, mode 1 shows the overlays alone, and
    // other modes show both.
    const int mode = ViewMode(st);
    if (mode == 0)
        FreeSegmentOverlays(st, false);
    else
        BuildSegmentOverlays(st, s.NewSegmentedAcquisition);
    s.NewSegmentedAcquisition = false;
    if (mode == 1)
        s.SingleSegmentShown = false;
    else
        ShowSegment(st, a);
}

// Does not stop anything at once: the flag is acted on when FinishSegmentedAcquisition runs. The
// text link sends nothing for SendFinishSegments, so there the run simply goes on to its end.
void StopAfterSegmentedAcquisition(TInstrumentTier& st) {
    Seg(st).SegmentStopRequested = true;
    InstrumentRoad(st).Send(&TInstrumentCommands::SendFinishSegments);
}

void BuildSegmentOverlays(TInstrumentTier& st, bool rebuild) {
    TSegmentedAcqState& s = Seg(st);
    const TSegmentOverlayHooks& h = s.Hooks;
    const int first = GetFirstSegment(st), last = GetLastSegment(st);
    const int screens = std::clamp(h.YTScreenCount ? h.YTScreenCount() : 1, 1, 4);
    for (int scr = 1; scr <= screens; ++scr) {
        auto& obj = s.Overlays[static_cast<size_t>(scr - 1)];
        const bool created = !obj;
        if (created) obj = std::make_unique<TSegmOverlayObj>();
        obj->Name = FormatDot("Overlay DB Scr%d", scr);
        // Without new data an existing grid is kept as it is, which saves going through all the
        // segments again; a grid just made is empty and must be filled.
        if (rebuild || created) {
            obj->Clear();
            for (int sn = 0; sn < 12; ++sn) {
                // Without the screen hooks, all sources belong to screen 1 and the signal's own
                // visibility decides.
                const int dest = h.ScreenOfSource ? h.ScreenOfSource(sn) : 1;
                const bool on =
                    h.IsSourceDisplayed ? h.IsSourceDisplayed(sn) : st.Signal.SignalSources.SignalVisible(sn);
                if (dest != scr || !on) continue;
                obj->AddSignalToMe(st.Signal.YT(sn), first, last);
            }
        }
        // If no drawing hook is set, the grid stays marked as changed and is drawn by a later call
        // that has one.
        if (h.DrawOverlay && obj->Invalidated()) {
            h.DrawOverlay(scr, *obj);
            obj->MarkDrawn();
        }
    }
    // Counted even if no grid changed; the segment finder waits for this number to move before it
    // takes the next answer.
    ++s.OverlayBuilds;
}

void FreeSegmentOverlays(TInstrumentTier& st, bool keepLayers) {
    TSegmentedAcqState& s = Seg(st);
    // Goes over all four screens, not just those in use, so that grids left from a larger number
    // of screens are freed too.
    for (int scr = 1; scr <= 4; ++scr) {
        s.Overlays[static_cast<size_t>(scr - 1)].reset();
        if (!keepLayers) CallHook(s.Hooks.DestroyOverlayLayer, scr);
    }
}

void InstallSegmentedAcquisition(TInstrumentTier& st) {
    // The hooks keep this pointer, so the state must not move and must outlive them. AcqHooks has
    // to exist before this call, since its hook is set here too.
    TInstrumentTier* p = &st;
    TAcqEngineHooks& e = st.Instrument.Acq.Engine;
    e.NextSegment = [p] { StartNextSegment(*p); };
    e.StoreSegmentStamp = [p](uint64_t ticks) { ReceiveSegmentStamp(*p, ticks); };
    e.StoreSegmentTimeOffset = [p](double t) { StoreSegmentTimeOffset(*p, t); };
    e.FinishSegmentedAcquisition = [p] { FinishSegmentedAcquisition(*p); };
    e.RestartOverlayTimer = [p] {
        SetMainTimerEnabled(*p, mtOverlayPaint, false);
        SetMainTimerEnabled(*p, mtOverlayPaint, true);
    };
    st.Core.Hooks.StopAfterSegmentedAcquisition = [p] { StopAfterSegmentedAcquisition(*p); };
    st.Core.Hooks.ApplySegmentView = [p] { ApplySegmentViewMode(*p); };
    st.Signal.AcqHooks->Acquisition.FreeSegmentOverlays = [p] { FreeSegmentOverlays(*p, false); };
}

}  // namespace zs
