#pragma once
// The "TDR/TDT" side menu: the step generator's outputs on the "Stimulus" page (the tunnel-diode heads'
// page or the step-recovery generator's, whichever is fitted) and the reflectometry set-up of the
// selected channel on the "Setup" page, rebound when the mode, the device under test, the channel or the
// velocity entry change.
#include "gui/program/SideMenuFrame.h"
#include "signal/TdrSettings.h"

namespace zs::gui {

class TApplEditorWidget;
class TApplRadioBtnsGridWidget;

class TTDR_TDT_SM_Apple : public TAppleSideMenuForm {
public:
    TTDR_TDT_SM_Apple(TProgramState& st, QWidget* owner);
    const TTdrMenuBindings& Binding() const { return FBinding; }
    TApplMenuPanelWidget* SetupPage() const { return FSetup; }
    TApplMenuPanelWidget* TdPage() const { return FTd; }
    TApplMenuPanelWidget* SrdPage() const { return FSrd; }

protected:
    void ChangeFewMnemonics() override;
    // Rebinds when the mode, the selected channel, the device under test or the preset unit choose others.
    void FollowSettings() override;

private:
    TApplMenuPanelWidget* FTd = nullptr;
    TApplMenuPanelWidget* FSrd = nullptr;
    TApplMenuPanelWidget* FSetup = nullptr;
    TApplRadioBtnsGridWidget* FDestination = nullptr;
    TApplRadioBtnsGridWidget* FPolar = nullptr;
    TApplRadioBtnsGridWidget* FVertTdr = nullptr;
    TApplRadioBtnsGridWidget* FVertTdt = nullptr;
    TApplEditorWidget* FAmpl = nullptr;
    TApplEditorWidget* FSecond = nullptr;
    TApplEditorWidget* FCoefficient = nullptr;
    TTdrMenuBindings FBinding;
    bool FLoading = true;  // the controls being made bind as they are made
    bool FRebinding = false;
};

// Registers the form with the side-menu frame (menu index 13).
void RegisterTdrSideMenu();

}  // namespace zs::gui
