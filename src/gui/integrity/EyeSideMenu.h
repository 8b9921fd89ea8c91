#pragma once
// The "Eye" side menu: the eye type, source, eye box and the parameter selectors of each eye type on
// the "Parameter" page; thresholds, eye boundaries, statistics and the cycle length on "Definition".
#include "gui/program/SideMenuFrame.h"

namespace zs::gui {

class TApplEditorWidget;

class TEye_SM_Apple : public TAppleSideMenuForm {
public:
    TEye_SM_Apple(TProgramState& st, QWidget* owner);
    TApplEditorWidget* StatisticsEditor() const { return FStatEditor; }

protected:
    void ChangeFewMnemonics() override;
    // Rebinds the statistics editor when the statistics mode chooses another setting.
    void FollowSettings() override;

private:
    TApplEditorWidget* FStatEditor = nullptr;
    bool FLoading = true;
};

// Registers the form with the side-menu frame.
void RegisterEyeSideMenu();

}  // namespace zs::gui
