#pragma once
// The LAN dialogs: the zone of the instrument addresses ("Scope Common LAN Settings"), the connected
// instrument's own network set-up ("TCP / IP Properties") and its MAC address ("MAC Address"). Each is
// a QDialog whose buttons do their work at once; messages and questions go through the dialog service.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// Paints an edit box as valid (white) or not (light red).
void MarkAddressBox(QLineEdit* box, bool valid);

class TCommonLanSettingsDialog : public QDialog {
public:
    TCommonLanSettingsDialog(TProgramState& st, QWidget* owner);
    QComboBox* Mask() const { return FMask; }
    QLineEdit* First() const { return FFirst; }
    QLineEdit* Last() const { return FLast; }
    QLineEdit* Gateway() const { return FGateway; }
    QPushButton* Ok() const { return FOk; }

private:
    void Validate();
    void TryAccept();
    TProgramState& FState;
    QComboBox* FMask;
    QLineEdit *FFirst, *FLast, *FGateway;
    QPushButton* FOk;
};

class TTcpIpFrm : public QDialog {
public:
    TTcpIpFrm(TProgramState& st, QWidget* owner);
    // Reads the instrument's set-up into the stored view as it comes (the window stays disabled meanwhile),
    // then runs `then`.
    void Refresh(std::function<void()> then = nullptr);
    QPushButton* Button(const QString& text) const;
    QGroupBox* StoredGroup() const { return FStored; }
    QGroupBox* NewGroup() const { return FNew; }
    QLineEdit* NewAddress() const { return FNewAddress; }
    QLineEdit* NewMask() const { return FNewMask; }
    QLineEdit* NewGateway() const { return FNewGateway; }
    QLabel* StoredAddress() const { return FAddress; }

protected:
    void reject() override;

private:
    void ShowStoredView();
    void SetNewProperties();
    void ValidateNewAddress();
    void Store();
    void RestoreDefault();
    bool ConfirmWithoutInstrument();
    TProgramState& FState;
    QGroupBox *FStored, *FNew;
    QLabel *FAddress, *FMaskLabel, *FGatewayLabel;
    QLineEdit *FNewAddress, *FNewMask, *FNewGateway;
    QPushButton *FSetNew, *FStore, *FCancel, *FDefault, *FMac, *FClose;
};

class TfrmMAC_Address : public QDialog {
public:
    TfrmMAC_Address(TProgramState& st, QWidget* owner);
    QLineEdit* Edit() const { return FEdit; }
    QPushButton* Toggle() const { return FToggle; }
    QPushButton* StoreButton() const { return FStore; }
    QLabel* Caption() const { return FLabel; }
    bool Editing() const { return FEditing; }

private:
    void ReadMac();
    void SetEditing(bool on);
    void Validate();
    void Store();
    TProgramState& FState;
    QLabel* FLabel;
    QLineEdit* FEdit;
    QPushButton *FToggle, *FStore;
    bool FEditing = false;
    std::array<uint8_t, 6> FCurrent{};
};

// Modal when interactive; otherwise shown without waiting (and freed when closed).
void ShowCommonLanSettingsDialog(QWidget* owner, TProgramState& st, bool modal);
void ShowTcpIpDialog(QWidget* owner, TProgramState& st, bool modal);

}  // namespace zs::gui
