/*
 * Draws a logo picture once and shows it scaled on a child widget of a panel. ShowOrHideLogo is
 * the entry point: it looks for the logo among the panel's children, makes it if there is none,
 * and sets its colour, place and visibility from the panel's current size. Nothing here watches
 * the panel, so the caller must call again after a resize or a colour change.
 */
#include "gui/display/LogoWidget.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "display/RecordBar.h"

namespace zs {

namespace {

QImage MakePicture() {
    // A 256 x 64 picture with alpha: a trace over a soft bar and the program's name.
    QImage img(256, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is blended in.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 256, 0);
    g.setColorAt(0, QColor(40, 120, 200, 0));
    g.setColorAt(0.3, QColor(40, 120, 200, 120));
    g.setColorAt(1, QColor(40, 120, 200, 30));
    p.fillRect(QRect(0, 40, 256, 20), g);
    QPainterPath trace;
    for (int x = 0; x <= 256; x += 2) {
        // A bell-shaped peak centred on x = 70 over a small ripple. y grows downwards, so the peak
        // is subtracted: at x = 0 y is about 34, at x = 70 about 34 - 22 + 3 = 15.
        const double y = 34 - 22 * std::exp(-std::pow((x - 70) / 18.0, 2)) + 3 * std::sin(x / 9.0);
        if (x == 0)
            trace.moveTo(x, y);
        else
            trace.lineTo(x, y);
    }
    // The trace and the name have a dark edge: blended onto the screen's colour they read on a white
    // screen as on a black one.
    const QColor edge(20, 24, 40, 210);
    // The 4.5 wide dark stroke goes first; the 2.5 wide one over it leaves a 1 pixel edge on each
    // side.
    p.setPen(QPen(edge, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trace);
    p.setPen(QPen(QColor(255, 200, 60), 2.5));
    p.drawPath(trace);
    QFont f("Liberation Sans");
    f.setPixelSize(22);
    f.setBold(true);
    const QFontMetrics m(f);
    QPainterPath name;
    // The text ends at x = 254 and is centred on y = 20: with ascent 20 and descent 6 the baseline
    // is 27, and the text spans 7 to 33.
    name.addText(254 - m.horizontalAdvance("zarnsample"), 20 + (m.ascent() - m.descent()) / 2, f, "zarnsample");
    p.strokePath(name, QPen(edge, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(name, QColor(230, 230, 240));
    return img;
}

TLogoWidget* LogoOf(QWidget* panel) {
    for (QObject* c : panel->children())
        if (auto* l = dynamic_cast<TLogoWidget*>(c)) return l;
    return nullptr;
}

}  // namespace

TLogoWidget::TLogoWidget(QWidget* panel) : QWidget(panel) {
    setObjectName("The_Logo_Img");
    // Qt no longer clears the background for this widget, so paintEvent has to fill every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const QImage& TLogoWidget::Picture() {
    // Built on the first call, not at program start, because drawing text needs the running GUI
    // application.
    static const QImage picture = MakePicture();
    return picture;
}

void TLogoWidget::SetScreenColor(uint32_t c) {
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. The top byte is ignored.
    const QColor q(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    if (q == FBackground) return;
    FBackground = q;
    update();
}

void TLogoWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FBackground);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), Picture());
}

void ShowOrHideLogo(QWidget* panel, uint32_t screenColour) {
    if (!panel) return;
    if (panel->width() < kLogoMinPanelWidth) {
        HideLogo(panel);
        return;
    }
    TLogoWidget* l = LogoOf(panel);
    if (!l) l = new TLogoWidget(panel);
    const QImage& pic = TLogoWidget::Picture();
    const TLogoPlacement at = LogoPlacement(panel->width(), panel->height(), pic.width(), pic.height());
    l->SetScreenColor(screenColour);
    l->setGeometry(at.Left, at.Top, at.Width, at.Height);
    // A child added to a panel already on screen stays hidden until it is shown, so this call is
    // needed for a new logo too.
    l->setVisible(at.Width > 0 && at.Height > 0);
    l->raise();
}

void HideLogo(QWidget* panel) {
    if (TLogoWidget* l = panel ? LogoOf(panel) : nullptr) l->hide();
}

}  // namespace zs
