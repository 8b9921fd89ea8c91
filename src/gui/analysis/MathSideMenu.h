#pragma once
// The math side menu: the function chosen with four exclusive buttons, its category and the sub-panel of
// that category's operation and parameters on the "Function" page, its vertical scales on the "Scaling"
// page, and the Zoom page of its side. What is shown and bound comes from MathMenuBinding (analysis/math).

#include <array>
#include <functional>
#include <memory>

#include "analysis/math/MathMenuBinding.h"
#include "gui/display/ZoomSideMenuPage.h"
#include "gui/program/SideMenuFrame.h"

class QLabel;

namespace zs::gui {

class TApplEditorWidget;
class TApplLabelWidget;
class TApplePassiveBtnWidget;
class TFlyListBox;

class TMath_SM_Apple : public TAppleSideMenuForm {
public:
    TMath_SM_Apple(TProgramState& st, QWidget* owner);
    ~TMath_SM_Apple() override;

    int ActiveFunction() const { return FActive; }
    // A function button turned on: that function becomes the one the menu edits.
    void SetActiveFunction(int fn);
    const TMathMenuBinding& Binding() const { return FBinding; }
    // The sub-panel of category panel `which` (TMathMenuPanel).
    QWidget* SubPanel(int which) const { return FSubPanels.at(static_cast<size_t>(which)); }
    QWidget* TdrPanel() const { return FTdr; }
    QWidget* LowJitterGroup() const { return FLowJitter; }
    QLabel* FormulaLine() const { return FFormulaLine; }
    TApplEditorWidget* TrigFactorEditor() const { return FTrigFactor; }
    TApplePassiveBtnWidget* Button(const std::string& name) const;
    // Follows changes made anywhere (this menu, another one, a remote client, a setup): rebinds when they
    // matter.
    void FollowSettings() override;

protected:
    void ChangeFewMnemonics() override;
    void ActiveSignalChanged(int signal) override;

private:
    std::string Signature() const;

    TApplMenuPanelWidget* FFunction;
    TApplMenuPanelWidget* FScaling;
    std::array<QWidget*, 8> FSubPanels{};
    QWidget* FTdr = nullptr;
    QWidget* FLowJitter = nullptr;
    QLabel* FFormulaLine = nullptr;
    TApplEditorWidget* FTrigFactor = nullptr;
    TFlyListBox* FMeasParams = nullptr;
    std::unique_ptr<TZoomSideMenuPage> FZoom;
    std::vector<TApplePassiveBtnWidget*> FButtons;
    int FActive = 1;
    TMathMenuBinding FBinding;
    std::string FBoundSignature;
};

// Registers the form with the side-menu frame, and the formula editor (owned by what owner gives when it
// opens; modal only in an interactive run) as the functions' editor.
void RegisterMathSideMenu(TProgramState& st, std::function<QWidget*()> owner, bool interactive);
void UnregisterMathSideMenu(TProgramState& st);

}  // namespace zs::gui
