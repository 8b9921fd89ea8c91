#pragma once
// The "Measure" side menu: what is measured and shown on "Parameter" (the scalar parameter lists of the
// display source, its trace-to-trace lists, or its spectrum parameters for a magnitude spectrum) and
// how on "Definition" (method, thresholds, margins, statistics of the display source).
#include <string>
#include <utility>
#include <vector>
#include "analysis/MeasSideMenu.h"

#include "gui/core/SideMenuFrame.h"

namespace zs::gui {

class TAppleStyleControlWidget;
class TApplCheckBtnsGridWidget;
class TApplEditorWidget;
class TApplePassiveBtnWidget;
class TMnemonicPanel;
class TSourceListBox;

class TMeas_SM_Apple : public TAppleSideMenuForm {
public:
    TMeas_SM_Apple(TProgramState& st, QWidget* owner);
    const TMeasMenuBinding& Binding() const { return FBinding; }
    bool TraceToTraceOn() const { return FTraceToTrace; }
    // The trace-to-trace button: shows the two-source lists instead of the X and Y lists.
    void SetTraceToTrace(bool on);
    void SetVisibilityOfParametersDependingOnInterChannel();

protected:
    void ChangeFewMnemonics() override;
    void showEvent(QShowEvent* e) override;

private:
    TMeasMenuBinding FBinding;
    TMnemonicPanel* FScalar;
    TMnemonicPanel* FFft;
    TMnemonicPanel* FTraceToTracePanel;
    std::vector<TMnemonicPanel*> FDefinition;
    std::vector<std::pair<TAppleStyleControlWidget*, std::string>> FFftControls;
    TApplCheckBtnsGridWidget* FXParam;
    TApplCheckBtnsGridWidget* FYParam;
    TSourceListBox* FSource2;
    TApplePassiveBtnWidget* FInterSignal;
    TApplEditorWidget* FUpper;
    TApplEditorWidget* FMiddle;
    TApplEditorWidget* FLower;
    TApplEditorWidget* FLeftMargin;
    TApplEditorWidget* FRightMargin;
    TApplEditorWidget* FStat;
    bool FTraceToTrace = false;
    bool FRebinding = false;
};

// Registers the form with the side-menu frame (menu index 6).
void RegisterMeasSideMenu();

}  // namespace zs::gui
