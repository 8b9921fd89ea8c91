#pragma once
// The access prompt of the service entries Utility > Adjustment and Utility > Probe Test: a password
// edit showing "*" per character, OK and Cancel. Its logic (try counters, codes, grants) is
// calibration/AccessCodes.h; the prompt only shows it and wipes what was typed.
#include <QDialog>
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

private:
    void OKBtnClick();

    TProgramState& FState;
    bool FProbeTestMode = false;
    QLineEdit* FPassEnter;
    QPushButton* FOKBtn;
    QPushButton* FCancBtn;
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
