#include "gui/core/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <vector>

#include <cstdio>
#include <exception>

#include "common/ErrorLines.h"
#include "core/SaveRecall.h"
#include "core/WindowFit.h"
#include "gui/core/MainWindow.h"

namespace zs::gui {

namespace {

TScreenRect Rect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// The kinds of top-level window that choose a place of their own; pop-ups and tool tips are placed
// beside what opened them by Qt itself.
bool Placed(const QWidget& w) {
    if (!w.isWindow() || w.isMaximized() || w.isFullScreen()) return false;
    switch (w.windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
        case Qt::SplashScreen: return true;
        default: return false;
    }
}

// A window of the program's own that is neither a dialog (Qt places and closes those itself), the main
// window nor the splash.
bool PlainWindow(const QWidget& w) {
    if (!Placed(w) || w.windowType() == Qt::SplashScreen) return false;
    return !qobject_cast<const QDialog*>(&w) && !qobject_cast<const QMainWindow*>(&w);
}

const QWidget* MainWindowFor(const QWidget& w) {
    if (const QWidget* owner = w.parentWidget()) return owner->window();
    for (const QWidget* t : QApplication::topLevelWidgets())
        if (t != &w && t->isVisible() && qobject_cast<const QMainWindow*>(t)) return t;
    return nullptr;
}

int ScreenIndexOf(const QScreen* screen) {
    const QList<QScreen*> all = QGuiApplication::screens();
    const qsizetype i = all.indexOf(const_cast<QScreen*>(screen));
    return i < 0 ? 0 : static_cast<int>(i);
}

}  // namespace

QRect AvailableAreaOf(const QWidget* w) {
    const QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QRect WorkAreaOfMainWindow(const QWidget* main) {
    const QRect avail = AvailableAreaOf(main);
    const QWidget* work = nullptr;
    if (const auto* m = qobject_cast<const TMainWindow*>(main))
        work = m->ScopeScreen();
    else if (const auto* q = qobject_cast<const QMainWindow*>(main))
        work = q->centralWidget();
    if (!work || !work->isVisible()) return avail;
    const QRect r = QRect(work->mapToGlobal(QPoint(0, 0)), work->size()).intersected(avail);
    return r.isEmpty() ? avail : r;
}

void CentreOnMainWindow(QWidget& w) {
    const QWidget* main = MainWindowFor(w);
    if (!main || !main->isVisible()) return;
    // The window gets its frame only once it is mapped: the main window's frame tells how large it will be.
    const QRect mf = main->frameGeometry(), mg = main->geometry();
    const int frameW = w.width() + mf.width() - mg.width(), frameH = w.height() + mf.height() - mg.height();
    const QPoint c = mf.center();
    w.move(c.x() - frameW / 2, c.y() - frameH / 2);
}

void KeepOnScreen(QWidget& w) {
    if (!Placed(w)) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    std::vector<TScreenRect> areas;
    for (QScreen* s : screens) areas.push_back(Rect(s->availableGeometry()));
    const QWidget* owner = w.parentWidget() ? w.parentWidget()->window() : nullptr;
    const QScreen* fallback = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect frame = w.frameGeometry();
    const int i = AreaHoldingFrame(Rect(frame), areas, ScreenIndexOf(fallback));
    if (i < 0) return;
    // What the frame adds to the window, on each side.
    const int extraW = frame.width() - w.width(), extraH = frame.height() - w.height();
    const QSize least = w.minimumSize();
    const TScreenRect fit =
        FitFrameIntoArea(Rect(frame), areas[static_cast<size_t>(i)], least.width() + extraW, least.height() + extraH);
    const QSize size(fit.Right - fit.Left - extraW, fit.Bottom - fit.Top - extraH);
    if (size != w.size()) w.resize(size);
    if (QPoint(fit.Left, fit.Top) != frame.topLeft()) w.move(fit.Left, fit.Top);
}

void StoreMainWindowPlacement(const TCoreTier& st, const QWidget& w) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    TWindowPlacement pl;
    const QRect g = w.normalGeometry().isValid() ? w.normalGeometry() : w.geometry();
    pl.Left = g.left();
    pl.Top = g.top();
    pl.Width = g.width();
    pl.Height = g.height();
    pl.State = w.isMinimized() ? 1 : w.isMaximized() ? 2 : 0;
    try {
        WriteWindowPlacement(st, pl);
    } catch (const std::exception& ex) {
        WriteToStderr(ex.what());
    }
}

TWindowPlacer::TWindowPlacer() { qApp->installEventFilter(this); }

TWindowPlacer::~TWindowPlacer() {
    if (qApp) qApp->removeEventFilter(this);
}

bool TWindowPlacer::eventFilter(QObject* watched, QEvent* e) {
    // A key reaches the window itself only when no control inside it took the key.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const auto* k = static_cast<QKeyEvent*>(e);
        if (w->isWindow() && k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && PlainWindow(*w)) {
            w->close();
            return true;
        }
    }
    if (e->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (Placed(*w)) {
            // Shown before it is mapped: a window placed nowhere yet opens over the middle of the main
            // window, not at the desktop's corner over its menus; once placed it opens where it was.
            if (PlainWindow(*w) && !w->testAttribute(Qt::WA_Moved)) CentreOnMainWindow(*w);
            KeepOnScreen(*w);
            // The desktop puts a frame around the window once it is mapped; the frame must fit as well.
            QPointer<QWidget> later(w);
            QMetaObject::invokeMethod(
                this,
                [later] {
                    if (later && later->isVisible()) KeepOnScreen(*later);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace zs::gui
