#include "gui/framework/MnemonicPanel.h"

#include <QChildEvent>
#include <QRegion>

#include "gui/framework/PlaceControl.h"

namespace zs::gui {

TMnemonicPanel::TMnemonicPanel(QWidget* parent) : QWidget(parent) {
    // No bevels and no background of its own: the parent shows through.
    setAutoFillBackground(false);
    UpdateHitArea();
}

// The panel itself takes no mouse input: a press beside its controls falls through to what lies below
// it (a sibling or the parent), so its hit area is the union of its visible children.
void TMnemonicPanel::UpdateHitArea() {
    QRegion area;
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isHidden()) area += c->geometry();
    // Without a child to hit, the panel is transparent as a whole (an empty mask would be no mask).
    setAttribute(Qt::WA_TransparentForMouseEvents, area.isEmpty());
    if (area.isEmpty())
        clearMask();
    else
        setMask(area);
}

bool TMnemonicPanel::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ChildAdded:
            static_cast<QChildEvent*>(e)->child()->installEventFilter(this);
            UpdateHitArea();
            break;
        case QEvent::ChildRemoved: UpdateHitArea(); break;
        default: break;
    }
    return QWidget::event(e);
}

bool TMnemonicPanel::eventFilter(QObject* o, QEvent* e) {
    if (ChildPlaceChanged(this, o, e)) UpdateHitArea();
    return QWidget::eventFilter(o, e);
}

void TMnemonicPanel::SetMyPropertyAsMnemonicPanel(QWidget* MP, bool CopySize) {
    if (!MP) return;
    setParent(MP->parentWidget());
    move(MP->pos());
    if (CopySize) resize(MP->size());
    hide();
}

}  // namespace zs::gui
