/*
 * Shows a fixed-size dialog whose opacity follows a fade object stepped by a timer, and delays its
 * closing until the fade allows it. Showing it fills in the texts and starts the fade; each tick
 * applies the new opacity and, when the fade asks for it, closes the dialog again. The ways out
 * meet in closeEvent: close() leads there directly, while done() first stores its result code.
 * Once the fade agrees, closeEvent ends the dialog with that stored code.
 */
#include "gui/core/AboutBox.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

#include "core/ModelTable.h"
#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"
#include "gui/core/SplashScreen.h"
#include "gui/core/SystemInfoWindow.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {
constexpr const char* kMakerName = "Korvane Instruments";
constexpr const char* kNotice = "Oscilloscope control and analysis software. All rights reserved.";
constexpr const char* kWebAddress = "https://korvane.example/scope";
}  // namespace

TAboutForm::TAboutForm(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("AboutForm");
    setFixedSize(420, 230);
    // Set before the first show, so the window does not flash up at full opacity. Qt wants 0.0 to
    // 1.0: an alpha of 51 gives 0.2, 255 gives 1.0.
    setWindowOpacity(FFade.Alpha() / 255.0);
    FTitle = new QLabel(this);
    FTitle->setObjectName("AboutTitle");
    FTitle->setGeometry(80, 8, 330, 36);
    FTitle->setWordWrap(true);
    QFont f = FTitle->font();
    f.setBold(true);
    FTitle->setFont(f);
    MarkDataField(*FTitle);
    FVersion = new QLabel(this);
    FVersion->setObjectName("AboutVersion");
    FVersion->setGeometry(80, 46, 330, 18);
    MarkDataField(*FVersion);
    auto* maker = new QLabel(kMakerName, this);
    maker->setObjectName("AboutMaker");
    maker->setGeometry(80, 72, 330, 18);
    auto* notice = new QLabel(kNotice, this);
    notice->setObjectName("AboutNotice");
    notice->setGeometry(80, 92, 330, 36);
    notice->setWordWrap(true);
    FWeb = new QLabel(this);
    FWeb->setObjectName("AboutWeb");
    FWeb->setGeometry(80, 130, 330, 18);
    const QString web = QString(kWebAddress).toLower();
    FWeb->setText("<a href=\"" + web + "\">" + web + "</a>");
    // Makes the link clickable. The label does not open it by itself but emits linkActivated,
    // which is handled below.
    FWeb->setTextInteractionFlags(Qt::TextBrowserInteraction);
    MarkDataField(*FWeb);
    connect(FWeb, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });

    FOk = new QPushButton("OK", this);
    FOk->setObjectName("OKButton");
    FOk->setGeometry(300, 190, 110, 28);
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, [this] { close(); });
    FTcpIp = new QPushButton("TCP / IP Properties...", this);
    FTcpIp->setObjectName("TcpIpButton");
    FTcpIp->setGeometry(10, 190, 150, 28);
    FInfo = new QPushButton("Instrument Info...", this);
    FInfo->setObjectName("InfoButton");
    FInfo->setGeometry(10, 156, 150, 28);
    // Only four-channel models have their own network set-up; without the button Info takes its row.
    if (!IsFourChannelModel(st.Core.Identity.ModelCode)) {
        FTcpIp->hide();
        FInfo->move(FInfo->x(), FOk->y());
    }
    // The hook is looked at only here, which is enough because ShowAboutBox builds a new form each
    // time.
    FTcpIp->setEnabled(static_cast<bool>(st.Core.Hooks.ShowInstrumentTcpIpDialog));
    connect(FTcpIp, &QPushButton::clicked, this, [this] { CallHook(FState.Core.Hooks.ShowInstrumentTcpIpDialog); });
    connect(FInfo, &QPushButton::clicked, this, [this] { ShowSystemInfoWindow(FState, this); });

    FTimer.setInterval(TAboutFade::kTickMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { FadeTick(); });
    TranslateLanguageForm(st, *this);
}

void TAboutForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const std::string model = GetCurrentModelName(FState);
    setWindowTitle(Q("About " + model));
    FVersion->setText(Q(FileVersionText(0)));
    FTitle->setText(Q(model + " " + FState.Env().Text("KRV_Oscilloscope") + " GUI"));
    FFade.Start();
    FTimer.start();
}

void TAboutForm::FadeTick() {
    // The fade is stepped before its alpha is read, so the window shows the new value. close()
    // comes last because it can end the dialog and stop the timer.
    const bool closeAgain = FFade.Tick();
    setWindowOpacity(FFade.Alpha() / 255.0);
    if (!FFade.TimerRunning()) FTimer.stop();
    if (closeAgain) close();
}

void TAboutForm::closeEvent(QCloseEvent* e) {
    // While the fade refuses, the close event is ignored and the timer made to run again, since
    // FadeTick stops it when the fade rests; a later tick then repeats the close.
    if (!FFade.CloseQuery()) {
        e->ignore();
        if (!FTimer.isActive()) FTimer.start();
        return;
    }
    FTimer.stop();
    // Set before the base class ends the dialog, so that a done() arriving from now on passes
    // straight through instead of calling close() again. FResult is still Accepted when no done()
    // came before, as with OK.
    FReallyDone = true;
    QDialog::done(FResult);
    e->accept();
}

// Esc and the other ways out of the dialog fade out as the close box does.
void TAboutForm::done(int r) {
    if (FReallyDone) {
        QDialog::done(r);
        return;
    }
    // The code must survive the ticks of the fade: Esc stores Rejected here, and exec() returns it
    // only after closeEvent has let the dialog go.
    FResult = r;
    close();
}

void TAboutForm::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.drawPixmap(14, 14, MakeProgramIcon(52));
}

void ShowAboutBox(TProgramState& st, QWidget* owner) {
    TAboutForm form(st, owner);
    form.exec();
}

}  // namespace zs::gui
