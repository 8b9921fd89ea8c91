// The measurement menu's "Limit Test" page and the trigger menu's autoscale button in the real main
// window: the slot list follows the measured parameters, a click on a slot or a mode rebinds the slot
// panel, and the autoscale button starts autoscale with its window, whose Cancel ends it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "NamedControl.h"
#include "WindowFixture.h"
#include "analysis/Autoscale.h"
#include "gui/analysis/AutoscaleWindow.h"
#include "gui/analysis/MeasSideMenu.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SettingsSideMenus.h"

namespace zs {
namespace {

using test::Control;

// Sets up the real window with the measurement menu, the settings side menus and the autoscale
// window installed on the fixture's own `st`, and takes all of it down again after each test.
class LimitAutoscaleMenusTest : public test::WindowFixture {
protected:
    LimitAutoscaleMenusTest() {
        gui::RegisterMeasSideMenu();
        gui::InstallMeasSideMenuHooks(st);
        window = std::make_unique<gui::TMainWindow>(st);
        // The parent window is handed over as a function that reads `window` at each call, so it
        // gives the window that exists then, and null once `window` has been reset.
        gui::InstallSettingsSideMenus(st, [this]() -> QWidget* { return window.get(); });
        gui::InstallAutoscaleWindow(st, [this]() -> QWidget* { return window.get(); });
        ShowWindow();
    }
    // The hooks are removed while the main window still exists, and the window goes after them.
    // The null form registered for SMMeas comes last; that call takes no `st`, so the entry is not
    // tied to this fixture's state and has to be cleared by hand.
    ~LimitAutoscaleMenusTest() override {
        gui::RemoveAutoscaleWindow(st);
        gui::RemoveSettingsSideMenus(st);
        gui::RemoveMeasSideMenuHooks(st);
        window.reset();
        gui::RegisterSideMenuForm(SMMeas, nullptr);
    }
    // A hidden window counts as none, so null means that no autoscale window is on screen, whether
    // it was deleted or only hidden.
    QWidget* AutoscaleWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "AutoScalFrm" && w->isVisible()) return w;
        return nullptr;
    }
};

TEST_F(LimitAutoscaleMenusTest, TheLimitPageFollowsTheSlotsAndRebindsTheSlotPanel) {
    // Without headers a query replies with the bare value, which the comparison with "LIMIT"
    // further down relies on.
    Remote("Header OFF");
    Remote("Meas:Display Statistic");
    Remote("Meas:Ch1:YParam Max");
    Remote("Gui:SideMenu:Left:Menu Meas");
    Remote("Gui:SideMenu:Left:Page 3");
    auto* form = dynamic_cast<gui::TMeas_SM_Apple*>(window->SideMenus().Form(somLeft));
    ASSERT_NE(form, nullptr);
    auto* slotList = Control<gui::TApplRadioBtnsGridWidget>(form, "rbListOfLimitTestParams");
    ASSERT_NE(slotList, nullptr);
    auto* panel = Control<gui::TMnemonicPanel>(form, "mnpnlLimParams");
    // The editors are looked up once and used to the end: choosing another slot or mode has to
    // give these same widgets new handlers, not build new ones.
    auto* first = Control<gui::TApplEditorWidget>(form, "edUpLimitOrCentre");
    auto* second = Control<gui::TApplEditorWidget>(form, "edLowLimitOrDelta");
    auto* number = Control<gui::TApplEditorWidget>(form, "edLimitNumberOf");
    ASSERT_TRUE(panel && first && second && number);
    EXPECT_EQ(panel->GroupMnem(), ":Limit1");
    EXPECT_EQ(first->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic("Limit1:CenterVal"));
    EXPECT_EQ(second->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic("Limit1:StdDev"));
    EXPECT_EQ(number->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic("Limit:Failures"));

    // A second parameter: the open menu's list names it, and its slot can be chosen.
    Remote("Meas:Ch1:YParam Max,Min");
    // A longer list must not move the choice: the menu stays on the first slot until another is
    // clicked.
    EXPECT_EQ(form->LimitBinding().SlotGroup, ":Limit1");
    // Slots count from 0 and mnemonics from 1, so Slots[1] is Limit2. The flag is set directly
    // here, so the menu is refreshed by hand before the click.
    st.Analysis.Meas.Slots[1]->SetLimitPossible(true);
    st.Analysis.Meas.Hooks.RefreshLimitMenu();
    QApplication::processEvents();
    ClickItem(slotList, 1);
    EXPECT_EQ(panel->GroupMnem(), ":Limit2");
    Remote("Limit2:Activ ON");
    // Item 1 is the LIMIT mode: the two editors change from centre and deviation to the upper and
    // lower limit of slot 2.
    ClickItem(Control<gui::TApplRadioBtnsGridWidget>(panel, "rgLimitMode"), 1);
    EXPECT_EQ(Remote("Limit2:Mode?"), "LIMIT");
    EXPECT_EQ(first->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic("Limit2:UpLimit"));
    EXPECT_EQ(second->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic("Limit2:LowLimit"));
    // This choice belongs to the whole limit test: its mnemonics carry no slot number, and only
    // the count editor moves, from Failures to NWfms.
    ClickItem(Control<gui::TApplRadioBtnsGridWidget>(form, "rgLimitRunUntil"), 2);
    EXPECT_EQ(number->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic("Limit:NWfms"));
}

TEST_F(LimitAutoscaleMenusTest, TheTriggerMenusAutoscaleButtonStartsAutoscaleWithItsWindowAndCancelEndsIt) {
    Remote("Header OFF");
    Remote("Ch1:Scale 0.02");
    // The scale is read back as the program words it, so the last check compares two replies of
    // the same form.
    const std::string before = Remote("Ch1:Scale?");
    Remote("Gui:SideMenu:Left:Menu Trig");
    QWidget* form = window->SideMenus().Form(somLeft);
    ASSERT_NE(form, nullptr);
    auto* button = Control<gui::TApplePassiveBtnWidget>(form, "pbAutoscale");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    Click(button);
    ASSERT_TRUE(AutoscaleRunning(st));
    QWidget* w = AutoscaleWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Autoscaling...");
    ASSERT_NE(w->findChild<QProgressBar*>("ProgressBar1"), nullptr);
    Click(w->findChild<QPushButton*>("btnCancel"));
    EXPECT_FALSE(AutoscaleRunning(st));
    EXPECT_EQ(AutoscaleWindow(), nullptr);
    // A cancelled autoscale leaves the channel's scale as it was before the click.
    EXPECT_EQ(Remote("Ch1:Scale?"), before);
}

}  // namespace
}  // namespace zs
