#pragma once
// The program started on "Demo" as it starts for a person, with its real main window and temporary user
// folders; `body` runs inside its message loop once the start-up has completed (or 20 s have passed).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "instrument/SelectModelDialog.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {

// A remote client's line, answered as the server answers it, with the window's events that it posted run.
// An object rather than a function: argument-dependent lookup then never weighs it against zs::Remote of
// tests/program/StartedProgram.h, which a widget test may see too (both take the program's state).
inline constexpr auto Remote = [](TProgramState& st, const std::string& line) {
    std::string respond;
    st.Root().ExecuteStringOfCommands(line, false, respond);
    QApplication::processEvents();
    return respond;
};

// Runs the window's message loop (and with it the acquisitions) until `done` holds or the time has passed.
inline bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// With a demo model other than the first start's, a first start without a window chooses it for the next
// start, as a user does, and `body` runs in the second start.
inline void WithStartedWindow(const std::function<void(TProgramState&, gui::TMainWindow&, TStartupUi&)>& body,
                              int demoModel = 0) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    ScopedEnv run("XDG_RUNTIME_DIR", dir.Path().c_str());
    if (demoModel != 0) {
        FakeDialogs dialogs;
        auto first = std::make_unique<TProgramState>();
        first->Env().Dialogs = &dialogs;
        first->Instrument.Selection.CommandLine = {"Demo"};
        first->Instrument.Selection.Lock.Folder = dir.Path();
        TStartupUi ui;
        ui.RunMessageLoop = [&] {
            MainWindowShown(*first);
            CompleteStartup(*first);
            ApplyNextRunModel(*first, demoModel);
        };
        EXPECT_EQ(RunStartupSequence(*first, ui), 0);
    }
    auto st = std::make_unique<TProgramState>();
    TProgramOptions options;
    options.Parameters = {"Demo"};
    {
        gui::TProgramShell shell(*st, options);
        // Messages go to a fake, so nothing waits for a click.
        FakeDialogs dialogs;
        st->Env().Dialogs = &dialogs;
        st->Instrument.Selection.Lock.Folder = dir.Path();
        TStartupUi ui = shell.Ui();
        ui.RunMessageLoop = [&] {
            shell.Window()->show();
            QElapsedTimer t;
            t.start();
            while (!st->Core.Startup.StartupCompleted && t.elapsed() < 20000) QApplication::processEvents();
            body(*st, *shell.Window(), ui);
            shell.Window()->CloseForced();
            QApplication::processEvents();
        };
        EXPECT_EQ(RunStartupSequence(*st, ui), 0);
        EXPECT_TRUE(st->Core.Startup.StartupCompleted);
        st->Env().Dialogs = nullptr;
    }
}

}  // namespace zs::test
