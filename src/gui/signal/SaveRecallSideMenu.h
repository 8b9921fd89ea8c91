#pragma once
// The "Save/Recall" side menu: the memories M1..M4 (the page works on the one chosen by its four
// memory buttons), the disk files and the database, and the setup files; and the Zoom page of its side.
#include <array>
#include <memory>

#include "gui/display/ZoomSideMenuPage.h"
#include "gui/program/SideMenuFrame.h"
#include "signal/SaveRecallSideMenu.h"

namespace zs::gui {

class TAppleSideMenuCommandBtnWidget;
class TApplSourceOnOffBtnWidget;

class TSave_SM_Apple : public TAppleSideMenuForm {
public:
    TSave_SM_Apple(TProgramState& st, QWidget* owner);
    ~TSave_SM_Apple() override;
    TApplMenuPanelWidget* Page() const { return FPage; }
    TAppleSideMenuCommandBtnWidget* SaveButton() const { return FSave; }
    TAppleSideMenuCommandBtnWidget* LoadButton() const { return FLoad; }

protected:
    void ActiveSignalChanged(int signal) override;
    void ChangeFewMnemonics() override;
    // The zoom page follows its zone and source.
    void FollowSettings() override;

private:
    // A memory button reported a change: one turned on chooses its memory.
    void MemoryButtonUpdated();
    void ShowMemory(int memory);

    TApplMenuPanelWidget* FPage;
    std::array<TApplSourceOnOffBtnWidget*, 4> FMemories{};
    TAppleSideMenuCommandBtnWidget* FSave;
    TAppleSideMenuCommandBtnWidget* FLoad;
    std::unique_ptr<TZoomSideMenuPage> FZoom;
    int FMemory = 1;
    bool FLoading = true;
    bool FSelecting = false;
};

// Registers the form with the side-menu frame (menu index 4).
void RegisterSaveRecallSideMenu();

}  // namespace zs::gui
