#pragma once
// The main window: the main menu with its shortcuts, the system strip of main commands, the top-text
// strip, the scope screen, the result-page area, the permanent-control strip, the toolbar of side-menu
// buttons, the bottom strip and the two side-menu places. Its timers drive the main acquisition tick.
// What it does with the modules is in the Qt-free logic (program/MainWindowLogic.h, program/
// SideMenuFrame.h, core/MainLayout.h), which this class only forwards to.
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>

#include "core/HintStack.h"
#include "program/MainWindowLogic.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// Makes the widget that shows the scope screens; the display installs it. Without it the window shows
// a placeholder in the screen area.
using TScreenWidgetFactory = std::function<QWidget*(TProgramState& state, QWidget* parent)>;
TScreenWidgetFactory& ScreenWidgetFactory();

class TMainWindow;
class TSideMenuFrame;

// The window's commands that other windows of the program provide. A menu entry (and its shortcut) is
// disabled while its slot is empty; fill the slots before the main window is made (the program shell, a
// test), or call TMainWindow::RefreshActions() after. The core's hooks of the help command
// (ShowHelpContext, ShowAboutBox, ShowInstrumentInfo, SwitchHelpModeOn) go to these slots as well.
using TWindowAction = std::function<void(TMainWindow& window, TProgramState& st)>;
struct TMainWindowActions {
    TWindowAction ShowHelp;                                                  // Help > Help: default topic
    std::function<void(TMainWindow& window, TProgramState& st, int context)> ShowHelpContext;  // -5555: contents
    TWindowAction WhatsThisMode;       // Shift+F1, the system strip's Help button
    TWindowAction ShowAbout;           // Help > About... (modal)
    TWindowAction ShowInstrumentInfo;  // Help > Instrument Info... (modal)
    TWindowAction ShowTcpIpProperties;    // Help > TCP / IP Properties... (modal)
    TWindowAction ShowCommonLanSettings;  // System > Common LAN Settings
    TWindowAction ShowScanLan;            // System > Scanning LAN Instruments...
    std::function<void(TMainWindow& window, TProgramState& st, bool withDialog)> Print;  // File > Print ...
    TWindowAction PrinterSetup;           // File > Printer Setup ...
    TWindowAction ProbeTest;              // Utility > Probe Test (its access prompt first)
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

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::unique_ptr<IHintWindow> CreateHintWindow(const std::string& name) override;
    void BuildMenus();
    void InstallHooks();
    void UpdateStatusTexts();
    void PlaceHints();
    void FitIntoScreen();

    TProgramState& FState;
    QWidget* FScreenArea = nullptr;
    TSideMenuFrame* FSideMenus = nullptr;
    QLabel* FRunState = nullptr;
    QLabel* FInstrument = nullptr;
    std::array<QTimer*, kMainTimerCount> FTimers{};
    QTimer FStatusTimer;
    QTimer FHintTimer;
    bool FForcedClose = false;
    bool FShownOnce = false;
    bool FCloseAllowed = false;
};

}  // namespace zs::gui
