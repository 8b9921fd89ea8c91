/*
 * Builds a modal dialog around a Qt-free logic object: the widgets show its texts and hand the
 * picked row and button presses back to it. After a choice or a new startup setting, one lambda
 * rereads the texts and button states. A wish to switch is just noted while the dialog is open and
 * is carried out once exec() has returned.
 */
#include "gui/instrument/ChangeInstrumentDialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/core/QtText.h"
#include "instrument/ChangeInstrumentDialog.h"
#include "program/ProgramState.h"

namespace zs::gui {

void ShowChangeInstrumentDialog(QWidget* owner, TProgramState& st) {
    using Dlg = TChangeInstrumentDialog;
    // Declared before the dialog, so it is destroyed after it, and the lambdas below can hold it
    // by reference.
    Dlg logic(st);
    QDialog dlg(owner);
    dlg.setObjectName(Dlg::kName);
    dlg.setWindowTitle(Dlg::kCaption);

    auto* labels = new QGridLayout;
    auto* current = new QLabel(Q(logic.CurrentText()));
    auto* startup = new QLabel(Q(logic.StartupText()));
    auto* chosen = new QLabel;
    labels->addWidget(new QLabel(Dlg::kCurrentLabel), 0, 0);
    labels->addWidget(current, 0, 1);
    labels->addWidget(new QLabel(Dlg::kStartupLabel), 1, 0);
    labels->addWidget(startup, 1, 1);
    labels->addWidget(new QLabel(Dlg::kChosenLabel), 2, 0);
    labels->addWidget(chosen, 2, 1);
    labels->setColumnStretch(1, 1);

    auto* list = new QListWidget;
    list->setObjectName("ChooseInstrument");
    for (const std::string& item : logic.Items()) list->addItem(Q(item));

    auto* cancel = new QPushButton(Dlg::kCancel);
    auto* switchNow = new QPushButton(Dlg::kSwitchNow);
    auto* setAsStartup = new QPushButton(Dlg::kSetAsStartup);
    auto* shortcut = new QPushButton(Dlg::kCreateShortcut);
    auto* buttons = new QHBoxLayout;
    // Buttons in a QDialog are auto-default otherwise, and Enter in the list could press one of
    // them.
    for (QPushButton* b : {cancel, switchNow, setAsStartup, shortcut}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* all = new QVBoxLayout(&dlg);
    all->addLayout(labels);
    all->addWidget(new QLabel(Dlg::kListLabel));
    all->addWidget(list, 1);
    all->addLayout(buttons);

    // The current instrument's label is left out: it is filled once, above.
    auto refresh = [&] {
        startup->setText(Q(logic.StartupText()));
        chosen->setText(Q(logic.ChosenText()));
        switchNow->setEnabled(logic.SwitchNowEnabled());
        setAsStartup->setEnabled(logic.SetAsStartupEnabled());
        shortcut->setEnabled(logic.CreateShortcutEnabled());
    };
    // Sets the chosen text and the button states before the user has picked a row.
    refresh();

    bool doSwitch = false;
    // The list is unsorted and filled in the order of Items(), so a row number is also the index
    // of its item there.
    QObject::connect(list, &QListWidget::currentRowChanged, &dlg, [&](int row) {
        logic.Choose(row);
        refresh();
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, [&](QListWidgetItem* item) {
        logic.Choose(list->row(item));
        doSwitch = true;
        dlg.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    QObject::connect(switchNow, &QPushButton::clicked, &dlg, [&] {
        doSwitch = true;
        dlg.accept();
    });
    QObject::connect(setAsStartup, &QPushButton::clicked, &dlg, [&] {
        logic.SetAsStartup();
        refresh();
    });
    QObject::connect(shortcut, &QPushButton::clicked, &dlg, [&] { logic.CreateShortcut(); });

    dlg.resize(460, 380);
    dlg.exec();
    // The switch runs after the dialog is gone: it may show the connection dialogs.
    if (doSwitch) logic.SwitchNow();
}

}  // namespace zs::gui
