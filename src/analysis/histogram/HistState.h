#pragma once
// The state of the histogram function and of the waveform database unit: the histogram object (present
// while "Hist:Axis" is not Off), the "Hist:" handlers, the remembered window sizes, the last result texts
// and the messages that wait for the top of the main loop.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/histogram/AxisHist.h"

namespace zs {

class TAppleHandler;
class TApplStringHandler;
class TRadioSwApplHandler;
class TSourceApplHandler;
class TOnOffAppleHandler;
class TIntEditApplHandler;
class TSideCommandAppleHandler;

// The four edges of one window axis.
struct THistEdgeHandlers {
    TIntEditApplHandler* Top = nullptr;
    TIntEditApplHandler* Bottom = nullptr;
    TIntEditApplHandler* Left = nullptr;
    TIntEditApplHandler* Right = nullptr;
};

struct THistHandlers {
    TApplStringHandler* Data = nullptr;
    TApplStringHandler* Res = nullptr;
    TRadioSwApplHandler* Axis = nullptr;
    TSourceApplHandler* Source = nullptr;
    TOnOffAppleHandler* Visible = nullptr;
    TRadioSwApplHandler* RunUntil = nullptr;
    TIntEditApplHandler* NWfm = nullptr;
    TIntEditApplHandler* NSample = nullptr;
    TSideCommandAppleHandler* RunReset = nullptr;
    TRadioSwApplHandler* Mode = nullptr;
    TIntEditApplHandler* Weight = nullptr;
    TOnOffAppleHandler* Display = nullptr;
    TSideCommandAppleHandler* SetDefWind = nullptr;
    TRadioSwApplHandler* Limits = nullptr;
    TRadioSwApplHandler* Units = nullptr;
    std::array<THistEdgeHandlers, 2> Edges;  // 0 vertical ("Hist:WVert:"), 1 horizontal ("Hist:WHor:")
    TRadioSwApplHandler* ScaleType = nullptr;
    TRadioSwApplHandler* ScaleMode = nullptr;
    TIntEditApplHandler* VertScale = nullptr;
    TIntEditApplHandler* VertOffset = nullptr;
    TIntEditApplHandler* VertDBScale = nullptr;
    TIntEditApplHandler* VertDBOffset = nullptr;
    TIntEditApplHandler* HorScale = nullptr;
    TIntEditApplHandler* HorOffset = nullptr;
    TIntEditApplHandler* HorDBScale = nullptr;
    TIntEditApplHandler* HorDBOffset = nullptr;
};

// The "Histogram" result page: five lines of six cells (label, value, label, value, label, value).
using THistPageTexts = std::array<std::array<std::string, 6>, 5>;

struct THistState {
    std::unique_ptr<TFullHist> Hist;
    THistHandlers H;
    std::array<int32_t, 2> WindowWidth{2000, 2000};
    std::array<uint16_t, 2> WindowHeight{1022, 16};
    // The last value texts by remote result name ("InBox", "Wfm", ...), without the "  =   " prefix.
    std::array<std::string, 13> ResultTexts;
    THistPageTexts Page;
    bool FrameShown = false;
    bool PageClosingByUser = false;
    // Set by the window and marker layers while the user drags the window's edges on a screen.
    bool DraggingEdges = false;
    // Scratch bins for painting, sized once.
    std::vector<uint32_t> PaintBins = std::vector<uint32_t>(kHistColumns, 0);
};

struct TDatabaseUnitState {
    // Messages raised inside the acquisition path; they are shown at the top of the main loop.
    std::vector<std::string> PostedMessages;
    // The result of the last database file operation, for the log and the tests.
    std::string LastFileError;
    // The collection was started by a remote client: a failed write is its answer, not a dialog.
    bool ForRemote = false;
};

}  // namespace zs
