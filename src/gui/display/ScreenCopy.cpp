/*
 * Takes pictures of a window, its client area or the desktop and puts them on the clipboard.
 * GetScreenShotBitmap chooses the source by mode and returns a null image when it has none.
 * CopyScreenShotToClipboard wraps it, takes the whole window itself and falls back to the desktop.
 * Desktop pictures are pieced together from the monitors, while the others are rendered by the
 * widgets.
 */
#include "gui/display/ScreenCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <vector>

#include "common/Assert.h"
#include "display/ScreenCopy.h"
#include "gui/core/FramePacer.h"

namespace zs {

namespace {

// Right and bottom are exclusive here: left 0 and width 1920 give 1920, where QRect::right() would
// give 1919.
TScreenRect Rect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QImage Grab(const QRect& desktop) {
    // What the screen shows of a window nobody could see is painted first.
    gui::TFramePacer::PaintAllOwedNow();
    QImage out(desktop.size(), QImage::Format_RGB32);
    // Parts of the rectangle that no monitor covers stay black.
    out.fill(Qt::black);
    QPainter p(&out);
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect part = s->geometry().intersected(desktop);
        if (part.isEmpty()) continue;
        // The grab takes coordinates relative to the monitor, so its origin is subtracted: a part
        // at x 2000 on a monitor that starts at 1920 is read from 80.
        const QPixmap pm =
            s->grabWindow(0, part.x() - s->geometry().x(), part.y() - s->geometry().y(), part.width(), part.height());
        p.drawPixmap(part.topLeft() - desktop.topLeft(), pm);
    }
    return out;
}

void Invert(QImage& img, const QRect& r, uint32_t background) {
    // The conversion gives each pixel one 32-bit word, which the cast of the scan line below
    // relies on.
    img = img.convertToFormat(QImage::Format_RGB32);
    // Clipping keeps the pointer inside the line; an area wholly outside the image leaves no rows
    // to walk.
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y)) + in.left();
        InvertAgainstBackground(line, static_cast<size_t>(in.width()), background);
    }
}

}  // namespace

const TMyMonitors& Monitors() {
    static const TMyMonitors monitors = [] {
        std::vector<TScreenRect> r;
        for (QScreen* s : QGuiApplication::screens()) r.push_back(Rect(s->geometry()));
        return TMyMonitors(r);
    }();
    return monitors;
}

QImage GetScreenShotBitmap(QWidget& window, QWidget& client, const QRect& area, int mode, uint32_t background) {
    switch (mode) {
        case ssmFullScreen: {
            const std::optional<TScreenRect> m = Monitors().FullScreenCopyMonitor(Rect(window.frameGeometry()));
            if (!m) return {};
            return Grab(QRect(m->Left, m->Top, m->Right - m->Left, m->Bottom - m->Top));
        }
        case ssmFullWindow:
            ZS_ASSERT(false, "function  GetFormScreenShot не умеет больше копировать всё окно прогграммы");
            return {};
        case ssmClient: return client.grab().toImage().convertToFormat(QImage::Format_RGB32);
        case ssmInvertClient: {
            QImage img = client.grab().toImage();
            Invert(img, area, background);
            return img;
        }
        case ssmOscilloscopeScreen: return client.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        case ssmInvertOscilloscopeScreen: {
            QImage img = client.grab(area).toImage();
            Invert(img, img.rect(), background);
            return img;
        }
        default: return {};
    }
}

void CopyScreenShotToClipboard(QWidget& window, QWidget& client, const QRect& area, int mode, uint32_t background) {
    QImage img;
    // Handled here because GetScreenShotBitmap asserts on this mode.
    if (mode == ssmFullWindow)
        img = window.grab().toImage();
    else
        img = GetScreenShotBitmap(window, client, area, mode, background);
    if (img.isNull() && mode == ssmFullScreen) {
        QRect desktop;
        for (QScreen* s : QGuiApplication::screens()) desktop = desktop.united(s->geometry());
        img = Grab(desktop);
    }
    if (!img.isNull()) QGuiApplication::clipboard()->setImage(img);
}

}  // namespace zs
