// The slots and their check lists, the recount after an acquisition, the result table, the statistics,
// the annotations and definition lines, the pop-up menu and the remote answers of "Meas:Res".
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

#include "MeasFixture.h"
#include "analysis/Measurements.h"
#include "common/Assert.h"
#include "common/NetGuard.h"
#include "core/RemoteServer.h"
#include "signal/ScreenElementColors.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::Trapezoid;

// One point is 1 ns in these records, so a period of 1000 points reads as 1.000 µs. On the screen
// the 10000 points span 4000 X quanta, 0.4 quantum a point.
constexpr int kEvalPoints = 10000;

// Starts each test with the trapezoid T on Ch1, the display in Param mode and answers without
// headers, so that a test can compare bare values. T is declared after the constructor but is
// already initialised when the constructor's body uses it.
class MeasEvaluationTest : public test::MeasFixture {
protected:
    MeasEvaluationTest() {
        headerOff();
        Wave(Ch1, kEvalPoints, T);
        exec("Meas:Display Param");
    }
    // A new acquisition of Ch1 with another period.
    void Acquire(int period) {
        // Works on a copy, so T keeps its own period for later waves. The period is in points:
        // 1250 gives 1.250 µs.
        Trapezoid t = T;
        t.P = period;
        Wave(Ch1, kEvalPoints, t);
        RecalcMeasurementsAfterAcquisition(state);
    }
    // Row 0 of the table is the heading and column 0 the row name, so slot k is shown in row k +
    // 1.
    const std::string& cell(int row, int col) { return meas().Table.Cell(row, col); }
    Trapezoid T;
};

// Numbers 0 to 10 are eleven parameters for ten slots. Adding the last one drops the Period from
// slot 0 and moves the others down, so Freq comes first and BurstWidth last.
TEST_F(MeasEvaluationTest, TheEleventhParameterEvictsTheOldestAndADuplicateIsNotAdded) {
    for (int n = 0; n <= 10; ++n) Tick(Ch1, tpgXParams, n);
    ASSERT_EQ(meas().Count, 10);
    EXPECT_EQ(slot(0).ParamsNumber(), xpFrequency);
    EXPECT_EQ(slot(9).ParamsNumber(), xpBurstWidth);
    // The check list follows the slots as a bit mask: bits 1 to 10 are set and bit 0, the evicted
    // Period, is cleared again, which makes 0x7FE.
    EXPECT_EQ(src(Ch1).Lists[tpgXParams]->GetValueForProgram(), 0x7FEu);
    AddMeasParameter(state, Ch1, tpgXParams, xpFrequency);
    EXPECT_EQ(meas().Count, 10);
    EXPECT_TRUE(MeasSlotsFull(state));
    EXPECT_TRUE(IsMeasuredAlready(state, tpgXParams, xpBurstWidth, Ch1));
    EXPECT_FALSE(IsMeasuredAlready(state, tpgXParams, xpPeriod, Ch1));
}

TEST_F(MeasEvaluationTest, RemovingASlotMovesTheLaterSlotsWithTheirLimitGroups) {
    std::vector<int> resets;
    std::vector<std::pair<int, int>> moves;
    meas().Hooks.ResetLimitSlot = [&](int k) { resets.push_back(k); };
    meas().Hooks.MoveLimitSlot = [&](int from, int to) { moves.emplace_back(from, to); };
    for (int n : {ypMax, ypMin, ypTop, ypBase, ypMean}) Tick(Ch1, tpgYParams, n);
    EXPECT_EQ(resets, (std::vector<int>{0, 1, 2, 3}));
    RecalcMeasurementsAfterAcquisition(state);
    // The parameter added last is the annotated one, here slot 4.
    EXPECT_EQ(meas().AnnotatedSlot, 4);
    Tick(Ch1, tpgYParams, ypTop, false);
    ASSERT_EQ(meas().Count, 4);
    // Slot 2 goes, so 3 moves to 2 and then 4 to 3. The ascending order matters: moving 4 first
    // would overwrite limit group 3 before it had been moved.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 2}, {4, 3}}));
    EXPECT_EQ(slot(2).ParamsNumber(), ypBase);
    EXPECT_EQ(slot(3).ParamsNumber(), ypMean);
    EXPECT_EQ(slot(3).StatOfParam()->NumberOfMeasures(), 3);
    // The annotation stays with its parameter, not with the slot number: the Mean was in slot 4
    // and is now in slot 3. The slot left free at the end must be null.
    EXPECT_EQ(meas().AnnotatedSlot, 3);
    EXPECT_EQ(meas().Slots[4], nullptr);
    // Removing what is not measured is an internal fault, except while settings are re-applied.
    EXPECT_THROW(RemoveMeasParameter(state, Ch1, tpgYParams, ypTop), EAssertionFailed);
    env().ReapplyAllSettings = true;
    EXPECT_NO_THROW(RemoveMeasParameter(state, Ch1, tpgYParams, ypTop));
    env().ReapplyAllSettings = false;
}

TEST_F(MeasEvaluationTest, RowNamesNameTheSources) {
    exec("Meas:Ch3:Source2 Ch1");
    Wave(snCh2, kEvalPoints, T);
    exec("Meas:Ch1:Source2 Ch2");
    Tick(snCh3, tpgDualSignGain, 0);
    Tick(Ch1, tpgDualSignDelay, 0);
    Tick(Ch1, tpgXParams, xpPeriod);
    // The order of the sources depends on the group. The gain of Ch3 with Ch1 as second source is
    // named second over first, while a delay is named first minus second. A parameter of a single
    // source has it in brackets.
    EXPECT_EQ(MeasParamRowName(state, 0), "Gain  Ch1 / Ch3");
    EXPECT_EQ(MeasParamRowName(state, 1), "Delay 1R-1R  Ch1-Ch2");
    EXPECT_EQ(MeasParamRowName(state, 2), "Period (Ch1)");
    EXPECT_EQ(MeasParamNamesList(state), "\"Gain  Ch1 / Ch3\",\"Delay 1R-1R  Ch1-Ch2\",\"Period (Ch1)\"");
    exec("Meas:Display Off");
    EXPECT_EQ(MeasParamNamesList(state), "");
}

// The same two slots are read in both layouts. Param display has two columns, and its three rows
// are the heading and one row a slot. Statistic display has seven, the first of them with an empty
// heading above the row names.
TEST_F(MeasEvaluationTest, TheResultTableInParamAndInStatisticDisplay) {
    Tick(Ch1, tpgXParams, xpPeriod);
    Tick(Ch1, tpgXParams, xpRiseTime);
    RecalcMeasurementsAfterAcquisition(state);
    const TMeasResultTable& t = meas().Table;
    EXPECT_EQ(t.HeaderText(), "Columns=2");
    EXPECT_EQ(t.ColumnWidths(), (std::vector<int>{155, 100}));
    ASSERT_EQ(t.RowCount(), 3);
    EXPECT_EQ(cell(1, 0), "Period (Ch1)");
    EXPECT_EQ(cell(1, 1), "1.000 \xC2\xB5s");
    EXPECT_EQ(cell(2, 1), "8.000 ns");
    EXPECT_EQ(t.RowColorBits(1), SignalColorBits(Ch1, false, true));

    exec("Meas:Display Statistic");
    // The headings are separated by a pilcrow, written as its two UTF-8 bytes. The literal is
    // split before "Current" because a hex escape takes in every hex digit after it, and the C
    // would become part of the escape.
    EXPECT_EQ(t.HeaderText(),
              "\xC2\xB6"
              "Current\xC2\xB6Total Wfms   \xC2\xB6Minimum\xC2\xB6Maximum\xC2\xB6Mean\xC2\xB6Std Deviation");
    EXPECT_EQ(t.ColumnWidths().size(), 7u);
    // Param display fed the statistics too.
    EXPECT_EQ(slot(0).StatOfParam()->n(), 1);
    // Drops the value counted in Param display, so that the next acquisition is number one in the
    // figures below.
    exec("Meas:ClrStatistics");
    Acquire(1000);
    // One value: no standard deviation yet.
    EXPECT_EQ(cell(1, 2), "    1");
    EXPECT_EQ(cell(1, 3), "1.000 \xC2\xB5s");
    EXPECT_EQ(cell(1, 5), "1.000 \xC2\xB5s");
    EXPECT_EQ(cell(1, 6), "Undefined");
    Acquire(1250);
    EXPECT_EQ(cell(1, 1), "1.250 \xC2\xB5s");
    EXPECT_EQ(cell(1, 2), "    2");
    EXPECT_EQ(cell(1, 3), "1.000 \xC2\xB5s");
    EXPECT_EQ(cell(1, 4), "1.250 \xC2\xB5s");
    EXPECT_EQ(cell(1, 5), "1.125 \xC2\xB5s");
    // The deviation is that of a sample, divided by n - 1: 1.000 and 1.250 µs each lie 0.125 µs
    // from their mean 1.125 µs, and the root of 2 * 0.125² / 1 is 0.1768 µs.
    EXPECT_EQ(cell(1, 6), "176.8 ns");

    // With the limit test on, an active slot's extremes belong to the test, the others read N / A.
    auto* testOn = root().AddOnOffCommand("Limit:TestOn", false, nullptr, nullptr);
    // Limit group 1 belongs to slot 0. Only that group is made active, so row 1 is under test and
    // row 2 is not.
    root().AddOnOffCommand("Limit1:Activ", true, nullptr, nullptr);
    int runs = 0;
    meas().Hooks.RunLimitTest = [&] { ++runs; };
    testOn->ChangeValueFromProgram(true);
    // The headings depend on the limit test, so the table is filled again after the switch. The
    // literal below is split before "Failures" because F is a hex digit too.
    FillMeasResultTable(state);
    EXPECT_NE(t.HeaderText().find("Tested Wfms\xC2\xB6"
                                  "Failures"),
              std::string::npos);
    Acquire(1000);
    EXPECT_EQ(runs, 1);
    // The tested row's minimum is left empty here, since the hook that stands in for the limit
    // test only counts its calls. The untested row keeps its count, 3 acquisitions since the
    // clearing.
    EXPECT_EQ(cell(1, 3), "");
    EXPECT_EQ(cell(2, 3), "N / A");
    EXPECT_EQ(cell(2, 4), "N / A");
    EXPECT_EQ(cell(2, 2), "    3");
}

// A flat record has no crossings and so no period. The current value reads as undefined, the count
// stays at zero and the four columns from minimum to standard deviation have nothing to show.
TEST_F(MeasEvaluationTest, AStatisticsRowWithoutValues) {
    Tick(Ch1, tpgXParams, xpPeriod);
    exec("Meas:Display Statistic");
    Wave(Ch1, kEvalPoints, [](int) { return 0.5; });
    RecalcMeasurementsAfterAcquisition(state);
    EXPECT_EQ(cell(1, 1), "  Undefined");
    EXPECT_EQ(cell(1, 2), "0");
    for (int c = 3; c <= 6; ++c) EXPECT_EQ(cell(1, c), "N / A");
}

TEST_F(MeasEvaluationTest, RemoteAnswersOfMeasRes) {
    exec("Meas:Display Off");
    EXPECT_EQ(exec("Meas:Res? 1"), "Measure OFF");
    exec("Meas:Display Param");
    // Without any slot the answer is the same as with the display off.
    EXPECT_EQ(exec("Meas:Res? 1"), "Measure OFF");
    Tick(Ch1, tpgXParams, xpPeriod);
    Tick(Ch1, tpgXParams, xpRiseTime);
    RecalcMeasurementsAfterAcquisition(state);
    EXPECT_EQ(exec("Meas:Res? 1"), "1.000 \xC2\xB5s");
    EXPECT_EQ(exec("Meas:Res:2?"), "8.000 ns");
    // The command is matched without regard to case, also when it comes through the remote entry
    // point.
    EXPECT_EQ(ExecRemoteCommand(state, "meas:res? 2"), "8.000 ns");
    // With two slots only 1 and 2 are valid. Text, an empty argument, a fraction and a number too
    // large for a 32-bit int must get the same answer as one out of range.
    for (const char* bad : {"3", "0", "-1", "x", "", "99999999999", "1.5"})
        EXPECT_EQ(exec(std::string("Meas:Res? ") + bad), "INVALID NUMBER OF PARAMETER") << bad;
    // The fields after the colon exist only in Statistic display; in Param display they are
    // refused even for a valid slot.
    EXPECT_EQ(exec("Meas:Res? 1:mean"), "NO STATISTIC OF MEASUREMENTS");
    // Every line of the list ends with its line break, the last one too, also among other queries.
    EXPECT_EQ(exec("Meas:Res? LIST"), "\r\n1  Period (Ch1)\r\n2  Rise Time (Ch1)\r\n");
    EXPECT_EQ(exec("Meas:Display?;:Meas:Res? LIST"), "PARAM;\r\n1  Period (Ch1)\r\n2  Rise Time (Ch1)\r\n");
    exec("Header ON");
    EXPECT_EQ(exec("Meas:Res? LIST"), "MEAS:RES:LIST \r\n1  Period (Ch1)\r\n2  Rise Time (Ch1)\r\n");
    exec("Header OFF");
    // The set form answers nothing.
    EXPECT_EQ(exec("Meas:Res 1"), "");

    // Cleared and measured once, the slot has exactly one value: mean and minimum equal it, and
    // the standard deviation is undefined. The counts come without the padding they have in the
    // table.
    exec("Meas:Display Statistic");
    exec("Meas:ClrStatistics");
    RecalcMeasurementsAfterAcquisition(state);
    EXPECT_EQ(exec("Meas:Res? 1:Median"), "BAD STATISTIC PARAMETER");
    EXPECT_EQ(exec("Meas:Res? 1:mean"), "1.000 \xC2\xB5s");
    EXPECT_EQ(exec("Meas:Res? 1:Minimum"), "1.000 \xC2\xB5s");
    EXPECT_EQ(exec("Meas:Res? 1:StdDev"), "  Undefined");
    EXPECT_EQ(exec("Meas:Res? 1:Wfm"), "1");
    EXPECT_EQ(exec("Meas:Res? 1:TestWfm"), "0");
    EXPECT_EQ(exec("Meas:Res? 1:Fail"), "0");
    Acquire(1250);
    // The field names ignore case, and "Max" is taken as well as the long "Minimum" above.
    EXPECT_EQ(exec("Meas:Res? 1:STDDEV"), "176.8 ns");
    EXPECT_EQ(exec("Meas:Res? 1:Max"), "1.250 \xC2\xB5s");

    exec("Header ON");
    EXPECT_EQ(exec("Meas:Res? 1"), "MEAS:RES:1 1.250 \xC2\xB5s");
    // With headers on, an error answer is prefixed with the queried path as well.
    EXPECT_EQ(exec("Meas:Res? 9"), "MEAS:RES:9 INVALID NUMBER OF PARAMETER");
}

// Only the change to Off has these effects; the change to Statistic before it must leave the limit
// test running. The active flag of limit group 2 is cleared too, although only slot 0 is in use.
TEST_F(MeasEvaluationTest, TheDisplayOffClosesThePageRestartsTheStatisticsAndEndsTheLimitTest) {
    int opened = 0, closed = 0, released = 0;
    meas().Hooks.OpenMeasurePage = [&] { ++opened; };
    meas().Hooks.CloseMeasurePage = [&] { ++closed; };
    meas().Hooks.ReleaseJitterHistograms = [&] { ++released; };
    auto* testOn = root().AddOnOffCommand("Limit:TestOn", true, nullptr, nullptr);
    auto* activ = root().AddOnOffCommand("Limit2:Activ", true, nullptr, nullptr);
    exec("Meas:Display Statistic");
    EXPECT_GE(opened, 1);
    EXPECT_TRUE(testOn->GetValueForProgram());
    Tick(Ch1, tpgXParams, xpPeriod);
    RecalcMeasurementsAfterAcquisition(state);
    ASSERT_EQ(slot(0).StatOfParam()->n(), 1);
    exec("Meas:Display Off");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(meas().Table.Opened);
    EXPECT_EQ(slot(0).StatOfParam()->n(), 0);
    EXPECT_FALSE(testOn->GetValueForProgram());
    EXPECT_FALSE(activ->GetValueForProgram());
    // Nothing is measured while it is off.
    Acquire(1250);
    // The acquisition after the switch must not feed the statistics, and the controls of the
    // measurements are disabled.
    EXPECT_EQ(slot(0).StatOfParam()->n(), 0);
    EXPECT_TRUE(src(Ch1).Method->Disabled());
    EXPECT_TRUE(meas().H.DisplSrc->Disabled());
}

// The page is already gone when the user closes it, so the display mode must follow without the
// close hook being called again.
TEST_F(MeasEvaluationTest, ClosingThePageByHandSwitchesTheDisplayOff) {
    int closed = 0;
    meas().Hooks.CloseMeasurePage = [&] { ++closed; };
    MeasurePageClosedByUser(state);
    EXPECT_EQ(GetMeasDisplayMode(state), mdOff);
    EXPECT_EQ(closed, 0);
}

TEST_F(MeasEvaluationTest, ARecountWithSeveralFlagsSetDoesTheWorkOfEach) {
    // Pulses with an overshoot: Top and Base by histogram and by minimum and maximum differ, and
    // with them the thresholds of the rise time.
    auto pulses = [this](int i) { return i % 1000 == T.o + T.tr ? 1.2 : T(i); };
    Wave(Ch1, kEvalPoints, pulses);
    // In Single mode an acquisition does not recount by itself, so the second recount below can
    // come only from the changed settings.
    exec("Meas:Mode Single");
    Tick(Ch1, tpgXParams, xpRiseTime);
    RecalcMeasurementsAfterAcquisition(state);
    const double byHistogram = slot(0).Resultat();
    EXPECT_NEAR(byHistogram, 8e-9, 1e-18);

    // From the panel: another level method and another left margin before the next acquisition.
    src(Ch1).Method->SwitchValueFromSwitcher(mmeMinMax);
    // 10 ns are 10 points, and at 0.4 quantum a point that is quantum 4.
    src(Ch1).LeftMarker->SetValueFromSwitcher(10e-9);  // the panel takes a time: X quantum 4
    ASSERT_EQ(src(Ch1).LeftMarker->GetValueForProgram(), 4);
    // Both flags must be pending at once, otherwise the recount would not be tried with several of
    // them. The one recount has to serve both and clear them.
    ASSERT_TRUE(meas().Define.TopBottomChanged(Ch1) && meas().Define.MarginsChanged(Ch1));
    RecalcMeasurementsAfterAcquisition(state);
    const double flagged = slot(0).Resultat();
    EXPECT_FALSE(meas().Define.TopBottomChanged(Ch1) || meas().Define.MarginsChanged(Ch1));

    // The same as a full recount with these settings.
    RecountSourceMeasurements(state, Ch1, 3);
    EXPECT_DOUBLE_EQ(flagged, slot(0).Resultat());
    // Guards the comparison above: if the new settings did not change the rise time, a recount
    // that ignored the flags would pass as well.
    EXPECT_GT(std::fabs(flagged - byHistogram), 1e-10);
}

// A newly ticked parameter is measured once even in Single mode. The record with 1250 points then
// leaves the value alone until SingleMeas has been given and the next recalculation runs. The
// button is enabled only in this mode.
TEST_F(MeasEvaluationTest, SingleModeRecountsOnlyWhenAsked) {
    exec("Meas:Mode Single");
    EXPECT_FALSE(meas().H.SingleMeas->Disabled());
    Tick(Ch1, tpgXParams, xpPeriod);
    RecalcMeasurementsAfterAcquisition(state);
    Acquire(1250);
    EXPECT_EQ(exec("Meas:Res? 1"), "1.000 \xC2\xB5s");
    exec("Meas:SingleMeas");
    RecalcMeasurementsAfterAcquisition(state);
    EXPECT_EQ(exec("Meas:Res? 1"), "1.250 \xC2\xB5s");
    // Permanent: every new waveform.
    exec("Meas:Mode Permanent");
    EXPECT_TRUE(meas().H.SingleMeas->Disabled());
    Acquire(1000);
    EXPECT_EQ(exec("Meas:Res? 1"), "1.000 \xC2\xB5s");
}

TEST_F(MeasEvaluationTest, AStatisticsModeChangeRestartsEverySlotWithTheLastMeanKept) {
    exec("Meas:Display Statistic");
    Tick(Ch1, tpgXParams, xpPeriod);
    RecalcMeasurementsAfterAcquisition(state);
    Acquire(1250);
    // The pointer is kept across the changes below, so a restart must empty the slot's statistics
    // object and not replace it.
    const TStatH* st = slot(0).StatOfParam();
    ASSERT_EQ(st->n(), 2);
    EXPECT_TRUE(meas().H.Window->Disabled());
    exec("Meas:StatMode Window");
    EXPECT_FALSE(meas().H.Window->Disabled());
    EXPECT_EQ(st->n(), 0);
    // The mean of 1.000 and 1.250 µs, taken before the values were dropped.
    EXPECT_NEAR(st->OldMean(), 1.125e-6, 1e-18);
    EXPECT_EQ(st->Mode(), smWindow);
    exec("Meas:Window 16");
    EXPECT_EQ(st->Coefficient(), 16);
    // Twenty acquisitions go in, but the window of 16 keeps only the last 16.
    for (int i = 0; i < 20; ++i) Acquire(1000);
    EXPECT_EQ(st->n(), 16);
    // Clearing from the main commands restarts them too.
    int histicon = 0;
    meas().Hooks.ClearHisticonHistories = [&] { ++histicon; };
    ClearAllMeasStatistics(state);
    EXPECT_EQ(st->n(), 0);
    EXPECT_EQ(histicon, 1);
}

// Differs from a flat record, which gives an undefined value: when all points are missing no
// levels are found, the source is passed over, and its slot keeps both the shown value and its
// count.
TEST_F(MeasEvaluationTest, ASourceWithoutLevelsKeepsItsPreviousValues) {
    Tick(Ch1, tpgXParams, xpPeriod);
    RecalcMeasurementsAfterAcquisition(state);
    // Every point missing: nothing to count.
    Wave(Ch1, kEvalPoints, [](int) { return NoPointValue; });
    RecalcMeasurementsAfterAcquisition(state);
    EXPECT_TRUE(meas().Levels[Ch1].LevelsNotFound);
    EXPECT_EQ(cell(1, 1), "1.000 \xC2\xB5s");
    EXPECT_EQ(slot(0).StatOfParam()->n(), 1);
}

TEST_F(MeasEvaluationTest, ThePopUpMenuOfARow) {
    Wave(snCh2, kEvalPoints, T);
    Tick(Ch1, tpgXParams, xpPeriod);
    Tick(snCh2, tpgXParams, xpPeriod);
    exec("Meas:DisplSrc Ch1");
    auto items = MeasPopupMenu(state, 0);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].Caption, "Period (Ch1)");
    EXPECT_TRUE(items[0].Default);
    EXPECT_FALSE(items[0].Checked);  // the annotated row is the second
    EXPECT_EQ(items[2].Name, "Annot");
    EXPECT_TRUE(items[2].Enabled);
    EXPECT_TRUE(items[4].Checked && !items[4].Enabled);  // Ch1 is the display source, View is on
    EXPECT_TRUE(MeasPopupMenu(state, 5).empty());

    // Building the menu also selects the row for ExecuteMeasPopupItem, which is given only the
    // item's name. The menu therefore has to be asked for before an item is run on another row.
    MeasPopupMenu(state, 1);
    ExecuteMeasPopupItem(state, "DefParam");
    EXPECT_EQ(GetMeasDisplaySource(state), snCh2);
    ExecuteMeasPopupItem(state, "DelDefParam");
    EXPECT_FALSE(meas().H.View->GetValueForProgram());
    // Brings back the definition lines and leaves the second row annotated.
    ExecuteMeasPopupItem(state, "AllVisible");
    EXPECT_TRUE(meas().H.View->GetValueForProgram());
    EXPECT_EQ(meas().AnnotatedSlot, 1);
    ExecuteMeasPopupItem(state, "DelAnnot");
    EXPECT_EQ(meas().AnnotatedSlot, -1);

    // Remove is one undo step, and undoing it measures the parameter again.
    MeasPopupMenu(state, 0);
    ExecuteMeasPopupItem(state, "Remove");
    ASSERT_EQ(meas().Count, 1);
    // The Ch2 period has moved up from slot 1 into the freed slot.
    EXPECT_EQ(slot(0).Istoch(), snCh2);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(meas().Count, 2);
    MeasPopupMenu(state, 0);
    ExecuteMeasPopupItem(state, "RemoveAll");
    EXPECT_EQ(meas().Count, 0);
    // A single undo must bring back both parameters, so RemoveAll is one step however many slots
    // it empties.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(meas().Count, 2);
}

TEST_F(MeasEvaluationTest, TheAnnotatedSlotShowsItsLabels) {
    std::vector<TMeasAnns> shown;
    int cleared = 0;
    // The labels are handed to the display only while the annotation is visible on the screen, so
    // the hook has to say so. The labels are copied because the reference is valid only during the
    // call.
    meas().Hooks.IsMeasAnnotVisibleOnScreen = [] { return true; };
    meas().Hooks.ShowAnnLabels = [&](const TMeasAnns& a, int, int) { shown.push_back(a); };
    meas().Hooks.ClearAnnotations = [&] { ++cleared; };
    Tick(Ch1, tpgXParams, xpPeriod);
    EXPECT_GE(cleared, 1);
    RecalcMeasurementsAfterAcquisition(state);
    ASSERT_EQ(shown.size(), 1u);
    const TMeasAnns& a = shown[0];
    EXPECT_TRUE(a[0].Defined && a[0].On);
    EXPECT_EQ(a[0].Text, "L Cross");
    // The number in brackets is the count of periods between the labels: from point 105 to point
    // 9105 there are 9 of 1000 points.
    EXPECT_EQ(a[1].Text, "R Cross (9)");
    EXPECT_EQ(a[1].View, 1);
    // 105 * 0.4 = 42, and for the right label 9105 * 0.4 = 3642.
    EXPECT_EQ(a[0].QuantX, 42);    // point 105 of 10000
    EXPECT_EQ(a[1].QuantX, 3642);  // point 9105
    EXPECT_FALSE(a[0].SinglePeriod);
    // Without a value the labels go off.
    Wave(Ch1, kEvalPoints, [](int) { return 0.5; });
    RecalcMeasurementsAfterAcquisition(state);
    // The labels are switched off through the same hook, by a second call whose labels are not On.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[1][0].On);
}

TEST_F(MeasEvaluationTest, DefinitionLinesOfTheDisplaySource) {
    std::vector<TMeasDefinitionLines> painted;
    int destroyed = 0;
    meas().Hooks.IsMeasMarkerVisibleOnScreen = [] { return true; };
    meas().Hooks.PaintMeasParams = [&](int sn, const TMeasDefinitionLines& l) {
        EXPECT_EQ(sn, Ch1);
        painted.push_back(l);
    };
    meas().Hooks.DestroyMeasDefinitionLayer = [&] { ++destroyed; };
    state.Signal.Hooks.IsSourceShownOnScreen = [](int) { return true; };
    Tick(Ch1, tpgXParams, xpPeriod);
    RecalcMeasurementsAfterAcquisition(state);
    ASSERT_EQ(painted.size(), 1u);
    const TMeasDefinitionLines& l = painted[0];
    // The margins enclose the whole record, 0 to 4000 quanta.
    EXPECT_EQ(l.LeftX, 0);
    EXPECT_EQ(l.RightX, 4000);
    EXPECT_EQ(l.TopY, 768);
    EXPECT_EQ(l.BaseY, 512);
    // The thresholds lie at 90, 50 and 10 % between base and top, rounded to whole quanta: 256 *
    // 0.9 + 512 = 742.4, then 640, then 537.6.
    EXPECT_EQ(l.ThresholdY, (std::array<int, 3>{742, 640, 538}));
    exec("Meas:View OFF");
    EXPECT_EQ(destroyed, 1);
}

// A client on the program's remote socket asks for the measurements.
TEST_F(MeasEvaluationTest, MeasResIsAnsweredOverTheRemoteSocket) {
    Tick(Ch1, tpgXParams, xpFrequency);
    RecalcMeasurementsAfterAcquisition(state);
    test::TempDir dir;
    // Points the runtime directory at a temporary one for the length of the test, so the server's
    // socket is created there. It has to be set before the server starts.
    test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.Path().c_str()};
    std::string error;
    ASSERT_TRUE(StartRemoteServer(state, {}, error)) << error;
    TRemoteServer& server = *state.Core.Remote;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", server.SocketPath().c_str());
    ASSERT_EQ(GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    // The second query leaves out "Meas:" and is resolved from the path of the first. It asks for
    // slot 2 while only one is in use, so one line brings back a value and an error.
    const std::string request = "Meas:Res? 1;Res? 2\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string reply;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Client and server share this thread, so the read must not wait: a blocking recv would keep
    // the server from ever answering. The reply may arrive in pieces and is gathered up to its
    // line break, for at most 30 seconds.
    while (reply.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        server.Poll(5);
        server.ServeRequests();
        char buf[256];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) reply.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    EXPECT_EQ(reply, "1.000 MHz;INVALID NUMBER OF PARAMETER\n");
    server.Stop();
}

}  // namespace
}  // namespace zs

namespace zs {
namespace {

// Saves the settings as command lines and runs them in a second, empty program state. That state
// needs its signal unit and measurement commands first, and Ch1 enabled, before the lines are
// executed.
TEST_F(MeasEvaluationTest, ASavedSetupMeasuresTheSameParametersAfterItIsLoaded) {
    exec("Meas:Display Statistic");
    exec("Meas:Ch1:Thresh 20-80");
    Tick(Ch1, tpgXParams, xpPeriod);
    Tick(Ch1, tpgXParams, xpRiseTime);
    std::vector<std::string> lines;
    root().FillSetupStringList(lines);

    TProgramState fresh;
    InitSignalUnit(fresh);
    CreateMeasCommands(fresh);
    fresh.Signal.SignalSources.SetEnablity(Ch1, true);
    fresh.Root().ExecuteSetupsStringList(lines);
    // The flag is on only while the settings are applied again; meanwhile removing a parameter
    // that is not measured is tolerated.
    fresh.Env().ReapplyAllSettings = true;
    RefreshMeasSettings(fresh);
    fresh.Env().ReapplyAllSettings = false;
    const TMeasState& m = fresh.Analysis.Meas;
    ASSERT_EQ(m.Count, 2);
    EXPECT_EQ(MeasParamRowName(fresh, 0), "Period (Ch1)");
    EXPECT_EQ(MeasParamRowName(fresh, 1), "Rise Time (Ch1)");
    EXPECT_EQ(GetMeasDisplayMode(fresh), mdStatistic);
    // No values are carried over with the setup; the request makes the next recalculation count
    // everything.
    EXPECT_TRUE(m.RecountAllRequest);
    const TMeasSourceHandlers& h = m.H.Src[Ch1];
    EXPECT_DOUBLE_EQ(h.PercentThresh[prgUpper]->GetValueForProgram(), 80);
    EXPECT_DOUBLE_EQ(h.PercentThresh[prgUpper]->Min(), 60);
    // The page is filled once the settings are in place.
    FillMeasResultTable(fresh);
    EXPECT_EQ(m.Table.Cell(2, 0), "Rise Time (Ch1)");
}

}  // namespace
}  // namespace zs

namespace zs {
namespace {

// Ch2 is the same wave 37 points later, with a top of 0.5, 0.75 and 1.0 in turn. Thresholds left
// over from the acquisition before would cross its edge at another height and the delay would no
// longer be 37 ns. The count must equal the number of acquisitions, although two sources take
// part.
TEST_F(MeasEvaluationTest, ADelayBetweenTwoLiveChannelsIsMeasuredOncePerAcquisitionWithBothLevelsCurrent) {
    Wave(snCh2, kEvalPoints, T);
    exec("Meas:Ch1:Source2 Ch2");
    Tick(Ch1, tpgDualSignDelay, 0);
    for (int a = 1; a <= 3; ++a) {
        // Ch2 grows from one acquisition to the next: its thresholds move with it.
        Trapezoid t2 = T;
        t2.Top = 0.25 * (a + 1);
        Wave(Ch1, kEvalPoints, T);
        Wave(snCh2, kEvalPoints, [&](int i) { return i < 37 ? 0.0 : t2(i - 37); });
        RecalcMeasurementsAfterAcquisition(state);
        EXPECT_EQ(slot(0).StatOfParam()->n(), a);
        EXPECT_NEAR(slot(0).Resultat(), 37e-9, 1e-18) << a;
    }
}

// A recount given a time that has passed goes one part a call; when it is done, every slot has what a
// whole recount of the same record gives, each measured once.
TEST_F(MeasEvaluationTest, ARecountInPartsEndsWithWhatAWholeRecountGives) {
    constexpr int kLong = 40000;  // the level histograms of this record take several parts
    const int params[][2] = {{tpgYParams, ypMax},
                             {tpgYParams, ypTop},
                             {tpgYParams, ypAmplitude},
                             {tpgXParams, xpFrequency},
                             {tpgXParams, xpPosWidth}};
    for (const auto& p : params) Tick(Ch1, p[0], p[1]);
    Trapezoid t = T;
    t.P = 800;
    t.Top = 0.8;
    t.Base = -0.2;
    auto results = [&] {
        std::vector<std::string> r;
        for (int k = 0; k < meas().Count; ++k) r.push_back(cell(k + 1, 1));
        return r;
    };
    Wave(Ch1, kLong, t);
    RecalcMeasurementsAfterAcquisition(state);
    const std::vector<std::string> whole = results();
    // Replaces the results with different ones; otherwise the recount in parts could pass by
    // leaving the old values in place.
    Trapezoid other = t;  // another record in between
    other.P = 500;
    other.Top = 0.6;
    Wave(Ch1, kLong, other);
    RecalcMeasurementsAfterAcquisition(state);
    ASSERT_NE(results(), whole);

    Wave(Ch1, kLong, t);
    int calls = 1;
    // The earliest possible time has always passed, so each call does one part and returns false
    // until the recount is complete.
    while (!RecalcMeasurementsAfterAcquisition(state, std::chrono::steady_clock::time_point::min())) {
        ASSERT_LT(++calls, 1000) << "the recount does not end";
        // Nothing is measured twice, nor before its levels are counted.
        ASSERT_LE(slot(0).StatOfParam()->n(), 3);
    }
    // 40000 / 8192 is 4 in integer division, so there must be more than 2 * 4 + 5 = 13 calls.
    // Fewer would mean that a call did more than one part.
    EXPECT_GT(calls, 2 * (kLong / 8192) + static_cast<int>(std::size(params)));
    EXPECT_EQ(results(), whole);
    EXPECT_NEAR(slot(0).Resultat(), 0.8, 1e-12);
    // 800 points of 1 ns are 800 ns, or 1.25 MHz.
    EXPECT_NEAR(slot(3).Resultat(), 1 / (800 * 1e-9), 1e-3);
    // Two whole recounts and the one in parts make three values in each slot.
    for (int k = 0; k < meas().Count; ++k) EXPECT_EQ(slot(k).StatOfParam()->n(), 3) << "slot " << k;
    // A recount left unfinished is ended by the next whole one, before its own.
    Wave(Ch1, kLong, t);
    EXPECT_FALSE(RecalcMeasurementsAfterAcquisition(state, std::chrono::steady_clock::time_point::min()));
    RecalcMeasurementsAfterAcquisition(state);
    EXPECT_EQ(results(), whole);
    EXPECT_EQ(slot(0).StatOfParam()->n(), 4);
}

// What changes between two parts of a recount (the slots, the source, the measurements themselves)
// leaves a recount that ends, and the next one measures as usual.
TEST_F(MeasEvaluationTest, ARecountInPartsOutlivesChangesBetweenItsParts) {
    struct TCase {
        const char* name;
        std::function<void()> change;
    };
    // Each change is made between two calls of the same recount and takes away or alters something
    // it may still be about to use.
    const TCase cases[] = {
        {"a slot taken away", [this] { Tick(Ch1, tpgYParams, ypMax, false); }},
        {"a slot added", [this] { Tick(Ch1, tpgYParams, ypMin); }},
        {"the source switched off", [this] { state.Signal.SignalSources.SetEnablity(Ch1, false); }},
        {"the measurements off", [this] { exec("Meas:Display OFF"); }},
        {"a shorter record", [this] { Wave(Ch1, 500, T); }},
    };
    for (const TCase& c : cases) {
        // Tries the calls 1, 4, 7, 10 and 13, so that the change meets the recount at different
        // stages of its work.
        for (int after = 1; after < 14; after += 3) {
            SCOPED_TRACE(std::string(c.name) + " after part " + std::to_string(after));
            exec("Meas:Display Param");
            for (const int n : {ypMax, ypTop}) Tick(Ch1, tpgYParams, n);
            // Takes away the slot that the "a slot added" case leaves from the round before.
            Tick(Ch1, tpgYParams, ypMin, false);
            Tick(Ch1, tpgXParams, xpFrequency);
            Wave(Ch1, 40000, T);
            int calls = 0;
            bool done = false;
            // The limit of 1000 calls turns a recount that never ends into a failure of the
            // assertion below instead of a hang.
            while (!done && ++calls < 1000) {
                if (calls == after) c.change();
                done = RecalcMeasurementsAfterAcquisition(state, std::chrono::steady_clock::time_point::min());
            }
            ASSERT_TRUE(done);
            // The display may have been switched off and the record cut short by the change, so
            // both are put back before the ordinary recount.
            exec("Meas:Display Param");
            Wave(Ch1, kEvalPoints, T);
            RecalcMeasurementsAfterAcquisition(state);
            for (int k = 0; k < meas().Count; ++k) {
                // The maximum is searched for by group and number because its slot differs between
                // the cases. Where it was the slot taken away, there is nothing to compare.
                if (slot(k).ParamsGroup() == tpgYParams && slot(k).ParamsNumber() == ypMax) {
                    EXPECT_NEAR(slot(k).Resultat(), T.Top, 1e-12);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zs
