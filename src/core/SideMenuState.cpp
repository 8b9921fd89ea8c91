#include "core/SideMenuState.h"

namespace zs {

const std::array<TSideMenuKind, kSideMenuKindCount>& SideMenuKinds() {
    static const std::array<TSideMenuKind, kSideMenuKindCount> kinds{{
        {"Ch", "Channels", 100},
        {"Acq", "Acquire", 200},
        {"Trig", "Trigger", 400},
        {"Displ", "Display", 300},
        {"Save", "Save/Recall", 500},
        {"Mark", "Marker", 600},
        {"Meas", "Measure", 700},
        {"Math", "Mathematics", 900},
        {"Hist", "Histogram", 1000},
        {"Eye", "Eye Diagram", 1100},
        {"Mask", "Mask Test", 1200},
        {"PPG", "PPG", 0},
        {"AWG", "AWG", 0},
        {"R1", "TDR/TDT", 0},
        {"R2", "Optic", 0},
        {"Util", "Utility", 0},
        {"R3", "Adjustment", 0},
        {"Off", "SMNone", 0},
    }};
    return kinds;
}

uint32_t SideMenuBit(int menu) { return menu >= 0 && menu <= 15 ? uint32_t{1} << menu : 0; }

}  // namespace zs
