/*
 * Counts the samples that lie inside the mask polygons, marks them on the error layer and ends a
 * running test when its limit is reached. Two paths lead to the counters: CheckMaskTestRunUntil
 * adds one finished record to the running totals, while TestDatabaseAgainstMask counts the whole
 * database anew on each call. TestPointAgainstMask shares the point lookup with the record path
 * but leaves the counters alone. All of them work on the one TMaskState of the tier, where
 * AcquisitionStarted and AcquisitionFailed carry an acquisition from its start to its evaluation.
 */
#include "integrity/MaskUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/RegularFile.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "display/DisplayPages.h"
#include "display/ParamLayers.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/StatusTexts.h"
#include "framework/HandlerKinds.h"
#include "framework/RootTreeSpider.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "integrity/MaskUnitParts.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

// The test itself: the points of a record or of the database that fall into the mask, counted once an
// acquisition, and the run-until check.

namespace zs {

namespace fs = std::filesystem;
using namespace maskunit;

// The database qualifies while the test is on even if it isn't running; any other source must also
// be under test.
bool IsMaskTestSource(const TIntegrityTier& st, int source) {
    return TestOn(st) && source == Source(st) && (Testing(st) || source == snDB);
}

// The painted errors go together with the numbers, so that the screen doesn't show hits the
// counters no longer hold.
void ClearMaskTestCounters(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    s.Counters = TMaskCounters{};
    s.AcquisitionFailed = false;
    if (TScopeCRT* p = Panel(st)) p->DestroyMaskErrorLayer();
    WriteMaskResults(st);
}

namespace {

// The mask slots a point of the source enters where the screen shows it (0 for none), with its screen
// place; points off the screen's width and absent points enter none.
uint8_t MaskSlotsOfPoint(const TMask_Image& image, const TSignalObj& o, int index, int& X, int& Y) {
    const double v = o.GetZoomPointValue(index);
    // X and Y have their final values only when the result isn't 0; on these early returns they
    // must not be used.
    if (v == NoPointValue) return 0;
    X = NearestInt(o.GetX_Quantum_for_PointOfSignal(index));
    if (X < 0 || X > 4000) return 0;
    // Points above or below the screen are moved to its edge rows instead of being dropped, so a
    // clipped sample still hits a polygon that reaches the edge.
    Y = NearestInt(std::clamp(o.Get_Y_MarkerOfVoltZoom(v), 1.0, 1023.0));
    return image.GetMaskOfPoint(X, Y);
}

// The counts of one acquisition: every point of the source's record once, as it stands when the
// acquisition has ended. The per-point tests of the writing and of every repaint only draw.
void CountAcquisitionAgainstMask(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const int source = Source(st);
    if (!s.Image || !IsYTSignal(source) || st.Signal.SignalStatus.GetSigStatus(source) == ssIsAbsent) return;
    const TSignalObj& o = st.Signal.YT(source);
    TMaskErrorLayer* l = ErrorLayer(st, source);
    for (int i = 0; i < o.KolPointsZoom(); ++i) {
        int X = 0, Y = 0;
        const uint8_t bits = MaskSlotsOfPoint(*s.Image, o, i, X, Y);
        if (bits == 0) continue;
        // Only set here, never cleared, because CheckMaskTestRunUntil reads it after the count.
        s.AcquisitionFailed = true;
        s.Counters.FailedSamples += 1;
        // Overlapping polygons each get the hit, but the sample counts once: bits 5 raise Hits[0],
        // Hits[2] and FailedSamples by 1 each. The sum of Hits can therefore exceed FailedSamples.
        for (int k = 0; k < 8; ++k)
            if (bits & (1u << k)) s.Counters.Hits[static_cast<size_t>(k)] += 1;
        if (l) l->PaintErrorPoint4000(X, Y);
    }
}

}  // namespace

void TestPointAgainstMask(TIntegrityTier& st, int source, int index, int /*weight*/) {
    TMaskState& s = MaskMS(st);
    if (!s.Image || !IsYTSignal(source)) return;
    int X = 0, Y = 0;
    if (MaskSlotsOfPoint(*s.Image, st.Signal.YT(source), index, X, Y) == 0) return;
    if (TMaskErrorLayer* l = ErrorLayer(st, source)) l->PaintErrorPoint4000(X, Y);
}

// The cells already hold accumulated hits, so the failed samples and polygon hits restart from
// zero; adding to the old totals would count the same hits again.
void TestDatabaseAgainstMask(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const TDataBaseObj* db = st.Signal.DataBaseObj();
    if (!db || !db->DB_Open() || !s.Image) return;
    s.Counters.FailedSamples = 0;
    s.Counters.Hits = {};
    // A failed waveform is counted only when a cell with hits lies in the mask.
    s.AcquisitionFailed = false;
    TMaskErrorLayer* l = ErrorLayer(st, snDB);
    const TCustomSignalObj& o = st.Signal.Signal(snDB);
    const int points = std::min(db->PointCount(), std::max(0, o.KolPointsZoom()));
    for (int ps = 0; ps < points; ++ps) {
        const int X = NearestInt(o.GetX_Quantum_for_PointOfSignal(ps));
        // Ends the scan at the right edge, which relies on X not falling as ps grows. Columns left
        // of the screen are only skipped.
        if (X > 4000) break;
        if (X < 0) continue;
        const uint32_t* col = db->Column(ps);
        for (int row = 0; row < kDbRows; ++row) {
            const uint32_t c = col[row];
            if (c == 0) continue;
            const uint8_t bits = s.Image->GetMaskOfPoint(X, row);
            if (bits == 0) continue;
            s.AcquisitionFailed = true;
            // A cell weighs as many samples as it has hits: one with 7 hits in the second polygon
            // adds 7 to FailedSamples and to Hits[1], but paints a single point.
            s.Counters.FailedSamples += c;
            for (int k = 0; k < 8; ++k)
                if (bits & (1u << k)) s.Counters.Hits[static_cast<size_t>(k)] += c;
            if (l) l->PaintErrorPoint4000(X, row);
        }
    }
    s.Counters.FailedWfms = 0;
    UpdateMaskTestResults(st);
    LayOutMaskPage(st);
    WriteMaskResults(st);
}

void CheckMaskTestRunUntil(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    // AcquisitionStarted is required here and cleared at the end, so a repeated call without a new
    // acquisition can't count the same record twice.
    if (!TestOn(st) || !Testing(st) || !s.Image || Source(st) == snDB || !s.AcquisitionStarted) return;
    // Counting comes before the limits are checked, so this acquisition's failed samples can
    // already stop the test.
    CountAcquisitionAgainstMask(st);
    UpdateMaskTestResults(st);
    const TMaskHandlers& h = s.H;
    const TMaskCounters& c = s.Counters;
    const int v = MaskVal(h.RunUntil, 0);
    bool reached = false;
    // A limit below 1 counts as 1. Otherwise 0 would be reached at once, and a negative setting
    // would become a huge number when cast to unsigned.
    auto limit = [](const TIntEditApplHandler* e) {
        return static_cast<uint64_t>(std::max<int64_t>(1, MaskVal(e, int64_t{1})));
    };
    switch (v) {
        case mruFailedWfms: reached = c.FailedWfms >= limit(h.FailWfms); break;
        case mruFailedSmpls: reached = c.FailedSamples >= limit(h.FailSmpls); break;
        case mruWfms: reached = c.TotalWfms >= limit(h.NWfms); break;
        case mruSamples: reached = c.TotalSamples >= limit(h.NSamples); break;
        default: break;
    }
    if (reached) {
        s.H.Testing->ChangeValueFromProgram(false);
        SetRunControlStop(st);
    }
    if (s.AcquisitionFailed) {
        // The action is a set of bits: 1 beeps, 2 saves the waveform and 3 does both. This runs
        // after the stop, so the acquisition that reaches the limit still gets its action.
        const uint64_t action = MaskVal(h.Action, uint64_t{0});
        if (action & 1u) st.Env().DialogService().Beep();
        if (action & 2u) SaveFailedWaveform(st);
    }
    s.AcquisitionFailed = false;
    s.AcquisitionStarted = false;
}

}  // namespace zs
