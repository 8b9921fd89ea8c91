/*
 * Shows the bitmap of one signal screen and carries mouse input back to it. The constructor
 * installs callbacks through which the screen asks for repaints, cursors, the ghost, the mouse
 * position and pop-up menus. FScreen is the link between the two: it turns null when the screen
 * announces its destruction, and the widget's destructor removes the callbacks if the screen is
 * still there, so either may go first. Repaint requests gather in FRequested until paintEvent
 * empties it.
 */
#include "gui/display/ScreenWidget.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "display/SignalScreen.h"

namespace zs {

namespace {

Qt::CursorShape ShapeOf(TCursorKind k) {
    switch (k) {
        case crSizeNS: return Qt::SizeVerCursor;
        case crSizeWE: return Qt::SizeHorCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        case crHourGlass: return Qt::WaitCursor;
        default: return Qt::ArrowCursor;
    }
}

TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return mbLeft;
        case Qt::RightButton: return mbRight;
        case Qt::MiddleButton: return mbMiddle;
        default: return mbNone;
    }
}

}  // namespace

TScreenWidget::TScreenWidget(TSignalScreen* screen, QWidget* parent) : QWidget(parent), FScreen(screen) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and the remembered mouse
    // position would go stale.
    setMouseTracking(true);
    // A QRect made from two points includes both corners, so 3, 5, 3, 5 asks for one pixel.
    FScreen->OnUpdateRect = [this](int l, int t, int r, int b) { RequestRepaint(QRect(QPoint(l, t), QPoint(r, b))); };
    FScreen->OnDestroy = [this] { Detach(); };
    FScreen->OnSetCursor = [this](TCursorKind k) { setCursor(ShapeOf(k)); };
    FScreen->OnSetGlobalCursor = [this](TCursorKind k) {
        // Qt stacks override cursors, so the widget's earlier one is taken off first; at most one
        // of its own is on the stack at a time.
        if (FOverrideCursor) QApplication::restoreOverrideCursor();
        FOverrideCursor = k != crDefault;
        if (FOverrideCursor) QApplication::setOverrideCursor(QCursor(ShapeOf(k)));
    };
    FScreen->OnGhostChanged = [this] {
        // The old ghost goes and the new one comes: both places are repainted.
        update(FGhostRect);
        // While a ghost is shown its place is the whole widget, so moving it repaints everything;
        // once it is gone the rectangle is empty.
        FGhostRect = FScreen && FScreen->DublBMP_on_the_Screen() ? rect() : QRect();
        update(FGhostRect);
    };
    // Asked after every acquisition: answered from the mouse events the widget had, since asking the
    // window system where the cursor is waits for its answer each time.
    FScreen->OnGetCursorPos = [this](int& x, int& y) {
        // During a drag Qt goes on sending moves from outside the widget, and these set the flag
        // too, so the position is also tested against the rectangle.
        if (!FMouseInside || !rect().contains(FMousePos)) return false;
        x = FMousePos.x();
        y = FMousePos.y();
        return true;
    };
    FScreen->OnShowPopup = [this](const std::vector<TPopupItem>& items, int x, int y, bool right) {
        ShowPopup(items, x, y, right);
    };
    FollowScreen();
}

TScreenWidget::~TScreenWidget() {
    // The override cursor applies to the whole application and would stay after the widget is
    // gone.
    if (FOverrideCursor) QApplication::restoreOverrideCursor();
    if (FScreen) {
        FScreen->OnUpdateRect = nullptr;
        FScreen->OnDestroy = nullptr;
        FScreen->OnSetCursor = nullptr;
        FScreen->OnSetGlobalCursor = nullptr;
        FScreen->OnGhostChanged = nullptr;
        FScreen->OnGetCursorPos = nullptr;
        FScreen->OnShowPopup = nullptr;
    }
}

void TScreenWidget::Detach() { FScreen = nullptr; }

void TScreenWidget::FollowScreen() {
    if (FScreen) setGeometry(FScreen->Left(), FScreen->Top(), FScreen->Width(), FScreen->Height());
}

std::vector<QRect> TScreenWidget::TakePaintedRects() {
    FRecordPainted = true;
    return std::exchange(FPainted, {});
}

// Joins the new rectangle with the pending ones before asking Qt to repaint. Pending columns 0 to
// 9 and new columns 10 to 12 over the same rows become one rectangle from 0 to 12, because the
// pending one is grown by a pixel for the test.
void TScreenWidget::RequestRepaint(const QRect& r) {
    constexpr size_t kMaxRects = 16;
    QRect merged = r;
    // Covered already: nothing new to ask. Touching or overlapping: the two become one rectangle, and
    // that may now touch another one.
    for (size_t i = 0; i < FRequested.size();) {
        const QRect& q = FRequested[i];
        // The pending entry has already been passed to update(), so the paint still to come covers
        // this request as well.
        if (q.contains(merged)) return;
        if (q.adjusted(-1, -1, 1, 1).intersects(merged)) {
            merged |= q;
            FRequested.erase(FRequested.begin() + static_cast<std::ptrdiff_t>(i));
            // The grown rectangle may touch an entry already passed over, so the scan starts
            // again; it ends because each restart has removed one entry.
            i = 0;
            continue;
        }
        ++i;
    }
    // With sixteen separate rectangles pending, all are joined into their bounding rectangle,
    // which limits the list at the price of painting more.
    if (FRequested.size() >= kMaxRects) {
        for (const QRect& q : FRequested) merged |= q;
        FRequested.clear();
    }
    FRequested.push_back(merged);
    update(merged);
}

void TScreenWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect r = e->rect();
    // The list must be emptied at each paint: an entry left behind would swallow later requests
    // inside it, and they would never reach update().
    FRequested.clear();
    if (FRecordPainted) FPainted.push_back(r);
    if (!FScreen || FScreen->Width() <= 0 || FScreen->Height() <= 0) {
        p.fillRect(r, Qt::black);
        return;
    }
    const TSLBMP& bmp = FScreen->Bitmap();
    // The image borrows the bitmap's memory without copying it, so it is valid only as long as
    // that memory is.
    const QImage raster(reinterpret_cast<const uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(), bmp.BytesPerLine(),
                        QImage::Format_RGB32);
    const QRect part = r.intersected(raster.rect());
    if (!FScreen->DublBMP_on_the_Screen()) {
        p.drawImage(part.topLeft(), raster, part);
        return;
    }
    // The dragged image, exclusive-or over the picture at its offset.
    QImage copy = raster.copy(part);
    const std::vector<uint8_t>& ghost = FScreen->DublBMP();
    const int W = bmp.Width(), H = bmp.Height(), dx = FScreen->DublImgX(), dy = FScreen->DublImgY();
    for (int y = part.top(); y <= part.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y - part.top()));
        // The ghost is looked up backwards from the screen position: with an offset of 30, row 50
        // reads ghost row 20, and rows above 30 have no ghost.
        const int gy = y - dy;
        if (gy < 0 || gy >= H) continue;
        for (int x = part.left(); x <= part.right(); ++x) {
            const int gx = x - dx;
            // The exclusive-or inverts the three colour bytes and leaves the top byte alone:
            // 0x102030 becomes 0xEFDFCF. It works on the copy, so the screen's own bitmap stays
            // unchanged.
            if (gx >= 0 && gx < W && ghost[static_cast<size_t>(gy) * W + gx]) line[x - part.left()] ^= 0x00FFFFFFu;
        }
    }
    p.drawImage(part.topLeft(), copy);
}

void TScreenWidget::NoteMouse(const QPointF& p) {
    FMouseInside = true;
    FMousePos = p.toPoint();
}

void TScreenWidget::enterEvent(QEnterEvent* e) { NoteMouse(e->position()); }

void TScreenWidget::mousePressEvent(QMouseEvent* e) {
    NoteMouse(e->position());
    if (FScreen)
        FScreen->MouseDown(ButtonOf(e->button()), e->modifiers() & Qt::ShiftModifier, e->position().toPoint().x(),
                           e->position().toPoint().y());
}

void TScreenWidget::mouseMoveEvent(QMouseEvent* e) {
    NoteMouse(e->position());
    // A move event names no single button, so the held ones are read from buttons() instead of
    // button().
    if (FScreen)
        FScreen->MouseMove(e->buttons() & Qt::LeftButton, e->modifiers() & Qt::ShiftModifier,
                           e->position().toPoint().x(), e->position().toPoint().y());
}

void TScreenWidget::mouseReleaseEvent(QMouseEvent* e) {
    NoteMouse(e->position());
    if (FScreen)
        FScreen->MouseUp(ButtonOf(e->button()), e->modifiers() & Qt::ShiftModifier, e->position().toPoint().x(),
                         e->position().toPoint().y());
}

void TScreenWidget::leaveEvent(QEvent*) {
    FMouseInside = false;
    if (FScreen) FScreen->MouseLeave();
}

void TScreenWidget::ShowPopup(const std::vector<TPopupItem>& items, int x, int y, bool rightAligned) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const TPopupItem& i : items) {
        // An empty name marks a separator.
        if (i.Name.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromStdString(i.Caption));
        a->setEnabled(i.Enabled);
        if (i.Default) menu->setDefaultAction(a);
        // The name is copied because the click comes after this call has returned, when the
        // caller's list may be gone.
        const std::string name = i.Name;
        // The widget may be destroyed before the timer fires; the guarded pointer then reads null.
        // The screen can go on its own, so FScreen is tested as well.
        QPointer<TScreenWidget> self(this);
        // The item is handled after the menu closed, from the event loop.
        connect(a, &QAction::triggered, this, [self, name] {
            QTimer::singleShot(0, self, [self, name] {
                if (self && self->FScreen) self->FScreen->ZoomPopUpItemClick(name);
            });
        });
    }
    QPoint at = mapToGlobal(QPoint(x, y));
    // For a right-aligned menu x is its right edge: at 500 with a menu 120 wide, it opens at 380.
    if (rightAligned) at.rx() -= menu->sizeHint().width();
    menu->popup(at);
}

}  // namespace zs
