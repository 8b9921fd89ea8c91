#pragma once
// The windows of the three calibrations: the phase name and a progress bar while a run goes on, the end
// (in green or red) when it is over, OK (enabled after a success) and Cancel; the timebase window has its
// "Stat" button with the phasing statistics, the converter window its grid of branch corrections. Each
// is shown modally for one run while the end of every acquisition steps the run.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "calibration/AutocalPort.h"

namespace zs {
struct TProgramState;
class TAutocalSession;
}  // namespace zs

namespace zs::gui {

class TAutocalWindow : public QDialog {
public:
    TAutocalWindow(TProgramState& st, TAutocalSession& session, QWidget* owner, bool interactive);
    ~TAutocalWindow() override;

    // Shows the window, begins the run and returns how the window closed.
    TAutocalEnd Run();

    QLabel* PhaseLabel() const { return FLabel; }
    QProgressBar* Progress() const { return FBar; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    QPushButton* StatButton() const { return FStat; }
    QTableWidget* ResultGrid() const { return FGrid; }

protected:
    void reject() override;

private:
    void Phase(const std::string& label, int percent);
    void Ended(bool ok, const std::string& key);
    void Closed(TAutocalEnd end);
    void ShowStatistics();

    TProgramState& FState;
    TAutocalSession& FSession;
    bool FInteractive;
    QLabel* FLabel;
    QProgressBar* FBar;
    QPushButton* FOk;
    QPushButton* FCancel;
    QPushButton* FStat = nullptr;
    QTableWidget* FGrid = nullptr;
    QTimer FAutoFinish;
    TAutocalEnd FEnd = TAutocalEnd::None;
};

// Installs the hook that shows a run's window, owned by the main window.
void InstallAutocalWindows(TProgramState& st, std::function<QWidget*()> owner, bool interactive);
void RemoveAutocalWindows(TProgramState& st);

}  // namespace zs::gui
