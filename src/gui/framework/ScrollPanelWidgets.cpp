#include "gui/framework/ScrollPanelWidgets.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <utility>
#include <vector>

#include "gui/framework/PlaceControl.h"
#include "gui/framework/Thema.h"

namespace zs::gui {

namespace {
// The children that are widgets of their own, but the position marker.
std::vector<QWidget*> ChildWidgets(const QWidget& w, const QWidget* marker = nullptr) {
    std::vector<QWidget*> out;
    for (QObject* o : w.children())
        if (auto* c = qobject_cast<QWidget*>(o); c && c != marker && !c->isWindow()) out.push_back(c);
    return out;
}

class TScrollMarkerWidget : public QWidget {
public:
    explicit TScrollMarkerWidget(QWidget* parent) : QWidget(parent) {
        setObjectName("ScrollBarMarker");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c(0x5F, 0x5F, 0x5F);
        p.setPen(c);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
};
}  // namespace

int TScrollBarPanelWidget::TLogic::ChildCount() const { return static_cast<int>(ChildWidgets(FW, FW.FMarker).size()); }

std::vector<TRectA> TScrollBarPanelWidget::TLogic::VisibleChildRects() const {
    std::vector<TRectA> rects;
    for (QWidget* c : ChildWidgets(FW, FW.FMarker))
        if (!c->isHidden()) rects.push_back(RectOf(c->geometry()));
    return rects;
}

void TScrollBarPanelWidget::TLogic::MoveChildren(int dx, int dy) {
    // Where every child goes is taken before any moves: a control that moves places its caption label (a
    // child of the panel too) beside it, and a label moved again from there would run ahead of it.
    std::vector<std::pair<QWidget*, QPoint>> moves;
    for (QWidget* c : ChildWidgets(FW, FW.FMarker)) moves.emplace_back(c, c->pos() + QPoint(dx, dy));
    const bool wasScrolling = std::exchange(FW.FScrolling, true);
    for (const auto& [c, to] : moves) c->move(to);
    FW.FScrolling = wasScrolling;
}

std::vector<TScrollBarPanel*> TScrollBarPanelWidget::TLogic::LinkedPanels() const {
    // The panels of the same owner: the container the panel sits in, or the one around its bevel panel.
    // Its other scroll panels follow, and so do those inside any of its bevel panels but the panel's own.
    // (dynamic_cast: these classes have no meta-object of their own, so qobject_cast would take any widget.)
    QWidget* parent = FW.parentWidget();
    if (!parent) return {};
    QWidget* owner =
        dynamic_cast<TBevelPanelWidget*>(parent) && parent->parentWidget() ? parent->parentWidget() : parent;
    std::vector<TScrollBarPanel*> out;
    auto take = [&](QObject* container) {
        for (QObject* c : container->children())
            if (auto* p = dynamic_cast<TScrollBarPanelWidget*>(c); p && p != &FW) out.push_back(&p->FLogic);
    };
    take(owner);
    for (QObject* c : owner->children())
        if (auto* bevel = dynamic_cast<TBevelPanelWidget*>(c); bevel && bevel != parent) take(bevel);
    return out;
}

void TScrollBarPanelWidget::TLogic::SpringBackTimer(bool on) {
    if (on)
        FW.FSpringBack.start();
    else
        FW.FSpringBack.stop();
}

void TScrollBarPanelWidget::TLogic::Changed() {
    switch (Cursor()) {
        case TPanelCursor::Default: FW.unsetCursor(); break;
        case TPanelCursor::Hand: FW.setCursor(Qt::PointingHandCursor); break;
        case TPanelCursor::Drag: FW.setCursor(VerticalScroll() ? Qt::SplitVCursor : Qt::SplitHCursor); break;
    }
    if (QWidget* m = FW.FMarker) {
        if (ScrollBarVisibleNow()) {
            m->setGeometry(QRectOf(MarkerRect()));
            m->show();
            m->raise();
        } else {
            m->hide();
        }
    }
}

TScrollBarPanelWidget::TScrollBarPanelWidget(bool vertical, QWidget* parent)
    : QWidget(parent), FLogic(*this, vertical) {
    FSpringBack.setInterval(TScrollBarPanel::SpringBackIntervalMs);
    connect(&FSpringBack, &QTimer::timeout, this, [this] { FLogic.ReturnTimer(); });
    setAutoFillBackground(true);
    FMarker = new TScrollMarkerWidget(this);
    FLogic.UpdateScrollBar(true);
    // Tab may give the focus to a control scrolled out of view: bring it in (not under a mouse press,
    // which would move the control away from the pointer that is pressing it).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isVisible() && QApplication::mouseButtons() == Qt::NoButton && isAncestorOf(now))
            EnsureVisible(now);
    });
}

void TScrollBarPanelWidget::EnsureVisible(const QWidget* w) {
    if (!w || !isAncestorOf(w)) return;
    const QRect r(w->mapTo(this, QPoint(0, 0)), w->size());
    if (FLogic.VerticalScroll())
        FLogic.EnsureVisible(r.top(), r.bottom() + 1);
    else
        FLogic.EnsureVisible(r.left(), r.right() + 1);
}

void TScrollBarPanelWidget::resizeEvent(QResizeEvent*) { FLogic.Resize(width(), height()); }

void TScrollBarPanelWidget::showEvent(QShowEvent*) { FLogic.UpdateScrollBar(true); }

void TScrollBarPanelWidget::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    if (e->child()->isWidgetType()) {
        if (e->added()) e->child()->installEventFilter(this);
        if (e->removed()) e->child()->removeEventFilter(this);
    }
    if (e->added() || e->removed() || e->polished()) FLogic.UpdateScrollBar(true);
}

bool TScrollBarPanelWidget::eventFilter(QObject* watched, QEvent* e) {
    if (watched != FMarker && !FScrolling && ChildPlaceChanged(this, watched, e)) RemeasureSoon();
    return QWidget::eventFilter(watched, e);
}

void TScrollBarPanelWidget::RemeasureSoon() {
    if (FRemeasurePending) return;
    FRemeasurePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRemeasurePending = false;
            FLogic.UpdateScrollBar(true);
            // Contents that became shorter while scrolled to their end come back to it (not under the mouse
            // or a spring-back, which end within the ends themselves).
            if (!FLogic.Dragging() && !FLogic.MarkerDragging() && !FLogic.SpringBackRunning())
                FLogic.ScrollWithinEnds(0);
        },
        Qt::QueuedConnection);
}

namespace {
TPanelMouseButton PanelButton(Qt::MouseButton b) {
    return b == Qt::LeftButton    ? TPanelMouseButton::Left
           : b == Qt::RightButton ? TPanelMouseButton::Right
                                  : TPanelMouseButton::Middle;
}
bool HasModifiers(const QMouseEvent* e) {
    return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}
}  // namespace

void TScrollBarPanelWidget::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    FLogic.MouseDown(PanelButton(e->button()), HasModifiers(e), pos.x(), pos.y());
}

void TScrollBarPanelWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    FLogic.MouseMove(pos.x(), pos.y());
}

void TScrollBarPanelWidget::mouseReleaseEvent(QMouseEvent* e) { FLogic.MouseUp(PanelButton(e->button())); }

void TScrollBarPanelWidget::wheelEvent(QWheelEvent* e) {
    // A sideways strip takes the ordinary wheel too; a tilt wheel or a touch pad gives the sideways part.
    const QPoint a = e->angleDelta();
    const int delta = FLogic.VerticalScroll() ? a.y() : (a.x() != 0 ? a.x() : a.y());
    if (FLogic.Wheel(delta))
        e->accept();
    else
        e->ignore();
}

// ---------------------------------------------------------------------------------------------------
TApplMenuPanelWidget::TApplMenuPanelWidget(QWidget* parent) : TScrollBarPanelWidget(true, parent) {
    resize(230, 656);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorOfBGR(0xB6AEAD));
    setPalette(pal);
}

void TApplMenuPanelWidget::SetWithoutFrame(bool v) {
    FWithoutFrame = v;
    update();
}

void TApplMenuPanelWidget::paintEvent(QPaintEvent* e) {
    if (!FWithoutFrame) {
        QPainter p(this);
        p.setPen(ColorOfBGR(0x8A8282));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QWidget::paintEvent(e);
}

// ---------------------------------------------------------------------------------------------------
TBevelPanelWidget::TBevelPanelWidget(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TBevelPanelWidget::SetBevelLeftUpColor(const QColor& c) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

void TBevelPanelWidget::SetBevelRightDownColor(const QColor& c) {
    FRightDown = c;
    update();
}

void TBevelPanelWidget::SetBevelLeft(bool v) {
    FLeft = v;
    LayoutInnerPanels();
}
void TBevelPanelWidget::SetBevelTop(bool v) {
    FTop = v;
    LayoutInnerPanels();
}
void TBevelPanelWidget::SetBevelRight(bool v) {
    FRight = v;
    LayoutInnerPanels();
    update();
}
void TBevelPanelWidget::SetBevelBottom(bool v) {
    FBottom = v;
    LayoutInnerPanels();
    update();
}

void TBevelPanelWidget::LayoutInnerPanels() {
    const QRect area = QRectOf(BevelInnerArea(width(), height(), FLeft, FTop, FRight, FBottom));
    for (QWidget* c : ChildWidgets(*this))
        if (!dynamic_cast<ISwitcherWidget*>(c)) c->setGeometry(area);
}

void TBevelPanelWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(FRightDown);
    if (FBottom) p.drawLine(0, height() - 1, width() - 1, height() - 1);
    if (FRight) p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void TBevelPanelWidget::resizeEvent(QResizeEvent*) { LayoutInnerPanels(); }

void TBevelPanelWidget::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    if (e->polished()) LayoutInnerPanels();  // by then the child is fully made
}

}  // namespace zs::gui
