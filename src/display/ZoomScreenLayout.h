#pragma once
// Which zoom screen shows which zoom zone, from the zone count and "Zooms:Display" (Separate or not).
//
// Two different questions are asked of a zone, and they are kept apart here:
// - ZoneOnSecondZoomScreen: the zone is drawn on the second zoom screen (zones 3 and 4, and zone 2 when
//   two zones are shown Separate). It places the zone's layers and dashes its frame on the main screen.
// - ZoneIsSecondOnItsScreen: the zone is the second of the two zones that share one zoom screen (zone 4,
//   and zone 2 when the zones share a screen). Its signal and marker layers take the "second" ranks
//   (signal rank + 14, markers 13/14) and the dimmed colour, so that two zones on one screen never
//   register two layers of the same rank.
namespace zs {

int NumberOfZoomScreens(int zones, bool separate);
// False only when at most two zones exist and they are shown Separate.
bool ZoomZonesShareOneScreen(int zones, bool separate);
// 1 or 2 for zone 1..4.
int ZoomScreenOfZone(int zone, int zones, bool separate);
// The first and last zone shown on zoom screen k (1 .. NumberOfZoomScreens); another k is an assertion.
int FirstZoneOnZoomScreen(int k, int zones, bool separate);
int LastZoneOnZoomScreen(int k, int zones, bool separate);
bool ZoneOnSecondZoomScreen(int zone, int zones, bool separate);
bool ZoneIsSecondOnItsScreen(int zone, int zones, bool separate);

}  // namespace zs
