/*
 * Shows the segment trigger times in a read-only text window and runs the dialog that searches the
 * segments by yes or no answers. The table is a single window reached through one guarded pointer,
 * so the functions that refresh, hide or free it do nothing when it does not exist. Hiding it also
 * switches its setting off. In the finder the dialog only shows texts and buttons while a session
 * object holds the search: a timer polls the session, each answer is passed to it, and it is
 * finished once, either on closing or in the destructor.
 */
#include "gui/instrument/SegmentWindows.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <optional>

#include "framework/HandlerKinds.h"
#include "gui/core/QtText.h"
#include "gui/instrument/InstrumentWindows.h"
#include "instrument/SegmentFinder.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// The pointer becomes null by itself when the window is deleted, whether by its owner or by
// FreeSegmentTimeWindow, so callers need only test it.
QPointer<TSegmentTimeWindow>& TimeWindow() {
    static QPointer<TSegmentTimeWindow> w;
    return w;
}

// The finder's place relative to the main window, kept between openings.
std::optional<QPoint>& FinderOffset() {
    // Empty until a finder with a parent has closed; ShowSegmentFinder then leaves the placing to
    // Qt.
    static std::optional<QPoint> offset;
    return offset;
}

// Drops carriage returns, so "a\r\nb" becomes "a\nb" and no stray characters reach the widgets.
QString Lines(const std::string& text) { return Q(text).remove('\r'); }

}  // namespace

// --- Timing table ---------------------------------------------------------------------------------------

TSegmentTimeWindow::TSegmentTimeWindow(TProgramState& st, QWidget* owner) : QWidget(owner, Qt::Window), FState(st) {
    setObjectName("SegmentTimeWindow");
    setWindowTitle("Tavik IV Segments Timing");
    FMemo = new QPlainTextEdit;
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("monospace");
    mono.setStyleHint(QFont::TypeWriter);
    FMemo->setFont(mono);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(2, 2, 2, 2);
    all->addWidget(FMemo);
    resize(420, 360);
}

// Replaces the whole text and moves the cursor to the start, so the table is seen from its first
// line after each new report.
void TSegmentTimeWindow::SetReport(const std::string& text) {
    FMemo->setPlainText(Lines(text));
    QTextCursor c = FMemo->textCursor();
    c.movePosition(QTextCursor::Start);
    FMemo->setTextCursor(c);
}

void TSegmentTimeWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The setting follows the window; switched from program code it does not ask to hide it again.
    if (TOnOffAppleHandler* h = FState.Instrument.Acq.Handlers.TimeTable; h && h->GetValueForProgram())
        h->ChangeValueFromProgram(false);
}

// The owner counts only when the window is made; later calls reuse it. The report is loaded here
// because RefreshSegmentTimeWindow skips a hidden window, whose text may therefore be old.
TSegmentTimeWindow* ShowSegmentTimeWindow(TProgramState& st, QWidget* owner) {
    QPointer<TSegmentTimeWindow>& w = TimeWindow();
    if (!w) w = new TSegmentTimeWindow(st, owner);
    w->SetReport(st.Instrument.Segments.SegmentReport);
    w->show();
    w->raise();
    return w;
}

void RefreshSegmentTimeWindow(const std::string& report) {
    if (TSegmentTimeWindow* w = TimeWindow(); w && w->isVisible()) w->SetReport(report);
}

void HideSegmentTimeWindow() {
    if (TSegmentTimeWindow* w = TimeWindow()) w->hide();
}

// Deleting null does nothing, and the guarded pointer clears itself, so a later
// ShowSegmentTimeWindow makes a new window.
void FreeSegmentTimeWindow() { delete TimeWindow().data(); }

TSegmentTimeWindow* SegmentTimeWindow() { return TimeWindow(); }

// --- Segment finder -------------------------------------------------------------------------------------

TSegmentFinderDialog::TSegmentFinderDialog(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("SegmentFinder");
    setWindowTitle("Segment Finder ");
    // The session must exist before the labels, which take their first texts from it.
    FSession = std::make_unique<TSegmentFinderSession>(st);
    FIntro = new QLabel(Lines(FSession->IntroText()));
    FQuestion = new QLabel("Is the anomaly visible in the segments \nshown on the screen?");
    FStage = new QLabel(Q(FSession->Finder().StageText()));
    FYes = new QPushButton("Yes   (Y)");
    FNo = new QPushButton("No   (N)");
    FOk = new QPushButton("OK");
    FCancel = new QPushButton("Cancel");
    // Buttons in a QDialog are auto-default unless told otherwise, and the Enter key could then
    // give an answer by accident.
    for (QPushButton* b : {FYes, FNo, FOk, FCancel}) b->setAutoDefault(false);
    FOk->setEnabled(false);
    auto* answers = new QHBoxLayout;
    answers->addWidget(FYes);
    answers->addWidget(FNo);
    auto* close = new QHBoxLayout;
    close->addWidget(FStage);
    close->addStretch(1);
    close->addWidget(FOk);
    close->addWidget(FCancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(FIntro);
    all->addWidget(FQuestion);
    all->addLayout(answers);
    all->addLayout(close);

    connect(FYes, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(FNo, &QPushButton::clicked, this, [this] { Answer(false); });
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The overlay of a stage is built by the main window's timer: answers wait for it.
    FPoll.setInterval(20);
    connect(&FPoll, &QTimer::timeout, this, [this] { FSession->Poll(); });
    FPoll.start();
    // Started only when the search has found a segment: after 3 seconds the dialog closes as if OK
    // had been pressed.
    FAutoClose.setSingleShot(true);
    FAutoClose.setInterval(3000);
    connect(&FAutoClose, &QTimer::timeout, this, &QDialog::accept);
}

// Covers a dialog destroyed without passing through done(), for instance together with its parent:
// the search then ends as not accepted.
TSegmentFinderDialog::~TSegmentFinderDialog() {
    if (!FFinished) FSession->Finish(false);
}

// Y and N follow the state of their buttons, so they have no effect once a result is shown. Other
// keys go to QDialog, which lets Escape cancel.
void TSegmentFinderDialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Y:
            if (FYes->isEnabled()) Answer(true);
            return;
        case Qt::Key_N:
            if (FNo->isEnabled()) Answer(false);
            return;
        default: QDialog::keyPressEvent(e);
    }
}

// Polls once more before answering, so the session does not depend on the last 20 ms tick for its
// state.
void TSegmentFinderDialog::Answer(bool visible) {
    FSession->Poll();
    using O = TSegmentFinder::TOutcome;
    const O r = FSession->Answer(visible);
    const TSegmentFinder& f = FSession->Finder();
    switch (r) {
        case O::Ignored: return;
        // OK stays disabled, so the dialog can only be cancelled and the session finishes as not
        // accepted.
        case O::NoAnomaly:
            FQuestion->setText(Q(f.ResultText()));
            FQuestion->setStyleSheet("color: red;");
            FYes->setEnabled(false);
            FNo->setEnabled(false);
            return;
        case O::Found: {
            FQuestion->setText(Q(f.ResultText()));
            FQuestion->setStyleSheet("color: green; font-size: 12pt;");
            FYes->setEnabled(false);
            FNo->setEnabled(false);
            FOk->setEnabled(true);
            FOk->setFocus();
            FAutoClose.start();
            return;
        }
        case O::ShowRange: FStage->setText(Q(f.StageText())); return;
    }
}

// Both accept() and reject() end here. The flag is set first, so neither a second call nor the
// destructor finishes the session again.
void TSegmentFinderDialog::done(int r) {
    if (!FFinished) {
        FFinished = true;
        FPoll.stop();
        FAutoClose.stop();
        FSession->Finish(r == QDialog::Accepted);
        // With the dialog at (500, 300) and the main window at (200, 100), (300, 200) is kept; if
        // the main window is at (0, 50) next time, the finder opens at (300, 250).
        if (parentWidget()) FinderOffset() = pos() - parentWidget()->window()->pos();
    }
    QDialog::done(r);
}

void ShowSegmentFinder(TProgramState& st, QWidget* owner, bool modal) {
    // One search at a time: a second one would start from the range the first is narrowing.
    // A finder that has closed and only waits to be freed is none.
    static QPointer<TSegmentFinderDialog> open;
    if (open && open->isVisible()) {
        open->raise();
        return;
    }
    auto* dlg = new TSegmentFinderDialog(st, owner);
    open = dlg;
    if (owner && FinderOffset()) dlg->move(owner->window()->pos() + *FinderOffset());
    RunInstrumentDialog(dlg, modal);
}

}  // namespace zs::gui
