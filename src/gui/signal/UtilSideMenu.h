#pragma once
// The "Utility" side menu: the self-calibration policy on the "Calibrate" page, the simulated signals
// of demo mode on the "Demo" page (bound to the channel chosen there and its generator), and the
// calibrator output page.

#include "gui/program/SideMenuFrame.h"
#include "program/UtilitySideMenu.h"

namespace zs::gui {

class TApplEditorWidget;
class TDropDownListBox;
class TApplRadioBtnsGridWidget;
class TMnemonicPanel;

class TUtil_SM_Apple : public TAppleSideMenuForm {
public:
    TUtil_SM_Apple(TProgramState& st, QWidget* owner);
    ~TUtil_SM_Apple() override;
    const TUtilDemoBinding& Binding() const { return FBinding; }
    TProgramState& State() const { return FState; }
    TApplMenuPanelWidget* DemoPage() const { return FDemo; }
    // Binds the "Demo" page again when its channel, generator, output or modes changed.
    void FollowSettings() override;
    // The standard-frequency list takes "Custom" and the bit-rate list's texts.
    void UpdateBitRateItems();
    TDropDownListBox* StdFreqList() const { return FStdFreq; }
    // The circuit on the channel's generator output "TDR" or "TDT"; each is shown with its output only.
    TDropDownListBox* TdrCircuitList() const { return FTdrCircuit; }
    TDropDownListBox* TdtCircuitList() const { return FTdtCircuit; }

protected:
    void ChangeFewMnemonics() override;

private:
    TApplMenuPanelWidget* FDemo;
    TMnemonicPanel* FVert;
    TMnemonicPanel* FLevels;
    TMnemonicPanel* FHoriz;
    TApplEditorWidget* FCable;
    TApplEditorWidget* FPulseWidth;
    TApplEditorWidget* FPulseRise;
    TApplEditorWidget* FPulseFall;
    TDropDownListBox* FStdFreq;
    TDropDownListBox* FTdrCircuit;
    TDropDownListBox* FTdtCircuit;
    TUtilDemoBinding FBinding;
};

// Registers the form with the side-menu frame (menu index 15).
void RegisterUtilitySideMenu();
// The bit-rate texts reach every open utility menu of the program state.
void InstallUtilitySideMenuHooks(TProgramState& st);
void RemoveUtilitySideMenuHooks(TProgramState& st);

}  // namespace zs::gui
