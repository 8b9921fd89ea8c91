/*
 * Builds the modal dialogs for a failed connection from lists of texts and buttons, and returns
 * the choice as a number. The base constructor makes the labels and buttons and translates them;
 * the derived constructors then look buttons up by object name to hide one or make it the default.
 * A click ends the dialog through done() with that button's result, and RunStartDialog picks the
 * dialog by attempt number and hands the result on.
 */
#include "gui/core/StartDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/HelpAndAbout.h"
#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"

namespace zs::gui {

namespace {

// Passes through ReplaceProductName in the base constructor like the other lines, so the text
// shown may name another product.
const char* const kCannotConnect = "Cannot connect to the ZarnScope 5800.";

}  // namespace

TStartDialog::TStartDialog(TProgramState& st, QWidget* owner, const char* name, const std::vector<std::string>& texts,
                           const std::vector<TButton>& buttons)
    : QDialog(owner) {
    setObjectName(name);
    setWindowTitle("Initialization");
    setModal(true);
    auto* all = new QVBoxLayout(this);
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* label = new QLabel(Q(ReplaceProductName(texts[i])), this);
        label->setObjectName(QString("Label%1").arg(i + 1));
        all->addWidget(label);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const TButton& b : buttons) {
        auto* button = new QPushButton(Q(ReplaceProductName(b.Caption)), this);
        button->setObjectName(b.Name);
        // Enter then presses only a button made the default, which TDialog1 alone does, for Demo.
        button->setAutoDefault(false);
        // Copied for the handler, which runs long after the loop variable `b` is gone.
        const int result = b.Result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(button);
    }
    all->addSpacing(8);
    all->addLayout(row);
    TranslateLanguageForm(st, *this);
}

TDialog1::TDialog1(TProgramState& st, QWidget* owner, bool retry)
    : TStartDialog(st, owner, "Dialog1", {kCannotConnect, "How do you want to continue your work?"},
                   {{"YesBtn", "With ZarnScope 5800", kStartWithInstrument},
                    {"DemoBtn", "Demo", kStartDemo},
                    {"ExitBtn", "Exit", kStartExit}}) {
    // Hidden rather than left out, so the button list and the translation are the same with and
    // without a retry.
    if (QWidget* yes = findChild<QWidget*>("YesBtn"); yes && !retry) yes->hide();
    if (auto* demo = findChild<QPushButton*>("DemoBtn")) demo->setDefault(true);
}

TDialog2::TDialog2(TProgramState& st, QWidget* owner, bool retry)
    : TStartDialog(st, owner, "Dialog2",
                   {kCannotConnect, "Please check:", "1. Is the ZarnScope 5800 connected to PC via USB or LAN ports?",
                    "2. Is the ZarnScope 5800 turned ON?", "3. Is the ZarnScope 5800 is not used by another SW?"},
                   {{"YesBtn", "Yes", kStartWithInstrument}, {"ExitBtn", "Exit", kStartExit}}) {
    if (QWidget* yes = findChild<QWidget*>("YesBtn"); yes && !retry) yes->hide();
}

TDialog3::TDialog3(TProgramState& st, QWidget* owner)
    : TStartDialog(st, owner, "Dialog3", {kCannotConnect}, {{"ExitBtn", "Exit", kStartExit}}) {}

// An attempt other than 1 or 2 gets the dialog that can only end, where canRetry plays no part.
int RunStartDialog(TProgramState& st, QWidget* owner, int attempt, bool canRetry) {
    if (attempt == 1) return TDialog1(st, owner, canRetry).exec();
    if (attempt == 2) return TDialog2(st, owner, canRetry).exec();
    return TDialog3(st, owner).exec();
}

}  // namespace zs::gui
