#include "gui/core/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace zs::gui {

TFramePacer::TFramePacer(QWidget* window, int frameMs) : QObject(window), FWindow(window), FFrameMs(frameMs) {
    FLater.setSingleShot(true);
    FLater.setTimerType(Qt::PreciseTimer);
    connect(&FLater, &QTimer::timeout, this, [this] { PaintNow(); });
    FWindow->installEventFilter(this);
}

TFramePacer::~TFramePacer() {
    if (FWindow) FWindow->removeEventFilter(this);
}

bool TFramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FWindow || event->type() != QEvent::UpdateRequest || FPainting) return false;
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
    Prepare();
    return false;
}

void TFramePacer::Prepare() {
    if (!BeforePaint || FPreparing) return;
    FPreparing = true;
    BeforePaint();
    FPreparing = false;
}

void TFramePacer::PaintNow() {
    Prepare();
    FPainting = true;
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(FWindow, &update);
    FPainting = false;
    FLast.restart();
}

}  // namespace zs::gui
