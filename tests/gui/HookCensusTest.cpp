// Start-up installs every hook whose provider is built: the program state is made and started as the
// program does it, with its real main window, and every hook still empty must either wait for a module
// that is not built yet (the list below names it) or be empty by design (for the reason given). A hook
// that the list says is waiting but that is installed must leave the list.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "program/HookCensus.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "StartedWindow.h"

namespace zs {
namespace {

// The modules not built yet, by what they bring.
const char* const kMainWindow =
    "the whole main window (menus, strips, toolbar, splash, about, help, system information, utility settings)";
const char* const kSideMenus = "the side menus (and the screen drags applied to settings)";
const char* const kDisplayPages =
    "the display's zoom zones, record bar, screen labels, annotations, top texts, result pages and colour-grade legend";
const char* const kInstrumentParts = "the segment timing and segment finder windows, and the acquisition restart flags";
const char* const kMeasurements = "the limit test, markers and autoscale";
const char* const kMath = "the math functions' TDR/TDT normalization";
const char* const kJitter = "the jitter analysis";
const char* const kMasks = "the mask test";
const char* const kTdr = "the TDR/TDT measurements";
const char* const kServiceTools = "the calibration and service tools (front panel)";
const char* const kAutocalibration = "the autocalibrations";

// Empty by design.
const char* const kSeam = "a stand-in for tests: while it is empty the program's own procedure runs";
const char* const kPrintWindow = "set by the print window while it exists (made by the first print)";
const char* const kDuringConnect = "set by the connection only while it connects (to the splash status line)";

const std::map<std::string, const char*> kWaiting{
    {"Signal.AcqHooks.RefreshSampleIntervalNs", kSideMenus},
    {"Calibration.Hooks.IsAdjustmentMenuItemTicked", kServiceTools},
    {"Calibration.Hooks.IsProgramClosing", kServiceTools},
    {"Calibration.Hooks.Beep", kServiceTools},
    {"Calibration.Hooks.Sleep", kServiceTools},
};

const std::map<std::string, const char*> kEmptyByDesign{
    {"Instrument.UsbErrorTextHook", kDuringConnect},
    {"Core.Print.Hooks.SelectPrinter", kPrintWindow},
    {"Core.Print.Hooks.SetOrientation", kPrintWindow},
    {"Core.Print.Hooks.RefreshPrintPreview", kPrintWindow},
    {"Signal.Utility.Hooks.NowMinutes", kSeam},
    {"Instrument.Acq.Engine.ReadLinkData", kSeam},
    {"Instrument.Acq.Engine.ReadInstrumentVersions", kSeam},
    {"Instrument.Acq.Engine.SaveSignalFile", kSeam},
    {"Instrument.Acq.Engine.UpdateFunctionStatus", kSeam},
    {"Instrument.Acq.Engine.RecalcFunctions", kSeam},
    {"Instrument.Acq.Engine.ServeDeferredRequests", kSeam},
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
        EXPECT_EQ(g.Named, g.Held) << g.Group << ": a hook was added to the group without its line in the census";
}

}  // namespace
}  // namespace zs
