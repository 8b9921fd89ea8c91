#pragma once
// The drawings of the jitter plots: the histograms, the two composite plots and the DDJ-versus-bit plot
// with its zoom, drawn on the text screen of a plot window. The window's state that the drawing reads
// and writes (its colour buttons, labels and the order the buttons were pressed in) is kept here, free
// of the window toolkit.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "integrity/JitterEngine.h"

namespace zs {

class TScanLinesTextScreen;

inline constexpr uint32_t kJitterPlotBackground = 6689041;
inline constexpr uint32_t kRJColor = 3368703, kDDJColor = 16737894, kTJColor = 8454016;
inline constexpr uint32_t kRiseColor = 6750207, kFallColor = 10053324;
inline constexpr uint32_t kEarliestColor = 32768, kUndoZoomColor = 16711680, kLatestColor = 255;
inline constexpr uint32_t kDdjBarColor = 65535;

struct TJitterGraphView {
    TScanLinesTextScreen* Screen = nullptr;  // the window's screen; none while it is rebuilt
    bool TimerRunning = false;               // a resize is pending: nothing is drawn
    bool DDJvsBit = false;
    int LastBtn = 2, PredBtn = 1, OldestBtn = 0;
    std::string Label;
    bool LabelShown = false;
    std::array<std::string, 3> ComboLabels{};
    bool ComboShown = false;
    std::array<uint32_t, 3> BtnColors{};
    std::array<bool, 3> BtnEnabled{true, true, true};
    int LoweredBtn = 2;                     // the button drawn pressed
    bool Drawn = false;                     // the screen holds a plot (not the text of what it waits for)
    std::vector<std::string> WaitingLines;  // the text it shows while it waits
    // The labels, buttons or the screen changed: the window shows them.
    std::function<void()> Changed;

    void WriteLabel(const std::string& s);
    void WriteCompositeLabels(const std::string& s1, const std::string& s2, const std::string& s3);
    void SetBtnsColor(uint32_t c1, uint32_t c2, uint32_t c3);
    void SetFullPattern(bool fullPattern);
    // DDJ-versus-bit: the last pressed button; otherwise the last, the one before and the oldest, 4 bits each.
    uint16_t GetBtnsOrder() const;
    // A colour button pressed: the order of the buttons moves on.
    void PressButton(int button);
};

// One histogram: bars of its bins, scaled to valueOfMax (its own highest bin when 0), and with
// withLabel the time axis at -half span, 0 and +half span in ps.
void PaintHist(const TJitterHist& h, TScanLinesTextScreen& scr, uint32_t color, bool clrScr, bool withLabel,
               int valueOfMax);

// Draws plot `kind` of the engine into the view (nothing without a screen or while its timer runs).
// Options 1: a button was pressed (the second undoes a zoom of the DDJ-versus-bit plot); options 2: a
// click at mouseX zooms that plot in.
void Builg_Any_Jitter_Graph(TJ_Obj& e, TJtrPlots kind, int options, int mouseX, TJitterGraphView& view,
                            const std::function<std::string(const char* key)>& text);

// Until its plot has points, a window says what it waits for: the analysis to be switched on (no engine),
// or the engine's first result, with the step it is at.
std::vector<std::string> JitterWaitingText(const TJ_Obj* e);
void DrawJitterWaiting(TJitterGraphView& view, const std::vector<std::string>& lines);

// The zoom of the DDJ-versus-bit plot, on the engine's visible bit range.
void ZoomDdjAt(TJ_Obj& e, int mouseX, int plotLeft, int plotWidth);
void UndoDdjZoom(TJ_Obj& e);

}  // namespace zs
