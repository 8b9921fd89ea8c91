/*
 * Links the value editor's Qt-free logic to a Qt widget. The constructor fills the editor's View
 * with hooks for repainting, timing, beeping and focus; the logic acts on the widget through them,
 * and the destructor empties them before the members go. Mouse moves, keys and menu choices travel
 * the other way, as calls on Editor(). Resizing hands the size to FKind, and PaintFace and the
 * mouse hit test both read the layout back from there. Painting takes its state from the editor.
 */
#include "gui/framework/ApplEditorWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include "gui/framework/EditorArrows.h"
#include "gui/framework/Thema.h"

namespace zs::gui {

namespace {

// Picks out the keys the editor treats as commands; ekOther tells keyPressEvent to try the key as
// a typed character instead.
TEditorKey KeyOf(int key) {
    switch (key) {
        case Qt::Key_Left: return ekLeft;
        case Qt::Key_Right: return ekRight;
        case Qt::Key_Up: return ekUp;
        case Qt::Key_Down: return ekDown;
        case Qt::Key_End: return ekEnd;
        case Qt::Key_Home: return ekHome;
        case Qt::Key_PageUp: return ekPageUp;
        case Qt::Key_PageDown: return ekPageDown;
        case Qt::Key_Clear: return ekClear;
        case Qt::Key_Delete: return ekDelete;
        default: return ekOther;
    }
}

bool IsArrow(TEditorKey k) { return k == ekLeft || k == ekRight || k == ekUp || k == ekDown; }

// The typing character of a key, 0 for none.
char CharOf(const QKeyEvent* e) {
    // These keys are matched by code because their text is a control character, which the range
    // check below turns down.
    switch (e->key()) {
        case Qt::Key_Backspace: return kEditorBackSpace;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kEditorEnter;
        case Qt::Key_Escape: return kEditorEscape;
        default: break;
    }
    const QString t = e->text();
    // Just one printable ASCII character passes, so the cast to char cannot lose anything: "5"
    // gives 0x35, while "é" (0xE9), a control character or an empty text gives 0.
    if (t.size() != 1 || t[0].unicode() > 0x7E || t[0].unicode() < 0x20) return 0;
    return static_cast<char>(t[0].unicode());
}

TRectA RectOfScreen(const TScreenRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

TApplEditorWidget::TApplEditorWidget(QWidget* parent, TSettingsEnv& env, TEditorShared* shared, bool kingSize)
    : TAppleStyleControlWidget(parent, true), FKind(env, *this, shared, kingSize) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    FClock.start();
    // Each StartTimer request brings one StepTimer call; a further step needs a new request from
    // the editor.
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { Editor().StepTimer(); });
    // A reference, so the hooks land in the editor itself. Most of them capture this and must not
    // outlive the widget.
    TValueEditorView& v = Editor().View;
    v.Repaint = [this](int) { update(); };
    v.StartTimer = [this](int ms) { FTimer.start(ms); };
    v.StopTimer = [this] { FTimer.stop(); };
    v.Beep = [] { QApplication::beep(); };
    v.NowMs = [this] { return static_cast<double>(FClock.elapsed()); };
    // Built afresh on each call, so name, caption and screen position are current. LabelText is
    // filled first because two later fields are derived from it.
    v.Info = [this] {
        TEditorFocusInfo i;
        i.ComponentName = objectName().toStdString();
        i.LabelText = CaptionLabelText();
        i.KingSizeLabel = FKind.GetKingSizeLabel(i.LabelText);
        i.UniqueName = FKind.GetUnicalName(i.LabelText);
        i.FullMnemonic = FKind.GetFullMnemonic();
        const QPoint g = mapToGlobal(QPoint(0, 0));
        i.ScreenLeft = g.x();
        i.ScreenTop = g.y();
        return i;
    };
    v.TakeFocus = [this] { setFocus(Qt::OtherFocusReason); };
    // The shared pointer is captured as it stands and may be null. The hook is tested as well as
    // the editor, since an editor whose View was emptied has no TakeFocus.
    v.GiveFocusToLastClicked = [shared] {
        TValueEditorLogic* last = shared ? shared->LastClickedEditor : nullptr;
        if (last && last->View.TakeFocus) last->View.TakeFocus();
    };
    EditorArrowPictures();
    FMenu = new QMenu(this);
    QAction* calc = FMenu->addAction("Calculator", this, [this] { Editor().OpenCalculator(); });
    FMenu->setDefaultAction(calc);
    FMenu->addSeparator();
    FMenu->addAction("Max", this, [this] { Editor().MinMidMax(ammmMax); });
    FMenu->addAction("Mid", this, [this] { Editor().MinMidMax(ammmMid); });
    FMenu->addAction("Min", this, [this] { Editor().MinMidMax(ammmMin); });
    resize(103, FKind.DefaultHeight());
}

TApplEditorWidget::~TApplEditorWidget() {
    // Stopped directly, because the StopTimer hook disappears with the View on the next statement.
    FTimer.stop();
    // The editor must not reach this widget while it is taken apart.
    Editor().View = {};
}

QSize TApplEditorWidget::sizeHint() const { return {103, EditorDefaultHeight(FKind.Editor().KingSize())}; }

// The label is held by a guarded pointer in the base class, so it can be null even though this
// widget asks for one; the caption is then empty.
std::string TApplEditorWidget::CaptionLabelText() const {
    return ApplCompLabel() ? ApplCompLabel()->Text() : std::string();
}

// Deleting the menu also takes it off the widget's child list, so it is not deleted twice. The
// pointer is cleared because contextMenuEvent tests it, and a second call does no harm.
void TApplEditorWidget::RemoveMenu() {
    delete FMenu;
    FMenu = nullptr;
    Editor().SetHasMenu(false);
}

void TApplEditorWidget::resizeEvent(QResizeEvent* e) {
    // The height is the layout's, whatever the form asks.
    if (height() != FKind.DefaultHeight()) {
        // This resize brings an event of its own with the right height, so the present one stops
        // before the logic sees the wrong size. With a default height of 40, a request for 160 x
        // 45 ends as 160 x 40.
        resize(width(), FKind.DefaultHeight());
        return;
    }
    FKind.SetSize(width(), height());
    TAppleStyleControlWidget::resizeEvent(e);
}

// Paints from back to front: value box, strip, five buttons, then the focus frame over them. One
// record serves all parts, so InitThemaRecord has to run again before each is filled in.
void TApplEditorWidget::PaintFace(QPainter& p) {
    const TValueEditorLogic& ed = Editor();
    const TEditorGeometry& g = FKind.Geometry();
    const bool enabled = isEnabled();
    const QColor parent = palette().color(backgroundRole());
    QFont f = font();
    if (ed.KingSize()) f.setPointSize(10);
    p.setFont(f);

    TThemaRecord r;
    InitThemaRecord(r, &p, RectOfScreen(g.ValueBox), parent);
    r.Caption = ed.Caption();
    r.Stage = enabled ? isEditor : isDisabled;
    r.InnerBottom = true;
    // While a value is being typed the box is black on white; otherwise the editor's own colours
    // apply.
    r.EditTextColor = ed.DirectEnter() ? 0x000000 : ed.MainColor();
    r.EditBgColor = ed.DirectEnter() ? 0xFFFFFF : ed.BGColor();
    Thema().DrawThema(r);

    // The strip and the step buttons carry no text: the record's default caption must not show.
    InitThemaRecord(r, &p, RectOfScreen(g.Strip), parent);
    r.Caption.clear();
    // Disabled outranks captured, so a disabled strip never shows as being dragged.
    r.Stage = !enabled ? isDisabled : ed.ProgressBarCaptured() ? isProgressCaptured : isProgress;
    r.InnerTop = r.InnerBottom = true;
    r.EditProgressType = static_cast<uint8_t>(ed.ProgressType());
    r.EditProgressVal = ed.ProgressValue();
    Thema().DrawThema(r);

    const QImage& arrows = EditorArrowPictures();
    for (int i = 0; i < 5; ++i) {
        InitThemaRecord(r, &p, RectOfScreen(g.Buttons[i]), parent);
        r.Caption.clear();
        r.Stage = !enabled ? isDisabled : ed.ButtonPressed(i) ? isDownAfterUp : isUp;
        r.InnerTop = true;
        // Sides facing a neighbouring button are marked inner: button 0 has only its right side
        // inner, button 4 only its left, and 1 to 3 have both.
        r.InnerLeft = i != 0;
        r.InnerRight = i != 4;
        const int cell = ed.ArrowCell(i);
        r.aIcone = &arrows;
        // The arrow cells lie side by side in one picture, so cell 2 spans from 2 to 3 cell
        // widths. The record keeps only a pointer to that picture.
        r.IconZone = {cell * kEditorArrowCellWidth, 0, (cell + 1) * kEditorArrowCellWidth, kEditorArrowCellHeight};
        r.IconBG_On = false;
        Thema().DrawThema(r);
    }
    if (hasFocus()) {
        InitThemaRecord(r, &p, TRectA{2, 2, width() - 2, height() - 2}, parent);
        r.Stage = isFocus;
        Thema().DrawThema(r);
    }
}

// The logic handles the move first, because the cursor shape and the edge jump below depend on the
// zone and capture state it leaves behind.
void TApplEditorWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    TValueEditorLogic& ed = Editor();
    ed.MouseMove(FKind.ButtonIndexAt(pt.x(), pt.y()), pt.x(), pt.y());
    setCursor(ed.InProgressBarZone() || ed.ProgressBarCaptured() ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (!ed.ProgressBarCaptured()) return;
    // A drag never runs out of screen: at an edge the cursor jumps to the other side.
    const QScreen* s = screen();
    if (!s) return;
    const QRect sr = s->geometry();
    QPoint gp = e->globalPosition().toPoint();
    int dx = 0, dy = 0;
    // The cursor lands two pixels inside the far edge, so the new position does not itself count
    // as an edge and bounce back. On a screen from 0 to 1919, reaching x = 0 gives dx = 1919 and x
    // = 1917; reaching 1919 gives dx = -1919 and x = 2.
    if (gp.x() <= sr.left())
        dx = sr.width() - 1, gp.setX(sr.right() - 2);
    else if (gp.x() >= sr.right())
        dx = -(sr.width() - 1), gp.setX(sr.left() + 2);
    // Checked apart from the horizontal case, so a corner wraps both ways at once.
    if (gp.y() <= sr.top())
        dy = sr.height() - 1, gp.setY(sr.bottom() - 2);
    else if (gp.y() >= sr.bottom())
        dy = -(sr.height() - 1), gp.setY(sr.top() + 2);
    if (dx || dy) {
        // The origins move before the cursor does, so the mouse move caused by the jump is
        // measured against them. Otherwise the jump would count as a drag across nearly the whole
        // screen.
        ed.ShiftDragOrigins(dx, dy);
        QCursor::setPos(gp);
    }
}

// Qt's default handler would pass the second press of a double click to mousePressEvent; accepting
// it here keeps it from the logic.
void TApplEditorWidget::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void TApplEditorWidget::keyPressEvent(QKeyEvent* e) {
    TValueEditorLogic& ed = Editor();
    // Escape takes back a value being typed; without one it is the window's (it closes a dialog).
    if (e->key() == Qt::Key_Escape && !ed.DirectEnter()) {
        e->ignore();
        return;
    }
    const TEditorKey k = KeyOf(e->key());
    if (k != ekOther) {
        // A held arrow steps through the repeat timer, not through the keyboard's own repeat.
        if (!(e->isAutoRepeat() && IsArrow(k))) ed.KeyDown(k);
        // Accepted even when the repeat was dropped, so a held arrow does not travel on to the
        // parent widget.
        e->accept();
        return;
    }
    // KeyPress reports whether the editor used the character; an unused one goes to the base
    // class. Escape gets here only while a value is being typed.
    if (const char c = CharOf(e); c && ed.KeyPress(c)) {
        e->accept();
        return;
    }
    TAppleStyleControlWidget::keyPressEvent(e);
}

void TApplEditorWidget::keyReleaseEvent(QKeyEvent* e) {
    // Held keys repeat as release and press pairs: only the real release counts.
    if (e->isAutoRepeat()) return;
    // Mirrors keyPressEvent: the command keys get a KeyUp, while typed characters have no release
    // step and go to the base class.
    const TEditorKey k = KeyOf(e->key());
    if (k != ekOther) {
        Editor().KeyUp(k);
        e->accept();
        return;
    }
    TAppleStyleControlWidget::keyReleaseEvent(e);
}

void TApplEditorWidget::contextMenuEvent(QContextMenuEvent* e) {
    if (FMenu) FMenu->popup(e->globalPos());
    // Accepted even without a menu, so the request does not move on to the parent.
    e->accept();
}

}  // namespace zs::gui
