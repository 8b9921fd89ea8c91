// The main window's menu tree with its shortcuts and the mirror of the settings and side menus on it.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QThread>

#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "display/DisplayServices.h"
#include "framework/HandlerKinds.h"
#include "gui/core/MainWindow.h"
#include "gui/core/QtText.h"
#include "gui/instrument/ChangeInstrumentDialog.h"
#include "gui/program/SideMenuFrame.h"
#include "instrument/Connection.h"
#include "integrity/MaskUnit.h"
#include "program/MainWindowMenus.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "signal/WaveformSaveRecall.h"

namespace zs::gui {

namespace {

// The index is the source number used by the save commands and by RefreshMemoryMenu: 0 to 3 are
// the channels, 4 to 7 the functions, 8 to 11 the memories.
const char* const kSourceNames[12] = {"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2", "F3", "F4", "M1", "M2", "M3", "M4"};
// The position of a text is the kind number handed to RunCopyOfKind, so the order matters.
const char* const kCopyKinds[6] = {"Copy Full Screen",      "Copy Full Window",  "Copy Client Part",
                                   "Copy Inv. Client Part", "Copy Scope Screen", "Copy Inv. Scope Screen"};

}  // namespace

// Creates a menu entry and files it in FActions under its object name, by which the refresh
// methods find it; a second entry of the same name would replace the first there. The command
// hangs on triggered, which setChecked doesn't emit, so the menu can mirror a setting without
// running the command.
QAction* TMainWindow::Act(QMenu* menu, const QString& name, const QString& text, std::function<void()> run) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    FActions[name] = a;
    return a;
}

// The tag serves both ways: a click opens the side menu page it stands for, and
// ReflectTheSideMenuPagesOntoMainMenu checks the entry when that page is shown.
QAction* TMainWindow::SideMenuAct(QMenu* menu, const QString& name, const QString& text, int tag) {
    QAction* a = Act(menu, name, text, [this, tag] { OpenSideMenuOfTag(FState, tag); });
    a->setCheckable(true);
    FSideMenuActions.emplace_back(a, tag);
    return a;
}

void TMainWindow::BuildMenus() {
    TProgramState* p = &FState;
    QMenuBar* bar = menuBar();
    // Makes an entry together with a test of whether it can be used. The test isn't run here but
    // in RefreshActions, so the entry stays enabled until the first refresh.
    auto slotAct = [this](QMenu* menu, const QString& name, const QString& text, std::function<bool()> available,
                          std::function<void()> run) {
        QAction* a = Act(menu, name, text, std::move(run));
        FSlotActions.emplace_back(a, std::move(available));
        return a;
    };
    // The lambdas below keep this reference, so they see handlers that are set after the menus
    // were built. The object must therefore outlive the window's actions.
    auto& actions = MainWindowActions();

    // --- File ---
    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName("mnuFile");
    // The memory states are read again each time the File menu opens, so its entries match the
    // settings of that moment.
    connect(file, &QMenu::aboutToShow, this, [this] { RefreshMemoryMenu(); });
    QMenu* memo = file->addMenu(tr("Waveform Memory"));
    // Zones count from 0 in the commands and from 1 in names and texts: z = 2 makes actVisibleM3
    // and toggles zone 2.
    for (int z = 0; z < 4; ++z) {
        QAction* a = Act(memo, QString("actVisibleM%1").arg(z + 1), tr("Visible M%1").arg(z + 1),
                         [p, z] { ToggleMemoryVisible(*p, z); });
        a->setCheckable(true);
    }
    Act(memo, "actVisibleAll", tr("Visible All"), [p] { SetAllMemoriesVisible(*p, true); });
    Act(memo, "actInvisibleAll", tr("Invisible All"), [p] { SetAllMemoriesVisible(*p, false); });
    memo->addSeparator();
    for (int z = 0; z < 4; ++z)
        Act(memo, QString("actClearM%1").arg(z + 1), tr("Clear M%1").arg(z + 1), [p, z] { ClearMemoryZone(*p, z); });
    Act(memo, "actClearAllMemo", tr("Clear All Memo"), [p] { ClearAllMemoryZones(*p); });
    QMenu* download = file->addMenu(tr("Download Waveform"));
    for (int z = 0; z < 4; ++z)
        Act(download, QString("actDownloadM%1").arg(z + 1), tr("to Memory M%1").arg(z + 1),
            [p, z] { LoadWaveformToMemory(*p, z); });
    QMenu* save = file->addMenu(tr("Save Waveform"));
    for (int src = 0; src < 12; ++src) {
        QMenu* sm = save->addMenu(kSourceNames[src]);
        sm->setObjectName(QString("mnuSave%1").arg(kSourceNames[src]));
        // The submenu's own action is named and filed too, because RefreshMemoryMenu disables a
        // source as a whole through it. For src = 4 it is actSaveF1, with actSaveF1ToM1 to
        // actSaveF1ToM4 below it.
        sm->menuAction()->setObjectName(QString("actSave%1").arg(kSourceNames[src]));
        FActions[sm->menuAction()->objectName()] = sm->menuAction();
        for (int z = 0; z < 4; ++z)
            Act(sm, QString("actSave%1ToM%2").arg(kSourceNames[src]).arg(z + 1), tr("to Memory M%1").arg(z + 1),
                [p, src, z] { SaveSourceToMemory(*p, src, z); });
        Act(sm, QString("actSave%1ToDisk").arg(kSourceNames[src]), tr("to Disk ..."),
            [p, src] { SaveSourceToDisk(*p, src, false); });
        // Disk and database share one command; the last argument true selects the database.
        Act(sm, QString("actSave%1ToDatabase").arg(kSourceNames[src]), tr("to Database ..."),
            [p, src] { SaveSourceToDisk(*p, src, true); });
    }
    QMenu* db = file->addMenu(tr("Database"));
    Act(db, "actDatabaseDownload", tr("Download ..."), [p] { RunSideCommand(*p, "Save:Disk:LoadDataBase"); });
    // Checkable, but its state comes from RefreshMemoryMenu, not from the click.
    Act(db, "actDatabaseVisible", tr("Visible"), [p] {
        ToggleSettingByUser(*p, "Save:Disk:DBVisible");
    })->setCheckable(true);
    Act(db, "actDatabaseClear", tr("Clear"), [p] { RunSideCommand(*p, "Save:Disk:DBClear"); });
    QMenu* setups = file->addMenu(tr("Setups"));
    Act(setups, "actOpenSetup", tr("Open Setup..."), [p] { RunSideCommand(*p, "Save:Setup:Recall"); });
    Act(setups, "actOpenFactorySetup", tr("Open Factory Setup"), [p] { RunSideCommand(*p, "Save:Setup:RecFact"); });
    Act(setups, "actOpenPowerOffSetup", tr("Open Power Off Setup"), [p] { RunSideCommand(*p, "Save:Setup:RecLast"); });
    Act(setups, "actSaveSetup", tr("Save Setup..."), [p] { RunSideCommand(*p, "Save:Setup:Save"); });
    Act(setups, "actSaveAsDefaultSetup", tr("Save as Default Setup"),
        [p] { RunSideCommand(*p, "Save:Setup:SvAsDefault"); });
    Act(file, "actOpenDefaultSetup", tr("Open Default Setup"), [p] { RunSideCommand(*p, "Save:Setup:RecDefault"); });
    Act(file, "actRecallUserMask", tr("User Mask..."), [p] { RecallUserMask(*p); });
    Act(file, "actSaveUserMask", tr("Save User Mask..."), [p] { SaveUserMaskAs(*p); });
    file->addSeparator();
    // The handler is tested again at the click, since the enabled state is just as fresh as the
    // last RefreshActions, and calling an empty std::function throws. Both print entries use the
    // same handler and differ in its last argument. The other entries made with slotAct follow the
    // same pattern.
    slotAct(
        file, "actPrintToPrinter", tr("Print to Printer"), [&actions] { return static_cast<bool>(actions.Print); },
        [this, &actions] {
            if (actions.Print) actions.Print(*this, FState, false);
        });
    slotAct(
        file, "actPrint", tr("Print ..."), [&actions] { return static_cast<bool>(actions.Print); },
        [this, &actions] {
            if (actions.Print) actions.Print(*this, FState, true);
        });
    slotAct(
        file, "actPrinterSetup", tr("Printer Setup ..."),
        [&actions] { return static_cast<bool>(actions.PrinterSetup); },
        [this, &actions] {
            if (actions.PrinterSetup) actions.PrinterSetup(*this, FState);
        });
    file->addSeparator();
    Act(file, "actExit", tr("Exit"), [this] { close(); });

    // --- Edit ---
    QMenu* edit = bar->addMenu(tr("&Edit"));
    QAction* copy = Act(edit, "actCopy", tr("Copy"), [p] { RunCopy(*p); });
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The application context lets Ctrl+C work while another window of the program has the focus,
    // not just the main one.
    copy->setShortcutContext(Qt::ApplicationShortcut);
    edit->addSeparator();
    // An action group is exclusive by default, so checking one kind clears the others.
    auto* kinds = new QActionGroup(this);
    for (int k = 0; k < 6; ++k) {
        QAction* a = Act(edit, QString("actCopyKind%1").arg(k), tr(kCopyKinds[k]), [p, k] { RunCopyOfKind(*p, k); });
        a->setCheckable(true);
        kinds->addAction(a);
    }

    // --- View ---
    QMenu* view = bar->addMenu(tr("&View"));
    // Adds a checkable entry for an on/off setting, with its check taken from the setting at once.
    // This lambda may capture by reference because it is used inside BuildMenus alone; the click
    // handler outlives it and so keeps its own copy of the mnemonic.
    auto toggle = [&](const QString& name, const QString& text, const char* item, const char* mnemonic) {
        QAction* a = Act(view, name, text, [p, m = std::string(mnemonic)] { ToggleSettingByUser(*p, m); });
        a->setCheckable(true);
        a->setChecked(OnOffSetting(FState, mnemonic));
        // Filed a second time under a short item name, apart from the action name in FActions.
        FViewChecks[item] = a;
    };
    toggle("actViewToolbar", tr("Toolbar"), "Toolbar", "Displ:Toolbar");
    toggle("actViewPermanent", tr("Permanent Control"), "Permanent", "Displ:Permanent");
    toggle("actViewMeasArea", tr("Measurement Area"), "MeasArea", "Displ:MeasArea");
    toggle("actViewLargeDots", tr("Large Dots Enabled"), "LargeDots", "Displ:Dot3x3");
    toggle("actViewTouchscreen", tr("Touchscreen"), "Touchscreen", "Displ:TouchScreen");
    view->addSeparator();
    auto* fix = new QActionGroup(this);
    for (const auto& [name, text, item, on] :
         {std::tuple{"actViewFixedPosition", "Fixed Position", "FixedPosition", true},
          std::tuple{"actViewFloatingPosition", "Floating Position", "FloatingPosition", false}}) {
        // Fixed and floating are the two values of one on/off setting. It is toggled just when it
        // differs from the entry's value, so choosing Fixed Position while it is already fixed
        // doesn't flip it to floating. The copy on = on is needed because a structured binding
        // can't be captured directly in C++17.
        QAction* a = Act(view, name, tr(text), [p, on = on] {
            if (OnOffSetting(*p, "Displ:TouchScrFix") != on) ToggleSettingByUser(*p, "Displ:TouchScrFix");
        });
        a->setCheckable(true);
        fix->addAction(a);
        FViewChecks[item] = a;
    }
    // Both checks come from the same setting, one negated, so exactly one of them is set.
    FActions["actViewFixedPosition"]->setChecked(OnOffSetting(FState, "Displ:TouchScrFix"));
    FActions["actViewFloatingPosition"]->setChecked(!OnOffSetting(FState, "Displ:TouchScrFix"));
    view->addSeparator();
    auto* placement = new QActionGroup(this);
    const std::tuple<const char*, const char*, const char*, int> places[] = {
        {"actViewSideMenuLeft", "Left Side Menus", "SideMenuLeft", smpLeft},
        {"actViewSideMenuRight", "Right Side Menus", "SideMenuRight", smpRight},
        {"actViewSideMenuBoth", "Both Side Menus", "SideMenuBoth", smpBoth},
        {"actViewSideMenuNone", "No Side Menus", "SideMenuNone", smpNone}};
    for (const auto& [name, text, item, tag] : places) {
        // The setting is changed first and the menu then refreshed from it, so the checks show the
        // placement that is really in force, even if the choice wasn't taken.
        QAction* a = Act(view, name, tr(text), [this, p, tag = tag] {
            SetChoiceByUser(*p, "Displ:SideMenu", tag);
            ReflectTheSideMenuPagesOntoMainMenu();
        });
        a->setCheckable(true);
        a->setChecked(GetSideMenuPlacement(FState) == tag);
        placement->addAction(a);
        FViewChecks[item] = a;
    }
    view->addSeparator();
    // The number is the tag of the side menu page; it must equal what SideMenuEntryTag gives for
    // that page, or the entry is never checked.
    SideMenuAct(view, "actDisplayStyle", tr("Display Style/Screen"), 410);
    SideMenuAct(view, "actDisplayView", tr("Display View/Color"), 420);
    view->addSeparator();
    Act(view, "actDefaultSize", Q(FState.Env().Text("DefaultSize")), [this] { ApplyDefaultSize(); });

    // --- Setup ---
    QMenu* setup = bar->addMenu(tr("&Setup"));
    // Channels 1 to 4 get the tags 101 to 104.
    for (int ch = 1; ch <= 4; ++ch)
        SideMenuAct(setup, QString("actChannel%1").arg(ch), tr("Channel %1").arg(ch), 100 + ch);
    SideMenuAct(setup, "actTimebase", tr("Timebase/Acquisition"), 200);
    SideMenuAct(setup, "actSimpleTrigger", tr("Simple Trigger"), 310);
    SideMenuAct(setup, "actPatternSyncTrigger", tr("Pattern Sync Trigger"), 320);

    // --- Measurements ---
    QMenu* meas = bar->addMenu(tr("&Measurements"));
    SideMenuAct(meas, "actMarker", tr("Marker"), 600);
    QMenu* measure = meas->addMenu(tr("Measure"));
    SideMenuAct(measure, "actMeasParameter", tr("Parameter"), 710);
    SideMenuAct(measure, "actMeasDefinition", tr("Definition"), 720);
    SideMenuAct(measure, "actLimitTest", tr("Limit Test"), 730);
    QMenu* hist = meas->addMenu(tr("Histogram"));
    SideMenuAct(hist, "actHistSetup", tr("Setup"), 910);
    SideMenuAct(hist, "actHistWindow", tr("Window/Scale"), 920);
    QMenu* eye = meas->addMenu(tr("Eye Diagram"));
    SideMenuAct(eye, "actEyeParameter", tr("Parameter"), 1010);
    SideMenuAct(eye, "actEyeDefinition", tr("Definition"), 1020);

    // --- Analysis ---
    QMenu* analysis = bar->addMenu(tr("&Analysis"));
    QMenu* math = analysis->addMenu(tr("Mathematics"));
    SideMenuAct(math, "actMathFunction", tr("Function"), 810);
    SideMenuAct(math, "actMathScaling", tr("Scaling"), 820);
    SideMenuAct(analysis, "actMaskTest", tr("Mask Test"), 1100);

    // --- Utility ---
    QMenu* util = bar->addMenu(tr("&Utility"));
    SideMenuAct(util, "actCalibrate", tr("Calibrate"), 1610);
    SideMenuAct(util, "actDemo", tr("Demo"), 1620);
    // Available when an access handler is set and the access table doesn't bar the adjustment
    // entry. On a click the handler must also grant access before the side menu opens. The menu
    // goes to the right when the placement is right, and to the left in the three other
    // placements.
    QAction* adj = slotAct(
        util, "actAdjustment", tr("Adjustment"),
        [&actions, p] {
            return actions.GrantAdjustmentAccess && !AccessEntryDisabled(p->Calibration.Access, amAdjustment);
        },
        [this, p, &actions] {
            if (actions.GrantAdjustmentAccess && actions.GrantAdjustmentAccess(*this, FState))
                AddNewMenu(*p, SMAdjustment, 0, GetSideMenuPlacement(*p) == smpRight ? somRight : somLeft, 0);
        });
    // Checkable because it stands in FTagParents below and is checked while its side menu is
    // shown.
    adj->setCheckable(true);
    slotAct(
        util, "actProbeTest", tr("Probe Test"),
        [&actions, p] { return actions.ProbeTest && !AccessEntryDisabled(p->Calibration.Access, amProbeTest); },
        [this, &actions] {
            if (actions.ProbeTest) actions.ProbeTest(*this, FState);
        });
    QMenu* lang = util->addMenu(tr("Language"));
    QAction* english = Act(lang, "actLanguageEnglish", tr("English"), [] {});
    english->setCheckable(true);
    english->setChecked(true);

    // --- System (kept hidden; its entries stay reachable as actions) ---
    FSystemMenu = bar->addMenu(tr("S&ystem"));
    FSystemMenu->menuAction()->setObjectName("mnuSystem");
    FSystemMenu->menuAction()->setVisible(false);
    Act(FSystemMenu, "actChangeInstrument", tr("Change Instrument"), [this] {
        ShowChangeInstrumentDialog(this, FState);
        // The dialog has returned by now, so closing the main window here doesn't pull it away
        // from under its own child.
        if (FState.Instrument.QuitRequested) close();
    });
    slotAct(
        FSystemMenu, "actCommonLanSettings", tr("Common LAN Settings"),
        [&actions] { return static_cast<bool>(actions.ShowCommonLanSettings); },
        [this, &actions] {
            if (actions.ShowCommonLanSettings) actions.ShowCommonLanSettings(*this, FState);
        });
    slotAct(
        FSystemMenu, "actScanLan", tr("Scanning LAN Instruments..."),
        [&actions] { return static_cast<bool>(actions.ShowScanLan); },
        [this, &actions] {
            if (actions.ShowScanLan) actions.ShowScanLan(*this, FState);
        });

    // --- Help ---
    QMenu* help = bar->addMenu(tr("&Help"));
    slotAct(
        help, "actHelp", "Tavik IV &Help", [&actions] { return static_cast<bool>(actions.ShowHelp); },
        [this, &actions] {
            if (actions.ShowHelp) actions.ShowHelp(*this, FState);
        });
    slotAct(
        help, "actHelpAbout", tr("About..."), [&actions] { return static_cast<bool>(actions.ShowAbout); },
        [this, &actions] {
            if (actions.ShowAbout) actions.ShowAbout(*this, FState);
        });
    slotAct(
        help, "actInstrumentInfo", tr("Instrument Info..."),
        [&actions] { return static_cast<bool>(actions.ShowInstrumentInfo); },
        [this, &actions] {
            if (actions.ShowInstrumentInfo) actions.ShowInstrumentInfo(*this, FState);
        });
    slotAct(
        help, "actTcpIpProperties", tr("TCP / IP Properties..."),
        [&actions] { return static_cast<bool>(actions.ShowTcpIpProperties); },
        [this, &actions] {
            if (actions.ShowTcpIpProperties) actions.ShowTcpIpProperties(*this, FState);
        });

    // The parents that are checked with their entries.
    FTagParents[700] = measure->menuAction();
    FTagParents[800] = math->menuAction();
    FTagParents[900] = hist->menuAction();
    FTagParents[1000] = eye->menuAction();
    FTagParents[1700] = adj;
    for (QAction* a : FTagParents) a->setCheckable(true);

    // --- Shortcuts of the system strip and the run control ---
    auto shortcut = [this](const QString& name, const QKeySequence& key, std::function<void()> run) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        addAction(a);
        FActions[name] = a;
    };
    // Clear, Undo and the help key go through the strip button, so a disabled or absent button
    // also silences its key. Run and Stop/Single call their commands directly.
    shortcut("actClear", Qt::Key_F5, [this] { ClickSystemStripButton("*ClrDispl"); });
    shortcut("actRun", Qt::Key_F6, [p] { SetRunControlRun(*p); });
    shortcut("actStopSingle", Qt::Key_F7, [p] { StopOrSingle(*p); });
    shortcut("actUndo", Qt::Key_F10, [this] { ClickSystemStripButton("*Undo"); });
    shortcut("actWhatsThis", QKeySequence(Qt::SHIFT | Qt::Key_F1), [this] { ClickSystemStripButton("SHADOW:Help"); });
}

// Brings the menu bar in line with the program state: availability of the slot entries, then the
// instrument model, the shown side menus and the memories. BuildMenus must have run, since the
// steps use the actions it made.
void TMainWindow::RefreshActions() {
    for (auto& [action, available] : FSlotActions) action->setEnabled(available());
    ShowHideEnableDisableModelSensitiveMenu();
    ReflectTheSideMenuPagesOntoMainMenu();
    RefreshMemoryMenu();
}

void TMainWindow::RefreshMemoryMenu() {
    // One snapshot serves the whole method, so the entries can't disagree with each other.
    const TMemoryMenuState m = MemoryMenuState(FState);
    for (int src = 0; src < 12; ++src)
        if (QAction* a = FActions.value(QString("actSave%1").arg(kSourceNames[src])))
            a->setEnabled(m.SourceEnabled[static_cast<size_t>(src)]);
    for (int z = 0; z < 4; ++z) {
        // The memories follow the eight channels and functions: M3 has z = 2 and reads entry 10. A
        // memory whose source is disabled can be neither shown nor cleared from the menu.
        const bool enabled = m.SourceEnabled[static_cast<size_t>(8 + z)];
        FActions[QString("actVisibleM%1").arg(z + 1)]->setEnabled(enabled);
        // Setting the check doesn't emit triggered, so ToggleMemoryVisible isn't run by the
        // refresh.
        FActions[QString("actVisibleM%1").arg(z + 1)]->setChecked(m.MemoryVisible[static_cast<size_t>(z)]);
        FActions[QString("actClearM%1").arg(z + 1)]->setEnabled(enabled);
    }
    FActions["actClearAllMemo"]->setEnabled(m.ClearAll);
    FActions["actVisibleAll"]->setEnabled(m.VisibleAll);
    FActions["actInvisibleAll"]->setEnabled(m.InvisibleAll);
    FActions["actDatabaseVisible"]->setEnabled(m.DatabaseEnabled);
    FActions["actDatabaseVisible"]->setChecked(m.DatabaseVisible);
    FActions["actDatabaseClear"]->setEnabled(m.DatabaseEnabled);
}

// Clears the checks of the side menu entries and their parents, then sets them again from what
// each side really shows. This also corrects the check that a click on a checkable entry flips by
// itself.
void TMainWindow::ReflectTheSideMenuPagesOntoMainMenu() {
    for (auto& [action, tag] : FSideMenuActions) action->setChecked(false);
    for (QAction* a : FTagParents) a->setChecked(false);
    const TSideMenuFrameHooks& h = FState.Core.SideMenus.Hooks;
    bool l = false, r = false;
    GetSideMenuSides(FState, l, r);
    for (int side = 0; side < 2; ++side) {
        // A side that isn't in use is skipped, so a menu left over there isn't checked.
        if (!(side == somLeft ? l : r)) continue;
        const int menu = SideMenuShownOn(FState, side);
        int page = 0, signal = 0;
        // Without a menu, without the hook, or when the hook reports failure, page and signal mean
        // nothing and the side is left unchecked.
        if (menu == SMNone || !h.FormPageAndSignal || !h.FormPageAndSignal(side, page, signal)) continue;
        const int tag = SideMenuEntryTag(menu, signal, page);
        // With both sides in use two entries can be checked at once, one for each side, which is
        // why these entries aren't in an action group.
        for (auto& [action, t] : FSideMenuActions)
            if (t == tag) action->setChecked(true);
        // A side menu without a parent entry yields null here and just its own entry is checked.
        if (QAction* parent = FTagParents.value(SideMenuEntryParentTag(menu))) parent->setChecked(true);
    }
    // The placement entries are taken from the setting as well. value() gives null for an item
    // that isn't there, and that one is passed over.
    if (QAction* a = FViewChecks.value(QStringLiteral("SideMenuLeft")))
        a->setChecked(GetSideMenuPlacement(FState) == smpLeft);
    if (QAction* a = FViewChecks.value(QStringLiteral("SideMenuRight")))
        a->setChecked(GetSideMenuPlacement(FState) == smpRight);
    if (QAction* a = FViewChecks.value(QStringLiteral("SideMenuBoth")))
        a->setChecked(GetSideMenuPlacement(FState) == smpBoth);
    if (QAction* a = FViewChecks.value(QStringLiteral("SideMenuNone")))
        a->setChecked(GetSideMenuPlacement(FState) == smpNone);
}

// Fits the menu to the connected model. The probe test is shown for instruments with a front panel
// alone. Channel 2 needs a two- or four-channel model, channels 3 and 4 a four-channel one;
// channel 1 isn't touched, so it stays available for a model of neither kind.
void TMainWindow::ShowHideEnableDisableModelSensitiveMenu() {
    FSystemMenu->menuAction()->setVisible(false);
    if (QAction* a = FActions.value("actProbeTest")) a->setVisible(HasFrontPanel(FState));
    const int code = FState.Core.Identity.ModelCode;
    const bool four = IsFourChannelModel(code), two = IsTwoChannelModel(code);
    FActions["actChannel2"]->setEnabled(two || four);
    FActions["actChannel3"]->setEnabled(four);
    FActions["actChannel4"]->setEnabled(four);
}

// Plays a left click on a strip button, so the shortcut takes the same path as the mouse, with the
// button's own handling of press and release. An unknown mnemonic or a disabled button ends it
// here.
void TMainWindow::ClickSystemStripButton(const QString& mnemonic) {
    QWidget* b = FSystemButtons.value(mnemonic);
    if (!b || !b->isEnabled()) return;
    // The click lands in the middle: a button of 40 x 30 is hit at (20, 15).
    const QPointF at(b->width() / 2.0, b->height() / 2.0);
    const QPointF global = b->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and doesn't take ownership, so the event may live on the stack.
    QCoreApplication::sendEvent(b, &down);
    // repaint() draws the pressed look immediately; update() would wait for the event loop, by
    // which time the button is released again. The pause keeps the pressed look up for a moment
    // and blocks the GUI thread for those 10 ms.
    b->repaint();
    QThread::msleep(10);
    // On a release the left button is the one that changed but is no longer held, hence NoButton
    // as the state.
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &up);
}

}  // namespace zs::gui
