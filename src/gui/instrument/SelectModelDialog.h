#pragma once
// The "Select Instrument Model" window over its Qt-free logic (instrument/SelectModelDialog.h),
// opened from the system-information window. A language form.
#include <QDialog>

#include "instrument/SelectModelDialog.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TSelectModelofInstruments : public QDialog {
public:
    TSelectModelofInstruments(TProgramState& st, QWidget* owner);

private:
    void Refresh();

    TSelectModelDialog FLogic;
    QComboBox* FModels;
    QLabel* FRestartLabel;
    QPushButton* FOk;
    QPushButton* FRestart;
};

void ShowSelectModelDialog(QWidget* owner, TProgramState& st);

}  // namespace zs::gui
