#pragma once
// Steps that set the settings of several modules at once, named here where every module's settings may
// be named: the channel menu's "Average.." and "Measure.." buttons and what a pattern search changes.
namespace zs {

struct TProgramState;

// "Average..": "Acq:Mode" Average and "Acq:NAvg" 16, undone as one step.
void ChannelMenuAverage(TProgramState& st);
// "Measure..": the parameter display for the channel (or any source 0..11) with its first five time and
// first five amplitude parameters switched on, undone as one step.
void ChannelMenuMeasure(TProgramState& st, int source);
// A step of the pattern search (TPatternSearchStep) on the acquisition, display and analysis settings.
void SetPatternSearchSettings(TProgramState& st, int step);

// Installs the pattern search's step into the hook beside its caller.
void InstallSettingsAcrossModules(TProgramState& st);

}  // namespace zs
