/*
 * Shows the progress of a running autoscale through three hooks stored in the program state. One
 * creates the window, one moves its bar and one takes it down, all through the single pointer that
 * Window() holds. Cancel and closing only call CancelAutoscale; the dialog does not close itself.
 */
#include "gui/analysis/AutoscaleWindow.h"

#include <QDialog>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "analysis/Autoscale.h"
#include "gui/core/FormTexts.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

class TAutoScalFrm : public QDialog {
public:
    TAutoScalFrm(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
        setObjectName("AutoScalFrm");
        setWindowTitle("Autoscaling...");
        setWindowModality(Qt::ApplicationModal);
        setFixedSize(330, 31);
        FBar = new QProgressBar(this);
        FBar->setObjectName("ProgressBar1");
        FBar->setRange(0, 100);
        FBar->setGeometry(4, 4, 240, 23);
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("btnCancel");
        cancel->setGeometry(250, 4, 76, 23);
        connect(cancel, &QPushButton::clicked, this, [this] { CancelAutoscale(FState); });
        // An owner at (100, 50) puts the window at (420, 70).
        if (owner) move(owner->geometry().topLeft() + QPoint(320, 20));
        TranslateLanguageForm(st, *this);
    }
    void SetProgress(int percent) { FBar->setValue(percent); }

protected:
    // Closing the window is a Cancel.
    void reject() override { CancelAutoscale(FState); }

private:
    TProgramState& FState;
    QProgressBar* FBar;
};

// A QPointer turns null when the owner destroys its child dialog, so the tests in the hooks also
// hold for a window they did not delete themselves.
QPointer<TAutoScalFrm>& Window() {
    static QPointer<TAutoScalFrm> w;
    return w;
}

}  // namespace

std::unique_ptr<QDialog> MakeAutoScalFrm(TProgramState& st, QWidget* owner) {
    return std::make_unique<TAutoScalFrm>(st, owner);
}

void InstallAutoscaleWindow(TProgramState& st, std::function<QWidget*()> mainWindow) {
    TProgramState* p = &st;
    TAutoscaleHooks& h = st.Analysis.Autoscale.Hooks;
    h.ShowWindow = [p, mainWindow] {
        if (Window()) Window()->deleteLater();
        Window() = new TAutoScalFrm(*p, mainWindow ? mainWindow() : nullptr);
        Window()->show();
    };
    // QProgressBar ignores a value outside its range, so 120 would leave the bar where it stood.
    h.SetProgress = [](int percent) {
        if (Window()) Window()->SetProgress(percent);
    };
    h.CloseWindow = [] {
        if (!Window()) return;
        Window()->hide();
        Window()->deleteLater();
        Window() = nullptr;
    };
}

// The hooks are cleared before the window goes; with no window open the delete acts on null and
// does nothing.
void RemoveAutoscaleWindow(TProgramState& st) {
    TAutoscaleHooks& h = st.Analysis.Autoscale.Hooks;
    h.ShowWindow = nullptr;
    h.SetProgress = nullptr;
    h.CloseWindow = nullptr;
    delete Window().data();
}

}  // namespace zs::gui
