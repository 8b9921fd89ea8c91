// The segment finder's binary search, answer by answer.
#include <gtest/gtest.h>

#include "instrument/SegmentFinder.h"

namespace zs {
namespace {

using O = TSegmentFinder::TOutcome;

TEST(SegmentFinder, NarrowsTheRangeToTheAbnormalSegment) {
    TSegmentFinder f(0, 9);  // segments 1..10
    EXPECT_EQ(f.Answer(true), O::ShowRange);
    EXPECT_EQ(f.ShownFirst() + 1, 1);
    EXPECT_EQ(f.ShownLast() + 1, 5);
    f.OverlayDrawn();
    EXPECT_EQ(f.Answer(true), O::ShowRange);
    EXPECT_EQ(f.ShownLast() + 1, 3);
    f.OverlayDrawn();
    EXPECT_EQ(f.Answer(false), O::ShowRange);
    EXPECT_EQ(f.ShownFirst() + 1, 4);
    EXPECT_EQ(f.ShownLast() + 1, 4);
    f.OverlayDrawn();
    EXPECT_EQ(f.Answer(true), O::Found);
    EXPECT_EQ(f.BadIndex() + 1, 4);
    EXPECT_EQ(f.ResultText(), "\xD0\x90" "bnormal segment \xE2\x84\x96" "4");
    EXPECT_EQ(f.Answer(true), O::Ignored);
}

TEST(SegmentFinder, AFirstNoMeansNoAnomaly) {
    TSegmentFinder f(0, 9);
    EXPECT_EQ(f.Answer(false), O::NoAnomaly);
    EXPECT_EQ(f.ResultText(), "No abnormal segments");
    EXPECT_EQ(f.BadIndex(), -1);
}

TEST(SegmentFinder, OneSegmentAndAnswersWhileDrawingAreIgnored) {
    TSegmentFinder f(6, 6);
    EXPECT_EQ(f.Answer(true), O::ShowRange);
    EXPECT_EQ(f.ShownFirst(), 6);
    EXPECT_EQ(f.ShownLast(), 6);
    EXPECT_EQ(f.Answer(false), O::Ignored);  // the overlay of this stage is not drawn yet
    EXPECT_EQ(f.Stage(), 1);
    f.OverlayDrawn();
    EXPECT_EQ(f.Answer(true), O::Found);
    EXPECT_EQ(f.BadIndex(), 6);
    EXPECT_EQ(f.StageText(), "Stage 2");
}

}  // namespace
}  // namespace zs
