/*
 * Turns button clicks into calls of the ProbeTest functions and appends the texts they give to a
 * memo. Answers arrive through callbacks that can outlive the window, so these hold a guarded
 * pointer and drop the answer once the window is gone. The series of readings is a loop between
 * timer and callback: a tick stops the timer and asks for the codes, and their arrival writes the
 * text and starts the timer again until the series is done. A hook and a main window action,
 * installed and removed together, lead to the window.
 */
#include "gui/calibration/ProbeTestWindow.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "gui/core/MainWindow.h"
#include "gui/core/QtText.h"
#include "program/ProgramState.h"

namespace zs::gui {

TfrmTestProbe::TfrmTestProbe(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("frmTestProbe");
    setWindowTitle("Probe Test");
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("Memo1");
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FMemo->setMinimumSize(900, 420);

    // Makes a push button that Button() can find by its name. A button in a QDialog is
    // auto-default unless told otherwise, and Enter could then press it; here this is switched
    // off.
    auto button = [this](const char* name, const QString& caption, auto&& action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    // The button actions keep this reference, so the program state must outlive the window.
    TCalibrationTier& cal = st;
    // The module's answers come into the memo as they come; the window and the clients go on meanwhile.
    auto write = [this] {
        QPointer<TfrmTestProbe> self(this);
        return [self](const std::string& text) {
            if (self) self->Write(text);
        };
    };
    QPushButton* readId = button("btnReadId", "Clear && Read ID", [this, &cal, write] {
        FMemo->clear();
        ProbeTestReadId(cal, write());
    });
    QPushButton* startBtn = button("btnStart", QString("Start %1").arg(kProbeTestReadings), [this] {
        if (FTimer3.isActive()) return;
        Write(ProbeTestStartText(FSession));
        FTimer3.start();
    });
    QPushButton* alarm = button("btnGetAlarm", "Get Alarm", [&cal, write] { ProbeTestGetAlarm(cal, write()); });
    QPushButton* codes = button("btnAdcCodes", "ADC Codes", [&cal, write] { ProbeTestAdcCodes(cal, write()); });
    QPushButton* frames = button("btnSetFrames", "Set Frames", [this, &cal] { Write(ProbeTestSetFrames(cal)); });
    QPushButton* copy = button("btnCopy", "Copy", [this] {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(FMemo->toPlainText());
    });
    QPushButton* exit = button("btnExit", "Exit", [this] { close(); });

    FSupply = new QCheckBox("+12 V", this);
    FSupply->setObjectName("chk12V");
    // Shows the stored supply state without switching anything: the connection below is to
    // clicked, which setChecked does not emit.
    FSupply->setChecked(st.Calibration.FrontPanel.Supply12V);
    connect(FSupply, &QCheckBox::clicked, this, [&cal](bool on) { ProbeTestSetSupply(cal, on); });

    FTimer3.setObjectName("Timer3");
    // The 10 ms run from one answer to the next request, not from request to request: if the
    // answers take 50 ms, the readings follow each other about every 60 ms.
    FTimer3.setInterval(10);
    FTimer3.setSingleShot(false);
    connect(&FTimer3, &QTimer::timeout, this, [this] { OnTick(); });

    auto* buttons = new QGridLayout;
    // The six controls take columns 0 to 5, the empty column 6 stretches, and Copy and Exit are
    // pushed to the right edge in columns 7 and 8.
    int column = 0;
    for (QWidget* w : {static_cast<QWidget*>(readId), static_cast<QWidget*>(startBtn), static_cast<QWidget*>(alarm),
                       static_cast<QWidget*>(codes), static_cast<QWidget*>(frames), static_cast<QWidget*>(FSupply)})
        buttons->addWidget(w, 0, column++);
    buttons->setColumnStretch(column++, 1);
    buttons->addWidget(copy, 0, column++);
    buttons->addWidget(exit, 0, column);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FMemo, 1);
    layout->addLayout(buttons);
}

// Gives nullptr for an unknown name. The search covers direct children only, which is enough
// because the buttons are made with the dialog as parent.
QPushButton* TfrmTestProbe::Button(const char* objectName) const {
    return findChild<QPushButton*>(objectName, Qt::FindDirectChildrenOnly);
}

void TfrmTestProbe::Write(const std::string& text) {
    // Text is inserted at the cursor, which the user may have moved or used to select text; going
    // to the end first makes it append and drops the selection. The second move keeps the newest
    // text in view.
    FMemo->moveCursor(QTextCursor::End);
    // The texts' lines end in CR LF (the statistics header in CR CR LF): shown, each is one line break.
    FMemo->insertPlainText(Q(text).remove('\r'));
    FMemo->moveCursor(QTextCursor::End);
}

void TfrmTestProbe::OnTick() {
    // The timer repeats, so without this stop it would ask for further readings while the answers
    // to this one are still on their way.
    FTimer3.stop();
    // The next reading follows once this one's answers have come (and the window is still there).
    QPointer<TfrmTestProbe> self(this);
    ProbeTestReadCodes(FState, [self](const std::string& a, const std::string& b) {
        if (!self) return;
        bool done = false;
        self->Write(ProbeTestTick(self->FSession, a, b, done));
        if (!done) self->FTimer3.start();
    });
}

bool ProbeTestAccessGranted(TProgramState& st) {
    if (st.Calibration.Hooks.GrantProbeTestAccess) return st.Calibration.Hooks.GrantProbeTestAccess(st);
    return st.Core.Link.CurrentInterface.IsDemo();
}

bool RunProbeTest(TProgramState& st) {
    if (!ProbeTestAccessGranted(st)) return false;
    ShowProbeTestWindow(st);
    return true;
}

void InstallProbeTestWindow(TProgramState& st, std::function<QWidget*()> owner, bool interactive) {
    TProgramState* p = &st;
    // The hook keeps a pointer to the program state, which must stay alive until the hook is
    // removed. The owner is asked at each showing, not at installation, and an empty function
    // gives a window without a parent.
    st.Calibration.Hooks.ShowProbeTestWindowModal = [p, owner, interactive] {
        auto* w = new TfrmTestProbe(*p, owner ? owner() : nullptr);
        if (!interactive) {
            // Nothing waits without interaction: the window stays open until it is closed.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
            return;
        }
        // exec() returns when the dialog is closed; this path does not set delete-on-close, so the
        // window is deleted by hand.
        w->exec();
        delete w;
    };
    MainWindowActions().ProbeTest = [](TMainWindow&, TProgramState& s) { RunProbeTest(s); };
}

void RemoveProbeTestWindow(TProgramState& st) {
    st.Calibration.Hooks.ShowProbeTestWindowModal = nullptr;
    MainWindowActions().ProbeTest = nullptr;
}

}  // namespace zs::gui
