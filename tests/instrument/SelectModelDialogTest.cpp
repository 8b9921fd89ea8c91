/*
 * Checks the dialog that chooses which model the simulated instrument will be at the next start. A
 * choice goes through Choose, which takes a list index, and then Ok or RestartNow, which write the
 * unit file and set NextRunModel while the running program keeps its present model. The tests
 * share the fixture's program state, so they follow a choice through the settings, the file and a
 * second program state that plays the next start. They also cover a choice that changes nothing
 * and a file that cannot be written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ModelTable.h"
#include "instrument/InstrumentDialogFixture.h"
#include "instrument/SelectModelDialog.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

class SelectModelDialogTest : public test::InstrumentDialogFixture {
protected:
    // A constructor cannot use the ASSERT macros, so a wrong start model is recorded as a failure
    // and the test still runs.
    SelectModelDialogTest() {
        // The simulated unit as start-up read it: the first selectable model.
        EXPECT_EQ(state.Core.Identity.ModelCode, tou_TS4044);
    }
    int ModelIndex(int code) { return SelectableModelIndex(code); }
};

TEST_F(SelectModelDialogTest, ListMarksTheCurrentAndTheNextRunModel) {
    TSelectModelDialog d(state);
    // Fatal, because the items are indexed by position below.
    ASSERT_EQ(d.Models(), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_EQ(d.Items()[0], GetModelNameStr(9, false) + " (Current)");
    EXPECT_EQ(d.Items()[1], GetModelNameStr(10, false));
    EXPECT_EQ(d.ChosenModel(), 9);

    state.Instrument.Selection.NextRunModel = 11;
    TSelectModelDialog pending(state);
    EXPECT_EQ(pending.Items()[0], GetModelNameStr(9, false) + " (Current)");
    EXPECT_EQ(pending.Items()[2], GetModelNameStr(11, false) + " (Next Run)");
    EXPECT_EQ(pending.ChosenModel(), 11);
}

TEST_F(SelectModelDialogTest, AChangeIsOfferedOnlyForAModelTheNextStartWouldNotUse) {
    struct Case {
        int nextRun, chosen;
        bool pending;
    };
    // The choice is compared with the model the next start would use: NextRunModel, or the current
    // model 9 while that is 0. So with 11 pending, going back to 9 is a change and choosing 11 is
    // not.
    for (const Case& c : {Case{0, 9, false}, Case{0, 10, true}, Case{0, 12, true}, Case{11, 11, false},
                          Case{11, 9, true}, Case{11, 12, true}}) {
        // Set anew in each round, because an accepted Ok in the round before has overwritten it.
        state.Instrument.Selection.NextRunModel = c.nextRun;
        TSelectModelDialog d(state);
        EXPECT_FALSE(d.ChangePending()) << "nothing changes before a choice";
        d.Choose(ModelIndex(c.chosen));
        EXPECT_EQ(d.ChangePending(), c.pending) << c.nextRun << " " << c.chosen;
        EXPECT_EQ(d.Ok(), c.pending);
    }
}

TEST_F(SelectModelDialogTest, OkPreparesTheNextStartAndKeepsTheCurrentModel) {
    // A value other than the factory one, so that the reset done by Ok can be seen.
    exec("Save:Disk:FileFormat YOnly");
    const uint16_t year = state.Core.Identity.InstrumentIdentity.Year;
    TSelectModelDialog d(state);
    d.Choose(ModelIndex(tou_TS5045));
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(state.Instrument.Selection.NextRunModel, tou_TS5045);
    EXPECT_EQ(state.Core.Identity.ModelCode, tou_TS4044);
    EXPECT_EQ(state.Core.Identity.InstrumentIdentity.Model, tou_TS4044);
    EXPECT_EQ(state.Core.Identity.InstrumentIdentity.Year, year);
    EXPECT_EQ(state.Core.Identity.ModelTables.ChannelCount(), MakeModelTables(tou_TS4044).ChannelCount());
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "BINARY");  // the factory setup
    EXPECT_TRUE(dialogs.messages.empty());

    // The next start reads the simulated unit's identity for the chosen model.
    const TDemoUnitInfo u = ReadDemoUnitInfo(DemoUnitsFilePath(state), "Demo");
    EXPECT_EQ(u.FlashCode, ModelToModelFlashCode(tou_TS5045));
    EXPECT_EQ(u.Year, year);
    TProgramState next;
    // The new state gets the same folders before it asks for the versions, so that it finds the
    // unit file just written.
    next.Core.Folders = state.Core.Folders;
    InstallModuleHooks(next);
    DefineInterface(next, "Demo");
    ASSERT_TRUE(QueryInstrumentVersions(next));
    EXPECT_EQ(next.Core.Identity.ModelCode, tou_TS5045);
}

TEST_F(SelectModelDialogTest, RestartNowStartsACopyAndClosesTheWindow) {
    std::vector<std::string> calls;
    state.Instrument.Selection.StartProgramCopy = [&] { calls.push_back("start"); };
    state.Core.MainWindow.Hooks.RequestClose = [&] { calls.push_back("close"); };
    TSelectModelDialog d(state);
    EXPECT_FALSE(d.RestartNow());  // the current model: nothing to restart for
    EXPECT_TRUE(calls.empty());
    d.Choose(ModelIndex(tou_TS5145));
    ASSERT_TRUE(d.RestartNow());
    // The copy has to be started before the window is asked to close, and each happens once.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "close"}));
    EXPECT_EQ(state.Instrument.Selection.NextRunModel, tou_TS5145);
}

TEST_F(SelectModelDialogTest, AnUnwritableUnitFileIsReportedAndChangesNothing) {
    fs::create_directories(DemoUnitsFilePath(state));  // a folder where the file belongs
    exec("Save:Disk:FileFormat YOnly");
    std::vector<std::string> calls;
    state.Instrument.Selection.StartProgramCopy = [&] { calls.push_back("start"); };
    TSelectModelDialog d(state);
    d.Choose(ModelIndex(tou_TS4144));
    // With the write failed nothing else may happen: no factory setup, no pending model and no
    // program copy, only one message that names the file.
    EXPECT_FALSE(d.RestartNow());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("DemoUnits.ini"), std::string::npos) << dialogs.messages[0];
    EXPECT_EQ(state.Instrument.Selection.NextRunModel, 0);
    EXPECT_EQ(state.Core.Identity.ModelCode, tou_TS4044);
    EXPECT_EQ(state.Core.Identity.InstrumentIdentity.Model, tou_TS4044);
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "YONLY");
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace zs
