#pragma once
// Names a control and places it on its parent: the first step of every hand-laid form and side-menu page.

namespace zs::gui {

template <class W>
W* PlaceControl(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace zs::gui
