#pragma once
// The zoom zones: up to four windows on the main screen, each shown magnified on a zoom screen with its
// own horizontal factor and position, its chosen source and, per source Ch1..M4, its own vertical factor
// and position. The zone count setting is the one road by which zones come and go; the settings of a
// zone live under "Zoom<n>:". This unit also draws the zones' frames on the main screen and paints the
// signals into the zones after an acquisition.
#include <array>
#include <cstdint>
#include <string>

namespace zs {

struct TDisplayTier;
class TIntEditApplHandler;
class TRadioSwApplHandler;
class TSideCommandAppleHandler;
class TDoubleEditApplHandler;
class TSourceApplHandler;

inline constexpr int kMaxZoomZones = 4;
inline constexpr int kZoomSources = 12;  // Ch1..M4

// The settings of one zone, kept once registered.
struct TZoomZoneSettings {
    TSideCommandAppleHandler* DelZone = nullptr;
    TDoubleEditApplHandler* HorFactor = nullptr;
    TDoubleEditApplHandler* HorPosition = nullptr;
    TSourceApplHandler* Source = nullptr;
    std::array<TDoubleEditApplHandler*, kZoomSources> VertFactor{};
    std::array<TDoubleEditApplHandler*, kZoomSources> VertPosition{};
};

// The list of zones: only its count; zones are 1..count without gaps.
class TZoomZones {
public:
    int Count() const { return FCount; }
    // Zone count + 1 comes into being (a fifth zone is an assertion).
    void AddZone(TDisplayTier& st);
    // Zone z goes; the zones above it move down by one (z above the count is an assertion).
    void DelZzIndex(TDisplayTier& st, int z);

private:
    int FCount = 0;
};

struct TZoomUnit {
    TZoomZones Zones;
    TIntEditApplHandler* ZoneCount = nullptr;          // "NOGPIB:Zooms:ZoomZoneCount"
    std::array<TRadioSwApplHandler*, 2> ActiveZoom{};  // left, right side
    TSideCommandAppleHandler* AddZone = nullptr;
    TSideCommandAppleHandler* DelAllZones = nullptr;
    TRadioSwApplHandler* MainSignalZone = nullptr;  // msz_1_2, msz_1_4, mszOff
    TRadioSwApplHandler* Display = nullptr;         // Combine, Separate
    std::array<TZoomZoneSettings, kMaxZoomZones> Zone{};
    // The frames waiting to be drawn again, the zone waiting to be deleted (0 none), and the request of
    // "Zooms:AddZone" that the next zone start from its standard place.
    std::array<bool, kMaxZoomZones> FrameDue{};
    int ZoneToDelete = 0;
    bool InitNewZone = false;
};

// --- Registration and wiring ---
void RegisterZoomCommands(TDisplayTier& st);
// After a model change or reconnect: zone 1's settings follow the zone count, then the access rules.
void UpdateZoomSettingsForModel(TDisplayTier& st);
// The zone services of the signal and acquisition modules, the screens and the panel.
void InstallZoomZones(TDisplayTier& st);

// --- Reading the zones (zone n is 1..4; source s is 0..11) ---
// Without the settings (a state that registered none) every zone reads factor 1, position 50 / 0.
int GetZoomZoneCount(const TDisplayTier& st);
double ZoneHorFactor(const TDisplayTier& st, int n);
double ZoneHorPosition(const TDisplayTier& st, int n);  // centre, percent of the main screen width
// The zone's left edge in divisions from the screen's left edge: (HorPosition - 50 / HorFactor) / 10.
double ZoneLeftEdge(const TDisplayTier& st, int n);
double ZoneVertFactor(const TDisplayTier& st, int n, int s);
double ZoneVertPosition(const TDisplayTier& st, int n, int s);  // divisions of the main screen
int ZoneSource(const TDisplayTier& st, int n);
// count + 1, but 4 with four zones.
int NextZoomZoneNumber(const TDisplayTier& st);
bool ZoomZoneExists(const TDisplayTier& st, int n);  // n below 1 is an assertion
bool ZoomDisplaySeparate(const TDisplayTier& st);
int NumberOfZoomScreensNow(const TDisplayTier& st);
int FirstZoneOnZoomScreenNow(const TDisplayTier& st, int k);
int LastZoneOnZoomScreenNow(const TDisplayTier& st, int k);
bool ZoomZonesShareOneScreenNow(const TDisplayTier& st);
// Zone 4, and zone 2 while it shares its screen, are drawn in the dimmed colour of their source.
bool ZoneDrawnDimmed(const TDisplayTier& st, int n);
// A zone's frame on the main screen in divisions: left, right 0..10 from the left edge; bottom and top
// from the centre line, positive upwards (for the zone's source).
struct TZoneWindow {
    double Left = 0, Right = 10, Bottom = -4, Top = 4;
};
TZoneWindow ZoneWindow(const TDisplayTier& st, int n);
// "Shadow:Zooms" + "Left" or "Right" + ":".
std::string ZoomMnemonicPrefix(bool rightSide);

// --- Changing the zones ---
// Both active-zone selectors take the zone, its Source setting the source (zone outside 1..4: nothing).
void SelectActiveZone(TDisplayTier& st, int zone, int source);
void SelectActiveZoneOfSet(TDisplayTier& st, int zone, uint32_t sources);
// A rectangle dragged on the main screen, in fractions of the screen (vertical from the bottom); zone n
// may be one above the count (it is made), otherwise "Bad Zoom Zone Intex" is raised.
void SetZoneFromRectangle(TDisplayTier& st, int n, uint32_t sources, double h, double b, double w, double l);
// A rectangle dragged on a zoom screen, relative to the zone's present window.
void RefineZoneFromRectangle(TDisplayTier& st, int zoomScreen, int n, double h, double b, double w, double l);

// --- Painting ---
void MarkZoneFrameForRepaint(TDisplayTier& st, int n);
void MarkAllZoneFramesForRepaint(TDisplayTier& st);
void PaintZoomFrames(TDisplayTier& st);
void RepaintZoomZoneSignals(TDisplayTier& st);

}  // namespace zs
