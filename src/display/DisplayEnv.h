#pragma once
// What the screens, layers and inks share: the panel clock, the signal-drag flag, the text rasterizer,
// and the services of other modules they call. Each hook is skipped (or answers the neutral value named
// beside it) while it is empty, so a screen with its layers runs on its own in tests.
#include <cstdint>
#include <functional>

#include "display/DisplayTypes.h"
#include "display/PersistenceClock.h"

namespace zs {

class ITextRasterizer;
class TMagnifierLayer;
class TScreenLayer;
class TSignalScreen;

struct TDisplayEnv {
    TPersistenceClock Clock;
    // True while the user drags a signal image on a screen (persistence does not age meanwhile).
    bool SignalDragInProgress = false;
    ITextRasterizer* Text = nullptr;

    // --- Read by the layers ---
    // "Displ:Dot3x3" (false).
    std::function<bool()> Dot3x3Enabled;
    // Marks a source for repainting: in the main state set, or in its zoom zone's set (zone 1..4).
    std::function<void(int source, int zone)> MarkSignalForRepaint;
    // A channel's trigger level from a dragged trigger label.
    std::function<void(int channel, double level)> SetTriggerLevel;
    // "TB:TrigPos" in percent of the screen width (0).
    std::function<double()> TriggerPositionPercent;
    // The time axis of a source's record: point count, time of the first point and step (false).
    std::function<bool(int source, int& count, double& first, double& step)> SignalTimeAxis;
    // Largest channel index of the instrument model (3).
    std::function<int()> MaxChannelIndex;
    // Opens one undo step.
    std::function<void()> StartUndoStep;

    // --- The zoom zones (Part of the zoom unit) ---
    std::function<int()> ZoomZoneCount;  // (0)
    std::function<bool()> ZoomDisplaySeparate;  // "Zooms:Display" is Separate (false)
    std::function<void(int zone, int source)> SelectActiveZone;
    // A zone's horizontal position setting (50) and the change of its factor and position from program
    // code.
    std::function<double(int zone)> ZoneHorPositionPercent;
    std::function<void(int zone, double factor)> SetZoneHorFactor;
    std::function<void(int zone, double percent)> SetZoneHorPosition;
    // The vertical position (divisions) of a source in a zone, from program code.
    std::function<void(int zone, int source, double position)> SetZoneVertPosition;
    std::function<void(int zone, uint16_t sources, double h, double b, double w, double l)> SetZoneFromRectangle;
    std::function<void(int zoomScreen, int zone, double h, double b, double w, double l)> RefineZoneFromRectangle;

    // --- Actions of the signal screens' mouse handling ---
    std::function<void()> StartFlagRegisterReading;
    std::function<void()> StopFlagRegisterReading;
    std::function<void(int source, double vertical, double horizontal)> ApplySignalDragShift;
    std::function<void(int source, int zone, double vertical, double horizontal)> ApplyZoomDragShift;
    std::function<void(uint16_t sources, int mode, double h, double b, double w, double l)> ScaleSignalsToFrame;
    std::function<void(int source, int left, int right, int top, int bottom, bool vertical)> SetHistogramFromScreen;
    // The screen panel's magnifier of a screen, and its removal (with the end of the selection drag).
    std::function<TMagnifierLayer*(TSignalScreen*)> GetMagnifierLayer;
    std::function<void(bool withResetZoomFrameVar)> DestroyFrameLayer;

    // --- The mask editor (positions in layer coordinates; the editor converts them) ---
    // True when this screen shows the current mask's master signal and the mask is being edited.
    std::function<bool(TSignalScreen*)> MaskEditingOnScreen;
    std::function<bool()> MaskPolygonBeingEntered;
    std::function<void(int x, int y)> MaskMouseMove;
    // Left press: a new vertex of the polygon being entered, else a press on the mask edit layer that
    // was hit (none when nothing was).
    std::function<void(int x, int y)> MaskAddVertex;
    std::function<void(TScreenLayer* hit, int x, int y)> MaskMouseDown;
    std::function<void()> MaskRightPress;
    std::function<void()> MaskMouseUp;
};

}  // namespace zs
