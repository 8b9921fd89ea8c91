/*
 * Lets the user pick an instrument model and confirm it, with or without a restart. The widgets
 * decide nothing themselves: a new choice goes to the logic object, and Refresh then shows the
 * restart label and enables both confirming buttons only while that object reports a pending
 * change.
 */
#include "gui/instrument/SelectModelDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"
#include "program/ProgramState.h"

namespace zs::gui {

TSelectModelofInstruments::TSelectModelofInstruments(TProgramState& st, QWidget* owner) : QDialog(owner), FLogic(st) {
    using Dlg = TSelectModelDialog;
    setObjectName("SelectModelofInstruments");
    setWindowTitle(Dlg::kCaption);

    FModels = new QComboBox(this);
    FModels->setObjectName("cbModels");
    MarkDataField(*FModels);
    for (const std::string& item : FLogic.Items()) FModels->addItem(Q(item));
    FModels->setCurrentIndex(FLogic.ChosenIndex());
    FRestartLabel = new QLabel(Dlg::kRestartLabel, this);
    FRestartLabel->setObjectName("lblRestart");
    // The label keeps its place while hidden, so the window does not jump.
    QSizePolicy keep = FRestartLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    FRestartLabel->setSizePolicy(keep);
    FOk = new QPushButton(Dlg::kOk, this);
    FOk->setObjectName("btnOK");
    FRestart = new QPushButton(Dlg::kRestartNow, this);
    FRestart->setObjectName("btnRestartNow");
    auto* cancel = new QPushButton(Dlg::kCancel, this);
    cancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {FOk, FRestart, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* all = new QVBoxLayout(this);
    all->addWidget(FModels);
    all->addWidget(FRestartLabel);
    all->addStretch(1);
    all->addLayout(buttons);

    Refresh();
    // Connected after the list is filled and its index set, so those steps do not reach Choose as
    // if the user had picked a model.
    connect(FModels, &QComboBox::currentIndexChanged, this, [this](int i) {
        FLogic.Choose(i);
        Refresh();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FOk, &QPushButton::clicked, this, [this] {
        // A false result keeps the window open, so the user can choose again or cancel; the
        // restart button works the same way.
        if (FLogic.Ok()) accept();
    });
    connect(FRestart, &QPushButton::clicked, this, [this] {
        if (FLogic.RestartNow()) accept();
    });
    resize(380, 150);
    TranslateLanguageForm(st, *this);
}

void TSelectModelofInstruments::Refresh() {
    FRestartLabel->setVisible(FLogic.ChangePending());
    FOk->setEnabled(FLogic.ChangePending());
    FRestart->setEnabled(FLogic.ChangePending());
}

// The dialog lives on the stack and exec() blocks until it closes, so each opening starts with
// fresh logic.
void ShowSelectModelDialog(QWidget* owner, TProgramState& st) { TSelectModelofInstruments(st, owner).exec(); }

}  // namespace zs::gui
