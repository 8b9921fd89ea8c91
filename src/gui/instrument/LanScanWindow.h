#pragma once
// "Scope LAN Instruments Scanning": probes every address of the stored LAN zone for an instrument (the
// scan's logic is instrument/LanSettings.h) and lets the user keep the instruments found as the LAN
// instrument list.
#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zs {
struct TProgramState;
class TLanScan;
}  // namespace zs

namespace zs::gui {

class TLanScanDialog : public QDialog {
public:
    TLanScanDialog(TProgramState& st, QWidget* owner);
    ~TLanScanDialog() override;
    // False when the stored zone is unusable (the message was shown; the dialog closes).
    bool Started() const { return FScan != nullptr; }
    QListWidget* List() const { return FList; }
    QPushButton* Ok() const { return FOk; }
    QPushButton* TerminateButton() const { return FTerminate; }
    QPushButton* DeleteButton() const { return FDelete; }
    QLabel* Result() const { return FResult; }
    QLabel* TimeLabel() const { return FTime; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Start();
    void StepScan();
    void Done();
    TProgramState& FState;
    std::unique_ptr<TLanScan> FScan;
    QTimer FStepTimer, FClockTimer;
    QListWidget* FList;
    QProgressBar* FProgress;
    QLabel *FSlowNote, *FReduceNote, *FTime, *FResult;
    QPushButton *FTerminate, *FDelete, *FOk, *FCancel;
    bool FShownOnce = false;
    bool FDone = false;
};

void ShowScanLanDialog(QWidget* owner, TProgramState& st, bool modal);

}  // namespace zs::gui
