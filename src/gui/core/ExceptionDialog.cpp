/*
 * Builds a dialog with an error message and a stack trace that stays hidden until asked for, and
 * reports whether the user chose to end the program. Both choices close it with accept(), so the
 * result code does not tell them apart; FTerminateChosen does. ShowExceptionDialog runs it between
 * setting and restoring the flag that suspends the acquisition.
 */
#include "gui/core/ExceptionDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "core/HelpAndAbout.h"
#include "gui/core/QtText.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {
constexpr int kWidth = 903, kMainHeight = 129, kDetailsHeight = 300;
}

TExceptionDialog::TExceptionDialog(const std::string& message, const std::string& stackTrace, QWidget* owner)
    : QDialog(owner) {
    setObjectName("ExceptionDialog");
    setWindowTitle(QApplication::applicationName().isEmpty() ? QString("Tavik IV") : QApplication::applicationName());
    setProperty("helpContext", kHelpExceptionDialog);
    auto* layout = new QVBoxLayout(this);
    auto* main = new QWidget(this);
    // The upper part keeps its 117 pixels, so height gained when the details open goes to their
    // panel.
    main->setFixedHeight(kMainHeight - 12);
    auto* top = new QHBoxLayout(main);
    auto* icon = new QLabel(main);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    FMessage = new QLabel(Q(ExceptionMessageText(message)), main);
    FMessage->setObjectName("ExceptionMessage");
    FMessage->setWordWrap(true);
    FMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(FMessage, 1);
    auto* buttons = new QVBoxLayout;
    FContinue = new QPushButton("Continue", main);
    FTerminate = new QPushButton("Terminate Application", main);
    FDetailsButton = new QPushButton("Details...", main);
    FContinue->setDefault(true);
    buttons->addWidget(FContinue);
    buttons->addWidget(FTerminate);
    buttons->addWidget(FDetailsButton);
    buttons->addStretch(1);
    top->addLayout(buttons);
    layout->addWidget(main);
    FDetailsPanel = new QWidget(this);
    auto* dl = new QVBoxLayout(FDetailsPanel);
    dl->setContentsMargins(0, 0, 0, 0);
    FDetails = new QPlainTextEdit(Q(ExceptionDetailsText(stackTrace)), FDetailsPanel);
    FDetails->setObjectName("ExceptionDetails");
    FDetails->setReadOnly(true);
    FDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    dl->addWidget(FDetails);
    FDetailsPanel->hide();
    layout->addWidget(FDetailsPanel, 1);
    resize(kWidth, kMainHeight);
    connect(FContinue, &QPushButton::clicked, this, [this] { accept(); });
    connect(FTerminate, &QPushButton::clicked, this, [this] {
        // Must be set before the dialog closes, as the caller reads it after exec(). Esc and the
        // close box leave it false, which means continue.
        FTerminateChosen = true;
        accept();
    });
    connect(FDetailsButton, &QPushButton::clicked, this, [this] { ShowDetails(); });
    // Needs the size set above. With an owner of 1000 x 800 at (100, 100) the centres are (599,
    // 499) and (451, 64), so the dialog goes to (148, 435).
    if (owner) move(owner->geometry().center() - rect().center());
}

// Works one way and once: the button is disabled because a second press would add another 300
// pixels. From the initial 129 the height becomes 429.
void TExceptionDialog::ShowDetails() {
    FDetailsButton->setEnabled(false);
    FDetailsPanel->show();
    resize(width(), height() + kDetailsHeight);
}

bool ShowExceptionDialog(TProgramState& st, QWidget* owner, const std::string& message, const std::string& stackTrace) {
    bool& suspended = st.Core.MainWindow.AcquisitionSuspended;
    // exec() runs its own event loop, so timers go on firing while the dialog is open; the flag is
    // what holds the acquisition. Keeping the old value means that a hold already set before the
    // call, say by an outer dialog, is not released here.
    const bool old = suspended;
    suspended = true;
    bool terminate = false;
    {
        // The inner block destroys the dialog before the hold is put back, so the choice is copied
        // out first.
        TExceptionDialog dlg(message, stackTrace, owner);
        dlg.exec();
        terminate = dlg.TerminateChosen();
    }
    suspended = old;
    return terminate;
}

}  // namespace zs::gui
