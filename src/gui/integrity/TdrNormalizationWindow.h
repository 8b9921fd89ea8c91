#pragma once
// The small modal window of the TDR/TDT normalization: a status line, a progress bar and OK/Cancel. It is
// driven by acquisitions: the procedure (integrity/TdrWizard.h) takes each one while the window is open and
// tells the window what to show; OK keeps the results, Cancel (or a failed check) takes everything back.
#include <QDialog>
#include <functional>
#include <memory>

namespace zs {
struct TProgramState;
class TTdrWizard;
}  // namespace zs

class QLabel;
class QProgressBar;
class QPushButton;

namespace zs::gui {

class TfrmTDR_TDT_Normalization : public QDialog {
public:
    TfrmTDR_TDT_Normalization(TProgramState& st, int channel, int dut, bool onlyCalibr, QWidget* owner);
    ~TfrmTDR_TDT_Normalization() override;

    TTdrWizard& Wizard() { return *FWizard; }
    QLabel* LblStatus() const { return FLblStatus; }
    QProgressBar* ProgressBar1() const { return FProgressBar1; }
    QPushButton* BtnOK() const { return FBtnOK; }
    QPushButton* BtnCancel() const { return FBtnCancel; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    TProgramState& FState;
    std::unique_ptr<TTdrWizard> FWizard;
    QLabel* FLblStatus = nullptr;
    QProgressBar* FProgressBar1 = nullptr;
    QPushButton* FBtnOK = nullptr;
    QPushButton* FBtnCancel = nullptr;
    bool FShown = false;
};

// Installs the window behind the TDR settings' normalization (the window above `owner`). Without a user
// (interactive false) a finished procedure is confirmed with OK by itself after a moment.
void InstallTdrNormalizationWindow(TProgramState& st, std::function<QWidget*()> owner, bool interactive);
void RemoveTdrNormalizationWindow(TProgramState& st);

}  // namespace zs::gui
