#pragma once
// What the program does when an acquisition is complete, as two tables read top to bottom: the pass
// (auto-save, the autoscale and calibrations that take acquisitions, the analyses, the status texts, the
// stop after a count) and the refresh that ends it, which also runs alone while the instrument is
// stopped. Each row names its stage and calls the module that does it; the instrument's own stages are
// rows too, so that the whole order stands in one place.
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zs {

struct TProgramState;

// How the pass was started. WithModules: the modules' stages run too (start-up has installed the
// modules), else only the instrument's own. FromTick: roll mode's finishing from the main tick.
// RefreshPages: the refresh updates the result pages (the stopped step's refresh). SkipPeriodic: the
// refresh leaves out the trigger counter and the calibration check. Trace, when given, gets the names
// of the stages that ran.
struct TAcqPass {
    bool WithModules = false;
    bool FromTick = false;
    bool RefreshPages = false;
    bool SkipPeriodic = false;
    std::vector<std::string>* Trace = nullptr;
    // A stage that works in parts stops once this time has come, and the pass ends unfinished
    // (ContinueAfterAcquisitionPass goes on with it); max(): the pass runs to its end.
    std::chrono::steady_clock::time_point Until = std::chrono::steady_clock::time_point::max();
};

struct TAfterAcquisitionStage {
    const char* Name;
    // A stage of a module that start-up installs: it runs only in a pass WithModules.
    bool OfModule = false;
    // Runs the stage when it is due (Due empty: always).
    void (*Run)(TProgramState& st, const TAcqPass& pass) = nullptr;
    // A stage that may take the acquisition for itself: true ends the pass there.
    bool (*Takes)(TProgramState& st, const TAcqPass& pass) = nullptr;
    bool (*Due)(const TProgramState& st, const TAcqPass& pass) = nullptr;
    // A stage that works in parts: runs a part (after Run), false while it has more to do. The pass then
    // stops there, and goes on with its next part later, without asking again whether it is due.
    bool (*Part)(TProgramState& st, const TAcqPass& pass) = nullptr;
};

// Where a pass that stopped unfinished goes on: the stage of each table, and how the pass was started.
struct TAfterAcquisitionProgress {
    bool Pending = false;
    bool Whole = false;  // the pass with its refresh, else the refresh alone
    size_t Stage = 0;
    // The refresh stopped at RefreshStage (in the pass's refresh, or alone).
    bool RefreshStopped = false;
    size_t RefreshStage = 0;
    TAcqPass Pass;
};

std::span<const TAfterAcquisitionStage> AfterAcquisitionStages();
std::span<const TAfterAcquisitionStage> AfterAcquisitionUpdateStages();

// Runs a table: each stage that is due runs, until one takes the acquisition.
void RunStages(std::span<const TAfterAcquisitionStage> stages, TProgramState& st, const TAcqPass& pass);
// Run the pass or the refresh alone: true when it ran to its end, false when a stage working in parts
// stopped it at pass.Until. A pass left unfinished before is ended first.
bool RunAfterAcquisitionStages(TProgramState& st, const TAcqPass& pass);
bool RunAfterAcquisitionUpdateStages(TProgramState& st, const TAcqPass& pass);
// Goes on with a pass left unfinished, until that time; true when it is done (or none was left).
bool ContinueAfterAcquisitionPass(
    TProgramState& st, std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
// The instrument's hooks of the end of an acquisition run the tables, with the modules' stages or
// without them (a state that start-up has not installed: the tests of the acquisition engine).
void InstallAfterAcquisitionStages(TProgramState& st, bool withModules);

}  // namespace zs
