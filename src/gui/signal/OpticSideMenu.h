#pragma once
// The "Optic" side menu of the optical-electrical converter: destination, wavelength, the user
// calibration points and the converter's calibrations. The converter's settings live in the
// instrument's calibration memory; a control whose setting is not there is shown disabled and bound to
// nothing. The point buttons and the user-wavelength list show the points in use when the menu is made.
#include <array>

#include "gui/program/SideMenuFrame.h"
#include "signal/OEConverter.h"

namespace zs::gui {

class TApplEditorWidget;
class TApplRadioBtnsGridWidget;
class TAppleSideMenuCommandBtnWidget;
class TDropDownListBox;
class TAppleStyleControlWidget;

class TOE_Conv_SM_Apple : public TAppleSideMenuForm {
public:
    TOE_Conv_SM_Apple(TProgramState& st, QWidget* owner);
    TApplMenuPanelWidget* Page() const { return FPage; }
    TApplRadioBtnsGridWidget* PointButtons() const { return FPoints; }
    TDropDownListBox* UserWavelengths() const { return FUserWaveLen; }
    // Captions of the point buttons and the user-wavelength items from the points in use.
    void UpdateCalPointDigits();

protected:
    void ChangeFewMnemonics() override;
    // Rebinds the point's editors and its erase command when another calibration point is chosen.
    void FollowSettings() override;

private:
    // Binds a control to its converter setting, or to none (disabled) while there is none.
    void Bind(TAppleStyleControlWidget* w, const std::string& name);

    TApplMenuPanelWidget* FPage = nullptr;
    TApplRadioBtnsGridWidget* FPoints = nullptr;
    TDropDownListBox* FUserWaveLen = nullptr;
    TApplEditorWidget* FPointWavelength = nullptr;
    TApplEditorWidget* FPointGain = nullptr;
    TAppleSideMenuCommandBtnWidget* FErasePoint = nullptr;
};

// Registers the form with the side-menu frame (menu index 14).
void RegisterOpticSideMenu();

}  // namespace zs::gui
