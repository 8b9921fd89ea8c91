#pragma once
// The histogram side menu: what is collected on the "Setup" page, the window and the display scale on
// the "Window/Scale" page. HistMenuBinding (analysis/histogram) says what its editors bind to.
#include <array>

#include "analysis/histogram/HistMenuBinding.h"
#include "gui/program/SideMenuFrame.h"

namespace zs::gui {

class TApplEditorWidget;

class THist_SM_Apple : public TAppleSideMenuForm {
public:
    THist_SM_Apple(TProgramState& st, QWidget* owner);

    const THistMenuBinding& Binding() const { return FBinding; }
    TApplEditorWidget* CountEditor() const { return FCount; }
    TApplEditorWidget* EdgeEditor(int k) const { return FEdges.at(static_cast<size_t>(k)); }  // L, R, T, B
    TApplEditorWidget* ScaleEditor() const { return FScale; }
    TApplEditorWidget* OffsetEditor() const { return FOffset; }
    // Rebinds when the histogram's axis or source chooses other settings.
    void FollowSettings() override;

protected:
    void ChangeFewMnemonics() override;

private:
    TApplEditorWidget* FCount;
    std::array<TApplEditorWidget*, 4> FEdges{};
    TApplEditorWidget* FScale;
    TApplEditorWidget* FOffset;
    THistMenuBinding FBinding;
};

void RegisterHistSideMenu();

}  // namespace zs::gui
