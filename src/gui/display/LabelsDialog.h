#pragma once
// The "Labels" window: the label source, and for it the label's text, view and horizontal position, with
// buttons that act on one label or on all twelve.
#include <QDialog>
#include <QLineEdit>
#include <QPoint>

#include <optional>

namespace zs {

struct TProgramState;

namespace gui {

class TMnemonicPanel;
class TApplePassiveBtnWidget;
class TApplLabelWidget;

class TfrmLabels : public QDialog {
    Q_OBJECT
public:
    TfrmLabels(TProgramState& st, QWidget* owner);
    ~TfrmLabels() override;

    // The panel takes the label source's settings, its text goes into the edit box, the buttons' access
    // follows the text.
    void Rebind();
    QWidget* EditBox() const { return FEdit; }
    TApplePassiveBtnWidget* Button(const char* objectName) const;

protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TProgramState& FState;
    TMnemonicPanel* FPanel = nullptr;
    TApplLabelWidget* FTextLabel = nullptr;
    QLineEdit* FEdit = nullptr;
    bool FRebinding = false;
};

// Modal, owned by the main window: at 100, 300 from its top-left the first time, later where it was
// last closed.
void ShowLabelsWindow(QWidget* owner, TProgramState& st);

}  // namespace gui
}  // namespace zs
