#pragma once
// The two markers M1 and M2: vertical lines at a time (MX), horizontal lines at a value (MY) or crosses
// on the waveform at a time (XY), each on a source of its own. They are drawn on the main screen, every
// zoom zone and the XY screen; their readout and differences fill the "Marker" result page and answer
// "Mark:Result" and "Mark:M1:YVal".
#include <array>
#include <string>

#include "analysis/MarkerState.h"

namespace zs {

struct TAnalysisTier;

TMarkerType GetMarkerType(const TAnalysisTier& st);
// Marker 1 or 2; any other number is a range error.
int GetMarkerSource(const TAnalysisTier& st, int n);
// "Mark:Type", except that XY on the database is MX for that marker.
TMarkerType EffectiveMarkerType(const TAnalysisTier& st, int n);
// The source's main time at marker n's XPos and its value (NoPointValue when there is none).
double MarkerTime(const TAnalysisTier& st, int n);
double MarkerValue(const TAnalysisTier& st, int n);

// What the readout is made of; the times are in the source's horizontal unit.
struct TMarkerReadoutInput {
    TMarkerType Type = mtOff;                // "Mark:Type"
    std::array<TMarkerType, 2> Effective{};  // per marker
    std::array<double, 2> T{};
    std::array<double, 2> Y{};
    std::array<std::string, 2> DimX, DimY;
    std::array<bool, 2> Shown{};  // the source is on a screen
    bool Refer = false;
    bool TakeReference = false;
    double RefDX = 0, RefDY = 0;
    std::string Undefined = "Undefined";
};

// The "Marker" page: three lines of eight cells (labels in the even columns), and the value texts.
struct TMarkerReadout {
    std::array<std::array<std::string, 8>, 3> Cells;
    bool Differences = false;  // both sources shown and their units agree
    bool ReferenceLine = false;
    bool ReferenceTaken = false;
    double RefDX = 0, RefDY = 0;
    TMarkerTexts Texts;
};
TMarkerReadout BuildMarkerReadout(const TMarkerReadoutInput& in);
TMarkerReadoutInput MarkerReadoutInput(const TAnalysisTier& st);

// The remote answers.
std::string MarkerResultAnswer(const TAnalysisTier& st, const std::string& argument);
std::string MarkerYValAnswer(const TAnalysisTier& st, int n, bool header);

// Draws marker n where the "Marker" page's markers are in view, else removes its layers.
void UpdateMarkerReadout(TAnalysisTier& st, int n);
void RemoveMarkerLayers(TAnalysisTier& st, int n);
// Rewrites the page's values (and the texts "Mark:Result" answers with).
void UpdateMarkersAfterAcquisition(TAnalysisTier& st);
// Markers in view are drawn again over the new waveforms (while the markers are on).
void RefreshMarkerReadouts(TAnalysisTier& st);
// The position controls follow their sources being switched on or off.
void FollowMarkerSources(TAnalysisTier& st);
void UpdateMarkerControls(TAnalysisTier& st);
void UpdateMarkerSwitchersOnScaleChange(TAnalysisTier& st);
void RefreshMarkerSettings(TAnalysisTier& st);
// The readout texts become "no value" (the display was cleared).
void ClearMarkerReadout(TAnalysisTier& st);

// What the marker side menu binds its two position editors to ("M1:XPos" or "M1:YPos", relative to "Mark").
std::array<std::string, 2> MarkerPositionMnemonics(const TAnalysisTier& st);

// Installs the marker services of the core, the display, the TDR readout and the acquisition pipeline.
void InstallMarkerUnit(TAnalysisTier& st);

}  // namespace zs
