/*
 * Maps zoom zones to at most two zoom screens by pure functions of the zone count and the separate
 * flag, which all build on the same sharing rule. The flag changes the layout only for two zones.
 */
#include "display/ZoomScreenLayout.h"

#include "common/Assert.h"

namespace zs {

int NumberOfZoomScreens(int zones, bool separate) {
    if (zones <= 0) return 0;
    if (zones == 1) return 1;
    if (zones == 2) return separate ? 2 : 1;
    return 2;
}

bool ZoomZonesShareOneScreen(int zones, bool separate) { return !(zones <= 2 && separate); }

int ZoomScreenOfZone(int zone, int zones, bool separate) {
    ZS_ASSERT(zone >= 1 && zone <= 4, "Zoom zone " + std::to_string(zone) + " is outside 1..4");
    if (zone == 1) return 1;
    if (zone == 2) return ZoomZonesShareOneScreen(zones, separate) ? 1 : 2;
    return 2;
}

int FirstZoneOnZoomScreen(int k, int zones, bool separate) {
    const int n = NumberOfZoomScreens(zones, separate);
    ZS_ASSERT(k >= 1 && k <= n, "Zoom screen " + std::to_string(k) + " is not shown");
    if (k == 1) return 1;
    // Three or four zones start the second screen at zone 3; two separate zones start it at zone
    // 2.
    return ZoomZonesShareOneScreen(zones, separate) ? 3 : 2;
}

int LastZoneOnZoomScreen(int k, int zones, bool separate) {
    const int n = NumberOfZoomScreens(zones, separate);
    ZS_ASSERT(k >= 1 && k <= n, "Zoom screen " + std::to_string(k) + " is not shown");
    // A single zone also counts as sharing when separate is off, so it is tested first; otherwise
    // the answer would be zone 2.
    if (k == 1) return zones == 1 || !ZoomZonesShareOneScreen(zones, separate) ? 1 : 2;
    return zones;
}

bool ZoneOnSecondZoomScreen(int zone, int zones, bool separate) { return ZoomScreenOfZone(zone, zones, separate) == 2; }

bool ZoneIsSecondOnItsScreen(int zone, int zones, bool separate) {
    if (zone == 4) return true;
    return zone == 2 && ZoomZonesShareOneScreen(zones, separate);
}

}  // namespace zs
