#pragma once
// The "Instrument Info" window: the identity of the instrument, the program's version, the
// instrument's temperature every 300 ms, the comments, the report file and (with the simulated
// instrument) the choice of model.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/TextCommands.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TSysInfoFrm : public QDialog {
public:
    TSysInfoFrm(TProgramState& st, QWidget* owner);
    ~TSysInfoFrm() override;
    // Fills the window again (after a reconnection or a change of model).
    void UpdateInfo();
    // One step of the temperature reading (the answer is taken when it has come, at a later step).
    void RefreshTemperature();
    QLabel* Field(const char* name) const;
    QPushButton* ChangeModelButton() const { return FChangeModel; }
    QPushButton* SaveButton() const { return FSave; }
    QPushButton* CommentsButton() const { return FComments; }
    QPushButton* OkButton() const { return FOk; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    TProgramState& FState;
    QTimer FTemperatureTimer;
    TLinkExchange FTemperatureRead;
    QPushButton* FOk;
    QPushButton* FComments;
    QPushButton* FSave;
    QPushButton* FChangeModel;
};

// The open window, if any (the connection refreshes it after a reconnection).
TSysInfoFrm* OpenSysInfoWindow();
void ShowSystemInfoWindow(TProgramState& st, QWidget* owner);

}  // namespace zs::gui
