/*
 * Holds the dialogs for the stored LAN zone, the instrument's TCP/IP properties and its MAC
 * address. The zone limits which new address the TCP/IP dialog accepts, and that dialog opens the
 * MAC one. Input is checked while typing, which colours the box and switches the storing button.
 * Reads and writes to the instrument end in callbacks: the dialog is disabled until the answer
 * comes, and the callback holds a QPointer because the dialog may be gone by then.
 */
#include "gui/instrument/LanSettingsDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/DialogService.h"
#include "core/TextCommands.h"
#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"
#include "gui/instrument/InstrumentWindows.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/LanSettings.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

const QColor kInvalidColor(0xFF, 0xAE, 0xAE);  // 0xAEAEFF in blue-green-red order

std::string Text(TProgramState& st, const char* key) { return st.Core.Language.Strings.GetS(key); }

IDialogService& Dialogs(TProgramState& st) { return st.Env().DialogService(); }

// Ask() answers with the index of the button, so 0 is OK and any other answer counts as a refusal.
bool Confirm(TProgramState& st, const std::string& text) {
    return Dialogs(st).Ask("Confirmation", text, {"OK", "Cancel"}, 0) == 0;
}

// Form 1 is the one for the labels; Refresh() uses form 2 for the address that later goes into an
// edit box.
QString StoredText(const TTcpIpProperty& p) { return Q(IpPropertyToStr(p, 1)); }

}  // namespace

void MarkAddressBox(QLineEdit* box, bool valid) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, valid ? QColor(Qt::white) : kInvalidColor);
    box->setPalette(pal);
    // Keeps the verdict as a property too, so it can be read without comparing colours.
    box->setProperty("valid", valid);
}

// --- Common LAN settings --------------------------------------------------------------------------------

TCommonLanSettingsDialog::TCommonLanSettingsDialog(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("Scope Common LAN Settings");
    setWindowTitle("TavikScope 1k/2k Common LAN Settings");
    const TCommonLAN_Settings zone(SystemConfigurationPath(st));
    FMask = new QComboBox;
    FMask->setObjectName("cbSubnetMask");
    for (const char* m : kOfferedSubnetMasks) FMask->addItem(m);
    FMask->setCurrentIndex(PreselectedSubnetMaskIndex(zone.FSubnetMask));
    FFirst = new QLineEdit(Q(zone.FFirstIP));
    FLast = new QLineEdit(Q(zone.FLastIP));
    FGateway = new QLineEdit(Q(zone.FGateway));
    FFirst->setObjectName("edFirstIP");
    FLast->setObjectName("edLastIP");
    FGateway->setObjectName("edGateway");
    FOk = new QPushButton("OK");
    auto* cancel = new QPushButton("Cancel");

    auto* zoneBox = new QGroupBox("Zone of the Instrument IP Addresses:");
    auto* grid = new QGridLayout(zoneBox);
    grid->addWidget(new QLabel("Subnet Mask:"), 0, 0);
    grid->addWidget(FMask, 0, 1);
    grid->addWidget(new QLabel("First IP Address:"), 1, 0);
    grid->addWidget(FFirst, 1, 1);
    grid->addWidget(new QLabel("Last IP Address:"), 2, 0);
    grid->addWidget(FLast, 2, 1);
    grid->addWidget(new QLabel("Gateway:"), 3, 0);
    grid->addWidget(FGateway, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(zoneBox);
    all->addWidget(new QLabel("Please discuss these settings with your network administrator!"));
    all->addLayout(buttons);

    // The mask needs no check of this kind, as it is picked from a fixed list.
    for (QLineEdit* e : {FFirst, FLast, FGateway}) connect(e, &QLineEdit::textChanged, this, [this] { Validate(); });
    connect(FOk, &QPushButton::clicked, this, [this] { TryAccept(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FOk->setDefault(true);
    // The stored texts were put in before the signals were connected, so the first colours and the
    // state of OK must be set by hand.
    Validate();
}

void TCommonLanSettingsDialog::Validate() {
    bool all = true;
    for (QLineEdit* e : {FFirst, FLast, FGateway}) {
        const bool ok = IsValidIpAddressText(e->text().toStdString());
        MarkAddressBox(e, ok);
        // The box is marked before the results are combined, so each box gets its colour even
        // after a bad one. A bad first address with two good ones gives one coloured box and a
        // disabled OK.
        all = all && ok;
    }
    FOk->setEnabled(all);
}

void TCommonLanSettingsDialog::TryAccept() {
    if (!FOk->isEnabled()) return;
    // A wrong zone is never stored: the dialog stays open with the reason.
    const std::string why =
        StoreLanZone(SystemConfigurationPath(FState), FMask->currentText().toStdString(), FFirst->text().toStdString(),
                     FLast->text().toStdString(), FGateway->text().toStdString());
    if (!why.empty()) {
        Dialogs(FState).ShowMessage(why);
        return;
    }
    accept();
}

void ShowCommonLanSettingsDialog(QWidget* owner, TProgramState& st, bool modal) {
    RunInstrumentDialog(new TCommonLanSettingsDialog(st, owner), modal);
}

// --- The instrument's TCP/IP properties --------------------------------------------------------------------

TTcpIpFrm::TTcpIpFrm(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("TcpIpFrm");
    setWindowTitle("TCP / IP Properties");
    FStored = new QGroupBox(" Stored TCP/IP Properties ");
    FAddress = new QLabel;
    FMaskLabel = new QLabel;
    FGatewayLabel = new QLabel;
    FAddress->setObjectName("lbStoredIP");
    FMaskLabel->setObjectName("lbStoredMask");
    FGatewayLabel->setObjectName("lbStoredGateway");
    // Refresh() fills these labels with instrument data. They are marked before
    // TranslateLanguageForm() goes over the form at the end of the constructor.
    for (QLabel* l : {FAddress, FMaskLabel, FGatewayLabel}) MarkDataField(*l);
    auto* sg = new QVBoxLayout(FStored);
    for (QLabel* l : {FAddress, FMaskLabel, FGatewayLabel}) sg->addWidget(l);

    FNew = new QGroupBox(" New TSP/ IP Properties ");
    FNewAddress = new QLineEdit;
    FNewMask = new QLineEdit;
    FNewGateway = new QLineEdit;
    FNewAddress->setObjectName("edNewIP");
    FNewMask->setObjectName("edNewMask");
    FNewGateway->setObjectName("edNewGateway");
    FStore = new QPushButton("Store");
    FCancel = new QPushButton("Cancel");
    auto* ng = new QGridLayout(FNew);
    ng->addWidget(new QLabel(Q(Text(st, "IPAddress_"))), 0, 0);
    ng->addWidget(FNewAddress, 0, 1);
    ng->addWidget(new QLabel("Subnet Mask: "), 1, 0);
    ng->addWidget(FNewMask, 1, 1);
    ng->addWidget(new QLabel("Gateway: "), 2, 0);
    ng->addWidget(FNewGateway, 2, 1);
    auto* nb = new QHBoxLayout;
    nb->addStretch(1);
    nb->addWidget(FStore);
    nb->addWidget(FCancel);
    ng->addLayout(nb, 3, 0, 1, 2);

    FSetNew = new QPushButton("Set New TCP/ IP Properties");
    FDefault = new QPushButton("Restore Default");
    FMac = new QPushButton("MAC Address");
    FClose = new QPushButton("Close");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {FSetNew, FDefault, FMac, FClose}) buttons->addWidget(b);
    for (QPushButton* b : {FSetNew, FDefault, FMac, FClose, FStore, FCancel}) b->setAutoDefault(false);
    auto* all = new QVBoxLayout(this);
    all->addWidget(FStored);
    all->addWidget(FNew);
    all->addLayout(buttons);

    connect(FSetNew, &QPushButton::clicked, this, [this] { SetNewProperties(); });
    connect(FNewAddress, &QLineEdit::textChanged, this, [this] { ValidateNewAddress(); });
    connect(FStore, &QPushButton::clicked, this, [this] { Store(); });
    // Gives up the new entries by going back to the stored view and reading the instrument again.
    // The boxes are refilled the next time SetNewProperties() opens them.
    connect(FCancel, &QPushButton::clicked, this, [this] {
        ShowStoredView();
        Refresh();
    });
    connect(FDefault, &QPushButton::clicked, this, [this] { RestoreDefault(); });
    connect(FMac, &QPushButton::clicked, this, [this] {
        TfrmMAC_Address mac(FState, this);
        mac.exec();
    });
    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
    TranslateLanguageForm(st, *this);
    ShowStoredView();
    Refresh();
}

// Compares with the caption as it stands now, so a button whose text was translated is found by
// the translated text. Returns null when no caption matches.
QPushButton* TTcpIpFrm::Button(const QString& text) const {
    for (QPushButton* b : {FSetNew, FDefault, FMac, FClose, FStore, FCancel})
        if (b->text() == text) return b;
    return nullptr;
}

void TTcpIpFrm::reject() {
    // The dialog closes only from its stored view, where "Close" is enabled.
    if (FClose->isEnabled()) QDialog::reject();
}

// Disables the window, asks the instrument for its properties and fills the labels when the answer
// comes. The optional follow-up runs after that, so a message it shows appears over the new
// values. If the dialog has gone meanwhile, neither happens.
void TTcpIpFrm::Refresh(std::function<void()> then) {
    QPointer<TTcpIpFrm> self(this);
    setEnabled(false);
    ReadInstrumentTcpIp(FState, [self, then = std::move(then)](const TInstrumentTcpIp& now) {
        if (!self) return;
        TTcpIpFrm& f = *self;
        f.setEnabled(true);
        f.FAddress->setText(Q(Text(f.FState, "IPAddress_")) + StoredText(now.Address));
        f.FMaskLabel->setText("Subnet Mask: " + StoredText(now.Mask));
        f.FGatewayLabel->setText("Gateway: " + StoredText(now.Gateway));
        // Kept beside the visible text, which has a caption in front, as the starting value for
        // SetNewProperties(). It is empty when the address was not read correctly.
        f.FAddress->setProperty("address", Q(now.Address.correct ? IpPropertyToStr(now.Address, 2) : std::string()));
        if (then) then();
    });
}

// Enabling Close here also lets reject() work again.
void TTcpIpFrm::ShowStoredView() {
    FNew->hide();
    FStored->show();
    FSetNew->setEnabled(true);
    FDefault->setEnabled(true);
    FMac->setEnabled(true);
    FClose->setEnabled(true);
}

void TTcpIpFrm::SetNewProperties() {
    // Read afresh, so a zone changed since this dialog opened counts.
    const TCommonLAN_Settings zone(SystemConfigurationPath(FState));
    if (!IsLanZoneUsable(zone)) {
        Dialogs(FState).ShowMessage(CorruptedLanSettingsText("If you need another TCP/IP setting:"));
        return;
    }
    if (!Confirm(FState, NewTcpIpPropertiesQuestion(zone))) return;
    // The address starts from the instrument's present one, while mask and gateway come from the
    // zone.
    FNewAddress->setText(FAddress->property("address").toString());
    FNewMask->setText(Q(zone.FSubnetMask));
    FNewGateway->setText(Q(zone.FGateway));
    FStored->hide();
    FNew->show();
    FSetNew->setEnabled(false);
    FDefault->setEnabled(false);
    FMac->setEnabled(false);
    // Also blocks reject(), so the new-properties view is left through Store or its own Cancel.
    FClose->setEnabled(false);
    // setText() sends textChanged only when the text differs. With an empty address put into an
    // empty box no signal comes, and Store would keep its earlier state.
    ValidateNewAddress();
}

// Checks the address alone, against the zone. Mask and gateway are looked at when Store is
// pressed.
void TTcpIpFrm::ValidateNewAddress() {
    const TCommonLAN_Settings zone(SystemConfigurationPath(FState));
    const bool ok = IsAddressInZone(FNewAddress->text().toStdString(), zone);
    MarkAddressBox(FNewAddress, ok);
    FStore->setEnabled(ok);
}

bool TTcpIpFrm::ConfirmWithoutInstrument() {
    // The question comes up just when no instrument is connected; the || skips it otherwise.
    return IsInstrumentConnected(FState) || Confirm(FState, Text(FState, "Unit not connected."));
}

void TTcpIpFrm::Store() {
    // Pairs each box with the language key of its complaint. The first bad one ends the store:
    // with mask and gateway both wrong, the mask's message appears and the gateway's waits for the
    // next try.
    const struct {
        QLineEdit* box;
        const char* bad;
    } boxes[] = {
        {FNewAddress, "incorrIPAddress"}, {FNewMask, "incorrSubnetMask"}, {FNewGateway, "incorrSubnetGateway"}};
    for (const auto& b : boxes)
        if (!IsValidIpAddressText(b.box->text().toStdString())) {
            Dialogs(FState).ShowMessage(Text(FState, b.bad));
            return;
        }
    if (!ConfirmWithoutInstrument()) return;
    // The store goes on with the instrument's answers; the window waits for it, disabled.
    QPointer<TTcpIpFrm> self(this);
    setEnabled(false);
    // The callback's text is a language key for the failure, or empty on success.
    StoreInstrumentTcpIp(FState, FNewAddress->text().toStdString(), FNewMask->text().toStdString(),
                         FNewGateway->text().toStdString(), [self](const std::string& error) {
                             if (!self) return;
                             self->setEnabled(true);
                             if (!error.empty()) {
                                 // What was stored before the refusal stays stored; the dialog shows it.
                                 Dialogs(self->FState).ShowMessage(Text(self->FState, error.c_str()));
                                 self->Refresh();
                                 return;
                             }
                             // On success the values are read back first, then the message
                             // appears, and last the stored view returns. The pointer is tested
                             // again because this answer comes later still.
                             self->Refresh([self] {
                                 if (!self) return;
                                 Dialogs(self->FState).ShowMessage(Text(self->FState, "IPsuccessfullyStored"));
                                 self->ShowStoredView();
                             });
                         });
}

void TTcpIpFrm::RestoreDefault() {
    const int yes = Dialogs(FState).Ask("Confirmation",
                                        "All TCP/IP settings in TavikScope 1k/2k will be restore\r\nto the facroty "
                                        "values.\r\r\nAre you sure?",
                                        {"Yes", "No"}, 1);
    // The index of "Yes" is 0; the other answer leaves everything as it was.
    if (yes != 0) return;
    QPointer<TTcpIpFrm> self(this);
    // The closing steps shared by both paths below: read the properties again, report, and return
    // to the stored view.
    auto done = [self] {
        if (!self) return;
        self->Refresh([self] {
            if (!self) return;
            Dialogs(self->FState).ShowMessage(Text(self->FState, "IPsuccessfullyDefault"));
            self->ShowStoredView();
        });
    };
    if (IsInstrumentConnected(FState)) {
        setEnabled(false);
        RestoreInstrumentTcpIpDefaults(FState, [self, done] {
            // Enabled here before done() runs; its Refresh() disables the window again for the
            // reading.
            if (self) self->setEnabled(true);
            done();
        });
        return;
    }
    if (!Confirm(FState, Text(FState, "Unit not connected."))) return;
    done();
}

void ShowTcpIpDialog(QWidget* owner, TProgramState& st, bool modal) {
    RunInstrumentDialog(new TTcpIpFrm(st, owner), modal);
}

// --- MAC address ----------------------------------------------------------------------------------------------

TfrmMAC_Address::TfrmMAC_Address(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("frmMAC_Address");
    setWindowTitle("MAC Address");
    FLabel = new QLabel;
    FEdit = new QLineEdit;
    FEdit->setObjectName("edMAC");
    FToggle = new QPushButton;
    FStore = new QPushButton("Store");
    auto* close = new QPushButton("Close");
    for (QPushButton* b : {FToggle, FStore, close}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FToggle);
    buttons->addWidget(FStore);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* all = new QVBoxLayout(this);
    all->addWidget(FLabel);
    all->addWidget(FEdit);
    all->addLayout(buttons);
    // One button with two roles. While editing it is Cancel: the MAC is read again, which replaces
    // the typed text, and then the state flips. Otherwise it just opens the box for editing.
    connect(FToggle, &QPushButton::clicked, this, [this] {
        if (FEditing) ReadMac();
        SetEditing(!FEditing);
    });
    connect(FEdit, &QLineEdit::textChanged, this, [this] { Validate(); });
    connect(FStore, &QPushButton::clicked, this, [this] { Store(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The caption and the toggle follow the editing state with language texts of their own.
    MarkDataField(*FLabel);
    MarkDataField(*FToggle);
    TranslateLanguageForm(st, *this);
    ReadMac();
    // Must follow the translation, as it sets the caption and the toggle's text for the reading
    // state.
    SetEditing(false);
}

void TfrmMAC_Address::ReadMac() {
    QPointer<TfrmMAC_Address> self(this);
    setEnabled(false);
    ReadInstrumentMac(FState, [self](const TMACAdr& mac) {
        if (!self) return;
        self->setEnabled(true);
        // Set before the text, since setText() may run Validate(), which compares with this value.
        self->FCurrent = mac;
        self->FEdit->setText(Q(MacToEditText(mac)));
        // Needed even after setText(): when the text is unchanged no signal comes, yet FCurrent
        // may have changed.
        self->Validate();
    });
}

// Sets everything that depends on the state in one place; the closing Validate() then recolours
// the box and switches Store.
void TfrmMAC_Address::SetEditing(bool on) {
    FEditing = on;
    FToggle->setText(Q(Text(FState, on ? "Cancel" : "Change")));
    FLabel->setText(Q(Text(FState, on ? "NewMACAddr" : "CurrMAC_Addr")));
    FEdit->setReadOnly(!on);
    Validate();
}

void TfrmMAC_Address::Validate() {
    QPalette pal = FEdit->palette();
    const QPalette normal = palette();
    TMACAdr mac{};
    // Parsing is tried only while editing, so the result is false in the reading state and Store
    // stays off there.
    const bool valid = FEditing && ParseMacEditText(FEdit->text().toStdString(), mac);
    if (!FEditing) {
        // In the reading state the box takes the dialog's own colours, which clears what an
        // earlier edit left behind.
        pal.setColor(QPalette::Base, normal.color(QPalette::Base));
        pal.setColor(QPalette::Text, normal.color(QPalette::Text));
    } else if (valid) {
        pal.setColor(QPalette::Base, QColor(0x00, 0xFF, 0xFF));
        pal.setColor(QPalette::Text, Qt::black);
    } else {
        pal.setColor(QPalette::Base, Qt::red);
        pal.setColor(QPalette::Text, Qt::yellow);
    }
    FEdit->setPalette(pal);
    FEdit->setProperty("valid", valid);
    // A valid address equal to the current one leaves Store off, although the box has the colours
    // of valid input.
    FStore->setEnabled(valid && mac != FCurrent);
}

void TfrmMAC_Address::Store() {
    TMACAdr mac{};
    // Parsed again because Validate() keeps just the verdict, not the address.
    if (!ParseMacEditText(FEdit->text().toStdString(), mac)) return;
    std::string question = Text(FState, "NetworkAdmin");
    // The extra warning goes in front of the usual question, so the user still answers once.
    if (MacNeedsEvenWarning(mac)) question = Text(FState, "UsuallyEven") + "\r\r\n" + question;
    if (!Confirm(FState, question)) return;
    QPointer<TfrmMAC_Address> self(this);
    setEnabled(false);
    StoreInstrumentMac(FState, mac, [self](bool stored) {
        if (!self) return;
        self->setEnabled(true);
        // After a refusal the dialog stays in the editing state with the typed text, ready for
        // another try.
        if (!stored) {
            Dialogs(self->FState).ShowMessage(Text(self->FState, "ERR_MAC"));
            return;
        }
        Dialogs(self->FState).ShowMessage(Text(self->FState, "ToFinish"));
        // Reads the address back from the instrument instead of taking the typed one as the
        // current value.
        self->ReadMac();
        self->SetEditing(false);
    });
}

}  // namespace zs::gui
