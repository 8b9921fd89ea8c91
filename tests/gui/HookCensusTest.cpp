// Start-up installs every hook whose provider is built: the program state is made and started as the
// program does it, with its real main window, and every hook still empty must either wait for a module
// that is not built yet (the list below names it) or be empty by design (for the reason given). A hook
// that the list says is waiting but that is installed must leave the list.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "StartedWindow.h"
#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "program/HookCensus.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"

namespace zs {
namespace {

// Empty by design.
const char* const kSeam = "a stand-in for tests: while it is empty the program's own procedure runs";
const char* const kPrintWindow = "set by the print window while it exists (made by the first print)";
const char* const kDuringConnect = "set by the connection only while it connects (to the splash status line)";

// The hooks that wait for a module not built yet, each with the module named: every module is built.
const std::map<std::string, const char*> kWaiting{};

const std::map<std::string, const char*> kEmptyByDesign{
    {"Instrument.UsbErrorTextHook", kDuringConnect},
    {"Core.Print.Hooks.SelectPrinter", kPrintWindow},
    {"Core.Print.Hooks.SetOrientation", kPrintWindow},
    {"Core.Print.Hooks.RefreshPrintPreview", kPrintWindow},
    {"Signal.Utility.Hooks.NowMinutes", kSeam},
    {"Core.Hooks.AcqProcessStep", kSeam},
    {"Core.Hooks.FinishAcquisitionOfEnabledChannels", kSeam},
    {"Instrument.Acq.Engine.ReadLinkData", kSeam},
    {"Instrument.Acq.Engine.ReadInstrumentVersions", kSeam},
    {"Instrument.Acq.Engine.SaveSignalFile", kSeam},
    {"Instrument.Acq.Interpolator.UniformReal", kSeam},
    {"Instrument.Acq.Interpolator.UniformInt", kSeam},
};

std::vector<THookEntry> CensusOfAStartedProgram() {
    std::vector<THookEntry> census;
    test::WithStartedWindow(
        [&](TProgramState& st, gui::TMainWindow&, TStartupUi& ui) { census = HookCensus(st, &ui); });
    return census;
}

TEST(HookCensus, EveryHookWhoseProviderIsBuiltIsInstalled) {
    const std::vector<THookEntry> census = CensusOfAStartedProgram();
    ASSERT_FALSE(census.empty());
    for (const THookEntry& e : census) {
        const bool waits = kWaiting.count(e.Name) > 0, byDesign = kEmptyByDesign.count(e.Name) > 0;
        if (e.Installed) {
            EXPECT_FALSE(waits) << e.Name << " is installed now: take it off the list of hooks that wait";
            EXPECT_FALSE(byDesign) << e.Name << " is installed now: take it off the list of hooks empty by design";
        } else {
            EXPECT_TRUE(waits || byDesign) << e.Name << " is empty after start-up, but its provider is built";
        }
    }
    // Every name on the lists is a hook the census knows.
    std::map<std::string, bool> known;
    for (const THookEntry& e : census) known[e.Name] = true;
    for (const auto& [name, module] : kWaiting) EXPECT_TRUE(known.count(name)) << name << " (" << module << ")";
    for (const auto& [name, why] : kEmptyByDesign) EXPECT_TRUE(known.count(name)) << name;
}

TEST(HookCensus, TheCensusNamesEveryHookOfEachGroup) {
    for (const THookGroupSize& g : HookGroupSizes())
        EXPECT_EQ(g.Named, g.Held) << g.Group << ": a member was added to the group outside its hook list";
}

}  // namespace
}  // namespace zs
