#pragma once
// The demo program as it starts for a person, on temporary user folders, without a window: the real
// start-up on the simulated instrument. The folders go when it does.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"

namespace zs::bench {

struct TDemoProgram {
    TDemoProgram() {
        char tmpl[] = "/tmp/zs-bench-XXXXXX";
        Dir = ::mkdtemp(tmpl);
        ::setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
        State = std::make_unique<TProgramState>();
        TProgramState& st = *State;
        st.Instrument.Selection.CommandLine = {"Demo"};
        st.Instrument.Selection.Lock.Folder = Dir;
        Ui.IsShiftKeyDown = [] { return false; };
        Ui.RunMessageLoop = [&st] {
            MainWindowShown(st);
            CompleteStartup(st);
        };
        Ok = RunStartupSequence(st, Ui) == 0 && st.Instrument.UnitReadyFlag;
    }
    ~TDemoProgram() {
        State.reset();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    TDemoProgram(const TDemoProgram&) = delete;
    TDemoProgram& operator=(const TDemoProgram&) = delete;

    std::string Exec(const std::string& line) { return State->Root().Exec(line, false); }

    std::string Dir;
    std::unique_ptr<TProgramState> State;
    TStartupUi Ui;
    bool Ok = false;
};

}  // namespace zs::bench
