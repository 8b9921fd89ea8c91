// The closing sequence's refusals and questions, and the layout of the main window's parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "core/MainCommands.h"
#include "core/MainLayout.h"
#include "core/SaveRecall.h"
#include "program/MainWindowLogic.h"
#include "program/MainWindowMenus.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/DiskFull.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace zs {
namespace {

class ClosingTest : public ::testing::Test {
protected:
    ClosingTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        InstallModuleHooks(st);
        RegisterAllSettings(st);
        st.Core.Language.Strings.FillBuiltIn();
        st.Env().LanguageText = [this](const std::string& key) { return st.Core.Language.Strings.GetS(key); };
        st.Core.Hooks.CalibrationFlashChanged = [this] { return changed; };
        st.Core.Hooks.StoreChangedCalibrationFlash = [this] { ++stored; };
    }
    test::FakeDialogs dialogs;
    test::TempDir dir;
    TProgramState st;
    bool changed = true;
    int stored = 0;
};

// With the link lost the window closes at once, also with unsaved calibration changes: nothing is asked
// (a signal's close must not wait for an answer), stored or written, not even the power-off setup.
TEST_F(ClosingTest, ALostLinkClosesAtOnceAskingNothing) {
    st.Core.Link.CommErrorFlag = true;
    for (const bool forced : {false, true}) {
        EXPECT_TRUE(MainWindowCloseQuery(st, forced));
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(stored, 0);
        EXPECT_FALSE(fs::exists(GetPowerOffSetupFileName(st)));
    }
}

// Storing needs someone's Yes: left to its default (Return, a run without a window) the question stores
// nothing and the program closes.
TEST_F(ClosingTest, TheCalibrationQuestionDefaultsToNotStoring) {
    EXPECT_TRUE(MainWindowCloseQuery(st));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].rfind("Confirmation: ", 0), 0u) << dialogs.questions[0];
    EXPECT_EQ(stored, 0);
    EXPECT_TRUE(fs::exists(GetPowerOffSetupFileName(st)));
}

// A signal's close waits for nobody: the adjustment warning and the calibration question are not put to
// the screen, nothing is stored, and the closing order runs to its end.
TEST_F(ClosingTest, ASignalsCloseAsksNobodyAndStoresNothing) {
    int warned = 0;
    st.Core.Hooks.WarnAboutAdjustmentChanges = [&] {
        ++warned;
        st.Env().DialogService().ShowMessage("Adjustmet changes will be lost!");
    };
    dialogs.answers = {0};  // a Yes, were it asked
    SetRunControlRun(st);
    EXPECT_TRUE(MainWindowCloseQuery(st, true));
    EXPECT_EQ(warned, 1);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(GetRunControlState(st), rcsStop);
    EXPECT_TRUE(fs::exists(GetPowerOffSetupFileName(st)));
    EXPECT_EQ(st.Env().Dialogs, &dialogs) << "the program's dialogs are back after the close";
}

TEST_F(ClosingTest, CancelInTheCalibrationQuestionKeepsTheWindowAndASecondCloseAsksAgain) {
    SetRunControlRun(st);
    dialogs.answers = {2, 1};  // Cancel, then No
    EXPECT_FALSE(MainWindowCloseQuery(st));
    EXPECT_FALSE(st.Core.MainWindow.Closing);
    EXPECT_EQ(GetRunControlState(st), rcsStop);
    EXPECT_TRUE(MainWindowCloseQuery(st));
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(stored, 0);  // No goes on without storing
    EXPECT_TRUE(fs::exists(GetPowerOffSetupFileName(st)));
}

// On a full disk the power-off setup is not written: the user is told which file and why, the last one
// written keeps its bytes, and the program still closes.
TEST_F(ClosingTest, APowerOffSetupThatCannotBeWrittenIsToldAndTheOldOneKept) {
    changed = false;
    const std::string file = GetPowerOffSetupFileName(st);
    test::TempDir::WriteFile(file, "Signature = 2.2.1\r\nCh1:Scale 0.5\r\n");
    {
        test::ScopedDiskFull full;
        EXPECT_TRUE(MainWindowCloseQuery(st));
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find(file), std::string::npos) << dialogs.messages[0];
    EXPECT_NE(dialogs.messages[0].find("No space left on device"), std::string::npos) << dialogs.messages[0];
    EXPECT_EQ(test::TempDir::ReadFile(file), "Signature = 2.2.1\r\nCh1:Scale 0.5\r\n");
    const auto entries = std::distance(fs::directory_iterator(fs::path(file).parent_path()), {});
    EXPECT_EQ(entries, 1) << "no temporary is left beside it";
}

// --- Layout ---

TEST(MainLayout, DefaultSizeWithBothSidesAndEveryStrip) {
    const TMainLayout o = ComputeMainLayout({.ClientWidth = 1272,
                                             .ClientHeight = 684,
                                             .LeftUsed = true,
                                             .RightUsed = true,
                                             .Toolbar = true,
                                             .Permanent = true,
                                             .ResultPageHeight = 120,
                                             .SignalScreens = 1});
    EXPECT_EQ(o.LeftSideMenu, (TLayoutRect{0, 0, 230, 684}));
    EXPECT_EQ(o.RightSideMenu, (TLayoutRect{1042, 0, 230, 684}));
    EXPECT_EQ(o.C, 812);
    EXPECT_EQ(o.SystemStrip, (TLayoutRect{230, 0, 812, 28}));
    EXPECT_EQ(o.ScrollStrip, (TLayoutRect{230, 676, 812, 8}));
    EXPECT_EQ(o.Toolbar, (TLayoutRect{230, 632, 812, 44}));
    EXPECT_EQ(o.Permanent, (TLayoutRect{230, 537, 812, 95}));
    EXPECT_EQ(o.TopText, (TLayoutRect{230, 28, 812, 40}));
    EXPECT_EQ(o.ResultPages, (TLayoutRect{230, 417, 812, 120}));
    EXPECT_EQ(o.Screen, (TLayoutRect{230, 68, 812, 349}));
    EXPECT_FALSE(o.LogoVisible);  // narrower than 883
    EXPECT_EQ(o.SystemStripBevels, (TStripBevels{true, false, true, true}));
    EXPECT_EQ(o.ToolbarBevels, (TStripBevels{true, false, true, false}));
    EXPECT_EQ(o.ScrollStripBevels, (TStripBevels{true, false, true, false}));
}

TEST(MainLayout, StripsHiddenAndSidesUnused) {
    const TMainLayout o = ComputeMainLayout({.ClientWidth = 1600,
                                             .ClientHeight = 900,
                                             .LeftUsed = false,
                                             .RightUsed = false,
                                             .Toolbar = false,
                                             .Permanent = false,
                                             .ResultPageHeight = 0,
                                             .SignalScreens = 2});
    EXPECT_EQ(o.L, 0);
    EXPECT_EQ(o.C, 1600);
    EXPECT_FALSE(o.Toolbar.Visible);
    EXPECT_FALSE(o.Permanent.Visible);
    EXPECT_FALSE(o.ResultPages.Visible);
    EXPECT_TRUE(o.ScrollStripBevels.Top);  // neither strip above it
    EXPECT_EQ(o.Screen, (TLayoutRect{0, 68, 1600, 892 - 68}));
}

// The result-page area never takes more than half the free height nor the room the screens keep.
TEST(MainLayout, ResultPageAreaIsLimited) {
    struct Case {
        int height, screens, asked, expected;
    };
    for (const Case c : {Case{700, 1, 1000, 242}, Case{330, 4, 1000, 27}, Case{300, 4, 50, 0}, Case{700, 1, 90, 90}}) {
        const TMainLayout o = ComputeMainLayout({.ClientWidth = 1000,
                                                 .ClientHeight = c.height,
                                                 .Toolbar = true,
                                                 .Permanent = true,
                                                 .ResultPageHeight = c.asked,
                                                 .SignalScreens = c.screens});
        const int G = c.height - 8 - 44 - 95 - 68;
        EXPECT_EQ(o.ResultPages.Height, c.expected) << c.height << " " << c.screens << " G=" << G;
        EXPECT_EQ(o.ResultPages.Visible, c.expected > 0);
        EXPECT_EQ(o.Screen.Bottom(), c.expected > 0 ? o.ResultPages.Top : o.Permanent.Top);
    }
}

TEST(MainLayout, DefaultWindowSize) {
    EXPECT_EQ(DefaultWindowSize(1920, 1080).Width, 1280);
    EXPECT_EQ(DefaultWindowSize(1920, 1080).Height, 730);
    EXPECT_EQ(DefaultWindowSize(1024, 768).Width, 1024);
    EXPECT_EQ(DefaultWindowSize(1024, 768).Height, 728);
}

// --- Menu commands ---

TEST(CopyShortcuts, CtrlCAloneAndWhenTheCopyWaits) {
    EXPECT_TRUE(IsCtrlCAlone(true, false, false, false));
    EXPECT_FALSE(IsCtrlCAlone(true, true, false, false));  // Ctrl+Shift+C
    EXPECT_FALSE(IsCtrlCAlone(true, false, false, true));
    EXPECT_FALSE(CopiesAtOnce(false, 1, 1));  // a full-window copy from the menu waits for the menu to go
    EXPECT_TRUE(CopiesAtOnce(true, 1, 1));
    EXPECT_TRUE(CopiesAtOnce(false, 0, 99999));
    EXPECT_TRUE(CopiesAtOnce(false, 4, 4));
}

}  // namespace
}  // namespace zs
