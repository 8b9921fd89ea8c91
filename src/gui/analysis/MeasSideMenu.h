#pragma once
// The "Measure" side menu: what is measured and shown on "Parameter" (the scalar parameter lists of the
// display source, its trace-to-trace lists, or its spectrum parameters for a magnitude spectrum) and
// how on "Definition" (method, thresholds, margins, statistics of the display source); the limit test of
// the first four parameters on "Limit Test".
#include <string>
#include <utility>
#include <vector>
#include "analysis/LimitTest.h"
#include "analysis/MeasSideMenu.h"

#include "gui/program/SideMenuFrame.h"

class QLabel;

namespace zs::gui {

class TAppleStyleControlWidget;
class TApplCheckBtnsGridWidget;
class TApplRadioBtnsGridWidget;
class TApplEditorWidget;
class TApplePassiveBtnWidget;
class TMnemonicPanel;
class TSourceListBox;

class TMeas_SM_Apple : public TAppleSideMenuForm {
public:
    TMeas_SM_Apple(TProgramState& st, QWidget* owner);
    ~TMeas_SM_Apple() override;
    TProgramState& State() const { return FState; }
    const TLimitMenuBinding& LimitBinding() const { return FLimitBinding; }
    // The texts of the limit slot list, from the measured parameters.
    void FillLimitSlotList();
    const TMeasMenuBinding& Binding() const { return FBinding; }
    bool TraceToTraceOn() const { return FTraceToTrace; }
    // The trace-to-trace button: shows the two-source lists instead of the X and Y lists.
    void SetTraceToTrace(bool on);
    void SetVisibilityOfParametersDependingOnInterChannel();
    // The line under "TEST" that says why it is greyed (empty while it can be switched on).
    QLabel* LimitHint() const { return FLimitHint; }
    void UpdateLimitHint();

protected:
    void ChangeFewMnemonics() override;
    // Rebinds when the measured source, its kind or the selected limit slot choose other settings.
    void FollowSettings() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TMeasMenuBinding FBinding;
    TLimitMenuBinding FLimitBinding;
    TApplRadioBtnsGridWidget* FLimitSlots;
    TMnemonicPanel* FLimitPanel;
    TApplEditorWidget* FLimitFirst;
    TApplEditorWidget* FLimitSecond;
    TApplEditorWidget* FLimitNumber;
    QWidget* FLimitTest;
    QLabel* FLimitHint;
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
// The limit test's refresh of the slot lists of the open measurement side menus.
void InstallMeasSideMenuHooks(TProgramState& st);
void RemoveMeasSideMenuHooks(TProgramState& st);

}  // namespace zs::gui
