/*
 * Paints the closed box as two joined parts, text and arrow, and runs the popup list that belongs
 * to it. Opening builds a fresh list from the logic's rows, sizes it to its texts and places it by
 * the control. A pressed row or the Enter key ends in RowChosen, which closes the popup and passes
 * the row number to the logic. FDropped is the only link to the open list, and it empties itself
 * when Qt deletes the list.
 */
#include "gui/framework/DropDownListBoxWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include "framework/controls/ValueEditorLogic.h"
#include "gui/framework/EditorArrows.h"
#include "gui/framework/Thema.h"

namespace zs::gui {

namespace {

TRectA DropDownRectOfScreen(const TScreenRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Draws a dropped row: the item's colours for a source list, the two columns at the tab stop.
class TRowDelegate : public QStyledItemDelegate {
public:
    // The logic is held by reference, so the list must not paint once the owning widget is gone;
    // the widget's destructor closes it first.
    TRowDelegate(TDropDownListLogic& l, int tab, QObject* parent) : QStyledItemDelegate(parent), FList(l), FTab(tab) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
        const int row = index.row();
        QColor fg = o.palette.color(QPalette::Text), bg = o.palette.color(QPalette::Base);
        if (FList.Kind() == ddkSource) {
            uint32_t t = 0, b = 0;
            FList.RowColors(row, t, b);
            fg = ColorOfBGR(t);
            bg = ColorOfBGR(b);
        }
        // Swapping after the source colours are set shows a selected source row in its own
        // colours, inverted.
        if (o.state & QStyle::State_Selected) std::swap(fg, bg);
        p->fillRect(o.rect, bg);
        p->setPen(fg);
        std::string first, second;
        SplitItemColumns(index.data().toString().toStdString(), first, second);
        const QRect r = o.rect.adjusted(2, 0, 0, 0);
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(first));
        if (!second.empty())
            p->drawText(r.adjusted(FTab, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(second));
    }
    // The fixed height must match the one DropDown multiplies by the row count to size the popup.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        return {QStyledItemDelegate::sizeHint(o, i).width(), kDroppedRowHeight};
    }

private:
    TDropDownListLogic& FList;
    int FTab;
};

}  // namespace

TDropDownListBoxWidget::TDropDownListBoxWidget(QWidget* parent, TSettingsEnv& env, TDropDownKind kind)
    : TAppleStyleControlWidget(parent, true), FKind(env, *this, kind) {
    setFocusPolicy(Qt::StrongFocus);
    FKind.DropDown = [this] { DropDown(); };
    // Called for its effect: it registers and draws the arrow strip before the first paint.
    EditorArrowPictures();
    resize(103, kDropDownDefaultHeight);
}

// The dropped list has no parent, so Qt would not delete it along with this widget; it has to be
// closed here.
TDropDownListBoxWidget::~TDropDownListBoxWidget() {
    FKind.DropDown = nullptr;
    CloseDropDown();
}

void TDropDownListBoxWidget::resizeEvent(QResizeEvent* e) {
    FKind.SetSize(width(), height());
    TAppleStyleControlWidget::resizeEvent(e);
}

// Text part and arrow part are drawn from one record, set up anew for the second. The sides where
// they meet are marked inner, which gives them square corners.
void TDropDownListBoxWidget::PaintFace(QPainter& p) {
    TDropDownListLogic& l = List();
    const QColor parent = palette().color(backgroundRole());
    const bool enabled = isEnabled();
    TThemaRecord r;
    InitThemaRecord(r, &p, DropDownRectOfScreen(DropDownFaceRect(width(), height())), parent);
    r.Caption = l.GetItemText();
    r.Stage = enabled ? isEditor : isDisabled;
    r.InnerRight = true;
    // This test comes first, so it overrides even a source's own colours. Read as blue-green-red,
    // 0x00FFFF is yellow text and 0x0000FF a red ground.
    if (l.ColorRedYellow()) {
        r.EditTextColor = 0x00FFFF;
        r.EditBgColor = 0x0000FF;
    } else if (l.Kind() == ddkSource) {
        l.FaceColors(r.EditTextColor, r.EditBgColor);
    } else {
        r.EditTextColor = FKind.MainColor();
        r.EditBgColor = FKind.BGColor();
    }
    Thema().DrawThema(r);
    InitThemaRecord(r, &p, DropDownRectOfScreen(DropDownArrowRect(width(), height())), parent);
    r.Caption.clear();
    r.Stage = enabled ? FKind.Stage() : isDisabled;
    r.InnerLeft = true;
    r.aIcone = &EditorArrowPictures();
    // Cell n of the strip spans 20n to 20n + 20 across, the full height down.
    r.IconZone = {kDropArrowCell * kEditorArrowCellWidth, 0, (kDropArrowCell + 1) * kEditorArrowCellWidth,
                  kEditorArrowCellHeight};
    r.IconBG_On = false;
    Thema().DrawThema(r);
    // The record still holds the arrow part's rectangle, so the focus ring goes round the arrow
    // alone, over the face just drawn.
    if (hasFocus()) {
        r.Stage = isFocus;
        r.aIcone = nullptr;
        Thema().DrawThema(r);
    }
}

void TDropDownListBoxWidget::DropDown() {
    // Closing any earlier list first keeps at most one open per control.
    CloseDropDown();
    TDropDownListLogic& l = List();
    auto* list = new QListWidget(nullptr);
    list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Closing the list also deletes it, whether this widget closes it or Qt does after a click
    // outside.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setFont(font());
    // Without tracking, itemEntered would come only while a mouse button is held, and the
    // selection would not follow the pointer.
    list->setMouseTracking(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const std::vector<std::string> rows = l.DroppedRows();
    int first = 0, second = 0;
    const QFontMetrics fm(font());
    for (const std::string& row : rows) {
        std::string a, b;
        SplitItemColumns(row, a, b);
        first = std::max(first, fm.horizontalAdvance(QString::fromStdString(a)));
        second = std::max(second, fm.horizontalAdvance(QString::fromStdString(b)));
        list->addItem(QString::fromStdString(row));
    }
    const int w = DropDownListWidth(width(), l.AddedWidth(), first, second);
    list->setItemDelegate(new TRowDelegate(l, DropDownTabStop(first, second, w), list));
    const int rowsShown = static_cast<int>(rows.size());
    const int h = rowsShown * kDroppedRowHeight + 2;
    // The list starts 2 pixels right of the face's left edge and overlaps its bottom by 3: a
    // 21-pixel-high control at (100, 200) gives (102, 218).
    const QPoint at = mapToGlobal(QPoint(0, height())) + QPoint(2, -3);
    const QScreen* s = screen();
    // QRect's bottom() is the last row inside, 1079 on a 1080-pixel screen at 0, so 1 is added to
    // pass the true edge.
    const int top = s ? DroppedListTop(at.y(), rowsShown, kDroppedRowHeight, s->geometry().bottom() + 1) : at.y();
    list->setGeometry(at.x(), top, w, h);
    const int current = l.RowOfItem(l.ItemIndex());
    if (current != kDisabledRow) list->setCurrentRow(current);
    connect(list, &QListWidget::itemEntered, list, [list](QListWidgetItem* it) { list->setCurrentItem(it); });
    // A press on a row chooses it (the release goes nowhere: the list is gone by then).
    connect(list, &QListWidget::itemPressed, this, [this, list](QListWidgetItem* it) { RowChosen(list->row(it)); });
    list->installEventFilter(this);
    FDropped = list;
    list->show();
    // The popup takes over the mouse, so the face cannot count on seeing the release of the press
    // that opened it; the button is let go here.
    FKind.ReleaseButton(1);
}

// FDropped is emptied before close(), so anything that runs during the closing already sees no
// list. The deletion itself is deferred by Qt, which lets this be called from the list's own
// signals and events.
void TDropDownListBoxWidget::CloseDropDown() {
    if (FDropped) {
        QListWidget* l = FDropped;
        FDropped = nullptr;
        l->removeEventFilter(this);
        l->close();
    }
}

void TDropDownListBoxWidget::RowChosen(int row) {
    CloseDropDown();
    List().ConvertDropDownNumberToItemIndexAndSetIt(row);
}

// Only Escape and Enter are taken from the list; other keys, such as the arrows, go on to it and
// move its current row.
bool TDropDownListBoxWidget::eventFilter(QObject* o, QEvent* e) {
    if (o == FDropped && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            CloseDropDown();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            RowChosen(FDropped->currentRow());
            return true;
        }
    }
    return TAppleStyleControlWidget::eventFilter(o, e);
}

// Alt+Down opens the list, while plain Up and Down step the selection without opening it. Alt+Up
// does nothing but is still accepted. Unhandled keys return early, leaving acceptance to the base
// class.
void TDropDownListBoxWidget::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
        case Qt::Key_Escape:
            // With nothing dropped down to close, Escape is the window's (it closes a dialog).
            if (!FDropped || !FDropped->isVisible()) {
                e->ignore();
                return;
            }
            CloseDropDown();
            break;
        case Qt::Key_Down:
            if (alt)
                DropDown();
            else
                List().SelectNext();
            break;
        case Qt::Key_Up:
            if (!alt) List().SelectPrevious();
            break;
        default: TAppleStyleControlWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TDropDownListBoxWidget::wheelEvent(QWheelEvent* e) {
    // While the list is open, the wheel over the face scrolls the list; it goes to the viewport,
    // where a scroll area takes its wheel events.
    if (FDropped)
        QApplication::sendEvent(FDropped->viewport(), e);
    else
        TAppleStyleControlWidget::wheelEvent(e);
}

}  // namespace zs::gui
