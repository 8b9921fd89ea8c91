// The limit test over measured slots: bands, verdicts and conditions, counts in the table, actions,
// run-until, the saved files and their names, the remote answers and the side menu's rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "MeasFixture.h"
#include "analysis/LimitTest.h"
#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "core/SaveRecall.h"
#include "core/UserDataFolders.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

constexpr int N = 10000;

// The band is closed at both ends, so 13.0 passes under Outside and 7.0 fails under Inside. With
// NoPointValue the notFound choice gives the verdict, except under Always, which fails even when
// notFound says Pass.
TEST(LimitVerdict, FollowsFailWhenAndNotFound) {
    const TLimitBand band{7, 13};
    struct Case {
        double value;
        int failWhen, notFound;
        TLimitVerdict expected;
    } cases[] = {
        {13.5, lfwOutside, lnfIgnore, TLimitVerdict::Fail},
        {13.0, lfwOutside, lnfIgnore, TLimitVerdict::Pass},  // the band's ends are inside
        {7.0, lfwInside, lnfIgnore, TLimitVerdict::Fail},
        {6.9, lfwInside, lnfIgnore, TLimitVerdict::Pass},
        {10, lfwAlways, lnfIgnore, TLimitVerdict::Fail},
        {NoPointValue, lfwOutside, lnfIgnore, TLimitVerdict::Ignored},
        {NoPointValue, lfwInside, lnfFail, TLimitVerdict::Fail},
        {NoPointValue, lfwOutside, lnfPass, TLimitVerdict::Pass},
        {NoPointValue, lfwAlways, lnfPass, TLimitVerdict::Fail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitVerdict(c.value, band, c.failWhen, c.notFound), c.expected)
            << c.value << " failWhen " << c.failWhen << " notFound " << c.notFound;
}

// Counter 0 leaves the name bare. From 1 on a dash and at least five digits follow, and a longer
// number such as 123456 is written in full instead of being cut.
TEST(LimitSaveName, CarriesTheCounterFromTheSecondFileOn) {
    EXPECT_EQ(LimitSaveName("/d/run", 0), "/d/run");
    EXPECT_EQ(LimitSaveName("/d/run", 1), "/d/run-00001");
    EXPECT_EQ(LimitSaveName("/d/run", 123456), "/d/run-123456");
}

// The tests drive the limit test through Acquire: recalculating the measurements also runs the
// test when TestOn is on. Commands number the slots from one, so "Limit1" sets up slot 0 and
// "Limit2" slot 1.
class LimitTestTest : public test::MeasFixture {
protected:
    // The order matters: XDG_DATA_HOME points to the temporary directory before
    // MakeUserDataFolders runs, so saved files land there, and the commands are registered before
    // the first exec.
    LimitTestTest() : home("XDG_DATA_HOME", dir.Path().c_str()) {
        env().Dialogs = &dialogs;
        state.Core.Folders = MakeUserDataFolders();
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        RegisterSysControlCommands(state);
        CreateLimitCommands(state);
        InstallLimitTest(state);
        headerOff();
        // TestOn is still off here, so this acquisition is in none of the counts the tests
        // compare.
        Acquire(1.0);
        exec("Meas:Display Statistic");
        Tick(Ch1, tpgYParams, ypMax);  // slot 0: Maximum of Ch1
    }
    // An acquisition of Ch1 whose maximum is top.
    void Acquire(double top) {
        // Only the top differs between acquisitions; the other trapezoid settings keep their
        // defaults, so the Maximum in slot 0 follows the argument.
        test::Trapezoid t;
        t.Top = top;
        Wave(Ch1, N, t);
        RecalcMeasurementsAfterAcquisition(state);
    }
    void Acquisitions(std::initializer_list<double> tops) {
        for (const double t : tops) Acquire(t);
    }
    TLimitTestState& limit() { return state.Analysis.Limit; }
    const std::string& cell(int row, int col) { return meas().Table.Cell(row, col); }
    std::vector<std::string> files() {
        std::vector<std::string> out;
        // The folder need not exist before something was saved, and that counts as no files. The
        // iterator gives entries in no fixed order, hence the sort.
        const std::string folder = state.Core.Folders[LimitTestFilesFolder];
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members are built in this order and destroyed in reverse: home needs the path of dir, and
    // dir must outlive it.
    test::TempDir dir;
    test::ScopedEnv home;
    test::FakeDialogs dialogs;
};

// With the band 0.5 to 1.5 the values 1.0 and 1.2 pass while 2.0 and 3.0 fail: four tested, two
// failed. The run's totals, the slot's own counters, the table cells and the remote answers must
// all agree.
TEST_F(LimitTestTest, FixedLimitsCountTestedAcquisitionsAndFailuresInTheTable) {
    exec("Limit1:Activ ON");
    exec("Limit1:Mode Limit");
    exec("Limit1:LowLimit 0.5");
    exec("Limit1:UpLimit 1.5");
    exec("Limit:TestOn ON");
    Acquisitions({1.0, 2.0, 1.2, 3.0});
    EXPECT_EQ(limit().Tested, 4u);
    EXPECT_EQ(limit().FailureCount, 2u);
    EXPECT_EQ(slot(0).CheckedWfms(), 4u);
    EXPECT_EQ(slot(0).FailedWfms(), 2u);
    EXPECT_EQ(cell(1, 3), "4");
    EXPECT_EQ(cell(1, 4), "2");
    // The counts as remote clients read them.
    EXPECT_EQ(exec("Limit1:Res? TestWfm"), "4");
    EXPECT_EQ(exec("Limit1:Res? Fail"), "2");
    // A slot whose limit is not active answers with this text instead of a count.
    EXPECT_EQ(exec("Limit2:Res? Fail"), "LIMIT TEST FOR PARAMETER IS PASSIVE");
}

// No mode or limits are set, so this runs on the defaults: the band is centred on the mean and
// reaches three deviations to each side.
TEST_F(LimitTestTest, CentreBandFromTheStatisticsFailsAValueOutsideMeanPlusMinusThreeDeviations) {
    exec("Limit1:Activ ON");
    exec("Limit:TestOn ON");
    // Values 9, 11, 9, 11, ...: mean 10, sample deviation about 1; band about [7, 13], which the
    // value under test itself hardly moves.
    for (int i = 0; i < 100; ++i) Acquire(i % 2 ? 11.0 : 9.0);
    // The alternating values must not fail by themselves, or the single failure expected below
    // would not be due to 13.5.
    ASSERT_EQ(slot(0).FailedWfms(), 0u);
    // Even if 13.5 enters the statistics first, the mean rises only to about 10.03 and the
    // deviation to about 1.06, so the band ends near 13.2 and the value still lies outside.
    Acquire(13.5);
    EXPECT_EQ(slot(0).FailedWfms(), 1u);
}

TEST_F(LimitTestTest, AnAcquisitionBeforeTheStatisticsExistIsNotCountedAsTested) {
    exec("Limit1:Activ ON");
    exec("Limit:TestOn ON");
    Tick(Ch1, tpgYParams, ypMin);
    // Slot 1 without statistics yet: the test of this acquisition ends before anything is counted.
    meas().Slots[1] = std::make_unique<TParameterOfMeas>(Ch1, ypMin, tpgYParams, 1);
    // Called directly, with no new acquisition after the slot was replaced. Slot 0 is the active
    // one and has statistics, yet its count must stay at zero too.
    RunLimitTest(state);
    EXPECT_EQ(limit().Tested, 0u);
    EXPECT_EQ(slot(0).CheckedWfms(), 0u);
}

// The fourth acquisition leaves the run state alone and the fifth reaches NWfms. Switching the
// test off does not clear the count, which still reads 5.
TEST_F(LimitTestTest, RunUntilWaveformsSwitchesRunToSingleAndTheTestOffAtTheCount) {
    exec("Limit1:Activ ON");
    exec("Limit:RunUntil Wfm");
    exec("Limit:NWfms 5");
    exec("Limit:TestOn ON");
    SetRunControlRun(state);
    Acquisitions({1, 1, 1, 1});
    EXPECT_EQ(GetRunControlState(state), rcsRun);
    Acquire(1);
    EXPECT_EQ(GetRunControlState(state), rcsSingle);
    EXPECT_EQ(exec("Limit:TestOn?"), "OFF");
    EXPECT_EQ(limit().Tested, 5u);
}

// Failures are counted per slot, not per acquisition: both slots always fail, so a single
// acquisition already reaches the limit of 2.
TEST_F(LimitTestTest, TwoFailingSlotsInOneAcquisitionCountTwoFailuresTowardsTheStop) {
    Tick(Ch1, tpgYParams, ypPeakPeak);
    for (const char* s : {"Limit1", "Limit2"}) {
        exec(std::string(s) + ":Activ ON");
        exec(std::string(s) + ":FailWhen Always");
    }
    exec("Limit:RunUntil Failur");
    exec("Limit:Failures 2");
    exec("Limit:TestOn ON");
    SetRunControlRun(state);
    Acquire(1);
    EXPECT_EQ(limit().FailureCount, 2u);
    EXPECT_EQ(GetRunControlState(state), rcsSingle);
}

// No Limit:If is given, so the default condition applies, which a failure fulfils: 1.0 triggers
// nothing, 2.0 beeps once and stops. The Stop action ends in rcsStop, whereas run-until goes to
// rcsSingle.
TEST_F(LimitTestTest, ActionsRunWhenTheConditionHolds) {
    exec("Limit1:Activ ON");
    exec("Limit1:Mode Limit");
    exec("Limit1:LowLimit 0.5");
    exec("Limit1:UpLimit 1.5");
    exec("Limit:Action Beep,Stop");
    exec("Limit:TestOn ON");
    SetRunControlRun(state);
    Acquire(1.0);
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_EQ(GetRunControlState(state), rcsRun);
    Acquire(2.0);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(GetRunControlState(state), rcsStop);
}

TEST_F(LimitTestTest, AllPassWithAnIgnoredSlotHoldsAndSavesNothing) {
    exec("Limit1:Activ ON");
    exec("Limit1:Mode Limit");
    exec("Limit1:UpLimit 1.5");
    exec("Limit1:LowLimit 0.5");
    exec("Limit:If AllPass");
    exec("Limit:Action Beep,Save");
    // Taken while the test is off, so that neither a beep nor a file comes from this passing
    // value.
    Acquire(1.0);
    exec("Limit:TestOn ON");
    // No value: the slot is ignored, no slot failed.
    slot(0).AddNextMeasure("V", NoPointValue);
    const int beeps = dialogs.beeps;
    RunLimitTest(state);
    EXPECT_EQ(dialogs.beeps, beeps + 1);
    EXPECT_TRUE(files().empty());
}

TEST_F(LimitTestTest, SavesTheFailingSourceWithACounterAndWithoutAChosenNameAsNoname) {
    exec("Limit1:Activ ON");
    exec("Limit1:FailWhen Always");
    exec("Limit:Action Save");  // by a remote client: no dialog
    exec("Limit:TestOn ON");
    Acquisitions({1, 1, 1});
    // The first file carries no counter, yet it comes last in the list because '-' sorts before
    // '.'.
    EXPECT_EQ(files(), (std::vector<std::string>{"Noname-00001.wfm", "Noname-00002.wfm", "Noname.wfm"}));
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(LimitTestTest, RemoteFileNamesStayInsideTheDataFoldersAndLoseNothingWhenRefused) {
    exec("Limit:FileFormat Verbose");
    exec("Limit:Action Save");
    exec("Limit:FileName \"run.txt\"");
    const std::string folder = state.Core.Folders[LimitTestFilesFolder];
    EXPECT_EQ(exec("Limit:FileName?"), folder + "run.txt");
    // An absolute path, a climb out of the folder, a climb hidden behind a subfolder (one level
    // down, two up) and a drive prefix. Each must throw and leave both the earlier name and the
    // folder unchanged.
    for (const char* bad : {"/tmp/evil", "../../evil", "sub/../../evil", "C:evil"}) {
        EXPECT_THROW(exec(std::string("Limit:FileName ") + bad), std::exception) << bad;
        EXPECT_EQ(exec("Limit:FileName?"), folder + "run.txt") << bad;
        EXPECT_EQ(state.Core.Folders[LimitTestFilesFolder], folder) << bad;
    }
    // A subfolder below the data folder is allowed, and the Verbose format supplies the missing
    // extension.
    exec("Limit:FileName sub/deep");
    EXPECT_EQ(exec("Limit:FileName?"), folder + "sub/deep.txt");
}

TEST_F(LimitTestTest, TickingSaveFromAControlAsksForTheFileAndACancelUnticksIt) {
    exec("Limit1:Activ ON");
    std::vector<TFileDialogSpec> asked;
    bool confirm = false;
    const std::string folder = state.Core.Folders[LimitTestFilesFolder];
    // The hook fills in a path and a format index even when it returns false, so the first round
    // also shows that a cancelled dialog's answers are not used to keep Save ticked. It reads
    // confirm by reference, which lets the second round accept.
    state.Core.SaveRecall.Hooks.RunSaveDialog = [&](const TFileDialogSpec& spec, std::string& path, int& index) {
        asked.push_back(spec);
        path = folder + "chosen.txty";
        index = 3;
        return confirm;
    };
    // Switch 1 is the Save box. The left-button argument makes this a click on the control, which
    // opens the dialog; the remote "Limit:Action Save" asks nothing.
    auto tickSave = [&](bool on) { limit().Action->SetValueOfCheckBoxVarFromSwither(1, on, wchswLeftBtn); };
    tickSave(true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].FileName, "Noname");
    EXPECT_EQ(limit().Action->GetValueForProgram() & kLimitActionSave, 0u);
    EXPECT_TRUE(limit().FileName->Disabled());
    confirm = true;
    tickSave(true);
    EXPECT_NE(limit().Action->GetValueForProgram() & kLimitActionSave, 0u);
    // Index 3 from the dialog selects this format.
    EXPECT_EQ(exec("Limit:FileFormat?"), "YONLY");
    EXPECT_EQ(exec("Limit:FileName?"), folder + "chosen.txty");
    EXPECT_FALSE(limit().FileName->Disabled());
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(LimitTestTest, DerivedRangesOfADutyCycleRunFromZeroToHundred) {
    Tick(Ch1, tpgXParams, xpPosDutyCycle);
    for (int i = 0; i < 12; ++i) Acquire(1);
    ASSERT_TRUE(slot(1).LimitPossible());
    exec("Limit2:Activ ON");
    auto* up = dynamic_cast<TDoubleEditApplHandler*>(root().FindHandlerOfFullMnemonic("Limit2:UpLimit"));
    auto* low = dynamic_cast<TDoubleEditApplHandler*>(root().FindHandlerOfFullMnemonic("Limit2:LowLimit"));
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Max(), 100);
    EXPECT_EQ(low->Min(), 0);
    // The upper limit keeps above the lower one.
    EXPECT_NEAR(up->Min(), low->GetValueForProgram() + low->DefaultFineStep(), 0.01);
    // The values were set from the statistics the first time.
    EXPECT_NEAR(
        up->GetValueForProgram(),
        slot(1).StatOfParam()->M() + 3 * std::max(slot(1).StatOfParam()->D(), slot(1).StatOfParam()->M() * 0.001),
        0.01);
}

TEST_F(LimitTestTest, TickingActivWhileParametersAreShownSwitchesToStatistics) {
    exec("Meas:Display Param");
    Tick(Ch1, tpgYParams, ypMin);
    exec("Limit2:Activ ON");
    EXPECT_EQ(exec("Meas:Display?"), "STATISTIC");
    // ShadowOn holds one bit per slot: slot 1 alone gives 2.
    EXPECT_EQ(limit().ShadowOn->GetValueForProgram(), 2u);
}

TEST_F(LimitTestTest, RemovingASlotMovesItsLimitSettingsDown) {
    Tick(Ch1, tpgYParams, ypMin);
    exec("Limit2:Activ ON");
    exec("Limit2:Mode Limit");
    exec("Limit2:FailWhen Inside");
    // Unticking Maximum removes slot 0. Mode, FailWhen and Activ must follow the measurement into
    // its new place, and the ShadowOn bit moves with them from 2 to 1.
    Tick(Ch1, tpgYParams, ypMax, false);  // slot 0 goes, slot 1 becomes 0
    EXPECT_EQ(exec("Limit1:Mode?"), "LIMIT");
    EXPECT_EQ(exec("Limit1:FailWhen?"), "INSIDE");
    EXPECT_EQ(exec("Limit1:Activ?"), "ON");
    EXPECT_EQ(limit().ShadowOn->GetValueForProgram(), 1u);
}

TEST_F(LimitTestTest, TheMenuBindsTheEditorsToTheSlotModeAndTheRunUntil) {
    struct Case {
        const char* setup;
        const char* first;
        const char* second;
        const char* number;
    } cases[] = {
        {"Limit1:Mode Limit", "UpLimit", "LowLimit", "Failures"},
        {"Limit1:Mode Center;:Limit1:Delta UserPerc;:Limit:RunUntil Wfm", "CenterVal", "UserPerc", "NWfms"},
        {"Limit1:Delta StdDev", "CenterVal", "StdDev", "NWfms"},
    };
    // The cases build on each other in one state: the third changes only Delta and relies on the
    // Center mode and the Wfm run-until set by the second.
    for (const Case& c : cases) {
        exec(c.setup);
        const TLimitMenuBinding b = LimitMenuBinding(state);
        EXPECT_EQ(b.SlotGroup, ":Limit1");
        EXPECT_EQ(b.FirstEditor, c.first) << c.setup;
        EXPECT_EQ(b.SecondEditor, c.second) << c.setup;
        EXPECT_EQ(b.NumberEditor, c.number) << c.setup;
    }
    const auto items = LimitSlotListItems(state);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix. Slot 1 is empty and shows the placeholder text.
    EXPECT_EQ(items[0].rfind("1 - ", 0), 0u);
    EXPECT_NE(items[0].find("###Me_Max"), std::string::npos);
    EXPECT_EQ(items[1], "None Params");
}

TEST_F(LimitTestTest, TheTestSettingsAreDisabledWhileNoSlotIsActive) {
    EXPECT_TRUE(limit().TestOn->Disabled());
    exec("Limit1:Activ ON");
    EXPECT_FALSE(limit().TestOn->Disabled());
    exec("Limit:TestOn ON");
    // Switching off the last active slot must also end a running test, not just disable its
    // switch.
    exec("Limit1:Activ OFF");
    EXPECT_EQ(exec("Limit:TestOn?"), "OFF");
}

}  // namespace
}  // namespace zs
