// File > Exit ends the program whatever windows were opened and closed before it: the program runs its own
// message loop here, as it does for a person, and the test only drives the menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

#include "core/UserDataFolders.h"
#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Closes every visible window but the main window: modal ones as their Cancel would, the others as their
// close box does. The number of windows it closed.
int CloseOtherWindows(QWidget* main) {
    int closed = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !w->isVisible()) continue;
        ++closed;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
    return closed;
}

// The class and title of every visible window but the main window, for the trace of a failure.
std::string DescribeOtherWindows(QWidget* main) {
    std::string d;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible())
            d += std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\" ";
    return d;
}

int OtherVisibleWindows(QWidget* main) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w != main && w->isVisible();
    return n;
}

// Starts the program on the demo, opens the window of `action`, closes it (or, unless closeFirst, leaves a
// window that is not modal open), then chooses File > Exit. True when the program's own message loop
// ended on its own within the deadline.
bool ExitEndsTheProgramAfter(const QString& action, bool closeFirst, std::string& trace) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    ScopedEnv run("XDG_RUNTIME_DIR", dir.Path().c_str());
    auto st = std::make_unique<TProgramState>();
    TProgramOptions options;
    options.Parameters = {"Demo"};
    bool ended = false, timedOut = false;
    {
        gui::TProgramShell shell(*st, options);
        FakeDialogs dialogs;
        st->Env().Dialogs = &dialogs;
        st->Instrument.Selection.Lock.Folder = dir.Path();
        st->Core.Startup.HelpFileName = ProgramResourcesFolder() + "Help/TavikScope_1K_2K.html";
        int stage = 0;
        QTimer driver;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            gui::TMainWindow* w = shell.Window();
            if (!w || !w->isVisible() || !st->Core.Startup.StartupCompleted) return;
            if (stage == 0) {
                stage = 1;
                QAction* a = w->FindAction(action);
                if (!a) {
                    trace += "no action " + action.toStdString() + "; ";
                    return;
                }
                // A modal window runs its own loop inside the trigger, so the trigger runs apart from this
                // timer, which goes on firing inside that loop.
                QTimer::singleShot(0, a, [a] { a->trigger(); });
            } else if (stage == 1) {
                // The window appeared; it is closed (a modal one always is) and the program goes on.
                QWidget* modal = QApplication::activeModalWidget();
                if (!closeFirst && !modal && OtherVisibleWindows(w) > 0) {
                    stage = 3;
                    trace += "window left open; ";
                } else if (CloseOtherWindows(w) > 0) {
                    stage = 2;
                    trace += "window closed; ";
                }
            } else if (stage == 2) {
                if (CloseOtherWindows(w) == 0) stage = 3;
            } else if (stage == 3) {
                stage = 4;
                trace += "exit; ";
                w->FindAction("actExit")->trigger();
            }
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            trace += "stage " + std::to_string(stage) + " at the deadline";
            if (shell.Window()) trace += " with " + DescribeOtherWindows(shell.Window());
            trace += "; ";
            QApplication::exit(3);
        });
        driver.start();
        // Generous: a loaded machine runs the sanitizer build's start many times slower than an idle one.
        watchdog.start(240000);
        const int rc = RunStartupSequence(*st, shell.Ui());
        ended = rc == 0 && !timedOut && stage == 4;
        trace += "exit code " + std::to_string(rc);
        st->Env().Dialogs = nullptr;
    }
    return ended;
}

struct TExitCase {
    const char* Action;
    bool CloseFirst;
};

class ProgramExit : public ::testing::TestWithParam<TExitCase> {};

TEST_P(ProgramExit, ExitEndsTheProgramWhateverWindowWasOpenedBefore) {
    const TExitCase& c = GetParam();
    std::string trace;
    EXPECT_TRUE(ExitEndsTheProgramAfter(c.Action, c.CloseFirst, trace))
        << c.Action << (c.CloseFirst ? ", closed first: " : ", left open: ") << trace;
}

// One test per window and way of leaving it, so that each start of the program has a deadline of its own.
INSTANTIATE_TEST_SUITE_P(Windows, ProgramExit,
                         ::testing::Values(TExitCase{"actHelp", true}, TExitCase{"actHelp", false},
                                           TExitCase{"actHelpAbout", true}, TExitCase{"actHelpAbout", false},
                                           TExitCase{"actInstrumentInfo", true}, TExitCase{"actInstrumentInfo", false},
                                           TExitCase{"actChangeInstrument", true},
                                           TExitCase{"actChangeInstrument", false}),
                         [](const ::testing::TestParamInfo<TExitCase>& i) {
                             return std::string(i.param.Action) + (i.param.CloseFirst ? "ClosedFirst" : "LeftOpen");
                         });

}  // namespace
}  // namespace zs::test
