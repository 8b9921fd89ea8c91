#pragma once
// The settings of the "Displ:" group and what their changes do to the screen panel, the main window and
// the signal sources: per-source persistence and style, which screen each source is drawn on, the
// screen format, graticule, view switches, side-menu placement, touch screen, the colour table with its
// transparency and the colour-grade palette.
#include <string>

namespace zs {

struct TDisplayTier;

// The two registration steps, in this order.
void RegisterDisplayCommands(TDisplayTier& st);
void RegisterTransparencyColorCommands(TDisplayTier& st);

// After a model change or reconnect: every action once more.
void UpdateDisplaySettingsForModel(TDisplayTier& st);

// Auto format: counts the displayed sources, chooses one, two or four screens, and reassigns all sources
// (or only the given one) to screens. source -1: none given.
void ApplyAutoScreenFormat(TDisplayTier& st, bool reassignAll, int source);
void UpdateScreenAssignmentAccess(TDisplayTier& st);
// Roll mode: every source's persistence Simple and the formats with at most four screens, the others
// disabled; any other sampling mode enables them again.
void SetDisplayForRollMode(TDisplayTier& st, bool roll);
// Every source 0..14 to its screen under the format in force.
void AssignAllSourcesToScreens(TDisplayTier& st);
// The screen (0..4) source s goes to under the format in force.
int ScreenOfSource(const TDisplayTier& st, int sn);
// Called by the zoom zones: the zoom screen format for their number of zoom screens and the main share.
void SelectZoomScreenFormat(TDisplayTier& st, int zoomScreens, double mainShare);
int ZoomScreenFormatFor(int zoomScreens, double mainShare);
// The rule of "Displ:TraceMode".
void ApplyTraceModeRule(TDisplayTier& st);
// The source mnemonic of index 0..14 in the display paths ("Ch1" .. "M4", "XY", "DB", "Hist").
std::string DisplaySourceMnemonic(int sn);

}  // namespace zs
