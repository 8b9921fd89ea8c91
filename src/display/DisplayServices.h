#pragma once
// Display services that answer from the display settings.
namespace zs {

struct TProgramState;

enum TSideMenuPlacement : int { smpLeft = 0, smpRight = 1, smpBoth = 2, smpNone = 3 };

// The value of "Displ:SideMenu"; None (its value at start) while the setting is not filed.
int GetSideMenuPlacement(TProgramState& state);

}  // namespace zs
