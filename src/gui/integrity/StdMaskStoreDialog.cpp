/*
 * Lays out a modal form with three labelled fields above a row with Save and Cancel. Save accepts
 * and Cancel rejects the dialog; nothing is stored or checked here, so the result code is what the
 * buttons deliver.
 */
#include "gui/integrity/StdMaskStoreDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/core/FormTexts.h"

namespace zs::gui {

TfrmStdMaskStoreDlg::TfrmStdMaskStoreDlg(TProgramState& st, QWidget* owner) : QDialog(owner) {
    setObjectName("frmStdMaskStoreDlg");
    setWindowTitle("Save as Standard Mask");
    setModal(true);
    auto* grid = new QGridLayout;
    // Adds one line to the grid, caption in column 0 and field in column 1. The object name goes
    // to the label; the fields get theirs separately.
    auto row = [this, grid](int r, const char* name, const char* caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(name);
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
    };
    FName = new QLineEdit(this);
    FName->setObjectName("edMaskName");
    FBitRate = new QLineEdit(this);
    FBitRate->setObjectName("edBitRate");
    FStandard = new QComboBox(this);
    FStandard->setObjectName("cbStandard");
    MarkDataField(*FStandard);
    row(0, "lblMaskName", "Mask Name:", FName);
    row(1, "lblBitRate", "Bit Rate:", FBitRate);
    row(2, "lblStandard", "Standard:", FStandard);
    auto* save = new QPushButton("Save", this);
    save->setObjectName("btnSave");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    // The stretch in front pushes both buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);
    // Runs last, when the title, labels and buttons it may translate exist.
    TranslateLanguageForm(st, *this);
}

}  // namespace zs::gui
