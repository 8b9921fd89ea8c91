#pragma once
// The jitter unit: the "Jitter:" settings, the engine's life while "Jitter:JitterOn" is on and what it
// asks of the instrument set-up, the selected parameters with their results, the plot windows, and the
// remote reply "Jitter:Res".
#include <string>
#include <vector>

#include "integrity/JitterEngine.h"

namespace zs {

struct TIntegrityTier;

void RegisterJitterCommands(TIntegrityTier& st);
// Installs the acquisition hook that hands each finished acquisition to the engine.
void InstallJitterUnit(TIntegrityTier& st);

// The engine takes a finished acquisition (true while it exists: nothing further runs).
bool JitterTakesAcquisition(TIntegrityTier& st);

// The display names of the parameters and plots, in item order.
std::vector<std::string> JitterParamItemNames(const TIntegrityTier& st);
std::string JitterPlotName(const TIntegrityTier& st, int kind);
// A plot window's caption: the instrument model's name and the plot's.
std::string JitterPlotCaption(const TIntegrityTier& st, int kind);
// "Jitter:PercAmpl" is enabled only for AmplPerc, "Jitter:CustLevel" only for Level.
struct TJitterLevelEnabling {
    bool PercAmpl = true, CustLevel = false;
};
TJitterLevelEnabling JitterLevelEnabling(int smplLvl);

// A plot window was hidden or closed: its item of "Jitter:JPlots" is unchecked.
void JitterPlotWindowClosed(TIntegrityTier& st, int kind);
// A plot window asks for its drawing (options 1: a button, 2: a click at mouseX).
void RedrawJitterPlot(TIntegrityTier& st, int kind, int options, int mouseX);
void RedrawAllJitterPlots(TIntegrityTier& st);

// "Jitter:Res? <parameter>" (an item of "Jitter:JParam"), "Jitter:Res? LIST" (the selected parameters
// with their results) or "Jitter:Res? STATE" (the engine's phase and rounds).
std::string JitterResAnswer(TIntegrityTier& st, const std::string& argument);

}  // namespace zs
