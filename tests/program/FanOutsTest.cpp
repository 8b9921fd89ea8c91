// "*ClrDispl" as every module takes it: the order of the list, and the list reached from the command
// once start-up has installed it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MainCommands.h"
#include "core/UserDataFolders.h"
#include "program/FanOuts.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs {
namespace {

// Compares the complete list, so adding, removing, renaming or moving a step fails here until the
// expected names are changed with it.
TEST(FanOuts, ClearDisplayActsInTheModulesOrder) {
    std::vector<std::string> names;
    for (const TNamedStep& step : ClearDisplayActions()) names.push_back(step.Name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"run-state text", "acquisition break", "scales of every signal",
                                        "trigger frequency", "channels and functions absent", "histogram", "screens",
                                        "function trend statistics", "measurement statistics", "signal developers",
                                        "eye diagram", "TDR/TDT statistics", "mask-test counters", "marker readout",
                                        "bottom pages", "eye page rows", "colour-grade legend", "low-jitter solver"}));
}

TEST(FanOuts, ClearDisplayCommandRunsTheList) {
    test::TempDir dir;
    test::FakeDialogs dialogs;
    // Declared after the folder and the dialogs, so it is destroyed before them and its pointer to
    // the dialogs never outlives them.
    TProgramState st;
    st.Env().Dialogs = &dialogs;
    st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
    // The hooks and settings have to be in place before Exec below, which reaches the list through
    // the registered command.
    InstallModuleHooks(st);
    RegisterAllSettings(st);
    SetRunControlRun(st);
    // A count other than 0 and the painted states below are set by hand, so the checks after the
    // command can only pass if it changed them.
    st.Instrument.AcqCounter = 5;
    for (int sn : {Ch1, snF2}) st.Signal.SignalStatus.SetSigStatus(sn, ssPainted);
    st.Signal.SignalStatus.SetSigStatus(snM1, ssPainted);
    st.Root().Exec("*ClrDispl");
    EXPECT_EQ(st.Instrument.AcqCounter, 0);  // the break restarted the count
    EXPECT_EQ(st.Signal.SignalStatus.GetSigStatus(Ch1), ssIsAbsent);
    EXPECT_EQ(st.Signal.SignalStatus.GetSigStatus(snF2), ssIsAbsent);
    EXPECT_EQ(st.Signal.SignalStatus.GetSigStatus(snM1), ssPainted);  // the memories keep their waveforms
    // The acquisition break must not leave the program stopped: the Run state set above survives
    // the clear.
    EXPECT_EQ(GetRunControlState(st), rcsRun);
    EXPECT_TRUE(st.Core.MainCommands.PatternScanRestartRequested);
}

}  // namespace
}  // namespace zs
