#include "gui/core/FramePacer.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace zs::gui {

namespace {

bool PlatformHasNoScreen() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

}  // namespace

TFramePacer::TFramePacer(QWidget* window, int frameMs) : QObject(window), FWindow(window), FFrameMs(frameMs) {
    setObjectName("FramePacer");
    FLater.setSingleShot(true);
    FLater.setTimerType(Qt::PreciseTimer);
    connect(&FLater, &QTimer::timeout, this, [this] { PaintNow(); });
    FLook.setInterval(250);
    connect(&FLook, &QTimer::timeout, this, [this] {
        if (!FOwed) {
            FLook.stop();
        } else if (IsSeen()) {
            FLook.stop();
            PaintNow();
        }
    });
    FWindow->installEventFilter(this);
}

TFramePacer::~TFramePacer() {
    if (FWindow) FWindow->removeEventFilter(this);
}

bool TFramePacer::IsSeen() const {
    if (Seen) return Seen();
    if (PlatformHasNoScreen() || !FWindow->isVisible() || FWindow->isMinimized()) return false;
    const QWindow* w = FWindow->windowHandle();
    return !w || w->isExposed();
}

bool TFramePacer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    QWindow* handle = FWindow->windowHandle();
    if (watched != FWindow && (!handle || watched != handle)) return false;
    if (type == QEvent::Show && handle) handle->installEventFilter(this);
    if ((type == QEvent::WindowStateChange || type == QEvent::Show || type == QEvent::Expose) && FOwed &&
        !FLater.isActive())
        // Seen again (perhaps): the owed paint follows once the change has been handled.
        FLater.start(0);
    if (watched != FWindow || type != QEvent::UpdateRequest || FPainting) return false;
    if (!IsSeen()) {
        // Dropped: the window's repaint manager asks again only after a paint, so what changes meanwhile
        // costs nothing here; the owed paint comes when the window is seen or a copy asks for it.
        ++FUnseenCount;
        FOwed = true;
        FLater.stop();
        if (!FLook.isActive()) FLook.start();
        return true;
    }
    // The window's repaint manager asks once for all its dirty widgets and asks again only after it has
    // painted: held back here, what comes meanwhile joins the paint that follows.
    const qint64 since = FLast.isValid() ? FLast.elapsed() : FFrameMs;
    if (since < FFrameMs) {
        if (!FLater.isActive()) {
            ++FDeferredCount;
            FLater.start(static_cast<int>(FFrameMs - since));
        }
        return true;
    }
    FLast.restart();
    FOwed = false;
    ++FPaintedCount;
    Prepare();
    return false;
}

void TFramePacer::Paint() {
    FOwed = false;
    ++FPaintedCount;
    Prepare();
    FPainting = true;
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(FWindow, &update);
    FPainting = false;
    FLast.restart();
}

void TFramePacer::Prepare() {
    if (!BeforePaint || FPreparing) return;
    FPreparing = true;
    BeforePaint();
    FPreparing = false;
}

void TFramePacer::PaintNow() {
    if (!IsSeen()) {
        // Still unseen when the frame came: the paint stays owed.
        FOwed = true;
        if (!FLook.isActive()) FLook.start();
        return;
    }
    Paint();
}

void TFramePacer::PaintOwedNow() {
    if (FOwed) Paint();
}

void TFramePacer::PaintAllOwedNow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = w->findChild<TFramePacer*>(QStringLiteral("FramePacer"), Qt::FindDirectChildrenOnly))
            p->PaintOwedNow();
}

}  // namespace zs::gui
