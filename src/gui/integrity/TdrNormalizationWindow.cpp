/*
 * Runs the normalization procedure behind a modal window. The dialog owns the wizard and hands it
 * a set of callbacks for caption, status, progress, finish and cancel; the wizard starts on the
 * first show and learns in the destructor whether the user accepted. The installed hook builds the
 * dialog on the stack, runs it, and uses timers to confirm it without a user and to keep
 * acquisitions going.
 */
#include "gui/integrity/TdrNormalizationWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/core/QtText.h"
#include "integrity/TdrWizard.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"

namespace zs::gui {

TfrmTDR_TDT_Normalization::TfrmTDR_TDT_Normalization(TProgramState& st, int channel, int dut, bool onlyCalibr,
                                                     QWidget* owner)
    : QDialog(owner), FState(st) {
    setObjectName("frmTDR_TDT_Normalization");
    setWindowTitle("TDR Normalization");
    setModal(true);
    setFixedSize(344, 110);
    setCursor(Qt::WaitCursor);
    FLblStatus = new QLabel("Correction Procedure...", this);
    FLblStatus->setObjectName("LblStatus");
    FLblStatus->setAlignment(Qt::AlignCenter);
    QFont f("Arial");
    f.setPixelSize(13);
    f.setBold(true);
    FLblStatus->setFont(f);
    FProgressBar1 = new QProgressBar(this);
    FProgressBar1->setObjectName("ProgressBar1");
    FProgressBar1->setRange(0, 100);
    FProgressBar1->setValue(0);
    FBtnOK = new QPushButton("OK", this);
    FBtnOK->setObjectName("btnOK");
    // OK stays disabled until the Finished callback, so the procedure can't be accepted halfway.
    FBtnOK->setEnabled(false);
    FBtnOK->setDefault(true);
    FBtnCancel = new QPushButton("Cancel", this);
    FBtnCancel->setObjectName("btnCancel");
    connect(FBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FBtnOK);
    buttons->addWidget(FBtnCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FLblStatus);
    layout->addWidget(FProgressBar1);
    layout->addLayout(buttons);
    if (owner) {
        const QWidget* main = owner->window();
        move(main->x() + 560, main->y() + 15);
    }

    // The callbacks capture this dialog, so the wizard must not outlive it; the destructor frees
    // the wizard while the widgets still exist.
    TTdrWizardView view;
    view.SetCaption = [this](const std::string& c) { setWindowTitle(Q(c)); };
    view.SetStatus = [this](const std::string& s) { FLblStatus->setText(Q(s)); };
    view.SetProgress = [this](int p) { FProgressBar1->setValue(p); };
    view.Finished = [this] {
        FProgressBar1->hide();
        QPalette pal = FLblStatus->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
        FLblStatus->setPalette(pal);
        unsetCursor();
        FBtnOK->setEnabled(true);
        FBtnOK->setFocus();
    };
    view.Cancel = [this] {
        // Queued, so that reject() runs after the wizard's current call has returned. This also
        // covers a cancel raised from FormShow, when exec() has shown the window but not yet
        // entered its event loop.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
    };
    FWizard = std::make_unique<TTdrWizard>(st, channel, dut, onlyCalibr, std::move(view));
}

TfrmTDR_TDT_Normalization::~TfrmTDR_TDT_Normalization() {
    // Anything but OK, closing the window included, reaches the wizard as not accepted.
    FWizard->Destroy(result() == QDialog::Accepted);
    FWizard.reset();
}

void TfrmTDR_TDT_Normalization::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Show events can come again, for example after minimizing, but the procedure must start once.
    if (FShown) return;
    FShown = true;
    FWizard->FormShow();
}

void InstallTdrNormalizationWindow(TProgramState& st, std::function<QWidget*()> owner, bool interactive) {
    TProgramState* p = &st;
    st.Signal.Tdr.Hooks.RunNormalizationWindow = [p, owner, interactive](int channel, bool, int dut, bool onlyCalibr,
                                                                         int, bool) {
        TfrmTDR_TDT_Normalization form(*p, channel, dut, onlyCalibr, owner ? owner() : nullptr);
        QTimer confirm;
        if (!interactive) {
            // Nobody presses OK: a finished procedure is confirmed after it was seen for a moment.
            confirm.setInterval(1500);
            // The timer counts from the opening, not from the finish: a procedure done after 2000
            // ms is confirmed at the tick at 3000 ms.
            QObject::connect(&confirm, &QTimer::timeout, &form, [&form] {
                if (form.Wizard().IsFinished()) form.accept();
            });
            confirm.start();
        }
        // Opened from inside the acquisition tick (a remote client's request is served there), the main
        // timer cannot fire until the window closes: the window then turns the acquisitions itself.
        QTimer drive;
        drive.setInterval(100);
        // The window turns an acquisition itself just when the counter stood still for a whole 100
        // ms interval. The start value -1 makes the first tick merely take the count.
        int lastCount = -1;
        QObject::connect(&drive, &QTimer::timeout, &form, [p, &form, &lastCount] {
            const int count = p->Instrument.AcqCounter;
            if (form.Wizard().Running() && count == lastCount) MainAcquisitionTick(*p);
            // Read again after the tick, so that an acquisition made here isn't taken for one from
            // the main timer next time.
            lastCount = p->Instrument.AcqCounter;
        });
        drive.start();
        const int r = form.exec();
        // The caller gets 1 for OK and 2 for any other ending. The form is destroyed on the way
        // out, so the wizard has kept or undone its results before the caller goes on.
        return r == QDialog::Accepted ? 1 : 2;
    };
}

void RemoveTdrNormalizationWindow(TProgramState& st) { st.Signal.Tdr.Hooks.RunNormalizationWindow = nullptr; }

}  // namespace zs::gui
