/*
 * Finds one deviating segment by halving a range on the user's yes or no, and drives the overlay
 * display to match. The finder holds the search alone: the candidates run from FMinSeg to FMaxSeg,
 * and the lower part up to FMidSeg is what the user sees. The session writes that part into the
 * segment settings, asks for a new overlay and keeps further answers locked until Poll sees that
 * an overlay was built. Finish must be called at the end, since it puts back the range that the
 * search has overwritten.
 */
#include "instrument/SegmentFinder.h"

#include "framework/HandlerKinds.h"
#include "instrument/AcqSettings.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SegmentedAcq.h"

namespace zs {

TSegmentFinder::TOutcome TSegmentFinder::Answer(bool visible) {
    // The first answer is about the whole range; later ones are about its lower part. With 0..7,
    // yes shows 0..3; no then leaves 4..7 and shows 4..5; yes leaves 4..5 and shows 4..4; no
    // leaves 5, which is Found without being shown alone.
    if (FDone || FLocked) return TOutcome::Ignored;
    if (FStage == 0 && !visible) {
        FDone = true;
        return TOutcome::NoAnomaly;
    }
    if (FStage > 0) {
        if (visible)
            FMaxSeg = FMidSeg;
        else
            FMinSeg = FMidSeg + 1;
        if (FMaxSeg - FMinSeg <= 0) {
            FBadIndex = FMinSeg;
            FDone = true;
            return TOutcome::Found;
        }
    }
    FMidSeg = (FMinSeg + FMaxSeg) / 2;
    ++FStage;
    // Locked until OverlayDrawn, because an answer given now would still refer to the previous
    // picture.
    FLocked = true;
    return TOutcome::ShowRange;
}

std::string TSegmentFinder::StageText() const { return "Stage " + std::to_string(FStage + 1); }

std::string TSegmentFinder::RangeText(int first, int last) const {
    return "Search Range " + std::to_string(first + 1) + ".." + std::to_string(last + 1);
}

std::string TSegmentFinder::ResultText() const {
    if (FBadIndex < 0) return "No abnormal segments";
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    return "\xD0\x90"
           "bnormal segment \xE2\x84\x96" +
           std::to_string(FBadIndex + 1);
}

}  // namespace zs

namespace zs {

namespace {

enum { kViewOverlay = 1, kViewOverSel = 2 };

TRadioSwApplHandler* ViewModeHandler(TInstrumentTier& st) { return st.Instrument.Acq.Handlers.ViewMode; }

void RebuildOverlay(TInstrumentTier& st) {
    // Set before the view is applied: ApplySegmentViewMode passes the flag on as the order to
    // count the overlays afresh, then clears it.
    st.Instrument.Segments.NewSegmentedAcquisition = true;
    ApplySegmentViewMode(st);
}

}  // namespace

// The range and view mode are remembered before the switch to the overlay, so that Finish can
// restore them. FFinder is built from FFirst and FLast, which must stay declared before it.
TSegmentFinderSession::TSegmentFinderSession(TInstrumentTier& st)
    : FSt(st),
      FFirst(GetFirstSegment(st)),
      FLast(GetLastSegment(st)),
      FViewMode(ValueOr(ViewModeHandler(st), 0)),
      FFinder(FFirst, FLast) {
    if (TRadioSwApplHandler* v = ViewModeHandler(st)) v->ChangeValueFromProgram(kViewOverlay);
    ApplySegmentViewMode(st);
}

TSegmentFinder::TOutcome TSegmentFinderSession::Answer(bool visible) {
    const TSegmentFinder::TOutcome r = FFinder.Answer(visible);
    if (r != TSegmentFinder::TOutcome::ShowRange) return r;
    SetFirstSegment(FSt, FFinder.ShownFirst());
    SetLastSegment(FSt, FFinder.ShownLast());
    FSt.Instrument.Segments.NewSegmentedAcquisition = true;
    // The build count is noted before the timer is restarted, so that a build made from then on
    // differs from it and releases the lock.
    FBuildsSeen = FSt.Instrument.Segments.OverlayBuilds;
    FWaiting = true;
    CallHook(FSt.Instrument.Acq.Engine.RestartOverlayTimer);
    return r;
}

void TSegmentFinderSession::Poll() {
    if (FWaiting && FSt.Instrument.Segments.OverlayBuilds != FBuildsSeen) {
        FWaiting = false;
        FFinder.OverlayDrawn();
    }
}

void TSegmentFinderSession::Finish(bool ok) {
    SetFirstSegment(FSt, FFirst);
    SetLastSegment(FSt, FLast);
    if (TRadioSwApplHandler* v = ViewModeHandler(FSt)) {
        // The range is restored on OK and on cancel alike. The found segment is selected only on
        // OK with a result; otherwise the earlier view mode returns. All this precedes the
        // rebuild, which reads these settings.
        if (ok && FFinder.BadIndex() >= 0) {
            v->ChangeValueFromProgram(kViewOverSel);
            SetSelectedSegment(FSt, FFinder.BadIndex());
        } else {
            v->ChangeValueFromProgram(FViewMode);
        }
    }
    RebuildOverlay(FSt);
}

std::string TSegmentFinderSession::IntroText() const {
    return "Uses binary search to help you\r\nlocate a segment that is different.\r\n" +
           FFinder.RangeText(FFirst, FLast);
}

}  // namespace zs
