// The side-menu frame's logic with a recording window: opening on a side with the page and signal each
// menu had there, the "Gui:SideMenu:" commands as a remote client sends them, the toolbar bits and the
// placement that follows closing; and the page list of a form.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/CalibrationPolicy.h"
#include "core/SideMenuPages.h"
#include "display/DisplayServices.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs {
namespace {

// Stands in for the window: a form per side with its page and signal.
struct TFakeForms {
    struct TForm {
        int Menu = SMNone, Page = 0, Signal = 0;
        uint8_t Dis = 0;
    };
    std::array<TForm, 2> Side{};
    std::vector<std::string> Log;
    std::vector<int> Registered{SMUsil, SMTbAcq, SMTrig, SMDisp, SMMeas, SMUtility};

    void Install(TSideMenuFrameHooks& h) {
        h.CreateForm = [this](int menu, int side, int page, int signal, uint8_t dis) {
            if (std::find(Registered.begin(), Registered.end(), menu) == Registered.end()) return false;
            Side[static_cast<size_t>(side)] = {menu, page, signal, dis};
            Log.push_back("create " + std::to_string(menu) + "@" + std::to_string(side));
            return true;
        };
        h.FreeForm = [this](int side) {
            Side[static_cast<size_t>(side)] = {};
            Log.push_back("free @" + std::to_string(side));
        };
        h.FormPageAndSignal = [this](int side, int& page, int& signal) {
            const TForm& f = Side[static_cast<size_t>(side)];
            if (f.Menu == SMNone) return false;
            page = f.Page;
            signal = f.Signal;
            return true;
        };
        h.SetFormPage = [this](int side, int page) { Side[static_cast<size_t>(side)].Page = page; };
        h.SetFormSignal = [this](int side, int signal) { Side[static_cast<size_t>(side)].Signal = signal; };
    }
};

class SideMenuFrameTest : public ::testing::Test {
protected:
    SideMenuFrameTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        InstallModuleHooks(st);
        RegisterAllSettings(st);
        forms.Install(st.Core.SideMenus.Hooks);
        CallHook(st.Core.Hooks.OpenSideMenusAtStart, Placement());  // as the start of work does
    }
    // A line of the command language as a remote client sends it.
    std::string Remote(const std::string& line) {
        std::string respond;
        st.Root().ExecuteStringOfCommands(line, false, respond);
        return respond;
    }
    int Placement() { return GetSideMenuPlacement(st); }

    test::FakeDialogs dialogs;
    test::TempDir dir;
    TProgramState st;
    TFakeForms forms;
};

TEST_F(SideMenuFrameTest, RemoteMenuCommandsOpenSwitchAndCloseEachSide) {
    Remote("Gui:SideMenu:Left:Menu Trig");
    EXPECT_EQ(Placement(), smpLeft);
    EXPECT_EQ(forms.Side[somLeft].Menu, SMTrig);
    Remote("Gui:SideMenu:Right:Menu Displ");
    EXPECT_EQ(Placement(), smpBoth);
    EXPECT_EQ(forms.Side[somRight].Menu, SMDisp);
    EXPECT_EQ(VisibleSideMenuToolbarBits(st), SideMenuBit(SMTrig) | SideMenuBit(SMDisp));
    EXPECT_EQ(Remote("Gui:SideMenu:Right:Menu?"), "GUI:SIDEMENU:RIGHT:MENU DISPL");
    // Switching a side frees its form first.
    Remote("Gui:SideMenu:Left:Menu Ch");
    EXPECT_EQ(forms.Side[somLeft].Menu, SMUsil);
    Remote("Gui:SideMenu:Left:Menu Off");
    EXPECT_EQ(Placement(), smpRight);
    EXPECT_EQ(forms.Side[somLeft].Menu, SMNone);
    EXPECT_EQ(SideMenuShownOn(st, somLeft), SMNone);
    EXPECT_EQ(VisibleSideMenuToolbarBits(st), SideMenuBit(SMDisp));
    EXPECT_TRUE(dialogs.messages.empty());
}

// The generator, TDR/TDT, converter and adjustment menus are never opened from outside: the client gets
// an error and the side stays as it was, open on its menu or closed.
TEST_F(SideMenuFrameTest, MenusThatRemoteClientsCannotOpenLeaveTheSideAsItWas) {
    for (const char* item : {"AWG", "R1", "R2", "R3"}) {
        Remote("Gui:SideMenu:Right:Menu Acq");
        ASSERT_EQ(forms.Side[somRight].Menu, SMTbAcq);
        forms.Log.clear();
        EXPECT_THROW(Remote(std::string("Gui:SideMenu:Right:Menu ") + item), std::runtime_error) << item;
        EXPECT_EQ(forms.Side[somRight].Menu, SMTbAcq) << item;
        EXPECT_TRUE(forms.Log.empty()) << item << ": the form was made again";
        EXPECT_TRUE(IsSideMenuShownOn(st, true)) << item;
        EXPECT_EQ(Remote("Gui:SideMenu:Right:Menu?"), "GUI:SIDEMENU:RIGHT:MENU ACQ") << item;

        Remote("Gui:SideMenu:Right:Menu Off");
        EXPECT_THROW(Remote(std::string("Gui:SideMenu:Right:Menu ") + item), std::runtime_error) << item;
        EXPECT_FALSE(IsSideMenuShownOn(st, true)) << item;
        EXPECT_EQ(Remote("Gui:SideMenu:Right:Menu?"), "GUI:SIDEMENU:RIGHT:MENU OFF") << item;
    }
    // The other side is not touched either.
    Remote("Gui:SideMenu:Left:Menu Trig");
    EXPECT_THROW(Remote("Gui:SideMenu:Right:Menu AWG"), std::runtime_error);
    EXPECT_EQ(forms.Side[somLeft].Menu, SMTrig);
    EXPECT_EQ(Remote("Gui:SideMenu:Left:Menu?"), "GUI:SIDEMENU:LEFT:MENU TRIG");
}

TEST_F(SideMenuFrameTest, PageAndSignalAreRememberedPerMenuAndSide) {
    Remote("Gui:SideMenu:Left:Menu Ch");
    Remote("Gui:SideMenu:Left:Page 3");
    Remote("Gui:SideMenu:Left:Signal 2");
    EXPECT_EQ(forms.Side[somLeft].Page, 3);
    EXPECT_EQ(forms.Side[somLeft].Signal, 2);
    Remote("Gui:SideMenu:Left:Menu Trig");
    Remote("Gui:SideMenu:Left:Menu Ch");
    EXPECT_EQ(forms.Side[somLeft].Page, 3);
    EXPECT_EQ(forms.Side[somLeft].Signal, 2);
    // The right side keeps its own memory.
    Remote("Gui:SideMenu:Right:Menu Ch");
    EXPECT_EQ(forms.Side[somRight].Page, 1);
    EXPECT_EQ(forms.Side[somRight].Signal, 1);
    // A page or signal given to the opening wins over the memory.
    AddNewMenu(st, SMUsil, 4, somLeft, 2);
    EXPECT_EQ(forms.Side[somLeft].Page, 2);
    EXPECT_EQ(forms.Side[somLeft].Signal, 4);
    // Hiding a side through the placement frees its form and keeps what it showed.
    forms.Side[somLeft].Page = 5;
    SetSideMenuSides(st, false, true);
    EXPECT_EQ(forms.Side[somLeft].Menu, SMNone);
    AddNewMenu(st, SMUsil, 0, somLeft, 0);
    EXPECT_EQ(forms.Side[somLeft].Page, 5);
}

TEST_F(SideMenuFrameTest, PageAndSignalCommandsReachOnlyAShownForm) {
    Remote("Gui:SideMenu:Right:Page 4");
    Remote("Gui:SideMenu:Right:Signal 3");
    EXPECT_EQ(forms.Side[somRight].Menu, SMNone);
    EXPECT_TRUE(forms.Log.empty());
    // Not a number: the command language ignores it and the page stays.
    Remote("Gui:SideMenu:Left:Menu Meas");
    Remote("Gui:SideMenu:Left:Page 2");
    Remote("Gui:SideMenu:Left:Page two");
    EXPECT_EQ(forms.Side[somLeft].Page, 2);
    // Beyond the limit it takes the largest page, which the form shows as page 1 when it has fewer.
    Remote("Gui:SideMenu:Left:Page 11");
    EXPECT_EQ(forms.Side[somLeft].Page, 10);
}

TEST_F(SideMenuFrameTest, ProgramCodeOnlyStoresTheSelectors) {
    auto* sel = st.Core.SideMenus.MenuSelector[somLeft];
    ASSERT_NE(sel, nullptr);
    sel->ChangeValueFromProgram(SMTrig);
    EXPECT_EQ(forms.Side[somLeft].Menu, SMNone);
    EXPECT_EQ(Placement(), smpNone);
}

TEST_F(SideMenuFrameTest, BadMenuIndexesShowTheirMessagesAndOpenNothing) {
    // The message is a language text, in the program's English here.
    st.Core.Language.Strings.FillBuiltIn();
    st.Env().LanguageText = [this](const std::string& key) { return st.Core.Language.Strings.GetS(key); };
    OpenSideMenu(st, 23, somLeft, 0, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "There is no side menu with the index 23");
    EXPECT_EQ(forms.Side[somLeft].Menu, SMNone);
    EXPECT_EQ(ConvertToolbarButtonToMenuNames(st, 17), SMNone);
    EXPECT_EQ(dialogs.messages.back(), "btn = 17 in the function ConvertToolbarButtonToMenuNames");
    EXPECT_EQ(ConvertToolbarButtonToMenuNames(st, 16), SMAdjustment);
    // A menu whose form is not built yet leaves its side empty, without a message.
    AddNewMenu(st, SMMask, 0, somLeft, 0);
    EXPECT_EQ(SideMenuShownOn(st, somLeft), SMNone);
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(SideMenuFrameTest, TheToolbarOpensOnTheSideOfTheMouseButton) {
    SetSideMenuSides(st, true, true);
    TCheckSwApplHandler* tb = st.Core.MainCommands.Toolbar;
    ASSERT_NE(tb, nullptr);
    AddNewMenu(st, SMTrig, 0, somRight, 0);
    EXPECT_EQ(forms.Side[somRight].Menu, SMTrig);
    EXPECT_EQ(tb->GetValueForProgram(), SideMenuBit(SMTrig));
}

TEST_F(SideMenuFrameTest, ClosingASideSetsThePlacementThatRemains) {
    struct Case {
        int from;
        bool closeLeft, closeRight;
        int expected;
    };
    for (const Case c : {Case{smpBoth, true, false, smpRight}, Case{smpBoth, false, true, smpLeft},
                         Case{smpBoth, true, true, smpNone}, Case{smpLeft, true, false, smpNone},
                         Case{smpLeft, false, true, smpLeft}, Case{smpRight, false, true, smpNone}}) {
        SetSideMenuSides(st, c.from == smpLeft || c.from == smpBoth, c.from == smpRight || c.from == smpBoth);
        CloseSideMenu(st, c.closeLeft, c.closeRight);
        EXPECT_EQ(Placement(), c.expected) << c.from << c.closeLeft << c.closeRight;
    }
}

TEST_F(SideMenuFrameTest, ThePlacesOfThePlacementGetTheirFirstMenus) {
    SetSideMenuSides(st, true, true);
    OpenMissingSideMenus(st);
    EXPECT_EQ(forms.Side[somLeft].Menu, SMUsil);
    EXPECT_EQ(forms.Side[somRight].Menu, SMTbAcq);
    forms.Log.clear();
    OpenMissingSideMenus(st);  // both have one
    EXPECT_TRUE(forms.Log.empty());
}

TEST_F(SideMenuFrameTest, DisabledPagesReachTheForm) {
    SetSideMenuDisabledPanels(st, SMUtility, 0b110);
    AddNewMenu(st, SMUtility, 0, somLeft, 0);
    EXPECT_EQ(forms.Side[somLeft].Dis, 0b110);
}

// The main window's Adjustment entry is ticked while its menu is shown on a side in use, and the
// timebase calibration of a self-calibration offers its short mode only while the entry is not ticked.
TEST_F(SideMenuFrameTest, TheAdjustmentEntryIsTickedWhileItsMenuIsShown) {
    forms.Registered.push_back(SMAdjustment);
    TCalibrationHooks& h = st.Calibration.Hooks;
    std::vector<bool> shortModeOffered;
    h.StartTimebaseCalibrationRun = [&](int, bool offer, bool) { shortModeOffered.push_back(offer); };
    ASSERT_TRUE(h.IsAdjustmentMenuItemTicked);
    EXPECT_FALSE(h.IsAdjustmentMenuItemTicked());
    AddNewMenu(st, SMAdjustment, 0, somLeft, 0);
    ASSERT_EQ(SideMenuShownOn(st, somLeft), SMAdjustment);
    EXPECT_TRUE(h.IsAdjustmentMenuItemTicked());
    dialogs.answers = {aaTimebase};
    RunAutoCalibration(st, 5, false);
    AddNewMenu(st, SMTrig, 0, somLeft, 0);
    EXPECT_FALSE(h.IsAdjustmentMenuItemTicked());
    dialogs.answers = {aaTimebase};
    RunAutoCalibration(st, 5, false);
    EXPECT_EQ(shortModeOffered, (std::vector<bool>{false, true}));
}

TEST(SideMenuTags, DecodeTheMainMenuTags) {
    struct Case {
        int tag, menu, signal, page;
    };
    for (const Case c :
         {Case{101, 0, 1, 0}, Case{104, 0, 4, 0}, Case{200, 1, 0, 0}, Case{320, 2, 0, 2}, Case{410, 3, 0, 1},
          Case{730, 6, 0, 3}, Case{1100, 10, 0, 0}, Case{1620, 15, 0, 2}, Case{1700, 16, 0, 0}}) {
        const TSideMenuTag t = DecodeSideMenuTag(c.tag);
        EXPECT_EQ(t.Menu, c.menu) << c.tag;
        EXPECT_EQ(t.Signal, c.signal) << c.tag;
        EXPECT_EQ(t.Page, c.page) << c.tag;
    }
}

// --- The page list of a form ---

TPageCandidate Page(const std::string& caption, int tag = 0, bool enabled = true) {
    return {true, enabled, tag, caption};
}

TEST(SideMenuPages, OrderKeyThenControlOrderAndOneEntryPerCaption) {
    const std::vector<TPageCandidate> controls{
        Page("B", 2), {false, true, 0, "label"}, Page("A", 1), Page("C", 2), Page("A", 0), Page("D", -4)};
    // "A" (tag 0) and "D" (tag -4 counts as 0) come first in control order; the later "A" is not listed.
    EXPECT_EQ(BuildPageList(controls, 0), (std::vector<int>{4, 5, 0, 3}));
    // Bit k leaves out the (k+1)-th distinct page; the repeated caption counts once.
    EXPECT_EQ(BuildPageList(controls, 0b0101), (std::vector<int>{5, 3}));
}

// Every page disabled: no page is listed and SetTopPanel has nothing to show.
TEST(SideMenuPages, AllPagesDisabledListNothing) {
    const std::vector<TPageCandidate> controls{Page("A", 0, false), Page("B", 1, false)};
    EXPECT_TRUE(BuildPageList(controls, 0).empty());
    EXPECT_TRUE(BuildPageList({Page("A"), Page("B")}, 0b11).empty());
    EXPECT_EQ(ClampTopPanel(1, 0), 0);
    EXPECT_EQ(HotPanelHeight(0, false), 28);
}

TEST(SideMenuPages, TopPanelAndHeaderSizes) {
    EXPECT_EQ(ClampTopPanel(0, 3), 1);
    EXPECT_EQ(ClampTopPanel(4, 3), 1);
    EXPECT_EQ(ClampTopPanel(3, 3), 3);
    EXPECT_EQ(HotPanelHeight(1, true), 28);
    EXPECT_EQ(HotPanelHeight(2, false), 56);
    EXPECT_EQ(HotPanelHeight(5, true), 75);
    EXPECT_EQ(PageSelectorColumns(5, true), 3);
    EXPECT_EQ(PageSelectorColumns(4, true), 2);
    EXPECT_EQ(PageSelectorColumns(5, false), 5);
}

}  // namespace
}  // namespace zs
