#pragma once
// The demo program as it starts for a person, on temporary user folders, without a window: the real
// start-up on the simulated instrument. The folders go when it does.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/InstrumentIdentity.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/TimeBaser.h"

namespace zs::bench {

// Temporary user folders for a program started by a bench: the data and configuration folders point
// into it while it lives, and it goes with everything in it.
struct TTempHome {
    TTempHome() {
        char tmpl[] = "/tmp/zs-bench-XXXXXX";
        Dir = ::mkdtemp(tmpl);
        ::setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
    }
    ~TTempHome() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    TTempHome(const TTempHome&) = delete;
    TTempHome& operator=(const TTempHome&) = delete;

    std::string Dir;
};

struct TDemoProgram {
    TDemoProgram() {
        State = std::make_unique<TProgramState>();
        TProgramState& st = *State;
        st.Instrument.Selection.CommandLine = {"Demo"};
        st.Instrument.Selection.Lock.Folder = Home.Dir;
        Ui.IsShiftKeyDown = [] { return false; };
        Ui.RunMessageLoop = [&st] {
            MainWindowShown(st);
            CompleteStartup(st);
        };
        Ok = RunStartupSequence(st, Ui) == 0 && st.Instrument.UnitReadyFlag;
    }
    ~TDemoProgram() { State.reset(); }
    TDemoProgram(const TDemoProgram&) = delete;
    TDemoProgram& operator=(const TDemoProgram&) = delete;

    std::string Exec(const std::string& line) { return State->Root().Exec(line, false); }

    // Every channel of the model shown, real-time sampling and the record length given; the number of
    // channels.
    int ShowEveryChannelInRealTime(int points) {
        TProgramState& st = *State;
        const int channels = st.Core.Identity.ModelTables.ChannelCount();
        for (int ch = 1; ch <= channels; ++ch) Exec("Ch" + std::to_string(ch) + ":Display OFF;Display ON");
        SetSamplingModeSelector(st, smsRealTime);
        SetRecordLength(st, points);
        return channels;
    }

    TTempHome Home;  // first made, last gone
    std::unique_ptr<TProgramState> State;
    TStartupUi Ui;
    bool Ok = false;
};

}  // namespace zs::bench
