#pragma once
// The "Marker" side menu: the marker type, the two positions (times, or values with Y markers), paired
// motion, the reference and the two sources. MarkerPositionMnemonics (analysis/Markers.h) says what the
// position editors bind to.
#include <array>

#include "gui/program/SideMenuFrame.h"

namespace zs::gui {

class TApplEditorWidget;

class TMark_SM_Apple : public TAppleSideMenuForm {
public:
    TMark_SM_Apple(TProgramState& st, QWidget* owner);
    TApplEditorWidget* PositionEditor(int n) const { return FPosition.at(static_cast<size_t>(n - 1)); }

protected:
    void ChangeFewMnemonics() override;
    // Rebinds the position editors when the marker type chooses other settings.
    void FollowSettings() override;

private:
    std::array<TApplEditorWidget*, 2> FPosition{};
    bool FLoading = true;
};

// Registers the form with the side-menu frame.
void RegisterMarkerSideMenu();

}  // namespace zs::gui
