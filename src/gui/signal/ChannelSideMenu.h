#pragma once
// The "Channels" side menu: the Setup page of the active channel (scale, offset, position, display and
// acquisition, the probe attenuation, the model's bandwidth, inversion, coupling and impedance, and
// buttons that set up averaging, a save, an autoscale, the math, the measurements and the label of the
// channel), and the Zoom page of the menu's side.
#include <memory>

#include "gui/display/ZoomSideMenuPage.h"
#include "gui/program/SideMenuFrame.h"
#include "signal/ChannelSideMenu.h"

namespace zs::gui {

class TApplEditorWidget;
class TApplSourceOnOffBtnWidget;

class TChan_SM_Apple : public TAppleSideMenuForm {
public:
    TChan_SM_Apple(TProgramState& st, QWidget* owner);
    ~TChan_SM_Apple() override;
    const TChannelMenuBinding& Binding() const { return FBinding; }
    TApplMenuPanelWidget* SetupPage() const { return FSetup; }
    const TZoomSideMenuPage& Zoom() const { return *FZoom; }
    int Channel() const { return FBinding.Channel; }
    TProgramState& State() const { return FState; }

protected:
    void ActiveSignalChanged(int signal) override;
    void ChangeFewMnemonics() override;
    // Rebinds when the channel's TDR/TDT unit or its attenuation unit chooses other settings.
    void FollowSettings() override;

private:
    TApplMenuPanelWidget* FSetup;
    TApplEditorWidget* FScale;
    TApplEditorWidget* FOffset;
    TApplEditorWidget* FAtten;
    TApplSourceOnOffBtnWidget* FSources[4] = {};
    TChannelMenuBinding FBinding;
    std::unique_ptr<TZoomSideMenuPage> FZoom;
    bool FLoading = true;
};

// Registers the form (menu index 0); RemoveChannelSideMenu takes it away.
void RegisterChannelSideMenu(TProgramState& st);
void RemoveChannelSideMenu(TProgramState& st);

}  // namespace zs::gui
