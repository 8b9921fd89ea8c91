#include "gui/signal/ValueListWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "gui/core/QtText.h"
#include "program/ProgramState.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/BitRateList.h"
#include "signal/PatternLengthList.h"
#include "signal/PatternSearch.h"

namespace zs::gui {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

void CentreOn(QWidget* w, QWidget* owner) {
    if (!owner) return;
    const QRect r = owner->frameGeometry();
    w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

TValueListWindow::TValueListWindow(TSortedValueListDialog& logic, const char* caption, bool simple, QWidget* parent)
    : QDialog(parent), FLogic(logic) {
    setObjectName(simple ? "dlgBitRateList" : "frmPatternLengthList");
    setWindowTitle(QString::fromUtf8(caption));
    setModal(true);
    auto* grid = new QGridLayout(this);
    FLabel1 = new QLabel(this);
    FLabel1->setObjectName("Label1");
    grid->addWidget(FLabel1, 0, 0, 1, 2);
    int row = 1;
    if (simple) {
        FEdit = new QLineEdit(this);
        FEdit->setObjectName("cbBitRate");
        FList = new QListWidget(this);
        FList->setObjectName("cbBitRateList");
        grid->addWidget(FEdit, row++, 0);
        grid->addWidget(FList, row, 0, 6, 1);
        connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& t) { TextEdited(t); });
        connect(FList, &QListWidget::currentRowChanged, this, [this](int r) { RowChosen(r); });
    } else {
        FCombo = new QComboBox(this);
        FCombo->setObjectName("cbPatternLength");
        FCombo->setEditable(true);
        FCombo->setInsertPolicy(QComboBox::NoInsert);
        grid->addWidget(FCombo, row, 0, 1, 1);
        connect(FCombo, &QComboBox::editTextChanged, this, [this](const QString& t) { TextEdited(t); });
        connect(FCombo, qOverload<int>(&QComboBox::activated), this, [this](int r) { RowChosen(r); });
    }
    FLabel2 = new QLabel(this);
    FLabel2->setObjectName("Label2");
    grid->addWidget(FLabel2, simple ? 8 : 2, 0);

    TSortedValueListDialog& l = logic;
    const struct {
        const char* name;
        const char* text;
        std::function<void()> what;
    } buttons[] = {{"pbAdd", "Add", [&l] { l.Add(); }},
                   {"pbAddTypical", "Add Typical", [&l] { l.AddTypical(); }},
                   {"pbDelete", "Delete", [&l] { l.Delete(); }},
                   {"pbDeleteAll", "Delete All", [&l] { l.DeleteAll(); }}};
    int r = 1;
    for (const auto& b : buttons) {
        QPushButton* w = MakeButton(this, b.name, b.text);
        connect(w, &QPushButton::clicked, this, [this, what = b.what] {
            what();
            Refresh();
        });
        grid->addWidget(w, r++, 1);
    }
    QPushButton* ok = MakeButton(this, "pbOK", "OK");
    ok->setDefault(true);
    QPushButton* cancel = MakeButton(this, "pbCancel", "Cancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(ok, r++, 1);
    grid->addWidget(cancel, r, 1);
    resize(simple ? 380 : 400, simple ? 300 : 190);
}

QPushButton* TValueListWindow::Button(const char* objectName) const { return findChild<QPushButton*>(objectName); }

void TValueListWindow::Refresh() {
    FRefreshing = true;
    if (Label1Text) FLabel1->setText(Q(Label1Text()));
    FLabel2->setText(Label2Text ? Q(Label2Text()) : QString());
    FLabel2->setVisible(static_cast<bool>(Label2Text));
    QStringList items;
    for (const std::string& i : FLogic.Items()) items << Q(i);
    const QString text = Q(FLogic.EditText());
    if (FList) {
        QStringList shown;
        for (int i = 0; i < FList->count(); ++i) shown << FList->item(i)->text();
        if (shown != items) {
            FList->clear();
            FList->addItems(items);
        }
        FList->setCurrentRow(FLogic.Selected());
        if (FEdit->text() != text) FEdit->setText(text);
    } else {
        QStringList shown;
        for (int i = 0; i < FCombo->count(); ++i) shown << FCombo->itemText(i);
        if (shown != items) {
            FCombo->clear();
            FCombo->addItems(items);
        }
        FCombo->setCurrentIndex(FLogic.Selected());
        if (FCombo->currentText() != text) FCombo->setEditText(text);
    }
    Button("pbAdd")->setEnabled(FLogic.AddEnabled());
    Button("pbDelete")->setEnabled(FLogic.DeleteEnabled());
    Button("pbAddTypical")->setEnabled(!AddTypicalEnabled || AddTypicalEnabled());
    FRefreshing = false;
}

void TValueListWindow::TextEdited(const QString& text) {
    if (FRefreshing) return;
    FLogic.SetEditText(text.toStdString());
    FRefreshing = true;
    Button("pbAdd")->setEnabled(FLogic.AddEnabled());
    Button("pbDelete")->setEnabled(FLogic.DeleteEnabled());
    FRefreshing = false;
}

void TValueListWindow::RowChosen(int row) {
    if (FRefreshing || row < 0) return;
    FLogic.SelectItem(row);
    Refresh();
}

// --- The pattern search ---------------------------------------------------------------------------------------

TFindPatternWindow::TFindPatternWindow(TFindPatternTrig& search, QWidget* parent) : QDialog(parent), FSearch(search) {
    setObjectName("frmFindPatternTrig");
    setWindowTitle(QString::fromUtf8(TFindPatternTrig::kCaption));
    setModal(true);
    auto* grid = new QGridLayout(this);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName("ProgressBar1");
    FProgress->setRange(0, 100);
    grid->addWidget(FProgress, 0, 0);
    resize(320, 60);
    if (parent) move(parent->frameGeometry().topLeft() + QPoint(229, 49));
    auto* timer = new QTimer(this);
    timer->setInterval(30);
    connect(timer, &QTimer::timeout, this, [this] { Follow(); });
    timer->start();
}

void TFindPatternWindow::Follow() {
    FProgress->setValue(FSearch.ProgressPercent());
    if (!FSearch.Closed()) return;
    if (FSearch.Result() == frOk)
        accept();
    else
        QDialog::reject();
}

void TFindPatternWindow::reject() {
    // Closed by the user: the search is cancelled.
    FSearch.Close(frCancel);
    QDialog::reject();
}

// --- The hooks ------------------------------------------------------------------------------------------------

void InstallValueListWindows(TProgramState& st, std::function<QWidget*()> mainWindow) {
    TAcqSettingsHooks& h = *st.Signal.AcqHooks;
    TProgramState* p = &st;
    h.Window.RunBitRateListDialog = [p, mainWindow](TBitRateListDialog& logic) {
        TValueListWindow w(logic, "Bit Rate List", true, mainWindow ? mainWindow() : nullptr);
        w.Label1Text = [&logic] { return logic.Label1(); };
        w.Label2Text = [&logic] { return logic.Label2(); };
        w.AddTypicalEnabled = [&logic] { return logic.AddTypicalEnabled(); };
        w.Refresh();
        CentreOn(&w, w.parentWidget());
        (void)p;
        return w.exec() == QDialog::Accepted;
    };
    h.Window.RunPatternLengthListDialog = [mainWindow](TPatternLengthListDialog& logic) {
        TValueListWindow w(logic, "Pattern Length List", false, mainWindow ? mainWindow() : nullptr);
        w.Label1Text = [] { return std::string(TPatternLengthListDialog::kLabel); };
        w.Refresh();
        CentreOn(&w, w.parentWidget());
        return w.exec() == QDialog::Accepted;
    };
    h.PatternSearch.RunFindPatternForm = [mainWindow](TFindPatternTrig& search) {
        TFindPatternWindow w(search, mainWindow ? mainWindow() : nullptr);
        w.exec();
    };
}

void RemoveValueListWindows(TProgramState& st) {
    TAcqSettingsHooks& h = *st.Signal.AcqHooks;
    h.Window.RunBitRateListDialog = nullptr;
    h.Window.RunPatternLengthListDialog = nullptr;
    h.PatternSearch.RunFindPatternForm = nullptr;
}

}  // namespace zs::gui
