#pragma once
// What the screens, layers and inks share: the panel clock, the signal-drag flag, the text rasterizer,
// and the services of other modules they call. Each hook is skipped (or answers the neutral value named
// beside it) while it is empty, so a screen with its layers runs on its own in tests.
#include <cstdint>
#include <functional>

#include "common/HookList.h"
#include "display/DisplayTypes.h"
#include "display/PersistenceClock.h"

namespace zs {

class ITextRasterizer;
class TMagnifierLayer;
class TScreenLayer;
class TSignalScreen;

// The hooks of TDisplayEnv as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_DISPLAY_ENV_HOOKS(X)                                                                            \
    /* --- Read by the layers --- */                                                                       \
    /* "Displ:Dot3x3" (false). */                                                                          \
    X(Dot3x3Enabled, bool())                                                                               \
    /* Marks a source for repainting: in the main state set, or in its zoom zone's set (zone 1..4). */     \
    X(MarkSignalForRepaint, void(int source, int zone))                                                    \
    /* A channel's trigger level from a dragged trigger label. */                                          \
    X(SetTriggerLevel, void(int channel, double level))                                                    \
    /* "TB:TrigPos" in percent of the screen width (0). */                                                 \
    X(TriggerPositionPercent, double())                                                                    \
    /* The time axis of a source's record: point count, time of the first point and step (false). */       \
    X(SignalTimeAxis, bool(int source, int& count, double& first, double& step))                           \
    /* Largest channel index of the instrument model (3). */                                               \
    X(MaxChannelIndex, int())                                                                              \
    /* Opens one undo step. */                                                                             \
    X(StartUndoStep, void())                                                                               \
    /* --- The zoom zones (Part of the zoom unit) --- */                                                   \
    X(ZoomZoneCount, int()) /* (0) */                                                                      \
    X(ZoomDisplaySeparate, bool()) /* "Zooms:Display" is Separate (false) */                               \
    X(SelectActiveZone, void(int zone, int source))                                                        \
    /* A zone's horizontal position setting (50) and the change of its factor and position from program */ \
    /* code. */                                                                                            \
    X(ZoneHorPositionPercent, double(int zone))                                                            \
    X(SetZoneHorFactor, void(int zone, double factor))                                                     \
    X(SetZoneHorPosition, void(int zone, double percent))                                                  \
    /* The vertical position (divisions) of a source in a zone, from program code. */                      \
    X(SetZoneVertPosition, void(int zone, int source, double position))                                    \
    X(SetZoneFromRectangle, void(int zone, uint16_t sources, double h, double b, double w, double l))      \
    X(RefineZoneFromRectangle, void(int zoomScreen, int zone, double h, double b, double w, double l))     \
    /* --- Actions of the signal screens' mouse handling --- */                                            \
    X(StartFlagRegisterReading, void())                                                                    \
    X(StopFlagRegisterReading, void())                                                                     \
    X(ApplySignalDragShift, void(int source, double vertical, double horizontal))                          \
    X(ApplyZoomDragShift, void(int source, int zone, double vertical, double horizontal))                  \
    X(ScaleSignalsToFrame, void(uint16_t sources, int mode, double h, double b, double w, double l))       \
    X(SetHistogramFromScreen, void(int source, int left, int right, int top, int bottom, bool vertical))   \
    /* The screen panel's magnifier of a screen, and its removal (with the end of the selection drag). */  \
    X(GetMagnifierLayer, TMagnifierLayer*(TSignalScreen*))                                                 \
    X(DestroyFrameLayer, void(bool withResetZoomFrameVar))                                                 \
    /* --- The mask editor (positions in layer coordinates; the editor converts them) --- */               \
    /* True when this screen shows the current mask's master signal and the mask is being edited. */       \
    X(MaskEditingOnScreen, bool(TSignalScreen*))                                                           \
    X(MaskPolygonBeingEntered, bool())                                                                     \
    X(MaskMouseMove, void(int x, int y))                                                                   \
    /* Left press: a new vertex of the polygon being entered, else a press on the mask edit layer that */  \
    /* was hit (none when nothing was). */                                                                 \
    X(MaskAddVertex, void(int x, int y))                                                                   \
    X(MaskMouseDown, void(TScreenLayer* hit, int x, int y))                                                \
    X(MaskRightPress, void())                                                                              \
    X(MaskMouseUp, void())
// clang-format on

struct TDisplayEnv {
    TPersistenceClock Clock;
    // True while the user drags a signal image on a screen (persistence does not age meanwhile).
    bool SignalDragInProgress = false;
    ITextRasterizer* Text = nullptr;

    ZS_HOOK_GROUP(ZS_DISPLAY_ENV_HOOKS)
};

}  // namespace zs
