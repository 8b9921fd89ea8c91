#pragma once
// The "Acquire" side menu: the timebase (sampling mode, scale, record length, sample rate, delay, trigger
// position, priorities) and the acquisition (mode with its parameter, run-until, actions, and the segment
// settings in the place of the mode's parameter while acquiring segments), and the Zoom page of its side.
#include <memory>

#include "gui/display/ZoomSideMenuPage.h"
#include "gui/program/SideMenuFrame.h"
#include "instrument/TbAcqSideMenu.h"

namespace zs::gui {

class TApplEditorWidget;
class TApplRadioBtnsGridWidget;
class TMnemonicPanel;

class TTbAcq_SM_Apple : public TAppleSideMenuForm {
public:
    TTbAcq_SM_Apple(TProgramState& st, QWidget* owner);
    ~TTbAcq_SM_Apple() override;
    TProgramState& State() const { return FState; }
    TApplRadioBtnsGridWidget* SamplingModeGrid() const { return FSamplingMode; }
    TApplEditorWidget* ModeEditor() const { return FModeEditor; }
    TMnemonicPanel* NonSegmentPanel() const { return FNonSegment; }
    TMnemonicPanel* SegmentPanel() const { return FSegment; }
    // Marks the sampling mode in force while the selector is Auto (repaints only on a change of text).
    void SelectActiveSampleModeInAuto();

protected:
    void ChangeFewMnemonics() override;
    // Rebinds the mode's parameter editor when the acquisition mode changed.
    void FollowSettings() override;

private:
    TApplMenuPanelWidget* FTimebase;
    TApplMenuPanelWidget* FAcq;
    TApplRadioBtnsGridWidget* FSamplingMode;
    TApplEditorWidget* FDelay;
    TMnemonicPanel* FNonSegment;
    TMnemonicPanel* FSegment;
    TApplEditorWidget* FModeEditor;
    std::vector<std::string> FSamplingItems;
    std::unique_ptr<TZoomSideMenuPage> FZoom;
    int FBoundMode = -1;
    bool FLoading = true;
};

void RegisterTbAcqSideMenu(TProgramState& st);
void RemoveTbAcqSideMenu(TProgramState& st);

}  // namespace zs::gui
