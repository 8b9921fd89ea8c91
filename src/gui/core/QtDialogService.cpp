/*
 * Puts messages and questions on the screen as Qt boxes and turns the pressed button into a
 * number. ShowMessage makes its checks in a fixed order: refusing sends the text to stderr, a box
 * already showing the text ends the call, and only then does the callback choose between a box
 * that blocks and one left open. Ask and ShowDlgQevForm block in a nested event loop, so timers
 * and other events still run before they return.
 */
#include "gui/core/QtDialogService.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ErrorLines.h"

namespace zs::gui {

void TQtDialogService::ShowMessage(const std::string& text) {
    if (FRefusing) {
        // Nobody waits for it now, but the text is kept.
        WriteToStderr(text);
        return;
    }
    const QString message = QString::fromStdString(text);
    // A message whose box is open still (a waiting one included: the loop runs on under it) is on the
    // screen already.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The cast gives null for other kinds of window, and the icon test keeps a question with
        // the same text from suppressing the message.
        auto* open = qobject_cast<QMessageBox*>(w);
        if (open && open->isVisible() && open->icon() == QMessageBox::Information && open->text() == message) return;
    }
    // With no callback set, the message waits for its OK.
    if (!FShowWithoutWaiting || !FShowWithoutWaiting()) {
        QMessageBox::information(FOwner, QApplication::applicationName(), message);
        return;
    }
    // This box must outlive the call, so it is made on the heap: open() returns at once, and
    // closing the box deletes it.
    auto* box =
        new QMessageBox(QMessageBox::Information, QApplication::applicationName(), message, QMessageBox::Ok, FOwner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

int TQtDialogService::Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                          int defaultButton) {
    if (FRefusing) return -1;
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, FOwner);
    std::vector<QPushButton*> added;
    for (const std::string& b : buttons)
        added.push_back(box.addButton(QString::fromStdString(b), QMessageBox::ActionRole));
    // An index outside the list, such as -1, leaves the default button to Qt.
    if (defaultButton >= 0 && defaultButton < static_cast<int>(added.size()))
        box.setDefaultButton(added[static_cast<size_t>(defaultButton)]);
    box.exec();
    // The answer is the position in `buttons`, so the second caption gives 1; -1 means that none
    // of them was clicked.
    for (size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i]) return static_cast<int>(i);
    return -1;
}

void TQtDialogService::Beep() { QApplication::beep(); }

void TNonInteractiveDesktopDialogs::Beep() { QApplication::beep(); }

int ShowDlgQevForm(QWidget* owner, const TDlgQevRequest& r) {
    QDialog dlg(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dlg.setWindowTitle(QString::fromStdString(r.Title));
    dlg.resize(495, 220);
    auto* top = new QHBoxLayout;
    if (r.ShowMark) {
        auto* mark = new QLabel("!");
        mark->setStyleSheet("color: red; font: bold 128px 'Arial';");
        top->addWidget(mark);
    }
    auto* text = new QLabel(QString::fromStdString(r.Text));
    text->setWordWrap(true);
    if (r.ShowMark) text->setStyleSheet("color: navy; font: bold 13px 'Arial';");
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    // Shares its index with b, r.Captions and r.Layout.Visible, so the three must keep the same
    // order.
    static constexpr int kResults[3] = {kMrIgnore, kMrOk, kMrCancel};
    // Stays at this value unless a click handler writes it; the handlers may hold references to
    // locals because exec() returns before these go.
    int result = kMrCancel;
    std::array<QPushButton*, 3> b{};
    for (size_t i = 0; i < 3; ++i) {
        b[i] = new QPushButton(QString::fromStdString(r.Captions[i]));
        b[i]->setVisible(r.Layout.Visible[i]);
        b[i]->setAutoDefault(false);
        QObject::connect(b[i], &QPushButton::clicked, &dlg, [&dlg, &result, i] {
            result = kResults[i];
            dlg.accept();
        });
        buttons->addWidget(b[i]);
    }
    if (r.Layout.HasDefaultButton) b[1]->setDefault(true);
    auto* all = new QVBoxLayout(&dlg);
    all->addLayout(top, 1);
    all->addLayout(buttons);
    // ActiveButton counts from 1: 2 focuses b[1], while 0 or less leaves the focus to Qt.
    if (r.Layout.ActiveButton > 0) b[static_cast<size_t>(r.Layout.ActiveButton - 1)]->setFocus();
    dlg.exec();  // Escape and the close box give the right button's result
    return result;
}

}  // namespace zs::gui
