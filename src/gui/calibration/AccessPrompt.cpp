#include "gui/calibration/AccessPrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <string>

#include "calibration/AccessCodes.h"
#include "common/DialogService.h"
#include "common/ErrorLines.h"
#include "core/TextCommands.h"
#include "gui/core/FormTexts.h"
#include "gui/core/MainWindow.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// Takes the edit's text and leaves no copy behind: the edit is emptied (which drops its undo history
// too), and the buffer it shared with us is overwritten once the bytes are out.
std::string TakeTypedText(QLineEdit& edit) {
    QString text = edit.text();
    edit.setText(QString());
    QByteArray utf8 = text.toUtf8();
    std::string typed(utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!utf8.isEmpty()) explicit_bzero(utf8.data(), static_cast<size_t>(utf8.size()));
    // The edit holds its own empty text now, so data() does not detach: this is the typed buffer.
    if (!text.isEmpty()) explicit_bzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    return typed;
}

bool ShowAccess(TProgramState& st, TMainWindow* window, bool interactive, TAccessMode mode) {
    TAccessState& access = st.Calibration.Access;
    switch (BeginAccess(access, mode, !IsInstrumentConnected(st))) {
        case asGranted: return true;
        case asBeep: st.Env().DialogService().Beep(); return false;
        case asPrompt: break;
    }
    if (!interactive) {
        WriteToStderr("Adjustment Access needs its password, which a non-interactive run does not ask for");
        return false;
    }
    {
        TPasswordAccess prompt(st, window);
        prompt.SetProbeTestMode(mode == amProbeTest);
        if (window) prompt.move(window->pos() + QPoint(120, 100));
        prompt.exec();
    }
    // The menu entries' slots read the counters: a disabled entry stays so.
    if (window && AccessEntryDisabled(access, mode)) window->RefreshActions();
    return AccessGranted(access, mode);
}

}  // namespace

TPasswordAccess::TPasswordAccess(TProgramState& st, QWidget* owner)
    : QDialog(owner),
      FState(st),
      FPassEnter(new QLineEdit(this)),
      FOKBtn(new QPushButton("OK", this)),
      FCancBtn(new QPushButton("Cancel", this)),
      FFileProblem(new QLabel(this)) {
    setObjectName("PasswordAccess");
    setWindowTitle("Adjustment Access");
    setModal(true);
    FFileProblem->setObjectName("FileProblem");
    MarkDataField(*FFileProblem);  // says what is wrong with this installation, not a text of the form
    FFileProblem->setWordWrap(true);
    FFileProblem->setStyleSheet("color: #b00000");
    FFileProblem->hide();
    auto* label = new QLabel("Enter Password", this);
    FPassEnter->setObjectName("PassEnter");
    FPassEnter->setEchoMode(QLineEdit::Password);
    FPassEnter->setStyleSheet("lineedit-password-character: 42");  // "*"
    // Nothing typed here may reach a clipboard or an input method's memory.
    FPassEnter->setContextMenuPolicy(Qt::NoContextMenu);
    FPassEnter->setAttribute(Qt::WA_InputMethodEnabled, false);
    FPassEnter->setMinimumWidth(180);
    FOKBtn->setObjectName("OKBtn");
    FOKBtn->setDefault(true);
    FCancBtn->setObjectName("CancBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOKBtn);
    buttons->addWidget(FCancBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(FPassEnter);
    layout->addWidget(FFileProblem);
    layout->addLayout(buttons);
    connect(FOKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(FCancBtn, &QPushButton::clicked, this, &QDialog::reject);
    FPassEnter->setFocus();
    TranslateLanguageForm(st, *this);
    // Said before a try is spent: with a file that can't be used even the right code is refused.
    ShowFileProblem(AccessCodeFileProblem(FState.Calibration.Access));
}

void TPasswordAccess::ShowFileProblem(const std::string& problem) {
    const QString text = problem.empty() ? QString() : QString::fromStdString("No code can be accepted. " + problem);
    if (text == FFileProblem->text()) return;
    FFileProblem->setText(text);
    FFileProblem->setVisible(!text.isEmpty());
    if (!problem.empty()) WriteToStderr("Adjustment Access: " + problem);
    adjustSize();
}

void TPasswordAccess::OKBtnClick() {
    std::string typed = TakeTypedText(*FPassEnter);
    const TAccessTry t = TryAccessCode(FState.Calibration.Access, FProbeTestMode ? amProbeTest : amAdjustment, typed);
    WipeString(typed);
    ShowFileProblem(t.FileProblem);
    if (t.ClosePrompt) accept();
}

bool ShowAdjustmentAccess(TProgramState& st, TMainWindow* window, bool interactive) {
    return ShowAccess(st, window, interactive, amAdjustment);
}

bool ShowProbeTestAccess(TProgramState& st, TMainWindow* window, bool interactive) {
    return ShowAccess(st, window, interactive, amProbeTest);
}

void InstallAccessPrompts(TProgramState& st, std::function<TMainWindow*()> window, bool interactive) {
    MainWindowActions().GrantAdjustmentAccess = [interactive](TMainWindow& w, TProgramState& s) {
        return ShowAdjustmentAccess(s, &w, interactive);
    };
    TProgramState* p = &st;
    st.Calibration.Hooks.GrantProbeTestAccess = [p, window = std::move(window), interactive](TProgramState&) {
        return ShowProbeTestAccess(*p, window(), interactive);
    };
}

void RemoveAccessPrompts(TProgramState& st) {
    MainWindowActions().GrantAdjustmentAccess = nullptr;
    st.Calibration.Hooks.GrantProbeTestAccess = nullptr;
}

}  // namespace zs::gui
