// The channel, trigger and timebase side menus and the list windows driven offscreen in the real main
// window, with the emulated instrument on the link: the menus open from the toolbar, the main menu and a
// remote client; a control changes its setting and the instrument command goes out; a change made
// elsewhere shows in the open menu and rebinds what follows it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "display/DisplaySettings.h"
#include "display/ScreenLabels.h"
#include "display/ZoomZones.h"
#include "framework/HandlerKinds.h"
#include "gui/core/MainWindow.h"
#include "gui/display/ZoomSideMenuPage.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/instrument/TbAcqSideMenu.h"
#include "gui/signal/ChannelSideMenu.h"
#include "gui/signal/SettingsSideMenus.h"
#include "gui/signal/SideMenuControls.h"
#include "gui/signal/TriggerSideMenu.h"
#include "gui/signal/ValueListWindows.h"
#include "instrument/Connection.h"
#include "peer/PeerInstrument.h"
#include "peer/PeerServer.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "program/StartUp.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/BitRateList.h"
#include "signal/ChannelSettings.h"
#include "signal/PatternLengthList.h"
#include "signal/PatternSearch.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"
#include "support/BindingFaults.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

// Searches all descendants by object name and returns the first that is a W, or null. The
// dynamic_cast on QWidget results also works for a W that has no Q_OBJECT macro of its own, which
// findChild<W*> would not allow.
template <class W>
W* Child(QWidget* parent, const char* name) {
    for (QWidget* w : parent->findChildren<QWidget*>(name))
        if (auto* c = dynamic_cast<W*>(w)) return c;
    return nullptr;
}

class SettingsSideMenusTest : public ::testing::Test {
protected:
    // The dialogs and folders are set before the settings are registered, and the settings before
    // the window is built.
    SettingsSideMenusTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        InstallModuleHooks(st);
        RegisterAllSettings(st);
        // Empties the log of what registration left in it, so that faults found later come from
        // the window, the menus and the test.
        faults.Take();
        window = std::make_unique<gui::TMainWindow>(st);
        // The lambda reads `window` at each call, so it yields null once the destructor has reset
        // the window.
        gui::InstallSettingsSideMenus(st, [this]() -> QWidget* { return window.get(); });
        // A four-channel model, so that every source button takes part.
        st.Core.Identity.ModelCode = 3;
        // Must follow the model code, from which the tables and then the channel count are set up.
        SetModelTables(st);
        ConfigureForChannelCount(st);
        window->show();
        window->resize(1280, 900);
        // Lets the show and the resize take effect: the click helpers compute positions from the
        // widgets' actual sizes.
        QApplication::processEvents();
    }
    // The window goes before the side menus are removed from the state, and the pointer to the
    // fake dialogs is cleared last.
    ~SettingsSideMenusTest() override {
        window.reset();
        gui::RemoveSettingsSideMenus(st);
        st.Env().Dialogs = nullptr;
    }
    void ConnectPeer(int n) {
        server = std::make_unique<peer::TPeerServer>(peer, n);
        st.Instrument.Timeouts.LanAnswerMs = 1000;
        ASSERT_EQ(ConnectInstrument(st, false, server->Address()), crConnected);
        // Taken after connecting, so Received() leaves out the lines exchanged while the link was
        // set up. A failed ASSERT above returns from this helper only; the test itself goes on.
        mark = peer.Transcript().size();
    }
    // The lines the instrument took since the last call.
    std::vector<std::string> Received() {
        // The query waits for its answer, so by then the instrument has taken the commands sent
        // before it. The query's own line is filtered out below.
        QueryInt(st, "Test:Sync", 0, false, true);
        std::vector<std::string> out;
        const auto all = peer.Transcript();
        for (size_t i = mark; i < all.size(); ++i)
            if (all[i] != "Test:Sync?") out.push_back(all[i]);
        // Each call moves the mark on, so a line is reported once; a test that needs the lines for
        // several checks has to keep the result.
        mark = all.size();
        return out;
    }
    static bool Holds(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Runs the line as a remote client would and returns the answer. Events are processed before
    // returning, so the open menus already show the change.
    std::string Remote(const std::string& line) {
        std::string respond;
        st.Root().ExecuteStringOfCommands(line, false, respond);
        QApplication::processEvents();
        return respond;
    }
    gui::TAppleSideMenuForm* Form(int side = somLeft) { return window->SideMenus().Form(side); }
    template <class F>
    F* Open(int menu, int signal = 1, int page = 1) {
        // `signal` counts from 1, while the menus and settings count channels from 0: Open(SMUsil,
        // 1) gives a menu whose Channel() is 0. The result is null when the form on the left is
        // not an F.
        AddNewMenu(st, menu, signal, somLeft, page);
        QApplication::processEvents();
        return dynamic_cast<F*>(Form());
    }
    TAppleHandler* Setting(const std::string& m) { return st.Root().FindHandlerOfFullMnemonic(m); }
    // Return commits the entry, and the events it causes are processed here, so a test can read
    // the setting straight afterwards.
    static void TypeInto(QWidget* editor, const char* keys) {
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Takes null so that a control missing from Child() fails the test here instead of crashing
    // it.
    static void Click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Clicks button `index` of a one-row grid of `count` buttons.
    static void ClickGrid(QWidget* grid, int index, int count) {
        ASSERT_NE(grid, nullptr);
        // Aims at the middle of a cell: in a grid 400 wide with 4 buttons, index 1 gives 100 * 1 +
        // 50 = 150. `count` must be the grid's real number of buttons, or the click lands on
        // another one.
        const int w = grid->width() / count;
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(w * index + w / 2, grid->height() / 2));
        QApplication::processEvents();
    }

    // Declared first because the two environment variables below are built from its path. They in
    // turn precede `st`, so the program state is created with its data and configuration folders
    // already pointing into the temporary folder.
    test::TempDir dir;
    test::ScopedEnv data{"XDG_DATA_HOME", (dir.Path() + "/data").c_str()};
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() + "/config").c_str()};
    test::FakeDialogs dialogs;
    peer::TPeerInstrument peer;
    // Uses `peer`, so it is declared after it. `st`, declared later still, is destroyed earlier,
    // which means its end of the link goes while the server is running.
    std::unique_ptr<peer::TPeerServer> server;
    size_t mark = 0;
    TProgramState st;
    // Watches the binding log of `st`, so it must be declared after `st` and is destroyed before
    // it.
    test::TNoBindingFaults faults{st.BindingLog()};
    std::unique_ptr<gui::TMainWindow> window;
};

TEST_F(SettingsSideMenusTest, EachMenuOpensFromTheToolbarTheMainMenuAndARemoteClient) {
    auto* toolbar = dynamic_cast<TCheckSwApplHandler*>(Setting("SHADOW:Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    const struct {
        int menu;
        const char* action;
        const char* remote;
    } cases[] = {{SMUsil, "actChannel1", "Gui:SideMenu:Left:Menu Ch"},
                 {SMTbAcq, "actTimebase", "Gui:SideMenu:Left:Menu Acq"},
                 {SMTrig, "actPatternSyncTrigger", "Gui:SideMenu:Left:Menu Trig"}};
    // Checks the menu's name and the form's class, since either alone could be right on the wrong
    // form. The default branch stands for SMTrig, the one case left in the table.
    auto isRightForm = [this](int menu) {
        gui::TAppleSideMenuForm* f = Form();
        if (!f || f->MenuName() != menu) return false;
        switch (menu) {
            case SMUsil: return dynamic_cast<gui::TChan_SM_Apple*>(f) != nullptr;
            case SMTbAcq: return dynamic_cast<gui::TTbAcq_SM_Apple*>(f) != nullptr;
            default: return dynamic_cast<gui::TTrig_SM_Apple*>(f) != nullptr;
        }
    };
    for (const auto& c : cases) {
        // Closes the menu before each of the three ways of opening it; otherwise the form left by
        // the previous way would pass the check.
        Remote("Gui:SideMenu:Left:Menu Off");
        toolbar->SetValueOfCheckBoxVarFromSwither(c.menu, true, wchswLeftBtn);
        QApplication::processEvents();
        EXPECT_TRUE(isRightForm(c.menu)) << "toolbar " << c.menu;

        Remote("Gui:SideMenu:Left:Menu Off");
        QAction* a = window->FindAction(c.action);
        ASSERT_NE(a, nullptr) << c.action;
        a->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(isRightForm(c.menu)) << c.action;

        Remote("Gui:SideMenu:Left:Menu Off");
        Remote(c.remote);
        EXPECT_TRUE(isRightForm(c.menu)) << c.remote;
    }
    // The main menu's pattern-sync entry shows that page.
    Remote("Gui:SideMenu:Left:Menu Off");
    // The loop ended with the trigger menu opened remotely, so it is closed and opened again
    // through the action before the page is checked.
    window->FindAction("actPatternSyncTrigger")->trigger();
    QApplication::processEvents();
    auto* trig = dynamic_cast<gui::TTrig_SM_Apple*>(Form());
    ASSERT_NE(trig, nullptr);
    EXPECT_EQ(trig->TopPanel(), trig->PatternSyncPage());
}

TEST_F(SettingsSideMenusTest, ChannelControlsChangeTheirSettingsAndTheCommandsGoOut) {
    ConnectPeer(213);
    auto* menu = Open<gui::TChan_SM_Apple>(SMUsil, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Channel(), 0);
    auto* offset = Child<gui::TApplEditorWidget>(menu, "edOffset");
    ASSERT_NE(offset, nullptr);
    TypeInto(offset, "0.25");
    EXPECT_DOUBLE_EQ(GetChannelOffset(st, 0), 0.25);
    // The setting and the line on the link are checked separately: a control could change the
    // program's value without sending anything.
    EXPECT_TRUE(Holds(Received(), "Ch1:Offset 0.25"));
    Click(Child<QWidget>(menu, "obInvert"));
    EXPECT_TRUE(dynamic_cast<TOnOffAppleHandler*>(Setting("Ch1:Invert"))->GetValueForProgram());
    EXPECT_TRUE(Holds(Received(), "Ch1:Invert On"));

    // A remote change shows in the open menu.
    auto* scale = Child<gui::TApplEditorWidget>(menu, "edScale");
    ASSERT_NE(scale, nullptr);
    // Kept to prove that the remote command changed the caption, and that "200" was not simply
    // there from the start.
    const std::string before = scale->Editor().Caption();
    Remote("Ch1:Scale 0.2");
    EXPECT_NE(scale->Editor().Caption(), before);
    // A scale of 0.2 is shown in thousandths, as 200; the check leaves the rest of the caption
    // open.
    EXPECT_NE(scale->Editor().Caption().find("200"), std::string::npos) << scale->Editor().Caption();
}

TEST_F(SettingsSideMenusTest, TheChannelMenuFollowsItsSourceButtonsAndTheAttenuationUnit) {
    auto* menu = Open<gui::TChan_SM_Apple>(SMUsil, 1);
    ASSERT_NE(menu, nullptr);
    auto* scale = Child<gui::TApplEditorWidget>(menu, "edScale");
    auto* atten = Child<gui::TApplEditorWidget>(menu, "edAttenuation");
    ASSERT_TRUE(scale && atten);
    // Compares handler pointers: the editor must be bound to that very setting, not just show the
    // same value.
    EXPECT_EQ(scale->Switcher().MyHandler(), Setting("Ch1:Scale"));
    // The second channel's source button makes it the menu's channel.
    Click(Child<QWidget>(menu, "sbCh2"));
    EXPECT_EQ(menu->Channel(), 1);
    EXPECT_EQ(menu->SetupPage()->GroupMnemonics(), "Ch2");
    EXPECT_EQ(scale->Switcher().MyHandler(), Setting("Ch2:Scale"));
    // Counted from 0, so 1 is Ch2, the same as Channel() above.
    EXPECT_EQ(SelectedChannelMenuSource(st), 1);
    EXPECT_EQ(scale->Editor().KingSizeLabelProp(), "Ch2 Scale");
    // The unit Ratio binds the Attenuation editor to the ratio; a remote dB binds it back.
    EXPECT_EQ(atten->Switcher().MyHandler(), Setting("Ch2:Atten:DB"));
    // Button 1 of the three is the ratio, which the next check confirms as value 1 of the setting.
    ClickGrid(Child<QWidget>(menu, "rgAttenUnit"), 1, 3);
    EXPECT_EQ(dynamic_cast<TRadioSwApplHandler*>(Setting("Ch2:Atten:Unit"))->GetValueForProgram(), 1);
    EXPECT_EQ(atten->Switcher().MyHandler(), Setting("Ch2:Atten:Ratio"));
    Remote("Ch2:Atten:Unit DB");
    EXPECT_EQ(atten->Switcher().MyHandler(), Setting("Ch2:Atten:DB"));
    // The channel settings have the open menu rebind (as after a change of the TDR unit).
    st.Signal.AcqHooks->Tdr.GetTdrVertScaleOfChannel = [](int ch) { return ch == 1 ? 1 : 0; };
    // Channel index 1 is Ch2, the one for which the hook above returns 1, so its scale editor
    // moves from Ch2:Scale to Ch2:RhoScale.
    UpdateMainFormChannelEditors(st, 1, true);
    QApplication::processEvents();
    EXPECT_EQ(scale->Switcher().MyHandler(), Setting("Ch2:RhoScale"));
    st.Signal.AcqHooks->Tdr.GetTdrVertScaleOfChannel = nullptr;
}

TEST_F(SettingsSideMenusTest, TheChannelMenusButtonsSetUpAveragingAndMeasurementsAsOneUndoStepEach) {
    // Needed before the clicks, because the test replays the step they record.
    st.Undo().SetEnabled(true);
    auto* menu = Open<gui::TChan_SM_Apple>(SMUsil, 2);
    ASSERT_NE(menu, nullptr);
    auto* mode = dynamic_cast<TRadioSwApplHandler*>(Setting("Acq:Mode"));
    auto* navg = dynamic_cast<TIntEditApplHandler*>(Setting("Acq:NAvg"));
    const int navgBefore = static_cast<int>(navg->GetValueForProgram());
    Click(Child<QWidget>(menu, "pbAverage"));
    EXPECT_EQ(mode->GetValueForProgram(), 1);
    EXPECT_EQ(navg->GetValueForProgram(), 16);
    // A single replay has to bring back both the mode and the average count; if the button had
    // recorded two steps, one of the two checks below would fail.
    st.Undo().ReplayUndoOrRedo(false, true);
    EXPECT_EQ(mode->GetValueForProgram(), 0);
    EXPECT_EQ(navg->GetValueForProgram(), navgBefore);

    Click(Child<QWidget>(menu, "pbMeasure"));
    EXPECT_EQ(dynamic_cast<TRadioSwApplHandler*>(Setting("Meas:Display"))->GetValueForProgram(), 1);
    EXPECT_EQ(dynamic_cast<TSourceApplHandler*>(Setting("Meas:DisplSrc"))->GetValueForProgram(), 1);
    // Looks at the five low bits alone, so further measurements may be on without failing the
    // test.
    EXPECT_EQ(dynamic_cast<TCheckSwApplHandler*>(Setting("Meas:Ch2:XParam"))->GetValueForProgram() & 0x1F, 0x1Fu);
    EXPECT_EQ(dynamic_cast<TCheckSwApplHandler*>(Setting("Meas:Ch2:YParam"))->GetValueForProgram() & 0x1F, 0x1Fu);
    // The button belongs to the Ch2 menu, so the measurements of Ch1 must remain off.
    EXPECT_EQ(dynamic_cast<TCheckSwApplHandler*>(Setting("Meas:Ch1:XParam"))->GetValueForProgram(), 0u);
}

// The Zoom page of the channel and timebase menus edits the active zone of the menu's side: the zone
// selector rebinds the zone's controls, the vertical ones follow the zone's source, and on the channel
// menu a source button makes its channel the zone's source.
TEST_F(SettingsSideMenusTest, TheZoomPagesEditTheActiveZoneOfTheirSide) {
    // The same steps run on both menus; ChannelButtons marks the one with source buttons, where
    // the zone's source can be changed by a click.
    const struct {
        int Menu;
        int Page;
        bool ChannelButtons;
    } cases[] = {{SMUsil, 2, true}, {SMTbAcq, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Menu);
        // Each pass starts from no zones, so the two added next are zones 1 and 2 whatever was
        // there before.
        Remote("Zooms:DelAllZones");
        Remote("Zooms:AddZone");
        Remote("Zooms:AddZone");
        ASSERT_EQ(GetZoomZoneCount(st), 2);
        gui::TAppleSideMenuForm* form = Open<gui::TAppleSideMenuForm>(c.Menu, 1, c.Page);
        ASSERT_NE(form, nullptr);
        auto* page = Child<gui::TApplMenuPanelWidget>(form, "smpnlZoom");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(form->TopPanel(), page);
        EXPECT_EQ(page->PanelCaption(), "Zoom");
        auto* selector = Child<gui::TApplRadioBtnsGridWidget>(form, "rgActiveZoom");
        auto* horFactor = Child<gui::TApplEditorWidget>(form, "edHorFactor");
        auto* vertFactor = Child<gui::TApplEditorWidget>(form, "edVertFactor");
        auto* delZone = Child<gui::TAppleSideMenuCommandBtnWidget>(form, "smcmdDelZone");
        ASSERT_TRUE(selector && horFactor && vertFactor && delZone);
        // The selector is bound to the active-zone setting of one side; the prefix for `false` is
        // that of the left menu opened here.
        EXPECT_EQ(selector->Switcher().MyHandler(), Setting(ZoomMnemonicPrefix(false) + "ActiveZoom"));

        // Selects zone 1 first, so that the click on index 1 has a binding to change: the
        // horizontal factor goes from Zoom1 to Zoom2.
        ClickGrid(selector, 0, 4);
        EXPECT_EQ(horFactor->Switcher().MyHandler(), Setting("Zoom1:HorFactor"));
        ClickGrid(selector, 1, 4);
        EXPECT_EQ(gui::TZoomSideMenuPage::ActiveZone(st, somLeft), 2);
        EXPECT_EQ(horFactor->Switcher().MyHandler(), Setting("Zoom2:HorFactor"));
        auto* horPosition = Child<gui::TApplEditorWidget>(form, "edHorPosition");
        ASSERT_NE(horPosition, nullptr);
        EXPECT_EQ(horPosition->Switcher().MyHandler(), Setting("Zoom2:HorPosition"));
        // The vertical controls are those of the zone's source.
        EXPECT_EQ(vertFactor->Switcher().MyHandler(),
                  Setting("Zoom2:" + DisplaySourceMnemonic(ZoneSource(st, 2)) + ":VertFactor"));
        EXPECT_EQ(delZone->Control().Caption(), "Delete Zoom Zone Z2");
        EXPECT_EQ(horFactor->Editor().KingSizeLabelProp(), "Zoom2 Horizontal Factor");
        TypeInto(horFactor, "4");
        EXPECT_DOUBLE_EQ(ZoneHorFactor(st, 2), 4);
        // Zone 1 still has the factor 5 it was created with, so the typed 4 went to the active
        // zone alone.
        EXPECT_DOUBLE_EQ(ZoneHorFactor(st, 1), 5) << "zone 1 keeps its factor";

        if (c.ChannelButtons) {
            // Gives both zones known sources other than Ch3, so the click on sbCh3 must visibly
            // change one of them and leave the other.
            Remote("Zoom1:Source Ch1;:Zoom2:Source F2");
            Click(Child<QWidget>(form, "sbCh3"));
            // Sources count from 0: Ch3 is 2 and Ch1 is 0.
            EXPECT_EQ(ZoneSource(st, 2), 2);
            EXPECT_EQ(ZoneSource(st, 1), 0) << "only the active zone follows the channel";
            EXPECT_EQ(vertFactor->Switcher().MyHandler(), Setting("Zoom2:Ch3:VertFactor"));
        }
        Click(Child<QWidget>(form, "smcmdDelZone"));
        EXPECT_EQ(GetZoomZoneCount(st), 1);
        // Brings the count from 1 back to 2, so that the next button has more than one zone to
        // delete.
        Remote("Zooms:AddZone");
        Click(Child<QWidget>(form, "cmdDelAllZones"));
        EXPECT_EQ(GetZoomZoneCount(st), 0);
    }
}

TEST_F(SettingsSideMenusTest, TheChannelMenusLabelButtonOpensTheLabelsOfItsChannel) {
    int shown = 0;
    // Replaces the labels window with a counter, so the test sees that it was asked for without
    // opening it.
    st.Display.Hooks.ShowLabelsWindow = [&shown] { ++shown; };
    auto* menu = Open<gui::TChan_SM_Apple>(SMUsil, 3);
    ASSERT_NE(menu, nullptr);
    Click(Child<QWidget>(menu, "pbLabel"));
    EXPECT_EQ(shown, 1);
    // The menu was opened for signal 3, which is source 2 when counted from 0.
    EXPECT_EQ(dynamic_cast<TSourceApplHandler*>(Setting("Label:Source"))->GetValueForProgram(), 2);
}

TEST_F(SettingsSideMenusTest, TheTriggerMenuRebindsByHoldoffModeSourceAndStyle) {
    ConnectPeer(214);
    auto* menu = Open<gui::TTrig_SM_Apple>(SMTrig);
    ASSERT_NE(menu, nullptr);
    auto* holdoff = Child<gui::TApplEditorWidget>(menu, "edHoldoff");
    auto* maxHoldoff = Child<gui::TApplEditorWidget>(menu, "edMaxHoldoff");
    auto* level = Child<gui::TApplEditorWidget>(menu, "edLevel");
    ASSERT_TRUE(holdoff && maxHoldoff && level);
    EXPECT_EQ(holdoff->Switcher().MyHandler(), Setting("Trig:HoldoffTime"));
    EXPECT_FALSE(maxHoldoff->isVisible());
    // In random mode the one holdoff editor becomes the minimum, and the second editor, hidden
    // until now, appears for the maximum.
    Remote("INSTR:Trig:HoldoffMd Random");
    EXPECT_EQ(holdoff->Switcher().MyHandler(), Setting("Trig:HoffRandMin"));
    EXPECT_EQ(holdoff->CaptionLabelText(), "Min Holdoff");
    EXPECT_TRUE(maxHoldoff->isVisible());

    // The source grid: the second channel's trigger settings, and the command goes out.
    Received();
    // The transcript was emptied just before this click, so the lines collected below are the
    // click's own.
    ClickGrid(Child<QWidget>(menu, "rgSource"), 1, 4);
    EXPECT_EQ(GetTriggerSource(st), 1);
    EXPECT_EQ(level->Switcher().MyHandler(), Setting("Trig:Analog:Ch2:Level"));
    const std::vector<std::string> sent = Received();
    // rfind with position 0 matches at the start of the line only, so it tests for the prefix
    // "Trig:".
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& l) { return l.rfind("Trig:", 0) == 0; }))
        << "no trigger command went out";
    TypeInto(level, "0.3");
    EXPECT_NEAR(GetTriggerLevelRaw(st, 1), 0.3, 1e-9);
    Remote("Trig:Analog:Style IntClock");
    // The level editor is reused: with the internal clock it is bound to the period setting and
    // takes a new caption.
    EXPECT_EQ(level->Switcher().MyHandler(), Setting("Trig:Analog:IntClkPeriod"));
    EXPECT_EQ(level->CaptionLabelText(), "Int. Rate Period");
}

TEST_F(SettingsSideMenusTest, TheAcquisitionPageFollowsTheAcquisitionMode) {
    // Real time, where every acquisition mode is offered.
    Remote("INSTR:TimeBase:SampleModeSet RealTime");
    auto* menu = Open<gui::TTbAcq_SM_Apple>(SMTbAcq, 1, 2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->ModeEditor()->Switcher().MyHandler(), Setting("Acq:NAvg"));
    Remote("Acq:Mode EnvMin");
    EXPECT_EQ(menu->ModeEditor()->Switcher().MyHandler(), Setting("Acq:NEnv"));
    Remote("Acq:Mode Segmented");
    // Makes sure the program accepted segmented mode, value 7, since the panel checks below mean
    // nothing otherwise; on failure the message gives the mode in force.
    ASSERT_EQ(CurrentAcqMode(st), 7) << Remote("Acq:Mode?");
    EXPECT_TRUE(menu->SegmentPanel()->isVisible());
    EXPECT_FALSE(menu->NonSegmentPanel()->isVisible());
    // The two panels share one place and take turns there, so the one shown must start exactly
    // where the hidden one did.
    EXPECT_EQ(menu->SegmentPanel()->geometry().topLeft(), menu->NonSegmentPanel()->geometry().topLeft());
    // Segmented mode has no value for this editor, so it is bound to no setting; code that uses
    // its handler must expect null.
    EXPECT_EQ(menu->ModeEditor()->Switcher().MyHandler(), nullptr);
    Remote("Acq:Mode HighRes");
    EXPECT_FALSE(menu->SegmentPanel()->isVisible());
    EXPECT_EQ(menu->ModeEditor()->Switcher().MyHandler(), Setting("Acq:HiResBits"));
    EXPECT_EQ(menu->ModeEditor()->CaptionLabelText(), "Resolution");

    // The sampling-mode grid marks the mode in force while the selector is Auto.
    SetTimeScale(st, 1e-8);
    Remote("INSTR:TimeBase:SampleModeSet Auto");
    EXPECT_EQ(menu->SamplingModeGrid()->Control().Items().at(1), "● Random ET");
    Remote("INSTR:TimeBase:SampleModeSet RealTime");
    // With the mode chosen explicitly, the caption goes back to its plain text, without the mark.
    EXPECT_EQ(menu->SamplingModeGrid()->Control().Items().at(1), "Random ET");
}

// Runs `drive` on the modal window once it shows.
template <class W>
void WhenShown(std::function<void(W&)> drive) {
    // Call this before the action that opens the window: the action blocks in the modal loop, and
    // the timer fires inside it. `drive` is copied because this function returns before then, but
    // the variables it refers to must live until the window closes.
    QTimer::singleShot(0, [drive] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* win = dynamic_cast<W*>(w); win && win->isVisible()) {
                drive(*win);
                return;
            }
        // The search is made once, without a retry, so a window not yet visible at this moment
        // counts as a failure.
        ADD_FAILURE() << "the window did not show";
    });
}

TEST_F(SettingsSideMenusTest, TheBitRateListOpensFromTheTimebaseMenuAndAddsARate) {
    auto* menu = Open<gui::TTbAcq_SM_Apple>(SMTbAcq);
    ASSERT_NE(menu, nullptr);
    const int countBefore = st.Signal.BitRates.Count();
    bool shown = false;
    WhenShown<gui::TValueListWindow>([&](gui::TValueListWindow& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), "Bit Rate List");
        EXPECT_TRUE(w.Label1()->text().startsWith("Bit Rate (Min: "));
        // Out of range: no Add; at the maximum: Add.
        w.Edit()->clear();
        // 50.0000001G is 50,000,000,100, just 100 above the upper limit of 50,000,000,000.
        QTest::keyClicks(w.Edit(), "50.0000001G");
        EXPECT_FALSE(w.Button("pbAdd")->isEnabled());
        w.Edit()->clear();
        QTest::keyClicks(w.Edit(), "50G");
        EXPECT_TRUE(w.Button("pbAdd")->isEnabled());
        QTest::mouseClick(w.Button("pbAdd"), Qt::LeftButton);
        EXPECT_EQ(w.List()->count(), countBefore + 1);
        // The typed rate is in the list now, so it cannot be added a second time.
        EXPECT_FALSE(w.Button("pbAdd")->isEnabled());
        // Ends the modal loop; without it the click that opened the window would not return.
        QTest::mouseClick(w.Button("pbOK"), Qt::LeftButton);
    });
    Click(Child<QWidget>(menu, "pbBitRateList"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(st.Signal.BitRates.Count(), countBefore + 1);
    // The new rate equals the upper limit and is expected as the last entry, at index Count() - 1.
    EXPECT_EQ(st.Signal.BitRates.GetValue(st.Signal.BitRates.Count() - 1), 50000000000LL);
}

TEST_F(SettingsSideMenusTest, ThePatternLengthListOpensFromThePatternSyncPageAndSetsTheLength) {
    auto* menu = Open<gui::TTrig_SM_Apple>(SMTrig, 1, 2);
    ASSERT_NE(menu, nullptr);
    // Both entries are below the minimum of 31 that "Add" demands, yet OK accepts them in its own
    // way: 20 is set as typed, while 2 ends as 127.
    const struct {
        const char* typed;
        int expected;
    } cases[] = {{"2", 127}, {"20", 20}};
    for (const auto& c : cases) {
        // Queued anew in each pass, since one call serves one opening of the window.
        WhenShown<gui::TValueListWindow>([&](gui::TValueListWindow& w) {
            EXPECT_EQ(w.windowTitle(), "Pattern Length List");
            EXPECT_EQ(w.Label1()->text(), "Pattern Length (Min: 31, Max: 65535):");
            w.Combo()->setEditText(QString::fromUtf8(c.typed));
            EXPECT_FALSE(w.Button("pbAdd")->isEnabled()) << c.typed;  // "Add" takes 31..65535 only
            QTest::mouseClick(w.Button("pbOK"), Qt::LeftButton);
        });
        Click(Child<QWidget>(menu, "pbPatternLengthList"));
        EXPECT_EQ(dynamic_cast<TIntEditApplHandler*>(Setting("Trig:PattLen"))->GetValueForProgram(), c.expected)
            << c.typed;
    }
}

TEST_F(SettingsSideMenusTest, TheFindPatternWindowFollowsTheSearchAndClosingItCancels) {
    {
        // Each search has its own block, so the first window and its search are gone before the
        // second pair is made.
        TFindPatternTrig search(st, 0, 1e9);
        gui::TFindPatternWindow w(search, window.get());
        EXPECT_EQ(w.windowTitle(), "Find Pattern Trigger ");
        EXPECT_EQ(w.pos(), window->frameGeometry().topLeft() + QPoint(229, 49));
        // The search ends by itself here, and its result closes the window as accepted; the second
        // block goes the other way, from the window to the search.
        QTimer::singleShot(0, [&] { search.Close(frOk); });
        EXPECT_EQ(w.exec(), QDialog::Accepted);
        EXPECT_EQ(search.Result(), frOk);
    }
    {
        TFindPatternTrig search(st, 0, 1e9);
        gui::TFindPatternWindow w(search, window.get());
        QTimer::singleShot(0, [&] { w.reject(); });  // the user closes it
        EXPECT_EQ(w.exec(), QDialog::Rejected);
        // Closing the window has to reach the search as a cancel, or it would go on without its
        // window.
        EXPECT_EQ(search.Result(), frCancel);
    }
}

}  // namespace
}  // namespace zs

namespace zs {
namespace {

// Pictures of the list windows for a person to look at.
TEST_F(SettingsSideMenusTest, WindowScreenshots) {
    const char* folder = std::getenv("ZARNSAMPLE_WINDOWS_SHOT");
    // GTEST_SKIP returns from the test, so in a normal run no file is written and the test is
    // reported as skipped.
    if (!folder) GTEST_SKIP() << "set ZARNSAMPLE_WINDOWS_SHOT to a folder to write the pictures";
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        // Several rounds of events and a short wait let the layout and late repaints finish before
        // the picture is taken.
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(150);
        w.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
        w.hide();
    };
    LoadBitRateListFromFile(st);
    LoadPatternLengthList(st);
    TBitRateListDialog rates(st);
    rates.Show();
    gui::TValueListWindow rateWindow(rates, "Bit Rate List", true, nullptr);
    // Captures `rates` by reference, so the dialog logic must outlive the window, as the order of
    // declaration here ensures.
    rateWindow.Label1Text = [&] { return rates.Label1(); };
    rateWindow.Label2Text = [&] { return rates.Label2(); };
    // Called after the label callbacks are set, so that the window takes their text into the
    // picture.
    rateWindow.Refresh();
    save(rateWindow, "bit-rate-list.png");
    TPatternLengthListDialog lengths(st);
    lengths.Show();
    gui::TValueListWindow lengthWindow(lengths, "Pattern Length List", false, nullptr);
    lengthWindow.Label1Text = [] { return std::string(TPatternLengthListDialog::kLabel); };
    lengthWindow.Refresh();
    save(lengthWindow, "pattern-length-list.png");
    TFindPatternTrig search(st, 0, 1e9);
    gui::TFindPatternWindow find(search, nullptr);
    // No search is run here, so the bar is set by hand to show it partly filled.
    find.Progress()->setValue(40);
    save(find, "find-pattern-trigger.png");
}

}  // namespace
}  // namespace zs
