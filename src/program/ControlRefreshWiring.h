#pragma once
// The refreshes that the settings and the acquisition ask of the controls bound to other modules'
// settings: level editors that show volts computed from a channel's position, the controls that follow
// a scale change, the timebase and bit-delay editors, the acquisition's restart flags, the colour-grade
// restart of a source, a zoom zone's vertical position from program code and the main refresh command.
#include <string>

namespace zs {

struct TProgramState;

// The controls of the settings whose shown values depend on a channel's vertical position: the two
// horizontal marker levels, both histogram windows' top and bottom, and the base and top levels of the
// measurements of every signal.
void RefreshLevelControlsOfSignals(TProgramState& st);
// After an acquisition that saw a scale change: the channels' scale and offset controls when the display
// scales changed, the marker positions, both histogram windows' edges and the function operand units.
void RefreshControlsAfterScaleChange(TProgramState& st);
// A colour-grade (or grey-scale) source whose scale changed starts its hit counts anew.
void RestartColorGradeOf(TProgramState& st, int source);

void InstallControlRefreshes(TProgramState& st);

}  // namespace zs
