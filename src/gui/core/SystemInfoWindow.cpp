/*
 * Shows the instrument's data in a modal window and keeps the temperature current while it is
 * open. The constructor builds one row per entry of kFields, and UpdateInfo later finds the value
 * labels by those names and fills them from a fresh view of the program state. A timer, started
 * when the window is shown and stopped when it closes, calls RefreshTemperature. Saving a report
 * disables OK, and done() reads that state to refuse closing, so the button also serves as the
 * busy flag.
 */
#include "gui/core/SystemInfoWindow.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/DialogService.h"
#include "core/HelpAndAbout.h"
#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"
#include "gui/instrument/SelectModelDialog.h"
#include "program/ProgramState.h"
#include "program/SystemInfo.h"

namespace zs::gui {

namespace {

// The window made last, for OpenSysInfoWindow; null while there is none.
QPointer<TSysInfoFrm> gOpen;

struct TFieldName {
    const char* Name;
    const char* Caption;
};
// Name becomes the value label's object name, and with "lbl" in front the caption's. UpdateInfo
// and RefreshTemperature use the result of Field() without a null test, so a name they ask for
// must stay in this table.
const TFieldName kFields[] = {
    {"Model", "Model:"},
    {"Options", "Options:"},
    {"Year", "Year:"},
    {"SerialNumber", "Serial Number:"},
    {"FpgaVersion", "FPGA FW Version:"},
    {"FwVersion", "FW Version:"},
    {"SwVersion", "SW Version:"},
    {"Interface", "Current Interface:"},
    {"Temperature", "Temperature:"},
};

}  // namespace

TSysInfoFrm::TSysInfoFrm(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("SysInfoFrm");
    setWindowTitle("Instrument Info");
    setProperty("helpContext", kHelpSystemInfo);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const TFieldName& f : kFields) {
        auto* caption = new QLabel(f.Caption, this);
        caption->setObjectName(QString("lbl") + f.Name);
        auto* value = new QLabel(this);
        value->setObjectName(f.Name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        MarkDataField(*value);
        form->addRow(caption, value);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    FChangeModel = new QPushButton("Change Model", this);
    FChangeModel->setObjectName("btnChangeModel");
    FComments = new QPushButton("Comments", this);
    FComments->setObjectName("btnComments");
    FSave = new QPushButton("Save Info File", this);
    FSave->setObjectName("btnSaveInfo");
    FOk = new QPushButton("OK", this);
    FOk->setObjectName("btnOK");
    FOk->setDefault(true);
    buttons->addWidget(FChangeModel);
    buttons->addWidget(FComments);
    buttons->addWidget(FSave);
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    layout->addLayout(buttons);
    connect(FOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(FComments, &QPushButton::clicked, this, [this] {
        FState.Env().DialogService().ShowMessage(
            SysInfoCommentsText(FState, QCoreApplication::applicationFilePath().toStdString()));
    });
    connect(FSave, &QPushButton::clicked, this, [this] {
        // The report goes on with the instrument's answers while the window and the clients go on: OK and
        // Save wait for it, so the window is not closed by OK in the middle of it, nor a second report begun.
        QPointer<TSysInfoFrm> self(this);
        // Holds the window by QPointer, as the report's callback may come after the window is
        // gone; it then does nothing.
        auto enable = [self](bool on) {
            if (!self) return;
            self->FOk->setEnabled(on);
            self->FSave->setEnabled(on);
        };
        enable(false);
        try {
            // The callback's flag is ignored: the buttons come back however the report ended.
            SaveInfoFile(FState, [enable](bool) { enable(true); });
        } catch (...) {
            // An exception may mean that the callback never comes, and without this the window
            // could no longer be closed.
            enable(true);
            throw;
        }
    });
    connect(FChangeModel, &QPushButton::clicked, this, [this] {
        ShowSelectModelDialog(this, FState);
        // The choice may have changed what the fields show, so they are read again.
        UpdateInfo();
    });
    FTemperatureTimer.setInterval(300);
    connect(&FTemperatureTimer, &QTimer::timeout, this, [this] { RefreshTemperature(); });
    gOpen = this;
    TranslateLanguageForm(st, *this);
    // Needs the labels and FChangeModel, so it comes after they are made.
    UpdateInfo();
}

TSysInfoFrm::~TSysInfoFrm() {
    // Cleared only if it still points here, as a newer window may have taken the place. Doing it
    // now keeps OpenSysInfoWindow from giving out a window that is half destroyed.
    if (gOpen == this) gOpen = nullptr;
}

QLabel* TSysInfoFrm::Field(const char* name) const { return findChild<QLabel*>(name); }

void TSysInfoFrm::UpdateInfo() {
    const TSysInfoView v = MakeSysInfoView(FState);
    Field("Model")->setText(Q(v.Model));
    Field("Options")->setText(Q(v.Options));
    Field("Year")->setText(Q(v.Year));
    Field("SerialNumber")->setText(Q(v.SerialNumber));
    Field("FpgaVersion")->setText(Q(v.FpgaVersion));
    Field("FwVersion")->setText(Q(v.FwVersion));
    Field("SwVersion")->setText(Q(v.SwVersion));
    Field("Interface")->setText(Q(v.Interface));
    FChangeModel->setVisible(v.ChangeModelVisible);
    RefreshTemperature();
}

void TSysInfoFrm::RefreshTemperature() {
    std::string t;
    // The reading is made in steps, with FTemperatureRead keeping its state from one tick to the
    // next. Until a step returns true with a text, the label keeps its last value.
    if (StepTemperatureText(FState, FTemperatureRead, t) && !t.empty()) Field("Temperature")->setText(Q(t));
}

void TSysInfoFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FOk->setFocus();
    FTemperatureTimer.start();
}

// The window closes only while OK is enabled (not in the middle of writing a report).
void TSysInfoFrm::done(int r) {
    // Accept, Escape and the close box all arrive here through QDialog, so this one test holds
    // each of them back.
    if (!FOk->isEnabled()) return;
    FTemperatureTimer.stop();
    QDialog::done(r);
}

TSysInfoFrm* OpenSysInfoWindow() { return gOpen.data(); }

// Blocks until the window closes. The form lives on the stack, so its destructor clears gOpen on
// the way out, also after an exception.
void ShowSystemInfoWindow(TProgramState& st, QWidget* owner) {
    TSysInfoFrm form(st, owner);
    form.exec();
}

}  // namespace zs::gui
