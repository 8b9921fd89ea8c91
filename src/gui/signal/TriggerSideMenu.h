#pragma once
// The "Trigger" side menu: the "Simple" page (holdoff, mode, shared settings and the analog trigger with
// the settings of its source channel) and the "Pattern Sync" page (pattern lock, its lengths, dividers,
// start bit and eye line).
#include "gui/program/SideMenuFrame.h"
#include "signal/TriggerSideMenu.h"

namespace zs::gui {

class TApplEditorWidget;
class TMnemonicPanel;

class TTrig_SM_Apple : public TAppleSideMenuForm {
public:
    TTrig_SM_Apple(TProgramState& st, QWidget* owner);
    const TTriggerMenuBinding& Binding() const { return FBinding; }
    TApplMenuPanelWidget* SimplePage() const { return FSimple; }
    TApplMenuPanelWidget* PatternSyncPage() const { return FPattern; }

protected:
    void ChangeFewMnemonics() override;
    // Rebinds when what the holdoff mode, the trigger source or style choose changed.
    void FollowSettings() override;

private:
    TApplMenuPanelWidget* FSimple;
    TApplMenuPanelWidget* FPattern;
    TApplEditorWidget* FHoldoff;
    TApplEditorWidget* FMaxHoldoff;
    TMnemonicPanel* FChannel;
    TApplEditorWidget* FLevel;
    TTriggerMenuBinding FBinding;
    bool FLoading = true;
};

void RegisterTriggerSideMenu(TProgramState& st);
void RemoveTriggerSideMenu(TProgramState& st);

}  // namespace zs::gui
