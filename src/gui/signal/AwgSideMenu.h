#pragma once
// The "AWG" side menu: the output chosen with "Out 1" / "Out 2" (the menu's active signal) with its
// waveform, timing, levels and load; the one editor that follows the waveform (duty cycle, width or
// symmetry) is rebound when the waveform changes.
#include "gui/program/SideMenuFrame.h"
#include "signal/AwgSettings.h"

namespace zs::gui {

class TApplEditorWidget;

class TAWG_SM_Apple : public TAppleSideMenuForm {
public:
    TAWG_SM_Apple(TProgramState& st, QWidget* owner);
    TApplMenuPanelWidget* Page() const { return FPage; }
    // The output the controls are bound to (0 or 1).
    int Output() const { return ActiveSignal() == 2 ? 1 : 0; }

protected:
    void ActiveSignalChanged(int signal) override;
    void ChangeFewMnemonics() override;
    // Rebinds the extra parameter's editor when the output's waveform chooses another setting.
    void FollowSettings() override;

private:
    TApplMenuPanelWidget* FPage = nullptr;
    TApplEditorWidget* FXParam = nullptr;
    bool FLoading = true;
    bool FRebinding = false;
};

// Registers the form with the side-menu frame (menu index 12).
void RegisterAwgSideMenu();

}  // namespace zs::gui
