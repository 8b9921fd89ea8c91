#pragma once
// The probe test window (TfrmTestProbe): the front-panel module tested by hand. Its buttons read the
// identity, the alarm and the converter codes, set the alarm windows and the probe supply, and run a
// statistics series of 40 code readings on a 10 ms timer; everything goes to the memo. The work behind
// each button is calibration/FrontPanel's; this window only shows it.
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "calibration/FrontPanel.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TfrmTestProbe : public QDialog {
public:
    TfrmTestProbe(TProgramState& st, QWidget* owner);

    QPlainTextEdit* Memo() const { return FMemo; }
    QPushButton* Button(const char* objectName) const;
    QCheckBox* Supply() const { return FSupply; }
    QTimer& Timer() { return FTimer3; }
    const TProbeTestSession& Session() const { return FSession; }

private:
    void Write(const std::string& text);
    void OnTick();

    TProgramState& FState;
    TProbeTestSession FSession;
    QPlainTextEdit* FMemo;
    QCheckBox* FSupply;
    QTimer FTimer3;
};

// The Utility > Probe Test entry: the access check (the calibration hook; without it access is granted
// with the simulated instrument only), then the window. True when the window was shown.
bool ProbeTestAccessGranted(TProgramState& st);
bool RunProbeTest(TProgramState& st);

// Installs the window's hook and the main window's entry; owner gives the window's parent. Without
// interaction the window opens without waiting.
void InstallProbeTestWindow(TProgramState& st, std::function<QWidget*()> owner, bool interactive);
void RemoveProbeTestWindow(TProgramState& st);

}  // namespace zs::gui
