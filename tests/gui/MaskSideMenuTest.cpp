// The "Mask" side menu in the real main window: the group panel of Mask:CreateAs, the count editor of
// Mask:RunUntil and "Save User Mask" follow their settings at once, whoever changes them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "NamedControl.h"
#include "WindowFixture.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/integrity/MaskSideMenu.h"
#include "gui/signal/SettingsSideMenus.h"

namespace zs {
namespace {

using test::Control;

class MaskSideMenuTest : public test::WindowFixture {
protected:
    MaskSideMenuTest() : WindowFixture(true) {
        gui::RegisterMaskSideMenu();
        window = std::make_unique<gui::TMainWindow>(st);
        gui::InstallSettingsSideMenus(st, [this]() -> QWidget* { return window.get(); });
        ShowWindow();
    }
    ~MaskSideMenuTest() override {
        gui::RemoveSettingsSideMenus(st);
        window.reset();
        gui::RegisterSideMenuForm(SMMask, nullptr);
    }
    std::string Remote(const std::string& line) {
        std::string respond;
        st.Root().ExecuteStringOfCommands(line, false, respond);
        // Posted events only: a follower on a timer would not have run yet.
        QApplication::sendPostedEvents();
        return respond;
    }
    gui::TMask_SM_Apple* Open() {
        Remote("Gui:SideMenu:Left:Menu Mask");
        return dynamic_cast<gui::TMask_SM_Apple*>(window->SideMenus().Form(somLeft));
    }
    int ShownGroup(gui::TMask_SM_Apple* f) {
        int shown = -1;
        for (int g = 0; g < 3; ++g)
            if (!f->GroupPanel(g)->isHidden()) {
                if (shown >= 0) return -2;  // two at once
                shown = g;
            }
        return shown;
    }
};

TEST_F(MaskSideMenuTest, TheGroupPanelAndTheCountEditorFollowTheirSettingsAtOnce) {
    Remote("Header OFF");
    gui::TMask_SM_Apple* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ShownGroup(f), 0);
    struct TCase {
        const char* Value;
        int Group;
    };
    for (const TCase& c : {TCase{"Auto", 1}, TCase{"Edit", 2}, TCase{"Std", 0}}) {
        Remote(std::string("Mask:CreateAs ") + c.Value);
        EXPECT_EQ(ShownGroup(f), c.Group) << c.Value;
    }
    // A click on the shown panel's own grid.
    auto* grid = Control<gui::TApplRadioBtnsGridWidget>(f->GroupPanel(0), "rbgCreateAs");
    ASSERT_NE(grid, nullptr);
    const TRectA r = grid->Grid().Layout().ButtonRect(1);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QApplication::sendPostedEvents();
    EXPECT_EQ(Remote("Mask:CreateAs?"), "AUTO");
    EXPECT_EQ(ShownGroup(f), 1);

    struct TCount {
        const char* RunUntil;
        const char* Mnemonic;
        const char* Caption;
    };
    for (const TCount& c :
         {TCount{"Samples", "Mask:NSamples", "# of Samples"}, TCount{"Wfms", "Mask:NWfms", "# of Waveforms"},
          TCount{"FailedSmpls", "Mask:FailSmpls", "# of Failed Smpls"},
          TCount{"StopBtn", "Mask:FailWfms", "# of Failed Wfms"}}) {
        Remote(std::string("Mask:RunUntil ") + c.RunUntil);
        EXPECT_EQ(f->CountEditor()->Switcher().MyHandler(), st.Root().FindHandlerOfFullMnemonic(c.Mnemonic))
            << c.RunUntil;
        EXPECT_EQ(f->CountEditor()->ApplCompLabel()->Text(), c.Caption) << c.RunUntil;
    }
}

TEST_F(MaskSideMenuTest, SaveUserMaskIsEnabledExactlyWhileAMaskIsInForce) {
    Remote("Header OFF");
    gui::TMask_SM_Apple* f = Open();
    ASSERT_NE(f, nullptr);
    auto* save = Control<gui::TApplePassiveBtnWidget>(f, "passSaveUser");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    const std::string folder = st.Core.Folders[UserMasksFolder];
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "r.zcm") << "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\n"
                                       "Middle Value=0\nList of Polygons=1\n[Polygon 1]\nNumber of Vertex=4\n"
                                       "Vertex 1=100, 100\nVertex 2=900, 100\nVertex 3=900, 900\nVertex 4=100, 900\n";
    Remote("Mask:MaskFile r");
    Remote("Mask:TestOn ON");
    Remote("Mask:LoadUser");
    ASSERT_TRUE(st.Integrity.Mask.Image);
    EXPECT_TRUE(save->isEnabled());
    Remote("Mask:EraseMask");
    EXPECT_FALSE(save->isEnabled());
}

}  // namespace
}  // namespace zs
