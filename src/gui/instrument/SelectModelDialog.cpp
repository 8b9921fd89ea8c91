#include "gui/instrument/SelectModelDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/core/QtText.h"
#include "instrument/SelectModelDialog.h"
#include "program/ProgramState.h"

namespace zs::gui {

void ShowSelectModelDialog(QWidget* owner, TProgramState& st) {
    using Dlg = TSelectModelDialog;
    Dlg logic(st);
    QDialog dlg(owner);
    dlg.setWindowTitle(Dlg::kCaption);

    auto* models = new QComboBox;
    for (const std::string& item : logic.Items()) models->addItem(Q(item));
    models->setCurrentIndex(logic.ChosenIndex());
    auto* restartLabel = new QLabel(Dlg::kRestartLabel);
    // The label keeps its place while hidden, so the window does not jump.
    QSizePolicy keep = restartLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    restartLabel->setSizePolicy(keep);
    auto* ok = new QPushButton(Dlg::kOk);
    auto* restart = new QPushButton(Dlg::kRestartNow);
    auto* cancel = new QPushButton(Dlg::kCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {ok, restart, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* all = new QVBoxLayout(&dlg);
    all->addWidget(models);
    all->addWidget(restartLabel);
    all->addStretch(1);
    all->addLayout(buttons);

    auto refresh = [&] {
        restartLabel->setVisible(logic.ChangePending());
        ok->setEnabled(logic.ChangePending());
        restart->setEnabled(logic.ChangePending());
    };
    refresh();
    QObject::connect(models, &QComboBox::currentIndexChanged, &dlg, [&](int i) {
        logic.Choose(i);
        refresh();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        if (logic.Ok()) dlg.accept();
    });
    QObject::connect(restart, &QPushButton::clicked, &dlg, [&] {
        if (logic.RestartNow()) dlg.accept();
    });
    dlg.resize(380, 150);
    dlg.exec();
}

}  // namespace zs::gui
