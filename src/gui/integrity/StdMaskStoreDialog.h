#pragma once
// The form that stores an eye mask among the standard masks: its name, its bit rate and the standard
// it is filed under, with Save and Cancel. A language form; no menu opens it yet, so for now it gives
// the translators its texts in the English language file.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TfrmStdMaskStoreDlg : public QDialog {
public:
    TfrmStdMaskStoreDlg(TProgramState& st, QWidget* owner);

private:
    QLineEdit* FName;
    QLineEdit* FBitRate;
    QComboBox* FStandard;
};

}  // namespace zs::gui
