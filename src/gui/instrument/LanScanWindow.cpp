/*
 * Shows a dialog that scans the stored LAN zone in small steps driven by a timer, so the window
 * keeps responding. The first show creates the scan; each step may add addresses to the list and
 * moves the progress bar. The end of the zone or the Terminate button leads to one finishing
 * routine, which stops the timers and opens the way to OK. The configuration is written when OK is
 * pressed, from the list as it then stands.
 */
#include "gui/instrument/LanScanWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/DialogService.h"
#include "gui/core/QtText.h"
#include "gui/instrument/InstrumentWindows.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/LanSettings.h"
#include "program/ProgramState.h"

namespace zs::gui {

TLanScanDialog::TLanScanDialog(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("Scope LAN Instruments Scanning");
    setWindowTitle("TavikScope 1k/2k LAN Instruments Scanning");
    FList = new QListWidget;
    FList->setObjectName("List of LAN Instruments");
    FList->setSortingEnabled(true);
    FProgress = new QProgressBar;
    FProgress->setRange(0, 100);
    FSlowNote = new QLabel("Scanning may take a few minutes.");
    FReduceNote = new QLabel(
        "To accelerate this process please reduce the IP addresses margins in System -> Common LAN Settings menu. ");
    FReduceNote->setWordWrap(true);
    FTime = new QLabel;
    FResult = new QLabel;
    FResult->setObjectName("lbResult");
    FTerminate = new QPushButton("Terminate Scan");
    FDelete = new QPushButton("Delete Instrument");
    FOk = new QPushButton("OK");
    FCancel = new QPushButton("Cancel");
    for (QPushButton* b : {FTerminate, FDelete, FOk, FCancel}) b->setAutoDefault(false);
    FDelete->setEnabled(false);
    // Stays off until Done(), so a list from a scan still running cannot be stored.
    FOk->setEnabled(false);

    auto* listSide = new QVBoxLayout;
    listSide->addWidget(new QLabel("List of LAN Instruments"));
    listSide->addWidget(FList, 1);
    listSide->addWidget(FDelete);
    auto* info = new QVBoxLayout;
    info->addWidget(FSlowNote);
    info->addWidget(FReduceNote);
    info->addWidget(FProgress);
    info->addWidget(FTime);
    info->addWidget(FResult);
    info->addStretch(1);
    info->addWidget(FTerminate);
    auto* top = new QHBoxLayout;
    top->addLayout(listSide, 1);
    top->addLayout(info, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);
    resize(560, 320);

    connect(FList, &QListWidget::itemClicked, this, [this] { FDelete->setEnabled(FList->currentItem() != nullptr); });
    connect(FDelete, &QPushButton::clicked, this, [this] {
        // takeItem() hands the item over to the caller, hence the delete. Without a current row it
        // returns null, which delete accepts.
        delete FList->takeItem(FList->currentRow());
        // A new click on an item is needed before the next deletion.
        FDelete->setEnabled(false);
    });
    // Terminate comes before Done(), which reads the scan's final time and result texts.
    connect(FTerminate, &QPushButton::clicked, this, [this] {
        if (FScan) FScan->Terminate();
        Done();
    });
    connect(FOk, &QPushButton::clicked, this, [this] {
        std::vector<std::string> list;
        // Takes the rows of the widget, not the scan's own findings, so instruments the user
        // deleted are left out.
        for (int i = 0; i < FList->count(); ++i) list.push_back(FList->item(i)->text().toStdString());
        WriteLanInstrumentList(SystemConfigurationPath(FState), list);
        accept();
    });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The probes run between the window's messages: each step waits for nothing.
    FStepTimer.setInterval(5);
    connect(&FStepTimer, &QTimer::timeout, this, [this] { StepScan(); });
    FClockTimer.setInterval(100);
    connect(&FClockTimer, &QTimer::timeout, this, [this] {
        if (FScan) FTime->setText(Q(FScan->ProgressText()));
    });
}

// Defined here because the header only forward-declares TLanScan, and unique_ptr needs the
// complete type to delete it.
TLanScanDialog::~TLanScanDialog() = default;

void TLanScanDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event again when a hidden dialog is shown; the flag keeps that from starting
    // a second scan.
    if (FShownOnce) return;
    FShownOnce = true;
    Start();
}

// Works on a local scan first and moves it into FScan when the zone is valid. With an unusable
// zone FScan stays null, so Started() is false and no timer runs.
void TLanScanDialog::Start() {
    const TCommonLAN_Settings zone(SystemConfigurationPath(FState));
    const std::string link = FState.Instrument.LanLink ? FState.Instrument.LanLink->GetIP() : std::string();
    auto scan = std::make_unique<TLanScan>(zone.FFirstIP, zone.FLastIP, link);
    if (!scan->Valid()) {
        FState.Env().DialogService().ShowMessage(
            CorruptedLanSettingsText("if you needs to make TCP/IP settings - please:"));
        // Queued because this runs inside the show event: a direct reject() would come before
        // exec() has its event loop running, and there would be nothing to end.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
        return;
    }
    FScan = std::move(scan);
    // Addresses known before the first step are added here, since StepScan() looks at the list
    // only when the number found grows.
    for (const std::string& a : FScan->Found()) FList->addItem(Q(a));
    FStepTimer.start();
    FClockTimer.start();
    StepScan();
}

// One timer tick of work. The guard stops a tick that arrives after the scan has ended.
void TLanScanDialog::StepScan() {
    if (!FScan || FDone) return;
    const size_t before = FScan->Found().size();
    const bool going = FScan->Step(0);
    const std::vector<std::string> found = FScan->Found();
    // The whole result is walked when it has grown, and rows already listed are skipped. Going
    // from 2 to 3 found, with both earlier ones still listed, adds one row.
    if (found.size() != before) {
        for (const std::string& a : found)
            if (FList->findItems(Q(a), Qt::MatchExactly).isEmpty()) FList->addItem(Q(a));
    }
    FProgress->setValue(FScan->ProgressPercent());
    if (!going) Done();
}

// Reached from the last step and from Terminate; the first call sets the flag and later ones
// return at once. Without a scan it does nothing.
void TLanScanDialog::Done() {
    if (FDone || !FScan) return;
    FDone = true;
    FStepTimer.stop();
    FClockTimer.stop();
    // The clock timer has just stopped, so the final time must be written here.
    FTime->setText(Q(FScan->ProgressText()));
    for (QWidget* w : {static_cast<QWidget*>(FTerminate), static_cast<QWidget*>(FSlowNote),
                       static_cast<QWidget*>(FReduceNote), static_cast<QWidget*>(FProgress)})
        w->hide();
    FOk->setEnabled(true);
    FOk->setFocus();
    FResult->setText(Q(FScan->ResultText()).remove('\r'));
}

void ShowScanLanDialog(QWidget* owner, TProgramState& st, bool modal) {
    RunInstrumentDialog(new TLanScanDialog(st, owner), modal);
}

}  // namespace zs::gui
