/*
 * Draws the single buttons and the value label and turns Qt events into calls on their logic
 * objects. For a button, Record gathers the face, icon and colours from the logic into a theme
 * record, and Paint hands that record to the theme. Record also works without a canvas, for
 * callers that only want to know what the face shows. Dialog buttons additionally watch the keys
 * of their window through an event filter.
 */
#include "gui/framework/ApplButtonWidgets.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "gui/core/QtText.h"
#include "gui/framework/ControlPictures.h"

namespace zs::gui {

TThemaRecord TButtonFacePainter::Record(QPainter* p, TAppleStyleControlWidget& w, TCustomApplButton& b) {
    TThemaRecord r;
    InitThemaRecord(r, p, b.FaceRect(), w.palette().color(w.backgroundRole()));
    r.Stage = b.GetStage();
    const TButtonCaption face = b.Face();
    r.Caption = face.Caption;
    r.ScreenColor = b.ScreenColor();
    r.SourceColor = b.SourceColor();
    // An icon strip of the widget goes before a picture named in the caption; the picture is
    // looked up only when there is no strip.
    if (const QImage* strip = w.IconStrip()) {
        r.IconZone = b.GetIconRect(0);
        // An empty icon rectangle switches the icon off even though the strip is set.
        r.Icon_On = !r.IconZone.IsEmpty();
        r.aIcone = strip;
        r.IconBG_On = b.HasIconBackground(0);
        if (r.IconBG_On) r.IconBGZone = b.GetBackgroundIconRect();
    } else if (!face.Picture.empty()) {
        r.aIcone = ControlPicture(face.Picture);
        // Record runs at each paint, so the name last reported is remembered to keep one missing
        // picture from being reported again and again. A different missing name is reported anew.
        if (!r.aIcone && FMissingReported != face.Picture) {
            FMissingReported = face.Picture;
            b.ReportBindingFault("its caption names the picture \"" + face.Picture + "\", which does not exist");
        }
    }
    return r;
}

void TButtonFacePainter::Paint(QPainter& p, TAppleStyleControlWidget& w, TCustomApplButton& b) {
    TThemaRecord r = Record(&p, w, b);
    Thema().DrawThema(r);
    if (b.HasFocus()) {
        // The same record is drawn a second time with only the stage changed, so the focus ring
        // lies over the finished face in the same place.
        r.Stage = isFocus;
        Thema().DrawThema(r);
    }
}

void TCustomApplButtonWidget::resizeEvent(QResizeEvent* e) {
    Button().SetClientSize(width(), height());
    TAppleStyleControlWidget::resizeEvent(e);
}

void TCustomApplButtonWidget::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Space) return TAppleStyleControlWidget::keyPressEvent(e);
    Button().SpaceDown();  // repeats of a held key are ignored by the button itself
}

void TCustomApplButtonWidget::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Space) return TAppleStyleControlWidget::keyReleaseEvent(e);
    // A held key also sends releases marked as auto-repeat; passing them on would end the press
    // while the key is still down.
    if (!e->isAutoRepeat()) Button().SpaceUp();
}

// ---------------------------------------------------------------------------------------------------
QMenu* TAppleMainCommandBtnWidget::MakePopupMenu() {
    // The menu is a child of the button. contextMenuEvent makes it delete itself on closing; for
    // other callers it lives until they delete it or the button goes.
    auto* menu = new QMenu(this);
    for (const TMainCommandMenu::TEntry& entry : Control().Menu().Entries()) {
        if (entry.Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(Q(entry.Text));
        // The handler below keeps its own copy of the name, since the entry is a reference into a
        // list that may change before the click.
        const std::string name = TMainCommandMenu::MenuItemName(entry.Item);
        a->setObjectName(Q(name));
        a->setCheckable(Control().RadioMenu());
        a->setChecked(entry.Checked);
        if (entry.Default) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
        connect(a, &QAction::triggered, this, [this, name] { Control().MenuItemClick(name); });
    }
    return menu;
}

void TAppleMainCommandBtnWidget::contextMenuEvent(QContextMenuEvent* e) {
    // Before the menu is built there are no entries to show, so the right click does nothing.
    if (!Control().Menu().Built()) return;
    QMenu* menu = MakePopupMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// ---------------------------------------------------------------------------------------------------
TApplePassiveBtnWidget::TApplePassiveBtnWidget(TSettingsEnv& env, QWidget* parent) : TApplButtonWidgetOf(env, parent) {
    Control().SetFormModalResult = [this](int result) {
        // Zero means no result and leaves the dialog open. Other values close it through done(),
        // so 1 ends it as QDialog::Accepted.
        if (result == 0) return;
        // The window is looked up at the time of the call, so the button may be moved to another
        // dialog after construction; in a window that is no QDialog nothing happens.
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(result);
    };
}

void TApplePassiveBtnWidget::mouseReleaseEvent(QMouseEvent* e) {
    // A release outside the button is no click. The test is made first, but OnClick runs only
    // after the base class has finished with the release.
    const bool click = e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    TApplButtonWidgetOf::mouseReleaseEvent(e);
    if (click && Control().OnClick) Control().OnClick();
}

// The filter is installed at each show because the window may not be the final one at
// construction. Qt does not add the same filter twice; it moves it to the front.
void TApplePassiveBtnWidget::showEvent(QShowEvent* e) {
    // Enter and Escape go to the dialog; the Default and Cancel buttons watch for them there.
    if (QWidget* w = window(); w != this) w->installEventFilter(this);
    TApplButtonWidgetOf::showEvent(e);
}

// Each shown dialog button has its own filter on the window. The first whose DialogKey accepts the
// key returns true, which keeps the key from the remaining filters and from QDialog's own handling
// of Enter and Escape.
bool TApplePassiveBtnWidget::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool escape = k->key() == Qt::Key_Escape;
        const bool modifiers = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool canFocus = isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus;
        // Qt may send a ShortcutOverride before the KeyPress of the same key; acting on the
        // KeyPress alone keeps one stroke from counting twice.
        if ((enter || escape) && e->type() == QEvent::KeyPress &&
            Control().DialogKey(enter, escape, modifiers, canFocus))
            return true;
    }
    return TApplButtonWidgetOf::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------------
TApplLabelWidget::TApplLabelWidget(TSettingsEnv& env, QWidget* parent)
    : TAppleStyleControlWidget(parent, true), FLogic(env, *this) {
    resize(103, 24);
    setFocusPolicy(Qt::NoFocus);
}

void TApplLabelWidget::PaintFace(QPainter& p) {
    TThemaRecord r;
    // The face is set in by two pixels: at the initial size of 103 by 24 the four values are 2, 2,
    // 101 and 22.
    InitThemaRecord(r, &p, {2, 2, width() - 2, height() - 2}, palette().color(backgroundRole()));
    r.Stage = FLogic.FaceStage();
    r.Caption = FLogic.Caption();
    r.EditTextColor = FLogic.MainColor();
    r.EditBgColor = FLogic.BGColor();
    Thema().DrawThema(r);
}

}  // namespace zs::gui
