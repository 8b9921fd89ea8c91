#pragma once
// The program started on "Demo" with its own message loop and its window's own dialogs, as it runs for a
// person: a test drives it from a timer that keeps firing inside every loop, also inside a modal window's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {

struct TDemoLoopRun {
    bool Ended = false;  // the program's loop ended by itself before the deadline
    int ExitCode = -1;
    std::string Trace;  // what the driver noted, and where it stood at the deadline
};

// `drive` runs every 20 ms once the start-up has finished (the start's own questions go to a fake; from
// then on the window's dialogs answer) until it answers true; what it opens modally it opens apart
// (QTimer::singleShot), so that it goes on being called inside that window's loop. `after` runs once the loop
// has ended, with the state and the user folders still there. The loop has `seconds` to end.
inline TDemoLoopRun RunDemoWithItsLoop(
    const std::function<bool(TProgramState&, gui::TProgramShell&, std::string& trace)>& drive,
    const std::function<void(TProgramState&, const TempDir&)>& after, int seconds) {
    TDemoLoopRun run;
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
    auto st = std::make_unique<TProgramState>();
    TProgramOptions options;
    options.Parameters = {"Demo"};
    {
        gui::TProgramShell shell(*st, options);
        IDialogService* windowDialogs = st->Env().Dialogs;
        FakeDialogs startDialogs;
        st->Env().Dialogs = &startDialogs;
        st->Instrument.Selection.Lock.Folder = dir.Path();
        bool started = false, done = false, timedOut = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            gui::TMainWindow* w = shell.Window();
            if (done || !w || !w->isVisible() || !st->Core.Startup.StartupFinished) return;
            if (!started) {
                started = true;
                st->Env().Dialogs = windowDialogs;
            }
            done = drive(*st, shell, run.Trace);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            run.Trace += "at the deadline:";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    run.Trace +=
                        std::string(" ") + w->metaObject()->className() + " \"" + w->windowTitle().toStdString() + "\"";
            // Nobody answers the windows left open: they go, so that the loop can end.
            for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i) QApplication::activeModalWidget()->hide();
            QApplication::exit(3);
        });
        driver.start();
        watchdog.start(seconds * 1000);
        run.ExitCode = RunStartupSequence(*st, shell.Ui());
        driver.stop();
        watchdog.stop();
        run.Ended = !timedOut;
        st->Env().Dialogs = &startDialogs;
        if (after) after(*st, dir);
        st->Env().Dialogs = nullptr;
    }
    return run;
}

}  // namespace zs::test
