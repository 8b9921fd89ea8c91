#pragma once
// The "Zoom" page that the channel, timebase, save/recall and math side menus share: the zoom screens'
// layout, the zone selector of the menu's side, add/delete, and the active zone's horizontal settings,
// source and the vertical settings of that source.
#include <string>

#include "core/SideMenuState.h"
#include "program/ProgramState.h"

class QLabel;

namespace zs::gui {

class TAppleSideMenuForm;
class TApplMenuPanelWidget;
class TAppleSideMenuCommandBtnWidget;
class TApplRadioBtnsGridWidget;
class TMnemonicPanel;

class TZoomSideMenuPage {
public:
    // Adds the page (group "Zooms") to the form, or nothing when the zoom settings are not registered.
    TZoomSideMenuPage(TProgramState& st, TAppleSideMenuForm& form);
    bool Exists() const { return FPage != nullptr; }
    TApplMenuPanelWidget* Page() const { return FPage; }
    // The zone selector follows the side; the zone panel, the vertical panel and the captions follow the
    // side's active zone and its source.
    void ChangeFewZoomMnemonics(TSideOfMenu side);
    // After a change of a setting: rebinds when the side's active zone or its source changed.
    void FollowSettings(TSideOfMenu side);
    // The side's active zone shows `source` (0..11).
    void MakeSourceOfActiveZone(TSideOfMenu side, int source);
    static int ActiveZone(const TProgramState& st, TSideOfMenu side);

private:
    TProgramState& FState;
    TApplMenuPanelWidget* FPage = nullptr;
    TApplRadioBtnsGridWidget* FActiveZoom = nullptr;
    TMnemonicPanel* FZone = nullptr;
    TMnemonicPanel* FVertical = nullptr;
    QLabel* FHorCaption = nullptr;
    QLabel* FVertCaption = nullptr;
    TAppleSideMenuCommandBtnWidget* FDelZone = nullptr;
    std::string FBoundZone;
};

}  // namespace zs::gui
