#include "gui/core/TabOrder.h"

#include <QFrame>
#include <QGroupBox>

#include <algorithm>
#include <vector>

#include "core/DialogQev.h"

namespace zs::gui {

namespace {

// Only plain containers: a label or a scroll area is a frame as well but no panel.
bool IsContainer(const QWidget* w) {
    if (w->isWindow() || qobject_cast<const QGroupBox*>(w)) return true;
    // A side menu is a form of its own, though it lives inside the main window.
    if (w->inherits("zs::gui::TAppleSideMenuForm")) return true;
    const QMetaObject* m = w->metaObject();
    return m == &QFrame::staticMetaObject || m == &QWidget::staticMetaObject;
}

TTabNode NodeOf(QWidget* w) {
    TTabNode n;
    n.IsContainer = IsContainer(w);
    n.TabStop = (w->focusPolicy() & Qt::TabFocus) != 0;
    n.Left = w->x();
    n.Top = w->y();
    n.Tag = w;
    if (n.IsContainer)
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!c->isWindow()) n.Children.push_back(NodeOf(c));
    return n;
}

// The widgets that take the focus, each container's children in their new order, nested ones in place.
void Flatten(const TTabNode& n, std::vector<QWidget*>& chain) {
    std::vector<const TTabNode*> ordered;
    for (const TTabNode& c : n.Children)
        if (c.TabOrder >= 0) ordered.push_back(&c);
    std::sort(ordered.begin(), ordered.end(),
              [](const TTabNode* a, const TTabNode* b) { return a->TabOrder < b->TabOrder; });
    for (const TTabNode* c : ordered) {
        if (c->TabStop) chain.push_back(static_cast<QWidget*>(c->Tag));
        if (c->IsContainer) Flatten(*c, chain);
    }
}

}  // namespace

void SetTabStopOrderForContainer(QWidget* container, bool columnsFirst) {
    TTabNode root = NodeOf(container);
    zs::SetTabStopOrderForContainer(root, columnsFirst);
    std::vector<QWidget*> chain;
    Flatten(root, chain);
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace zs::gui
