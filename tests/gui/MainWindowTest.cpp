// The main window driven offscreen: its layout at the default size and after a resize, the menu entries
// and shortcuts, the side-menu frame as the menus and a remote client open it, the action slots other
// windows fill, and the closing refusals shown as message boxes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "common/NetGuard.h"
#include "core/MainCommands.h"
#include "core/RemoteServer.h"
#include "display/DisplayServices.h"
#include "gui/core/MainWindow.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/program/SideMenuFrame.h"
#include "program/MainWindowMenus.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace zs {
namespace {

using gui::TAppleSideMenuForm;
using gui::TMainWindow;

// A side menu of three pages for the tests; `disabled` pages are made disabled.
class TTestSideMenu : public TAppleSideMenuForm {
public:
    TTestSideMenu(TProgramState& st, QWidget* owner, int disabledMask) : TAppleSideMenuForm(st, owner) {
        const char* captions[] = {"Setup", "Scale", "More"};
        for (int i = 0; i < 3; ++i) {
            QWidget* page = AddPage(captions[i], "Displ", i);
            page->setEnabled(!(disabledMask >> i & 1));
        }
    }
    int SignalChanges = 0;

protected:
    void ActiveSignalChanged(int) override { ++SignalChanges; }
};

QRect Rect(const TLayoutRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); }

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        InstallModuleHooks(st);
        RegisterAllSettings(st);
        window = std::make_unique<TMainWindow>(st);
        // No real file dialog may wait for a click.
        st.Core.SaveRecall.Hooks.RunSaveDialog = [](const TFileDialogSpec&, std::string&, int&) { return false; };
        st.Core.SaveRecall.Hooks.RunOpenDialog = [](const TFileDialogSpec&, std::string&, int&) { return false; };
        window->show();
        window->resize(1280, 730);
        QApplication::processEvents();
    }
    ~MainWindowTest() override {
        window.reset();
        gui::RegisterSideMenuForm(SMDisp, nullptr);
        gui::MainWindowActions() = {};
        st.Env().Dialogs = nullptr;
    }
    std::string Remote(const std::string& line) {
        std::string respond;
        st.Root().ExecuteStringOfCommands(line, false, respond);
        QApplication::processEvents();
        return respond;
    }
    void Trigger(const char* name) {
        QAction* a = window->FindAction(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        QApplication::processEvents();
    }
    TAppleSideMenuForm* Form(int side) { return window->SideMenus().Form(side); }
    QWidget* Client() { return window->centralWidget(); }
    void ExpectPartsFollowTheLayout() {
        const TMainLayout& o = window->Layout();
        EXPECT_EQ(o.LeftSideMenu.Height, Client()->height());
        EXPECT_EQ(window->Part("SystemStrip")->geometry(), Rect(o.SystemStrip));
        EXPECT_EQ(window->Part("TopTextStrip")->geometry(), Rect(o.TopText));
        EXPECT_EQ(window->Part("PermanentStrip")->geometry(), Rect(o.Permanent));
        EXPECT_EQ(window->Part("Toolbar")->geometry(), Rect(o.Toolbar));
        EXPECT_EQ(window->Part("ScrollStrip")->geometry(), Rect(o.ScrollStrip));
        EXPECT_EQ(window->ScopeScreen()->geometry(), Rect(o.Screen));
        EXPECT_EQ(o.ScrollStrip.Bottom(), Client()->height());
    }

    test::FakeDialogs dialogs;
    test::TempDir dir;
    TProgramState st;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(MainWindowTest, LayoutAtTheStartAndAfterResizesAndPlacementChanges) {
    // No side menu at the start: the centre part spans the client width.
    EXPECT_EQ(window->Layout().L, 0);
    EXPECT_EQ(window->Layout().C, Client()->width());
    ExpectPartsFollowTheLayout();
    EXPECT_EQ(Form(somLeft), nullptr);

    // Both places: each gets its first menu (Channels left, Acquire right) in its rectangle.
    SetSideMenuSides(st, true, true);
    QApplication::processEvents();
    ExpectPartsFollowTheLayout();
    ASSERT_NE(Form(somLeft), nullptr);
    ASSERT_NE(Form(somRight), nullptr);
    EXPECT_EQ(Form(somLeft)->MenuName(), SMUsil);
    EXPECT_EQ(Form(somRight)->MenuName(), SMTbAcq);
    EXPECT_EQ(Form(somLeft)->geometry(), QRect(0, 0, 230, Client()->height()));
    EXPECT_EQ(Form(somRight)->geometry(), QRect(Client()->width() - 230, 0, 230, Client()->height()));
    EXPECT_TRUE(Form(somLeft)->isVisible());
    EXPECT_EQ(window->Part("SystemStrip")->x(), 230);
    EXPECT_EQ(window->Part("SystemStrip")->width(), Client()->width() - 460);

    // A resize lays everything out again.
    window->resize(1000, 620);
    QApplication::processEvents();
    ExpectPartsFollowTheLayout();
    EXPECT_EQ(Form(somRight)->geometry(), QRect(Client()->width() - 230, 0, 230, Client()->height()));

    // Strips switched off give their height to the screen; the bottom strip stays.
    const int screenHeight = window->ScopeScreen()->height();
    Trigger("actViewToolbar");
    Trigger("actViewPermanent");
    EXPECT_FALSE(window->Part("Toolbar")->isVisible());
    EXPECT_FALSE(window->Part("PermanentStrip")->isVisible());
    EXPECT_EQ(window->ScopeScreen()->height(), screenHeight + 44 + 95);
    EXPECT_FALSE(window->FindAction("actViewToolbar")->isChecked());
    EXPECT_TRUE(window->Part("ScrollStrip")->isVisible());
    ExpectPartsFollowTheLayout();

    // Only the right place: the left form goes.
    Trigger("actViewSideMenuRight");
    EXPECT_EQ(GetSideMenuPlacement(st), smpRight);
    EXPECT_EQ(Form(somLeft), nullptr);
    EXPECT_EQ(window->Layout().L, 0);
    EXPECT_TRUE(window->FindAction("actViewSideMenuRight")->isChecked());
    ExpectPartsFollowTheLayout();
}

TEST_F(MainWindowTest, MenuEntriesOpenSideMenusAndAreCheckedWhileTheyShow) {
    Trigger("actChannel1");  // the only channel of the start model
    ASSERT_NE(Form(somLeft), nullptr);
    EXPECT_EQ(Form(somLeft)->MenuName(), SMUsil);
    EXPECT_EQ(Form(somLeft)->ActiveSignal(), 1);
    EXPECT_EQ(GetSideMenuPlacement(st), smpLeft);
    EXPECT_TRUE(window->FindAction("actChannel1")->isChecked());
    EXPECT_EQ(st.Core.MainCommands.Toolbar->GetValueForProgram(), SideMenuBit(SMUsil));

    Trigger("actLimitTest");  // Measure, page 3
    EXPECT_EQ(Form(somLeft)->MenuName(), SMMeas);
    EXPECT_TRUE(window->FindAction("actLimitTest")->isChecked());
    EXPECT_FALSE(window->FindAction("actChannel1")->isChecked());
    // With the placement on the right, entries open there.
    Trigger("actViewSideMenuRight");
    Trigger("actPatternSyncTrigger");
    ASSERT_NE(Form(somRight), nullptr);
    EXPECT_EQ(Form(somRight)->MenuName(), SMTrig);
    EXPECT_TRUE(window->FindAction("actPatternSyncTrigger")->isChecked());
    // The header's close button hides its side.
    QTest::mouseClick(Form(somRight)->findChild<QWidget*>("Close_Button"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(GetSideMenuPlacement(st), smpNone);
    EXPECT_EQ(Form(somRight), nullptr);
}

TEST_F(MainWindowTest, RemoteSideMenuCommandsDriveTheFrame) {
    gui::RegisterSideMenuForm(SMDisp, [](TProgramState& s, QWidget* owner) { return new TTestSideMenu(s, owner, 0); });
    Remote("Gui:SideMenu:Left:Menu Displ");
    ASSERT_NE(Form(somLeft), nullptr);
    auto* form = dynamic_cast<TTestSideMenu*>(Form(somLeft));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->PageCount(), 3);
    EXPECT_EQ(form->GetHotPanelHeight(), 56);
    EXPECT_NE(form->findChild<QWidget*>("Panels_Selector"), nullptr);
    EXPECT_EQ(form->TopPanel(), form->MenuPanels()[0]);
    EXPECT_TRUE(form->TopPanel()->isVisible());
    Remote("Gui:SideMenu:Left:Page 3");
    EXPECT_EQ(form->ActivePanel(), 3);
    EXPECT_TRUE(form->MenuPanels()[2]->isVisible());
    EXPECT_FALSE(form->MenuPanels()[0]->isVisible());
    Remote("Gui:SideMenu:Left:Signal 2");
    EXPECT_EQ(form->ActiveSignal(), 2);
    // A press on the page selector shows that page.
    auto* selector = form->findChild<gui::TApplRadioBtnsGridWidget*>("Panels_Selector");
    ASSERT_NE(selector, nullptr);
    selector->Control().SetItemIndex(1);
    EXPECT_EQ(form->ActivePanel(), 2);
    // Reopened after another menu, it comes back on its page with its signal.
    Remote("Gui:SideMenu:Left:Menu Trig");
    EXPECT_EQ(Form(somLeft)->MenuName(), SMTrig);
    Remote("Gui:SideMenu:Left:Menu Displ");
    ASSERT_NE(Form(somLeft), nullptr);
    EXPECT_EQ(Form(somLeft)->ActivePanel(), 2);
    EXPECT_EQ(Form(somLeft)->ActiveSignal(), 2);
    EXPECT_TRUE(window->FindAction("actDisplayView")->isChecked());
    EXPECT_EQ(Remote("Gui:SideMenu:Left:Menu?"), "GUI:SIDEMENU:LEFT:MENU DISPL");
    Remote("Gui:SideMenu:Left:Menu Off");
    EXPECT_EQ(Form(somLeft), nullptr);
    EXPECT_EQ(GetSideMenuPlacement(st), smpNone);
}

// Every page disabled (or left out): the form lists no page, shows none and raises nothing.
TEST_F(MainWindowTest, AFormWhosePagesAreAllDisabledShowsNoPage) {
    gui::RegisterSideMenuForm(SMDisp,
                              [](TProgramState& s, QWidget* owner) { return new TTestSideMenu(s, owner, 0b111); });
    EXPECT_NO_THROW(AddNewMenu(st, SMDisp, 0, somLeft, 2));
    QApplication::processEvents();
    TAppleSideMenuForm* form = Form(somLeft);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->PageCount(), 0);
    EXPECT_EQ(form->ActivePanel(), 2);  // kept for the next opening
    EXPECT_EQ(form->TopPanel(), nullptr);
    EXPECT_EQ(form->GetHotPanelHeight(), 28);
    EXPECT_EQ(form->findChild<QWidget*>("Panels_Selector"), nullptr);
    EXPECT_NO_THROW(Remote("Gui:SideMenu:Left:Page 2"));
    EXPECT_NO_THROW(form->SetTopPanel(1));
    for (QWidget* c : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (dynamic_cast<gui::TApplMenuPanelWidget*>(c)) {
            EXPECT_FALSE(c->isVisible());
        }
    // The same with the pages left out by the model.
    gui::RegisterSideMenuForm(SMDisp, [](TProgramState& s, QWidget* owner) { return new TTestSideMenu(s, owner, 0); });
    SetSideMenuDisabledPanels(st, SMDisp, 0b111);
    EXPECT_NO_THROW(AddNewMenu(st, SMDisp, 0, somLeft, 1));
    ASSERT_NE(Form(somLeft), nullptr);
    EXPECT_EQ(Form(somLeft)->PageCount(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

// The header of a form with a page selector: the menu's caption stays clear of every other control on it.
TEST_F(MainWindowTest, TheMenuCaptionIsNotCoveredByThePageSelector) {
    gui::RegisterSideMenuForm(SMDisp, [](TProgramState& s, QWidget* owner) { return new TTestSideMenu(s, owner, 0); });
    AddNewMenu(st, SMDisp, 0, somLeft, 1);
    QApplication::processEvents();
    TAppleSideMenuForm* form = Form(somLeft);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->findChild<QWidget*>("Panels_Selector"), nullptr);
    auto* caption = form->findChild<QLabel*>("MenuCaption");
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->isVisible());
    for (QWidget* w : caption->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != caption && w->isVisible()) {
            EXPECT_FALSE(w->geometry().intersects(caption->geometry())) << w->objectName().toStdString();
        }
}

// Touch-screen mode at the fixed position: an editor taking the focus shows the window's large-value editor,
// bound to the same setting and labelled with the editor's label; its close button hides it.
TEST_F(MainWindowTest, TheFixedLargeValueEditorFollowsTheFocusedEditor) {
    Remote("Displ:TouchScreen ON;:Displ:TouchScrFix ON");
    gui::TApplEditorWidget* source = nullptr;
    for (QWidget* w : window->Part("PermanentStrip")->findChildren<QWidget*>())
        if (auto* e = dynamic_cast<gui::TApplEditorWidget*>(w); e && e->isVisible() && e->Logic().MyHandler()) {
            source = e;
            break;
        }
    ASSERT_NE(source, nullptr);
    QTest::mouseClick(source, Qt::LeftButton, {}, QPoint(20, 8));
    QApplication::processEvents();
    gui::TApplEditorWidget* big = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>("edKingSizeEditor_FloatComp"))
        big = dynamic_cast<gui::TApplEditorWidget*>(w);
    ASSERT_NE(big, nullptr) << "shown on the first focus";
    EXPECT_TRUE(big->isVisible());
    EXPECT_EQ(big->Logic().MyHandler(), source->Logic().MyHandler());
    EXPECT_EQ(st.Framework.Editors.CurrentKingSizeEditor, &big->Editor());
    EXPECT_TRUE(window->ScopeScreen()->geometry().contains(big->geometry())) << "over the scope screen";
    auto* close = window->findChild<QPushButton*>("btnKingSizeEditorClose");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(big->isVisible());
    EXPECT_EQ(st.Framework.Editors.CurrentKingSizeEditor, nullptr);
}

TEST_F(MainWindowTest, ShortcutsRunTheirCommands) {
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_F6);
    EXPECT_EQ(GetRunControlState(st), rcsRun);
    QTest::keyClick(window.get(), Qt::Key_F7);
    EXPECT_EQ(GetRunControlState(st), rcsStop);
    QTest::keyClick(window.get(), Qt::Key_F7);
    EXPECT_EQ(GetRunControlState(st), rcsSingle);
    // F10 clicks the Undo button: the last step (the run state is not undone) is replayed.
    Trigger("actViewToolbar");
    EXPECT_FALSE(OnOffSetting(st, "Displ:Toolbar"));
    QTest::keyClick(window.get(), Qt::Key_F10);
    QApplication::processEvents();
    EXPECT_TRUE(OnOffSetting(st, "Displ:Toolbar"));
    EXPECT_TRUE(window->Part("Toolbar")->isVisible());
    // Shift+F1 clicks the Help button: what's-this mode through its slot.
    int whatsThis = 0;
    gui::MainWindowActions().WhatsThisMode = [&](TMainWindow&, TProgramState&) { ++whatsThis; };
    window->ClickSystemStripButton("SHADOW:Help");
    EXPECT_EQ(whatsThis, 1);
    QTest::keyClick(window.get(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(whatsThis, 2);
    EXPECT_EQ(window->FindAction("actCopy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
}

TEST_F(MainWindowTest, EntriesOfOtherWindowsWaitForTheirSlots) {
    for (const char* name :
         {"actHelpAbout", "actInstrumentInfo", "actHelp", "actPrint", "actPrintToPrinter", "actPrinterSetup"})
        EXPECT_FALSE(window->FindAction(name)->isEnabled()) << name;
    int about = 0, printed = 0;
    bool withDialog = false;
    gui::MainWindowActions().ShowAbout = [&](TMainWindow& w, TProgramState& s) {
        EXPECT_EQ(&w, window.get());
        EXPECT_EQ(&s, &st);
        ++about;
    };
    gui::MainWindowActions().Print = [&](TMainWindow&, TProgramState&, bool dialog) {
        ++printed;
        withDialog = dialog;
    };
    window->RefreshActions();
    Trigger("actHelpAbout");
    Trigger("actPrint");
    EXPECT_EQ(about, 1);
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(withDialog);
    // The help command of the core reaches the same slot.
    CallHook(st.Core.Hooks.ShowAboutBox);
    EXPECT_EQ(about, 2);
    EXPECT_FALSE(window->FindAction("actInstrumentInfo")->isEnabled());
}

TEST_F(MainWindowTest, FileMenuEntriesRunTheSaveAndRecallCommands) {
    SetMainTimerEnabled(st, mtAcqProcess, false);  // the requests stay for the test to see
    Trigger("actSaveCh1ToM2");
    EXPECT_TRUE(st.Core.SaveRecall.MemoryStoreRequested);
    EXPECT_EQ(st.Core.SaveRecall.MemoSource->GetValueForProgram(), 0);
    Trigger("actSaveCh1ToDisk");
    EXPECT_TRUE(st.Core.SaveRecall.SaveWaveformRequested);
    // Every "to Memory M1" entry of a source that holds a signal stores that source into M1, the last
    // channel's as well; the entries of the other sources are not offered.
    window->RefreshActions();
    const char* sources[] = {"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2", "F3", "F4", "M1", "M2", "M3", "M4"};
    for (int src = 0; src < 12; ++src) {
        const bool offered = st.Signal.SignalSources.GetEnablity(src);
        EXPECT_EQ(window->FindAction(QString("actSave%1").arg(sources[src]))->isEnabled(), offered) << sources[src];
        if (!offered) continue;
        st.Core.SaveRecall.SelectedMemory = 3;
        QAction* a = window->FindAction(QString("actSave%1ToM1").arg(sources[src]));
        ASSERT_NE(a, nullptr) << sources[src];
        a->trigger();
        EXPECT_EQ(st.Core.SaveRecall.MemoSource->GetValueForProgram(), src) << sources[src];
        EXPECT_EQ(st.Core.SaveRecall.SelectedMemory, 0) << sources[src];
    }
    // The memory entries follow the sources: no memory holds a waveform yet.
    window->RefreshActions();
    EXPECT_FALSE(window->FindAction("actClearAllMemo")->isEnabled());
    EXPECT_FALSE(window->FindAction("actVisibleM1")->isEnabled());
    EXPECT_TRUE(window->FindAction("actSaveCh1")->isEnabled());
}

TEST_F(MainWindowTest, GuiControlShowsDisablesOrHidesTheWindow) {
    Remote("Gui:Control RemoteOnly");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(st.Instrument.Selection.ComStartNoted);
    Remote("Gui:Control Invisible");
    EXPECT_FALSE(window->isVisible());
    Remote("Gui:Control RemoteLocal");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(st.Instrument.Selection.ComStartNoted);
}

// --- Closing ---

TEST_F(MainWindowTest, ARemoteClientKeepsTheWindowOpenWithAMessage) {
    st.Core.Language.Strings.FillBuiltIn();
    st.Env().LanguageText = [this](const std::string& key) { return st.Core.Language.Strings.GetS(key); };
    st.Core.Remote = std::make_unique<TRemoteServer>([](const std::string&) { return std::string(); });
    TRemoteServerOptions options;
    options.SocketDir = dir.Path() + "/s";
    std::string error;
    ASSERT_TRUE(st.Core.Remote->Start(options, error)) << error;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", st.Core.Remote->SocketPath().c_str());
    ASSERT_EQ(GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    test::WaitUntil([&] { return st.Core.RemoteClientsConnected(); }, [&] { st.Core.Remote->Poll(20); });
    ASSERT_TRUE(st.Core.RemoteClientsConnected());

    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The message names the client (this test's own process holds the connection) and what to do.
    const std::string& m = dialogs.messages[0];
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(m.rfind("There are active COM client(s) using this server", 0), 0u) << m;
    EXPECT_NE(m.find("(process " + pid + ")"), std::string::npos) << m;
    EXPECT_NE(m.find("Close them"), std::string::npos) << m;
    EXPECT_NE(m.find("SIGTERM (kill " + pid + ")"), std::string::npos) << m;
    ::close(fd);
    st.Core.Remote->Stop();
}

TEST_F(MainWindowTest, CancelInTheCalibrationQuestionKeepsTheWindowOpen) {
    st.Core.Hooks.CalibrationFlashChanged = [] { return true; };
    int stored = 0;
    st.Core.Hooks.StoreChangedCalibrationFlash = [&] { ++stored; };
    dialogs.answers = {2};  // Cancel
    Trigger("actExit");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(st.Core.MainWindow.Closing);
    dialogs.answers = {0};  // Yes: stored, then closed
    Trigger("actExit");
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs.questions.size(), 2u);
}
}  // namespace
}  // namespace zs
