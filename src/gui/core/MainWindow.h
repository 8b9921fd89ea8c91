#pragma once
// The main window: the main menu with its shortcuts, the system strip of main commands, the top-text
// strip, the scope screen, the result-page area, the permanent-control strip, the toolbar of side-menu
// buttons, the bottom strip and the two side-menu places. Its timers drive the main acquisition tick.
// What it does with the modules is in the Qt-free logic (program/MainWindowLogic.h, program/
// SideMenuFrame.h, core/MainLayout.h), which this class only forwards to.
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/MainLayout.h"

#include "core/HintStack.h"
#include "framework/BindingFollowers.h"
#include "program/MainWindowLogic.h"
#include "signal/MainEditorBindings.h"

namespace zs {
struct TProgramState;
class TTopTextStripWidget;
}  // namespace zs

namespace zs::gui {

// Makes the widget that shows the scope screens; the display installs it. Without it the window shows
// a placeholder in the screen area.
using TScreenWidgetFactory = std::function<QWidget*(TProgramState& state, QWidget* parent)>;
TScreenWidgetFactory& ScreenWidgetFactory();

class TMainWindow;
class TSideMenuFrame;
class TScrollBarPanelWidget;

// The window's commands that other windows of the program provide. A menu entry (and its shortcut) is
// disabled while its slot is empty; fill the slots before the main window is made (the program shell, a
// test), or call TMainWindow::RefreshActions() after. The core's hooks of the help command
// (ShowHelpContext, ShowAboutBox, ShowInstrumentInfo, SwitchHelpModeOn) go to these slots as well.
using TWindowAction = std::function<void(TMainWindow& window, TProgramState& st)>;
struct TMainWindowActions {
    TWindowAction ShowHelp;  // Help > Help: default topic
    std::function<void(TMainWindow& window, TProgramState& st, int context)> ShowHelpContext;  // -5555: contents
    TWindowAction WhatsThisMode;          // Shift+F1, the system strip's Help button
    TWindowAction ShowAbout;              // Help > About... (modal)
    TWindowAction ShowInstrumentInfo;     // Help > Instrument Info... (modal)
    TWindowAction ShowTcpIpProperties;    // Help > TCP / IP Properties... (modal)
    TWindowAction ShowCommonLanSettings;  // System > Common LAN Settings
    TWindowAction ShowScanLan;            // System > Scanning LAN Instruments...
    std::function<void(TMainWindow& window, TProgramState& st, bool withDialog)> Print;  // File > Print ...
    TWindowAction PrinterSetup;                                                          // File > Printer Setup ...
    TWindowAction ProbeTest;  // Utility > Probe Test (its access prompt first)
    // Utility > Adjustment: runs the access prompt unless access is granted; true with access (the
    // adjustment side menu then opens).
    std::function<bool(TMainWindow& window, TProgramState& st)> GrantAdjustmentAccess;
};
TMainWindowActions& MainWindowActions();

class TMainWindow : public QMainWindow, private IHintScreen {
    Q_OBJECT
public:
    explicit TMainWindow(TProgramState& st, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // A signal asks the program to end: the closing sequence runs even while remote clients are connected.
    void CloseForced();

    // The screen area for copies and prints (GetCrtRegion), in client coordinates: the scope screen's
    // left and width, from the top of the top-text strip to the bottom of the result-page area when it
    // is shown, else of the scope screen.
    QRect CrtRegion() const;
    QWidget* ScopeScreen() const { return FScreenArea; }
    TSideMenuFrame& SideMenus() { return *FSideMenus; }
    // The menu entries follow the slots of MainWindowActions().
    void RefreshActions();
    // Lays the window out again (FormResize).
    void FormResize();
    // The entry of the main menu by its object name ("actHelpAbout", ...), for tests.
    QAction* FindAction(const QString& objectName) const;
    // The rectangles of the last layout.
    const TMainLayout& Layout() const { return FLayout; }
    // The window's parts: "SystemStrip", "TopTextStrip", "ResultPageArea", "PermanentStrip", "Toolbar",
    // "ScrollStrip".
    QWidget* Part(const QString& name) const;
    // The default size on the window's screen (the "DefaultSize" command).
    void ApplyDefaultSize();
    // The copy to the clipboard of a kind (0 full screen .. 5 inverted scope screen).
    void CopyToClipboard(int kind);
    // Ctrl+C alone was the last key: returns it and clears it (GetAndClrFromCtrlC).
    bool GetAndClrFromCtrlC() { return std::exchange(FCtrlCWasPressed, false); }
    // A simulated click on a system-strip button ("*ClrDispl", "*Undo", "SHADOW:Help", ...).
    void ClickSystemStripButton(const QString& mnemonic);

signals:
    // The closing sequence ran to its end and the window is going: the program ends with it, whatever
    // other windows were opened and closed before.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::unique_ptr<IHintWindow> CreateHintWindow(const std::string& name) override;
    void BuildMenus();
    void BuildStrips(QWidget* client);
    void BuildPermanentStrip();
    void InstallHooks();
    void InstallMenuHooks();
    void UninstallMenuHooks();
    QAction* Act(QMenu* menu, const QString& name, const QString& text, std::function<void()> run);
    QAction* SideMenuAct(QMenu* menu, const QString& name, const QString& text, int tag);
    void RefreshMemoryMenu();
    void ReflectTheSideMenuPagesOntoMainMenu();
    void SetMordaTabStopes();
    void CorrectMordaByNumberOfChannels(int count);
    // Fits the system strip, the toolbar and the permanent strip to the centre part's width: their own
    // layout while it fits, shrunk below it, and scrolled sideways where even that does not fit.
    void ArrangeStrips();
    void ArrangeSystemStrip();
    void ArrangeToolbar();
    void ShowHideEnableDisableModelSensitiveMenu();
    void UpdateMainToolbarItems();
    void ApplyGuiControl();
    void ShowScreenAndStrips(bool show);
    void UpdateStatusTexts();
    void PlaceHints();
    void FitIntoScreen();
    // The fixed large-value editor of touch-screen mode, at the top right of the scope screen.
    void ShowFixedBigEditor(const std::string& label, const std::string& fullMnemonic);
    void HideFixedBigEditor();
    // Binds the permanent strip's editors to the settings the others choose now (run after every change).
    void FollowSettingsInStrip();

    TProgramState& FState;
    QWidget* FScreenArea = nullptr;
    QWidget* FBigEditor = nullptr;       // edKingSizeEditor, made at its first showing
    QWidget* FBigEditorClose = nullptr;  // its close button
    TSideMenuFrame* FSideMenus = nullptr;
    QWidget* FClient = nullptr;
    QMap<QString, QWidget*> FParts;
    QMap<QString, QWidget*> FSystemButtons;  // by mnemonic
    // The system strip's buttons from left to right with their widths as laid out.
    std::vector<std::pair<QWidget*, int>> FSystemRow;
    // The scroll panels that hold the strips' controls.
    TScrollBarPanelWidget* FSystemPanel = nullptr;
    TScrollBarPanelWidget* FToolbarPanel = nullptr;
    TScrollBarPanelWidget* FPermanentPanel = nullptr;
    QMap<QString, QAction*> FActions;                        // by object name
    QMap<QString, QAction*> FViewChecks;                     // the display's menu item names
    std::vector<std::pair<QAction*, int>> FSideMenuActions;  // entries that open a side menu, with their tags
    QMap<int, QAction*> FTagParents;                         // Measure, Mathematics, Histogram, Eye Diagram, Adjustment
    std::vector<std::pair<QAction*, std::function<bool()>>> FSlotActions;  // disabled while their slot is empty
    QMenu* FSystemMenu = nullptr;
    std::array<QWidget*, 4> FChannelStrip{};  // the permanent strip's controls of each channel
    QWidget* FPosDelaySelector = nullptr;
    TTopTextStripWidget* FTopTexts = nullptr;
    QWidget* FTbScaleEditor = nullptr;
    QWidget* FTbPositionEditor = nullptr;
    TBindingFollowers::TId FStripFollower = 0;
    std::optional<TMainEditorBindings> FStripBound;  // what the strip's editors are bound to
    TMainLayout FLayout;
    int FCopyKind = 1;
    bool FCtrlCWasPressed = false;
    bool FInResize = false;
    QLabel* FRunState = nullptr;
    QLabel* FInstrument = nullptr;
    std::array<QTimer*, kMainTimerCount> FTimers{};
    QTimer FStatusTimer;
    QTimer FHintTimer;
    bool FForcedClose = false;
    bool FShownOnce = false;
    bool FCloseAllowed = false;
    // SetBusy nests: the window is enabled again, and the control that had the focus gets it back, when
    // the outermost busy spell ends.
    int FBusyDepth = 0;
    QPointer<QWidget> FFocusBeforeBusy;
};

}  // namespace zs::gui
