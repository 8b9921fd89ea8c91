/*
 * Builds a large settings tree for the control benchmarks and captures its state as setup lines.
 * FillTree registers the settings and returns their full names in creation order; SetupWithValues
 * needs those names, so it runs second, on the same program state. It executes commands on the
 * live tree and then has the tree list its setup, which the benchmarks replay through
 * ExecuteSetupsStringList.
 */
#pragma once
// The settings tree of the control benchmarks: 2000 settings of three kinds, and setups that change each.
#include <string>
#include <vector>

#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "program/ProgramState.h"

namespace zs::bench {

// 2000 settings in 40 groups of 50: numeric edits, selectors and switches, as a real tree mixes them.
inline std::vector<std::string> FillTree(TRootTreeSpider& root) {
    std::vector<std::string> names;
    for (int g = 0; g < 40; ++g) {
        // Two letters keep the names unique past 26, the low one first: g = 27 gives "GrpBB:", and
        // i = 12 below gives "SetMA", the numeric edit that the remote-change benchmarks address
        // by name.
        const std::string group = "Grp" + std::string(1, static_cast<char>('A' + g % 26)) +
                                  std::string(1, static_cast<char>('A' + g / 26)) + ":";
        for (int i = 0; i < 50; ++i) {
            const std::string name = group + "Set" + std::string(1, static_cast<char>('A' + i % 26)) +
                                     std::string(1, static_cast<char>('A' + i / 26));
            names.push_back(name);
            // The kind follows the index within the group, so a group holds 17 edits, 17 selectors
            // and 16 switches.
            switch (i % 3) {
                case 0:
                    root.AddDoubleNewEditSwCommand(name, {.Atom = 1e-6,
                                                          .FineStep = 1e-6,
                                                          .CoarseStep = 1e-3,
                                                          .CoarseStepMode = tasm12510,
                                                          .Max = 10,
                                                          .Min = -10,
                                                          .ResultDigits = 3,
                                                          .MegaMicro = ammBoth,
                                                          .Dimension = "V",
                                                          .InitVal = 0.125});
                    break;
                case 1: root.AddRadioSwCommand(name, {.InitVal = 1, .ItemMnemonics = "Off,Low,High"}); break;
                default: root.AddOnOffCommand(name, true, nullptr, nullptr); break;
            }
        }
    }
    return names;
}

// Two setups that differ in every one of the 2000 settings.
inline std::vector<std::string> SetupWithValues(TProgramState& state, const std::vector<std::string>& names,
                                                bool second) {
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string value = i % 3 == 0   ? (second ? "0.25" : "0.125")
                                  : i % 3 == 1 ? (second ? "High" : "Low")
                                               : (second ? "OFF" : "ON");
        // This changes the tree itself, so a later call starts from these values and its lines
        // must be collected before the next one.
        state.Root().Exec(names[i] + " " + value, true);
    }
    std::vector<std::string> lines;
    state.Root().FillSetupStringList(lines);
    return lines;
}

}  // namespace zs::bench
