#pragma once
// The "Utility" side menu: the self-calibration policy on the "Calibrate" page, the simulated signals
// of demo mode on the "Demo" page (bound to the channel chosen there and its generator), and the
// calibrator output page.
#include <QTimer>

#include "gui/core/SideMenuFrame.h"
#include "program/UtilitySideMenu.h"

namespace zs::gui {

class TApplEditorWidget;
class TApplRadioBtnsGridWidget;
class TMnemonicPanel;

class TUtil_SM_Apple : public TAppleSideMenuForm {
public:
    TUtil_SM_Apple(TProgramState& st, QWidget* owner);
    const TUtilDemoBinding& Binding() const { return FBinding; }
    TApplMenuPanelWidget* DemoPage() const { return FDemo; }
    // Binds the "Demo" page again when its channel, generator, output or modes changed.
    void FollowDemoSettings();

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
    TUtilDemoBinding FBinding;
    std::string FBoundSignature;
    QTimer FFollow;
};

// Registers the form with the side-menu frame (menu index 15).
void RegisterUtilitySideMenu();

}  // namespace zs::gui
