/*
 * Draws the start-up window and its pictures in code, and keeps that window painted without
 * needing a running event loop. TSplash owns the form through a QPointer, so its calls do nothing
 * before Show, after Hide or once the form has been closed. The form is laid out in its
 * constructor, but its picture and version text are filled in only when it is shown. Show,
 * SetStatusText and Pause each force painting or event handling themselves, as the caller may be
 * busy for long.
 */
#include "gui/core/SplashScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <cmath>

#include "core/HelpAndAbout.h"
#include "gui/core/FormTexts.h"
#include "gui/core/QtText.h"

namespace zs::gui {

namespace {
constexpr int kSplashWidth = 610, kHeight = 400;
}

// The layout follows from the size asked for. At 600 by 300 the screen area starts at (20, 60) and
// measures 560 by 150, so a graticule cell is 56 by 18.75. The height must stay above 150, or no
// screen area is left.
QPixmap MakeSplashPicture(int width, int height) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height);
    bg.setColorAt(0, QColor(14, 30, 52));
    bg.setColorAt(1, QColor(4, 10, 20));
    p.fillRect(pm.rect(), bg);
    // A graticule and an eye of overlaid bit transitions: what the program is for.
    const QRectF screen(20, 60, width - 40, height - 150);
    p.setPen(QPen(QColor(60, 90, 120), 1, Qt::DotLine));
    for (int i = 0; i <= 10; ++i)
        p.drawLine(QPointF(screen.left() + i * screen.width() / 10, screen.top()),
                   QPointF(screen.left() + i * screen.width() / 10, screen.bottom()));
    for (int i = 0; i <= 8; ++i)
        p.drawLine(QPointF(screen.left(), screen.top() + i * screen.height() / 8),
                   QPointF(screen.right(), screen.top() + i * screen.height() / 8));
    // The two signal levels lie 22% inside the screen area: with a height of 150 from y = 60, hi
    // is 93 and lo is 177.
    const double hi = screen.top() + screen.height() * 0.22, lo = screen.bottom() - screen.height() * 0.22;
    const double ui = screen.width() / 2;
    for (int k = 0; k < 24; ++k) {
        // Sine and cosine of the trace number give a spread that looks random but is the same on
        // each run: up to 6 pixels sideways and 3 up or down.
        const double jitter = std::sin(k * 1.7) * 6, shift = std::cos(k * 0.9) * 3;
        // The low alpha lets overlaid traces add up, so the paths shared by many look brighter.
        QColor c(60, 220, 120, 70);
        p.setPen(QPen(c, 2));
        for (int part = 0; part < 3; ++part) {
            // Each part starts half a unit early, which puts the middle of its curve on the left
            // edge, the centre or the right edge. With a left of 20 and ui of 280, x0 is -120, 160
            // and 440 before jitter; the pixmap cuts off what lies outside it.
            const double x0 = screen.left() + part * ui - ui / 2 + jitter;
            // Bits of the trace and part numbers pick the levels: trace 0 runs low to low, high to
            // low, then low to high.
            const bool fromHigh = ((k + part) & 1) != 0, toHigh = ((k * 3 + part) & 2) != 0;
            QPainterPath path(QPointF(x0, fromHigh ? hi + shift : lo + shift));
            path.cubicTo(QPointF(x0 + ui * 0.45, fromHigh ? hi : lo), QPointF(x0 + ui * 0.55, toHigh ? hi : lo),
                         QPointF(x0 + ui, toHigh ? hi + shift : lo + shift));
            p.drawPath(path);
        }
    }
    p.setPen(QColor(230, 240, 250));
    QFont f = p.font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(20, 12, width - 40, 44), Qt::AlignLeft | Qt::AlignVCenter, "Tavik IV");
    f.setPointSize(11);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(20, 12, width - 40, 44), Qt::AlignRight | Qt::AlignVCenter, "PC Oscilloscope software");
    return pm;
}

QPixmap MakeProgramIcon(int size) {
    QPixmap pm(size, size);
    // A new pixmap has undefined content, and the rounded corners are never painted over, so it is
    // cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(14, 30, 52));
    p.setPen(QPen(QColor(120, 150, 180), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    // The line grows with the icon but keeps a visible minimum: 4 pixels at size 64, 1.5 at size
    // 16.
    p.setPen(QPen(QColor(60, 220, 120), std::max(1.5, size / 16.0)));
    QPainterPath wave(QPointF(size * 0.12, size * 0.6));
    wave.lineTo(size * 0.35, size * 0.6);
    wave.lineTo(size * 0.45, size * 0.3);
    wave.lineTo(size * 0.65, size * 0.3);
    wave.lineTo(size * 0.75, size * 0.6);
    wave.lineTo(size * 0.88, size * 0.6);
    p.drawPath(wave);
    return pm;
}

TSplashForm::TSplashForm(TProgramState* st) : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("SplashForm");
    setFixedSize(kSplashWidth, kHeight);
    FPicture = new QLabel(this);
    FPicture->setObjectName("SplashPicture");
    MarkDataField(*FPicture);
    FPicture->move(5, 5);
    FPicture->hide();
    FStatus = new QLabel("Initializing...", this);
    FStatus->setObjectName("SplashStatus");
    FStatus->setGeometry(5, kHeight - 23, 600, 16);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("SplashVersion");
    FMemo->setGeometry(8, 313, 584, 60);
    FMemo->setReadOnly(true);
    FMemo->setFrameShape(QFrame::NoFrame);
    FMemo->setFocusPolicy(Qt::NoFocus);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Comes last, when the child widgets exist; without a state the texts stay as written above.
    if (st) TranslateLanguageForm(*st, *this);
}

void TSplashForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FMemo->setPlainText(QString("Tavik IV - PC Oscilloscope software version: ") + Q(FileVersionText(0)) +
                        "\nControl and analysis of sampling oscilloscopes over USB and LAN, or of a simulated one.");
    FPicture->setPixmap(MakeSplashPicture(600, 300));
    FPicture->resize(600, 300);
    FPicture->show();
}

void TSplashForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

void TSplash::Show() {
    if (FForm) return;
    FForm = new TSplashForm(FState);
    FForm->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the form deletes it, which also clears FForm. User input is held back while events
    // are handled here, so a click cannot act in the middle of the start.
    FForm->show();
    FForm->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplash::SetStatusText(const std::string& text) {
    if (!FForm) return;
    FForm->StatusLabel()->setText("  " + Q(text));
    FForm->StatusLabel()->repaint();
}

void TSplash::Pause(int ms) {
    if (!FForm) return;
    QElapsedTimer t;
    t.start();
    // Handles events for up to 20 ms, then sleeps 10 ms so as not to spin, so the pause can
    // overrun by about one round. Zero or less returns at once.
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(10);
    }
}

void TSplash::Hide() {
    // Deleting the form clears the QPointer, so a second Hide, or the destructor after Hide, finds
    // nothing to do.
    if (FForm) delete FForm.data();
}

}  // namespace zs::gui
