#pragma once
// The program with its window system: the application object, the start-up sequence with its window,
// the remote server served at the top of the main loop, SIGTERM and SIGINT turned into an orderly
// close, and exceptions of any event caught and shown.
#include <QElapsedTimer>
#include <memory>

class QSocketNotifier;
class QTimer;

#include "core/StartupState.h"
#include "gui/core/QtDialogService.h"
#include "gui/display/QtTextRasterizer.h"
#include "program/StartUp.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TMainWindow;
class TRemoteServing;
class TLoopWaits;
class TKingSizeEditWindowHolder;
class TWindowServices;
class TWindowPlacer;

// What the program sets up around its state for the window system: the dialog services, the text
// rasterizer of the screens, the main window and the start-up's window services. The program runs
// the start-up sequence with Ui(); a test may put its own message loop in Ui().RunMessageLoop.
class TProgramShell {
public:
    TProgramShell(TProgramState& st, const TProgramOptions& options);
    ~TProgramShell();
    TProgramShell(const TProgramShell&) = delete;
    TProgramShell& operator=(const TProgramShell&) = delete;

    TStartupUi& Ui() { return FUi; }
    TMainWindow* Window() const { return FWindow.get(); }
    TWindowServices& Windows() { return *FWindows; }
    // What SIGTERM and SIGINT do: the program ends in its closing order, whatever window or question is
    // open, and the close asks nobody.
    void Terminate();

private:
    static constexpr int kTerminationDeadlineMs = 3000;
    void RunMessageLoop();
    void OnTerminationSignal();
    void StartTerminationClose();
    void TerminationTick();
    void StartRemoteServing();

    TProgramState& FState;
    TProgramOptions FOptions;
    TNonInteractiveDesktopDialogs FNonInteractive;
    TQtDialogService FQtDialogs;
    TQtTextRasterizer FTextRasterizer;
    // Every window the program opens is kept on screen.
    std::unique_ptr<TWindowPlacer> FPlacement;
    TStartupUi FUi;
    std::unique_ptr<TMainWindow> FWindow;
    std::unique_ptr<QSocketNotifier> FSignalNotifier;
    std::unique_ptr<TRemoteServing> FRemoteServing;
    std::unique_ptr<TLoopWaits> FLoopWaits;
    // The floating large-value window the display shows and frees.
    std::unique_ptr<TKingSizeEditWindowHolder> FKingSizeWindow;
    // The splash, the about box, the system information, help, the exception dialog and printing.
    std::unique_ptr<TWindowServices> FWindows;
    int FWaitDepth = 0;
    bool FTerminating = false;  // a termination signal came
    std::unique_ptr<QTimer> FTerminationTimer;
    QElapsedTimer FTerminationStart;
    int FQuietTicks = 0;
};

int RunProgram(int argc, char** argv);

}  // namespace zs::gui
