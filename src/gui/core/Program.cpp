#include "gui/core/Program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "common/DialogService.h"
#include "program/ProgramState.h"
#include "core/RemoteServer.h"
#include "core/UserDataFolders.h"
#include "program/StartUp.h"
#include "display/DisplayServices.h"
#include "gui/core/MainWindow.h"
#include "gui/core/QtDialogService.h"
#include "gui/display/QtTextRasterizer.h"
#include "gui/display/ScopeCRTWidget.h"
#include "instrument/InstrumentSelection.h"

namespace zs::gui {

namespace {

int gSignalPipe[2] = {-1, -1};

// Only writes a byte: the close itself runs in the main loop.
void OnTerminationSignal(int sig) {
    const unsigned char c = static_cast<unsigned char>(sig);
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
            std::fprintf(stderr, "zarnsample: unhandled exception: %s\n", what.c_str());
            return;
        }
        FReporting = true;
        ShowError(what);
        FReporting = false;
    }
    bool FReporting = false;
};

}  // namespace

int RunProgram(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    TProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(args, options, error)) {
        std::fprintf(stderr, "zarnsample: %s\n", error.c_str());
        return 2;
    }

    TApplication app(argc, argv);
    auto state = std::make_unique<TProgramState>();
    TProgramState& st = *state;
    TNonInteractiveDialogService nonInteractive;
    TQtDialogService qtDialogs;
    st.Env().Dialogs = options.NonInteractive ? static_cast<IDialogService*>(&nonInteractive) : &qtDialogs;
    app.ShowError = [&st](const std::string& what) {
        st.Env().DialogService().ShowMessage("Unhandled exception: " + what);
    };
    st.Instrument.Selection.CommandLine = options.Parameters;

    if (!InstallSignalPipe()) std::fprintf(stderr, "zarnsample: SIGTERM and SIGINT can't close the program in order\n");

    std::unique_ptr<TMainWindow> window;
    int waitDepth = 0;
    st.Instrument.Hooks.KeepUiAlive = [&waitDepth] {
        ++waitDepth;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        --waitDepth;
    };

    TStartupUi ui;
    ui.IsShiftKeyDown = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
    ui.InitApplication = [](const std::string& title) {
        QApplication::setApplicationName(QString::fromStdString(title));
        QApplication::setApplicationDisplayName(QString::fromStdString(title));
    };
    ui.StartRemoteServer = [&st, &options] {
        TRemoteServerOptions ro;
        ro.Instrument = InstrumentSpecifier(st.Instrument.Selection.Current);
        ro.TcpPort = options.RemoteTcpPort;
        std::string err;
        if (!StartRemoteServer(st, ro, err)) {
            std::fprintf(stderr, "zarnsample: the remote server is not available: %s\n", err.c_str());
            return;
        }
        std::printf("zarnsample: remote server on %s", st.Core.Remote->SocketPath().c_str());
        if (st.Core.Remote->TcpPort() > 0) std::printf(" and 127.0.0.1:%d", st.Core.Remote->TcpPort());
        std::printf("\n");
        std::fflush(stdout);
    };
    // The scope screens: the display's panel, drawn through Qt's text rasterizer.
    TQtTextRasterizer textRasterizer;
    st.Display.Env.Text = &textRasterizer;
    ScreenWidgetFactory() = [](TProgramState& s, QWidget* parent) -> QWidget* {
        return new TScopeCRTWidget(CreateScopeCRT(s), parent);
    };
    ui.CreateMainWindow = [&] {
        window = std::make_unique<TMainWindow>(st);
        qtDialogs.SetOwner(window.get());
        if (!options.NonInteractive) {
            TMainWindow* w = window.get();
            st.Core.ShowDlgQevForm = [w](const TDlgQevRequest& r) { return ShowDlgQevForm(w, r); };
        }
    };
    ui.RunMessageLoop = [&] {
        QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
            unsigned char c = 0;
            while (::read(gSignalPipe[0], &c, 1) == 1) {
            }
            if (window) window->CloseForced();
        });
        // Remote requests run here, at the top of the loop, never inside a wait for the instrument.
        QTimer loopTop;
        QObject::connect(&loopTop, &QTimer::timeout, [&] {
            if (!st.Core.Remote || waitDepth > 0 || st.Core.MainWindow.AcqStepBusy) return;
            st.Core.Remote->Poll(0);
            st.Core.Remote->ServeRequests();
        });
        loopTop.start(2);
        QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
        window->show();
        app.exec();
    };

    // Where the shipped files come from, so that a run shows which copy of them it uses.
    std::printf("zarnsample: program files in %s\n", ProgramResourcesFolder().c_str());
    const int rc = RunStartupSequence(st, ui);
    if (st.Core.Remote) st.Core.Remote->Stop();
    window.reset();
    return rc;
}

}  // namespace zs::gui
