#pragma once
// The program's system-level commands, filed as settings: "*ClrDispl", "*RunControl", "*Autoscale",
// "*DefSetup", "*Undo", "*Redo", "*Copy" and the hidden "SHADOW:RunStop", "SHADOW:Help" and
// "SHADOW:Toolbar". Being under "*" or "SHADOW:", they are never undone and never written to setups.
namespace zs {

class TMainCommandAppleHandler;
class TRadioSwApplHandler;
class TCheckSwApplHandler;
struct TCoreTier;

enum TRunControlState : int { rcsStop = 0, rcsSingle = 1, rcsRun = 2 };

// Items of "SHADOW:RunStop": the Run, Stop and Single buttons.
enum TRunStopButton : int { rsbRun = 0, rsbStop = 1, rsbSingle = 2 };

struct TMainCommandsState {
    TMainCommandAppleHandler* ClrDispl = nullptr;
    TRadioSwApplHandler* RunControl = nullptr;
    TCheckSwApplHandler* RunStop = nullptr;
    TMainCommandAppleHandler* Autoscale = nullptr;
    TMainCommandAppleHandler* DefSetup = nullptr;
    TMainCommandAppleHandler* Undo = nullptr;
    TMainCommandAppleHandler* Redo = nullptr;
    TMainCommandAppleHandler* Copy = nullptr;
    TMainCommandAppleHandler* Help = nullptr;
    TCheckSwApplHandler* Toolbar = nullptr;

    // The run state before the last change of "*RunControl".
    int PreviousRunState = rcsStop;
    // Read (and cleared) by the next acquisition start: the pattern scan starts over.
    bool PatternScanRestartRequested = false;
};

// Files the ten settings in their order and points the undo buffer's availability at "*Undo"/"*Redo".
void RegisterSysControlCommands(TCoreTier& st);
// The module's re-apply routine at every start of work with an instrument.
void ApplySysControls(TCoreTier& st);
// Runs after every change of "*RunControl".
void ApplyRunControl(TCoreTier& st);

int GetRunControlState(const TCoreTier& st);
void SetRunControlState(TCoreTier& st, int runState);
void SetRunControlStop(TCoreTier& st);
void SetRunControlSingle(TCoreTier& st);
void SetRunControlRun(TCoreTier& st);

}  // namespace zs
