#pragma once
// The adjustment side menu: the service panels of the three calibration flash modules (Vertical, Time
// Base, Calibrators). Opening it reads the factory copies, so that it shows the factory adjustment;
// closing it warns about factory edits not stored and reads the working copies back. The Inputs page
// follows the all-channel band, the ADC page the adjustment channel, its band and the chosen branch.
#include <QTimer>
#include <QWidget>

#include <array>

#include "calibration/AdjustmentMenuLogic.h"
#include "gui/program/SideMenuFrame.h"

class QLabel;

namespace zs::gui {

class TApplEditorWidget;
class TApplRadioBtnsGridWidget;
class TApplOnOffButtonWidget;
class TAppleMainCommandBtnWidget;
class TMnemonicPanel;

// The hidden "Generate Runtime Error" panel: the pointer resting on it for three seconds shows its text
// with a raised bevel; a release over it then raises the deliberate error (an exception of its own,
// reported by the exception dialog at the top of the message loop).
class TRuntimeErrorPanelWidget : public QWidget {
public:
    explicit TRuntimeErrorPanelWidget(QWidget* parent);
    const TRuntimeErrorPanel& Logic() const { return FLogic; }
    const QTimer& Timer() const { return FTimer; }
    // The pointer's steps, as the events call them (tests call them directly).
    void PointerEntered();
    void PointerLeft();
    void TimerFired();
    // Throws EDivByZero when the panel is raised.
    void ButtonReleased();

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TRuntimeErrorPanel FLogic;
    QTimer FTimer;
};

class TAdjustment_SM_Apple : public TAppleSideMenuForm {
public:
    TAdjustment_SM_Apple(TProgramState& st, QWidget* owner);
    ~TAdjustment_SM_Apple() override;
    TProgramState& State() const { return FState; }

    void SetTopPanel(int np) override;
    // The "Calibrat. Voltage " buttons show the calibrator voltage.
    void WriteVoltageValueToAllSwitchers();
    void ChangeCapt_ADCCalibrateBtn();
    void ChangeVerticallMnemonics();

    // For tests and the screenshots.
    TApplMenuPanelWidget* VerticalPanel() const { return FVertical; }
    TApplMenuPanelWidget* TimeBasePanel() const { return FTimeBase; }
    TApplMenuPanelWidget* CalibratorsPanel() const { return FCalibrators; }
    TRuntimeErrorPanelWidget* RuntimeErrorPanel() const { return FRuntimeError; }

protected:
    void ChangeFewMnemonics() override;
    // Rebinds what the bands, the timebase's sampling mode and the adjustment channel choose; a rebinding
    // binds again only what differs.
    void FollowSettings() override;

private:
    void BuildVertical();
    void BuildTimeBase();
    void BuildCalibrators();
    void ChangeAdcMnemonics();
    // A selector's reaction: the calibration-voltage mode off, the bindings again.
    void SelectorChanged();
    bool VerticalIsTop() const;

    TApplMenuPanelWidget* FVertical = nullptr;
    TApplMenuPanelWidget* FTimeBase = nullptr;
    TApplMenuPanelWidget* FCalibrators = nullptr;
    // Vertical.
    TApplRadioBtnsGridWidget* FPageSelector = nullptr;
    std::array<TMnemonicPanel*, 3> FPages{};
    QLabel* FBandLabel = nullptr;
    std::array<TApplEditorWidget*, 4> FOffsetZero{};
    std::array<TApplEditorWidget*, 4> FOffsetGain{};
    std::array<TApplOnOffButtonWidget*, 3> FCalVoltButtons{};  // Inputs, ADC, Calibrators
    TApplRadioBtnsGridWidget* FChannelBand = nullptr;
    TMnemonicPanel* FChannelGroup = nullptr;
    TMnemonicPanel* FBandGroup = nullptr;
    TMnemonicPanel* FBranchGroup = nullptr;
    QLabel* FChBw = nullptr;
    TApplRadioBtnsGridWidget* FBranchSelector = nullptr;
    TApplEditorWidget* FBranchGain = nullptr;
    TApplEditorWidget* FBranchOffset = nullptr;
    TAppleMainCommandBtnWidget* FAdcCalibrate = nullptr;
    // Time Base.
    TApplRadioBtnsGridWidget* FTbSelector = nullptr;
    TMnemonicPanel* FInterp = nullptr;
    TMnemonicPanel* FZeroTime = nullptr;
    QWidget* FTbFurther = nullptr;
    TApplEditorWidget* FTrig4 = nullptr;
    // Calibrators.
    TRuntimeErrorPanelWidget* FRuntimeError = nullptr;
    bool FBuilding = true;
    bool FRebinding = false;
};

// Registers the form with the side-menu frame and installs the program-wide routines over the slots
// that hold it (the rebinding, the captions, the branch information window); Remove undoes both.
void RegisterAdjustmentSideMenu(TProgramState& st);
void RemoveAdjustmentSideMenu(TProgramState& st);

// Over every slot holding the adjustment menu.
void UpdateAdjustmentMenuMnemonics(TProgramState& st);
void WriteVoltageValueToAllAdjustmentMenus(TProgramState& st);
void ChangeCaptionOfAdcCalibrateButtons(TProgramState& st);
void ChangeVerticalMnemonicsOfAdjustmentMenus(TProgramState& st);

}  // namespace zs::gui
