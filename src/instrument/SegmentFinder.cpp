#include "instrument/SegmentFinder.h"

namespace zs {

TSegmentFinder::TOutcome TSegmentFinder::Answer(bool visible) {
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
    FLocked = true;
    return TOutcome::ShowRange;
}

std::string TSegmentFinder::StageText() const { return "Stage " + std::to_string(FStage + 1); }

std::string TSegmentFinder::RangeText(int first, int last) const {
    return "Search Range " + std::to_string(first + 1) + ".." + std::to_string(last + 1);
}

std::string TSegmentFinder::ResultText() const {
    if (FBadIndex < 0) return "No abnormal segments";
    return "\xD0\x90" "bnormal segment \xE2\x84\x96" + std::to_string(FBadIndex + 1);
}

}  // namespace zs
