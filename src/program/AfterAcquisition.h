#pragma once
// What the program does when an acquisition is complete, as two tables read top to bottom: the pass
// (auto-save, the autoscale and calibrations that take acquisitions, the analyses, the status texts, the
// stop after a count) and the refresh that ends it, which also runs alone while the instrument is
// stopped. Each row names its stage and calls the module that does it; the instrument's own stages are
// rows too, so that the whole order stands in one place.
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
};

std::span<const TAfterAcquisitionStage> AfterAcquisitionStages();
std::span<const TAfterAcquisitionStage> AfterAcquisitionUpdateStages();

// Runs a table: each stage that is due runs, until one takes the acquisition.
void RunStages(std::span<const TAfterAcquisitionStage> stages, TProgramState& st, const TAcqPass& pass);
void RunAfterAcquisitionStages(TProgramState& st, const TAcqPass& pass);
void RunAfterAcquisitionUpdateStages(TProgramState& st, const TAcqPass& pass);
// The instrument's hooks of the end of an acquisition run the tables, with the modules' stages or
// without them (a state that start-up has not installed: the tests of the acquisition engine).
void InstallAfterAcquisitionStages(TProgramState& st, bool withModules);

}  // namespace zs
