// The segment finder's binary search, answer by answer.
#include <gtest/gtest.h>

#include "core/LanguageTexts.h"
#include "framework/HandlerKinds.h"
#include "instrument/AcqSettings.h"
#include "instrument/SegmentFinder.h"
#include "instrument/SegmentedAcq.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

using O = TSegmentFinder::TOutcome;

TEST(SegmentFinder, NarrowsTheRangeToTheAbnormalSegment) {
    // The bounds are zero-based and inclusive. A yes keeps the shown half and a no keeps the rest:
    // 1..10 shows 1..5, yes shows 1..3, no leaves 4..5 and shows 4..4, and a yes on that single
    // segment ends the search.
    TSegmentFinder f(0, 9);  // segments 1..10
    EXPECT_EQ(f.Answer(true), O::ShowRange);
    EXPECT_EQ(f.ShownFirst() + 1, 1);
    EXPECT_EQ(f.ShownLast() + 1, 5);
    // Every new range must be reported as drawn before the next answer counts.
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
    // The literal is split after each hex escape because "b" and "4" are hex digits too and would
    // be read as part of the escape before them.
    EXPECT_EQ(f.ResultText(),
              "\xD0\x90"
              "bnormal segment \xE2\x84\x96"
              "4");
    // Once a segment is found, the search is over and a further answer has no effect.
    EXPECT_EQ(f.Answer(true), O::Ignored);
}

TEST(SegmentFinder, AFirstNoMeansNoAnomaly) {
    // Until the first answer the question covers the whole range, so a no here ends the search at
    // once and BadIndex stays at -1.
    TSegmentFinder f(0, 9);
    EXPECT_EQ(f.Answer(false), O::NoAnomaly);
    EXPECT_EQ(f.ResultText(), "No abnormal segments");
    EXPECT_EQ(f.BadIndex(), -1);
}

TEST(SegmentFinder, OneSegmentAndAnswersWhileDrawingAreIgnored) {
    TSegmentFinder f(6, 6);
    // Even a range of one segment is shown once for confirmation, so it takes two yes answers to
    // find it.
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

// One run over the real settings: the stages show their halves, an answer waits for the overlay of the
// stage, and the end gives the range back.
class SegmentFinderSessionTest : public ::testing::Test {
protected:
    SegmentFinderSessionTest() {
        st.Env().Dialogs = &dialogs;
        InstallModuleHooks(st);
        InitLanguages(st);
        RegisterAllSettings(st);
        exec("Header OFF");
        st.Instrument.UnitReadyFlag = true;
        // The hook only counts, so no timer runs and the tests decide when the overlay is built by
        // calling OverlayTimerFires.
        st.Instrument.Acq.Engine.RestartOverlayTimer = [this] { ++timerRestarts; };
        // The settings count segments from 1 and the getters from 0, so SelectedSeg 2 reads back
        // as 1.
        exec("Acq:Segment:FirstSegm 1;LastSegm 10;ViewMode Off;SelectedSeg 2");
    }
    std::string exec(const std::string& line) { return st.Root().Exec(line, false); }
    // What the main window's overlay timer does when it fires.
    void OverlayTimerFires() { ApplySegmentViewMode(st); }
    std::string Shown() {
        return std::to_string(GetFirstSegment(st) + 1) + ".." + std::to_string(GetLastSegment(st) + 1);
    }

    // Declared before st, which keeps a pointer to it, so that it is destroyed after st.
    test::FakeDialogs dialogs;
    TProgramState st;
    int timerRestarts = 0;
};

TEST_F(SegmentFinderSessionTest, StagesShowTheirHalvesAndOkSelectsTheSegmentFound) {
    TSegmentFinderSession s(st);
    EXPECT_EQ(ValueOr(st.Instrument.Acq.Handlers.ViewMode, -1), 1) << "the search looks at the overlay";
    EXPECT_EQ(s.IntroText(),
              "Uses binary search to help you\r\nlocate a segment that is different.\r\nSearch Range 1..10");
    const struct {
        bool visible;
        O outcome;
        const char* shown;
    } steps[] = {{true, O::ShowRange, "1..5"}, {true, O::ShowRange, "1..3"}, {false, O::ShowRange, "4..4"}};
    for (const auto& step : steps) {
        EXPECT_EQ(s.Answer(step.visible), step.outcome);
        EXPECT_EQ(Shown(), step.shown);
        // Until the overlay of the stage is built, answers are ignored.
        EXPECT_EQ(s.Answer(true), O::Ignored);
        // A poll alone does not release the stage. The overlay has to be built first, and the poll
        // after that lets the next answer through.
        s.Poll();
        EXPECT_EQ(s.Answer(true), O::Ignored);
        OverlayTimerFires();
        s.Poll();
    }
    // One restart for each of the three ranges shown; the ignored answers add none.
    EXPECT_EQ(timerRestarts, 3);
    EXPECT_EQ(s.Answer(true), O::Found);
    s.Finish(true);
    EXPECT_EQ(Shown(), "1..10");
    EXPECT_EQ(exec("Acq:Segment:ViewMode?"), "OVERSEL");
    // Zero-based index 3 is segment 4, the one the steps above narrowed down to.
    EXPECT_EQ(GetSelectedSegment(st), 3);
}

TEST_F(SegmentFinderSessionTest, CancelGivesBackTheViewModeAndTheRange) {
    exec("Acq:Segment:FirstSegm 3;LastSegm 7");
    TSegmentFinderSession s(st);
    // Five segments do not halve evenly and the shown half takes the odd one: 3..7 gives 3..5.
    EXPECT_EQ(s.Answer(true), O::ShowRange);
    EXPECT_EQ(Shown(), "3..5");
    s.Finish(false);
    EXPECT_EQ(Shown(), "3..7");
    // Cancelling in the middle of the search restores what the constructor of the fixture and the
    // line above had set: view mode Off, range 3..7 and selected segment 2, index 1.
    EXPECT_EQ(exec("Acq:Segment:ViewMode?"), "OFF");
    EXPECT_EQ(GetSelectedSegment(st), 1);
}

}  // namespace
}  // namespace zs
