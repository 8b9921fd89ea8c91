#pragma once
// The "Mask" side menu: the test switch, its source and counting, how the mask is made (standard,
// automatic, edited: three group panels in one place, the one of Mask:CreateAs shown), the run-until
// count whose editor follows Mask:RunUntil, the actions on a failure, and the user-mask files.
#include "gui/program/SideMenuFrame.h"

namespace zs::gui {

class TApplEditorWidget;
class TMnemonicPanel;

class TMask_SM_Apple : public TAppleSideMenuForm {
public:
    TMask_SM_Apple(TProgramState& st, QWidget* owner);
    void SetVisibilityCreateGroup(int createAs);
    TMnemonicPanel* GroupPanel(int createAs) const { return FGroups[createAs]; }
    TApplEditorWidget* CountEditor() const { return FCount; }

protected:
    void ChangeFewMnemonics() override;
    void AfterSwitchPanel() override;
    // The group panel follows the creation kind, the count editor the run-until choice, "Save User Mask"
    // whether a mask image exists.
    void FollowSettings() override;

private:
    TMnemonicPanel* FGroups[3]{};
    TApplEditorWidget* FCount = nullptr;
    TApplePassiveBtnWidget* FSaveUser = nullptr;
    bool FBuilt = false;
    int FShownGroup = -1;
    int FBoundRunUntil = -1;
};

void RegisterMaskSideMenu();

}  // namespace zs::gui
