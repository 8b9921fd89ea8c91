#pragma once
// The about box: it fades in, shows the program's version and the instrument's model, opens the
// system information and the instrument's TCP/IP properties, and fades out before it closes.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/HelpAndAbout.h"

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TAboutForm : public QDialog {
public:
    TAboutForm(TProgramState& st, QWidget* owner);
    const TAboutFade& Fade() const { return FFade; }
    QPushButton* InfoButton() const { return FInfo; }
    QPushButton* TcpIpButton() const { return FTcpIp; }
    QPushButton* OkButton() const { return FOk; }
    // One tick of the fade timer (tests call it instead of waiting).
    void FadeTick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void done(int r) override;

private:
    TProgramState& FState;
    TAboutFade FFade;
    QTimer FTimer;
    QLabel* FTitle;
    QLabel* FVersion;
    QLabel* FWeb;
    QPushButton* FOk;
    QPushButton* FInfo;
    QPushButton* FTcpIp;
    int FResult = QDialog::Accepted;
    bool FReallyDone = false;
};

void ShowAboutBox(TProgramState& st, QWidget* owner);

}  // namespace zs::gui
