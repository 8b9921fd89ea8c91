#pragma once
// What the main window does with the modules, without Qt: the timers' work and the main acquisition
// tick, the first show, the start and stop of work with an instrument (every setting applied again for
// the model and instrument) and the closing sequence.
#include <array>

#include "core/MainWindowState.h"
#include "program/ProgramState.h"

namespace zs {

// A timer of the window fired.
void MainTimerFired(TProgramState& st, TMainTimer timer);

// The 1 ms tick: up to six acquisition steps (one while the link is in error) behind the step's
// re-entrancy flag, and in roll mode the periodic finishing of the enabled channels.
void MainAcquisitionTick(TProgramState& st);
// One acquisition step, unless one is running.
void RunAcquisitionStep(TProgramState& st);
// The end-of-acquisition processing of the enabled channels, unless a pass of it is still running
// (a dialog it opened is still showing).
void FinishEnabledChannelsGuarded(TProgramState& st);

// The first show posts the start-up message once; later shows do nothing.
void MainWindowShown(TProgramState& st);
// Starts work with the current instrument (real or simulated); false when its identity can't be read.
bool StartWorkWithCurrentUnit(TProgramState& st);
void StoptWorkWithCurrentUnit(TProgramState& st);
void InitAllVarsAndHandlers(TProgramState& st);

// The close query. Forced (a signal asks the program to end): connected remote clients do not keep
// it open. Throws std::runtime_error with ActiveRemoteClientsText while a remote client is connected;
// false when the user chose to keep the program running.
bool MainWindowCloseQuery(TProgramState& st, bool forced = false);
// What keeps the program open: the "ActiveCOMclient" text, the clients by name and what to do about
// them (close them, or end the program with SIGTERM, whose process number it gives).
std::string ActiveRemoteClientsText(TProgramState& st);

// The names of the settings modules in the order they apply their settings again, and the modules'
// order of registration; empty entries belong to units that are not built yet.
struct TNamedStep {
    const char* Name;
    void (*Run)(TProgramState&);
};
// A module's routine as a step; the routine takes its own module's tier of the program state.
template <auto Routine>
void Step(TProgramState& st) {
    Routine(st);
}
const std::array<TNamedStep, 24>& ReapplyOrder();

}  // namespace zs
