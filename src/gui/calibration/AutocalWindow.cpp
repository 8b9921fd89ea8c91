/*
 * Runs a calibration session behind a modal Qt dialog and puts up the question that asks which
 * autocalibration to do. Run hangs callbacks on the session, starts it from the dialog's own event
 * loop and blocks until the window closes; the session then reports phases, result and closing
 * through those callbacks. The buttons act on the session rather than on the dialog, so the
 * closing normally comes back through OnClose into Closed. The install routine puts these windows
 * into the calibration hooks of the program state, and the remove routine empties the same hooks.
 */
#include "gui/calibration/AutocalWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "calibration/AutocalSession.h"
#include "calibration/CalibrationPolicy.h"
#include "framework/SettingsAccess.h"
#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// A lookup that gives back the key itself counts as no text found, and an English line is used
// instead. Only "CalibrationComplete" falls back to the success line; any other key reads as a
// failure.
std::string EndText(TProgramState& st, const std::string& key) {
    const std::string t = SignalText(&st.Env(), key);
    if (t != key) return t;
    return key == "CalibrationComplete" ? "Calibration Complete!" : "Calibration Failed!";
}

// The reminder's calibration from a timer of its own: the acquisition tick never fires again inside its own
// slot, and a calibration lives on the acquisitions the tick runs. It waits while a modal window is open
// over the main window or an acquisition step is under way.
void RunPendingAutoCalibrationSoon(TProgramState* st, QPointer<QObject> context, int ms) {
    if (!context) return;  // the window went, and with it the program's loop
    // The context object ties the timer to the window's life: if the window is destroyed before
    // the timer fires, Qt drops the call.
    QTimer::singleShot(ms, context.data(), [st, context] {
        // The modal check comes first, so the pending calibration isn't even tried under an open
        // dialog. A false result tries again after 50 ms, and a true one ends the chain.
        if (QApplication::activeModalWidget() || !RunPendingAutoCalibration(*st))
            RunPendingAutoCalibrationSoon(st, context, 50);
    });
}

}  // namespace

TAutocalWindow::TAutocalWindow(TProgramState& st, TAutocalSession& session, QWidget* owner, bool interactive)
    : QDialog(owner), FState(st), FSession(session), FInteractive(interactive) {
    setObjectName(session.Kind() == akChannels   ? "AutocalChs"
                  : session.Kind() == akTimebase ? "AutocalTBF"
                                                 : "frmAutocalADC");
    setWindowTitle(Q(session.Caption()));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    FLabel = new QLabel(this);
    FLabel->setObjectName(session.Kind() == akAdc ? "Label1" : "lblName");
    FLabel->setMinimumWidth(380);
    v->addWidget(FLabel);
    FBar = new QProgressBar(this);
    FBar->setObjectName("ProgressBar1");
    FBar->setRange(0, 100);
    FBar->setValue(0);
    v->addWidget(FBar);
    // Only an ADC session gets the result table, so later code must test FGrid before using it.
    if (session.Kind() == akAdc) {
        FGrid = new QTableWidget(3, 10, this);
        FGrid->setObjectName("sgResult");
        FGrid->horizontalHeader()->hide();
        FGrid->verticalHeader()->hide();
        FGrid->setColumnWidth(0, 100);
        FGrid->setItem(0, 0, new QTableWidgetItem("Branches"));
        FGrid->setItem(1, 0, new QTableWidgetItem("Gain"));
        FGrid->setItem(2, 0, new QTableWidgetItem("Zero"));
        // Column 0 holds the captions and columns 1 to 8 the branches; the tenth column is given
        // no width.
        FGrid->setColumnWidth(9, 0);
        for (int k = 1; k <= 8; ++k) {
            FGrid->setColumnWidth(k, 48);
            FGrid->setItem(0, k, new QTableWidgetItem(QString("  Br%1").arg(k)));
        }
        FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FGrid->resizeRowsToContents();
        // The scroll bars are off, so the table is fixed at exactly its content: 100 + 8 * 48 =
        // 484 pixels wide plus the frame on both sides. The row heights must be settled before
        // this sum.
        int w = 2 * FGrid->frameWidth(), h = 2 * FGrid->frameWidth();
        for (int c = 0; c < 10; ++c) w += FGrid->columnWidth(c);
        for (int r = 0; r < 3; ++r) h += FGrid->rowHeight(r);
        FGrid->setFixedSize(w, h);
        FGrid->hide();
        v->addWidget(FGrid);
    }
    auto* buttons = new QHBoxLayout;
    if (session.Kind() == akTimebase) {
        FStat = new QPushButton("Stat", this);
        FStat->setObjectName("btnStat");
        FStat->setEnabled(false);
        connect(FStat, &QPushButton::clicked, this, [this] { ShowStatistics(); });
        buttons->addWidget(FStat);
    }
    buttons->addStretch(1);
    FOk = new QPushButton("OK", this);
    FOk->setObjectName("btnOK");
    FOk->setEnabled(false);
    FCancel = new QPushButton("Cancel", this);
    FCancel->setObjectName("btnCancel");
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    v->addLayout(buttons);
    connect(FOk, &QPushButton::clicked, this, [this] { FSession.Close(TAutocalEnd::Ok); });
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
    FAutoFinish.setSingleShot(true);
    FAutoFinish.setInterval(700);
    connect(&FAutoFinish, &QTimer::timeout, this, [this] { FSession.Close(TAutocalEnd::Ok); });
    // The phase line follows the run.
    MarkDataField(*FLabel);
    TranslateLanguageForm(st, *this);
    // The size has to be final before the move, because centring on the owner uses rect().
    adjustSize();
    if (owner) move(owner->geometry().center() - rect().center());
}

// The callbacks capture this window, and the session is only referenced here and can outlive it.
// Clearing them keeps the session from calling into a destroyed dialog.
TAutocalWindow::~TAutocalWindow() {
    FSession.OnPhase = nullptr;
    FSession.OnEnd = nullptr;
    FSession.OnClose = nullptr;
    FSession.OnStatistics = nullptr;
    FSession.PostStep = nullptr;
}

TAutocalEnd TAutocalWindow::Run() {
    FSession.OnPhase = [this](const std::string& label, int percent) { Phase(label, percent); };
    FSession.OnEnd = [this](bool ok, const std::string& key) { Ended(ok, key); };
    FSession.OnClose = [this](TAutocalEnd end) { Closed(end); };
    FSession.OnStatistics = [this](bool on) {
        if (FStat) FStat->setEnabled(on);
    };
    // Each step runs from this window's loop, outside the acquisition step that finished its acquisition.
    FSession.PostStep = [this] { QTimer::singleShot(0, this, [this] { FSession.Step(); }); };
    // Begin is posted, not called, so that it runs once exec has started the loop and the
    // callbacks above are in place.
    QTimer::singleShot(0, this, [this] { FSession.Begin(); });
    exec();
    // If the loop ended without the session reaching an end, it is cancelled here, so that no run
    // goes on without its window.
    if (FSession.End() == TAutocalEnd::None) FSession.Cancel();
    return FSession.End();
}

void TAutocalWindow::reject() {
    // The run ends by its Cancel; the window closes when the run says so.
    FSession.Cancel();
    // If Cancel has already come back through OnClose, FEnd is set and the window is closing;
    // otherwise it is closed here.
    if (FEnd == TAutocalEnd::None) Closed(TAutocalEnd::Cancel);
}

void TAutocalWindow::Phase(const std::string& label, int percent) {
    FLabel->setText(Q(label));
    // QProgressBar ignores a value outside its range, so 104 would leave the bar where it was;
    // clamped, it shows 100.
    FBar->setValue(std::clamp(percent, 0, 100));
}

void TAutocalWindow::Ended(bool ok, const std::string& key) {
    FBar->hide();
    FLabel->setText(Q(EndText(FState, key)));
    FLabel->setStyleSheet(ok ? "QLabel { color: #008000; font-weight: bold; }"
                             : "QLabel { color: #C00000; font-weight: bold; }");
    // After a failure OK stays disabled, and Cancel is the way out.
    FOk->setEnabled(ok);
    if (ok) FOk->setFocus();
    if (FGrid && ok && FSession.Adc()) {
        const TAutocalADC& a = *FSession.Adc();
        for (int k = 0; k < 8; ++k) {
            // Branch k, counted from 0, goes to column k + 1, rounded to a whole number: a gain of
            // 12.6 shows as 13.
            FGrid->setItem(1, k + 1,
                           new QTableWidgetItem(QString::number(std::lround(a.CorrGain()[static_cast<size_t>(k)]))));
            FGrid->setItem(2, k + 1,
                           new QTableWidgetItem(QString::number(std::lround(a.CorrOffs()[static_cast<size_t>(k)]))));
        }
        FGrid->show();
        // Only a successful ADC run closes by itself, 700 ms after its table appears; the other
        // kinds wait for a button.
        if (FSession.AutoClose() || !FInteractive) FAutoFinish.start();
    }
    adjustSize();
}

void TAutocalWindow::Closed(TAutocalEnd end) {
    FEnd = end;
    // A pending automatic finish must not close the session a second time.
    FAutoFinish.stop();
    done(end == TAutocalEnd::Ok ? QDialog::Accepted : QDialog::Rejected);
}

void TAutocalWindow::ShowStatistics() {
    if (!FSession.Timebase()) return;
    QDialog d(this);
    d.setObjectName("TfrmADC_Phasing_Statistics");
    d.setWindowTitle("ADC Phasing Statistics");
    auto* v = new QVBoxLayout(&d);
    auto* memo = new QPlainTextEdit(&d);
    memo->setReadOnly(true);
    memo->setPlainText(Q(FSession.Timebase()->StatisticsText()).replace("\r\n", "\n"));
    memo->setMinimumSize(560, 360);
    v->addWidget(memo);
    auto* cancel = new QPushButton("Cancel", &d);
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    v->addWidget(cancel, 0, Qt::AlignRight);
    // The button is off while the nested dialog runs and comes back once it is closed.
    FStat->setEnabled(false);
    d.exec();
    FStat->setEnabled(true);
}

int ShowConfirmAutocalDialog(QWidget* owner, const std::string& text) {
    QDialog d(owner);
    d.setObjectName("TfrmAutocalDlg");
    d.setWindowTitle("Confirm Autocalibration");
    auto* v = new QVBoxLayout(&d);
    v->setSizeConstraint(QLayout::SetFixedSize);
    auto* label = new QLabel(Q(text).remove('\r'), &d);
    label->setObjectName("Label1");
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    v->addWidget(label);
    auto* row = new QHBoxLayout;
    v->addLayout(row);
    static const char* const kButtons[] = {"Both", "Channels", "Timebase", "None"};
    int answer = aaNone;  // closing the dialog otherwise is None too
    QPushButton* both = nullptr;
    // The loop value is both the button's index in kButtons and the answer returned, so the
    // constants from aaBoth to aaNone must run from 0 to 3 in the order of the captions.
    for (int i = aaBoth; i <= aaNone; ++i) {
        auto* b = new QPushButton(kButtons[i], &d);
        b->setObjectName(QString("btn") + kButtons[i]);
        row->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &answer, i] {
            answer = i;
            d.done(i == aaNone ? QDialog::Rejected : QDialog::Accepted);
        });
        if (i == aaBoth) both = b;
    }
    both->setDefault(true);
    both->setFocus();
    d.exec();
    return answer;
}

// The hooks keep a pointer to the program state, which must outlive them. The owner is asked for
// at each call, not at installation, so the window current at that moment becomes the parent.
void InstallAutocalWindows(TProgramState& st, std::function<QWidget*()> owner, bool interactive) {
    TProgramState* p = &st;
    st.Calibration.Hooks.RunAutocalWindow = [p, owner, interactive](TAutocalSession& s) {
        TAutocalWindow w(*p, s, owner ? owner() : nullptr, interactive);
        return w.Run();
    };
    st.Calibration.Hooks.PostAutoCalibration = [p, owner] {
        QObject* context = owner ? owner() : nullptr;
        // Without an owner window the application object serves as the timer's context, so the
        // pending calibration can still start.
        RunPendingAutoCalibrationSoon(p, context ? context : QCoreApplication::instance(), 0);
    };
    st.Calibration.Hooks.ShowConfirmAutocalDlg = [p, owner, interactive](const std::string& text) {
        return interactive ? ShowConfirmAutocalDialog(owner ? owner() : nullptr, text)
                           : AskAutocalConfirmation(*p, text);
    };
}

void RemoveAutocalWindows(TProgramState& st) {
    st.Calibration.Hooks.RunAutocalWindow = nullptr;
    st.Calibration.Hooks.ShowConfirmAutocalDlg = nullptr;
    st.Calibration.Hooks.PostAutoCalibration = nullptr;
}

}  // namespace zs::gui
