#pragma once
// The branch information window: the gains and offsets of the eight converter branches of one channel
// over the three bands, as a text listing. It is made on first use, owned by the main window, and stays
// until the program ends; a change of a branch value or of the adjustment channel lists it again.
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TApplRadioBtnsGridWidget;
class TApplePassiveBtnWidget;

class TBranchInfoForm : public QWidget {
public:
    TBranchInfoForm(TProgramState& st, QWidget* owner);
    ~TBranchInfoForm() override;

    int Channel() const { return FChannel; }
    // Lists the branches of `channel` (0..3).
    void List(int channel);
    QPlainTextEdit* Memo() const { return Memo1; }
    QTimer& RefreshTimer() { return Timer1; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TProgramState& FState;
    QPlainTextEdit* Memo1 = nullptr;
    TApplRadioBtnsGridWidget* FChannelSelector = nullptr;
    TApplePassiveBtnWidget* FClose = nullptr;
    QTimer Timer1;
    int FChannel = 0;
};

// The window of the program state `st` (nullptr before the first ShowBranchInfo).
TBranchInfoForm* BranchInfoForm(const TProgramState& st);
// Makes the window on first use (owned by `owner`), lists `channel` and shows it, not modal.
void ShowBranchInfo(TProgramState& st, QWidget* owner, int channel);
// Lists again when the window is visible.
void RefreshBranchInfo(TProgramState& st, int channel);
// When visible: restarts the refresh timer, whose tick lists again (many changes, one listing).
void InvalidateBranchInfo(TProgramState& st);
// Forgets the window of `st` (the program state goes).
void ForgetBranchInfo(TProgramState& st);

}  // namespace zs::gui
