#pragma once
// The segment finder's search: a binary search over the displayed segments in which the user answers,
// stage by stage, whether the anomaly is visible in the segments shown. Answers given while the overlay
// of the previous stage is still being drawn are ignored (the answer lock).
#include <string>

namespace zs {

struct TInstrumentTier;

class TSegmentFinder {
public:
    // first and last: 0-based displayed segments when the search starts.
    TSegmentFinder(int first, int last) : FMinSeg(first), FMaxSeg(last), FMidSeg(first) {}

    enum class TOutcome { Ignored, ShowRange, NoAnomaly, Found };
    // One answer; ShowRange: display ShownFirst()..ShownLast() and call OverlayDrawn() when done.
    TOutcome Answer(bool visible);
    void OverlayDrawn() { FLocked = false; }

    int Stage() const { return FStage; }
    int ShownFirst() const { return FMinSeg; }
    int ShownLast() const { return FMidSeg; }
    int BadIndex() const { return FBadIndex; }
    bool Done() const { return FDone; }
    // "Stage %d", "Search Range %d..%d" (1-based).
    std::string StageText() const;
    std::string RangeText(int first, int last) const;
    // "No abnormal segments" or "Аbnormal segment №%d".
    std::string ResultText() const;

private:
    int FMinSeg, FMaxSeg, FMidSeg;
    int FStage = 0;
    int FBadIndex = -1;
    bool FLocked = false;
    bool FDone = false;
};

// One run of the finder over the segment settings: it shows the overlay of the remembered range, each
// stage's half of it, and at the end gives the range back (with the segment found selected on OK).
class TSegmentFinderSession {
public:
    explicit TSegmentFinderSession(TInstrumentTier& st);
    TSegmentFinder::TOutcome Answer(bool visible);
    // The overlay of the stage was built: answers are taken again.
    void Poll();
    void Finish(bool ok);
    const TSegmentFinder& Finder() const { return FFinder; }
    // "Uses binary search to help you" ... "Search Range %d..%d".
    std::string IntroText() const;

private:
    TInstrumentTier& FSt;
    int FFirst, FLast, FViewMode;
    TSegmentFinder FFinder;
    int FBuildsSeen = 0;
    bool FWaiting = false;
};

}  // namespace zs
