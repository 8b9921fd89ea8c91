#include "gui/core/Program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/ErrorLines.h"
#include "core/RemoteServer.h"
#include "core/UserDataFolders.h"
#include "display/DisplayServices.h"
#include "gui/core/MainWindow.h"
#include "gui/core/ProgramIcon.h"
#include "gui/core/QtDialogService.h"
#include "gui/core/RemoteServing.h"
#include "gui/core/WindowPlacement.h"
#include "gui/core/WindowServices.h"
#include "gui/display/QtTextRasterizer.h"
#include "gui/display/ScopeCRTWidget.h"
#include "gui/framework/CalculatorForm.h"
#include "gui/framework/KingSizeEditWindow.h"
#include "instrument/InstrumentSelection.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"

namespace zs::gui {

namespace {

int gSignalPipe[2] = {-1, -1};

// Qt's own warnings reach stderr as the program's other lines do, after its name.
void WriteQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    WriteToStderr(message.toStdString());
}

// Only writes a byte: the close itself runs in the main loop.
void OnTerminationSignal(int sn) {
    const unsigned char c = static_cast<unsigned char>(sn);
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
    errno = saved;
}

bool InstallSignalPipe() {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

// Any exception that leaves an event handler ends up here: it is shown with its message and the
// program carries on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(e.what());
        } catch (...) {
            Report("an unknown exception");
        }
        return false;
    }
    std::function<void(const std::string&)> ShowError;

private:
    void Report(const std::string& what) {
        if (FReporting || !ShowError) {
            WriteToStderr("unhandled exception: " + what);
            return;
        }
        FReporting = true;
        ShowError(what);
        FReporting = false;
    }
    bool FReporting = false;
};

}  // namespace

TProgramShell::TProgramShell(TProgramState& st, const TProgramOptions& options)
    : FState(st), FOptions(options), FPlacement(std::make_unique<TWindowPlacer>()) {
    // Watched from the start: a signal also ends the program while a start-up question is open.
    if (gSignalPipe[0] >= 0) {
        FSignalNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(FSignalNotifier.get(), &QSocketNotifier::activated, [this] { OnTerminationSignal(); });
    }
    st.Env().Dialogs = options.NonInteractive ? static_cast<IDialogService*>(&FNonInteractive) : &FQtDialogs;
    // A message raised inside the acquisition path (a measurement's warning, say) or by a remote client's
    // line (a calibration it started that fails) does not hold that path, and with it the remote clients
    // and the acquisitions, until someone at the screen presses OK.
    FQtDialogs.SetShowWithoutWaiting([this] {
        const TMainWindowState& w = FState.Core.MainWindow;
        return w.AcqStepBusy || w.AcqProcessingBusy || FState.Core.RemoteLineRunning;
    });
    // A button's command that waits for the instrument hands its wait to the loop instead of sleeping.
    FLoopWaits =
        std::make_unique<TLoopWaits>([this] { return FWaitDepth == 0 && !FState.Core.MainWindow.AcqStepBusy; });
    st.Env().RunWaitLater = [this](TCommandWait w) { FLoopWaits->Add(std::move(w)); };
    st.Instrument.Selection.CommandLine = options.Parameters;
    st.Instrument.Hooks.KeepUiAlive = [this] {
        ++FWaitDepth;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        --FWaitDepth;
    };

    FUi.IsShiftKeyDown = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
    FUi.InitApplication = [](const std::string& title) {
        // The name only: a display name would be appended once more to every window's own caption,
        // which already begins with it.
        QApplication::setApplicationName(QString::fromStdString(title));
        // Every window and dialog carries the program's icon; the desktop entry names the program to the
        // task bars that group windows by it.
        QApplication::setWindowIcon(ProgramIcon());
        QGuiApplication::setDesktopFileName("zarnsample");
    };
    FUi.StartRemoteServer = [this] {
        TRemoteServerOptions ro;
        ro.Instrument = InstrumentSpecifier(FState.Instrument.Selection.Current);
        ro.TcpPort = FOptions.RemoteTcpPort;
        std::string err;
        if (!StartRemoteServer(FState, ro, err)) {
            WriteToStderr("the remote server is not available: " + err);
            return;
        }
        if (!FState.Core.Remote->TcpError().empty())
            WriteToStderr("the remote server serves no TCP: " + FState.Core.Remote->TcpError());
        std::printf("zarnsample: remote server on %s", FState.Core.Remote->SocketPath().c_str());
        if (FState.Core.Remote->TcpPort() > 0) std::printf(" and 127.0.0.1:%d", FState.Core.Remote->TcpPort());
        std::printf("\n");
        std::fflush(stdout);
    };
    // The scope screens: the display's panel, drawn through Qt's text rasterizer.
    st.Display.Env.Text = &FTextRasterizer;
    ScreenWidgetFactory() = [](TProgramState& s, QWidget* parent) -> QWidget* {
        return new TScopeCRTWidget(CreateScopeCRT(s), parent);
    };
    FWindows = std::make_unique<TWindowServices>(st, !options.NonInteractive);
    FWindows->InstallStartup(FUi);
    FUi.CreateMainWindow = [this] {
        FWindow = std::make_unique<TMainWindow>(FState);
        FQtDialogs.SetOwner(FWindow.get());
        FWindows->AttachMainWindow(FWindow.get());
        // Between the main tick's acquisition steps, once the loop serves the remote sockets.
        FState.Core.MainWindow.Hooks.ServeRemoteRequests = [this] {
            if (FRemoteServing) FRemoteServing->ServeBetweenSteps();
        };
        if (!FOptions.NonInteractive) {
            TMainWindow* w = FWindow.get();
            FState.Core.ShowDlgQevForm = [w](const TDlgQevRequest& r) { return ShowDlgQevForm(w, r); };
        }
    };
    FUi.RunMessageLoop = [this] { RunMessageLoop(); };
    // The value editors' keypad and the floating large-value window.
    InstallCalculatorForm(st);
    FKingSizeWindow = std::make_unique<TKingSizeEditWindowHolder>(st);
}

TProgramShell::~TProgramShell() {
    FTerminationTimer.reset();
    FRemoteServing.reset();
    FState.Env().RunWaitLater = nullptr;
    FLoopWaits.reset();
    if (FState.Core.Remote) FState.Core.Remote->Stop();
    FWindow.reset();
    FWindows.reset();
    FKingSizeWindow.reset();
    FState.Framework.Editors.Calc.Form.reset();
    FState.Framework.Editors.CreateCalculatorForm = nullptr;
    FState.Core.ShowDlgQevForm = nullptr;
    FState.Instrument.Hooks.KeepUiAlive = nullptr;
    FState.Display.Env.Text = nullptr;
    if (FState.Env().Dialogs == &FNonInteractive || FState.Env().Dialogs == &FQtDialogs) FState.Env().Dialogs = nullptr;
}

namespace {

// Ends every modal window as its close box would (a calibration's window as its Cancel); true when one was open.
bool CloseModalWindows() {
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        any = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) modal->hide();
    }
    return any;
}

}  // namespace

void TProgramShell::OnTerminationSignal() {
    unsigned char c = 0;
    while (::read(gSignalPipe[0], &c, 1) == 1) {}
    Terminate();
}

void TProgramShell::Terminate() {
    // The open question (the start dialog, a message, a calibration's window) ends as its close box would and
    // later ones are not asked: no window waits for an answer nobody gives.
    FTerminating = true;
    FQtDialogs.RefuseQuestions();
    CloseModalWindows();
    // Before the main window the loop starts the close as soon as it runs.
    if (FWindow && FWindow->isVisible()) StartTerminationClose();
}

// The window closes once every modal window's own loop has ended, so that what they were showing finishes
// first (a calibration gives its settings back before the power-off setup is written); the close itself
// asks nobody.
void TProgramShell::StartTerminationClose() {
    if (FTerminationTimer) return;
    FTerminationTimer = std::make_unique<QTimer>();
    FTerminationTimer->setInterval(20);
    FTerminationStart.start();
    QObject::connect(FTerminationTimer.get(), &QTimer::timeout, [this] { TerminationTick(); });
    FTerminationTimer->start();
}

void TProgramShell::TerminationTick() {
    if (!FWindow || !FWindow->isVisible()) {
        FTerminationTimer->stop();
        return;
    }
    const bool busy = CloseModalWindows() || QApplication::activePopupWidget() || FWaitDepth > 0 ||
                      FState.Core.MainWindow.AcqStepBusy || FState.Core.MainWindow.AcqProcessingBusy;
    FQuietTicks = busy ? 0 : FQuietTicks + 1;
    // Two quiet ticks in a row: a dialog just ended has left its loop. Past the deadline the window closes
    // from wherever the loop is.
    if (FQuietTicks >= 2 || FTerminationStart.elapsed() > kTerminationDeadlineMs) FWindow->CloseForced();
}

void TProgramShell::StartRemoteServing() {
    if (!FState.Core.Remote) return;
    // Remote requests run on this thread at the top of the loop, never inside a wait for the instrument
    // nor inside an acquisition step, and only once the start-up has finished: until then the work with
    // the instrument has not started (its model, its factory setup), and a client would read or change
    // what the completion then sets.
    FRemoteServing = std::make_unique<TRemoteServing>(*FState.Core.Remote, [this] {
        return FState.Core.Startup.StartupFinished && FWaitDepth == 0 && !FState.Core.MainWindow.AcqStepBusy;
    });
}

void TProgramShell::RunMessageLoop() {
    StartRemoteServing();
    QObject::connect(qApp, &QApplication::lastWindowClosed, qApp, &QApplication::quit);
    // The main window's close ends the program even when Qt still counts another window (a help viewer
    // or a dialog shown and closed before) as one that keeps the application alive.
    QObject::connect(FWindow.get(), &TMainWindow::Closed, qApp, &QApplication::quit, Qt::QueuedConnection);
    FWindow->show();
    if (FTerminating) StartTerminationClose();
    QApplication::exec();
    FRemoteServing.reset();
}

int RunProgram(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    TProgramOptions options;
    std::string error;
    // Answered before the application object exists, so that they need no display.
    if (!ParseProgramOptions(args, options, error)) {
        WriteToStderr(error + "\n" + ProgramUsageText());
        return 2;
    }
    if (options.ShowUsage || options.ShowVersion) {
        std::fputs((options.ShowUsage ? ProgramUsageText() : ProgramVersionLine()).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    qInstallMessageHandler(WriteQtMessage);
    TApplication app(argc, argv);
    // The application object has taken the user's locale for the C library; its numbers keep ".", as
    // every text the program reads and writes (replies, reports, instrument answers) has it.
    std::setlocale(LC_NUMERIC, "C");
    auto state = std::make_unique<TProgramState>();
    TProgramState& st = *state;
    app.ShowError = [&st](const std::string& what) {
        st.Env().DialogService().ShowMessage("Unhandled exception: " + what);
    };
    if (!InstallSignalPipe()) WriteToStderr("SIGTERM and SIGINT can't close the program in order");

    TProgramShell shell(st, options);
    app.ShowError = [&shell](const std::string& what) { shell.Windows().ShowException(what); };
    // Where the shipped files come from, so that a run shows which copy of them it uses.
    std::printf("zarnsample: program files in %s\n", ProgramResourcesFolder().c_str());
    std::fflush(stdout);
    return RunStartupSequence(st, shell.Ui());
}

}  // namespace zs::gui
