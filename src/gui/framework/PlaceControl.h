#pragma once
// Names a control and places it on its parent: the first step of every hand-laid form and side-menu page.
// A container that follows where its children lie watches them with the test below.
#include <QEvent>
#include <QObject>

namespace zs::gui {

template <class W>
W* PlaceControl(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

// True when `e`, caught by the container's event filter on `watched`, shows, hides, moves or resizes one of
// the container's own children.
inline bool ChildPlaceChanged(const QObject* container, const QObject* watched, const QEvent* e) {
    switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: return watched->parent() == container;
        default: return false;
    }
}

}  // namespace zs::gui
