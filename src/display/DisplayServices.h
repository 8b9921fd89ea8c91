#pragma once
// What the display answers and does for the other modules: which sources are displayed and how, the
// screen format in force, the side-menu placement, the painting of signals through the screen panel and
// its persistence tick, and the wiring of the display into the program.
#include <cstdint>
#include <functional>

#include "display/DisplayTypes.h"

namespace zs {

struct TDisplayTier;
class TScopeCRT;
struct TValueEditorInfo;

enum TSideMenuPlacement : int { smpLeft = 0, smpRight = 1, smpBoth = 2, smpNone = 3 };

// Installs the display's services into the signal sources, signal states, instrument link and core,
// and the settings-reading services of the screens and layers.
void InitDisplayUnit(TDisplayTier& st);
// The main window's first sizing: creates the panel and gives it the display settings; the window then
// places it (TScopeCRT::SetSizeAndPosition).
TScopeCRT& CreateScopeCRT(TDisplayTier& st);

// --- Queries ---
bool IsSourceDisplayOn(const TDisplayTier& st, int source);  // source 0..13
bool IsSourceShownOnScreen(const TDisplayTier& st, int source);
int PersistenceOfSource(const TDisplayTier& st, int source);  // 0..6
int StyleOfSource(const TDisplayTier& st, int source);        // 0 Dots, 1 Vectors
TInkKind InkKindOfSource(const TDisplayTier& st, int source);
TPlotterKind PlotterKindOfSource(const TDisplayTier& st, int source);
int ScreenOf2YTFormat(const TDisplayTier& st, int source);
int ScreenOf4YTFormat(const TDisplayTier& st, int source);
int ScreenOfAutoFormat(const TDisplayTier& st, int source);
int GetEffectiveScreenFormat(const TDisplayTier& st);
bool IsXYScreenFormat(int format);
// The lowest member 0..16 of a set of sources, 16 when empty.
int FirstSourceInSet(uint32_t set);

// The value of "Displ:SideMenu"; None (its value at start) while the setting is not filed.
int GetSideMenuPlacement(TDisplayTier& st);
void GetSideMenuSides(TDisplayTier& st, bool& left, bool& right);
bool IsSideMenuShownOn(TDisplayTier& st, bool rightSide);
void SetSideMenuSides(TDisplayTier& st, bool left, bool right);
void ShowSideMenuSide(TDisplayTier& st, bool rightSide, bool show);

bool IsTouchScreenOn(const TDisplayTier& st);
bool IsTouchScreenFixedEditor(const TDisplayTier& st);
void ShowKingSizeEditor(TDisplayTier& st);
void HideKingSizeEditor(TDisplayTier& st);
// The value editors' focus notification.
void KingSizeFocusHandler(TDisplayTier& st, bool HasFocus, const TValueEditorInfo& Editor, bool MnemonicChanged,
                          bool KingSizeInUse, bool LabelChanged);

// --- Painting through the panel ---
// All sources' layers finish their part as broken off (vectors right of the last point stay).
void FinishAllSignalLayers(TDisplayTier& st);
// The screen-update bracket of an acquisition read: the screens collect what the layers paint and show
// it once at the end. Brackets nest; without a panel they do nothing.
void BeginScreenUpdate(TDisplayTier& st);
void EndScreenUpdate(TDisplayTier& st);
// The end of an acquired channel: its main layer and the layer of every zoom zone finish their pass.
void FinishChannelPainting(TDisplayTier& st, int channel);
// A source's main layer is cleared (its scale changed).
void ClearSignalLayerOf(TDisplayTier& st, int source);
void UpdateAllSignalScreens(TDisplayTier& st);
void CheckMousedSignalOnScreens(TDisplayTier& st);
// Every signal screen cleared, the sources assigned to the screens again (while the panel exists).
void ClearAllScreens(TDisplayTier& st);
// The main window's 50 ms timer: the persistence tick while the run state is Single or Run; `between`
// runs between its layers.
void PersistenceTimerTick(TDisplayTier& st, const std::function<void()>& between = nullptr);
// A YT source on its main layer and the layers of the zoom zones that show it, inside the panel bracket.
void PaintSourceOnScreens(TDisplayTier& st, int source);
// The XY pair of "Displ:XAxis" and "Displ:YAxis" on the XY screen.
void PaintXYSignal(TDisplayTier& st);

}  // namespace zs
