#pragma once
// The access prompt of the service entries Utility > Adjustment and Utility > Probe Test: a password
// edit showing "*" per character, OK and Cancel. Its logic (try counters, codes, grants) is
// calibration/AccessCodes.h; the prompt only shows it and wipes what was typed.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TMainWindow;

class TPasswordAccess : public QDialog {
public:
    TPasswordAccess(TProgramState& st, QWidget* owner);

    // Set before the prompt is shown: the probe-test code is asked instead of the adjustment codes.
    void SetProbeTestMode(bool on) { FProbeTestMode = on; }
    bool ProbeTestMode() const { return FProbeTestMode; }

    QLineEdit* PassEnter() const { return FPassEnter; }
    QPushButton* OKBtn() const { return FOKBtn; }
    QPushButton* CancBtn() const { return FCancBtn; }
    // Shown, and written to stderr, while the access-code file can't grant anything, with its reason.
    QLabel* FileProblem() const { return FFileProblem; }

private:
    void OKBtnClick();
    void ShowFileProblem(const std::string& problem);

    TProgramState& FState;
    bool FProbeTestMode = false;
    QLineEdit* FPassEnter;
    QPushButton* FOKBtn;
    QPushButton* FCancBtn;
    QLabel* FFileProblem;
};

// True with access: granted before, granted at once in demo mode, or granted by the prompt (shown
// modally over `window`). After three failed tries the menu entry is disabled; a later call only beeps.
// A non-interactive run shows no prompt and grants nothing.
bool ShowAdjustmentAccess(TProgramState& st, TMainWindow* window, bool interactive);
bool ShowProbeTestAccess(TProgramState& st, TMainWindow* window, bool interactive);

// Installs the main window's Utility > Adjustment slot and the probe test's access hook.
void InstallAccessPrompts(TProgramState& st, std::function<TMainWindow*()> window, bool interactive);
void RemoveAccessPrompts(TProgramState& st);

}  // namespace zs::gui
