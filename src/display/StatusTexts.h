#pragma once
// The seven top text zones above the screens (one per channel, acquisition, trigger, display): their
// placement and styles, and every status text written into them by the settings they show, the
// end-of-acquisition pipeline and the display settings.
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"

namespace zs {

struct TDisplayTier;
class TTopTextZone;

// The hooks of TTopTextHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_TOP_TEXT_HOOKS(X)                                                                              \
    /* The main window's stopped marker over the screens. */                                              \
    X(ShowStoppedMarker, void(bool show))                                                                 \
    /* The mask under test for the display zone: its kind (0 none or the test off, 1 and 2 standard, */   \
    /* 3 automatic, 4 user) and a standard mask's name (0, ""). */                                        \
    X(CurrentMaskKind, int())                                                                             \
    X(StandardMaskName, std::string())                                                                    \
    /* The trigger zone shows the trigger period, not its frequency ("Meas:FMeterParam"; false). */       \
    X(TriggerPeriodShown, bool())
// clang-format on

// Services of the main window and of later modules; each skipped (or neutral) while empty.
struct TTopTextHooks {
    ZS_HOOK_GROUP(ZS_TOP_TEXT_HOOKS)
};

TTopTextZone& GetTopTextZone(TDisplayTier& st, int zone);
// Once, when the main window is set up: styles, fixed widths, colours and the trigger zone's delay.
void InitTopTextZones(TDisplayTier& st);
// Channel texts by row: 0 and 1 the texts of the channel settings, 2 the bandwidth, 3 the resolution.
void SetChannelTopText(TDisplayTier& st, int channel, int row, const std::string& text);
void SetChannelTopZone(TDisplayTier& st, int channel, bool visible, bool graph);
// Hides the four channel zones (true) for as long as a calibration runs, and shows again (false) those the
// channels want shown by then.
void HoldChannelTopZones(TDisplayTier& st, bool hold);
// The band in the channel's zone: beside the scale, or beside the offset where the scale leaves it no room.
void ShowChannelBandwidthText(TDisplayTier& st, int channel);
void ShowResolutionBitsText(TDisplayTier& st, uint8_t channels, double bits);
void SetAcqTopText(TDisplayTier& st, int selector, const std::string& text);
void ShowSamplingModeText(TDisplayTier& st);
void ShowAcqModeText(TDisplayTier& st);
void ShowRunStateText(TDisplayTier& st, bool clear);
void ShowDisplayModeText(TDisplayTier& st);
void ShowMaskNameText(TDisplayTier& st);
void ShowTriggerSettingsText(TDisplayTier& st);
// 1 triggered, 2 not triggered, 3 free run, other: empty.
void ShowTriggerStateText(TDisplayTier& st, int state);
void SetTriggerFrequency(TDisplayTier& st, double hertz);
void ShowTriggerFrequencyText(TDisplayTier& st);
// The trigger zone takes the counter's last result (the holdoff's TriggerFreq) when it is new.
void FollowTriggerCounter(TDisplayTier& st);
void RefreshTriggerIndicator(TDisplayTier& st);
void ShowSegmentNumberText(TDisplayTier& st, int segment);
// The colours and texts that follow the settings, all at once (a channel switched, a model loaded).
void RefreshTopStatusTexts(TDisplayTier& st);
// After an acquisition: the small graphs of channels acquired but not displayed, and the trigger
// frequency when it changed.
void FeedTopTextZones(TDisplayTier& st);
// Installs the writers into the signal, instrument and core hooks.
void InstallTopTexts(TDisplayTier& st);

}  // namespace zs
