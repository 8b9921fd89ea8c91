#pragma once
// The "PPG" side menu: the pattern generator's output, clock, data rate and pattern on one page. The
// standard rates' drop-down takes the bit-rate list's texts when the menu is made, and the custom-rate
// editor shares its place (only the one the data-rate mode shows is visible).
#include "gui/program/SideMenuFrame.h"

namespace zs::gui {

class TDropDownListBox;

class TPPG_SM_Apple : public TAppleSideMenuForm {
public:
    TPPG_SM_Apple(TProgramState& st, QWidget* owner);
    TApplMenuPanelWidget* Page() const { return FPage; }
    TDropDownListBox* StdDataRate() const { return FStdDataRate; }

private:
    TApplMenuPanelWidget* FPage = nullptr;
    TDropDownListBox* FStdDataRate = nullptr;
};

// Registers the form with the side-menu frame (menu index 11).
void RegisterPpgSideMenu();

}  // namespace zs::gui
