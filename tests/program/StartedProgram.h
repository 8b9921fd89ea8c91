#pragma once
// The whole program started on the simulated instrument, on temporary user folders; `work` runs
// inside its message loop.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "core/RemoteServer.h"
#include "instrument/AcqStep.h"
#include "instrument/SelectModelDialog.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/QuietDemoInputs.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace zs {

// With a demo model other than the first start's, the program is started once to choose it for the next
// start, as a user does, and `work` runs in the second start. `beforeStart` runs once the user folders are
// set, before the first start (to put files there).
inline void WithStartedProgram(const std::function<void(TProgramState&)>& work, int demoModel = 0,
                               const std::function<void()>& beforeStart = {}) {
    test::TempDir dir;
    test::ScopedEnv data("XDG_DATA_HOME", (dir.Path() + "/data").c_str());
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir.Path() + "/config").c_str());
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
    if (beforeStart) beforeStart();
    for (int run = demoModel != 0 ? 0 : 1; run < 2; ++run) {
        test::FakeDialogs dialogs;
        auto st = std::make_unique<TProgramState>();
        st->Env().Dialogs = &dialogs;
        st->Instrument.Selection.CommandLine = {"Demo"};
        st->Instrument.Selection.Lock.Folder = dir.Path();
        TStartupUi ui;
        ui.RunMessageLoop = [&] {
            MainWindowShown(*st);
            CompleteStartup(*st);
            if (run == 0) {
                ApplyNextRunModel(*st, demoModel);
                return;
            }
            ASSERT_EQ(st->Core.Identity.ModelCode, demoModel != 0 ? demoModel : st->Core.Identity.ModelCode);
            work(*st);
        };
        ASSERT_EQ(RunStartupSequence(*st, ui), 0);
    }
}

// A command line as a remote client sends it, and its reply.
inline std::string Remote(TProgramState& st, const std::string& line) { return ExecRemoteCommand(st, line); }
// The same line as the server answers it: a refused one gives "ERROR: " and its reason.
inline std::string RemoteReply(TProgramState& st, const std::string& line) {
    try {
        return zs::Remote(st, line);  // qualified: a widget test's own Remote may be in sight too
    } catch (const std::exception& e) {
        return std::string("ERROR: ") + e.what();
    }
}

// Runs the acquisition loop until `cond` holds (within the tests' wall-clock bound); whether it holds.
inline bool TickUntil(TProgramState& st, const std::function<bool()>& cond) {
    return test::WaitUntil(cond, [&st] { MainAcquisitionTick(st); });
}

// Runs the acquisition loop until `more` further acquisitions have ended and their results are in (the
// steps after an acquisition work them out in parts). It ends between two steps: a tick runs several,
// and the ones after the step that brought the results in would go on with the next acquisition, whose
// first part (of an average, an envelope) is written over the record that the results were made of.
inline void Acquire(TProgramState& st, int more) {
    const int until = st.Instrument.AcqCounter + more;
    const auto done = [&] { return st.Instrument.AcqCounter >= until && !st.Instrument.Acq.AfterAcquisitionPending; };
    const std::function<void()> step = st.Core.Hooks.AcqProcessStep;
    st.Core.Hooks.AcqProcessStep = [&] {
        if (done()) return;
        if (step)
            step();
        else
            AcqProcessStep(st);
    };
    const bool acquired = TickUntil(st, done);
    st.Core.Hooks.AcqProcessStep = step;
    ASSERT_TRUE(acquired) << st.Instrument.AcqCounter << " acquisitions of " << until
                          << (st.Instrument.Acq.AfterAcquisitionPending ? ", the results pending" : "");
}

}  // namespace zs
