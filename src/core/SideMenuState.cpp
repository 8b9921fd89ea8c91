/*
 * Holds the fixed table of side menus and converts between menu indexes, toolbar buttons and bit
 * masks, answering out-of-range numbers with a neutral value.
 */
#include "core/SideMenuState.h"

namespace zs {

const std::array<TSideMenuKind, kSideMenuKindCount>& SideMenuKinds() {
    // Rows are matched to TSMKinds2 by position alone, so a new menu needs its row at the same
    // index as its enum value.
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

namespace {
constexpr int kToolbarButtons = 16;
// The one pair of buttons whose order differs from the menus'; the swap is its own inverse.
int SwapGenerators(int n) { return n == SMPPG ? SMAWG : n == SMAWG ? SMPPG : n; }
}  // namespace

int MenuOfToolbarButton(int button) {
    return button >= 0 && button < kToolbarButtons ? SwapGenerators(button) : static_cast<int>(SMNone);
}

int ToolbarButtonOfMenu(int menu) { return menu >= 0 && menu < kToolbarButtons ? SwapGenerators(menu) : -1; }

// The bit follows the button, not the menu: SMPPG (11) gives 0x1000 here but 0x800 from
// SideMenuBit. The -1 is tested first because a negative shift is undefined.
uint32_t ToolbarBitOfMenu(int menu) {
    const int b = ToolbarButtonOfMenu(menu);
    return b >= 0 ? uint32_t{1} << b : 0;
}

}  // namespace zs
